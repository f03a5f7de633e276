/*
 * Makes the connection dialog's decisions without touching a window or the kernel. The free
 * functions judge and word the found servers; CConnectAttempt is a small state machine in which
 * Begin resolves a name and starts the count, and OnTick, called at a steady interval, ends it.
 */
#include "console/shell/ConnectServer.h"

#include "common/Package.h"
#include "kernel/AvailableServer.h"
#include "kernel/QRVException.h"
#include "platform/Socket.h"

namespace ConnectServer {

// Fills one field of the choice and leaves the other empty. For an own version of 5, a server with
// 6 gets the message ending in Older and one with 4 the message ending in Newer, which takes the
// server's name a second time.
Choice ChooseServer(const std::string& serverName, DWORD serverAddress, DWORD serverVersion, DWORD ownVersion,
                    const CPackage& package) {
    QRV_TRY {
        Choice choice;
        const std::string& product = package.GetProductName();
        if (serverVersion == ownVersion)
            choice.text = platform::FormatIpv4(serverAddress);
        else if (serverVersion > ownVersion)
            choice.conflict = package.GetTranslation("lgMsgGeneral_Version_Conflict_Older", product,
                                                     serverName, product, product);
        else
            choice.conflict = package.GetTranslation("lgMsgGeneral_Version_Conflict_Newer", product,
                                                     serverName, product, product, serverName);
        return choice;
    }
    QRV_CATCH("ChooseServer()")
}

Choice ChooseServer(const CAvailableServer& server, const CPackage& package) {
    return ChooseServer(server.GetName(), server.GetAddress(), server.GetProductVersion(),
                        package.GetProductVersion(), package);
}

bool IsListed(const CAvailableServer& server, const CPackage& package) {
    return server.GetPackageNumber() == package.GetPackageNumber() &&
           server.GetProgramType() == kTimingServerType;
}

// The dialog also sorts by this text and tells known servers by it, so a change of format affects
// more than the display.
std::string ListText(const CAvailableServer& server) {
    return server.GetName() + "   \n(" + platform::FormatIpv4(server.GetAddress()) + ")";
}

}  // namespace ConnectServer

CConnectAttempt::CConnectAttempt() : m_serverAddress(platform::kIpv4Loopback) {}

// The address is stored only after the name resolved, so a refused text leaves the earlier state
// untouched. An empty resolver counts as a name that resolves to nothing. The count restarts at 0,
// giving each attempt its full time.
CConnectAttempt::Start CConnectAttempt::Begin(const std::string& text, const Resolver& resolver) {
    QRV_TRY {
        if (text.empty())
            return Start::Nothing;
        std::optional<DWORD> address = resolver ? resolver(text) : std::nullopt;
        if (!address)
            return Start::Unresolvable;
        m_serverAddress = *address;
        m_ticks = 0;
        m_waiting = true;
        return Start::Requested;
    }
    QRV_CATCH("CConnectAttempt::Begin()")
}

CConnectAttempt::Tick CConnectAttempt::OnTick(bool connected) {
    if (!m_waiting)
        return Tick::Idle;
    // Tested before the count, so a connection seen on the 51st tick still succeeds.
    if (connected) {
        m_waiting = false;
        return Tick::Connected;
    }
    // Counts first, then compares: ticks 1 to 50 wait, and the 51st, after about 5.1 seconds,
    // gives up.
    if (++m_ticks < ConnectServer::kGiveUpTick)
        return Tick::Wait;
    m_waiting = false;
    return Tick::GaveUp;
}

std::optional<DWORD> CConnectAttempt::ResolveWithSystem(const std::string& text) {
    return platform::ResolveIpv4(text);
}
