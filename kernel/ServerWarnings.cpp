/*
 * Passes warnings to the installed sink, or keeps them until one arrives. One mutex covers both
 * the sink pointer and the kept texts, so a warning reported during a handover waits and arrives
 * after the older ones.
 */
#include "kernel/ServerWarnings.h"

#include <deque>

#include "common/ProgramContext.h"
#include "platform/Mutex.h"

namespace {

platform::Mutex g_mutex;
CServerWarningSink* g_sink GUARDED_BY(g_mutex) = nullptr;
std::deque<std::string> g_kept GUARDED_BY(g_mutex);

}  // namespace

void SetServerWarningSink(CServerWarningSink* sink) {
    platform::MutexLock lock(g_mutex);
    g_sink = sink;
    if (g_sink == nullptr)
        return;
    for (const std::string& text : g_kept)
        g_sink->AddServerWarning(text);
    g_kept.clear();
}

// If B replaced A, a late removal by A leaves B installed. After a real removal, new warnings are
// kept for the next sink.
void RemoveServerWarningSink(CServerWarningSink* sink) {
    platform::MutexLock lock(g_mutex);
    if (g_sink == sink)
        g_sink = nullptr;
}

void ReportServerWarning(const std::string& text) {
    platform::MutexLock lock(g_mutex);
    if (g_sink != nullptr) {
        g_sink->AddServerWarning(text);
        return;
    }
    // The first ones say most: a port refused again later adds nothing new.
    if (g_kept.size() < kKeptWarnings)
        g_kept.push_back(text);
}

// The service key is translated first, then inserted into the translated message. The three
// setting pointers become std::string, so none may be null.
std::string ListenFailureWarning(const char* serviceKey, int port, const std::string& reason,
                                 const ListenPortSetting& setting) {
    return CProgramContext::Translate(
        "lgMsgGeneral_Listen_Port_Unavailable", CProgramContext::Translate(serviceKey), port, reason,
        std::string(setting.key), std::string(setting.section), std::string(setting.file));
}
