/*
 * Runs one decoder port as a loop of short turns on its own thread. A turn first serves a close
 * asked for by another thread, then handles one queued message, and otherwise makes one pass of
 * reading and writing or sleeps until woken. Received chunks go to the protocol, whose records are
 * posted through the backlog; encoded commands go into the send queue, which a later pass writes
 * out. Port records replace the settings and the protocol together and then open, close or reopen
 * the line. Other threads hand over work through the message queue, the send queue and the close
 * request, and wake the poller afterwards.
 */
#include "server/decoder/CommunicationThread.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "common/ProgramContext.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderPortServices.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/P98Protocol.h"
#include "server/decoder/PortBacklog.h"

namespace {

// The decoder commands a port hands to its protocol; codes neither protocol knows encode nothing.
bool IsDecoderCommand(WORD code) {
    // The ranges leave gaps: 0x1005 and 0x1011 are accepted, while 0x1006 to 0x1010 are not unless
    // one of the two named codes falls there. A new command has to be added here as well as in the
    // protocol, or ProcessMessage drops it before the protocol sees it.
    return code == 0x1000 || (code >= 0x1003 && code <= 0x1005) || (code >= 0x1011 && code <= 0x1017) ||
           code == 0x1020 || (code >= 0x1022 && code <= 0x1025) || (code >= 0x102D && code <= 0x1030) ||
           code == 0x1033 || code == 0x1034 || code == DM_DEC_ADD_PASSING || code == DM_DEC_MODIFY_PASSING;
}

// "4320 bytes outside records, 2 damaged or too long lines and 7 passings of decoders that
// have not sent their version record".
std::string LossesText(const CReceiveLosses& losses) {
    std::vector<std::string> parts;
    if (losses.droppedBytes != 0)
        parts.push_back(fmt::format("{} bytes outside records", losses.droppedBytes));
    if (losses.refusedLines != 0)
        parts.push_back(fmt::format("{} damaged or too long lines", losses.refusedLines));
    if (losses.unknownDecoderPassings != 0)
        parts.push_back(fmt::format("{} passings of decoders that have not sent their version record",
                                    losses.unknownDecoderPassings));
    std::string text;
    // The separator depends on the position: nothing before the first part, " and " before the
    // last, ", " before one in between. Three parts give "A, B and C", two give "A and B", and one
    // stands alone because the test for i == 0 comes first.
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// Joins the trace lines in the order GetTrace gives them, so lines A and B become "A <- B"; an
// empty trace gives an empty text.
std::string TraceOf(const CQRVException& exception) {
    std::string trace;
    for (const std::string& line : exception.GetTrace())
        trace += (trace.empty() ? "" : " <- ") + line;
    return trace;
}

}  // namespace

DWORD CCommunicationThread::SwitchTarget(bool p3Port, const BYTE* bytes, DWORD count,
                                         bool& awaitingFirstRecord) {
    if (count == 0)
        return 0;
    // With the flag set, a first chunk that starts with neither '#' nor '@' still gives 98 and
    // clears the flag; a second such chunk gives 0. Chunks that do start with one of them give 98
    // every time. The P3 branch below neither reads nor changes the flag.
    if (!p3Port) {
        if (bytes[0] == '#' || bytes[0] == '@' || awaitingFirstRecord) {
            awaitingFirstRecord = false;
            return kTargetP98;
        }
        return 0;
    }
    // A decoder that answers in text on a P3 port.
    if (count > 1) {
        if (count == 7 && bytes[0] == '#')
            return kTargetP3;
        // The length test comes first so that the bytes at index 1 and 2 exist when they are
        // compared.
        if (count > 3 && bytes[0] == CP98Protocol::kSOH && (bytes[1] == '#' || bytes[1] == '@') &&
            bytes[2] == '\t')
            return kTargetP3;
    }
    return 0;
}

CCommunicationThread::CCommunicationThread(DWORD portId, CDecoderPortServices* module, BYTE type)
    : m_module(module),
      m_portId(portId),
      m_type(type),
      m_settings(type),
      m_backlog(std::make_shared<CPortBacklog>(module, module->GetPortBacklogLimit())) {
    // Attached in the body, where every member has been constructed; m_poller is declared after
    // m_backlog and does not exist yet when the backlog is made.
    m_backlog->Attach(&m_poller);
}

CCommunicationThread::~CCommunicationThread() {
    // An exception that left a destructor would end the process, so Stop runs inside
    // QRVRunOutermost with a reporter for the failure.
    QRVRunOutermost(
        "CCommunicationThread::~CCommunicationThread()", [this] { CCommunicationThread::Stop(); },
        ReportTo("Decoder port not stopped cleanly"));
    // Records still waiting in the decoder manager's queue outlive the port and its wake.
    m_backlog->Attach(nullptr);
}

void CCommunicationThread::Start() {
    QRV_TRY {
        StartThread();
    }
    QRV_CATCH("CCommunicationThread::Start()")
}

void CCommunicationThread::Stop() {
    QRV_TRY {
        BeginStop(std::make_unique<CMessage>(0, 0, 0, 0));
        m_poller.Wake();
        JoinThread();
        // A close asked for while the thread was ending finds no thread to do it.
        platform::MutexLock lock(m_closeMutex);
        m_closeDone.notify_all();
    }
    QRV_CATCH("CCommunicationThread::Stop()")
}

// The message is queued before the wake. The thread looks at its queue before it sleeps, so a wake
// sent first could be used up while the queue was still empty, and the message would then wait for
// the next wake.
BOOL CCommunicationThread::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        BOOL queued = CQRVMessageThread::PushMessage(std::move(message));
        if (queued)
            m_poller.Wake();
        return queued;
    }
    QRV_CATCH("CCommunicationThread::PushMessage()")
}

