// The reading end of the result feed. A receiver (CRDSPortSubject; CRDSUnicastClient for a feed
// plug-in's TCP output) runs a thread that reads the bytes, cuts them into packets, one framer per
// source, and hands every whole packet to its observers. An observer (CRDSPortObserver) queues the
// packets under a lock and calls its notify callback; ProcessData, on the observer's own thread,
// checks and decodes them and hands them to the mirror of the site they belong to (CRDSSite),
// made by CreateSite on the first packet of the site's page 0.
//
//     client.Initialize("localhost", 51000);
//     observer.Attach(&client);
//     observer.SetNotify([&] { post a call of observer.ProcessData() to the UI thread; });
//     client.Start();
//     ...
//     client.Stop();  observer.Detach(&client);
//
// Site key: bits 0-31 the source (the server's IPv4 address), bits 32-35 the receiver's port
// kind, bits 36-38 the site number.
//
// The bytes come from the network: the framers hold at most one packet's worth per source, the
// number of sources and the queue are capped (the oldest packet gives way, and is counted), bad
// packets are dropped, and an exception while handling one packet drops that packet only.
//
// What the sites keep in memory is capped in bytes, for each site and for all of them together
// (SetMemoryLimits): the observer keeps the sum (GetHeldBytes) and each site asks it before one of
// its pages holds more (AdmitSiteBytes). A page is admitted when what it will hold fits, counted
// once: a site takes pages up to its limit. When it does not fit, builds that gave no content yet
// give their payloads back first, the oldest first (of the site past its own limit, else of any
// site): to a build that completes, to a newer build, and always to an update of a page shown,
// which builds of pages never shown cannot push out. So pages that never finish do not hold the
// room for good, and an update of a page shown is never starved by pages that are not. Each
// build that gives way is counted and logged. What still does not fit is refused and counted, with
// a log line (one per kind a minute, CLogThrottle); pages already rebuilt keep their last content,
// so the page a reader shows stays, and only their content can fill the room. Beyond what the
// sites hold, the one build under way on the observer's thread needs scratch for that moment,
// each piece at most about kFeedMaxRecordLength: the page's old content until the new one
// replaces it, the joined packets, and a copy of a document's text while it is split.
//
// Threads: the receive thread runs the port and OnPushData; Start, Stop, Attach and Detach belong
// to the owner's thread (attach before Start, detach after Stop); ProcessData and the sites run on
// the observer's thread. The queue is the only thing the two threads share.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "feed/FeedPacket.h"
#include "feed/RDSInputPage.h"
#include "kernel/LogThrottle.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/ThreadAnnotations.h"
#include "platform/Types.h"

class CRDSPortObserver;
class CRDSSite;
class CXmlDocument;

inline constexpr int kFeedPortKindTcp = 2;

class CRDSPortSubject {
public:
    // More sources than this start the framers afresh rather than grow without end.
    static constexpr std::size_t kMaxSources = 256;

    CRDSPortSubject();
    CRDSPortSubject(const CRDSPortSubject&) = delete;
    CRDSPortSubject& operator=(const CRDSPortSubject&) = delete;
    virtual ~CRDSPortSubject();

    // Starts the receive thread (after a Stop or an ended connection, a new one). True.
    virtual bool Start();
    // Ends the receive thread and forgets the buffered bytes; harmless when it has ended already.
    void Stop();
    virtual void SaveSetup(CXmlDocument& /*document*/) const {}
    virtual void LoadSetup(CXmlDocument& /*document*/) {}

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    int GetPortKind() const { return m_portKind; }

    void Attach(CRDSPortObserver* observer);
    void Detach(CRDSPortObserver* observer);

    // Called on the receive thread when a connection ended by itself (closed by the peer or a
    // receive error); the owner decides whether to start again, from its own thread: the callback
    // must not call Start or Stop, which wait for the thread it runs on. Set before Start.
    void SetDisconnected(std::function<void()> callback) { m_disconnected = std::move(callback); }

