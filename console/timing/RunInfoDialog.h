// CRunInfoDialog: the run information bar, the black strip under the live results. For the run
// the result view shows it gives the elapsed time in seven-segment digits, the best lap and who
// drove it, the time or laps still to go, a notice for a staggered start and the caption of the
// competitors outside the qualification. Everything comes from two shared views of the run, its
// "lgView_RunInfo" view and its "lgView_Results" view: the bar has no timer and changes only when
// they notify (CRunInfoTexts decides the texts).
//
// Ownership: the result view owns the bar (a Qt child of its holder); the client and the views
// are the client's. Threads: the user-interface thread only.
#pragma once

#include <map>
#include <string>

#include "client/RMView.h"
#include "console/timing/RunInfoTexts.h"
#include "controls/QRVDialog.h"

class CBaseRun;
class CQRVSegmentCtrl;
class CQRVStatic;
class CRMComm;

class CRunInfoDialog : public CQRVDialog, public CRMViewObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10529;

    explicit CRunInfoDialog(QWidget* parent = nullptr);
    ~CRunInfoDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    void Connect(CBaseRun* run);
    void Disconnect();

    // CRMViewObserver
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // ---- what it shows, for the page and the tests ----
    CQRVSegmentCtrl* GetDisplay() const { return m_display; }
    std::string GetBestText() const;
    std::string GetToGoText() const;
    std::string GetGroupText() const;
    std::string GetNoticeText() const;
    CRMView* GetRunInfoView() const { return m_runInfoView; }
    CRMView* GetResultsView() const { return m_resultsView; }
    // How often each line was written (a line is written only when its text changes).
    int GetBestWrites() const { return m_bestWrites; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    void SetLine(CQRVStatic* line, const std::string& text);
    void Blank();

    CRMComm* m_client = nullptr;
    CBaseRun* m_run = nullptr;
    CRMView* m_runInfoView = nullptr;
    CRMView* m_resultsView = nullptr;
    SRunInfoColumns m_columns;
    CQRVSegmentCtrl* m_display = nullptr;
    CQRVStatic* m_best = nullptr;
    CQRVStatic* m_toGo = nullptr;
    CQRVStatic* m_group = nullptr;
    CQRVStatic* m_notice = nullptr;
    int m_bestWrites = 0;
    // What each line shows, in the program's 8-bit text.
    std::map<const CQRVStatic*, std::string> m_texts;
};
