/*
 * Puts a small black countdown window around the automatic finish model and connects it to the
 * client. The follower reports the timed run and its lap rows, the run info view supplies the
 * remaining time, and both are passed to m_model. The model calls back to show the countdown,
 * insert the finish flag or change the run, and reads the lap rows through Count and At. Two
 * single-shot timers serve the pause before a lap finish and the delayed hiding afterwards. The
 * run being timed and the run on the page are tracked separately, and the window is visible only
 * when they agree or the page names no run.
 */
#include "console/passings/AutoFinishDialog.h"

#include <QtGui/QScreen>

#include <algorithm>

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include "client/RMLapViewRow.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Must equal the kind CAutoFinish::IsFinishFlag tests for, or the model would not recognise the
// inserted row when it comes back.
constexpr int kFinishFlagKind = 2;

using dialogform::Tr;

}  // namespace

// The model gets this dialog as the receiver of its actions. Its clock reads m_now at each call
// rather than copying it, so a clock set later through SetClock still takes effect.
CAutoFinishDialog::CAutoFinishDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_model(*this, [this] { return m_now ? m_now() : GetQRVTimeOfDay(); }),
      m_follower(*this) {
    QRV_TRY {
        setObjectName(QStringLiteral("AutoFinish"));
        setWindowTitle(QStringLiteral("lgTitle_Auto_Finish"));
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 120, 46).size());
        m_display = new CQRVSegmentCtrl(this);
        m_display->setObjectName(QStringLiteral("10743"));
        m_display->setGeometry(Units(5, 5, 42, 27));
        m_display->SetText("");
        m_plus = new CQRVButton(this);
        m_plus->setObjectName(QStringLiteral("10761"));
        m_plus->setText(QStringLiteral("+"));
        m_plus->setGeometry(Units(55, 6, 15, 9));
        m_plus->setAutoDefault(false);
        m_plus->hide();
        m_minus = new CQRVButton(this);
        m_minus->setObjectName(QStringLiteral("10762"));
        m_minus->setText(QStringLiteral("-"));
        m_minus->setGeometry(Units(71, 6, 16, 9));
        m_minus->setAutoDefault(false);
        m_minus->hide();
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("10744"));
        m_label->setGeometry(Units(51, 19, 68, 8));
        m_cancel = new CQRVButton(this);
        m_cancel->setObjectName(QStringLiteral("10501"));
        m_cancel->setText(QStringLiteral("lgButton_Cancel_Auto_Finish"));
        m_cancel->setGeometry(Units(1, 33, 118, 11));
        m_cancel->setDefault(true);
        m_lapTimer = new QTimer(this);
        m_lapTimer->setSingleShot(true);
        m_lapTimer->setInterval(CAutoFinish::kLapFinishDelayMs);
        m_hideTimer = new QTimer(this);
        m_hideTimer->setSingleShot(true);
        m_hideTimer->setInterval(CAutoFinish::kHideDelayMs);
        PaintBlack();
        connect(m_plus, &QPushButton::clicked, this, [this] {
            // Qt does not support exceptions leaving a slot, so the handlers here run inside
            // QRVRunOutermost with an error reporter.
            QRVRunOutermost(
                "CAutoFinishDialog::OnAddButton()", [this] { OnAddButton(); }, ReportTo("Tarvex: error"));
        });
        connect(m_minus, &QPushButton::clicked, this, [this] {
            QRVRunOutermost(
                "CAutoFinishDialog::OnRemoveButton()", [this] { OnRemoveButton(); },
                ReportTo("Tarvex: error"));
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            QRVRunOutermost(
                "CAutoFinishDialog::OnCancelButton()", [this] { OnCancelButton(); },
                ReportTo("Tarvex: error"));
        });
        connect(m_lapTimer, &QTimer::timeout, this, [this] {
            // The model looks for the finishing passing only now, so rows that arrived during the
            // pause are considered too.
            QRVRunOutermost(
                "CAutoFinishDialog::OnFinishOnLaps()", [this] { m_model.OnLapTimer(); },
                ReportTo("Tarvex: error"));
        });
        connect(m_hideTimer, &QTimer::timeout, this, [this] {
            QRVRunOutermost(
                "CAutoFinishDialog::OnTimer()", [this] { Hide(); }, ReportTo("Tarvex: error"));
        });
    }
    QRV_CATCH("CAutoFinishDialog::CAutoFinishDialog()")
}

