// CResultFormView: the right-hand pane of the timing frame: the live results of the current run
// (CResultListCtrl) under a title and a button that switches between the official and the hidden
// results, and the run information bar (CRunInfoDialog) below them.
//
// It asks for an unshared "lgView_Results" view of the run with the parameters of its kind
// (CResultViewRequest), keeps one saved column layout for races ("ResultListRace") and one for the
// other runs ("ResultListQualify") and a fixed, never saved one for the hidden results, counts the
// run's hidden competitors on the switch button, asks for a new view when the run becomes or
// stops being a race or its single-car qualifying changes (never for a rename), and hands the
// competitors chosen in the list to the passing view as its filter.
//
// Ownership: the frame's splitter owns the view (a Qt child); the list and the bar are its
// children; the client, the look, the page and the passing view are lent. Threads: the
// user-interface thread only.
#pragma once

#include <vector>

#include "console/timing/TimingView.h"
#include "controls/QRVFormView.h"
#include "datamodel/Subjects.h"

class CResultListCtrl;
class CRunInfoDialog;
class CQRVStatic;
class QPushButton;

class CResultFormView : public CQRVFormView, public CTimingView, public CCompetitorsObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10528;

    explicit CResultFormView(QWidget* parent = nullptr);
    ~CResultFormView() override;

    // ---- CTimingView ----
    void SetPassingView(CPassingView* view) override { m_passingView = view; }
    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) override;
    void Connect(CBaseRun* run) override;
    void Disconnect() override;
    void UpdateRun() override;
    void ChangeResultColumns() override;

    void ShowOfficialResults();
    void ShowHiddenResults();
    bool IsShowingHidden() const { return m_showHidden; }
    // Appends the row id of every selected row, top to bottom.
    void GetSelectedResults(std::vector<DWORD>& ids) const;
    // The list asks to see the passings of its selected competitors.
    void OnSetCompetitors();
    // The switch button.
    void OnShowButton();

    // CCompetitorsObserver: any change of the run's competitors recounts the hidden ones.
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;

    CResultListCtrl* GetList() const { return m_list; }
    CRunInfoDialog* GetRunInfo() const { return m_runInfo; }
    CQRVStatic* GetTitle() const { return m_title; }
    QPushButton* GetSwitchButton() const { return m_switch; }
    CBaseRun* GetRun() const { return m_run; }
    // How often the results were connected to a new view.
    int GetConnections() const { return m_connections; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The switch button's and the list's signals, at the top of the user-interface thread.
    void OnShowButtonClicked();
    void OnShowPassingsRequested();
    void ConnectResults();
    void LoadColumns();
    void SaveColumns();
    void UpdateHidden();
    void SetTitle(const char* key);
    void LayOut(int cx, int cy);

    CRMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    CPassingView* m_passingView = nullptr;
    CBaseRun* m_run = nullptr;
    bool m_showHidden = false;
    bool m_notRace = false;
    bool m_singleCar = false;
    bool m_columnsLoaded = false;
    int m_connections = 0;

    CQRVStatic* m_title = nullptr;
    QPushButton* m_switch = nullptr;
    CResultListCtrl* m_list = nullptr;
    QWidget* m_barHolder = nullptr;
    CRunInfoDialog* m_runInfo = nullptr;
};
