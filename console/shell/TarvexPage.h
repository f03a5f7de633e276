// CTarvexPage: the base of the four pages of the page selector (registration, timing, result
// post-processing, championship points). A page is a borderless frame that receives the console's
// shared services once (Initialize) and is told through hooks when the complete data set has
// arrived, whether it is the shown page, and when the selected event or run changes.
//
// CSelectionCallback: how the page selector and the pages change the console's selected event
// and run; the console child window implements it.
//
// CTarvexPageFactory: makes the four pages by index (0 registration, 1 timing, 2 result
// post-processing, 3 championship). The console's own factory gives placeholder pages that show
// their title until the real pages exist.
//
// The page selector also hands connection, key and active-run notices to its pages; the base
// receives them as further hooks, empty here, so that any page can take them.
//
// Ownership: the services are lent by the console child window, which outlives the page selector
// and its pages; the page selector owns its pages (Qt parent). Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QFrame>

#include <memory>

#include "platform/Types.h"

class CBaseEvent;
class CBaseRun;
class CDatafeedComm;
class CDialogLib;
class CDMComm;
class CPrintPreview;
class CQRVInterface;
class CRMComm;
class CWizardLib;

class CSelectionCallback {
public:
    // None clears the selection.
    virtual void SelectEvent(CBaseEvent* event) = 0;
    virtual void SelectRun(CBaseRun* run) = 0;

protected:
    ~CSelectionCallback() = default;
};

class CTarvexPage : public QFrame {
    Q_OBJECT

public:
    explicit CTarvexPage(QWidget* parent = nullptr);
    ~CTarvexPage() override;

    // Stores the eight services in this order, then OnInitialize.
    void Initialize(CSelectionCallback* selection, CQRVInterface* look, CRMComm* client,
                    CDMComm* decoderClient, CDatafeedComm* datafeed, CDialogLib* dialogs, CWizardLib* wizards,
                    CPrintPreview* preview);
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
    // The timing page selects the run being timed.
    virtual void SelectRunningRun() {}
    // The timing page opens its decoder settings and its scoreboard feed settings dialogs (the
    // console's Decoder and Scoreboard menus).
    virtual void ShowDecoderDialog() {}
    virtual void ShowScoreboardDialog() {}

    CSelectionCallback* GetSelectionCallback() const { return m_selection; }
    CQRVInterface* GetInterface() const { return m_look; }
    CRMComm* GetClient() const { return m_client; }
    CDMComm* GetDecoderClient() const { return m_decoderClient; }
    CDatafeedComm* GetDatafeed() const { return m_datafeed; }
    CDialogLib* GetDialogLib() const { return m_dialogs; }
    CWizardLib* GetWizardLib() const { return m_wizards; }
    CPrintPreview* GetPrintPreview() const { return m_preview; }
    CBaseEvent* GetEvent() const { return m_event; }
    CBaseRun* GetRun() const { return m_run; }

private:
    CSelectionCallback* m_selection = nullptr;
    CQRVInterface* m_look = nullptr;
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CDatafeedComm* m_datafeed = nullptr;
    CDialogLib* m_dialogs = nullptr;
    CWizardLib* m_wizards = nullptr;
    CPrintPreview* m_preview = nullptr;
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

// FIXME: the registration, timing, result post-processing and championship pages; until they
// exist each page shows its title.
class CPlaceholderPage : public CTarvexPage {
    Q_OBJECT

public:
    explicit CPlaceholderPage(int index);
    int GetIndex() const { return m_index; }

private:
    int m_index;
};

class CPlaceholderPageFactory : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override { return new CPlaceholderPage(index); }
};