CAutoFinishDialog::~CAutoFinishDialog() {
    // A destructor is noexcept by default, so an exception escaping from this cleanup would end
    // the program.
    QRVRunOutermost(
        "CAutoFinishDialog::~CAutoFinishDialog()",
        [this] {
            m_lapTimer->stop();
            m_hideTimer->stop();
            LetRunInfoGo();
            m_follower.Shutdown();
        },
        ReportTo("Tarvex: error"));
}

// Without a clock the time of day comes from GetQRVTimeOfDay. The model asks for it only when a
// time finish finds neither an earlier passing nor a green flag to count from.
void CAutoFinishDialog::SetClock(std::function<QRVTIME()> now) {
    m_now = std::move(now);
}

// Has to run after the base dialog's own setup, which is why Initialize and OnInitDialog both call
// it again.
void CAutoFinishDialog::PaintBlack() {
    // Over the look's colours, which the base dialog gives each time it takes the look.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    black.setColor(QPalette::ButtonText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);
}

// Without a look the button keeps its present font, and only the colours and flat style change.
void CAutoFinishDialog::StyleButton(CQRVButton* button, CQRVInterface* look) {
    button->SetColor(2, kBlack);
    button->SetColor(0, kBlack);
    button->SetColor(3, kWhite);
    button->SetColor(1, kWhite);
    button->SetFlat(true);
    if (look != nullptr)
        button->setFont(look->GetBoldFont().GetFont());
}

// The follower is started last, so the window is fully styled before the first run can be
// reported.
void CAutoFinishDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        PaintBlack();
        m_cancel->setText(Tr("lgButton_Cancel_Auto_Finish"));
        StyleButton(m_cancel, look);
        StyleButton(m_plus, look);
        StyleButton(m_minus, look);
        m_display->SetColors(kWhite, kBlack);
        m_display->SetOffColor(kBlack);
        // Connects to no run until the client names the run being timed.
        m_follower.Initialize(client);
    }
    QRV_CATCH("CAutoFinishDialog::Initialize()")
}

BOOL CAutoFinishDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        PaintBlack();
        return 1;
    }
    QRV_CATCH("CAutoFinishDialog::OnInitDialog()")
}

// ---- the run being timed ------------------------------------------------------------------------

bool CAutoFinishDialog::AcceptsRun(const CRun& run) {
    return CAutoFinish::Finishes(run.GetFlags());
}

// The order matters. The model is connected first because it ignores remaining times until then,
// and m_runInfo is set before Attach because the notifications are compared with it and may arrive
// during that call. A run without a lap view connects with no rows.
void CAutoFinishDialog::OnRunConnected(CRun* run, CRMLapView* lapView) {
    QRV_TRY {
        m_runName = run->GetName();
        m_model.Connect(lapView != nullptr ? this : nullptr, run->GetRunType(), run->GetRaceLaps(),
                        run->GetRaceTime());
        CRMComm* client = m_follower.GetClient();
        LetRunInfoGo();
        m_runInfo = client->CreateView("lgView_RunInfo", 0, CParameters("UniqueID", run->GetID()), 0);
        // A view another window holds tells its columns and rows at once.
        CRMViewObserver::Attach(m_runInfo);
    }
    QRV_CATCH("CAutoFinishDialog::OnRunConnected()")
}

