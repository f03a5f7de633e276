/*
 * Turns the competitors of the database into a list of class names with counts and reports the
 * chosen names to the owner window. A change in the database reaches OnNotify, which only starts
 * timers; the rebuild timer ends in UpdateClasses, which counts anew and swaps the rows through
 * the model, and the choice timer ends in UpdateSelectedCompetitors. Selection changes by the user
 * join the same choice timer. The model holds no rows of its own but reads m_classes of the
 * control, so both share one state. Initialize has to run before ConnectClasses, since the latter
 * needs the client and the timers.
 */
#include "console/lists/ClassListCtrl.h"

#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cstring>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "console/setup/SetupLaunch.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// Byte order, a shorter name first on an equal common part.
struct ByBytes {
    // The common part alone decides when it differs; otherwise the length does. "H21" against
    // "H21E" compares three equal bytes, then 3 < 4 puts "H21" first. An empty name has a common
    // part of length 0 and so precedes every other name.
    bool operator()(const std::string& a, const std::string& b) const {
        const int common = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        return common != 0 ? common < 0 : a.size() < b.size();
    }
};

}  // namespace

// ---- timers -------------------------------------------------------------------------------------

CQtListTimers::CQtListTimers() = default;
// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete QTimer type, which the header only declares forward.
CQtListTimers::~CQtListTimers() = default;

// The QTimer of an id is created at its first start and then reused. Starting it while it runs
// discards the time already waited, which is what folds a burst of changes into one call.
void CQtListTimers::Start(unsigned id, int milliseconds, std::function<void()> fire) {
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
    }
    // The earlier callback has to go first. Without this each start would add one more connection,
    // and a single timeout would run all the callbacks collected so far.
    timer->disconnect();
    QObject::connect(timer.get(), &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer->start(milliseconds);
}

// Stops the timer but keeps it in the map for the next Start; an id that was never started is
// ignored.
void CQtListTimers::Kill(unsigned id) {
    if (auto found = m_timers.find(id); found != m_timers.end())
        found->second->stop();
}

// ---- CClassList ---------------------------------------------------------------------------------

std::vector<CClassEntry> CClassList::Count(Cevent& database) {
    QRV_TRY {
        std::map<std::string, int, ByBytes> counts;
        CCompetitorContainer* competitors = database.GetCompetitorContainer();
        if (competitors == nullptr)
            return {};
        for (const CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = competitors->CompetitorGetNext()) {
            // Skipped before the map is touched, so a class that has only such competitors gets no
            // entry at all.
            if ((competitor->GetFlags() & 0x01) != 0)
                continue;
            // The index operator creates the entry with 0 even when nothing is added, which is how
            // a placeholder makes its class appear. A class with one placeholder and two other
            // competitors ends with 0 + 1 + 1 = 2.
            counts[competitor->GetClass()] += competitor->GetLastName() == kPlaceholder ? 0 : 1;
        }
        std::vector<CClassEntry> entries;
        entries.reserve(counts.size());
        for (const auto& [name, count] : counts)
            entries.push_back({name, count});
        return entries;
    }
    QRV_CATCH("CClassList::Count()")
}

