/*
 * Keeps a console's link to one datafeed module and passes settings, requests and statistics over
 * it. ModifyModule sets the bound process and computer, which SendToDatafeed uses as the
 * destination and ProcessMessage uses as its filter. Being bound is not yet being connected: the
 * DF_CONNECT reply sets m_connected, and the settings, refresh and clear requests wait for that.
 * OnDisconnect resets both states but leaves the settings and statistics alone.
 */
#include "client/DatafeedComm.h"

#include <utility>
#include <vector>

#include "datamodel/ModuleBinding.h"
#include "datamodel/RecordIO.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// A TCP client in the statistics: address, handle and three counters.
constexpr DWORD kClientSize = 5 * 4;

}  // namespace

CDatafeedComm::CDatafeedComm(CBaseModule* module) : m_module(module) {
    // Before the first settings arrive: everything 0 but rate, TCP port and lines.
    m_settings.output = CScoreboardSettings{};
    m_settings.output.dataBits = 0;
    m_settings.output.numberOfLines = kDefaultNumberOfLines;
}

CDatafeedComm::~CDatafeedComm() = default;

void CDatafeedComm::OnInitialize(CommandSink window) {
    m_window = std::move(window);
}

// Supplies the three actions that ModuleBindingApply can take: say goodbye, unbind and bind. The
// goodbye goes through SendToDatafeed, so it reaches the old module only while the old ids are
// still in place.
int CDatafeedComm::ModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared) {
    QRV_TRY {
        ModuleBindingApply(
            kDatafeedModuleType, m_boundComputer != kUnbound, m_boundComputer, moduleType, computerAddress,
            appeared, [this] { SendToDatafeed(DF_DISCONNECT); },
            [this](int rediscover) { OnDisconnect(rediscover); },
            [&] {
                // Both ids must be set before DF_CONNECT is sent, because SendToDatafeed takes its
                // destination from them and sends nothing while the computer is kUnbound.
                m_boundProcess = processId;
                m_boundComputer = computerAddress;
                SendToDatafeed(DF_CONNECT);
            });
        return 0;
    }
    QRV_CATCH("CDatafeedComm::ModifyModule()")
}

