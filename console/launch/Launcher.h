// CLauncher: the console's one way to open a window of an area by the name the area registered it
// under. The console child window owns one, initialises it once its clients and look exist and
// lends it through the services bundle (SConsoleServices::launcher); every area opens another
// area's windows through that area's own launch header (<Area>Launch.h), whose typed functions
// call Open or Run here with the names and values that only the header and the area know.
//
// A name that nobody registered is logged and told to the operator (TellNotRegistered); the
// launch then opens nothing and returns -1, as for a missing object. Kept windows (a competitor
// editor that collects requests, a modeless upload window) are made on first use and live as long
// as the launcher.
//
// Ownership: the owner window, the factory, the prompter and the bundle's services are lent and
// must outlive the launcher; the kept windows are owned. Threads: the user-interface thread; Run
// and Open block until the dialog closes.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"

class QWidget;

class CLauncher {
public:
    // Null factory or prompter: the program's.
    explicit CLauncher(QWidget* owner, CDialogFactory* factory = nullptr,
                       CLauncherPrompter* prompter = nullptr);
    ~CLauncher();
    CLauncher(const CLauncher&) = delete;
    CLauncher& operator=(const CLauncher&) = delete;

    // The console's services; the requests carry them, with this launcher and its prompter.
    void Initialize(const SConsoleServices& services);
    // The picture strip handed to the windows that take one (the console sets 10086).
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    enum class EPictures { kStrip, kNone };
    // A request with the services, this launcher, its prompter and (kStrip) the picture strip.
    CLaunchRequest MakeRequest(EPictures pictures = EPictures::kStrip);
    // Makes the named window and runs it modally: its result, or -1 (the operator told) when
    // nobody registered the name.
    int Run(const char* name, const CLaunchRequest& request, CParameters& reply);
    // Run with a plain request carrying `values`, the reply dropped.
    using Values = std::initializer_list<std::pair<const char*, int>>;
    int Open(const char* name, Values values, EPictures pictures = EPictures::kStrip);
    // Whether the factory can make that window (offers the operator did not ask for check first).
    bool Has(const char* name) const;
    // The kept window of that name, made on the first call; null (nothing told) when nobody
    // registered it.
    CLaunchedDialog* Kept(const char* name);
    // The kept window when a call already made it; null before.
    CLaunchedDialog* KeptIfMade(const char* name) const;
    // Tells the operator that nobody registered the name.
    void TellNotRegistered(const char* name) const;

    CRMComm* GetClient() const { return m_services.client; }
    const SConsoleServices& GetServices() const { return m_services; }
    CLauncherPrompter& GetPrompter() const { return *m_prompter; }
    QWidget* GetOwner() const { return m_owner; }

private:
    QWidget* m_owner;
    CDialogFactory* m_factory;
    CLauncherPrompter* m_prompter;
    SConsoleServices m_services;
    std::map<std::string, std::unique_ptr<CLaunchedDialog>> m_kept;
    int m_pictureStrip = -1;
};

// Reply helpers for the launch headers: whether a reply holds the flag, and the id it names
// (-1 when it holds none).
inline bool LaunchReplied(const CParameters& reply, const char* name) {
    return reply.IsEnabled(name) && reply.GetValue(name) != 0;
}
inline int LaunchReplyID(const CParameters& reply, const char* name) {
    return reply.IsEnabled(name) ? static_cast<int>(reply.GetValue(name)) : -1;
}

// Runs the named wizard again, each time on a fresh request from `makeRequest`, for as long as it
// closes with the flag `again` in its reply (a finish page's "another one"); a name nobody
// registered ends it.
template <class MakeRequest>
inline void RunWhileReplied(CLauncher& launcher, const char* name, const char* again,
                            MakeRequest makeRequest) {
    for (;;) {
        const CLaunchRequest request = makeRequest();
        CParameters reply;
        if (launcher.Run(name, request, reply) < 0 || !LaunchReplied(reply, again))
            return;
    }
}
