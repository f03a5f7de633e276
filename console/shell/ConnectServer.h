// What the server connection dialog decides, kept apart from its window: which found programs it
// lists and how, which text a found server puts into the computer box (its address, or nothing after a
// version conflict, whose message it words), and the course of one connection attempt: the typed computer
// resolved, the connection asked of the kernel, then one tick every 100 ms until the kernel is connected or
// the 51st tick gives up.
//
// A computer name that resolves to nothing is refused: the attempt does not start, so the
// connection is never asked of an address from before that the operator did not type.
//
// Threads: any; one object per dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Types.h"

class CAvailableServer;
class CPackage;

namespace ConnectServer {

inline constexpr int kTickMilliseconds = 100;
// The tick at which an attempt without a connection gives up (about five seconds).
inline constexpr int kGiveUpTick = 51;
// The program type of a timing server in discovery answers.
inline constexpr DWORD kTimingServerType = 1;

struct Choice {
    // What the computer box shows after the selection.
    std::string text;
    // The version conflict's message, translated and formatted; empty when the versions match.
    std::string conflict;
};

// The choice of a found server with that name and product version, for a console of
// `ownVersion`.
Choice ChooseServer(const std::string& serverName, DWORD serverAddress, DWORD serverVersion, DWORD ownVersion,
                    const CPackage& package);
Choice ChooseServer(const CAvailableServer& server, const CPackage& package);

// Whether a found program belongs in the list: a timing server (program type 1) of the own
// package number; consoles and other products never do.
bool IsListed(const CAvailableServer& server, const CPackage& package);
// Its entry in the list: the computer name, three blanks, a line feed and the address in
// parentheses ("TIMING   \n(192.168.1.20)").
std::string ListText(const CAvailableServer& server);

}  // namespace ConnectServer

class CConnectAttempt {
public:
    // The first IPv4 address of a name or dotted address; nullopt when it resolves to nothing.
    using Resolver = std::function<std::optional<DWORD>(const std::string& text)>;

    enum class Start {
        Nothing,       // empty text: nothing happens
        Unresolvable,  // refused; nothing is asked of the kernel
        Requested,     // the connection to GetServerAddress() is to be asked for, ticks start
    };
    enum class Tick {
        Wait,       // not connected yet
        Connected,  // the dialog ends with OK
        GaveUp,     // the 51st tick without a connection: tell the operator, Connect again
        Idle,       // no attempt is running
    };

    // Starts at 127.0.0.1.
    CConnectAttempt();

    Start Begin(const std::string& text, const Resolver& resolver);
    Tick OnTick(bool connected);

    bool IsWaiting() const { return m_waiting; }
    // The address of the last name that resolved.
    DWORD GetServerAddress() const { return m_serverAddress; }
    int GetTickCount() const { return m_ticks; }

    // The system's resolver (platform::ResolveIpv4); may wait on the network.
    static std::optional<DWORD> ResolveWithSystem(const std::string& text);

private:
    DWORD m_serverAddress;
    int m_ticks = 0;
    bool m_waiting = false;
};