// The thread id is stored before anything else in the turn, because ClosePort compares it to find
// out whether it was called on this thread. The close request is served before a message is taken,
// so a waiting caller is held up by at most the step in progress.
void CCommunicationThread::ThreadMainLoop() {
    QRV_TRY {
        m_threadId.store(std::this_thread::get_id());
        if (!IsRunning())
            return;
        ServeCloseRequest();
        std::unique_ptr<CMessage> message = PopMessage();
        if (message) {
            // Every queued message was counted on the base class's semaphore; take its count so
            // the semaphore stays in step with the queue.
            WaitForMessage();
            if (!IsRunning())
                return;  // a message taken while stopping is dropped
            // A failure is caught around this one message, so it ends in a warning and the next
            // turn goes on with the rest of the queue. Exceptions are thrown as pointers here,
            // hence the wrapper in the handler.
            try {
                ProcessMessage(std::move(message));
            } catch (CQRVException* e) {
                CQRVExceptionPtr failure(e);
                AddWarning(" dropped a message it could not read (" + TraceOf(*failure) + ").");
            }
            // Leaving the turn here means queued messages are worked off before the line is read
            // again, with the close request checked between two messages.
            return;
        }
        if (!IsRunning())
            return;
        if (IsConnected())
            SendReceive();
        else
            WaitForWake();
        ReportLosses(false);
    }
    QRV_CATCH("CCommunicationThread::ThreadMainLoop()")
}

// The message ends with this call; the handlers get a reference and must not keep it.
void CCommunicationThread::ProcessMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        switch (message->GetCode()) {
            case DM_PORT_ADD:
                OnAddPort(*message);
                break;
            case DM_PORT_MODIFY:
                OnModifyPort(*message);
                break;
            default:
                if (IsDecoderCommand(message->GetCode()))
                    OnSendData(*message);
                break;
        }
    }
    QRV_CATCH("CCommunicationThread::ProcessMessage()")
}

void CCommunicationThread::ClosePort() {
    QRV_TRY {
        if (IsOwnThread() || !IsRunning()) {
            // On the port's own thread a handed-over request would wait for itself, since that
            // thread is the one to serve it. When the thread is not running there is nobody to
            // serve it, so the caller closes the connection directly.
            CloseConnection();
            return;
        }
        platform::MutexLock lock(m_closeMutex);
        m_closeRequests.fetch_add(1);
        m_poller.Wake();
        // The port thread answers within its current step; the time limit only rechecks a
        // thread that ended meanwhile.
        while (m_closeRequests.load() > 0 && IsRunning())
            m_closeDone.wait_for(lock.Native(), std::chrono::milliseconds(100));
        if (m_closeRequests.load() > 0) {
            // The thread ended before it got to the close: nobody else touches the connection.
            m_closeRequests.store(0);
            // The lock is given up first, so the close, which may post a warning about losses,
            // runs without m_closeMutex held.
            lock.Unlock();
            CloseConnection();
        }
    }
    QRV_CATCH("CCommunicationThread::ClosePort()")
}

