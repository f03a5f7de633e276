// CTarvexPage: the base of the four pages of the page selector (registration, timing, result
// post-processing, championship points). A page is a borderless frame that receives the console's
// shared services once (Initialize, one SConsoleServices bundle that it hands on to the windows it
// makes) and is told through hooks when the complete data set has arrived, whether it is the shown
// page, and when the selected event or run changes. The selection goes back through a
// CSelectionCallback (SelectionCallback.h).
//
// CTarvexPageFactory: makes the four pages by index (0 registration, 1 timing, 2 result
// post-processing, 3 championship). The console's own factory gives placeholder pages that show
// their title until the real pages exist.
//
// The page selector also hands connection, key and active-run notices to its pages; the base
// receives them as further hooks, empty here, so that any page can take them. What a menu command
// asks of one area's page goes through an interface of that area's own, which its page offers
// (the command handlers find the page by index, see ConsoleCommands.h).
//
// Ownership: the services are lent by the console child window, which outlives the page selector
// and its pages; the page selector owns its pages (Qt parent). Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QFrame>

#include <memory>

#include "console/launch/ConsoleServices.h"
#include "console/shell/SelectionCallback.h"
#include "platform/Types.h"

class CBaseEvent;
class CBaseRun;

class CTarvexPage : public QFrame {
    Q_OBJECT

public:
    explicit CTarvexPage(QWidget* parent = nullptr);
    ~CTarvexPage() override;

    // Stores the selection callback and the console's services, then OnInitialize.
    void Initialize(CSelectionCallback* selection, const SConsoleServices& services);
    // Store the event (run) or none, then call OnEventChanged (OnRunChanged).
    void SetTrackandEvent(CBaseEvent* event);
    void SetRun(CBaseRun* run);

    // ---- hooks, empty here ----
    virtual void OnAllData() {}
    virtual void SetVisible(bool /*visible*/) {}
    virtual void OnInitialize() {}
    virtual void OnEventChanged(CBaseEvent* /*event*/) {}
    virtual void OnRunChanged(CBaseRun* /*run*/) {}
    virtual void OnConnectResultManager() {}
    virtual void OnDisconnectResultManager() {}
    virtual void ProcessKeyboardMessage(DWORD /*key*/, QRVTIME /*time*/) {}
    // The client's active run became a run other than the one before: a run starts being timed
    // (not every change of the run being timed, nor the end of timing).
    virtual void OnActiveRunStarted() {}

    CSelectionCallback* GetSelectionCallback() const { return m_selection; }
    // What the page hands on to the windows it makes.
    const SConsoleServices& GetServices() const { return m_services; }
    CQRVInterface* GetInterface() const { return m_services.look; }
    CRMComm* GetClient() const { return m_services.client; }
    CDMComm* GetDecoderClient() const { return m_services.decoderClient; }
    CDatafeedComm* GetDatafeed() const { return m_services.datafeed; }
    CPrintPreview* GetPrintPreview() const { return m_services.preview; }
    CBaseEvent* GetEvent() const { return m_event; }
    CBaseRun* GetRun() const { return m_run; }

private:
    CSelectionCallback* m_selection = nullptr;
    SConsoleServices m_services;
    CBaseEvent* m_event = nullptr;
    CBaseRun* m_run = nullptr;
};

class CTarvexPageFactory {
public:
    static constexpr int kRegistration = 0;
    static constexpr int kTiming = 1;
    static constexpr int kResultPostProcessing = 2;
    static constexpr int kChampionship = 3;
    static constexpr int kPageCount = 4;

    virtual ~CTarvexPageFactory() = default;
    // A new page object without a window parent yet.
    virtual CTarvexPage* CreatePage(int index) = 0;
};

// A page that shows only its title: for page selectors made without the areas' pages (tests).
class CPlaceholderPage : public CTarvexPage {
    Q_OBJECT

public:
    explicit CPlaceholderPage(int index);
    int GetIndex() const { return m_index; }

private:
    int m_index;
};
