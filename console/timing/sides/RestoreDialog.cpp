/*
 * Fills a fixed-size window with the passings the decoder manager offers and turns the operator's
 * selection into restore or discard calls. UpdatePassings is the one place that rebuilds m_rows:
 * run changes, lap-row changes while the window is visible, showing it and leaving passings out
 * all lead there. The list's model reads m_rows by reference, so a rebuild is followed by a model
 * reset. A row holds copied values, and SelectedPassings looks up the live passing for it just
 * before acting. Initialize hands over the clients and subscribes to the run client; the
 * destructor undoes this before the members go.
 */
#include "console/timing/sides/RestoreDialog.h"

#include <QtCore/QAbstractTableModel>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <utility>

#include "client/DMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/ResultPictures.h"
#include "console/timing/SideDialogWidgets.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BasePassing.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using sidedialog::Place;
using sidedialog::Tr;
using sidedialog::TrText;
using sidedialog::Units;

namespace {

// Each column's alignment: the times and numbers to the right.
constexpr bool kRightAligned[CRestoreRows::kColumnCount] = {true, false, true, true, true, true, true, false};

}  // namespace

// The rows as the list shows them: no copies of its own, the dialog's rows read at each paint.
class CRestoreDialog::Model : public QAbstractTableModel {
public:
    // The strip is cut into 16-pixel squares once, so the number CellPicture returns is an index
    // into m_pictures. A strip 80 pixels wide gives pictures 0 to 4; an empty image has width 0
    // and gives none, and data() then shows no picture.
    explicit Model(const CRestoreRows& rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows) {
        const QImage strip = LoadResultBitmap(ResultPicture::kPassingKinds);
        for (int i = 0; i * 16 < strip.width(); ++i)
            m_pictures.push_back(QPixmap::fromImage(strip.copy(i * 16, 0, 16, 16)));
    }

    // Has to follow a change of m_rows, or the view goes on with the old row count. The reset also
    // clears the view's selection, so whoever wants to keep it must note it beforehand.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

    // A table has no rows below a cell, so a valid parent gets 0; callers here pass an empty index
    // to get the real count.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.GetCount());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : CRestoreRows::kColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= CRestoreRows::kColumnCount)
            return {};
        if (role == Qt::DisplayRole)
            return Tr(CRestoreRows::HeaderKey(section));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (kRightAligned[section] ? Qt::AlignRight : Qt::AlignLeft));
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is checked against the present count, so an index taken before the rows shrank
        // gives an empty value instead of reaching GetRow.
        if (!index.isValid() || index.row() >= rowCount({}) || index.column() >= CRestoreRows::kColumnCount)
            return {};
        const CRestoreRows::Row& row = m_rows.GetRow(static_cast<size_t>(index.row()));
        const int column = index.column();
        switch (role) {
            case Qt::DisplayRole:
                return ToQString(m_rows.CellText(row, column));
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(Qt::AlignVCenter |
                                           (kRightAligned[column] ? Qt::AlignRight : Qt::AlignLeft));
            case Qt::BackgroundRole:
                return ToQColor(CRestoreRows::CellColours(row, column).background);
            case Qt::ForegroundRole:
                return ToQColor(CRestoreRows::CellColours(row, column).text);
            case Qt::DecorationRole: {
                const int picture = CRestoreRows::CellPicture(row, column);
                // -1 stands for no picture; the upper bound covers a strip with fewer squares than
                // the picture numbers need.
                if (picture < 0 || picture >= static_cast<int>(m_pictures.size()))
                    return {};
                return m_pictures[static_cast<size_t>(picture)];
            }
            default:
                return {};
        }
    }

private:
    // Refers to the dialog's own member, so the model must not be asked for data once the dialog's
    // members are destroyed.
    const CRestoreRows& m_rows;
    std::vector<QPixmap> m_pictures;
};