// The connection is closed before the count is cleared, so a caller in ClosePort does not return
// while the close is still going on. The count is set to 0 rather than lowered by one: if three
// callers wait, one close answers them all, and notify_all wakes them together.
void CCommunicationThread::ServeCloseRequest() {
    QRV_TRY {
        if (m_closeRequests.load() == 0)
            return;
        CloseConnection();
        platform::MutexLock lock(m_closeMutex);
        m_closeRequests.store(0);
        m_closeDone.notify_all();
    }
    QRV_CATCH("CCommunicationThread::ServeCloseRequest()")
}

// When the section holds no port, the settings, the operator's choice and the protocol stay as
// they were. The settings are stored before CreateProtocol, which chooses the protocol from
// m_settings.
bool CCommunicationThread::ReadSettings(const std::string& section, CIniFile& file) {
    QRV_TRY {
        CPortSettings settings = GetSettings();
        if (!settings.Read(file, section))
            return false;
        // The section's type is the port's: the port list made this port for it.
        settings.SetType(m_type);
        m_openWanted.store(settings.GetOpened() != 0);
        {
            platform::MutexLock lock(m_settingsMutex);
            m_settings = settings;
        }
        CreateProtocol();
        return true;
    }
    QRV_CATCH("CCommunicationThread::ReadSettings()")
}

void CCommunicationThread::WriteSettings(const std::string& section, CIniFile& file) const {
    QRV_TRY {
        // The operator's choice, not the state of the line: a decoder that was off when the
        // port tried to open is looked for again after a restart.
        CPortSettings settings = GetSettings();
        settings.SetOpened(IsOpenWanted() ? 1 : 0);
        settings.Write(file, section);
    }
    QRV_CATCH("CCommunicationThread::WriteSettings()")
}

// A serial port chooses by P98Mode, a TCP port by its port number alone; another type gives null,
// which users of m_protocol have to check for. The protocol gets the backlog as its services
// object, so its records count against the reading limit. It holds a plain pointer to it, which
// stays valid because m_backlog is declared before m_protocol and so destroyed after it.
std::unique_ptr<CBaseProtocol> CCommunicationThread::MakeProtocol(const CPortSettings& settings) const {
    QRV_TRY {
        std::unique_ptr<CBaseProtocol> protocol;
        if (settings.GetType() == CPortSettings::kTypeSerial) {
            if (settings.GetP98Mode() != 0)
                protocol = std::make_unique<CP98Protocol>(m_portId, m_backlog.get());
            else
                protocol = std::make_unique<CP3Protocol>(m_portId, m_backlog.get());
            protocol->SetSerialPort(settings.GetSerialPort());
        } else if (settings.GetType() == CPortSettings::kTypeTCPIP) {
            if (m_module->IsP3TCPPort(settings.GetTcpPort()))
                protocol = std::make_unique<CP3Protocol>(m_portId, m_backlog.get());
            else
                protocol = std::make_unique<CP98Protocol>(m_portId, m_backlog.get());
        }
        return protocol;
    }
    QRV_CATCH("CCommunicationThread::MakeProtocol()")
}

// The order matters: ClearBuffer turns an unfinished record into counted losses, TakeLosses adds
// them to m_losses, and after that the old protocol may go. Reset first, those counts would vanish
// with it. The warning itself comes with the next ReportLosses.
void CCommunicationThread::CreateProtocol() {
    QRV_TRY {
        // What the old protocol threw away is still told, with a record it had begun.
        if (m_protocol)
            m_protocol->ClearBuffer();
        TakeLosses();
        m_protocol.reset();
        m_protocol = MakeProtocol(OwnSettings());
        m_awaitingFirstRecord = OwnSettings().GetP98Mode() != 0;
    }
    QRV_CATCH("CCommunicationThread::CreateProtocol()")
}

