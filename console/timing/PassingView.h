// CPassingView: the upper-left pane of the timing frame: the passing list of the current run
// under a title, a button that shows all passings again while the list is filtered on chosen
// competitors, and the host of the windows that react to passings (the assignment of manual and
// photocell passings, the automatic finish, the minimum-lap-time prompt, the passing counter, the
// record prompt and, while "Enable Oval" is on, the lineup after a caution).
//
// The passing list and the passing tools belong to the passings area; they sit in this view
// through two small interfaces (CPassingListSlot, CPassingTool). Until they are given, the list's
// place stays empty and the tools' calls go nowhere. A list asks for the passings of its chosen
// competitor with OnSetCompetitor (a call, where a window command would clash with the child
// window's own command of that number).
//
// Filter title: " Passings of 12, 7, 31", the start numbers in the order given (an id the run
// does not hold leaves an empty entry); a growing text, whatever the numbers' length.
//
// Beside the title a notice counts the stored passings that belong to no run and came right
// before the timing of the run shown: without it a car a lap short would have no explanation on
// the page (CUntimedPassings). The notice names the run, stands only on the run those passings
// came before, and is there again after a restart: the runs' passing-id ranges, which the server
// stores and every console mirrors, say which passings no run holds.
//
// Ownership: the frame's splitter owns the view (a Qt child); the view owns its list widget and
// tools; the client, the look and the page are lent. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/DMComm.h"
#include "console/timing/TimingView.h"
#include "controls/QRVFormView.h"

class CQRVStatic;
class QPushButton;

// Which passings of no run a run's page tells of. Passing ids are given in order, so the ids
// between the end of one run's range and the begin of the next range of any run are the stored
// passings that no run holds: a run is told of those right before each of its ranges (the field
// crossing before the green flag, or before a restart of the run's timing). A run that has not
// been timed yet is told of the passings that came since the last timing while no run is timed:
// they are the ones it lacks once it is timed (counted as the decoders report them, since until
// then no range bounds them).
class CUntimedPassings {
public:
    struct Range {
        DWORD begin;
        DWORD end;  // 0xFFFFFFFF while open
    };

    // `count` passings arrived; `timed`: a run was being timed then.
    void Add(int count, bool timed);
    // The live count of the latest stretch without a timed run.
    int GetCount() const { return m_count; }

    // The passings of no run right before the ranges `own` of a run, given every range of every
    // run (the run's own included).
    static DWORD CountBefore(const std::vector<Range>& own, const std::vector<Range>& all);
    // What the run's page tells: its ranges and everybody's, and whether a run is timed now. 0:
    // nothing.
    int GetCountFor(const std::vector<Range>& own, const std::vector<Range>& all, bool anyTimed) const;

private:
    int m_count = 0;
    bool m_afterTimed = false;
};

// The passing list as the timing window drives it.
class CPassingListSlot {
public:
    virtual ~CPassingListSlot() = default;
    virtual void Initialize(CQRVInterface* /*look*/, CRMComm* /*client*/, CTimingHost* /*host*/) {}
    virtual void Connect(CBaseRun* /*run*/) {}
    virtual void Disconnect() {}
    // Shows only the passings of these competitors; an empty list shows none.
    virtual void SetCompetitorFilter(const std::vector<DWORD>& /*ids*/) {}
    virtual void ResetFilter() {}
    // Selects the passing's row (clears the selection for a passing it does not show).
    virtual void SelectPassing(DWORD /*rowId*/) {}
    virtual void ShowMenu(QPoint /*screenPoint*/) {}
    // The competitor whose passings the operator asked to see.
    virtual DWORD GetShowCompetitorID() const { return 0xFFFFFFFFu; }
};

// A window of the passing view that reacts to passings.
class CPassingTool {
public:
    virtual ~CPassingTool() = default;
    virtual void Initialize(CQRVInterface* /*look*/, CRMComm* /*client*/) {}
    virtual void Connect(CBaseRun* /*run*/) {}
    virtual void Disconnect() {}
    // The passing counter.
    virtual void Show() {}
    virtual void ResetCounter() {}
    // The lineup after a caution.
    virtual void PrepareManualOvalFunctions() {}
};

class CPassingView : public CQRVFormView, public CTimingView, public CDMCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10526;
    enum Tool { kAssign, kAutoFinish, kAcceptPassing, kCounter, kRecord, kToolCount };
    using LineupFactory = std::function<std::unique_ptr<CPassingTool>(QWidget* parent)>;

    explicit CPassingView(QWidget* parent = nullptr);
    ~CPassingView() override;

    // The passing list (`widget` becomes the view's child) and the tools; before Initialize.
    void SetPassingList(CPassingListSlot* list, QWidget* widget);
    void SetTool(Tool which, std::unique_ptr<CPassingTool> tool);
    void SetLineupFactory(LineupFactory factory) { m_lineupFactory = std::move(factory); }
    CPassingListSlot* GetPassingList() const { return m_list; }
    CPassingTool* GetTool(Tool which) const { return m_tools[which].get(); }
    CPassingTool* GetLineup() const { return m_lineup.get(); }

    // ---- CTimingView ----
    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) override;
    void Connect(CBaseRun* run) override;
    void Disconnect() override;
    void OvalChanged() override;
    void UpdateRun() override;
    void ShowPassingCounter() override;
    void ResetPassingCounter() override;
    void ShowLineupWindow() override;

    // ---- CDMCallback ----
    void OnAddPassings(const std::vector<std::unique_ptr<CBasePassing>>& passings) override;

    void SetCompetitorFilter(const std::vector<DWORD>& ids);
    // The list's request to see the passings of its chosen competitor.
    void OnSetCompetitor();
    void OnShowAllButton();

    // " " + the translated label + " " + the numbers joined by ", ".
    static std::string MakeFilterTitle(const std::string& label, const std::vector<std::string>& numbers);

    std::string GetTitleText() const { return m_titleText; }
    // Empty while every passing came in a timed run.
    std::string GetNoticeText() const { return m_noticeText; }
    QPushButton* GetShowAllButton() const { return m_showAll; }
    QWidget* GetListPlace() const { return m_listWidget; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The button's signal, at the top of the user-interface thread.
    void OnShowAllClicked();
    void SetTitle(const std::string& text);
    void LayOut(int cx, int cy);
    // The notice for the run shown, from the mirrored ranges and the live count.
    void UpdateNotice();

    CQRVInterface* m_look = nullptr;
    CRMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    CBaseRun* m_run = nullptr;
    CQRVStatic* m_title = nullptr;
    std::string m_titleText;
    CQRVStatic* m_notice = nullptr;
    std::string m_noticeText;
    CUntimedPassings m_untimed;
    CDMComm* m_decoders = nullptr;
    QPushButton* m_showAll = nullptr;
    CPassingListSlot* m_list = nullptr;
    std::unique_ptr<CPassingListSlot> m_noList;
    QWidget* m_listWidget = nullptr;
    std::array<std::unique_ptr<CPassingTool>, kToolCount> m_tools;
    std::unique_ptr<CPassingTool> m_lineup;
    LineupFactory m_lineupFactory;
};
