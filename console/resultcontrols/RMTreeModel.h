// CRMTreeModel: what the tree of tracks, events, runs and merges (CRMTreeCtrl) decides, without a
// window: a one-column item model filled from the result-manager client's data model, which it
// observes (tracks, events, runs, merges) and follows on every addition, change and removal. Every
// item carries the id of its object (Qt::UserRole); an item map gives the item of any id.
//
// What shows where:
// - tracks (when shown) at the root; top-level events under their track (with tracks shown), else
//   at the root when every event is shown; groups under their parent event; runs and merges under
//   their event or group;
// - without events shown, runs and merges go under the top-level event's item, which does not
//   exist: the placement rule puts them at the root when that event is the chosen one
//   (SetEventID), and nowhere otherwise. Runs of groups then carry "<group> - " in front;
// - the placement rule: an object whose parent has no item gets none, unless only one event's
//   branch is shown and the missing parent is that event: then it sits at the root.
// Labels: names; runs "<start time> - <name>" by the locale's clock (SetTimePrefix). Pictures
// (indices into the tree's picture list): track 0 (selected 1), event or group 2 (3), run 4-12 by
// its running and has-data flags and its kind, merge 14-16 by its flags. Groups are bold; events,
// groups and merges are dark red (RGB 169, 14, 10) unless selected.
// Order among siblings (kept sorted): tracks and events by name, byte by byte (every capital
// before every small letter), then by id; runs after them by start time, then id; merges last,
// by name, then id.
//
// Selections by id wait for objects that have not arrived (pending run, merge and event). While
// the model fills or follows a change it is "updating": its host reports no selection change then.
//
// Renaming: an event, group, run or merge label may be edited when label editing is allowed;
// the edit starts from the name (a run's without its time), holds at most 60 characters, and the
// new name goes to the server through an editable copy and one synchronisation; the item changes
// when the server's change comes back.
//
// Check boxes (SetCheckBoxes): every item then has one, unticked at first. A tick belongs to the
// object's id, so it survives refills and an object that moves under another parent; an object
// that is removed loses it.
//
// Ownership: the tree owns its model; the model observes the client's data root without owning
// it and detaches when destroyed. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QAbstractItemModel>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CQRVImageList;
class CRMComm;

// The window's part: expanding, selecting and repainting.
class CRMTreeHost {
public:
    virtual void ExpandItem(const QModelIndex& item) = 0;
    virtual void SelectItem(const QModelIndex& item) = 0;
    // The selected item; invalid for none.
    virtual QModelIndex GetSelectedItem() const = 0;
    virtual void ClearSelection() = 0;
    // The chosen event was removed: repaint everything at once.
    virtual void RedrawAll() = 0;

protected:
    ~CRMTreeHost() = default;
};

