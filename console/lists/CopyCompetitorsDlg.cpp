/*
 * Lets the operator tick competitors of one result and copies them into a chosen group or run.
 * Initialize and SetSource store what the dialog works on and must come before OnInitDialog, which
 * fills the target box and connects the list. Clicks, tasks and the context menu then change
 * nothing but ticks held by the list. OK reads the shown ticked ids and the target's id, looks up
 * each competitor in the client again and passes it to one copy loop, which is synchronised once
 * at the end. Closing the dialog disconnects the list from its view.
 */
#include "console/lists/CopyCompetitorsDlg.h"

#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/lists/CopyCompetitorList.h"
#include "console/lists/ListPictures.h"
#include "console/lists/QuestionDialog.h"
#include "console/lists/TitleBand.h"
#include "console/resultcontrols/RMTreeModel.h"
#include "controls/DialogForm.h"
#include "controls/PngImage.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVIndentDelegate.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

// The tree's picture strip holds the target pictures: 2 a group, 4-12 the runs by state and kind.
constexpr DWORD kTargetPictures = 10087;
constexpr int kGroupPicture = 2;
// The drop-down shows runs this far right of their group headings, per step.
constexpr int kIndentPixels = 6;

// Runs parallel to kTaskCommands: entry n of both describes the same task. The commands must also
// stay consecutive in this order, because OnTask derives the marked item by subtraction;
// kTaskSelectEven, 30003, less 30000 gives item 3.
const char* const kTaskKeys[] = {"lgButton_SelectAll", "lgButton_DeselectAll", "lgButton_SelectQualified",
                                 "lgButton_SelectEven", "lgButton_SelectOdd"};
constexpr DWORD kTaskCommands[] = {
    CCopyCompetitorsDialog::kTaskSelectAll, CCopyCompetitorsDialog::kTaskDeselectAll,
    CCopyCompetitorsDialog::kTaskSelectQualified, CCopyCompetitorsDialog::kTaskSelectEven,
    CCopyCompetitorsDialog::kTaskSelectOdd};

using dialogform::Tr;

// Tests the top three bits for the pattern 001, so ids from 0x20000000 to 0x3FFFFFFF match, while
// 0x60000001 and 0x80000001 do not.
bool IsMergeID(DWORD id) {
    return (id & 0xE0000000) == 0x20000000;
}

// Byte by byte, a shorter name first on an equal common part.
int CompareNames(const std::string& a, const std::string& b) {
    // memcmp compares unsigned bytes, so the order is case-sensitive and independent of the
    // locale: "Z" sorts before "a". When the common part is equal the lengths decide, which puts
    // "Heat" before "Heat 2".
    const int common = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (common != 0)
        return common;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Formats a run's start for its entry in the target box. It returns an empty text when the time
// cannot be broken down or the result does not fit the buffer; the entry then begins with "[] ".
std::string StartText(DWORD start) {
    std::string format = CRMTreeModel::LocaleTimePrefix();
    // The tree's prefix ends in " - ".
    if (format.size() > 3)
        format.resize(format.size() - 3);
    const std::optional<std::tm> parts = recordtime::BreakDown(start);
    char text[64];
    if (!parts || std::strftime(text, sizeof(text), format.c_str(), &*parts) == 0)
        return {};
    return text;
}

}  // namespace

