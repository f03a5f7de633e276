/*
 * Moves scoreboard records from the module thread to the line through a map shared under
 * m_queueMutex. WriteToPort passes a record to PushString, which stores it and wakes the writer;
 * WriterThread takes the entry with the smallest key and SendString writes it, then books its
 * bytes as sent. OpenPort resets the shared state before it starts the writer, and ClosePort joins
 * the writer before it closes the port. That order is what lets m_port and m_writeFailed do
 * without a lock.
 */
#include "server/datafeed/DFSerialPort.h"

#include <fmt/format.h>

#include <utility>

#include "kernel/ErrorReporter.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "server/datafeed/DatafeedLog.h"

namespace {

// The position in the table is the index used in the settings, so the order must stay. An index
// past the end returns false and leaves the output as it was.
bool MapParity(BYTE index, platform::SerialParity& parity) {
    static constexpr platform::SerialParity kParities[] = {
        platform::SerialParity::kNone, platform::SerialParity::kEven, platform::SerialParity::kOdd,
        platform::SerialParity::kMark, platform::SerialParity::kSpace};
    if (index >= std::size(kParities))
        return false;
    parity = kParities[index];
    return true;
}

// The index is not the number of stop bits: 1 selects one and a half, 2 selects two.
bool MapStopBits(BYTE index, platform::SerialStopBits& stopBits) {
    static constexpr platform::SerialStopBits kStopBits[] = {platform::SerialStopBits::kOne,
                                                             platform::SerialStopBits::kOneAndHalf,
                                                             platform::SerialStopBits::kTwo};
    if (index >= std::size(kStopBits))
        return false;
    stopBits = kStopBits[index];
    return true;
}

}  // namespace

CDFSerialPort::CDFSerialPort(CLogRelay& log) : m_log(log) {}

// The writer has to be joined before m_writer is destroyed, because destroying a joinable
// std::thread terminates the process.
CDFSerialPort::~CDFSerialPort() {
    QRVRunOutermost(
        "CDFSerialPort::~CDFSerialPort()", [this] { ClosePort(); },
        ReportTo("Scoreboard serial line not closed cleanly"));
}

// Closing first guarantees that no writer runs while the port and m_writeFailed are set up. m_stop
// must be false before the thread starts, or the writer would return at once.
int CDFSerialPort::OpenPort(int portNumber, const std::string& device, int baudRate, BYTE parity,
                            BYTE dataBits, BYTE stopBits) {
    QRV_TRY {
        ClosePort();
        {
            platform::MutexLock lock(m_queueMutex);
            m_queue.clear();
            m_stop = false;
            m_counters = COutputCounters();
            m_dropped = 0;
            m_droppedInRun = 0;
        }
        m_portNumber = static_cast<BYTE>(portNumber);
        m_writeFailed = false;
        std::string name = fmt::format("COM{}", m_portNumber);

        platform::SerialSettings settings;
        settings.baudRate = baudRate;
        settings.dataBits = dataBits;
        platform::SerialOpenStep step = platform::SerialOpenStep::kSetState;
        std::error_code ec = std::make_error_code(std::errc::invalid_argument);
        if (MapParity(parity, settings.parity) && MapStopBits(stopBits, settings.stopBits))
            ec = m_port.Open(device, settings, &step);
        if (ec) {
            // An index refused by MapParity or MapStopBits also ends here, without Open having
            // been called: the preset step and error then log it as SetCommState() with an invalid
            // argument.
            const char* what = step == platform::SerialOpenStep::kOpen       ? "Cannot open port."
                               : step == platform::SerialOpenStep::kGetState ? "GetCommState()"
                                                                             : "SetCommState()";
            m_log.Post(fmt::format("Error: {} - {} ({}: {}; {} baud, parity {}, {} data bits, stop bits {})",
                                   name, what, device, ec.message(), baudRate, parity, dataBits, stopBits));
            return 0;
        }
        m_open = true;
        m_writer = std::thread([this] { WriterThread(); });
        m_log.Post(fmt::format("{} opened on {} ({} baud, parity {}, {} data bits, stop bits {}).", name,
                               device, baudRate, parity, dataBits, stopBits));
        return 1;
    }
    QRV_CATCH("CDFSerialPort::OpenPort()")
}

// The stop flag is set under the lock so that the writer cannot miss it between its test and its
// wait. The notification ends a wait for records, Wake a write in progress. The counters are reset
// only after the join, since the writer may still book a last record as sent.
void CDFSerialPort::ClosePort() {
    QRV_TRY {
        if (!m_open)
            return;
        {
            platform::MutexLock lock(m_queueMutex);
            m_queue.clear();
            m_counters.bytesQueued = 0;
            m_stop = true;
        }
        m_queueChanged.notify_all();
        m_port.Wake();
        if (m_writer.joinable())
            m_writer.join();
        m_port.Close();
        m_open = false;
        {
            platform::MutexLock lock(m_queueMutex);
            m_counters = COutputCounters();
        }
        m_log.Post(fmt::format("COM{} closed.", m_portNumber));
    }
    QRV_CATCH("CDFSerialPort::ClosePort()")
}

// The bytes of a record already taken by the writer left bytesQueued when it was taken, so 0 is
// right even during a write. Bytes sent and drop counters stay.
void CDFSerialPort::ClearPort() {
    QRV_TRY {
        platform::MutexLock lock(m_queueMutex);
        m_queue.clear();
        m_counters.bytesQueued = 0;
    }
    QRV_CATCH("CDFSerialPort::ClearPort()")
}

