/*
 * Mirrors the client's tracks, events, runs and merges as a tree of nodes, each owned by its
 * parent's child list and found by id through m_items. Observer notifications arrive in the
 * OnNotify overloads, which lead to an update or removal of one item or to a complete refill in
 * UpdateAll. The update methods decide whether and under which parent a record is shown, then
 * insert, change or move its node and sort the siblings. During a refill m_filling silences the
 * row signals and collects requests to expand and select, which are carried out once the model
 * reset has ended. A selection asked for an item not yet there waits in a pending id. Renames go
 * the other way: they change a copy of the client's record, and the item follows when the change
 * is notified.
 */
#include "console/resultcontrols/RMTreeModel.h"

#include <langinfo.h>
#include <locale.h>

#include <QtGui/QFont>
#include <QtGui/QImage>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "client/RMComm.h"
#include "controls/QRVColor.h"
#include "controls/QRVImageList.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "datamodel/Track.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

// The kind of a record is read from the top bits of its id, and the highest set bit decides:
// 0xC0000001 is an event although the run bit is set too. An id with none of the three bits is
// taken as a track.
constexpr DWORD kEventBit = 0x80000000;
constexpr DWORD kRunBit = 0x40000000;
constexpr DWORD kMergeBit = 0x20000000;
constexpr BYTE kDeletedFlag = 0x01;

bool IsEvent(DWORD id) {
    return (id & kEventBit) != 0;
}
bool IsRun(DWORD id) {
    return !IsEvent(id) && (id & kRunBit) != 0;
}
bool IsMerge(DWORD id) {
    return !IsEvent(id) && !IsRun(id) && (id & kMergeBit) != 0;
}

// Tracks and events share the first rank: a tree never holds both as siblings but in odd
// layouts, and then they go by name alike.
int RankOf(DWORD id) {
    // Among siblings, events therefore come first, then runs, then merges.
    return IsRun(id) ? 1 : IsMerge(id) ? 2 : 0;
}

// Byte order depends on neither locale nor letter case rules: "Zulu" comes before "alpha", because
// 'Z' is 0x5A and 'a' is 0x61.
int CompareBytes(const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str());
}

// Compared instead of subtracted, because the ids are unsigned: 0x80000001 - 1 gives 0x80000000,
// which as an int would be negative and put the larger id first.
int CompareIds(DWORD a, DWORD b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

CRMTreeModel::CRMTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    // The root is the invisible top of the tree. It is never entered in m_items, so Find cannot
    // return it.
    m_root.id = QRV_NO_ID;
}

CRMTreeModel::~CRMTreeModel() = default;

// Only stores the switches. Items already in the tree stay as they are until the next update or
// refill reads the new values.
void CRMTreeModel::Initialize(bool showTracks, bool allowLabelEditing, bool expandOnInsert) {
    m_showTracks = showTracks;
    m_labelEditing = allowLabelEditing;
    m_expandOnInsert = expandOnInsert;
}

// Takes effect for records handled from now on; a refill is needed to add or drop the items
// already decided.
void CRMTreeModel::Show(bool showMerges, bool showRuns) {
    m_showMerges = showMerges;
    m_showRuns = showRuns;
}

// Without a client only the switch is stored. The tree is filled after the observers are attached,
// from the records the client holds at that time.
void CRMTreeModel::Connect(bool showAllEvents) {
    QRV_TRY {
        m_showAllEvents = showAllEvents;
        if (m_client == nullptr)
            return;
        CData* data = m_client->GetBaseDataComm();
        CTracksObserver::Attach(data);
        CEventsObserver::Attach(data);
        CRunsObserver::Attach(data);
        CMergesObserver::Attach(data);
        UpdateAll();
    }
    QRV_CATCH("CRMTreeModel::Connect()")
}

// With all events off, PlaceUnder puts the records of this event at the top of the tree. A
// selection still waiting for another event is dropped, while a waiting run or merge is kept for
// the refill.
void CRMTreeModel::SetEventID(DWORD eventId, bool showEvents) {
    QRV_TRY {
        m_showAllEvents = false;
        m_chosenEvent = eventId;
        m_pendingEvent = QRV_NO_ID;
        m_showEvents = showEvents;
        UpdateAll();
    }
    QRV_CATCH("CRMTreeModel::SetEventID()")
}

// The map holds plain pointers into the nodes, so both must be emptied together. Callers wrap this
// in a model reset, since no row signals are sent.
void CRMTreeModel::Empty() {
    m_items.clear();
    m_root.children.clear();
}

void CRMTreeModel::Disconnect() {
    QRV_TRY {
        beginResetModel();
        Empty();
        endResetModel();
    }
    QRV_CATCH("CRMTreeModel::Disconnect()")
}