// Builds the widgets, layouts and connections only; the captions that need the look, the targets
// and the rows come in OnInitDialog. The target box gets a QStandardItemModel here because
// UpdateRuns casts the box's model to that type. Clicks and double clicks both lead to ToggleRow,
// so a quick second click also turns a tick over.
CCopyCompetitorsDialog::CCopyCompetitorsDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Copy_Competitors"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        resize(760, 540);

        const listband::STitleBand header = listband::MakeTitleBand(
            this, kIdTitle, "lgLabel_Copy_Competitors", kIdSubtitle, "lgLabel_Copy_Competitors_Special");
        QFrame* band = header.band;
        m_title = header.title;
        m_subtitle = header.subtitle;
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);

        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QString::number(kIdTasks));
        m_tasks->setFixedWidth(180);

        m_listGroup = new CQRVGroupCtrl(this);
        m_listGroup->setObjectName(QString::number(kIdListGroup));
        m_list = new CCopyCompetitorList(m_listGroup);
        m_list->setObjectName(QString::number(kIdList));
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* listLayout = new QVBoxLayout(m_listGroup);
        listLayout->setContentsMargins(8, m_listGroup->GetCaptionHeight() + 8, 8, 8);
        listLayout->addWidget(m_list);

        m_targetGroup = new CQRVGroupCtrl(this);
        m_targetGroup->setObjectName(QString::number(kIdTargetGroup));
        m_targets = new QComboBox(m_targetGroup);
        m_targets->setObjectName(QString::number(kIdTargets));
        m_targets->setModel(new QStandardItemModel(m_targets));
        m_targets->setItemDelegate(new CQRVIndentDelegate(kIndentPixels, m_targets));
        m_targets->setMaxVisibleItems(16);
        auto* targetLayout = new QVBoxLayout(m_targetGroup);
        targetLayout->setContentsMargins(8, m_targetGroup->GetCaptionHeight() + 8, 8, 8);
        targetLayout->addWidget(m_targets);

        m_reset = new QCheckBox(QStringLiteral("lgButton_ResetTxDuringCopy"), this);
        m_reset->setObjectName(QString::number(kIdResetTransponders));
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setObjectName(QStringLiteral("1"));
        m_ok->setDefault(true);
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        m_cancel->setAutoDefault(false);
        for (QPushButton* button : {m_ok, m_cancel})
            button->setMinimumWidth(90);

        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_reset);
        buttons->addStretch(1);
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        auto* right = new QVBoxLayout;
        right->setSpacing(10);
        right->addWidget(m_listGroup, 1);
        right->addWidget(m_targetGroup);
        right->addLayout(buttons);
        auto* body = new QHBoxLayout;
        body->setContentsMargins(10, 10, 10, 10);
        body->setSpacing(10);
        body->addWidget(m_tasks);
        body->addLayout(right, 1);
        auto* all = new QVBoxLayout(this);
        all->setContentsMargins(0, 0, 0, 0);
        all->setSpacing(0);
        all->addWidget(band);
        all->addWidget(line);
        all->addLayout(body, 1);

        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnTask(command); });
        connect(m_list, &QAbstractItemView::clicked, this,
                [this](const QModelIndex& item) { ToggleRow(item.row()); });
        connect(m_list, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& item) { ToggleRow(item.row()); });
        connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            CQRVMenu menu;
            menu.CreatePopupMenu();
            menu.AppendItem(Tr("lgMenu_Select"), MF_STRING, kMenuSelect);
            menu.AppendItem(Tr("lgMenu_Deselect"), MF_STRING, kMenuDeselect);
            const DWORD choice = menu.TrackPopupMenu(m_list->viewport()->mapToGlobal(at));
            // Any other result, such as the menu being dismissed, leaves the ticks alone.
            if (choice == kMenuSelect || choice == kMenuDeselect)
                TickHighlighted(choice == kMenuSelect);
        });
    }
    QRV_CATCH("CCopyCompetitorsDialog::CCopyCompetitorsDialog()")
}

// Covers a dialog destroyed without passing through done. The list is a child widget, which Qt
// deletes later, in the base destructor, so it can still be used here.
CCopyCompetitorsDialog::~CCopyCompetitorsDialog() {
    DisconnectCompetitors();
}

// Must run before OnInitDialog, which hands the look and the client on to the child controls. A
// null client is tolerated: the target box stays empty, the list is not connected and OK copies
// nothing.
void CCopyCompetitorsDialog::Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_launcher = launcher;
    }
    QRV_CATCH("CCopyCompetitorsDialog::Initialize()")
}

// Call it before the dialog opens: UpdateRuns filters by the event id, and ConnectCompetitors uses
// the other three values. Calling it later does not reconnect the list by itself.
void CCopyCompetitorsDialog::SetSource(DWORD eventId, DWORD sourceId, const std::string& viewName,
                                       const std::string& sortColumn) {
    m_eventId = eventId;
    m_sourceId = sourceId;
    m_viewName = viewName;
    m_sortColumn = sortColumn;
}

// May be called before the list is connected, since the ticks are held by id and wait for their
// rows.
void CCopyCompetitorsDialog::SetSelectedCompetitors(const std::vector<DWORD>& ids) {
    QRV_TRY {
        m_list->SetSelectedCompetitors(ids);
    }
    QRV_CATCH("CCopyCompetitorsDialog::SetSelectedCompetitors()")
}