void CDFSerialPort::WriteToPort(DWORD key, const std::string& text) {
    QRV_TRY {
        if (m_open)
            PushString(key, text);
    }
    QRV_CATCH("CDFSerialPort::WriteToPort()")
}

// The class is the key shifted right by 28 bits: 0x20000005 is class 2. With a limit of 65536 and
// 65500 bytes queued, a class 2 record of 36 bytes still fits, one of 37 is dropped, and a class 1
// record passes in either case.
void CDFSerialPort::PushString(DWORD key, const std::string& text) {
    QRV_TRY {
        if (text.empty())
            return;
        {
            platform::MutexLock lock(m_queueMutex);
            int recordClass = static_cast<int>(key >> kRecordClassShift);
            if (recordClass >= 2 && m_queueLimit != 0 &&
                static_cast<std::size_t>(m_counters.bytesQueued) + text.size() > m_queueLimit) {
                ++m_dropped;
                // Only the first drop of a run is logged, so a line that stays behind does not
                // fill the log.
                if (m_droppedInRun++ == 0)
                    m_log.Post(
                        fmt::format("COM{}: the line is {} bytes behind; records of class 2 and 3 are "
                                    "dropped until it catches up.",
                                    m_portNumber, m_counters.bytesQueued));
                return;
            }
            if (m_droppedInRun != 0) {
                // The first record accepted after a drop ends the run, whatever its class.
                // m_dropped is not reset here and goes on counting until the next opening.
                m_log.Post(fmt::format("COM{}: {} records were dropped while the line was behind.",
                                       m_portNumber, m_droppedInRun));
                m_droppedInRun = 0;
            }
            auto [entry, inserted] = m_queue.try_emplace(key);
            if (!inserted)
                m_counters.bytesQueued -= static_cast<int>(entry->second.size());
            entry->second = text;
            m_counters.bytesQueued += static_cast<int>(text.size());
        }
        m_queueChanged.notify_one();
    }
    QRV_CATCH("CDFSerialPort::PushString()")
}

void CDFSerialPort::WriterThread() {
    QRVRunOutermost(
        "CDFSerialPort::WriterThread()",
        [this] {
            for (;;) {
                std::string text;
                {
                    platform::MutexLock lock(m_queueMutex);
                    // The loop tests again after each wake-up, since a condition variable may wake
                    // without a cause.
                    while (!m_stop && m_queue.empty())
                        m_queueChanged.wait(lock.Native());
                    if (m_stop)
                        return;
                    auto first = m_queue.begin();
                    // The text is moved out before the erase destroys the entry, and the byte
                    // count is then taken from the moved text.
                    text = std::move(first->second);
                    m_queue.erase(first);
                    m_counters.bytesQueued -= static_cast<int>(text.size());
                }
                // Runs outside the lock, so the module thread can go on queueing during a slow
                // write. Meanwhile the record is in neither byte count.
                SendString(text);
            }
        },
        [this](CQRVExceptionPtr e) { m_log.Post("Scoreboard serial writer stopped:\r\n" + e->TraceText()); });
}

// A cancelled write is not logged as a failure, and no error stops the writer: it goes on with the
// next record.
void CDFSerialPort::SendString(const std::string& text) {
    QRV_TRY {
        std::error_code ec = m_port.WriteAll(text.data(), text.size());
        if (ec && ec != std::errc::operation_canceled && !m_writeFailed) {
            m_writeFailed = true;
            m_log.Post(fmt::format("COM{}: write failed ({}); the records go on being written.", m_portNumber,
                                   ec.message()));
        }
        // A failed record counts as sent, as the statistics have always shown it.
        platform::MutexLock lock(m_queueMutex);
        m_counters.AddSent(static_cast<int>(text.size()));
    }
    QRV_CATCH("CDFSerialPort::SendString()")
}

// Writing the statistics takes a data-rate sample, as GetDataRate does, so calling either more
// often shortens the time the rate covers.
void CDFSerialPort::StatisticsToMessage(CKXBuffer& message) {
    QRV_TRY {
        message << GetPortNumber();
        platform::MutexLock lock(m_queueMutex);
        m_counters.StatisticsToMessage(message);
    }
    QRV_CATCH("CDFSerialPort::StatisticsToMessage()")
}

int CDFSerialPort::GetDataRate() {
    QRV_TRY {
        platform::MutexLock lock(m_queueMutex);
        return m_counters.SampleRate();
    }
    QRV_CATCH("CDFSerialPort::GetDataRate()")
}

// Applies from the next record on; what is already queued stays, even above the new limit.
void CDFSerialPort::SetQueueLimit(std::size_t bytes) {
    platform::MutexLock lock(m_queueMutex);
    m_queueLimit = bytes;
}

int CDFSerialPort::GetBytesQueued() {
    platform::MutexLock lock(m_queueMutex);
    return m_counters.bytesQueued;
}

// Covers the current opening only, because ClosePort resets it. The dropped count, in contrast,
// can still be read after closing.
int CDFSerialPort::GetBytesSent() {
    platform::MutexLock lock(m_queueMutex);
    return m_counters.bytesSent;
}

DWORD CDFSerialPort::GetDroppedRecords() {
    platform::MutexLock lock(m_queueMutex);
    return m_dropped;
}