// Builds the whole tree anew inside one model reset. The earlier value of m_updating is put back
// at the end, so a refill within a larger update does not end that update. Check marks survive
// because they are kept by id outside the nodes; the operator's selection is not taken over, only
// a pending one is.
void CRMTreeModel::UpdateAll() {
    QRV_TRY {
        const bool updating = m_updating;
        m_updating = true;
        beginResetModel();
        Empty();
        m_filling = true;
        m_fillExpand.clear();
        m_fillSelect = QRV_NO_ID;
        if (m_client != nullptr) {
            // Parents must come before children, because an item whose parent is not found is not
            // inserted: tracks, then events, then runs and merges. Records flagged as deleted are
            // passed over, and sorting waits for one pass over the finished tree.
            for (CTrack* track = m_client->TrackGetHead(); track != nullptr; track = m_client->TrackGetNext())
                if ((track->GetFlags() & kDeletedFlag) == 0)
                    UpdateTrack(track, false);
            for (Cevent* event = m_client->EventGetHead(); event != nullptr; event = m_client->EventGetNext())
                if ((event->GetFlags() & kDeletedFlag) == 0)
                    UpdateEvent(event, false);
            for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext())
                if ((run->GetFlags() & kDeletedFlag) == 0)
                    UpdateRun(run, false);
            for (CMerge* merge = m_client->MergeGetHead(); merge != nullptr; merge = m_client->MergeGetNext())
                if ((merge->GetFlags() & kDeletedFlag) == 0)
                    UpdateMerge(merge, false);
        }
        SortChildren(&m_root, true);
        m_filling = false;
        endResetModel();
        for (DWORD id : m_fillExpand)
            Expand(Find(id));
        if (m_fillSelect != QRV_NO_ID)
            Select(Find(m_fillSelect));
        m_updating = updating;
    }
    QRV_CATCH("CRMTreeModel::UpdateAll()")
}

// ---- items -----------------------------------------------------------------------------------

CRMTreeModel::Node* CRMTreeModel::NodeOf(const QModelIndex& index) const {
    // Qt uses the invalid index for the top of the tree. A valid index carries the node's address,
    // so it must not be used after its node was deleted.
    if (!index.isValid())
        return const_cast<Node*>(&m_root);
    return static_cast<Node*>(index.internalPointer());
}

// The row is searched for at each call and not stored, so inserting, deleting and sorting have no
// numbers to correct. The cost grows with the number of siblings; the root gives -1.
int CRMTreeModel::RowOf(const Node* node) const {
    if (node == nullptr || node->parent == nullptr)
        return -1;
    const auto& siblings = node->parent->children;
    for (std::size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == node)
            return static_cast<int>(row);
    return -1;
}

QModelIndex CRMTreeModel::IndexOf(const Node* node) const {
    if (node == nullptr || node == &m_root)
        return {};
    return createIndex(RowOf(node), 0, const_cast<Node*>(node));
}

CRMTreeModel::Node* CRMTreeModel::Find(DWORD id) const {
    const auto found = m_items.find(id);
    return found != m_items.end() ? found->second : nullptr;
}

QModelIndex CRMTreeModel::GetTreeItem(DWORD id) const {
    return IndexOf(Find(id));
}

// Chooses the item a record hangs under. Without a parent item, only records of the chosen event
// go to the root; null means the record is not shown. For example, with event 0x80000005 chosen
// and not itself in the tree, its runs stand at the top and those of 0x80000006 are left out.
CRMTreeModel::Node* CRMTreeModel::PlaceUnder(DWORD parentId) const {
    if (Node* parent = Find(parentId))
        return parent;
    if (m_showAllEvents || parentId != m_chosenEvent)
        return nullptr;
    return const_cast<Node*>(&m_root);
}

// Appends the new item as the last child; the caller sorts afterwards. The returned pointer stays
// good when the child list grows or is sorted, because the list moves only the owning pointers and
// not the nodes. Callers look the id up first, since a second node with the same id would take
// over the map entry.
CRMTreeModel::Node* CRMTreeModel::Insert(Node* parent, DWORD id, const std::string& text, int image,
                                         int selectedImage, bool bold) {
    auto node = std::make_unique<Node>();
    node->id = id;
    node->parent = parent;
    node->text = text;
    node->image = image;
    node->selectedImage = selectedImage;
    node->bold = bold;
    Node* added = node.get();
    const int row = static_cast<int>(parent->children.size());
    // While filling, the surrounding model reset covers the change, and row signals inside a reset
    // would break Qt's rules.
    if (!m_filling)
        beginInsertRows(IndexOf(parent), row, row);
    parent->children.push_back(std::move(node));
    m_items[id] = added;
    if (!m_filling)
        endInsertRows();
    return added;
}