// Stopping the timer keeps a pending lap finish from firing into a run taken up next.
void CAutoFinishDialog::OnRunDisconnected() {
    QRV_TRY {
        m_lapTimer->stop();
        LetRunInfoGo();
        m_model.Disconnect();
    }
    QRV_CATCH("CAutoFinishDialog::OnRunDisconnected()")
}

// May be called repeatedly, as a null view is skipped. The column index belongs to the view just
// released, so it is reset to keep it from being applied to another view.
void CAutoFinishDialog::LetRunInfoGo() {
    if (m_runInfo != nullptr)
        CRMViewObserver::Detach(m_runInfo, 1);
    m_runInfo = nullptr;
    m_timeToGoColumn = -1;
}

// The name is kept for the title ShowFinished sets. New settings do not reopen a finish already
// given or cancelled, since UpdateRun leaves the finished state alone.
void CAutoFinishDialog::OnRunModified(CRun* run) {
    QRV_TRY {
        m_runName = run->GetName();
        m_model.UpdateRun(run->GetRunType(), run->GetRaceLaps(), run->GetRaceTime());
    }
    QRV_CATCH("CAutoFinishDialog::OnRunModified()")
}

// Loaded rows never start the countdown. The model searches them for a finish flag already given
// and otherwise notes their latest time of day.
void CAutoFinishDialog::OnLapRowsLoaded(CRMLapView* /*lapView*/) {
    QRV_TRY {
        m_model.OnRowsLoaded();
    }
    QRV_CATCH("CAutoFinishDialog::OnLapRowsLoaded()")
}

// The four values follow the field order of SAutoFinishRow, as in At; swapping them could compile
// and still mix up the two times.
void CAutoFinishDialog::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row != nullptr)
            m_model.OnRowAdded(
                {row->GetFlags(), row->GetLeaderLap(), row->GetPassingTime(), row->GetElapsedTime()});
    }
    QRV_CATCH("CAutoFinishDialog::OnLapRowAdded()")
}

// The changed rows are not passed on, because the model looks through all rows for the highest
// lead lap, and does so only after a late row has come.
void CAutoFinishDialog::OnLapRowsModified(CRMLapView* /*lapView*/,
                                          const std::vector<CRMLapViewRow*>& /*rows*/) {
    QRV_TRY {
        m_model.OnRowsModified();
    }
    QRV_CATCH("CAutoFinishDialog::OnLapRowsModified()")
}

void CAutoFinishDialog::OnLapRowsCleared() {
    QRV_TRY {
        m_model.OnRowsCleared();
    }
    QRV_CATCH("CAutoFinishDialog::OnLapRowsCleared()")
}

// ---- the remaining time ---------------------------------------------------------------------------

void CAutoFinishDialog::OnNotifyStructure(CRMView* view) {
    // The column's place can differ between views, so it is looked up whenever this view's
    // structure is reported. A negative index makes OnNotifyData ignore the data.
    QRV_TRY {
        if (view == m_runInfo)
            m_timeToGoColumn = view->ColumnFind("lgHeader_TimeToGo");
    }
    QRV_CATCH("CAutoFinishDialog::OnNotifyStructure()")
}

// Each kind of change is treated alike: the remaining time is read afresh from the first row that
// is not the view's own row, and later rows are not looked at.
void CAutoFinishDialog::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view != m_runInfo || m_timeToGoColumn < 0)
            return;
        for (const CRMViewRow* row : view->GetRows()) {
            if (row->GetRowID() == CRMViewRow::kOwnRow)
                continue;
            const CRMCell* cell = row->GetCell(m_timeToGoColumn);
            // A missing cell is reported as not set, which the model ignores. Passing 0 instead
            // would mean the time is up and could finish the run.
            m_model.OnTimeToGo(cell != nullptr ? cell->GetTime() : QRVTIME_NONE);
            return;
        }
    }
    QRV_CATCH("CAutoFinishDialog::OnNotifyData()")
}

