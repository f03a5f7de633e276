// The server's warnings that the operator at a console must see, not only a module's log: today a
// listening port that could not be opened (another program, such as a second timing server of the
// computer, holds it), so that the service behind it serves nobody. The decoder manager keeps the
// server's warnings and hands them to every console that subscribes (the decoder wizard's
// warnings list); it installs itself as the sink while it runs. A warning reported before the sink
// is there (a service that starts before the decoder manager) is kept and handed over when it
// comes, up to kKeptWarnings of them.
//
// Threads: any thread. The sink is called under this seam's lock, so it must only queue the text
// (never call back into the seam) and must be removed before it is destroyed.
#pragma once

#include <cstddef>
#include <string>

class CServerWarningSink {
public:
    virtual ~CServerWarningSink() = default;
    virtual void AddServerWarning(const std::string& text) = 0;
};

inline constexpr size_t kKeptWarnings = 64;

// Installs the sink and hands it the warnings kept so far; null removes it.
void SetServerWarningSink(CServerWarningSink* sink);
// Removes `sink` when it is the one installed (a later one stays).
void RemoveServerWarningSink(CServerWarningSink* sink);
void ReportServerWarning(const std::string& text);

// Where an operator moves a listening port: the key, its section and its file in "Config".
struct ListenPortSetting {
    const char* key;
    const char* section;
    const char* file;
};

// The warning, in the program's language, for a service (its language key, such as
// "lgLabel_Service_Web_Server") that cannot listen on TCP port `port` for `reason`.
std::string ListenFailureWarning(const char* serviceKey, int port, const std::string& reason,
                                 const ListenPortSetting& setting);