void CRMTreeModel::Delete(Node* node) {
    // Every item below goes with it, and with them their map entries.
    std::vector<const Node*> below = {node};
    // Counted by index, because the list grows while it is walked and an iterator would become
    // invalid.
    for (std::size_t i = 0; i < below.size(); ++i)
        for (const auto& child : below[i]->children)
            below.push_back(child.get());
    for (const Node* gone : below) {
        const auto found = m_items.find(gone->id);
        // The entry goes only if it still points to this node, so another node under the same id
        // would keep its own.
        if (found != m_items.end() && found->second == gone)
            m_items.erase(found);
    }
    Node* parent = node->parent;
    const int row = RowOf(node);
    if (!m_filling)
        beginRemoveRows(IndexOf(parent), row, row);
    // Frees the node and everything below it, which is why the map was cleared first. Neither the
    // node nor an index made from it may be used afterwards.
    parent->children.erase(parent->children.begin() + row);
    if (!m_filling)
        endRemoveRows();
}

// Leaves the parent, the bold mark and the position alone; a new name can call for a new place,
// which the caller gets by sorting.
void CRMTreeModel::SetItem(Node* node, const std::string& text, int image, int selectedImage) {
    node->text = text;
    node->image = image;
    node->selectedImage = selectedImage;
    if (!m_filling) {
        const QModelIndex item = IndexOf(node);
        emit dataChanged(item, item);
    }
}

// Puts the children into CompareItems order. The recursive form, used after a refill, does not go
// into runs, since nothing is placed below them.
void CRMTreeModel::SortChildren(Node* parent, bool recursive) {
    if (recursive)
        for (const auto& child : parent->children)
            if (!IsRun(child->id))
                SortChildren(child.get(), true);
    auto& children = parent->children;
    if (children.size() < 2)
        return;
    std::vector<Node*> before;
    for (const auto& child : children)
        before.push_back(child.get());
    std::vector<Node*> after = before;
    std::stable_sort(after.begin(), after.end(),
                     [this](const Node* a, const Node* b) { return CompareItems(a->id, b->id) < 0; });
    // An unchanged order sends no layout signals, so an ordinary update does not make the views
    // lay out the branch again.
    if (after == before)
        return;
    const QModelIndex parentIndex = IndexOf(parent);
    if (!m_filling)
        emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
    // Ownership moves over one node at a time; a moved entry is left null and cannot match a
    // second time.
    std::vector<std::unique_ptr<Node>> sorted;
    for (Node* node : after)
        for (auto& child : children)
            if (child.get() == node)
                sorted.push_back(std::move(child));
    children = std::move(sorted);
    if (!m_filling) {
        // Views hold the selection and the expanded items as persistent indexes, which must follow
        // their nodes. If C and B at rows 1 and 2 change places, the index of B goes from row 2 to
        // row 1. RowOf gives the new rows only because the child list has already been replaced.
        for (std::size_t row = 0; row < before.size(); ++row)
            changePersistentIndex(createIndex(static_cast<int>(row), 0, before[row]),
                                  createIndex(RowOf(before[row]), 0, before[row]));
        emit layoutChanged({QPersistentModelIndex(parentIndex)});
    }
}

void CRMTreeModel::Expand(Node* node) {
    if (node == nullptr || node == &m_root || m_host == nullptr)
        return;
    // The host cannot act on items during a reset, so the id is remembered and looked up again
    // when the reset is over.
    if (m_filling)
        m_fillExpand.push_back(node->id);
    else
        m_host->ExpandItem(IndexOf(node));
}

void CRMTreeModel::Select(Node* node) {
    if (node == nullptr || node == &m_root || m_host == nullptr)
        return;
    // Only one selection is kept while filling: the last request wins.
    if (m_filling)
        m_fillSelect = node->id;
    else
        m_host->SelectItem(IndexOf(node));
}

// ---- order and pictures ----------------------------------------------------------------------

int CRMTreeModel::CompareItems(DWORD a, DWORD b) const {
    // Gives a total order: first by rank, then runs by start time and the rest by name, with the
    // id deciding between equals. Two runs that started at 100 and 200 appear in that order
    // whatever their names are.
    const int rankA = RankOf(a);
    const int rankB = RankOf(b);
    if (rankA != rankB)
        return rankA - rankB;
    // A record the client does not find has an empty name and so sorts before the named ones of
    // its rank.
    auto nameOf = [this](DWORD id) -> std::string {
        if (m_client == nullptr)
            return {};
        if (IsEvent(id)) {
            const Cevent* event = m_client->EventFind(id);
            return event != nullptr ? event->GetName() : std::string();
        }
        if (IsMerge(id)) {
            const CMerge* merge = m_client->MergeFind(id);
            return merge != nullptr ? merge->GetName() : std::string();
        }
        const CTrack* track = m_client->TrackFind(id);
        return track != nullptr ? track->GetName() : std::string();
    };
    if (rankA == 1) {
        const CRun* runA = m_client != nullptr ? m_client->RunFind(a) : nullptr;
        const CRun* runB = m_client != nullptr ? m_client->RunFind(b) : nullptr;
        // A run the client does not find counts as started at 0 and comes first.
        const DWORD startA = runA != nullptr ? runA->GetDate() : 0;
        const DWORD startB = runB != nullptr ? runB->GetDate() : 0;
        if (startA != startB)
            return startA < startB ? -1 : 1;
        return CompareIds(a, b);
    }
    const int byName = CompareBytes(nameOf(a), nameOf(b));
    return byName != 0 ? byName : CompareIds(a, b);
}