// The view itself is going away, so it is forgotten without a Detach, and LetRunInfoGo will not
// touch it later.
void CAutoFinishDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_runInfo) {
        m_runInfo = nullptr;
        m_timeToGoColumn = -1;
    }
}

// ---- what the model asks ---------------------------------------------------------------------------

bool CAutoFinishDialog::IsShown() const {
    // Tells whether the countdown is active, not whether the window is visible. While the page
    // shows another run this stays true with the window hidden, and the model goes on updating the
    // display.
    return m_shown;
}

// Picks the first spot that leaves the view uncovered. For a view at (100,100) of 400 by 300 and a
// box of 200 by 100, the first candidate is (100,404). On a screen 450 high it is pushed up to y
// 350 and overlaps the view, so (504,100) is taken if the width allows.
QPoint CAutoFinishDialog::PlaceBeside(const QRect& view, const QSize& box, const QRect& screen) {
    constexpr int kGap = 4;
    const auto within = [&](QPoint at) {
        // QRect::right() is left plus width minus 1, hence the added 1. The inner max keeps the
        // upper bound from falling below the lower one when the box is wider than the screen,
        // which std::clamp does not allow.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - box.width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - box.height())));
        return at;
    };
    // Below the view first, over the lap chart: the columns beside it hold what the operator works
    // with while the finish nears (the results on the right, the page tabs and the run selector
    // on the left).
    const QPoint candidates[] = {
        {view.left(), view.bottom() + 1 + kGap},
        {view.right() + 1 + kGap, view.top()},
        {view.left() - kGap - box.width(), view.top()},
        {view.left(), view.top() - kGap - box.height()},
    };
    for (const QPoint& candidate : candidates) {
        const QPoint at = within(candidate);
        // Tested after the clamping, since moving a candidate onto the screen can push it over the
        // view. A box larger than the screen fails the second test at every candidate.
        if (!QRect(at, box).intersects(view) && screen.contains(QRect(at, box)))
            return at;
    }
    // With no free spot the box covers the view's top right corner, at (300,100) for the sizes
    // above.
    return within({view.right() + 1 - box.width(), view.top()});
}

// Records which run the page shows; the run being timed still comes from the follower. A null run
// lifts the restriction, so an active countdown may be seen.
void CAutoFinishDialog::Connect(CBaseRun* run) {
    m_pageRunId = run != nullptr ? run->GetID() : QRV_NO_ID;
    ShowIfOnItsRun();
}

void CAutoFinishDialog::Disconnect() {
    m_pageRunId = QRV_NO_ID;
    ShowIfOnItsRun();
}

void CAutoFinishDialog::ShowIfOnItsRun() {
    // The countdown belongs to the run it finishes: over another run it would tell of the wrong
    // race, so it waits until the page shows its run again.
    setVisible(m_shown && (m_pageRunId == QRV_NO_ID || m_pageRunId == m_follower.GetRunID()));
}

void CAutoFinishDialog::ShowCountdown(const std::string& captionKey, const std::string& labelKey,
                                      bool lapButtons) {
    // The model calls this again with each update of the countdown. Position and title are set
    // only on the first call, so a window the operator has moved stays where it was put.
    if (!m_shown) {
        m_shown = true;
        if (QWidget* owner = parentWidget()) {
            // The frame's title bar and borders count: a window not yet shown has none, and a box
            // placed by its inside alone would reach over the view by their height.
            ensurePolished();
            const QSize frame = frameGeometry().size() - geometry().size();
            // Before the first showing the frame difference is 0 by 0, so 8 by 30 pixels are
            // assumed for borders and title bar.
            const QSize box = size() + (frame.isEmpty() ? QSize(8, 30) : frame);
            const QRect view(owner->mapToGlobal(QPoint(0, 0)), owner->size());
            const QScreen* screen = owner->screen();
            // Without a screen the view stands in for it. No candidate can then avoid the view,
            // and the box lands in its top right corner.
            move(PlaceBeside(view, box, screen != nullptr ? screen->availableGeometry() : view));
        }
        // ShowFinished hides this button, so a later countdown has to bring it back.
        m_cancel->show();
        setWindowTitle(Tr(captionKey.c_str()));
    }
    ShowIfOnItsRun();
    m_label->setText(Tr(labelKey.c_str()));
    m_plus->setVisible(lapButtons);
    m_minus->setVisible(lapButtons);
}