// Compares the stored name, not the displayed text, so an empty name finds the entry of the
// competitors without a class.
int CClassList::Find(const std::string& name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Order does not matter: with A and B picked, the names B, A are no change, while A, C are one
// because C is not found. Testing in one direction is enough because the sizes are equal and the
// names, taken from the keys of a map, do not repeat.
bool CClassList::TakeChoice(const std::vector<std::string>& names) {
    bool changed = names.size() != m_picked.size();
    for (const std::string& name : names)
        changed = changed || std::find(m_picked.begin(), m_picked.end(), name) == m_picked.end();
    if (changed)
        m_picked = names;
    return changed;
}

// ---- the item model -----------------------------------------------------------------------------

class CClassListCtrl::CModel : public QAbstractTableModel {
public:
    // The list is the model's QObject parent and so deletes it. The model reads the entries and
    // pictures through this reference each time the view asks.
    explicit CModel(CClassListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}

    // A valid parent is a table cell, and cells have no children, so the answer there is 0.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_list.m_classes.GetEntries().size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& entries = m_list.m_classes.GetEntries();
        if (!index.isValid() || index.row() >= static_cast<int>(entries.size()))
            return {};
        const CClassEntry& entry = entries[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            if (index.column() == 1)
                return QString::number(entry.count);
            // Only the display replaces the empty name. The entry keeps it empty, so that
            // searching, editing and dropping still work with the real class value.
            return ToQString(entry.name.empty() ? CProgramContext::Translate("lgLabel_Class_None")
                                                : entry.name);
        }
        if (role == Qt::DecorationRole && index.column() == 0 && m_list.m_client != nullptr &&
            m_list.m_classPictures != nullptr) {
            const int picture = m_list.m_client->CompetitorGetClassImage(entry.name);
            // The client's picture number is checked against the list before use; a number outside
            // it leaves the row without a picture.
            if (picture >= 0 && picture < m_list.m_classPictures->GetImageCount())
                return m_list.m_classPictures->GetImage(picture);
        }
        return {};
    }
    // The count column gets an empty title; the base class would show a column number instead.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? ToQString(CProgramContext::Translate("lgHeader_Class")) : QString();
    }
    // The entries must change between begin and end, so that the view does not read rows from a
    // half-changed model. The reset also clears the selection without a selectionChanged signal,
    // so a caller that wants to keep the choice must save it first.
    void Reset(std::vector<CClassEntry> entries) {
        beginResetModel();
        m_list.m_classes.SetEntries(std::move(entries));
        endResetModel();
    }

private:
    CClassListCtrl& m_list;
};

// ---- CClassListCtrl -----------------------------------------------------------------------------

CClassListCtrl::CClassListCtrl(QWidget* parent) : CQRVListCtrl(parent) {
    // The connection has to follow setModel, because setModel gives the view a new selection
    // model; one made earlier would listen to the wrong object.
    QRV_TRY {
        m_dropTarget = true;
        m_model = new CModel(*this);
        setModel(m_model);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        ListPicture::MakeMenuPictures(m_menuPictures);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_owner != nullptr)
                m_owner->ClearSearchMark();
            // Delayed so that a selection built up in several steps, such as a range or a
            // Ctrl-click series, reaches the owner as one choice.
            StartChoiceCheck(kClickChoiceDelay);
        });
    }
    QRV_CATCH("CClassListCtrl::CClassListCtrl()")
}

CClassListCtrl::~CClassListCtrl() {
    QRVRunOutermost(
        "CClassListCtrl::~CClassListCtrl()",
        [this] {
            // The pending callbacks hold a pointer to this list, and lent timers can outlive it,
            // so they are stopped before the list goes.
            if (m_timers != nullptr) {
                m_timers->Kill(kRebuildTimer);
                m_timers->Kill(kChoiceTimer);
            }
            // The database would otherwise keep a destroyed observer.
            if (m_database != nullptr)
                Detach(m_database);
        },
        ReportTo("The class list did not leave the database"));
}

void CClassListCtrl::Initialize(CRMComm* client, CQRVInterface* look, CClassListOwner* owner,
                                CLauncher* launcher, const CQRVImageList* classPictures,
                                CListTimers* timers) {
    QRV_TRY {
        m_client = client;
        m_look = look;
        m_owner = owner;
        m_launcher = launcher;
        m_classPictures = classPictures;
        if (timers == nullptr) {
            // Kept in a member so that these timers live as long as the list; m_timers points to
            // them exactly as it would to lent ones.
            m_ownTimers = std::make_unique<CQtListTimers>();
            timers = m_ownTimers.get();
        }
        m_timers = timers;
        SetEmptyText(CProgramContext::Translate("lgHeader_No_Classes_Available"));
        header()->resizeSection(0, 155);
        header()->resizeSection(1, 35);
    }
    QRV_CATCH("CClassListCtrl::Initialize()")
}

// Chosen at each call, so SetPrompter takes effect at any time and null returns to the message
// boxes.
CLauncherPrompter& CClassListCtrl::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// Leaves the previous database before looking it up again, so that the list is not attached twice.
// The first count also goes through the timer: the rows are not there yet when this returns, but
// after kRebuildDelay.
void CClassListCtrl::ConnectClasses() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        if (m_database != nullptr)
            Detach(m_database);
        m_database = m_client->EventFind(kDatabaseID);
        if (m_database == nullptr)
            return;
        Attach(m_database);
        m_timers->Start(kRebuildTimer, kRebuildDelay, [this] { UpdateClasses(); });
    }
    QRV_CATCH("CClassListCtrl::ConnectClasses()")
}

