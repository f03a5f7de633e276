#include "server/decoder/ThreadList.h"

#include <fmt/format.h>

#include "common/IniFile.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/decoder/CommunicationThread.h"
#include "server/decoder/DecoderManagerServices.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/PortSettings.h"
#include "server/decoder/SerialThread.h"
#include "server/decoder/SocketThread.h"

namespace {

std::string PortSection(DWORD index) {
    return fmt::format("{}:Port{}", CThreadList::kSection, static_cast<long>(index));
}

// A new message of `code` with the whole payload of `request`, read from its start.
std::unique_ptr<CMessage> CopyPayload(WORD code, const CMessage& request) {
    auto copy = std::make_unique<CMessage>(code, 0, 0, 0);
    copy->WriteBytes(request.GetData(), request.GetDataLength());
    copy->Reset();
    return copy;
}

// Whether `thread` serves the same line as `settings`: the COM number of a serial port, the host
// name (byte for byte) and TCP port of a TCP port.
bool SameConnection(const CCommunicationThread& thread, const CPortSettings& settings) {
    if (thread.GetType() != settings.GetType())
        return false;
    const CPortSettings own = thread.GetSettings();
    if (settings.GetType() == CPortSettings::kTypeSerial)
        return own.GetSerialPort() == settings.GetSerialPort();
    return own.GetHostname() == settings.GetHostname() && own.GetTcpPort() == settings.GetTcpPort();
}

}  // namespace

CThreadList::CThreadList(CDecoderManagerServices& owner, CDecoderPortServices* portServices,
                         const CDecoderUDPSettings& udpSettings)
    : m_owner(owner),
      m_portServices(portServices),
      m_udpServer(std::make_unique<CDecoderUDPServer>(portServices, udpSettings)) {}

CThreadList::~CThreadList() {
    QRVRunOutermost(
        "CThreadList::~CThreadList()", [this] { StopAll(); }, ReportTo("Decoder ports not stopped cleanly"));
}

void CThreadList::StopAll() {
    QRV_TRY {
        if (m_udpServer) {
            m_udpServer->Stop();
            m_udpServer.reset();
        }
        for (auto& [id, thread] : m_threads) {
            thread->ClosePort();
            thread->Stop();
        }
        m_threads.clear();
    }
    QRV_CATCH("CThreadList::StopAll()")
}

void CThreadList::Initialize() {
    QRV_TRY {
        m_udpServer->Start();
    }
    QRV_CATCH("CThreadList::Initialize()")
}

void CThreadList::ReadSettings(CIniFile& file) {
    QRV_TRY {
        m_settingsRead = true;
        DWORD count = 0;
        file.Read(kSection, kPortCountKey, count, 0);
        // A count from the file is only a number of sections to look at; a damaged one (negative,
        // or beyond any real set of ports) must not keep the module busy for minutes.
        if (static_cast<int>(count) < 0)
            count = 0;
        if (count > kMaxPortSections)
            count = kMaxPortSections;
        for (DWORD index = 0; index < count; ++index) {
            const std::string section = PortSection(index);
            BYTE type = CPortSettings::kTypeNone;
            file.Read(section, "Type", type, CPortSettings::kTypeNone);
            if (type == CPortSettings::kTypeNone)
                continue;
            CCommunicationThread* thread = CreateThread(type);
            if (thread == nullptr)
                continue;
            thread->ReadSettings(section, file);
            thread->Start();
            // The port applies its own record as a new port: it tells the subscribers and opens
            // the line when the settings say so.
            auto add = std::make_unique<CMessage>(DM_PORT_ADD, 0, 0, 0);
            thread->PortToMessage(*add);
            add->Reset();
            thread->PushMessage(std::move(add));
        }
    }
    QRV_CATCH("CThreadList::ReadSettings()")
}

void CThreadList::WriteSettings(CIniFile& file) const {
    QRV_TRY {
        if (!m_settingsRead)
            return;
        file.Write(kSection, kPortCountKey, static_cast<DWORD>(m_threads.size()));
        DWORD index = 0;
        for (const auto& [id, thread] : m_threads)
            thread->WriteSettings(PortSection(index++), file);
    }
    QRV_CATCH("CThreadList::WriteSettings()")
}

CCommunicationThread* CThreadList::CreateThread(BYTE type) {
    QRV_TRY {
        const DWORD portId = m_nextPortId++;
        std::unique_ptr<CCommunicationThread> thread;
        if (type == CPortSettings::kTypeSerial)
            thread = std::make_unique<CSerialThread>(portId, m_portServices);
        else if (type == CPortSettings::kTypeTCPIP)
            thread = std::make_unique<CSocketThread>(portId, m_portServices);
        else
            return nullptr;
        CCommunicationThread* made = thread.get();
        m_threads[portId] = std::move(thread);
        m_udpServer->AddPortThread(made);
        return made;
    }
    QRV_CATCH("CThreadList::CreateThread()")
}

void CThreadList::OnAddPort(CMessage& request) {
    QRV_TRY {
        DWORD unused = 0;
        request >> unused;
        CPortSettings record;
        record.MessageToPort(request);
        CCommunicationThread* match = nullptr;
        for (const auto& [id, thread] : m_threads)
            if (SameConnection(*thread, record))
                match = thread.get();  // the last of several
        if (match != nullptr) {
            match->PushMessage(CopyPayload(DM_PORT_MODIFY, request));
            return;
        }
        CCommunicationThread* thread = CreateThread(static_cast<BYTE>(record.GetType()));
        if (thread == nullptr)
            return;
        thread->Start();
        thread->PushMessage(CopyPayload(DM_PORT_ADD, request));
    }
    QRV_CATCH("CThreadList::OnAddPort()")
}

