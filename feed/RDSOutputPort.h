// CRDSOutputPort: the base of the feed's outputs (multicast, the TCP server and each of its
// clients, the serial line). Sites offer whole pages; a port keeps its own copy of each packet in
// one queue ordered by packet key (level, page number, site, packet index) and hands them one at a
// time to its kind's SendPacket. A page is taken only while no packet of its previous copy still
// waits, so every page goes out whole and never twice in one queue; there is no other repetition.
//
// Ownership: the port registry owns the ports. Threads: the module's thread offers, clears,
// starts, stops, samples and reads the pages; a started multicast or serial port has one sending
// thread (Run). The queue mutex guards the queue and the pending marks and is never held while a
// packet is sent; the byte counters are atomic and read without a lock.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Mutex.h"
#include "platform/Types.h"

class CIniFile;
class CQRVHttpRequest;

// Port kinds, as the settings file and the add-port form give them.
inline constexpr int kRDSPortNone = 0;  // one client of a TCP server
inline constexpr int kRDSPortSerial = 1;
inline constexpr int kRDSPortTCPIP = 2;
inline constexpr int kRDSPortMulticast = 3;

// The plug-in-wide packet geometry: set while the settings are read, before any port starts.
// SetFeedPacketSize takes 16 to 128 and SetFeedPacketDelay more than 0; they return false and keep
// the value otherwise.
bool SetFeedPacketSize(int bytes);
int GetFeedPacketSize();
bool SetFeedPacketDelay(int milliseconds);
int GetFeedPacketDelay();

// Where ports put their log lines; called from any thread (the sending threads included).
using FeedLogSink = std::function<void(const std::string&)>;

using FeedPacketList = std::vector<std::vector<BYTE>>;
using FeedPacketBuffer = std::unique_ptr<std::vector<BYTE>>;

class CRDSOutputPort {
public:
    static constexpr int kSamples = 10;
    // Bits of a packet key: the packet's index within its page, above it nothing of the page.
    static constexpr DWORD kPacketIndexShift = 6;
    static constexpr DWORD kPageKeyMask = 0xFFFC0000u;
    static constexpr DWORD kSiteShift = 18;

    explicit CRDSOutputPort(DWORD portId);
    virtual ~CRDSOutputPort();

    CRDSOutputPort(const CRDSOutputPort&) = delete;
    CRDSOutputPort& operator=(const CRDSOutputPort&) = delete;

    virtual void LoadSettings(const std::string& /*section*/, CIniFile& /*settings*/) {}
    virtual void SaveSettings(const std::string& /*section*/, CIniFile& /*settings*/) {}
    // Opens the channel and starts sending; nonzero when started.
    virtual int Start() { return 0; }
    // Ends the sending thread (within one burst: a send in progress is cut short), empties the
    // queue and the pending marks, and clears the counters.
    virtual void Stop();
    // Queues a copy of the page's packets unless the port is inactive or a copy of that page still
    // waits. The sequence is taken and not used.
    virtual void UpdatePage(DWORD pageKey, BYTE pageSequence, const FeedPacketList& packets);
    // Drops the queued packets and pending marks of site `siteNumber` (0 to 7).
    virtual void ClearAllPackets(int siteNumber);
    virtual std::string GetStatisticsAsHTML();
    // One sample of the data rate, taken now.
    virtual void DetermineDataRate();
    virtual std::string GetSettingsAsHTML() { return {}; }
    // A post of the port's settings form: 1 when the port changed (stopped, changed, started when
    // wanted), 0 when everything posted is as it was.
    virtual int ProcessPost(const CQRVHttpRequest& /*request*/) { return 0; }
    virtual void SendPacket(const std::vector<BYTE>& /*packet*/) {}

    // The next packet in key order, or null when the queue is empty. Taking a page's last packet
    // ends its pending mark.
    FeedPacketBuffer PopPacket();
    // The port's two rows of the port list (its row with its delete form, and its hidden settings
    // form); `formFields` (markup, such as a hidden token) goes into both forms.
    std::string GetPortAsHTML(const std::string& formFields = {});
    // One sample taken at `now` (local microseconds); DetermineDataRate uses the clock.
    void DetermineDataRateAt(std::int64_t now);
    void WriteLog(const std::string& text);
    void SetLogSink(FeedLogSink sink) { m_log = std::move(sink); }

    DWORD GetPortId() const { return m_portId; }
    int GetKind() const { return m_kind; }
    const std::string& GetName() const { return m_name; }
    bool IsActive() const { return m_active.load() != 0; }
    int GetQueuedBytes() const { return m_queuedBytes.load(); }
    int GetBytesSent() const { return m_bytesSent.load(); }
    int GetDataRate() const { return m_dataRate.load(); }
    int GetBurstSize() const { return m_burstSize; }
    long GetHandle() const { return m_handle.load(); }
    std::size_t GetQueuedPackets();
    bool IsPending(DWORD pageKey);
    std::string GetStatusText() const;
    std::string GetDetailsText() const;

protected:
    // Counts a packet as sent (by the sending thread or a TCP client).
    void CountSent(int bytes);
    // Sets active and starts the sending thread; false (inactive again) when it cannot start.
    bool StartSendingThread();
    // Wakes the sending thread out of its pause and its send (the kinds' own wake).
    virtual void WakeSending() {}
    // Whether Stop should go on (the sending thread ended or none ran).
    bool StopWanted() const { return m_active.load() == 0; }
    void SetStatus(const std::string& status, const std::string& details);
    // Stop of the base without the kind's channel.
    void StopBase();
    void Clear();

    DWORD m_portId;
    std::string m_name;
    int m_kind = kRDSPortNone;
    int m_burstSize = 1;
    std::atomic<int> m_active{0};
    std::atomic<long> m_handle{-1};

private:
    void Run();

    // The status texts: set where the port opens (the module's thread, a TCP server's listening
    // thread), read by the module's thread.
    mutable platform::Mutex m_textMutex;
    std::string m_status GUARDED_BY(m_textMutex);
    std::string m_details GUARDED_BY(m_textMutex);

    std::atomic<int> m_bytesSinceSample{0};
    std::atomic<int> m_queuedBytes{0};
    std::atomic<int> m_bytesSent{0};
    std::atomic<int> m_dataRate{0};
    struct Sample {
        std::int64_t bytes = 0;
        std::int64_t time = 0;
    };
    std::array<Sample, kSamples> m_samples{};  // module thread
    int m_sampleIndex = 0;                     // module thread

    platform::Mutex m_queueMutex;
    std::map<DWORD, FeedPacketBuffer> m_queue GUARDED_BY(m_queueMutex);
    std::map<DWORD, bool> m_pending GUARDED_BY(m_queueMutex);

    // The sending thread's pause, cut short by Stop.
    std::mutex m_pauseMutex;
    std::condition_variable m_pause;
    std::thread m_thread;

    FeedLogSink m_log;
};