CPortSettings CCommunicationThread::GetSettings() const {
    platform::MutexLock lock(m_settingsMutex);
    return m_settings;
}

bool CCommunicationThread::IsOpened() const {
    platform::MutexLock lock(m_settingsMutex);
    return m_settings.GetOpened() != 0;
}

bool CCommunicationThread::IsAutoReconnect() const {
    platform::MutexLock lock(m_settingsMutex);
    return m_settings.GetAutoReconnect() != 0;
}

// Changes the state of the line and leaves m_openWanted alone, so a failed opening does not
// overwrite what the operator asked for.
void CCommunicationThread::SetOpened(bool opened) {
    platform::MutexLock lock(m_settingsMutex);
    m_settings.SetOpened(opened ? 1 : 0);
}

// The id is set on the copy from m_portId, so the record carries the right id whatever the stored
// settings hold.
void CCommunicationThread::PortToMessage(CKXBuffer& message) const {
    QRV_TRY {
        CPortSettings settings = GetSettings();
        settings.SetID(m_portId);
        settings.PortToMessage(message);
    }
    QRV_CATCH("CCommunicationThread::PortToMessage()")
}

// Because of the signed conversion an id of 0xFFFFFFFF prints as "Port -1". The text is built from
// a copy of the settings, so no lock is held while formatting.
std::string CCommunicationThread::PortToString(bool shortForm) const {
    QRV_TRY {
        CPortSettings settings = GetSettings();
        // Port ids print as the signed numbers the descriptions always showed.
        const auto id = static_cast<std::int32_t>(m_portId);
        if (m_type == CPortSettings::kTypeSerial) {
            std::string text = fmt::format("Port {} [COM {}", id, settings.GetSerialPort());
            if (!shortForm)
                text += fmt::format(" ({}, {}, {}, {})", static_cast<std::int32_t>(settings.GetBaudrate()),
                                    settings.GetDatabits(), CPortSettings::ParityName(settings.GetParity()),
                                    CPortSettings::StopbitsName(settings.GetStopbits()));
            return text + "]";
        }
        const auto tcpPort = static_cast<std::int32_t>(settings.GetTcpPort());
        if (shortForm)
            return fmt::format("Port {} [TCP/IP {}]", id, tcpPort);
        return fmt::format("Port {} [TCP/IP Host ({}, {})]", id, settings.GetHostname(), tcpPort);
    }
    QRV_CATCH("CCommunicationThread::PortToString()")
}

// Takes m_settingsMutex itself through PortToString and GetSettings, so a caller must not hold it.
// The warning goes to m_module directly and not through m_backlog, so warnings do not use up the
// room that limits reading.
void CCommunicationThread::AddWarning(const std::string& text) {
    QRV_TRY {
        std::string warning = PortToString(true);
        const std::string telephone = GetSettings().GetTelephone();
        if (!telephone.empty())
            warning += " (Tel: " + telephone + ")";
        warning += text;
        auto message = std::make_unique<CMessage>(DM_THREAD_ADD_WARNING, 0, 0, 0);
        *message << warning;
        m_module->PostDecoderMessage(std::move(message));
    }
    QRV_CATCH("CCommunicationThread::AddWarning()")
}

void CCommunicationThread::AddSystemWarning(const std::error_code& error) {
    QRV_TRY {
        AddWarning(" " + error.message() + "\r\n");
    }
    QRV_CATCH("CCommunicationThread::AddSystemWarning()")
}

// The body is the event code followed by the port record as it stands at this moment, so Opened
// must already be right when this is called.
void CCommunicationThread::BroadcastPort(WORD eventCode) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(DM_THREAD_BROADCAST, 0, 0, 0);
        *message << eventCode;
        PortToMessage(*message);
        m_module->PostDecoderMessage(std::move(message));
    }
    QRV_CATCH("CCommunicationThread::BroadcastPort()")
}

// The exchange tests and sets the flag in one step. Opened is not changed here; it falls when the
// port list answers the report by closing the port.
void CCommunicationThread::SendClosePortToManager() {
    QRV_TRY {
        // One report per connection: the flag stays until ClosePort.
        if (m_lostConnection.exchange(true))
            return;
        // Cleared before the report leaves, so the port list never reads them stale.
        m_connected.store(false);
        m_reconnectPending.store(false);
        auto message = std::make_unique<CMessage>(DM_THREAD_CLOSE_PORT, 0, 0, 0);
        *message << m_portId;
        m_module->PostDecoderMessage(std::move(message));
    }
    QRV_CATCH("CCommunicationThread::SendClosePortToManager()")
}

