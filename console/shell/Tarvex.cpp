/*
 * Runs the console's module: it builds the clients and the window, starts them in OnInitialize,
 * and passes kernel messages, module changes and keys on to them. The host area, page factory,
 * menu plan and log name sit in function-local statics, set through the static setters;
 * OnInitialize reads them once, so a later change does not reach a module already started.
 * Messages go to one client by sender type, while module changes go to all three clients. The
 * window uses the clients and therefore goes before them.
 */
#include "console/shell/Tarvex.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QMdiArea>

#include "client/DMComm.h"
#include "client/DatafeedComm.h"
#include "client/RMComm.h"
#include "console/shell/TarvexChildWnd.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// The package the module is built for, and the one connect parameter of a console: everything.
constexpr BYTE kPackageNumber = 4;
constexpr int kFullConnect = 1;

// A QPointer, so the area reads as null once Qt has destroyed it. Being local to the function, it
// is built at first use and does not depend on the order of static initialisation.
QPointer<QMdiArea>& HostArea() {
    static QPointer<QMdiArea> area;
    return area;
}

CTarvexPageFactory*& PageFactory() {
    static CTarvexPageFactory* factory = nullptr;
    return factory;
}

ConsoleMenuPlanner& MenuPlan() {
    static ConsoleMenuPlanner planner = &GetConsoleMenus;
    return planner;
}

const char*& LogName() {
    static const char* name = CTarvex::kName;
    return name;
}

// The module that runs (user-interface thread): its log takes the program's own lines.
CTarvex*& Running() {
    static CTarvex* module = nullptr;
    return module;
}

CBaseModule* CreateTarvex() {
    return new CTarvex();
}

}  // namespace

ModuleInformation CTarvex::GetModuleInformation() {
    return MakeModuleInformation(kPackageNumber, kModuleType, kName, MakeVersion(3, 1, 563),
                                 MakeVersion(3, 0, 563), 1, &CreateTarvex);
}

void CTarvex::SetHostArea(QMdiArea* area) {
    HostArea() = area;
}

QMdiArea* CTarvex::GetHostArea() {
    return HostArea().data();
}

void CTarvex::SetPageFactory(CTarvexPageFactory* factory) {
    PageFactory() = factory;
}

CTarvexPageFactory* CTarvex::GetPageFactory() {
    return PageFactory();
}

// Null brings back the default plan, so the stored planner is never null and can be called
// unchecked.
void CTarvex::SetMenuPlan(ConsoleMenuPlanner planner) {
    MenuPlan() = planner != nullptr ? planner : &GetConsoleMenus;
}

void CTarvex::SetLogName(const char* name) {
    LogName() = name != nullptr ? name : kName;
}

void CTarvex::WriteProgramLog(const std::string& text) {
    QRV_TRY {
        if (CTarvex* module = Running(); module != nullptr && module->m_logOpen)
            module->WriteLog(text, 1);
    }
    QRV_CATCH("CTarvex::WriteProgramLog()")
}

ConsoleMenuPlanner CTarvex::GetMenuPlan() {
    return MenuPlan();
}

// Type 32 gives Datafeed; the module's own type 56 matches no case and gives None.
CTarvex::Route CTarvex::GetRoute(WORD senderType) {
    switch (senderType) {
        case kDecoderManagerType:
            return Route::DecoderManager;
        case kResultManagerType:
            return Route::ResultManager;
        case kDatafeedType:
            return Route::Datafeed;
        default:
            return Route::None;
    }
}

// The window is only constructed here; it enters the MDI area and receives the clients in
// OnInitialize.
CTarvex::CTarvex() {
    QRV_TRY {
        m_rmComm = std::make_unique<CRMComm>(this);
        m_dmComm = std::make_unique<CDMComm>(this);
        m_datafeedComm = std::make_unique<CDatafeedComm>(this);
        m_childWnd = new CTarvexChildWnd();
    }
    QRV_CATCH("CTarvex::CTarvex()")
}