// The choice timer is stopped so that a waiting check does not report the emptied selection. The
// reset itself raises no selection signal, so the owner hears nothing of this.
void CClassListCtrl::DisconnectClasses() {
    QRV_TRY {
        if (m_database != nullptr)
            Detach(m_database);
        m_database = nullptr;
        if (m_timers != nullptr) {
            m_timers->Kill(kRebuildTimer);
            m_timers->Kill(kChoiceTimer);
        }
        m_model->Reset({});
    }
    QRV_CATCH("CClassListCtrl::DisconnectClasses()")
}

// The subject is going away, so the pointer is only forgotten and not detached. A rebuild still
// waiting then finds m_database null and returns. The cast makes both sides the same base pointer
// before they are compared.
void CClassListCtrl::OnSubjectRemoved(CCompetitorsSubject* subject) {
    if (m_database != nullptr && subject == static_cast<CCompetitorsSubject*>(m_database))
        m_database = nullptr;
}

// The rebuild is due before the choice check, so the check sees the new rows. With changes at 0
// and 150 ms, the rebuild runs at 350 ms and the check at 650 ms. The kind of change makes no
// difference, since the classes are counted from scratch.
void CClassListCtrl::OnNotify(ENotifyKind /*kind*/, CCompetitorsSubject* subject) {
    QRV_TRY {
        if (m_database == nullptr || subject != static_cast<CCompetitorsSubject*>(m_database))
            return;
        m_timers->Start(kRebuildTimer, kRebuildDelay, [this] { UpdateClasses(); });
        m_timers->Start(kChoiceTimer, kChangeChoiceDelay, [this] { UpdateSelectedCompetitors(); });
    }
    QRV_CATCH("CClassListCtrl::OnNotify()")
}

// Uses the same timer as OnNotify, so the latest start sets the time of the one check. The null
// test covers selection changes before Initialize.
void CClassListCtrl::StartChoiceCheck(int delay) {
    if (m_timers != nullptr)
        m_timers->Start(kChoiceTimer, delay, [this] { UpdateSelectedCompetitors(); });
}

// The chosen names are read before the reset clears the selection. If B is chosen in A, B, C and A
// goes away, B is found at 0 and selected there. The signals are blocked meanwhile, because
// restoring the choice is no user action and must neither clear the search mark nor start a choice
// check. The kill makes a direct call replace a waiting rebuild.
void CClassListCtrl::UpdateClasses() {
    QRV_TRY {
        m_timers->Kill(kRebuildTimer);
        if (m_database == nullptr)
            return;
        ++m_rebuilds;
        const std::vector<std::string> chosen = GetSelectedNames();
        setUpdatesEnabled(false);
        const QSignalBlocker quiet(selectionModel());
        m_model->Reset(CClassList::Count(*m_database));
        // The choice follows the names, wherever they now stand.
        QItemSelection selection;
        for (const std::string& name : chosen)
            if (const int item = m_classes.Find(name); item >= 0)
                selection.select(m_model->index(item, 0), m_model->index(item, 1));
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        setUpdatesEnabled(true);
        viewport()->update();
    }
    QRV_CATCH("CClassListCtrl::UpdateClasses()")
}

std::vector<std::string> CClassListCtrl::GetSelectedNames() const {
    std::vector<int> items;
    // A row is reported here only when all its columns are selected, which is why UpdateClasses
    // selects from column 0 to column 1.
    for (const QModelIndex& row : selectionModel()->selectedRows())
        items.push_back(row.row());
    // The selection model gives the rows in the order of its ranges; sorting turns that into item
    // order, on which the first name in OnEditClass depends.
    std::sort(items.begin(), items.end());
    std::vector<std::string> names;
    const auto& entries = m_classes.GetEntries();
    for (int item : items)
        if (item >= 0 && item < static_cast<int>(entries.size()))
            names.push_back(entries[static_cast<std::size_t>(item)].name);
    return names;
}