// m_openWanted is left out on purpose of the flags cleared here: it outlives the connection and is
// what WriteSettings stores. Clearing m_lostConnection lets the next connection report its own
// loss.
void CCommunicationThread::ClearConnectionFlags() {
    // A closing port tells what it still owes: it may not read again for a long time.
    ReportLosses(true);
    SetOpened(false);
    m_connected.store(false);
    m_lostConnection.store(false);
    m_reconnectPending.store(false);
}

// The bytes of one call are added under one lock, so commands pushed by two threads follow each
// other and do not mix. IsOpened has released m_settingsMutex before m_sendMutex is taken, so the
// two locks are not nested.
void CCommunicationThread::PushData(const std::vector<BYTE>& bytes) {
    QRV_TRY {
        if (bytes.empty() || !IsOpened())
            return;
        {
            platform::MutexLock lock(m_sendMutex);
            m_sendQueue.insert(m_sendQueue.end(), bytes.begin(), bytes.end());
        }
        m_poller.Wake();
    }
    QRV_CATCH("CCommunicationThread::PushData()")
}

DWORD CCommunicationThread::PopData(BYTE* destination, DWORD maximum) {
    QRV_TRY {
        platform::MutexLock lock(m_sendMutex);
        const size_t count = CopyQueued(destination, maximum);
        RemoveQueued(count);
        return static_cast<DWORD>(count);
    }
    QRV_CATCH("CCommunicationThread::PopData()")
}

DWORD CCommunicationThread::PeekData(BYTE* destination, DWORD maximum) const {
    QRV_TRY {
        platform::MutexLock lock(m_sendMutex);
        return static_cast<DWORD>(CopyQueued(destination, maximum));
    }
    QRV_CATCH("CCommunicationThread::PeekData()")
}

void CCommunicationThread::DropData(size_t count) {
    QRV_TRY {
        platform::MutexLock lock(m_sendMutex);
        RemoveQueued(count);
    }
    QRV_CATCH("CCommunicationThread::DropData()")
}

// With 10 bytes in the buffer and m_sendStart at 4, a maximum of 8 copies the 6 that still wait.
// An empty queue copies nothing and gives 0.
size_t CCommunicationThread::CopyQueued(BYTE* destination, size_t maximum) const {
    const size_t count = std::min(maximum, m_sendQueue.size() - m_sendStart);
    std::copy_n(m_sendQueue.begin() + static_cast<std::ptrdiff_t>(m_sendStart), count, destination);
    return count;
}

// A count beyond what waits is cut to what is there. With 100 bytes buffered, removing 50 just
// moves m_sendStart to 50, which is not more than half; removing one more makes it 51, so the
// front is erased and 49 bytes remain from position 0.
void CCommunicationThread::RemoveQueued(size_t count) {
    m_sendStart += std::min(count, m_sendQueue.size() - m_sendStart);
    // The written bytes leave the buffer once they are half of it, so a long queue is not moved
    // for every small write.
    if (m_sendStart == m_sendQueue.size()) {
        m_sendQueue.clear();
        m_sendStart = 0;
    } else if (m_sendStart > m_sendQueue.size() / 2) {
        m_sendQueue.erase(m_sendQueue.begin(),
                          m_sendQueue.begin() + static_cast<std::ptrdiff_t>(m_sendStart));
        m_sendStart = 0;
    }
}

size_t CCommunicationThread::GetSendCount() const {
    platform::MutexLock lock(m_sendMutex);
    return m_sendQueue.size() - m_sendStart;
}

bool CCommunicationThread::OpenPort() {
    return false;
}

void CCommunicationThread::CloseConnection() {
    ClearConnectionFlags();
}

// Without a connection of its own the base has nothing to read or write, so a pass just sleeps
// until there is other work.
void CCommunicationThread::SendReceive() {
    WaitForWake();
}