void CThreadList::OnModifyPort(CMessage& request) {
    QRV_TRY {
        DWORD portId = 0;
        request >> portId;
        if (CCommunicationThread* thread = FindThread(portId))
            thread->PushMessage(CopyPayload(DM_PORT_MODIFY, request));
    }
    QRV_CATCH("CThreadList::OnModifyPort()")
}

void CThreadList::OnRemovePort(CMessage& request) {
    QRV_TRY {
        DWORD portId = 0;
        request >> portId;
        auto found = m_threads.find(portId);
        if (found != m_threads.end())
            DeleteThread(found);
        CMessage removed(DM_PORT_REMOVE, 0, 0, 0);
        removed << portId;
        m_owner.BroadcastMessage(removed);
    }
    QRV_CATCH("CThreadList::OnRemovePort()")
}

void CThreadList::DeleteThread(std::map<DWORD, std::unique_ptr<CCommunicationThread>>::iterator entry) {
    QRV_TRY {
        CCommunicationThread* thread = entry->second.get();
        thread->ClosePort();
        thread->Stop();
        m_udpServer->RemovePortThread(thread);
        m_retrying.erase(entry->first);
        m_threads.erase(entry);
    }
    QRV_CATCH("CThreadList::DeleteThread()")
}

void CThreadList::ReconnectPort(DWORD portId) {
    QRV_TRY {
        CCommunicationThread* thread = FindThread(portId);
        if (thread == nullptr || !thread->IsAutoReconnect() || thread->IsConnected() ||
            thread->IsReconnectPending())
            return;
        m_owner.AddWarning(0, 0, "Automatically reconnecting to port: " + thread->PortToString(false));
        m_retrying.insert(portId);
        Reopen(*thread);
    }
    QRV_CATCH("CThreadList::ReconnectPort()")
}

void CThreadList::RetryPorts() {
    QRV_TRY {
        for (const auto& [id, thread] : m_threads) {
            if (thread->IsConnected()) {
                m_retrying.erase(id);
                continue;
            }
            // A line lost a moment ago is still open until the list has closed it; a port the
            // operator closed, or one that does not reconnect by itself, waits for the operator.
            if (!thread->IsOpenWanted() || !thread->IsAutoReconnect() || thread->IsOpened() ||
                thread->IsReconnectPending())
                continue;
            // Told once for a series of attempts; the port tells once that they fail.
            if (m_retrying.insert(id).second)
                m_owner.AddWarning(0, 0,
                                   "Automatically reconnecting to port: " + thread->PortToString(false));
            Reopen(*thread);
        }
    }
    QRV_CATCH("CThreadList::RetryPorts()")
}

void CThreadList::Reopen(CCommunicationThread& thread) {
    QRV_TRY {
        const DWORD portId = thread.GetPortID();
        thread.SetReconnectPending(true);
        // The record asks the port to open; the port's own settings stay untouched until its
        // thread applies it.
        CPortSettings settings = thread.GetSettings();
        settings.SetOpened(1);
        settings.SetID(portId);
        auto modify = std::make_unique<CMessage>(DM_PORT_MODIFY, 0, 0, 0);
        settings.PortToMessage(*modify);
        modify->Reset();
        thread.PushMessage(std::move(modify));
    }
    QRV_CATCH("CThreadList::Reopen()")
}

void CThreadList::ClosePort(DWORD portId) {
    QRV_TRY {
        CCommunicationThread* thread = FindThread(portId);
        if (thread == nullptr || thread->GetType() != CPortSettings::kTypeTCPIP)
            return;
        thread->ClosePort();
        CMessage modified(DM_PORT_MODIFY, 0, 0, 0);
        thread->PortToMessage(modified);
        m_owner.BroadcastMessage(modified);
    }
    QRV_CATCH("CThreadList::ClosePort()")
}

void CThreadList::OnTimerEvent() {
    QRV_TRY {
        RetryPorts();
        ++m_ticks;
        if (m_ticks < kFirstPingTick)
            return;
        for (const auto& [id, thread] : m_threads) {
            auto ping = std::make_unique<CMessage>(DM_DEC_PING, 0, 0, 0);
            *ping << id << kAllDecoders;
            SendToThread(std::move(ping));
        }
    }
    QRV_CATCH("CThreadList::OnTimerEvent()")
}

void CThreadList::AllPortsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_threads.size());
        for (const auto& [id, thread] : m_threads)
            thread->PortToMessage(message);
    }
    QRV_CATCH("CThreadList::AllPortsToMessage()")
}

int CThreadList::SendToThread(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        message->Reset();
        DWORD portId = 0;
        *message >> portId;
        message->Reset();
        if (portId == kUDPServicePortID)
            return m_udpServer->PushMessage(std::move(message)) ? 1 : 0;
        CCommunicationThread* thread = FindThread(portId);
        if (thread == nullptr)
            return 0;  // the message goes with this frame
        return thread->PushMessage(std::move(message)) ? 1 : 0;
    }
    QRV_CATCH("CThreadList::SendToThread()")
}

CCommunicationThread* CThreadList::FindThread(DWORD portId) const {
    auto found = m_threads.find(portId);
    return found == m_threads.end() ? nullptr : found->second.get();
}