// The picture is a base of 4, 5 or 6 for the state plus a step of 3 or 6 for the run type, so
// results lie between 4 and 12. Running takes precedence over having data: a running race gives 5
// + 6 = 11.
int CRMTreeModel::RunImage(WORD flags, BYTE runType) {
    int image = 4;
    if ((flags & kRunFlagRunning) != 0)
        image = 5;
    else if ((flags & kRunFlagHasData) != 0)
        image = 6;
    if (runType == kRunTypeQualifying)
        image += 3;
    else if (runType == kRunTypeRace)
        image += 6;
    return image;
}

// The calculate flag is tested first and wins when both flags are set.
int CRMTreeModel::MergeImage(BYTE flags) {
    if ((flags & kMergeFlagCalculate) != 0)
        return 15;
    if ((flags & kMergeFlagEditorClears) != 0)
        return 16;
    return 14;
}

// A 12-hour conversion anywhere in the format selects the 12-hour prefix; all other formats, an
// empty one included, give 24 hours. Seconds are left out: "%I:%M:%S %p" becomes "%I:%M %p - ",
// and "%H:%M:%S" becomes "%H:%M - ".
std::string CRMTreeModel::TimePrefixFor(const std::string& timeFormat) {
    for (const char* twelveHours : {"%I", "%l", "%r"})
        if (timeFormat.find(twelveHours) != std::string::npos)
            return "%I:%M %p - ";
    return "%H:%M - ";
}

std::string CRMTreeModel::LocaleTimePrefix() {
    // The user's settings, read without changing the program's own locale.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // When the user's locale cannot be loaded, the 24-hour form is used.
    if (user == static_cast<locale_t>(nullptr))
        return TimePrefixFor(std::string());
    // Copied into a string before the locale is freed, because the returned text belongs to the
    // locale.
    const std::string format = nl_langinfo_l(T_FMT, user);
    freelocale(user);
    return TimePrefixFor(format);
}

// Joins start time and name. In a tree without event items, a run of an event that has a parent
// also gets its event's name in front, since runs of several events then stand side by side: "Heat
// 1" of event "GT3" at 14:05 becomes "GT3 - 14:05 - Heat 1".
std::string CRMTreeModel::RunLabel(const CBaseRun* run) const {
    // A run's date is its start, in record seconds.
    const std::optional<std::tm> parts = recordtime::BreakDown(run->GetDate());
    char prefix[64] = {};
    // strftime returns 0 when the result does not fit and leaves the buffer undefined, so it is
    // emptied and the label shows the name alone. The same holds for a date that cannot be broken
    // down.
    if (!parts || std::strftime(prefix, sizeof(prefix), m_timePrefix.c_str(), &*parts) == 0)
        prefix[0] = '\0';
    std::string label = prefix + run->GetName();
    if (!m_showEvents && m_client != nullptr) {
        const Cevent* event = m_client->EventFind(run->GetEventID());
        if (event != nullptr && event->GetParentEventID() != QRV_NO_ID)
            label = event->GetName() + " - " + label;
    }
    return label;
}

// ---- updates ---------------------------------------------------------------------------------

void CRMTreeModel::UpdateTrack(CBaseTrack* track, bool sort) {
    // Track items always stand at the top level. Sorting is asked for by single notifications and
    // left out during a refill, as in the other update methods.
    QRV_TRY {
        if (!m_showTracks)
            return;
        if (Node* node = Find(track->GetID())) {
            SetItem(node, track->GetName(), 0, 1);
        } else {
            Insert(&m_root, track->GetID(), track->GetName(), 0, 1, false);
        }
        if (sort)
            SortChildren(&m_root, false);
    }
    QRV_CATCH("CRMTreeModel::UpdateTrack()")
}

void CRMTreeModel::UpdateEvent(CBaseEvent* event, bool sort) {
    QRV_TRY {
        if (!m_showEvents)
            return;
        Node* node = Find(event->GetID());
        if (node != nullptr) {
            SetItem(node, event->GetName(), 2, 3);
        } else {
            // An event with a parent event is shown in bold, under that parent or, if the parent
            // is the chosen event, at the top. An event without one goes under its track when
            // tracks are shown, else to the top only when all events are shown. The chosen event
            // therefore has no item of its own in a tree without tracks.
            const bool group = event->GetParentEventID() != QRV_NO_ID;
            Node* parent = nullptr;
            if (group)
                parent = PlaceUnder(event->GetParentEventID());
            else if (m_showTracks)
                parent = Find(event->GetTrackID());
            else if (m_showAllEvents)
                parent = &m_root;
            if (parent == nullptr)
                return;
            node = Insert(parent, event->GetID(), event->GetName(), 2, 3, group);
            // The pending id is not cleared here, so that UpdateRun can expand the event again
            // when its first run is placed below it.
            if (event->GetID() == m_pendingEvent) {
                Select(node);
                Expand(node);
            }
        }
        if (sort)
            SortChildren(node->parent, false);
    }
    QRV_CATCH("CRMTreeModel::UpdateEvent()")
}