// Waits once and returns whatever ended the wait; the next turn finds out what there is to do. A
// cancelled wait is a wake and a timeout means a loss report is due, so neither counts as a
// failure.
void CCommunicationThread::WaitForWake() {
    QRV_TRY {
        bool acceptable = false;
        std::vector<bool> none;
        std::error_code error = m_poller.WaitReadable(nullptr, {}, acceptable, none, GetWaitTimeout());
        // Without its wake descriptor the poller cannot wait; the thread then looks for work
        // every 10 ms rather than spinning.
        if (error && error != std::errc::operation_canceled && error != std::errc::timed_out)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QRV_CATCH("CCommunicationThread::WaitForWake()")
}

// The milliseconds are cut down and then raised by one, so the wait does not end just before the
// report is due: 2.4 ms left become 2 and then 3. With less than one millisecond left, or the time
// already past, it gives 0 and the wait returns at once.
int CCommunicationThread::GetWaitTimeout() const {
    if (!m_losses.Any())
        return platform::kNoTimeout;
    const auto due = m_lossesToldAt + kLossReportInterval - std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due).count();
    return ms <= 0 ? 0 : static_cast<int>(ms) + 1;
}

bool CCommunicationThread::MayRead() {
    return m_backlog->MayRead();
}

size_t CCommunicationThread::GetBacklogBytes() const {
    return m_backlog->GetWaiting();
}

size_t CCommunicationThread::GetBacklogLimit() const {
    return m_backlog->GetLimit();
}

// The protocol's counts start again at 0 with each call, so adding them up here counts no loss
// twice.
void CCommunicationThread::TakeLosses() {
    QRV_TRY {
        if (m_protocol)
            m_losses += m_protocol->TakeLosses();
    }
    QRV_CATCH("CCommunicationThread::TakeLosses()")
}

// After a report at 0 s, losses at 3 s and 7 s are summed and told together once 10 s have passed;
// `now` skips that interval. m_lossesTold is needed because m_lossesToldAt starts at the clock's
// zero point, which a steady clock may have left less than 10 s ago, and the first loss would then
// be held back.
void CCommunicationThread::ReportLosses(bool now) {
    QRV_TRY {
        TakeLosses();
        if (!m_losses.Any())
            return;
        const auto time = std::chrono::steady_clock::now();
        if (!now && m_lossesTold && time - m_lossesToldAt < kLossReportInterval)
            return;
        const CReceiveLosses told = std::exchange(m_losses, CReceiveLosses{});
        m_lossesTold = true;
        m_lossesToldAt = time;
        AddWarning(" received data thrown away: " + LossesText(told) + ".");
    }
    QRV_CATCH("CCommunicationThread::ReportLosses()")
}

bool CCommunicationThread::ConnectionReady(const std::error_code& error, bool ready) {
    QRV_TRY {
        if (error == std::errc::operation_canceled || error == std::errc::timed_out)
            return false;  // woken (the queued message or data comes first), or a report is due
        if (error) {
            // The wait on the connection failed for another reason. Repeating it at once could
            // fail again and again and keep the thread spinning, so it sleeps until a wake or a
            // due report.
            WaitForWake();
            return false;
        }
        return ready;
    }
    QRV_CATCH("CCommunicationThread::ConnectionReady()")
}

// One pass hands on at most 8 chunks of 8192 bytes, 65536 in all. Stopping at that limit returns
// no error; what is left is read in a later turn, after the message queue has had its chance.
std::error_code CCommunicationThread::ReceiveAvailable(const ReadSome& read) {
    QRV_TRY {
        m_receiveBuffer.resize(kReceiveChunk);
        for (int chunk = 0; chunk < kChunksPerPass; ++chunk) {
            // Too much of what was read waits in the decoder manager: the rest stays in the
            // connection until the manager has caught up.
            if (!MayRead())
                return {};
            // A chunk collects what the connection holds, up to its size.
            size_t filled = 0;
            std::error_code error;
            // Small reads are gathered into one chunk: 3000 bytes, 3000 bytes and then a timeout
            // give the protocol a single chunk of 6000. The loop ends on an error or a full
            // buffer, so `read` has to return an error, such as timed_out, when it has nothing to
            // deliver.
            while (filled < m_receiveBuffer.size()) {
                size_t received = 0;
                error = read(m_receiveBuffer.data() + filled, m_receiveBuffer.size() - filled, received);
                if (error)
                    break;
                filled += received;
            }
            // Runs before the error is looked at, so bytes that arrived ahead of a lost connection
            // still reach the protocol.
            if (filled > 0)
                ProcessReceivedData(m_receiveBuffer.data(), static_cast<DWORD>(filled));
            if (error == std::errc::timed_out)
                return {};  // everything that arrived has been read
            if (error)
                return error;
        }
        return {};
    }
    QRV_CATCH("CCommunicationThread::ReceiveAvailable()")
}