void CAutoFinishDialog::SetDisplay(const std::string& text) {
    m_display->SetText(text);
}

// Clearing m_shown makes the next ShowCountdown place and title the window anew.
void CAutoFinishDialog::Hide() {
    m_shown = false;
    hide();
}

// On false the model does not announce the finish. For a finish on time it also stays unfinished,
// so the next report of 0 remaining tries again.
bool CAutoFinishDialog::InsertFinishFlag(QRVTIME timeOfDay) {
    CRMComm* client = m_follower.GetClient();
    if (client == nullptr)
        return false;
    CRMModifyLapViewRow* row = client->LapViewRowGetNew(m_follower.GetRunID());
    if (row == nullptr)
        return false;
    row->SetPassingTime(timeOfDay);
    row->SetFlagPassing();
    row->SetFlagState(0, kFinishFlagKind);
    // Called after the row is filled in, so that the time and flag kind go out together.
    client->Synchronize();
    return true;
}

// Does not open the window: a finish given without an active countdown changes only the hidden
// controls. The hide timer then ends an open countdown after 5 seconds.
void CAutoFinishDialog::ShowFinished() {
    m_cancel->hide();
    setWindowTitle(ToQString(CProgramContext::Translate("lgLabel_Race_is_Finished", m_runName)));
    m_hideTimer->start();
    m_plus->hide();
    m_minus->hide();
}

// The count arrives already worked out: a run of 2 extra laps whose time ends with the leader on
// lap 10 gets 2 + 10 + 1 = 13.
void CAutoFinishDialog::ChangeRunToLaps(int laps) {
    CRMComm* client = m_follower.GetClient();
    CRun* run = m_follower.GetRun();
    if (client == nullptr || run == nullptr)
        return;
    CModifyRun* modify = client->RunGetModify(run);
    modify->SetRaceLaps(static_cast<WORD>(laps));
    // The time must go in the same change. If it stayed beside the new count, the model would
    // again see both settings and add the laps a second time.
    modify->SetRaceTime(QRVTIME_NONE);
    client->Synchronize();
}

void CAutoFinishDialog::StartLapTimer() {
    m_lapTimer->start();
}

// A run without a lap view counts as having no rows, which keeps the model from calling At.
size_t CAutoFinishDialog::Count() const {
    const CRMLapView* lapView = m_follower.GetLapView();
    return lapView != nullptr ? lapView->GetRows().size() : 0;
}

// The index must be below Count, as neither the lap view nor the bounds are checked here.
SAutoFinishRow CAutoFinishDialog::At(size_t index) const {
    const CRMLapViewRow* row = m_follower.GetLapView()->GetRows()[index];
    return {row->GetFlags(), row->GetLeaderLap(), row->GetPassingTime(), row->GetElapsedTime()};
}

// ---- the operator --------------------------------------------------------------------------------

void CAutoFinishDialog::OnAddButton() {
    m_model.OnPlus();
}

void CAutoFinishDialog::OnRemoveButton() {
    m_model.OnMinus();
}

// Qt calls this for Escape and for closing the window, so both cancel the automatic finish just as
// the button does. The base version is not called; the model hides the window through Hide.
void CAutoFinishDialog::reject() {
    QRVRunOutermost(
        "CAutoFinishDialog::OnCancel()", [this] { OnCancelButton(); }, ReportTo("Tarvex: error"));
}

// The model marks the run finished, so cancelling lasts until a run is connected again, even if
// the run's settings change meanwhile.
void CAutoFinishDialog::OnCancelButton() {
    m_model.OnCancel();
}