void CRMTreeModel::UpdateRun(CBaseRun* run, bool sort) {
    QRV_TRY {
        if (!m_showRuns || run->GetEventID() == QRV_NO_ID)
            return;
        const std::string label = RunLabel(run);
        DWORD parentId = run->GetEventID();
        if (!m_showEvents) {
            // Without event items a run belongs to the topmost event above its own, so the runs of
            // all sub-events of the chosen event appear together in one list.
            Cevent* event = m_client != nullptr ? m_client->EventFind(run->GetEventID()) : nullptr;
            Cevent* root = event != nullptr ? m_client->EventGetRoot(event) : nullptr;
            parentId = root != nullptr ? root->GetID() : QRV_NO_ID;
        }
        const int image = RunImage(run->GetFlags(), run->GetRunType());
        const DWORD selectedBefore = GetSelectedRun();
        Node* node = Find(run->GetID());
        if (node == nullptr) {
            Node* parent = PlaceUnder(parentId);
            if (parent == nullptr)
                return;
            node = Insert(parent, run->GetID(), label, image, image, false);
            if (m_expandOnInsert)
                Expand(parent);
            // The event selected earlier now has a run to show; it is expanded once, and the
            // request is done.
            if (parentId == m_pendingEvent && parentId != QRV_NO_ID) {
                Expand(parent);
                m_pendingEvent = QRV_NO_ID;
            }
        } else {
            Node* parent = PlaceUnder(parentId);
            if (parent == nullptr)
                return;
            // Under the same parent the node is changed in place, which keeps the views'
            // selection.
            if (parent == node->parent) {
                SetItem(node, label, image, image);
            } else {
                // A run that changed its event is moved by deleting and inserting. The old pointer
                // is dead after the first call, and the view loses its selection of the item.
                Delete(node);
                node = Insert(parent, run->GetID(), label, image, image, false);
                Expand(parent);
            }
        }
        if (run->GetID() == m_pendingRun || run->GetID() == selectedBefore) {
            // Restores the selection after a move, from the id read before the node was deleted,
            // or carries out a selection asked for before the run was there.
            Select(node);
            m_pendingRun = QRV_NO_ID;
        }
        if (sort)
            SortChildren(node->parent, false);
    }
    QRV_CATCH("CRMTreeModel::UpdateRun()")
}

// Works like UpdateRun, but the parent is looked up directly from the merge's event id, without
// going up to the topmost event.
void CRMTreeModel::UpdateMerge(CBaseMerge* merge, bool sort) {
    QRV_TRY {
        if (!m_showMerges)
            return;
        const int image = MergeImage(merge->GetFlags());
        const DWORD selectedBefore = GetSelectedMerge();
        Node* node = Find(merge->GetID());
        Node* parent = PlaceUnder(merge->GetEventID());
        if (parent == nullptr)
            return;
        if (node == nullptr) {
            node = Insert(parent, merge->GetID(), merge->GetName(), image, image, false);
            if (m_expandOnInsert)
                Expand(parent);
        } else if (parent == node->parent) {
            SetItem(node, merge->GetName(), image, image);
        } else {
            // Deleting also takes the item out of the view's selection; the id read above lets the
            // new node be selected again.
            Delete(node);
            node = Insert(parent, merge->GetID(), merge->GetName(), image, image, false);
            Expand(parent);
        }
        if (merge->GetID() == m_pendingMerge || merge->GetID() == selectedBefore)
            Select(node);
        if (sort)
            SortChildren(node->parent, false);
    }
    QRV_CATCH("CRMTreeModel::UpdateMerge()")
}

void CRMTreeModel::RemoveTrack(DWORD id) {
    QRV_TRY {
        if (m_showTracks) {
            // Deleting the track's item takes the events below it along. The search that follows
            // then finds only events standing elsewhere, and does the whole work when tracks are
            // not shown.
            Node* node = Find(id);
            if (node == nullptr)
                return;
            Delete(node);
        }
        std::vector<DWORD> events;
        for (const auto& [itemId, node] : m_items)
            if (IsEvent(itemId))
                if (const Cevent* event = m_client != nullptr ? m_client->EventFind(itemId) : nullptr;
                    event != nullptr && event->GetTrackID() == id)
                    events.push_back(itemId);
        for (DWORD event : events)
            RemoveEvent(event);
    }
    QRV_CATCH("CRMTreeModel::RemoveTrack()")
}

