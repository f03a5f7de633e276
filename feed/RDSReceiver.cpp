/*
 * Receives feed bytes on port threads and sorts the packets into sites on the thread that calls
 * ProcessData. A subject's Run opens the port, loops over ReceiveData and closes it; PushData
 * frames the bytes per source and hands the packets to the attached observers. An observer only
 * queues them there, under a mutex, and signals; ProcessData later checks them, finds or makes the
 * site by key and passes the payload on. The sites share one memory budget, which AdmitSiteBytes
 * keeps by dropping unfinished builds.
 */
#include "feed/RDSReceiver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/XmlDocument.h"
#include "feed/RDSSite.h"
#include "kernel/QRVException.h"

// ---- CRDSPortSubject -----------------------------------------------------------------------------

CRDSPortSubject::CRDSPortSubject() = default;

CRDSPortSubject::~CRDSPortSubject() {
    // The derived port is gone by now: derived destructors stop the thread first.
    if (m_thread.joinable())
        m_thread.join();
}

bool CRDSPortSubject::Start() {
    // A thread that ended by itself is still joinable, and assigning over it would end the
    // program, so Stop joins it first. The result says only that the thread was launched; the port
    // is opened later, in Run.
    if (m_thread.joinable())
        Stop();
    m_stopping.store(false, std::memory_order_release);
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CRDSPortSubject::Stop() {
    if (!m_thread.joinable())
        return;
    // Set before the wake, so that Run does not take the receive it cuts short for a lost
    // connection and call m_disconnected.
    m_stopping.store(true, std::memory_order_release);
    m_running.store(false, std::memory_order_release);
    WakePort();
    m_thread.join();
    m_sources.clear();
}

void CRDSPortSubject::Run() {
    // A port that cannot open ends the thread without calling m_disconnected; m_running falling
    // back to false is the only sign set here.
    if (!OpenPort()) {
        m_running.store(false, std::memory_order_release);
        ClosePort();
        return;
    }
    bool ended = false;
    // Nothing may leave the thread: a failure ends the connection like a receive error.
    try {
        while (m_running.load(std::memory_order_acquire)) {
            if (!ReceiveData()) {
                ended = !m_stopping.load(std::memory_order_acquire);
                break;
            }
            OnIdle();
        }
    } catch (...) {
        ConsumeCurrentException();
        ended = !m_stopping.load(std::memory_order_acquire);
    }
    m_running.store(false, std::memory_order_release);
    ClosePort();
    m_sources.clear();
    // Comes last, so the callback finds the port closed. It runs on the port's own thread and must
    // not call Stop, which would make the thread join itself.
    if (ended && m_disconnected)
        m_disconnected();
}

void CRDSPortSubject::Attach(CRDSPortObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CRDSPortSubject::Detach(CRDSPortObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void CRDSPortSubject::PushData(DWORD source, const BYTE* bytes, std::size_t length) {
    auto it = m_sources.find(source);
    if (it == m_sources.end()) {
        // At the limit all framers go at once, and with them any partly received packets; this
        // bounds the memory when sources keep changing.
        if (m_sources.size() >= kMaxSources)
            m_sources.clear();
        it = m_sources.emplace(source, CFeedFramer(kFeedReaderPacketSize)).first;
    }
    it->second.Push(bytes, length);
    const BYTE* packet = nullptr;
    while (it->second.Next(packet))
        for (CRDSPortObserver* observer : m_observers)
            observer->OnPushData(source, m_portKind, packet);
}

// ---- CRDSEndpointSubject -------------------------------------------------------------------------

CRDSEndpointSubject::CRDSEndpointSubject(int portKind, std::string address, WORD port)
    : m_endpointAddress(std::move(address)), m_port(port) {
    m_portKind = portKind;
}

void CRDSEndpointSubject::Initialize(const std::string& address, WORD port) {
    m_endpointAddress = address;
    m_port = port;
}

void CRDSEndpointSubject::SaveSetup(CXmlDocument& document) const {
    document.AttributeSet("address", m_endpointAddress);
    document.AttributeSet("portnr", static_cast<int>(m_port));
}

void CRDSEndpointSubject::LoadSetup(CXmlDocument& document) {
    m_endpointAddress = document.AttributeGet("address");
    unsigned long port = 0;
    // Reads leading digits only: "7125x" gives 7125 and an empty text 0. The check after each
    // digit ends a long number before it can overflow, and a value such as 70000 is stored as port
    // 0.
    for (char c : document.AttributeGet("portnr")) {
        if (c < '0' || c > '9')
            break;
        port = port * 10 + static_cast<unsigned long>(c - '0');
        if (port > 65535)
            break;
    }
    m_port = port > 65535 ? 0 : static_cast<WORD>(port);
}

// ---- CRDSUnicastClient ---------------------------------------------------------------------------

CRDSUnicastClient::CRDSUnicastClient()
    : CRDSEndpointSubject(kFeedPortKindTcp, "localhost", kDefaultPort), m_readBuffer(kReadSize) {}

CRDSUnicastClient::~CRDSUnicastClient() {
    // Stopped here and not in the base, because the thread uses this class's overrides and
    // m_connection, which are gone once this destructor has finished.
    Stop();
}

bool CRDSUnicastClient::OpenPort() {
    const DWORD address = platform::ResolveIpv4(GetEndpointAddress()).value_or(0);
    m_address.store(address, std::memory_order_release);
    if (address == 0)
        return false;
    if (m_connection.Connect(address, GetPort(), 10000))
        return false;
    m_connection.SetKeepAlive(false);
    m_connection.SetLinger(false);
    m_connection.SetNoDelay(true);
    return true;
}

void CRDSUnicastClient::ClosePort() {
    if (m_connection.IsOpen()) {
        m_connection.Shutdown();
        m_connection.Close();
    }
}

bool CRDSUnicastClient::ReceiveData() {
    std::size_t received = 0;
    // The wait is cut short by Stop's wake; the time limit only bounds a quiet line's pass.
    const std::error_code error =
        m_connection.ReceiveSome(m_readBuffer.data(), m_readBuffer.size(), received, 1000);
    // A quiet line is no failure: true lets Run call OnIdle and test m_running again.
    if (error == std::errc::timed_out)
        return true;
    if (error || received == 0)
        return false;
    if (IsRunning())
        PushData(m_address.load(std::memory_order_acquire), m_readBuffer.data(), received);
    return true;
}

// ---- CRDSPortObserver ----------------------------------------------------------------------------

CRDSPortObserver::CRDSPortObserver()
    : m_logWriter(CLogThrottle::WriteErrorOutput), m_log([this](const std::string& line) {
          // The writer is looked up for each line, so replacing m_logWriter takes effect at once
          // and an empty one silences the log.
          if (m_logWriter)
              m_logWriter(line);
      }) {}

void CRDSPortObserver::SetMemoryLimits(std::uint64_t maxSiteBytes, std::uint64_t maxHeldBytes) {
    m_maxSiteBytes = maxSiteBytes;
    m_maxHeldBytes = maxHeldBytes;
}

void CRDSPortObserver::ChangeHeldBytes(std::int64_t change) {
    m_heldBytes = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_heldBytes) + change);
}

// Drops one unfinished build per round until both limits hold or none gives way to the requester.
// With limits of 1000 per site and 3000 for all, a site holding 700 that asks for 400 would reach
// 1100, so only its own builds are candidates. Asking for 200 it reaches 900, but with 2300 held
// by others the sum is 3200, so the builds of all sites are. Admission books nothing: m_heldBytes
// is not raised here.
bool CRDSPortObserver::AdmitSiteBytes(CRDSSite& site, int pageNumber, std::uint64_t increase,
                                      const char* what, const SFeedBuildAge& requester) {
    for (;;) {
        const std::uint64_t siteWanted = site.GetHeldBytes() + increase;
        // Relies on m_heldBytes being the sum over all sites, this one included; otherwise the
        // unsigned subtraction could wrap.
        const std::uint64_t others = m_heldBytes - site.GetHeldBytes();
        const bool siteOver = siteWanted > m_maxSiteBytes;
        if (!siteOver && others + siteWanted <= m_maxHeldBytes)
            return true;
        // Past the site's own limit only its own builds make room; past the limit of all, the
        // first to give way of any site.
        CRDSSite* from = nullptr;
        std::optional<CRDSSite::SUnfinished> first;
        if (siteOver) {
            first = site.FirstToGiveWay(requester);
            from = &site;
        } else {
            for (const auto& [key, candidate] : m_sites) {
                const std::optional<CRDSSite::SUnfinished> found = candidate->FirstToGiveWay(requester);
                if (found && (!first || found->age.GivesWayTo(first->age))) {
                    first = found;
                    from = candidate.get();
                }
            }
        }
        if (!first) {
            ++m_overLimit;
            const std::string refused = std::string("Feed site ") + std::to_string(site.GetSiteKey()) + ": " +
                                        what + " of page " + std::to_string(pageNumber) + " refused: ";
            if (siteOver)
                WriteLog("site memory", refused + "the site would hold " + std::to_string(siteWanted) +
                                            " bytes, more than its limit of " +
                                            std::to_string(m_maxSiteBytes) + ".");
            else
                WriteLog("reader memory",
                         refused + "the sites would hold " + std::to_string(others + siteWanted) +
                             " bytes, more than their limit of " + std::to_string(m_maxHeldBytes) + ".");
            return false;
        }
        const std::uint64_t freed = from->DropUnfinishedBuild(first->pageNumber);
        // A drop that frees nothing is neither counted nor logged. The loop ends only if
        // FirstToGiveWay stops offering a build once it was dropped.
        if (freed == 0)
            continue;
        ++m_gaveWay;
        WriteLog("unfinished page",
                 "Feed site " + std::to_string(from->GetSiteKey()) + ": the unfinished build of page " +
                     std::to_string(first->pageNumber) + " gave back " + std::to_string(freed) +
                     " bytes to page " + std::to_string(pageNumber) + " of site " +
                     std::to_string(site.GetSiteKey()) + ".");
    }
}

void CRDSPortObserver::WriteLog(const std::string& kind, const std::string& line) {
    m_log.Write(kind, line);
}

CRDSPortObserver::~CRDSPortObserver() {
    // Calls the subject's Detach and not this class's own, which would erase from m_subjects while
    // the loop walks it. The subjects must still exist at this point.
    for (CRDSPortSubject* subject : m_subjects)
        subject->Detach(this);
    m_subjects.clear();
    ClearAllData();
}

void CRDSPortObserver::Attach(CRDSPortSubject* subject) {
    if (std::find(m_subjects.begin(), m_subjects.end(), subject) == m_subjects.end())
        m_subjects.push_back(subject);
    subject->Attach(this);
}

void CRDSPortObserver::Detach(CRDSPortSubject* subject) {
    m_subjects.erase(std::remove(m_subjects.begin(), m_subjects.end(), subject), m_subjects.end());
    subject->Detach(this);
}

// Bits 0 to 31 hold the source, 32 to 35 the port kind and 36 to 38 the site number, so equal site
// numbers from different sources stay apart. Source 0x7F000001, kind 2 and site 3 give
// 0x327F000001.
unsigned long long CRDSPortObserver::MakeSiteKey(DWORD source, int portKind, int siteNumber) {
    return static_cast<unsigned long long>(source) |
           (static_cast<unsigned long long>(portKind & 0x0F) << 32) |
           (static_cast<unsigned long long>(siteNumber & 0x07) << 36);
}

CRDSSite* CRDSPortObserver::GetSite(unsigned long long siteKey) const {
    const auto it = m_sites.find(siteKey);
    return it == m_sites.end() ? nullptr : it->second.get();
}

std::size_t CRDSPortObserver::GetQueuedCount() const {
    platform::MutexLock lock(m_queueMutex);
    return m_queue.size();
}

void CRDSPortObserver::OnPushData(DWORD source, int portKind, const BYTE* packet) {
    {
        platform::MutexLock lock(m_queueMutex);
        // A full queue gives up its oldest packet for the new one, which bounds the memory when
        // ProcessData falls behind.
        if (m_queue.size() >= kMaxQueued) {
            m_queue.pop_front();
            m_overflow.fetch_add(1, std::memory_order_relaxed);
        }
        SQueued& queued = m_queue.emplace_back();
        std::memcpy(queued.bytes, packet, kFeedReaderPacketSize);
        queued.source = source;
        queued.portKind = portKind;
    }
    // Called after the lock is released, so a handler may call PopData or ProcessData at once
    // without locking the queue mutex twice.
    if (m_notify)
        m_notify();
}

bool CRDSPortObserver::PopData(SQueued& packet) {
    platform::MutexLock lock(m_queueMutex);
    if (m_queue.empty())
        return false;
    packet = m_queue.front();
    m_queue.pop_front();
    return true;
}

void CRDSPortObserver::ProcessData() {
    SQueued packet;
    // The mutex is held only inside PopData, so port threads can go on queueing meanwhile; what
    // they add is taken in the same call.
    while (PopData(packet)) {
        // One packet that a site cannot handle costs that packet only.
        try {
            ProcessPacket(packet);
        } catch (...) {
            ++m_refused;
            ConsumeCurrentException();
        }
    }
}

void CRDSPortObserver::ProcessPacket(SQueued& queued) {
    SFeedPacket packet;
    if (!CheckFeedPacket(queued.bytes, kFeedReaderPacketSize, packet)) {
        ++m_refused;
        return;
    }
    const unsigned long long key = MakeSiteKey(queued.source, queued.portKind, packet.header.siteNumber);
    CRDSSite* site = GetSite(key);
    // Only page 0 can create a site. If page 5 of an unknown site comes first, it is passed over
    // without counting as refused; once page 0 has made the site, page 5 is still ignored until
    // IsReady holds. When CreateSite gives null, nothing is stored.
    if (site == nullptr && packet.header.pageNumber == 0) {
        std::unique_ptr<CRDSSite> made = CreateSite(key, -1);
        site = made.get();
        if (site != nullptr)
            m_sites[key] = std::move(made);
    }
    if (site != nullptr && (packet.header.pageNumber == 0 || site->IsReady()))
        site->AddPacket(packet.header.pageNumber, packet.header.level, packet.header.packetNumber,
                        packet.header.pageSequence, packet.last, packet.payload, packet.payloadLength,
                        packet.pageVersion);
}

void CRDSPortObserver::ClearAllData() {
    {
        platform::MutexLock lock(m_queueMutex);
        m_queue.clear();
    }
    m_sites.clear();
    // Zeroed after the sites are destroyed, so nothing their destruction does to the total can
    // remain.
    m_heldBytes = 0;
}
