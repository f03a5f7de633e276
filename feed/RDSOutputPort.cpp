/*
 * Queues pages as fixed-size packets and hands them in key order to the virtual SendPacket at a
 * limited pace. UpdatePage fills the queue and PopPacket drains it, called by the sending loop in
 * Run or from outside; a pending mark per page links the two and keeps a second copy out while the
 * first waits. CountSent moves bytes from the queued count to the current sample, which
 * DetermineDataRateAt turns into a total and a rate for the HTML rows. StartSendingThread begins
 * this cycle, and StopBase ends and resets it.
 */
#include "feed/RDSOutputPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "feed/FeedWebText.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/WebServerPage.h"

namespace {

// Atomic because sending threads read these while they run. Queued bytes are added at one packet
// size and subtracted at the size then current, so changing it while packets wait would make the
// count drift.
std::atomic<int> g_packetSize{128};
std::atomic<int> g_packetDelay{1};

// Sized to the text: the administration rows' formats run to some 150 characters.
std::string Printf(const char* format, long value) {
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

bool SetFeedPacketSize(int bytes) {
    if (bytes < 16 || bytes > 128)
        return false;
    g_packetSize.store(bytes);
    return true;
}

int GetFeedPacketSize() {
    return g_packetSize.load();
}

bool SetFeedPacketDelay(int milliseconds) {
    if (milliseconds <= 0)
        return false;
    g_packetDelay.store(milliseconds);
    return true;
}

int GetFeedPacketDelay() {
    return g_packetDelay.load();
}

CRDSOutputPort::CRDSOutputPort(DWORD portId) : m_portId(portId) {
    Clear();
}

// Virtual calls no longer reach a derived class here, and Run calls the virtual SendPacket, so a
// kind with a sending thread has to stop it in its own destructor.
CRDSOutputPort::~CRDSOutputPort() {
    StopBase();
}

void CRDSOutputPort::Stop() {
    StopBase();
}

void CRDSOutputPort::StopBase() {
    if (m_active.exchange(0) != 0 || m_thread.joinable()) {
        { std::lock_guard<std::mutex> lock(m_pauseMutex); }
        // Taking and releasing the pause mutex after m_active is cleared means the sending thread
        // either sees the port inactive or is already waiting when this notify comes; otherwise
        // the notify could fall between its check and its wait.
        m_pause.notify_all();
        WakeSending();
        if (m_thread.joinable())
            m_thread.join();
    }
    {
        platform::MutexLock lock(m_queueMutex);
        m_queue.clear();
        m_pending.clear();
    }
    // Comes after the join, so the sending thread can no longer change the counters being reset.
    Clear();
}

void CRDSOutputPort::Clear() {
    m_bytesSinceSample = 0;
    m_bytesSent = 0;
    m_queuedBytes = 0;
    m_dataRate = 0;
    m_sampleIndex = 0;
    m_samples.fill(Sample{});
}

void CRDSOutputPort::UpdatePage(DWORD pageKey, BYTE /*pageSequence*/, const FeedPacketList& packets) {
    if (!IsActive() || packets.empty())
        return;
    const int packetSize = GetFeedPacketSize();
    pageKey &= kPageKeyMask;
    platform::MutexLock lock(m_queueMutex);
    bool& pending = m_pending[pageKey];
    if (pending)
        return;
    pending = true;
    int count = 0;
    DWORD index = 0;
    for (const std::vector<BYTE>& packet : packets) {
        auto buffer = std::make_unique<std::vector<BYTE>>(std::size_t(packetSize), BYTE(0));
        std::copy_n(packet.begin(), std::min<std::size_t>(packet.size(), buffer->size()), buffer->begin());
        // The shift binds before the or, so the packet with index 3 gets the page key plus 0xC0.
        // Twelve bits lie below the page part, room for indexes 0 to 4095.
        m_queue[pageKey | index << kPacketIndexShift] = std::move(buffer);
        count += packetSize;
        ++index;
    }
    // Added under the queue mutex, so no packet of this page can be popped and counted as sent
    // before its bytes are in the count.
    m_queuedBytes += count;
}

FeedPacketBuffer CRDSOutputPort::PopPacket() {
    platform::MutexLock lock(m_queueMutex);
    if (m_queue.empty())
        return nullptr;
    auto first = m_queue.begin();
    const DWORD key = first->first;
    FeedPacketBuffer buffer = std::move(first->second);
    m_queue.erase(first);
    // Bit 0 of the third byte marks a page's last packet. The index in the key makes the page's
    // packets leave in list order, so UpdatePage may take the page again once this one is out.
    if (buffer->size() > 2 && ((*buffer)[2] & 0x01) != 0)
        m_pending[key & kPageKeyMask] = false;
    return buffer;
}

void CRDSOutputPort::ClearAllPackets(int siteNumber) {
    const DWORD site = DWORD(siteNumber & 7);
    auto ofSite = [site](DWORD key) { return ((key >> kSiteShift) & 7) == site; };
    platform::MutexLock lock(m_queueMutex);
    if (m_queue.empty())
        return;
    // The marks go with the packets: if a page's last packet were dropped alone, its mark would
    // stay set and UpdatePage would go on refusing the page.
    std::erase_if(m_pending, [&](const auto& entry) { return ofSite(entry.first); });
    int dropped = 0;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (ofSite(it->first)) {
            it = m_queue.erase(it);
            dropped += GetFeedPacketSize();
        } else {
            ++it;
        }
    }
    int queued = m_queuedBytes.load();
    // CountSent changes this count without the queue mutex, so the subtraction is retried until no
    // other change came in between.
    while (!m_queuedBytes.compare_exchange_weak(queued, std::max(0, queued - dropped))) {
    }
}

std::size_t CRDSOutputPort::GetQueuedPackets() {
    platform::MutexLock lock(m_queueMutex);
    return m_queue.size();
}

bool CRDSOutputPort::IsPending(DWORD pageKey) {
    platform::MutexLock lock(m_queueMutex);
    auto it = m_pending.find(pageKey & kPageKeyMask);
    return it != m_pending.end() && it->second;
}

void CRDSOutputPort::CountSent(int bytes) {
    int queued = m_queuedBytes.load();
    while (!m_queuedBytes.compare_exchange_weak(queued, std::max(0, queued - bytes))) {
    }
    m_bytesSinceSample += bytes;
}

void CRDSOutputPort::DetermineDataRate() {
    DetermineDataRateAt(GetQRVTimeOfDay());
}

void CRDSOutputPort::DetermineDataRateAt(std::int64_t now) {
    const int i = m_sampleIndex;
    const int bytes = m_bytesSinceSample.exchange(0);
    m_samples[std::size_t(i)] = Sample{bytes, now};
    m_bytesSent += bytes;
    m_sampleIndex = (i + 1) % kSamples;
    std::int64_t sum = 0;
    for (const Sample& sample : m_samples)
        sum += sample.bytes;
    // The index has moved on to the oldest sample. Until ten samples exist that slot has time 0,
    // so the span is all of `now` and the rate comes out low. Later, 12800 bytes over 9000000
    // microseconds give 12800 * 1000000 * 8 / 9000000 = 11377 bits per second.
    const std::int64_t span = m_samples[std::size_t(i)].time - m_samples[std::size_t(m_sampleIndex)].time;
    // A span of 0 or less, as after the clock was set back, keeps the previous rate.
    if (span > 0)
        m_dataRate = int(sum * 1000000 * 8 / span);
}

void CRDSOutputPort::SetStatus(const std::string& status, const std::string& details) {
    platform::MutexLock lock(m_textMutex);
    m_status = status;
    m_details = details;
}

std::string CRDSOutputPort::GetStatusText() const {
    platform::MutexLock lock(m_textMutex);
    return m_status;
}

std::string CRDSOutputPort::GetDetailsText() const {
    platform::MutexLock lock(m_textMutex);
    return m_details;
}

std::string CRDSOutputPort::GetStatisticsAsHTML() {
    const int rate = m_dataRate.load();
    char rateText[96];
    std::snprintf(rateText, sizeof rateText, "<TD>%d (%0.2lf KB/sec)</TD>", rate, double(rate) / 8 / 1024);
    std::string row = "<TR><TD>" + HtmlText(m_name) + "</TD>";
    row += Printf("<TD>%ldk</TD>", m_queuedBytes.load() / 1000);
    row += Printf("<TD>%ldk</TD>", m_bytesSent.load() / 1000);
    row += rateText;
    const long handle = m_handle.load();
    row += handle == -1 ? std::string("<TD>-</TD>") : Printf("<TD>0x%04lX</TD>", handle & 0xFFFF);
    row += "</TR>\n";
    return row;
}

std::string CRDSOutputPort::GetPortAsHTML(const std::string& formFields) {
    const long id = long(m_portId);
    // The element name settings%ld ties the edit link and the Cancel button to this port's hidden
    // DIV, so all three formats must keep the same name.
    std::string html = "<TR><TD width='250px'>" + HtmlText(m_name) +
                       Printf(
                           " (<A HREF=\"#\" onclick=\"theDiv=document.getElementById('settings%ld');if "
                           "(theDiv != null) theDiv.style.display='block'; return false;\">edit</A>)",
                           id);
    if (IsActive()) {
        html += "<TD width='100px' bgcolor='green'><FONT COLOR='white'>" + HtmlText(GetStatusText()) +
                "</FONT></TD><TD>" + HtmlText(GetDetailsText()) + "</TD>";
    } else {
        html += "<TD BGCOLOR='red'>None</TD><TD>N/A</TD>";
    }
    // Deleting changes the settings, so it is a posted form, not a link.
    html += Printf(
        "<TD><FORM method='post' action='deleteport.html?ID=%ld' style='margin: 0px;' onsubmit=\"return "
        "confirm('Delete the port?');\">",
        id);
    html += formFields + "<INPUT type='submit' value='Delete'></FORM></TD>\n";
    html += "</TR>\n";
    html += "<TR><TD COLSPAN='3'>";
    html += Printf(
        "<DIV id=settings%ld style='width: 220px; margin: 3px;display: none; background-color: "
        "white; border-style: solid; border-width: 1px;'>",
        id);
    html += "<FORM name='settingsform' method='post' action='index.html' style='margin: 0px;'>\n";
    html += "<TABLE width='100%'><TR><TD COLSPAN='2'>";
    html += Printf("<INPUT type='hidden' name='portid' value='%ld'>\n", id) + formFields;
    html += GetSettingsAsHTML();
    html += "</TD></TR><TR><TD COLSPAN='2' BGCOLOR=lightgray HEIGHT='1'></TD></TR>\n";
    // Browsers leave an unticked checkbox out of a post, so the choice of inactive arrives as a
    // missing portactive field.
    html += "<TR><TD><INPUT type='checkbox' name='portactive'";
    if (IsActive())
        html += " CHECKED";
    html += ">Active</TD><TD style='text-align: right;'>\n";
    html +=
        "<INPUT type='submit' style='width: 60px;' value='Apply' onclick=\"return confirm('Apply the new "
        "settings?');\">\n";
    html += Printf(
        "<INPUT type='button' style='width: 60px;' value='Cancel' "
        "onclick=\"theDiv=document.getElementById('settings%ld'); if (theDiv != null) "
        "theDiv.style.display='none'; return false;\">\n",
        id);
    html += "</TD></TR></TABLE></FORM>\n</DIV></TD></TR>\n";
    return html;
}

void CRDSOutputPort::WriteLog(const std::string& text) {
    if (m_log)
        m_log(text);
}

bool CRDSOutputPort::StartSendingThread() {
    if (m_thread.joinable())
        return false;
    // Set before the thread exists, because Run leaves its loop at once when it finds the port
    // inactive.
    m_active = 1;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_active = 0;
        return false;
    }
    return true;
}

void CRDSOutputPort::Run() {
    QRVRunOutermost(
        "CRDSOutputPort::Run()",
        [this] {
            while (IsActive()) {
                // At most m_burstSize packets go out between pauses: a burst of 3 at 128 bytes
                // with a delay of 1 ms bounds the port at 384 bytes per millisecond.
                for (int i = 0; i < m_burstSize && IsActive(); ++i) {
                    FeedPacketBuffer packet = PopPacket();
                    if (!packet)
                        break;
                    SendPacket(*packet);
                    CountSent(GetFeedPacketSize());
                }
                std::unique_lock<std::mutex> lock(m_pauseMutex);
                // An early wake-up only shortens one pause, so the wait needs no predicate.
                if (IsActive())
                    m_pause.wait_for(lock, std::chrono::milliseconds(GetFeedPacketDelay()));
            }
        },
        ReportTo("feed output port"));
}