    // Frames the bytes of one source and hands every whole packet to the observers.
    void PushData(DWORD source, const BYTE* bytes, std::size_t length);

protected:
    virtual bool OpenPort() = 0;
    virtual void ClosePort() = 0;
    // Reads what has come; answers false when the connection ended.
    virtual bool ReceiveData() = 0;
    // Cuts a wait of ReceiveData short (called by Stop from another thread).
    virtual void WakePort() = 0;
    virtual void OnIdle() {}

    int m_portKind = 0;

private:
    void Run();

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::map<DWORD, CFeedFramer> m_sources;  // the receive thread's while it runs
    std::vector<CRDSPortObserver*> m_observers;
    std::function<void()> m_disconnected;
};

// A receiver of one address and port (a host, a multicast group), set by Initialize or by the
// "address" and "portnr" attributes of a setup document. The derived class reads them when it
// opens its port and stops the thread in its own destructor, before its port goes.
class CRDSEndpointSubject : public CRDSPortSubject {
public:
    void Initialize(const std::string& address, WORD port);
    // Attributes "address" and "portnr" of the document's current element; the port read is the
    // digits before the first other character, 0 past 65535.
    void SaveSetup(CXmlDocument& document) const override;
    void LoadSetup(CXmlDocument& document) override;

    WORD GetPort() const { return m_port; }

protected:
    CRDSEndpointSubject(int portKind, std::string address, WORD port);

    const std::string& GetEndpointAddress() const { return m_endpointAddress; }

private:
    std::string m_endpointAddress;
    WORD m_port;
};

class CRDSUnicastClient : public CRDSEndpointSubject {
public:
    static constexpr WORD kDefaultPort = 51000;
    static constexpr std::size_t kReadSize = 4096;

    CRDSUnicastClient();
    ~CRDSUnicastClient() override;

    const std::string& GetHost() const { return GetEndpointAddress(); }
    // The server's address as the last OpenPort resolved it (0: not resolved).
    DWORD GetAddress() const { return m_address.load(std::memory_order_acquire); }

protected:
    bool OpenPort() override;
    void ClosePort() override;
    bool ReceiveData() override;
    void WakePort() override { m_connection.Wake(); }

private:
    std::atomic<DWORD> m_address{0};
    platform::TcpConnection m_connection;
    std::vector<BYTE> m_readBuffer;
};

class CRDSPortObserver {
public:
    // Packets waiting beyond this many push out the oldest (about 1.3 MB of queue).
    static constexpr std::size_t kMaxQueued = 10000;
    // What one site and all sites together may hold: a site of a few hundred pages holds a few
    // megabytes, and one page record is at most kFeedMaxRecordLength.
    static constexpr std::uint64_t kDefaultMaxSiteBytes = 64ull << 20;
    static constexpr std::uint64_t kDefaultMaxHeldBytes = 128ull << 20;

    CRDSPortObserver();
    CRDSPortObserver(const CRDSPortObserver&) = delete;
    CRDSPortObserver& operator=(const CRDSPortObserver&) = delete;
    virtual ~CRDSPortObserver();

    void Attach(CRDSPortSubject* subject);
    void Detach(CRDSPortSubject* subject);

    // Called on the receive thread after every queued packet; set before the receivers start.
    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // Receive thread: queues one framed packet of kFeedReaderPacketSize bytes.
    virtual void OnPushData(DWORD source, int portKind, const BYTE* packet);
    // Observer's thread: checks and routes every queued packet.
    void ProcessData();
    // Forgets the queued packets and every site.
    void ClearAllData();