// Deleting the node removes what hangs below it, but the records of an event can also stand
// outside it: those of the chosen event are at the top, with no event item above them. The rest of
// the map is therefore searched for items that name this event. Each nested call for a sub-event
// first deletes that item, so the recursion comes to an end.
void CRMTreeModel::RemoveEvent(DWORD id) {
    QRV_TRY {
        if (Node* node = Find(id))
            Delete(node);
        if (m_client == nullptr)
            return;
        std::vector<DWORD> ids;
        for (const auto& [itemId, node] : m_items)
            ids.push_back(itemId);
        for (DWORD itemId : ids) {
            // The ids are a copy taken at the start, and an earlier nested call may have removed
            // this item already.
            if (Find(itemId) == nullptr)
                continue;
            if (IsEvent(itemId)) {
                const Cevent* event = m_client->EventFind(itemId);
                if (event != nullptr && event->GetParentEventID() == id)
                    RemoveEvent(itemId);
            } else if (IsRun(itemId)) {
                const CRun* run = m_client->RunFind(itemId);
                if (run != nullptr && run->GetEventID() == id)
                    RemoveRun(itemId);
            } else if (IsMerge(itemId)) {
                const CMerge* merge = m_client->MergeFind(itemId);
                if (merge != nullptr && merge->GetEventID() == id)
                    RemoveMerge(itemId);
            }
        }
    }
    QRV_CATCH("CRMTreeModel::RemoveEvent()")
}

// Whether the run is selected must be asked before its node goes. The selection is then cleared,
// because a Qt view may move to a neighbouring item when the current row is removed, and the owner
// would take that for the chosen run.
void CRMTreeModel::RemoveRun(DWORD id) {
    QRV_TRY {
        Node* node = Find(id);
        if (node == nullptr)
            return;
        const bool selected = GetSelectedRun() == id;
        Delete(node);
        if (selected && m_host != nullptr)
            m_host->ClearSelection();
    }
    QRV_CATCH("CRMTreeModel::RemoveRun()")
}

// Takes the same steps in the same order as RemoveRun, for the same reason.
void CRMTreeModel::RemoveMerge(DWORD id) {
    QRV_TRY {
        Node* node = Find(id);
        if (node == nullptr)
            return;
        const bool selected = GetSelectedMerge() == id;
        Delete(node);
        if (selected && m_host != nullptr)
            m_host->ClearSelection();
    }
    QRV_CATCH("CRMTreeModel::RemoveMerge()")
}

// ---- notifications ---------------------------------------------------------------------------

void CRMTreeModel::OnNotify(ENotifyKind kind, CBaseTrack* track) {
    // A refill does not read the record pointer; the other kinds need it. An added or changed
    // record that carries the deleted flag is treated like a removal.
    QRV_TRY {
        BeginUpdate();
        if (kind == ENotifyKind::All)
            UpdateAll();
        else if (kind == ENotifyKind::Remove || ((kind == ENotifyKind::Add || kind == ENotifyKind::Modify) &&
                                                 (track->GetFlags() & kDeletedFlag) != 0)) {
            // The mark is dropped here and not in Delete, so an item that is moved by deleting and
            // inserting keeps its check mark.
            m_checked.erase(track->GetID());
            RemoveTrack(track->GetID());
        } else if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify)
            UpdateTrack(track, true);
        EndUpdate();
    }
    QRV_CATCH("CRMTreeModel::OnNotify()")
}

void CRMTreeModel::OnNotify(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        BeginUpdate();
        bool chosenRemoved = false;
        if (kind == ENotifyKind::All) {
            UpdateAll();
        } else if (kind == ENotifyKind::Remove ||
                   ((kind == ENotifyKind::Add || kind == ENotifyKind::Modify) &&
                    (event->GetFlags() & kDeletedFlag) != 0)) {
            m_checked.erase(event->GetID());
            RemoveEvent(event->GetID());
            // The chosen event often has no item, so its removal may change no row of its own; the
            // host is asked to repaint once the update has ended.
            chosenRemoved = event->GetID() == m_chosenEvent;
        } else if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify) {
            UpdateEvent(event, true);
        }
        EndUpdate();
        if (chosenRemoved && m_host != nullptr)
            m_host->RedrawAll();
    }
    QRV_CATCH("CRMTreeModel::OnNotify()")
}

void CRMTreeModel::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        BeginUpdate();
        if (kind == ENotifyKind::All)
            UpdateAll();
        else if (kind == ENotifyKind::Remove || ((kind == ENotifyKind::Add || kind == ENotifyKind::Modify) &&
                                                 (run->GetFlags() & kDeletedFlag) != 0)) {
            // The mark goes by id, so it is dropped even when the run has no item in the tree at
            // the moment.
            m_checked.erase(run->GetID());
            RemoveRun(run->GetID());
        } else if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify)
            UpdateRun(run, true);
        EndUpdate();
    }
    QRV_CATCH("CRMTreeModel::OnNotify()")
}