// Lent questions take precedence. Otherwise the dialog's own are created at the first copy, when
// the look and the client are already set, and kept for later ones; they retain the client of that
// moment.
CCopyQuestions& CCopyCompetitorsDialog::Questions() {
    if (m_questions != nullptr)
        return *m_questions;
    if (!m_ownQuestions)
        m_ownQuestions = std::make_unique<CDialogCopyQuestions>(GetInterface(), m_client);
    return *m_ownQuestions;
}

// The order matters. The list needs the client before ConnectCompetitors, and the target pictures
// must be loaded before UpdateRuns, which copies them into the items as icons. Without a look only
// the two group captions are set. The tasks form the control's first group, which SetChecked
// addresses as group 0.
BOOL CCopyCompetitorsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        if (look != nullptr) {
            m_title->SetCustomFont(&look->GetBoldFont());
            if (look->GetBoldFont().IsCreated())
                m_title->setFont(look->GetBoldFont().GetFont());
            m_listGroup->Initialize(look, Tr("lgLabel_Select_Competitors_to_Copy"));
            m_targetGroup->Initialize(look, Tr("lgLabel_Select_a_Group_or_Run_to_Copy_to"));
        } else {
            m_listGroup->SetCaption(Tr("lgLabel_Select_Competitors_to_Copy"));
            m_targetGroup->SetCaption(Tr("lgLabel_Select_a_Group_or_Run_to_Copy_to"));
        }
        m_list->SetRMComm(m_client);
        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        ListPicture::MakeTickPictures(m_listImages);
        m_tasks->SetGroupImageList(&m_listImages);
        m_tasks->setEnabled(true);
        const int group = m_tasks->AddGroup(Tr("lgLabel_Copy_Tasks"));
        for (int task = 0; task < 5; ++task)
            m_tasks->AddItem(group, Tr(kTaskKeys[task]), kTaskCommands[task], ListPicture::kUnticked, 0, 1);
        CPngImage strip;
        if (strip.LoadResource(kTargetPictures))
            m_targetImages.Add(strip.GetDrawImage(), RGB(255, 0, 255));
        m_targets->setIconSize(QSize(16, 16));
        UpdateRuns();
        ConnectCompetitors();
        return true;
    }
    QRV_CATCH("CCopyCompetitorsDialog::OnInitDialog()")
}

// Rebuilds the box from the client's runs, so a previous choice is lost. At the end the current
// index is set to -1, because a combo box selects its first entry by itself when items are added;
// the operator therefore has to choose a target, and OK does nothing until then.
void CCopyCompetitorsDialog::UpdateRuns() {
    QRV_TRY {
        m_targets->clear();
        if (m_client == nullptr)
            return;
        struct Target {
            const CRun* run;
            const Cevent* group;
        };
        std::vector<Target> runs;
        for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext()) {
            // A run's event id names its group, and that group's parent must be the dialog's
            // event. Runs in groups further down are left out.
            const Cevent* group = m_client->EventFind(run->GetEventID());
            // The test against QRV_NO_ID keeps an unset event from matching groups that have no
            // parent. Deleted runs are skipped as well.
            if (group != nullptr && group->GetParentEventID() == m_eventId && m_eventId != QRV_NO_ID &&
                (run->GetFlags() & kRunFlagDeleted) == 0)
                runs.push_back({run, group});
        }
        std::stable_sort(runs.begin(), runs.end(), [](const Target& a, const Target& b) {
            // Sorting by group name first brings a group's runs together below its heading; within
            // the group the start time decides, then the run's name. The sort is stable, so
            // complete ties keep the client's order.
            if (const int byGroup = CompareNames(a.group->GetName(), b.group->GetName()); byGroup != 0)
                return byGroup < 0;
            if (a.run->GetDate() != b.run->GetDate())
                return a.run->GetDate() < b.run->GetDate();
            return CompareNames(a.run->GetName(), b.run->GetName()) < 0;
        });
        auto* model = static_cast<QStandardItemModel*>(m_targets->model());
        const auto add = [&](const std::string& text, int picture, int indent, DWORD id) {
            auto* item = new QStandardItem(ToQString(text));
            // The bounds check covers a picture strip that failed to load or a run picture outside
            // it; the entry then has text but no icon.
            if (picture >= 0 && picture < m_targetImages.GetImageCount())
                item->setIcon(QIcon(QPixmap::fromImage(m_targetImages.GetImage(picture))));
            item->setData(indent, CQRVIndentDelegate::kIndentRole);
            // Stored as an unsigned int, the same type that SelectTarget searches for and
            // CopyCompetitors reads back.
            item->setData(static_cast<uint>(id), Qt::UserRole);
            model->appendRow(item);
        };
        DWORD previousGroup = QRV_NO_ID;
        for (const Target& target : runs) {
            // A heading is added whenever the group changes. Runs A1, A2, B1 give the entries A,
            // A1, A2, B, B1; a group without a run that passed the filter gets no heading.
            if (target.group->GetID() != previousGroup) {
                add(target.group->GetName(), kGroupPicture, 0, target.group->GetID());
                previousGroup = target.group->GetID();
            }
            // Indent step 3 at 6 pixels a step puts the runs 18 pixels to the right of their
            // heading.
            add("[" + StartText(target.run->GetDate()) + "] " + target.run->GetName(),
                CRMTreeModel::RunImage(target.run->GetFlags(), target.run->GetRunType()), 3,
                target.run->GetID());
        }
        m_targets->setCurrentIndex(-1);
    }
    QRV_CATCH("CCopyCompetitorsDialog::UpdateRuns()")
}