class CRMTreeModel : public QAbstractItemModel,
                     public CTracksObserver,
                     public CEventsObserver,
                     public CRunsObserver,
                     public CMergesObserver {
    Q_OBJECT

public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    static constexpr int kSelectedImageRole = Qt::UserRole + 2;
    static constexpr int kMaxLabel = 60;

    explicit CRMTreeModel(QObject* parent = nullptr);
    ~CRMTreeModel() override;

    void SetRMComm(CRMComm* client) { m_client = client; }
    CRMComm* GetRMComm() const { return m_client; }
    void SetHost(CRMTreeHost* host) { m_host = host; }
    void SetImageList(const CQRVImageList* images) { m_images = images; }
    void Initialize(bool showTracks, bool allowLabelEditing, bool expandOnInsert);
    void SetTimePrefix(const std::string& prefix) { m_timePrefix = prefix; }
    const std::string& GetTimePrefix() const { return m_timePrefix; }
    void Show(bool showMerges, bool showRuns);
    // Attaches to the client's four lists and fills.
    void Connect(bool showAllEvents);
    // Only that event's branch; refills without attaching.
    void SetEventID(DWORD eventId, bool showEvents);
    // Empties the tree; the observers stay attached.
    void Disconnect();
    void UpdateAll();
    void BeginUpdate() { m_updating = true; }
    void EndUpdate() { m_updating = false; }
    bool IsUpdating() const { return m_updating; }
    bool GetShowEvents() const { return m_showEvents; }
    bool GetShowMerges() const { return m_showMerges; }
    // The event whose branch alone is shown (SetEventID); none while every event is shown.
    DWORD GetEventID() const { return m_showAllEvents ? QRV_NO_ID : m_chosenEvent; }

    QModelIndex GetTreeItem(DWORD id) const;

    // Check boxes on every item; turning them off unticks everything.
    void SetCheckBoxes(bool checkBoxes);
    bool GetCheckBoxes() const { return m_checkBoxes; }
    bool GetCheck(DWORD id) const { return m_checked.count(id) != 0; }
    // Ticks or unticks the object's item; nothing for an object without an item.
    void SetCheck(DWORD id, bool checked);
    void SelectRun(DWORD runId);
    void SelectMerge(DWORD mergeId);
    void SelectEvent(DWORD eventId);
    DWORD GetSelectedRun() const;
    DWORD GetSelectedMerge() const;
    DWORD GetSelectedEvent() const;
    DWORD GetPendingRun() const { return m_pendingRun; }
    DWORD GetPendingMerge() const { return m_pendingMerge; }
    DWORD GetPendingEvent() const { return m_pendingEvent; }

    // Renaming: false when editing is not allowed (then nothing changes); else editing stays
    // refused until EndLabelEdit.
    bool BeginLabelEdit(const QModelIndex& item);
    // Never takes the text itself; a cancelled edit does nothing else.
    void EndLabelEdit(const QModelIndex& item, const std::string& text, bool cancelled);
    bool IsLabelEditingAllowed() const { return m_labelEditing; }

    // The two time prefixes; `timeFormat` is the locale's time format (strftime form): a 12-hour
    // clock (%I, %l or %r) gives "%I:%M %p - ".
    static std::string TimePrefixFor(const std::string& timeFormat);
    // The prefix of the user's locale.
    static std::string LocaleTimePrefix();
    static int RunImage(WORD flags, BYTE runType);
    static int MergeImage(BYTE flags);
    // How two ids stand among siblings (<0: a first); see the header comment.
    int CompareItems(DWORD a, DWORD b) const;

    // ---- the item model ----
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ---- the data model's notifications ----
    void OnNotify(ENotifyKind kind, CBaseTrack* track) override;
    void OnNotify(ENotifyKind kind, CBaseEvent* event) override;
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    void OnNotify(ENotifyKind kind, CBaseMerge* merge) override;

private:
    struct Node {
        DWORD id = 0;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        std::string text;
        int image = -1;
        int selectedImage = -1;
        bool bold = false;
    };

    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;
    int RowOf(const Node* node) const;
    Node* Find(DWORD id) const;
    // The item a child of `parentId` goes under: its item, else the root when only the chosen
    // event's branch is shown and that is the missing parent, else none.
    Node* PlaceUnder(DWORD parentId) const;
    Node* Insert(Node* parent, DWORD id, const std::string& text, int image, int selectedImage, bool bold);
    void Delete(Node* node);
    void SetItem(Node* node, const std::string& text, int image, int selectedImage);
    void SortChildren(Node* parent, bool recursive);
    void Expand(Node* node);
    void Select(Node* node);

    void UpdateTrack(CBaseTrack* track, bool sort);
    void UpdateEvent(CBaseEvent* event, bool sort);
    void UpdateRun(CBaseRun* run, bool sort);
    void UpdateMerge(CBaseMerge* merge, bool sort);
    void RemoveTrack(DWORD id);
    void RemoveEvent(DWORD id);
    void RemoveRun(DWORD id);
    void RemoveMerge(DWORD id);
    std::string RunLabel(const CBaseRun* run) const;
    void Empty();

    CRMComm* m_client = nullptr;
    CRMTreeHost* m_host = nullptr;
    const CQRVImageList* m_images = nullptr;
    bool m_showTracks = true;
    bool m_showAllEvents = true;
    bool m_labelEditing = false;
    bool m_updating = false;
    bool m_expandOnInsert = false;
    bool m_showEvents = true;
    bool m_showMerges = false;
    bool m_showRuns = true;
    // Inside a full fill: expansions and the selection wait until the model is reset.
    bool m_filling = false;
    std::vector<DWORD> m_fillExpand;
    DWORD m_fillSelect = QRV_NO_ID;
    std::string m_timePrefix = "%H:%M - ";
    Node m_root;
    std::unordered_map<DWORD, Node*> m_items;
    DWORD m_chosenEvent = QRV_NO_ID;
    bool m_checkBoxes = false;
    std::unordered_set<DWORD> m_checked;
    DWORD m_pendingMerge = QRV_NO_ID;
    DWORD m_pendingEvent = QRV_NO_ID;
    DWORD m_pendingRun = QRV_NO_ID;
};