void CRMTreeModel::OnNotify(ENotifyKind kind, CBaseMerge* merge) {
    QRV_TRY {
        BeginUpdate();
        if (kind == ENotifyKind::All)
            UpdateAll();
        else if (kind == ENotifyKind::Remove || ((kind == ENotifyKind::Add || kind == ENotifyKind::Modify) &&
                                                 (merge->GetFlags() & kDeletedFlag) != 0)) {
            m_checked.erase(merge->GetID());
            RemoveMerge(merge->GetID());
        } else if (kind == ENotifyKind::Add || kind == ENotifyKind::Modify)
            UpdateMerge(merge, true);
        EndUpdate();
    }
    QRV_CATCH("CRMTreeModel::OnNotify()")
}

// ---- selection -------------------------------------------------------------------------------

void CRMTreeModel::SelectRun(DWORD runId) {
    QRV_TRY {
        if (Node* node = Find(runId)) {
            // Opens the branch so that the run can be seen. For a run at the top the parent is the
            // root, which Expand ignores.
            Expand(node->parent);
            Select(node);
        } else {
            // Kept until UpdateRun inserts a run with this id, be it by notification or by a
            // refill.
            m_pendingRun = runId;
        }
    }
    QRV_CATCH("CRMTreeModel::SelectRun()")
}

void CRMTreeModel::SelectMerge(DWORD mergeId) {
    QRV_TRY {
        if (Node* node = Find(mergeId)) {
            Expand(node->parent);
            Select(node);
        } else {
            // UpdateMerge compares this id with each merge it handles.
            m_pendingMerge = mergeId;
        }
    }
    QRV_CATCH("CRMTreeModel::SelectMerge()")
}

void CRMTreeModel::SelectEvent(DWORD eventId) {
    QRV_TRY {
        if (Node* node = Find(eventId)) {
            // The event itself is opened, not its parent, so that its runs and merges become
            // visible.
            Expand(node);
            Select(node);
        } else {
            m_pendingEvent = eventId;
        }
    }
    QRV_CATCH("CRMTreeModel::SelectEvent()")
}

DWORD CRMTreeModel::GetSelectedRun() const {
    // During a refill the old nodes are already freed, and an index held by the host could still
    // carry the address of one; so the host is not asked.
    if (m_host == nullptr || m_filling)
        return QRV_NO_ID;
    const QModelIndex selected = m_host->GetSelectedItem();
    const DWORD id = selected.isValid() ? NodeOf(selected)->id : QRV_NO_ID;
    return selected.isValid() && IsRun(id) ? id : QRV_NO_ID;
}

DWORD CRMTreeModel::GetSelectedMerge() const {
    if (m_host == nullptr || m_filling)
        return QRV_NO_ID;
    const QModelIndex selected = m_host->GetSelectedItem();
    const DWORD id = selected.isValid() ? NodeOf(selected)->id : QRV_NO_ID;
    return selected.isValid() && IsMerge(id) ? id : QRV_NO_ID;
}

// Answers for runs and merges too, with the event they belong to. A selected track, or a record
// the client no longer finds, gives no event.
DWORD CRMTreeModel::GetSelectedEvent() const {
    QRV_TRY {
        if (m_host == nullptr || m_filling)
            return QRV_NO_ID;
        const QModelIndex selected = m_host->GetSelectedItem();
        if (!selected.isValid() || m_client == nullptr)
            return QRV_NO_ID;
        const DWORD id = NodeOf(selected)->id;
        if (IsEvent(id))
            return m_client->EventFind(id) != nullptr ? id : QRV_NO_ID;
        if (IsRun(id)) {
            const CRun* run = m_client->RunFind(id);
            return run != nullptr ? run->GetEventID() : QRV_NO_ID;
        }
        if (IsMerge(id)) {
            const CMerge* merge = m_client->MergeFind(id);
            return merge != nullptr ? merge->GetEventID() : QRV_NO_ID;
        }
        return QRV_NO_ID;
    }
    QRV_CATCH("CRMTreeModel::GetSelectedEvent()")
}

// ---- renaming --------------------------------------------------------------------------------

bool CRMTreeModel::BeginLabelEdit(const QModelIndex& item) {
    if (!m_labelEditing || !item.isValid())
        return false;
    // Switched off while an edit is open, so a second one is refused. Each successful call must be
    // followed by EndLabelEdit, which switches it on again; otherwise no further rename can start.
    m_labelEditing = false;
    return true;
}