void CDatafeedComm::ProcessMessage(CMessage& message) {
    QRV_TRY {
        // Only the bound module's messages count: one that was left may still be sending.
        if (message.GetSourceType() != kDatafeedModuleType || m_boundComputer == kUnbound ||
            message.GetSourceComputer() != m_boundComputer || message.GetSourceProcess() != m_boundProcess)
            return;
        switch (message.GetCode()) {
            case DF_CONNECT:
                OnConnect(message);
                break;
            case DF_DISCONNECT:
                OnDisconnect(1);
                break;
            case DF_SETTINGS_GET:
                OnGetSettings(message);
                break;
            case DF_QUEUE_INFO:
                OnQueueMessage(message);
                break;
            case DF_TIE_DETECTED:
                OnTieDetected(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDatafeedComm::ProcessMessage()")
}

// Without a module or a binding the request is dropped silently and `write` is not called. The
// test is for a binding and not for m_connected, since DF_CONNECT and the first DF_SETTINGS_GET go
// out before the link counts as connected.
void CDatafeedComm::SendToDatafeed(WORD code, const std::function<void(CMessage&)>& write) {
    QRV_TRY {
        if (m_module == nullptr || m_boundComputer == kUnbound)
            return;
        auto message = std::make_unique<CMessage>(code, kDatafeedModuleType, m_boundProcess, m_boundComputer);
        if (write)
            write(*message);
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CDatafeedComm::SendToDatafeed()")
}

void CDatafeedComm::OnConnect(CMessage& /*message*/) {
    QRV_TRY {
        SendToDatafeed(DF_SETTINGS_GET);
        m_connected = 1;
    }
    QRV_CATCH("CDatafeedComm::OnConnect()")
}

// The binding is cleared before the module list is asked for again, so that modules reported in
// answer meet an unbound client. With `rediscover` 0 the client just forgets the module.
void CDatafeedComm::OnDisconnect(int rediscover) {
    QRV_TRY {
        m_boundProcess = kUnbound;
        m_boundComputer = kUnbound;
        m_connected = 0;
        if (rediscover != 0 && m_module != nullptr)
            ModuleBindingRequery(*m_module);
    }
    QRV_CATCH("CDatafeedComm::OnDisconnect()")
}

// Overwrites the record that GetSettings hands out by reference, so edits that were not sent yet
// are lost when a settings message arrives.
void CDatafeedComm::OnGetSettings(CMessage& message) {
    QRV_TRY {
        m_settings.MessageToRecord(message);
    }
    QRV_CATCH("CDatafeedComm::OnGetSettings()")
}

void CDatafeedComm::Synchronize() {
    QRV_TRY {
        SendSettings();
    }
    QRV_CATCH("CDatafeedComm::Synchronize()")
}

// Does nothing while not connected, and the caller is not told; the edited record stays in
// m_settings. The record is written into the message during the call, so later edits need another
// call.
void CDatafeedComm::SendSettings() {
    QRV_TRY {
        if (m_connected == 0)
            return;
        SendToDatafeed(DF_SETTINGS_SET, [this](CMessage& message) { m_settings.RecordToMessage(message); });
    }
    QRV_CATCH("CDatafeedComm::SendSettings()")
}

// The sink is empty until OnInitialize supplies one, and calling an empty std::function would
// throw.
void CDatafeedComm::OnTieDetected(CMessage& /*message*/) {
    QRV_TRY {
        if (m_window)
            m_window(DF_TIE_DETECTED);
    }
    QRV_CATCH("CDatafeedComm::OnTieDetected()")
}

// The run id travels as an unsigned 32-bit number, so -1 for no run goes out as 0xFFFFFFFF.
void CDatafeedComm::RefreshKelsant(int runId) {
    QRV_TRY {
        if (m_connected == 0)
            return;
        SendToDatafeed(DF_SCOREBOARD_REFRESH,
                       [runId](CMessage& message) { message << static_cast<DWORD>(runId); });
    }
    QRV_CATCH("CDatafeedComm::RefreshKelsant()")
}

void CDatafeedComm::ClearKelsant() {
    QRV_TRY {
        if (m_connected == 0)
            return;
        SendToDatafeed(DF_SCOREBOARD_CLEAR);
    }
    QRV_CATCH("CDatafeedComm::ClearKelsant()")
}

// Merges one statistics message into the held entries by mark and sweep: all marks are cleared,
// each output named in the message is updated or added and marked, and unmarked entries are taken
// out. With keys 3, 100 and 101 held and a message naming serial port 3 and client 101, entry 100
// goes and the other two are updated in place.
void CDatafeedComm::OnQueueMessage(CMessage& message) {
    QRV_TRY {
        // The whole message is read before the entries change, so a damaged one changes nothing.
        CQueueInfo serial;
        message >> serial.port >> serial.inQueue >> serial.totalSent >> serial.dataRate;
        serial.key = static_cast<DWORD>(serial.port);
        const int count = RecordReadCount(message, kClientSize);
        std::vector<CQueueInfo> clients(static_cast<size_t>(count));
        for (CQueueInfo& client : clients) {
            message >> client.address >> client.handle >> client.inQueue >> client.totalSent >>
                client.dataRate;
            // The connection handle is the key, so two clients at the same address remain separate
            // entries. Port -1 tells a TCP client from the serial output, whose port is 0 or
            // higher.
            client.key = client.handle;
            client.port = -1;
        }
        for (auto& [key, entry] : m_queueInfo.GetRecords())
            entry->seen = false;
        clients.insert(clients.begin(), serial);
        for (const CQueueInfo& read : clients) {
            CQueueInfo* entry = m_queueInfo.Find(read.key);
            // A new entry takes port, address and handle from this message; later ones only
            // update the counters.
            if (entry == nullptr)
                entry = m_queueInfo.Store(read.key, std::make_unique<CQueueInfo>(read));
            // Held entries are changed in place instead of being replaced, so a pointer from
            // QueueInfoFind stays good for as long as its output keeps being named.
            entry->inQueue = read.inQueue;
            entry->totalSent = read.totalSent;
            entry->dataRate = read.dataRate;
            entry->seen = true;
        }
        std::vector<DWORD> gone;
        for (const auto& [key, entry] : m_queueInfo.GetRecords())
            if (!entry->seen)
                gone.push_back(key);
        for (DWORD key : gone)
            m_queueInfo.Take(key);
    }
    QRV_CATCH("CDatafeedComm::OnQueueMessage()")
}

CQueueInfo* CDatafeedComm::QueueInfoGetHead() {
    QRV_TRY {
        return m_queueInfo.GetHead();
    }
    QRV_CATCH("CDatafeedComm::QueueInfoGetHead()")
}

CQueueInfo* CDatafeedComm::QueueInfoGetNext() {
    QRV_TRY {
        return m_queueInfo.GetNext();
    }
    QRV_CATCH("CDatafeedComm::QueueInfoGetNext()")
}

CQueueInfo* CDatafeedComm::QueueInfoFind(DWORD key) {
    QRV_TRY {
        return m_queueInfo.Find(key);
    }
    QRV_CATCH("CDatafeedComm::QueueInfoFind()")
}