// The controls' places are recorded at the very end: SetGrowth moves only what m_basePlaces holds,
// so a control placed after that loop would stay put when the window grows. Only direct children
// are recorded, since nested ones move with their parent. Restore and Leave Out start disabled
// because nothing is selected yet.
CRestoreDialog::CRestoreDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("RestorePassings"));
        setWindowTitle(QStringLiteral("lgTitle_Restore_Passings"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 400, 278).size());
        const sidedialog::SHeaderBand band = sidedialog::PlaceHeaderBand(this, Units(0, 0, 421, 40), 40, 427);
        m_picture = Place(band.picture, 10770, Units(5, 5, 35, 25));
        m_title = Place(band.title, 10623, Units(50, 5, 345, 8));
        m_title->setText(QStringLiteral("lgTitle_Restore_Passings"));
        m_information = Place(band.subtitle, 10789, Units(55, 17, 339, 18));
        m_information->setText(QStringLiteral("lglabel_Restore_Passings_Info"));
        m_listLabel = Place(new CQRVStatic(QStringLiteral("lgLabel_Select_Passings_to_Restore:"), this),
                            10773, Units(7, 50, 348, 8));
        m_list = Place(new CQRVListCtrl(this), 10765, Units(7, 60, 384, 140));
        m_model = new Model(m_rows, this);
        m_list->setModel(m_model);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->header()->setSectionsClickable(false);
        // The run's name takes what the other columns leave of the list's width.
        m_list->header()->setStretchLastSection(true);
        m_list->viewport()->installEventFilter(this);
        auto button = [this](const char* text, int id, const QRect& units) {
            auto* made = Place(new QPushButton(QString::fromLatin1(text), this), id, units);
            // Qt makes push buttons in a dialog auto-default, which lets the focused one take over
            // as default button. Switched off, Cancel stays the default wherever the focus is, so
            // Enter does not restore or discard by accident.
            made->setAutoDefault(false);
            return made;
        };
        m_selectAll = button("lgButton_Select_All", 10775, Units(7, 205, 70, 14));
        m_deselectAll = button("lgButton_Deselect_All", 10774, Units(80, 205, 70, 14));
        m_leaveOut = button("lgButton_Leave_Out", 10779, Units(296, 205, 95, 14));
        m_status = Place(new CQRVStatic(this), 10778, Units(7, 230, 378, 8));
        sidedialog::PlaceRule(this, Units(0, 250, 426, 1));
        m_help = button("lgMenu_Help", 10777, Units(7, 260, 60, 14));
        m_ok = button("lgTitle_Restore_Passings", 1, Units(230, 260, 95, 14));
        m_cancel = button("lgButton_Cancel", 2, Units(328, 260, 60, 14));
        m_cancel->setDefault(true);
        m_ok->setEnabled(false);
        m_leaveOut->setEnabled(false);
        auto on = [this](QPushButton* source, const char* frame, void (CRestoreDialog::*handler)()) {
            // The lambda keeps frame as a bare pointer until the click, so it must be given string
            // literals. With the dialog as context object, the connection ends together with the
            // dialog.
            connect(source, &QPushButton::clicked, this, [this, frame, handler] {
                QRVRunOutermost(
                    frame, [this, handler] { (this->*handler)(); }, ReportTo("Tarvex: error"));
            });
        };
        on(m_selectAll, "CRestoreDialog::OnSelectAllButton()", &CRestoreDialog::OnSelectAllButton);
        on(m_deselectAll, "CRestoreDialog::OnDeselectAllButton()", &CRestoreDialog::OnDeselectAllButton);
        on(m_help, "CRestoreDialog::OnHelpButton()", &CRestoreDialog::OnHelpButton);
        on(m_leaveOut, "CRestoreDialog::OnLeaveOutButton()", &CRestoreDialog::OnLeaveOutButton);
        on(m_ok, "CRestoreDialog::OnOK()", &CRestoreDialog::OnOK);
        connect(m_cancel, &QPushButton::clicked, this, [this] { hide(); });
        m_baseSize = size();
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            m_basePlaces.emplace_back(child, child->geometry());
    }
    QRV_CATCH("CRestoreDialog::CRestoreDialog()")
}

// Cuts every path by which the list, the follower or the client could call back into the dialog,
// while its members still exist. The child widgets and the model are deleted later, by the base
// class, when m_rows is already gone.
CRestoreDialog::~CRestoreDialog() {
    QRVRunOutermost(
        "CRestoreDialog::~CRestoreDialog()",
        [this] {
            m_list->viewport()->removeEventFilter(this);
            // The dialog base hides a shown dialog, and the list then lays out its rows again:
            // never from the rows, which go before it.
            m_list->setModel(nullptr);
            // The follower reports to m_timingWatch, which calls this dialog, so it is shut down
            // while both are whole.
            m_timingFollower.Shutdown();
            // Null when Initialize was never called or was given no client; there is nothing to
            // detach from then.
            if (m_client != nullptr)
                CRMCommObserver::Detach(m_client);
        },
        ReportTo("Tarvex: error"));
}