// Allows editing again first, whatever the outcome, and then writes the name into the client's
// modifiable copy of the record. The node's text is not touched here.
void CRMTreeModel::EndLabelEdit(const QModelIndex& item, const std::string& text, bool cancelled) {
    QRV_TRY {
        m_labelEditing = true;
        if (cancelled || !item.isValid() || m_client == nullptr)
            return;
        const DWORD id = NodeOf(item)->id;
        const std::string name = text.substr(0, kMaxLabel);
        Select(NodeOf(item));
        if (IsEvent(id)) {
            // Without a record or a copy to change, the new name is dropped quietly.
            if (const Cevent* event = m_client->EventFind(id))
                if (CModifyEvent* copy = m_client->EventGetModify(event))
                    copy->SetName(name);
        } else if (IsRun(id)) {
            if (const CRun* run = m_client->RunFind(id))
                if (CModifyRun* copy = m_client->RunGetModify(run))
                    copy->SetName(name);
        } else if (IsMerge(id)) {
            if (const CMerge* merge = m_client->MergeFind(id))
                if (CModifyMerge* copy = m_client->MergeGetModify(merge))
                    copy->SetName(name);
        } else {
            // A track keeps its name.
            return;
        }
        m_client->Synchronize();
    }
    QRV_CATCH("CRMTreeModel::EndLabelEdit()")
}

// ---- the item model --------------------------------------------------------------------------

QModelIndex CRMTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    if (node == nullptr || column != 0 || row < 0 || static_cast<std::size_t>(row) >= node->children.size())
        return {};
    // The node's address travels in the index, which is how NodeOf finds it again without a
    // search.
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex CRMTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    // For a top-level item the parent is the root, which IndexOf turns into the invalid index Qt
    // expects.
    return IndexOf(NodeOf(child)->parent);
}

int CRMTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only the first column has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* node = NodeOf(parent);
    return node != nullptr ? static_cast<int>(node->children.size()) : 0;
}

int CRMTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

QVariant CRMTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* node = NodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(node->text);
        case Qt::EditRole: {
            // A run is renamed without its time.
            if (IsRun(node->id) && m_client != nullptr)
                if (const CRun* run = m_client->RunFind(node->id))
                    return ToQString(run->GetName());
            return ToQString(node->text);
        }
        case Qt::DecorationRole:
            // A picture number outside the list gives no picture, as does a model without a list.
            if (m_images != nullptr && node->image >= 0 && node->image < m_images->GetImageCount())
                return m_images->GetImage(node->image);
            return {};
        // Answers with the picture's number, not the picture, unlike the decoration role.
        case kSelectedImageRole:
            return node->selectedImage;
        case Qt::CheckStateRole:
            if (!m_checkBoxes)
                return {};
            return m_checked.count(node->id) != 0 ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole:
            if (IsEvent(node->id) || IsMerge(node->id))
                return ToQColor(RGB(169, 14, 10));
            return {};
        case Qt::FontRole:
            if (node->bold) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case kIdRole:
            // Returned unsigned because event ids have the top bit set: 0x80000005 does not fit a
            // signed 32-bit int.
            return static_cast<uint>(node->id);
        default:
            return {};
    }
}

bool CRMTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::CheckStateRole) {
        if (!m_checkBoxes || !index.isValid())
            return false;
        // Only a full check counts; the partly checked state is stored as unchecked.
        SetCheck(NodeOf(index)->id, value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole && index.isValid())
        EndLabelEdit(index, FromQString(value.toString()), false);
    // The item shows the new name when the server's change comes back.
    return false;
}

Qt::ItemFlags CRMTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tracks are not editable. The flag says only which kinds can be renamed; whether an edit may
    // start now is decided by BeginLabelEdit.
    const DWORD id = NodeOf(index)->id;
    if (IsEvent(id) || IsRun(id) || IsMerge(id))
        flags |= Qt::ItemIsEditable;
    if (m_checkBoxes)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void CRMTreeModel::SetCheckBoxes(bool checkBoxes) {
    if (checkBoxes == m_checkBoxes)
        return;
    m_checkBoxes = checkBoxes;
    // Marks from an earlier use are forgotten on each switch, on or off. The reset keeps the nodes
    // but makes the views read all flags and check states anew, which also drops their selection
    // and expanded items.
    m_checked.clear();
    beginResetModel();
    endResetModel();
}

void CRMTreeModel::SetCheck(DWORD id, bool checked) {
    Node* node = Find(id);
    // An unchanged mark sends no signal, so a handler of dataChanged that sets the same mark again
    // does not start a loop. Ids without an item cannot be marked.
    if (!m_checkBoxes || node == nullptr || GetCheck(id) == checked)
        return;
    if (checked)
        m_checked.insert(id);
    else
        m_checked.erase(id);
    const QModelIndex item = IndexOf(node);
    // Naming the role lets the views refresh the check box without treating the text or picture as
    // changed.
    emit dataChanged(item, item, {Qt::CheckStateRole});
}
