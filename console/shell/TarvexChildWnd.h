// CTarvexChildWnd: the window of the console module, a maximised child of the main frame's MDI
// area that the page selector covers completely. It owns what the pages and dialogs share: the
// shared look, the dialog and wizard launchers and the print preview holder.
//
// It follows the result-manager client: the page selector is created (hidden) when the client
// connects, connected, shown and given the last event once the complete data set has arrived,
// and destroyed when the connection is lost. The selected event and run are kept as ids and
// looked up in the client on use, because a reconnect replaces every record of the mirror; the
// selected event is remembered in the profile ("Modules\Tarvex", "LastEventID").
//
// Tie notices: the datafeed client sends command 35000 when the datafeed module held the
// scoreboard after a tie. The question needs the scoreboard settings the datafeed client keeps;
// they reach the window through CTieSettings, which the console module wires.
//
// Ownership: the module and the clients are lent (the module outlives the window; the clients
// live in the module). The window owns the page selector, the look and the launchers. The module
// deletes the window after SaveSettings. Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/RMComm.h"
#include "console/print/PrintPreview.h"
#include "console/shell/DialogLib.h"
#include "console/shell/TarvexPage.h"
#include "console/shell/WizardLib.h"
#include "controls/QRVBaseChildWnd.h"
#include "controls/QRVInterface.h"

class CDatafeedComm;
class CDMComm;
class CTarvex;
class CTarvexDialog;

// What the tie question reads and changes of the scoreboard settings (the datafeed client's copy).
class CTieSettings {
public:
    virtual ~CTieSettings() = default;
    virtual bool IsFeedEnabled() const = 0;
    virtual bool IsOutputOnHold() const = 0;
    // Clears the hold field of the settings copy (sending is the caller's).
    virtual void ClearHold() = 0;
};

// The tie question over the datafeed client's copy of the scoreboard settings.
class CDatafeedTieSettings : public CTieSettings {
public:
    explicit CDatafeedTieSettings(CDatafeedComm& datafeed) : m_datafeed(datafeed) {}
    bool IsFeedEnabled() const override;
    bool IsOutputOnHold() const override;
    void ClearHold() override;

private:
    CDatafeedComm& m_datafeed;
};

class CTarvexChildWnd : public CQRVBaseChildWnd, public CRMCommObserver, public CSelectionCallback {
    Q_OBJECT

public:
    static constexpr DWORD kPictureStrip = 10086;
    static constexpr DWORD kTieDetectedCommand = 35000;
    static constexpr DWORD kScoreboardRefreshCommand = 31003;
    static constexpr DWORD kGeneralSettingsCommand = 31008;
    static constexpr DWORD kKeyF2 = 0x71;

    // Asks a yes/no question (text, caption), translated already; true for yes.
    using Asker = std::function<bool(const std::string& text, const std::string& caption)>;

    CTarvexChildWnd();
    ~CTarvexChildWnd() override;

    void SetTarvex(CTarvex* module) { m_tarvex = module; }
    // Empty caption, no system menu.
    BOOL PreCreateWindow() override;
    // Saves the frame placement.
    void SaveSettings() override;

    void Initialize(CRMComm* client, CDMComm* decoderClient, CDatafeedComm* datafeed);

    // The last event from the profile, else the newest; may be none.
    void LoadEvent();
    void SaveEvent();
    // CSelectionCallback: a deleted event is ignored.
    void SelectEvent(CBaseEvent* event) override;
    void SelectRun(CBaseRun* run) override;

    // CRMCommObserver.
    void OnConnect() override;
    void OnDisconnect() override;
    void OnAllData() override;
    void OnActiveRunChanged(CRun* run) override;

    void CreateTarvexDialog();
    void ProcessKeyboardMessage(DWORD key, QRVTIME time);
    // Command 35000.
    void OnTieDetected();
    // Command 31003 (and F2): the selected run's scoreboard output again, all without a run.
    void OnScoreboardRefresh();
    // Command 31008: the general settings dialog, made by name through the program's dialog factory.
    void OnGeneralSettings();
    // A command sent to the window (the datafeed client's 35000, the menu commands built so far).
    void OnCommand(DWORD command);

    void SetFeedPlugIn(int present) { m_feedPlugIn = present; }
    int GetFeedPlugIn() const { return m_feedPlugIn; }
    void SetTieSettings(CTieSettings* settings) { m_tieSettings = settings; }
    void SetAsker(Asker asker) { m_asker = std::move(asker); }
    // Pages of the next page selectors come from `factory` (not owned; null: placeholders).
    void SetPageFactory(CTarvexPageFactory* factory) { m_pageFactory = factory; }

    CTarvexDialog* GetTarvexDialog() const { return m_dialog; }
    // The selected event and run, looked up in the client; none when gone.
    CBaseEvent* GetSelectedEvent() const;
    CBaseRun* GetSelectedRun() const;
    DWORD GetSelectedEventID() const { return m_selectedEventId; }
    DWORD GetSelectedRunID() const { return m_selectedRunId; }

    CRMComm* GetClient() const { return m_client; }
    CDMComm* GetDecoderClient() const { return m_decoderClient; }
    CDatafeedComm* GetDatafeed() const { return m_datafeed; }
    CQRVInterface* GetInterface() { return &m_look; }
    CDialogLib* GetDialogLib() { return &m_dialogLib; }
    CWizardLib* GetWizardLib() { return &m_wizardLib; }
    CPrintPreview* GetPrintPreview() { return &m_preview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DestroyTarvexDialog();
    void PlaceDialog();

    CTarvex* m_tarvex = nullptr;
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CDatafeedComm* m_datafeed = nullptr;
    int m_feedPlugIn = 0;
    CQRVInterface m_look;
    CTarvexDialog* m_dialog = nullptr;
    CDialogLib m_dialogLib;
    CWizardLib m_wizardLib;
    CPrintPreview m_preview;
    // FIXME: the track simulator, started and stopped by the console's menu commands.
    DWORD m_selectedEventId = QRV_NO_ID;
    DWORD m_selectedRunId = QRV_NO_ID;
    CTieSettings* m_tieSettings = nullptr;
    CTarvexPageFactory* m_pageFactory = nullptr;
    Asker m_asker;
    QWidget* m_clientArea = nullptr;
};