// A null client is allowed: the status line then says there is no run to restore to, and nothing
// is subscribed. m_client is stored before attaching so that the destructor knows what to detach
// from. The rows are not read here; that waits for UpdatePassings.
void CRestoreDialog::Initialize(CQRVInterface* look, CDMComm* decoders, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_decoders = decoders;
        m_client = client;
        for (QWidget* bold : std::initializer_list<QWidget*>{m_listLabel, m_title, m_status})
            sidedialog::MakeBold(bold, look);
        if (look != nullptr)
            m_list->SetHeaderColor(look->GetHeaderColor());
        ShowActiveRun(client != nullptr ? client->GetActiveRun() : nullptr);
        if (client != nullptr) {
            CRMCommObserver::Attach(client);
            m_timingFollower.Initialize(client);
        }
        m_picture->SetPNG(10536);
    }
    QRV_CATCH("CRestoreDialog::Initialize()")
}

BOOL CRestoreDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_ok->setEnabled(false);
        m_leaveOut->setEnabled(false);
        FitColumns();
        return true;
    }
    QRV_CATCH("CRestoreDialog::OnInitDialog()")
}

// Measures the columns, then widens the window by what the list lacks. The growth already applied
// is taken off the list's width first, so that repeated calls agree. With a list 580 pixels wide,
// a frame of 1 and a scroll bar of 16, the room is 562; columns totalling 602 give a growth of 40.
// On the next call the list is 620 wide, and 620 - 40 - 2 - 16 is 562 again. Counting the 40 as
// room would give 602 and shrink the window back.
void CRestoreDialog::FitColumns() {
    QRV_TRY {
        const QFontMetrics metrics(m_list->font());
        // What a cell needs around its text, as the list draws it, and a pixel to spare.
        const int margins =
            2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 2;
        const auto measure = [&](const std::string& text) {
            return metrics.horizontalAdvance(ToQString(text)) + margins;
        };
        std::array<int, CRestoreRows::kColumnCount> captions{};
        for (int column = 0; column < CRestoreRows::kColumnCount; ++column)
            captions[static_cast<size_t>(column)] = m_list->header()->sectionSizeHint(column);
        // The run's column stretches over what the others leave of the list.
        const std::array<int, CRestoreRows::kColumnCount> widths =
            m_rows.ColumnWidths(captions, measure, 20, 0);
        // The list's room for columns at the window's own size, a vertical scroll bar beside them.
        const int listRoom = m_list->width() - m_growth - 2 * m_list->frameWidth() -
                             m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
        const QScreen* shownOn = screen();
        const int spare = shownOn != nullptr ? shownOn->availableGeometry().width() - m_baseSize.width() : 0;
        SetGrowth(CRestoreRows::WindowGrowth(widths, listRoom, spare));
        for (int column = 0; column < CRestoreRows::kColumnCount; ++column)
            m_list->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    }
    QRV_CATCH("CRestoreDialog::FitColumns()")
}

// The middle of the base width decides what happens to a control. With a base width of 600 and a
// growth of 50, a button starting at 450 moves to 500, a list reaching from 10 to 589 widens from
// 580 to 630, and a button ending at 120 stays where it is.
void CRestoreDialog::SetGrowth(int growth) {
    if (growth == m_growth)
        return;
    const int middle = m_baseSize.width() / 2;
    // Works from the recorded places and not the present ones, so growths do not add up: after 50,
    // a growth of 20 puts the button from 450 at 470.
    for (const auto& [child, place] : m_basePlaces) {
        QRect moved = place;
        if (place.left() > middle)
            moved.translate(growth, 0);
        else if (place.right() > middle)
            moved.setWidth(place.width() + growth);
        child->setGeometry(moved);
    }
    // It grows about its centre, as it was placed over the page.
    const int before = width();
    setFixedSize(m_baseSize.width() + growth, m_baseSize.height());
    // Half the change goes to each side. From 600 to 650 pixels the left edge moves from 200 to
    // 175; back down to 620 it moves to 190.
    move(x() - (width() - before) / 2, y());
    m_growth = growth;
}