// Running is cleared first, so program lines written during the teardown no longer reach this
// module. The window may already be gone with its parent, hence the QPointer test. It is deleted
// before the clients because its destructor detaches from the result manager client.
CTarvex::~CTarvex() {
    QRVRunOutermost(
        "CTarvex::~CTarvex()",
        [this] {
            if (Running() == this)
                Running() = nullptr;
            if (CTarvexChildWnd* window = m_childWnd.data()) {
                if (window->IsCreated())
                    window->SaveSettings();
                delete window;
            }
            if (m_logOpen)
                CloseLog(m_logName.c_str());
            m_rmComm.reset();
            m_dmComm.reset();
            m_datafeedComm.reset();
        },
        ReportTo("Tarvex: error"));
}

CTarvexChildWnd* CTarvex::GetChildWnd() const {
    return m_childWnd.data();
}

// The log is opened and Running set before the window starts, so program lines from its start can
// be logged. The datafeed client is initialised only when there is a window to take its notice.
void CTarvex::OnInitialize() {
    QRV_TRY {
        m_rmComm->OnInitialize(kFullConnect);
        m_dmComm->OnInitialize();
        m_logName = LogName();
        m_logOpen = OpenLog(m_logName.c_str(), 0) != 0;
        Running() = this;
        CTarvexChildWnd* window = m_childWnd.data();
        if (window != nullptr) {
            window->SetTarvex(this);
            window->SetModule(this);
            window->SetPageFactory(PageFactory());
            // The plan must be there before Initialize, which inserts the menus by it.
            window->SetMenuPlan(MenuPlan());
            window->Create(GetHostArea());
            // The tie notice may come from anywhere in the client; the window takes it from its
            // own event queue. The client names its notices by their datafeed codes.
            QPointer<CTarvexChildWnd> target(window);
            m_datafeedComm->OnInitialize([target](DWORD notice) {
                if (notice != DF_TIE_DETECTED)
                    return;
                // Queued, so the notifying code does not wait for the command. The window may go
                // before the event is handled, so the inner function tests the pointer again.
                QMetaObject::invokeMethod(
                    target.data(),
                    [target] {
                        if (target)
                            target->OnCommand(CTarvexChildWnd::kTieDetectedCommand);
                    },
                    Qt::QueuedConnection);
            });
            window->Initialize(m_rmComm.get(), m_dmComm.get(), m_datafeedComm.get());
        }
        for (DWORD key : kHookedKeys)
            SetKeyboadHook(key, 1);
    }
    QRV_CATCH("CTarvex::OnInitialize()")
}

// Every client hears of every module and picks what concerns it; the window is told only about
// type 38.
void CTarvex::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int present) {
    QRV_TRY {
        m_rmComm->OnModifyModule(moduleType, processId, computerAddress, present);
        m_dmComm->OnModifyModule(moduleType, processId, computerAddress, present);
        m_datafeedComm->ModifyModule(moduleType, processId, computerAddress, present);
        if (moduleType == kFeedPlugInType && m_childWnd)
            m_childWnd->SetFeedPlugIn(present);
    }
    QRV_CATCH("CTarvex::OnModifyModule()")
}

// Returns null on every route, so no message is answered here; a message of route None is dropped.
std::unique_ptr<CMessage> CTarvex::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (GetRoute(message.GetSourceType())) {
            case Route::DecoderManager:
                m_dmComm->ProcessMessage(message);
                break;
            case Route::ResultManager:
                m_rmComm->ProcessMessage(message);
                break;
            case Route::Datafeed:
                m_datafeedComm->ProcessMessage(message);
                break;
            case Route::None:
                break;
        }
        return nullptr;
    }
    QRV_CATCH("CTarvex::ProcessMessage()")
}

void CTarvex::OnKeyboard(DWORD key, QRVTIME time) {
    QRV_TRY {
        if (m_childWnd)
            m_childWnd->ProcessKeyboardMessage(key, time);
    }
    QRV_CATCH("CTarvex::OnKeyboard()")
}
