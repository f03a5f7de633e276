// CTarvex: the console's own module (type 56, "Tarvex"). It owns the three clients through which
// the console talks to the server's modules (result manager, decoder manager, datafeed), routes
// every kernel message to the client of the sending module type (3, 5, 32; anything else is
// dropped), tells the clients when server modules come and go, and creates the console child
// window, to which it passes the function keys it hooks (F2, F3, F5-F8, F10, F12 and Tab; not F9),
// and hands that window the program's page factory.
// The datafeed client's tie notice reaches the window as its tie command (35000), whose handler
// reads and clears the hold in the datafeed client's settings copy.
//
// The main frame registers the module once the server's module configuration has arrived and
// starts it by type; the module runs on the user-interface thread (its information record says
// so), so the module, its clients and its window take no locks. The child window goes into the
// MDI area named by SetHostArea; without one (tests) the module runs without a window.
//
// End: the child window saves its placement and is destroyed, the log is closed, then the
// result-manager, decoder-manager and datafeed clients are deleted in this order.
//
// Ownership: the module owns its clients and its child window. The host area is the main
// frame's and outlives the module. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPointer>

#include <array>
#include <memory>
#include <string>

#include "console/shell/ConsoleMenus.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"

class CDatafeedComm;
class CDMComm;
class CRMComm;
class CTarvexChildWnd;
class CTarvexPageFactory;
class QMdiArea;

class CTarvex : public CBaseModule {
public:
    static constexpr WORD kModuleType = 56;
    static constexpr const char* kName = "Tarvex";
    static constexpr WORD kDecoderManagerType = 3;
    static constexpr WORD kResultManagerType = 5;
    static constexpr WORD kDatafeedType = 32;
    static constexpr WORD kFeedPlugInType = 38;
    // The hooked keys in the order they are registered.
    static constexpr std::array<DWORD, 9> kHookedKeys = {0x71, 0x72, 0x74, 0x75, 0x76,
                                                         0x77, 0x79, 0x7B, 0x09};

    enum class Route { None, DecoderManager, ResultManager, Datafeed };

    static ModuleInformation GetModuleInformation();
    // Where the module's child window goes (the main frame's MDI area); null: no window.
    static void SetHostArea(QMdiArea* area);
    static QMdiArea* GetHostArea();
    // The pages the child window's page selector shows, made by the program (not owned; null:
    // placeholders). Set before the module starts.
    static void SetPageFactory(CTarvexPageFactory* factory);
    static CTarvexPageFactory* GetPageFactory();
    // What the child window puts into the main menu (default GetConsoleMenus; the remote console
    // gives its smaller plan). Set before the module starts.
    static void SetMenuPlan(ConsoleMenuPlanner planner);
    // The name of the module's log, "Log/<name><MMDDYYYY>.log" (kName unless an edition of the
    // console names its own, so that two programs of one folder keep a log each). Set before
    // the module starts.
    static void SetLogName(const char* name);
    // Appends a line to the log of the running module; nothing while none runs or its log is
    // closed. User-interface thread.
    static void WriteProgramLog(const std::string& text);
    static ConsoleMenuPlanner GetMenuPlan();
    // The client that takes messages of that sender type.
    static Route GetRoute(WORD senderType);

    CTarvex();
    ~CTarvex() override;

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    void OnInitialize() override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int present) override;
    void OnKeyboard(DWORD key, QRVTIME time) override;

    CRMComm* GetResultManagerClient() const { return m_rmComm.get(); }
    CDMComm* GetDecoderManagerClient() const { return m_dmComm.get(); }
    CDatafeedComm* GetDatafeedClient() const { return m_datafeedComm.get(); }
    CTarvexChildWnd* GetChildWnd() const;

private:
    std::unique_ptr<CRMComm> m_rmComm;
    std::unique_ptr<CDMComm> m_dmComm;
    std::unique_ptr<CDatafeedComm> m_datafeedComm;
    QPointer<CTarvexChildWnd> m_childWnd;
    bool m_logOpen = false;
    std::string m_logName;
};