// TakeChoice stands first in the condition so that the choice is recorded even without an owner.
// It is also recorded before the owner is called, so a check made from within that call finds no
// change.
void CClassListCtrl::UpdateSelectedCompetitors() {
    QRV_TRY {
        m_timers->Kill(kChoiceTimer);
        const std::vector<std::string> names = GetSelectedNames();
        if (m_classes.TakeChoice(names) && m_owner != nullptr)
            m_owner->OnClassesSelected(names);
    }
    QRV_CATCH("CClassListCtrl::UpdateSelectedCompetitors()")
}

void CClassListCtrl::SelectAllRows(bool select) {
    QRV_TRY {
        if (select)
            selectAll();
        else
            clearSelection();
    }
    QRV_CATCH("CClassListCtrl::SelectAllRows()")
}

// ---- menu and commands --------------------------------------------------------------------------

std::vector<CTreeMenuEntry> CClassListCtrl::GetContextMenu() const {
    // The number of chosen classes decides texts and graying: with none, only adding is enabled;
    // with one, both other texts carry its name; with several, modifying is gray and deleting
    // speaks of classes.
    QRV_TRY {
        const std::vector<std::string> names = GetSelectedNames();
        auto translate = [](const char* key) { return CProgramContext::Translate(key); };
        std::string modify = translate("lgMenu_Modify_Class");
        std::string remove = CProgramContext::Translate("lgMenu_Delete_Class", translate("lgLabel_Class"));
        if (names.size() == 1) {
            modify = CProgramContext::Translate("lgMenu_Modify", MenuName(names.front()));
            remove = translate("lgMenu_Delete") + " " + MenuName(names.front());
        } else if (names.size() > 1) {
            remove = translate("lgMenu_Delete_Classes");
        }
        return {CTreeMenuEntry{translate("lgLabel_Add_a_New_Class"), kAddClass, ListPicture::kMenuAdd, false,
                               false},
                CTreeMenuEntry{modify, kEditClass, ListPicture::kMenuModify, names.size() != 1, true},
                CTreeMenuEntry{remove, kDeleteClass, ListPicture::kMenuDelete, names.empty(), false}};
    }
    QRV_CATCH("CClassListCtrl::GetContextMenu()")
}

void CClassListCtrl::ShowContextMenu(QPoint screenPoint) {
    QRV_TRY {
        CheckPoint(screenPoint);
        StartChoiceCheck(kClickChoiceDelay);
        if (m_owner != nullptr)
            m_owner->ClearSearchMark();
        CQRVMenu menu;
        menu.CreatePopupMenu();
        for (const CTreeMenuEntry& entry : GetContextMenu()) {
            menu.AppendItem(ToQString(entry.text), entry.grayed ? MF_GRAYED : MF_STRING, entry.command,
                            &m_menuPictures, entry.picture);
            // The entry was just appended, so its position is the item count minus one.
            if (entry.isDefault)
                menu.GetPopup()->setDefaultAction(menu.GetItemAction(menu.GetMenuItemCount() - 1));
        }
        const DWORD command = menu.TrackPopupMenu(screenPoint);
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CClassListCtrl::ShowContextMenu()")
}

// Menu and keyboard commands end in the same handlers. A keyboard command does not pass the
// graying of the menu, so the handlers test the selection themselves.
void CClassListCtrl::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace CompetitorCommand;
        switch (command) {
            case kAddClass:
            case kAccelAdd:
                OnAddClass();
                break;
            case kEditClass:
            case kAccelEdit:
                OnEditClass();
                break;
            case kDeleteClass:
            case kAccelDelete:
                OnDeleteClass();
                break;
            case kSelectAll:
            case kAccelSelectAll:
                SelectAllRows(true);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CClassListCtrl::OnCommand()")
}

void CClassListCtrl::OnAddClass() {
    QRV_TRY {
        if (m_launcher != nullptr)
            setuplaunch::AddClass(*m_launcher, kDatabaseID, const_cast<CQRVImageList*>(m_classPictures));
    }
    QRV_CATCH("CClassListCtrl::OnAddClass()")
}

// With several classes chosen, which a key or a double click allows, the first in item order is
// edited. The entry without a class passes an empty name.
void CClassListCtrl::OnEditClass() {
    QRV_TRY {
        const std::vector<std::string> names = GetSelectedNames();
        if (m_launcher != nullptr && !names.empty())
            setuplaunch::EditClass(*m_launcher, names.front(), kDatabaseID,
                                   const_cast<CQRVImageList*>(m_classPictures));
    }
    QRV_CATCH("CClassListCtrl::OnEditClass()")
}

// A class exists only through the competitors that carry it, so deleting one means removing those
// competitors, placeholders included. The ids are collected first, because removing during the
// walk would change the container being walked. The names are taken before the question, so the
// answer applies to the classes chosen then. One synchronisation follows all removals.
void CClassListCtrl::OnDeleteClass() {
    QRV_TRY {
        const std::vector<std::string> names = GetSelectedNames();
        if (m_client == nullptr || names.empty())
            return;
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Class_Delete"),
                                 CProgramContext::Translate("lgMsgGeneral_Delete_the_selected_classes"),
                                 false))
            return;
        // The database is looked up again: the question ran an event loop.
        Cevent* database = m_client->EventFind(kDatabaseID);
        CCompetitorContainer* competitors =
            database != nullptr ? database->GetCompetitorContainer() : nullptr;
        if (competitors == nullptr)
            return;
        std::vector<DWORD> removed;
        for (const CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = competitors->CompetitorGetNext())
            if (std::find(names.begin(), names.end(), competitor->GetClass()) != names.end())
                removed.push_back(competitor->GetID());
        for (DWORD id : removed)
            m_client->CompetitorRemove(kDatabaseID, id);
        SelectAllRows(false);
        m_client->Synchronize();
    }
    QRV_CATCH("CClassListCtrl::OnDeleteClass()")
}