// ShowActiveRun has to come first: it sets m_timedRunId, by which UpdatePassings finds the run's
// name through TimedRun.
void CRestoreDialog::OnAllData() {
    QRV_TRY {
        ShowActiveRun(m_client != nullptr ? m_client->GetActiveRun() : nullptr);
        UpdatePassings();
    }
    QRV_CATCH("CRestoreDialog::OnAllData()")
}

// Deleted rows are passed over: with rows at 100 (deleted), 250 and 400 the answer is 250. Without
// a lap view, or with no row standing, QRVTIME_NONE makes Rebuild mark no passing as made before
// the run.
QRVTIME CRestoreDialog::TimingStart() const {
    const CRMLapView* lapView = m_timingFollower.GetLapView();
    if (lapView == nullptr)
        return QRVTIME_NONE;
    // Rows in time order: the earliest one that stands is where the timing began.
    for (const CRMLapViewRow* row : lapView->GetRows())
        if (!row->IsDeleted())
            return row->GetPassingTime();
    return QRVTIME_NONE;
}

// May run while the operator is choosing; UpdatePassings puts the selection back, so the choice is
// not lost to a new lap row.
void CRestoreDialog::OnTimingRowsChanged() {
    QRV_TRY {
        // Hidden, the rows are read afresh when it shows.
        if (isVisible())
            UpdatePassings();
    }
    QRV_CATCH("CRestoreDialog::OnTimingRowsChanged()")
}

// The callbacks ignore their arguments and ask for a full refresh, because one row can change the
// mark on several offered passings. If the earliest row, at 100, is deleted and the next stands at
// 250, an offered passing made at 180 now counts as made before the run.
void CRestoreDialog::TimingWatch::OnRunConnected(CRun* /*run*/, CRMLapView* /*lapView*/) {
    m_dialog.OnTimingRowsChanged();
}
void CRestoreDialog::TimingWatch::OnRunDisconnected() {
    m_dialog.OnTimingRowsChanged();
}
void CRestoreDialog::TimingWatch::OnLapRowsLoaded(CRMLapView* /*lapView*/) {
    m_dialog.OnTimingRowsChanged();
}
void CRestoreDialog::TimingWatch::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) {
    m_dialog.OnTimingRowsChanged();
}
void CRestoreDialog::TimingWatch::OnLapRowsModified(CRMLapView* /*lapView*/,
                                                    const std::vector<CRMLapViewRow*>& /*rows*/) {
    m_dialog.OnTimingRowsChanged();
}
void CRestoreDialog::TimingWatch::OnLapRowRemoved(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) {
    m_dialog.OnTimingRowsChanged();
}
void CRestoreDialog::TimingWatch::OnLapRowsCleared() {
    m_dialog.OnTimingRowsChanged();
}

// The run is settled and stored by ShowActiveRun before the rows are rebuilt, since the rebuild
// reads the stored run number.
void CRestoreDialog::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        // Told of none: another run may have started before this one stopped.
        if (run == nullptr && m_client != nullptr)
            run = m_client->GetActiveRun();
        ShowActiveRun(run);
        UpdatePassings();
    }
    QRV_CATCH("CRestoreDialog::OnActiveRunChanged()")
}

// Looks the run up by its number on each call instead of keeping a pointer, so a run the client no
// longer finds gives null. The running flag is tested again because the run may have stopped since
// the status line was set. Null leads to an empty run name, with which no row is marked as made
// before the run.
const CRun* CRestoreDialog::TimedRun() const {
    if (m_client == nullptr || m_timedRunId == QRV_NO_ID)
        return nullptr;
    const CRun* run = m_client->RunFind(m_timedRunId);
    return run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0 ? run : nullptr;
}

// An active run without the running flag is treated like no run. The number and the status text
// are set together, so the run the rows are built for is the one the operator reads.
void CRestoreDialog::ShowActiveRun(CRun* run) {
    const bool timed = run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0;
    m_timedRunId = timed ? run->GetID() : QRV_NO_ID;
    m_status->setText(
        timed ? ToQString(CProgramContext::Translate("lgLabel_Passings_will_be_restored_in", run->GetName()))
              : Tr("lgLabel_No_Run_to_Restore"));
}