// The queue is locked while bytes are copied or removed but not during the write, so a slow
// connection does not hold up a thread in PushData.
std::error_code CCommunicationThread::SendQueued(const WriteSome& write) {
    QRV_TRY {
        BYTE block[4096];
        for (;;) {
            // The bytes are copied and stay queued until the write is known to have taken them;
            // taken out first, they would be lost when it fails.
            const DWORD count = PeekData(block, sizeof block);
            if (count == 0)
                return {};
            size_t written = 0;
            std::error_code error = write(block, count, written);
            if (error == std::errc::resource_unavailable_try_again)
                return {};  // the rest waits until the connection takes more
            if (error)
                return error;
            DropData(written);
            // A short write means the connection is full for now. If 1500 of 4096 bytes went out,
            // 1500 are dropped, the other 2596 stay at the front, and the next pass starts with
            // them.
            if (written < count)
                return {};
        }
    }
    QRV_CATCH("CCommunicationThread::SendQueued()")
}

// The switch check looks at the raw chunk after the protocol has had it, so it does not depend on
// whether a record could be decoded. A command built here is rewound with Reset, as ProcessMessage
// reads it from its start, and its bytes go through the send queue like those of other commands.
void CCommunicationThread::ProcessReceivedData(const BYTE* bytes, DWORD count) {
    QRV_TRY {
        if (!m_protocol)
            return;
        try {
            // A failure in the protocol costs this chunk: it becomes a warning with the chunk's
            // size, and no switch command is considered for it.
            m_protocol->AddData(bytes, count);
        } catch (CQRVException* e) {
            CQRVExceptionPtr failure(e);
            AddWarning(fmt::format(" dropped {} received bytes ({}).", count, TraceOf(*failure)));
            return;
        }
        ReportLosses(false);
        const DWORD target = SwitchTarget(m_protocol->IsP3Protocol(), bytes, count, m_awaitingFirstRecord);
        if (target == 0)
            return;
        CMessage command(DM_DEC_SWITCH_PROTOCOL, 0, 0, 0);
        command << kUDPServicePortID << kAllDecoders << target;
        command.Reset();
        // The command goes out in the text protocol's framing whatever the port speaks.
        CP98Protocol encoder(m_portId, m_module);
        encoder.SetAccessCode(m_module->GetSwitchProtocolAccessCode());
        std::vector<BYTE> output;
        QRVTIME time = 0;
        if (encoder.ProcessMessage(command, output, time))
            PushData(output);
    }
    QRV_CATCH("CCommunicationThread::ProcessReceivedData()")
}

// The caller has already read the port id off the message. After true, Opened in m_settings is
// what the record asks for and not yet the state of the line; OnAddPort and OnModifyPort bring the
// two together. An accepted record replaces the protocol even when its settings are the same as
// before.
bool CCommunicationThread::MessageToPort(CMessage& message) {
    QRV_TRY {
        // Read into a copy: a damaged or refused record leaves the port as it was.
        CPortSettings settings = OwnSettings();
        settings.MessageToPort(message);
        std::string refusal =
            settings.GetType() != m_type ? fmt::format("port type {}", settings.GetType()) : settings.Check();
        if (!refusal.empty()) {
            AddWarning(" settings refused (" + refusal + ").");
            return false;
        }
        {
            platform::MutexLock lock(m_settingsMutex);
            m_settings = settings;
        }
        CreateProtocol();
        return true;
    }
    QRV_CATCH("CCommunicationThread::MessageToPort()")
}

