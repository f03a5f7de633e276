#include "server/decoder/SerialThread.h"

#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "server/decoder/DecoderPortServices.h"

CSerialThread::CSerialThread(DWORD portId, CDecoderPortServices* module)
    : CCommunicationThread(portId, module, CPortSettings::kTypeSerial) {}

CSerialThread::~CSerialThread() {
    QRVRunOutermost(
        "CSerialThread::~CSerialThread()", [this] { Stop(); },
        ReportTo("Decoder serial port not stopped cleanly"));
}

platform::SerialSettings CSerialThread::LineSettings(const CPortSettings& settings) {
    platform::SerialSettings line;
    line.baudRate = settings.GetBaudrate();
    line.dataBits = settings.GetDatabits();
    line.parity = settings.GetParity() <= 4 ? static_cast<platform::SerialParity>(settings.GetParity())
                                            : platform::SerialParity::kNone;
    line.stopBits = settings.GetStopbits() <= 2
                        ? static_cast<platform::SerialStopBits>(settings.GetStopbits())
                        : platform::SerialStopBits::kOne;
    line.rtsOn = true;
    return line;
}

bool CSerialThread::OpenPort() {
    QRV_TRY {
        if (IsConnected())
            return true;
        const CPortSettings settings = GetSettings();
        const std::string device = GetServices()->GetSerialDevice(settings.GetSerialPort());
        if (device.empty()) {
            SetOpenFailure("no device for COM" + std::to_string(settings.GetSerialPort()));
            return false;
        }
        platform::SerialOpenStep step = platform::SerialOpenStep::kNone;
        std::error_code error =
            m_line.Open(device, LineSettings(settings), &step, platform::SerialAccess::kReadWrite);
        if (error) {
            // A device that is missing or taken is no news for the operator; a line that refuses
            // its settings is.
            if (step != platform::SerialOpenStep::kOpen)
                AddSystemWarning(error);
            else
                SetOpenFailure(error.message());
            return false;
        }
        m_broken = false;
        SetConnected(true);
        return true;
    }
    QRV_CATCH("CSerialThread::OpenPort()")
}

void CSerialThread::CloseConnection() {
    QRV_TRY {
        m_line.Close();
        m_broken = false;
        ClearConnectionFlags();
    }
    QRV_CATCH("CSerialThread::CloseConnection()")
}

void CSerialThread::SendReceive() {
    QRV_TRY {
        if (!IsConnected() || m_broken || !m_line.IsOpen()) {
            WaitForWake();
            return;
        }
        const bool reading = MayRead();
        const bool writing = GetSendCount() > 0;
        if (!reading && !writing) {
            // Nothing to do with the line until the decoder manager has caught up.
            WaitForWake();
            return;
        }
        bool ready = false;
        std::error_code waited = GetPoller().WaitOne(m_line, reading, writing, ready, GetWaitTimeout());
        if (!ConnectionReady(waited, ready))
            return;
        std::error_code error = ReceiveAvailable([this](BYTE* data, size_t capacity, size_t& received) {
            return m_line.ReadSome(data, capacity, received, 0);
        });
        if (!error)
            error = SendQueued([this](const BYTE* data, size_t size, size_t& written) {
                return m_line.WriteSome(data, size, written);
            });
        if (error)
            LineFailed(error);
    }
    QRV_CATCH("CSerialThread::SendReceive()")
}

void CSerialThread::LineFailed(const std::error_code& error) {
    QRV_TRY {
        AddSystemWarning(error);
        // A hang-up or a device that went away stays so, and poll would report it again at once:
        // one warning, then the line waits for the port list to close or reopen it.
        m_broken = true;
    }
    QRV_CATCH("CSerialThread::LineFailed()")
}