    // Hooks the sites call (all do nothing here).
    virtual void OnSiteDataReceived(CRDSSite* /*site*/) {}
    virtual void OnSiteCreated(CRDSSite* /*site*/) {}
    virtual void OnSiteCleared(CRDSSite* /*site*/) {}
    virtual void OnSiteInfoUpdated(CRDSSite* /*site*/) {}
    virtual void OnSitePacketReceived(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    virtual void OnPageCreated(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    virtual void OnPageUpdated(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    virtual void OnPageInfoUpdated(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    virtual void OnPageIncludeUpdated(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    virtual void OnPageDeleted(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    virtual void OnPageAdded(CRDSSite* /*site*/, CRDSInputPage* /*page*/) {}
    // The site's "flag" information value changed (to `value`).
    virtual void OnSiteFlagChanged(CRDSSite* /*site*/, const std::string& /*name*/,
                                   const std::string& /*value*/) {}
    // Makes the mirror of a new site (build time -1 for a new one).
    virtual std::unique_ptr<CRDSSite> CreateSite(unsigned long long siteKey, int buildTime) = 0;

    static unsigned long long MakeSiteKey(DWORD source, int portKind, int siteNumber);

    // ---- memory (the observer's thread) ----
    void SetMemoryLimits(std::uint64_t maxSiteBytes, std::uint64_t maxHeldBytes);
    std::uint64_t GetMaxSiteBytes() const { return m_maxSiteBytes; }
    std::uint64_t GetMaxHeldBytes() const { return m_maxHeldBytes; }
    // What all sites hold now.
    std::uint64_t GetHeldBytes() const { return m_heldBytes; }
    // Packets and builds refused for a limit.
    std::size_t GetOverLimitCount() const { return m_overLimit; }
    // Unfinished builds that gave their payloads back to make room.
    std::size_t GetGaveWayCount() const { return m_gaveWay; }
    // May `site` hold `increase` bytes more for a page of it, for a build of age `requester`?
    // Unfinished builds that give way to it are dropped, oldest first, until it fits; false when
    // it still does not, counted and logged (`what` the packet or page refused).
    bool AdmitSiteBytes(CRDSSite& site, int pageNumber, std::uint64_t increase, const char* what,
                        const SFeedBuildAge& requester);
    // The age of a build that starts now: later builds have larger stamps.
    std::uint64_t NextBuildStamp() { return ++m_buildStamps; }
    // A site's pages came to hold `change` bytes more (or less).
    void ChangeHeldBytes(std::int64_t change);
    // Where the reader's log lines go; the program's error output by default.
    void SetLog(std::function<void(const std::string&)> writer) { m_logWriter = std::move(writer); }
    // One line of `kind` (a fixed text): written at once, or counted when that kind came within
    // the last minute.
    void WriteLog(const std::string& kind, const std::string& line);

    CRDSSite* GetSite(unsigned long long siteKey) const;
    const std::map<unsigned long long, std::unique_ptr<CRDSSite>>& GetSites() const { return m_sites; }
    std::size_t GetQueuedCount() const;
    // Packets dropped because the queue was full, or refused by their check.
    std::size_t GetOverflowCount() const { return m_overflow.load(std::memory_order_relaxed); }
    std::size_t GetRefusedCount() const { return m_refused; }

private:
    struct SQueued {
        BYTE bytes[kFeedReaderPacketSize];
        DWORD source;
        int portKind;
    };
    bool PopData(SQueued& packet);
    void ProcessPacket(SQueued& packet);

    std::function<void()> m_notify;
    std::map<unsigned long long, std::unique_ptr<CRDSSite>> m_sites;
    std::vector<CRDSPortSubject*> m_subjects;
    mutable platform::Mutex m_queueMutex;
    std::deque<SQueued> m_queue GUARDED_BY(m_queueMutex);
    std::atomic<std::size_t> m_overflow{0};
    std::size_t m_refused = 0;
    std::uint64_t m_maxSiteBytes = kDefaultMaxSiteBytes;
    std::uint64_t m_maxHeldBytes = kDefaultMaxHeldBytes;
    std::uint64_t m_heldBytes = 0;
    std::size_t m_overLimit = 0;
    std::size_t m_gaveWay = 0;
    std::uint64_t m_buildStamps = 0;
    std::function<void(const std::string&)> m_logWriter;
    CLogThrottle m_log;  // its own lock; writes through m_logWriter
};