// The modal window on top is noted before show(), as this window may cover it or take the
// activation. The position is set before showing, so the window does not jump; if UpdatePassings
// then widens it, SetGrowth keeps it centred.
void CRestoreDialog::DisplayWindow() {
    QRV_TRY {
        QWidget* onTop = QApplication::activeModalWidget();
        // Over the page, or over the main window while another page is in front (the offer
        // shows itself wherever the operator is).
        QWidget* over = parentWidget();
        if (over != nullptr && !over->isVisible())
            over = over->window();
        if (over != nullptr) {
            // rect().center() is half the window's own size, which turns the wanted centre into a
            // top left corner: centre (800, 500) and a window of 600 by 400 give (501, 301).
            const QPoint centre = over->mapToGlobal(over->rect().center());
            move(centre - rect().center());
        }
        show();
        UpdatePassings();
        if (onTop != nullptr) {
            onTop->raise();
            onTop->activateWindow();
        }
    }
    QRV_CATCH("CRestoreDialog::DisplayWindow()")
}

// The order matters. The selected indexes point into the old rows, so they are read before
// Rebuild, and the reset then clears the selection. Afterwards the columns are fitted to the new
// texts and the buttons are set from what is still selected.
void CRestoreDialog::UpdatePassings() {
    QRV_TRY {
        std::set<std::tuple<DWORD, DWORD, DWORD>> selected;
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
            const CRestoreRows::Row& row = m_rows.GetRow(static_cast<size_t>(index.row()));
            // The passing is remembered by decoder, numbering and passing number, since its row
            // can shift: when row 0 is no longer offered, the passing from row 3 is found again in
            // row 2.
            selected.insert({row.decoderId, row.numbering, row.passingNr});
        }
        const CRun* timed = TimedRun();
        const std::string runName = timed != nullptr ? timed->GetName() : std::string();
        if (m_decoders != nullptr)
            m_rows.Rebuild(m_decoders->GetRestoredPassings(), runName, TimingStart(), NumberingOf());
        else
            m_rows.Rebuild({}, runName, QRVTIME_NONE);
        m_model->Reset();
        // A passing still offered keeps its selection.
        for (size_t i = 0; i < m_rows.GetCount(); ++i)
            if (const CRestoreRows::Row& row = m_rows.GetRow(i);
                selected.count({row.decoderId, row.numbering, row.passingNr}) != 0)
                m_list->selectionModel()->select(m_model->index(static_cast<int>(i), 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        FitColumns();
        OnClickRestoredPassingList();
    }
    QRV_CATCH("CRestoreDialog::UpdatePassings()")
}

// Watches the viewport because a Qt item view receives its mouse events there and not on the view
// itself. The event is only observed: the base class's answer is returned, so the list still
// handles the click.
bool CRestoreDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        QRVRunOutermost(
            "CRestoreDialog::eventFilter()", [this] { OnClickRestoredPassingList(); },
            ReportTo("Tarvex: error"));
    return CQRVDialog::eventFilter(watched, event);
}

// Also called by UpdatePassings, where the selection changes without a click.
void CRestoreDialog::OnClickRestoredPassingList() {
    QRV_TRY {
        m_ok->setEnabled(m_list->selectionModel()->hasSelection());
        m_leaveOut->setEnabled(m_list->selectionModel()->hasSelection());
    }
    QRV_CATCH("CRestoreDialog::OnClickRestoredPassingList()")
}

void CRestoreDialog::OnSelectAllButton() {
    QRV_TRY {
        m_list->selectAll();
        m_ok->setEnabled(true);
        m_leaveOut->setEnabled(m_rows.GetCount() != 0);
    }
    QRV_CATCH("CRestoreDialog::OnSelectAllButton()")
}

// Clearing from code produces no mouse release in the list, so the event filter does not update
// the buttons and it is done here.
void CRestoreDialog::OnDeselectAllButton() {
    QRV_TRY {
        m_list->clearSelection();
        m_ok->setEnabled(false);
        m_leaveOut->setEnabled(false);
    }
    QRV_CATCH("CRestoreDialog::OnDeselectAllButton()")
}