// When the id is not among the entries, the current choice stays as it is.
bool CCopyCompetitorsDialog::SelectTarget(DWORD id) {
    const int index = m_targets->findData(static_cast<uint>(id), Qt::UserRole);
    if (index < 0)
        return false;
    m_targets->setCurrentIndex(index);
    return true;
}

// Connects only when the source id is known to the client as a run, a group or a merge; otherwise
// the list stays without a view. The columns are added either way. An empty sort column leaves the
// list's own sorting in place.
void CCopyCompetitorsDialog::ConnectCompetitors() {
    QRV_TRY {
        if (m_client != nullptr &&
            (m_client->RunFind(m_sourceId) != nullptr || m_client->EventFind(m_sourceId) != nullptr ||
             m_client->MergeFind(m_sourceId) != nullptr))
            m_list->Connect(m_viewName, 0, CParameters("UniqueID", m_sourceId), 0);
        m_list->AddColumnIndex("lgHeader_Pos", false);
        m_list->AddColumnIndex("lgHeader_No", false);
        m_list->AddColumnIndex("lgHeader_Name", false);
        m_list->AddColumnIndex("lgHeader_Class", true);
        m_list->AddColumnIndex("lgHeader_Qualified", true);
        if (!m_sortColumn.empty())
            m_list->SetSortColumn(m_sortColumn, 1);
    }
    QRV_CATCH("CCopyCompetitorsDialog::ConnectCompetitors()")
}

// Tests for a view first, because both done and the destructor call this and the list may never
// have been connected.
void CCopyCompetitorsDialog::DisconnectCompetitors() {
    QRV_TRY {
        if (m_list->GetView() != nullptr)
            m_list->Disconnect();
    }
    QRV_CATCH("CCopyCompetitorsDialog::DisconnectCompetitors()")
}

// Qt routes accept and reject through done, so OK, Cancel and the close button all pass here. On
// OK the rows have already been read, because OnOK copies before it accepts.
void CCopyCompetitorsDialog::done(int result) {
    DisconnectCompetitors();
    CQRVDialog::done(result);
}

// Updates the marks without running a task. An index that matches no task, such as -1, clears all
// five.
void CCopyCompetitorsDialog::SetChecked(int index) {
    QRV_TRY {
        m_checked = index;
        for (int task = 0; task < 5; ++task)
            m_tasks->SetItemState(0, task, task == index ? ListPicture::kTicked : ListPicture::kUnticked,
                                  task == index ? 1 : 0);
    }
    QRV_CATCH("CCopyCompetitorsDialog::SetChecked()")
}

