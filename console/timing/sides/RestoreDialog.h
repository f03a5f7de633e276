// CRestoreDialog: the operator chooses which of the passings the decoders sent again (after a gap
// in their passing numbers) are restored. The rows are the decoder-manager client's offered
// passings as CRestoreRows copies them; Restore sends the chosen ones back to the decoder manager
// (one RestorePassing each, then one Synchronize), which then delivers them as passings of the run
// being timed. The status line names that run, following the result-manager client; without a
// run being timed Restore refuses with a warning and keeps the selection.
//
// Leave Out, once the operator agrees, tells the decoder manager to drop the chosen passings for
// good (DiscardPassings): they are never restored and never offered again.
//
// The restore and leave-out buttons follow the selection after each click in the list, Select All and
// Deselect All (not after keyboard selection alone). Shown by the operator page (centred, over
// any modal window that was on top kept on top), hidden by Restore, Cancel or the close box.
//
// Ownership: the operator page owns the dialog; the clients, the look and the prompter are lent
// and outlive it. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <utility>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"
#include "console/passings/ActiveRunFollower.h"
#include "console/timing/OperatorSideDialog.h"
#include "console/timing/sides/RestoreRows.h"
#include "controls/QRVDialog.h"

class CBasePassing;
class CDMComm;
class CLauncherPrompter;
class CQRVListCtrl;
class CQRVStatic;
class QPushButton;

class CRestoreDialog : public CQRVDialog, public CRMCommObserver, public COperatorSideDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10766;

    explicit CRestoreDialog(QWidget* parent = nullptr);
    ~CRestoreDialog() override;

    void Initialize(CQRVInterface* look, CDMComm* decoders, CRMComm* client);
    BOOL OnInitDialog() override;
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    // Centred over the page and shown, the rows read afresh; a modal window that was on top stays
    // on top.
    void DisplayWindow();
    // The rows read afresh from the decoder-manager client.
    void UpdatePassings() override;
    void OnClickRestoredPassingList();
    void OnSelectAllButton();
    void OnDeselectAllButton();
    void OnLeaveOutButton();
    void OnHelpButton();
    void OnOK();

    // ---- COperatorSideDialog ----
    void Show() override { DisplayWindow(); }
    bool IsShown() const override { return isVisible(); }
    void Cancel() override { hide(); }

    // ---- CRMCommObserver ----
    void OnAllData() override;
    void OnActiveRunChanged(CRun* run) override;

    const CRestoreRows& GetRows() const { return m_rows; }
    CQRVListCtrl* GetList() const { return m_list; }
    QPushButton* GetRestoreButton() const { return m_ok; }
    QPushButton* GetSelectAllButton() const { return m_selectAll; }
    QPushButton* GetDeselectAllButton() const { return m_deselectAll; }
    QPushButton* GetLeaveOutButton() const { return m_leaveOut; }
    CQRVStatic* GetStatusLine() const { return m_status; }

protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;
    // The lap rows of the run being timed, whose earliest row tells when its timing began: any
    // change of them, or of the run followed, may give a passing another run.
    class TimingWatch : public CActiveRunListener {
    public:
        explicit TimingWatch(CRestoreDialog& dialog) : m_dialog(dialog) {}
        void OnRunConnected(CRun* run, CRMLapView* lapView) override;
        void OnRunDisconnected() override;
        void OnLapRowsLoaded(CRMLapView* lapView) override;
        void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
        void OnLapRowsModified(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
        void OnLapRowRemoved(CRMLapView* lapView, CRMLapViewRow* row) override;
        void OnLapRowsCleared() override;

    private:
        CRestoreDialog& m_dialog;
    };

    // When the timing of the run being timed began; QRVTIME_NONE: not known.
    QRVTIME TimingStart() const;
    // The lap rows changed: a passing's run may be another now.
    void OnTimingRowsChanged();

    void ShowActiveRun(CRun* run);
    // Each column as wide as its caption and cells need, the run's over the rest; the window
    // grows (within the screen) when the list of its own size cannot hold them all, as a long
    // run name beside longer captions needs.
    void FitColumns();
    // The window `growth` pixels wider than its own size: what spans it grows, what stands in
    // its right half moves along.
    void SetGrowth(int growth);
    // The run being timed now; none when no run is timed.
    const CRun* TimedRun() const;
    CLauncherPrompter& Prompter() const;
    CRestoreRows::NumberingOf NumberingOf() const;
    // The offered passings of the selected rows, in the list's order; with `madeBefore`, those made
    // before the run being timed began are skipped and counted there.
    std::vector<const CBasePassing*> SelectedPassings(int* madeBefore = nullptr) const;

    // The window's own size and its controls' places at it.
    QSize m_baseSize;
    std::vector<std::pair<QWidget*, QRect>> m_basePlaces;
    int m_growth = 0;
    QPushButton* m_help = nullptr;
    CQRVStatic* m_picture = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
    QPushButton* m_leaveOut = nullptr;
    CQRVListCtrl* m_list = nullptr;
    CQRVStatic* m_listLabel = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_information = nullptr;
    CQRVStatic* m_status = nullptr;
    CDMComm* m_decoders = nullptr;
    CRMComm* m_client = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CRestoreRows m_rows;
    Model* m_model = nullptr;
    TimingWatch m_timingWatch{*this};
    CActiveRunFollower m_timingFollower{m_timingWatch};
    // The run the status line names as being timed.
    DWORD m_timedRunId = QRV_NO_ID;
};