void CRestoreDialog::OnHelpButton() {
    QRV_TRY {
        Prompter().Tell(TrText("lgTitle_Restore_Passings"), TrText("lgLabel_Restore_Passings_Instructions"));
    }
    QRV_CATCH("CRestoreDialog::OnHelpButton()")
}

// Confirming the dialog by any way that ends in accept() takes the same path as the Restore
// button, so the check for a running run applies and OnOK decides whether the window closes.
void CRestoreDialog::accept() {
    QRVRunOutermost(
        "CRestoreDialog::accept()", [this] { OnOK(); }, ReportTo("Tarvex: error"));
}

// Asks the client for the active run anew, as it may have stopped since the rows were built. Of
// five selected passings with two made before the run, three are restored, the message gives the
// number 2, and the window stays open with its rows read again. With none left out it simply
// hides.
void CRestoreDialog::OnOK() {
    QRV_TRY {
        const CRun* active = m_client != nullptr ? m_client->GetActiveRun() : nullptr;
        if (active == nullptr || (active->GetFlags() & kRunFlagRunning) == 0) {
            Prompter().Tell(TrText("lgTitle_Restore_Passings"), TrText("lgLabel_No_Run_to_Restore"));
            return;
        }
        if (m_decoders != nullptr) {
            int leftOut = 0;
            // SelectedPassings finishes before the first RestorePassing call, so no row is looked
            // up while passings are being handed over, and leftOut is final after the loop.
            for (const CBasePassing* passing : SelectedPassings(&leftOut))
                m_decoders->RestorePassing(passing);
            m_decoders->Synchronize();
            if (leftOut != 0) {
                Prompter().Tell(TrText("lgTitle_Restore_Passings"),
                                CProgramContext::Translate("lgMsgGeneral_Restore_Passings_Not_In_Run",
                                                           leftOut, active->GetName()));
                UpdatePassings();
                return;
            }
        }
        hide();
    }
    QRV_CATCH("CRestoreDialog::OnOK()")
}

// Captures the client pointer and not the dialog, so the returned function does not depend on the
// dialog's lifetime. Rebuild and Find must get the same numbering, or rows would not match their
// passings.
CRestoreRows::NumberingOf CRestoreDialog::NumberingOf() const {
    CDMComm* decoders = m_decoders;
    return [decoders](const CBasePassing* passing) {
        return decoders != nullptr ? decoders->GetNumbering(passing) : CRestoreRows::kNoNumbering;
    };
}

// Goes from selected rows back to the passings offered now. A row whose passing is no longer
// offered is dropped silently, so the result can be shorter than the selection. Without
// madeBefore, passings made before the run are returned too, which lets Leave Out discard what
// Restore passes over.
std::vector<const CBasePassing*> CRestoreDialog::SelectedPassings(int* madeBefore) const {
    std::vector<const CBasePassing*> passings;
    if (m_decoders == nullptr)
        return passings;
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order for its rows, so they are sorted to hand the passings
    // over as listed.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const CRestoreRows::Row& chosen = m_rows.GetRow(static_cast<size_t>(row));
        // Made before the run being timed began: it belongs to another run or to none.
        if (madeBefore != nullptr && chosen.beforeRun) {
            ++*madeBefore;
            continue;
        }
        if (const CBasePassing* passing =
                CRestoreRows::Find(m_decoders->GetRestoredPassings(), chosen, NumberingOf()))
            passings.push_back(passing);
    }
    return passings;
}

// The question counts the passings found, not the rows selected: with four rows selected and one
// no longer offered, it asks about three. With none found nothing is asked. Once the last offered
// passing is gone the window hides itself.
void CRestoreDialog::OnLeaveOutButton() {
    QRV_TRY {
        const std::vector<const CBasePassing*> chosen = SelectedPassings();
        if (chosen.empty() || m_decoders == nullptr)
            return;
        if (!Prompter().AskYesNo(TrText("lgTitle_Restore_Passings"),
                                 CProgramContext::Translate("lgMsgGeneral_Leave_Out_Passings",
                                                            static_cast<int>(chosen.size())),
                                 true))
            return;
        m_decoders->DiscardPassings(chosen);
        UpdatePassings();
        if (m_rows.GetCount() == 0)
            hide();
    }
    QRV_CATCH("CRestoreDialog::OnLeaveOutButton()")
}

CLauncherPrompter& CRestoreDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}