void CCopyCompetitorsDialog::OnTask(DWORD command) {
    QRV_TRY {
        switch (command) {
            case kTaskSelectAll:
                m_list->SelectAll();
                break;
            case kTaskDeselectAll:
                m_list->DeselectAll();
                break;
            case kTaskSelectQualified:
                m_list->SelectQualified();
                break;
            case kTaskSelectEven:
                m_list->SelectEven();
                break;
            case kTaskSelectOdd:
                m_list->SelectOdd();
                break;
            // An unknown command has to leave before the subtraction below, which would otherwise
            // turn it into a meaningless task index and wipe the current mark.
            default:
                return;
        }
        SetChecked(static_cast<int>(command - kTaskSelectAll));
    }
    QRV_CATCH("CCopyCompetitorsDialog::OnTask()")
}

// Any value other than 0 counts as ticked and becomes 0; 0 becomes 1. The task mark is removed, as
// the ticks no longer have to match what the last task produced.
void CCopyCompetitorsDialog::ToggleRow(int item) {
    QRV_TRY {
        const DWORD id = m_list->RowGetID(item);
        if (item < 0 || id == QRV_NO_ID)
            return;
        m_list->SetCompetitorSelected(id, m_list->IsCompetitorSelected(id) != 0 ? 0 : 1);
        SetChecked(-1);
    }
    QRV_CATCH("CCopyCompetitorsDialog::ToggleRow()")
}

void CCopyCompetitorsDialog::TickHighlighted(bool tick) {
    QRV_TRY {
        for (const QModelIndex& row : m_list->selectionModel()->selectedRows()) {
            const DWORD id = m_list->RowGetID(row.row());
            // Rows without an id are passed over, so no tick is stored under QRV_NO_ID.
            if (id != QRV_NO_ID)
                m_list->SetCompetitorSelected(id, tick ? 1 : 0);
        }
        m_list->viewport()->repaint();
    }
    QRV_CATCH("CCopyCompetitorsDialog::TickHighlighted()")
}

// A false result, for instance with no target chosen, keeps the dialog open with its ticks
// unchanged.
void CCopyCompetitorsDialog::OnOK() {
    QRV_TRY {
        if (CopyCompetitors())
            accept();
    }
    QRV_CATCH("CCopyCompetitorsDialog::OnOK()")
}

// False means that nothing was attempted. Once a target is known the result is true, even when no
// row is ticked, a competitor has vanished or the operator cancels. Ticked ids without a shown row
// are not copied. The last argument of the loop is the inverse of the reset box: checked means the
// transponders are not taken along.
BOOL CCopyCompetitorsDialog::CopyCompetitors() {
    QRV_TRY {
        if (m_targets->currentIndex() < 0 || m_client == nullptr)
            return false;
        const DWORD target = m_targets->currentData(Qt::UserRole).toUInt();
        if (target == kNoTarget)
            return false;
        // Ids only: the questions run event loops in which the view and the mirror may change.
        std::vector<DWORD> ticked;
        for (DWORD id : m_list->GetShownIDs())
            if (m_list->IsCompetitorSelected(id) != 0)
                ticked.push_back(id);
        CCompetitorCopyLoop loop(*m_client, Questions(), target, !m_reset->isChecked());
        for (DWORD id : ticked) {
            // Looked up afresh on each pass, because the questions asked for the previous
            // competitor may have let the client's data change; a pointer fetched before the loop
            // could be stale by now.
            const CBaseCompetitor* source = nullptr;
            // A merge holds its competitors as rows, so the row's totals cell serves as the
            // source. For runs and groups the client finds the competitor by source id and
            // competitor id.
            if (IsMergeID(m_sourceId)) {
                const CMerge* merge = m_client->MergeFind(m_sourceId);
                const CBaseMergeRow* row = merge != nullptr ? merge->MergeRowFind(id) : nullptr;
                source = row != nullptr ? &row->GetTotalsCell() : nullptr;
            } else {
                source = m_client->CompetitorFind(m_sourceId, id);
            }
            // A competitor that has gone since the ids were collected is skipped, and the
            // remaining ones are still copied.
            if (source == nullptr)
                continue;
            loop.Copy(*source);
            // Leaves the loop but not the method: the synchronisation after it still sends what
            // was handled before the cancel.
            if (loop.IsCancelled())
                break;
        }
        loop.Synchronize();
        return true;
    }
    QRV_CATCH("CCopyCompetitorsDialog::CopyCompetitors()")
}