// The keypad modifier is masked out so that a keypad key matches the same accelerator as its
// ordinary counterpart. Keys without a command go to the base class, which keeps the arrow keys
// and other navigation working.
void CClassListCtrl::keyPressEvent(QKeyEvent* event) {
    QRV_TRY {
        const DWORD command = CompetitorListRules::AcceleratorCommand(
            event->key(), static_cast<unsigned>((event->modifiers() & ~Qt::KeypadModifier).toInt()));
        if (command == 0) {
            CQRVListCtrl::keyPressEvent(event);
            return;
        }
        event->accept();
        OnCommand(command);
    }
    QRV_CATCH("CClassListCtrl::keyPressEvent()")
}

void CClassListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A menu opened from the keyboard has no mouse position; (-1, -1) marks that for
    // ShowContextMenu.
    ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
}

void CClassListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CQRVListCtrl::mouseDoubleClickEvent(event);
    event->accept();
    OnEditClass();
}

// ---- drops --------------------------------------------------------------------------------------

BOOL CClassListCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    // Only the owner's database list may drop here. Null is tested separately, since a null source
    // would otherwise equal a missing database list and be accepted.
    QRV_TRY {
        if (m_owner == nullptr || source == nullptr || source != m_owner->GetDatabaseList()) {
            viewport()->setCursor(Qt::ForbiddenCursor);
            return false;
        }
        viewport()->setCursor(Qt::ArrowCursor);
        return CQRVListCtrl::OnDragOver(source, screenPoint);
    }
    QRV_CATCH("CClassListCtrl::OnDragOver()")
}

// The drop item is read before the base class handles the drop. Dropping on the entry without a
// class gives the competitors an empty class name. The counts are not touched here; they follow
// with a rebuild.
void CClassListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        CDatabaseCompetitorListCtrl* database = m_owner != nullptr ? m_owner->GetDatabaseList() : nullptr;
        const int target = GetDropItem();
        const auto& entries = m_classes.GetEntries();
        if (database != nullptr && source == database && m_client != nullptr && target >= 0 &&
            target < static_cast<int>(entries.size())) {
            // A copy, so that the name does not depend on the entries, which a rebuild replaces.
            const std::string name = entries[static_cast<std::size_t>(target)].name;
            // A competitor for which the client gives no modifiable copy is skipped, and the
            // others still move. The changes are sent together by the one synchronisation below.
            for (DWORD id : database->GetSelectedIDs())
                if (CModifyCompetitor* copy = m_client->CompetitorGetModify(kDatabaseID, id))
                    copy->SetClass(name);
            m_client->Synchronize();
            CQRVListCtrl::OnDrop(source);
            viewport()->repaint();
            database->SelectAllRows(false);
            return;
        }
        CQRVListCtrl::OnDrop(source);
    }
    QRV_CATCH("CClassListCtrl::OnDrop()")
}