// The old reason is cleared first, so a warning cannot quote an earlier attempt. If an opening
// fails and three automatic retries fail after it, one warning is given; a success clears
// m_openFailureReported, so a later failure is told again. With `retry` false a failure is told
// each time.
bool CCommunicationThread::OpenAndRemember(bool retry) {
    QRV_TRY {
        m_openFailure.clear();
        bool opened = OpenPort();
        SetOpened(opened);
        // The attempt is over: a failed reconnection may be tried again.
        m_reconnectPending.store(false);
        if (opened) {
            m_openFailureReported = false;
            return true;
        }
        if (retry && m_openFailureReported)
            return false;  // told already; the port list keeps trying
        m_openFailureReported = true;
        std::string text = ": " + CProgramContext::Translate("lgLabel_Unable_to_Open_Decoder_Port");
        if (!m_openFailure.empty())
            text += " (" + m_openFailure + ")";
        AddWarning(text + ".");
        return false;
    }
    QRV_CATCH("CCommunicationThread::OpenAndRemember()")
}

// The port is announced before the attempt to open it, so the first record shows Opened as asked
// for. If the record wants the port open and the attempt fails, Opened falls to 0, differs from
// `wanted`, and a DM_PORT_MODIFY record corrects the first. A successful attempt needs no second
// record.
void CCommunicationThread::OnAddPort(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        message >> portId;
        if (MessageToPort(message))
            m_openWanted.store(OwnSettings().GetOpened() != 0);
        else
            SetOpened(false);  // a refused record opens nothing
        BroadcastPort(DM_PORT_ADD);
        AddWarning(" added.");
        const bool wanted = OwnSettings().GetOpened() != 0;
        if (wanted && OpenAndRemember(false))
            AddWarning(" opened.");
        if ((OwnSettings().GetOpened() != 0) != wanted)
            BroadcastPort(DM_PORT_MODIFY);
    }
    QRV_CATCH("CCommunicationThread::OnAddPort()")
}

// The old settings and the pending flag are read before MessageToPort overwrites the settings and
// the later steps clear the flag. The final comparison of `wasOpen` with `isOpen` goes by the
// result: an open port whose new address cannot be reached ends with " closed." although the
// record asked for it to be open.
void CCommunicationThread::OnModifyPort(CMessage& message) {
    QRV_TRY {
        const CPortSettings before = OwnSettings();
        const bool wasOpen = before.GetOpened() != 0;
        // The port list's automatic reconnection, as opposed to a console's record.
        const bool retry = IsReconnectPending();
        DWORD portId = 0;
        message >> portId;
        if (!MessageToPort(message)) {
            m_reconnectPending.store(false);
            // The consoles learn that the port stayed as it was.
            BroadcastPort(DM_PORT_MODIFY);
            return;
        }
        m_openWanted.store(OwnSettings().GetOpened() != 0);
        if (OwnSettings().GetOpened() == 0) {
            // This runs on the port thread, so ClosePort closes directly without a handover. It is
            // called even if the line was not open, which also ends a pending reconnection.
            ClosePort();
        } else if (wasOpen) {
            // The line stays up when nothing about the connection changed, for example when just
            // the telephone number is new, provided ConnectionDiffers does not count that field.
            if (OwnSettings().ConnectionDiffers(before)) {
                ClosePort();
                OpenAndRemember(false);
            }
            m_reconnectPending.store(false);
        } else {
            // `retry` keeps a repeated automatic failure quiet, while a record from a console gets
            // its warning.
            OpenAndRemember(retry);
        }
        const bool isOpen = OwnSettings().GetOpened() != 0;
        if (isOpen && !wasOpen)
            AddWarning(" opened.");
        else if (wasOpen && !isOpen)
            AddWarning(" closed.");
        BroadcastPort(DM_PORT_MODIFY);
    }
    QRV_CATCH("CCommunicationThread::OnModifyPort()")
}

// Without a protocol the command is dropped. The encoded bytes are just queued here and go out in
// a later pass of SendReceive; a command that encodes nothing queues nothing, and the time handed
// back is not used.
void CCommunicationThread::OnSendData(CMessage& message) {
    QRV_TRY {
        if (!m_protocol)
            return;
        std::vector<BYTE> output;
        QRVTIME time = 0;
        if (m_protocol->ProcessMessage(message, output, time))
            PushData(output);
    }
    QRV_CATCH("CCommunicationThread::OnSendData()")
}
