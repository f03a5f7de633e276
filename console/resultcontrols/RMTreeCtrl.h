// CRMTreeCtrl: the tree of tracks, events, runs and merges that the console mirrors from the
// server (the events window, many dialogs and wizards): the library's tree (CQRVTreeCtrl) over a
// CRMTreeModel, which decides what shows where and follows the client's data model (see
// RMTreeModel.h). The tree adds the window's part: its pictures (a 16 x 16 strip with magenta as
// the transparent colour), expanding and selecting, the owner's selection notice (SelChanged, sent
// once the item is selected, a mouse press's too, and never for selections the tree's own refills
// and updates make), in-place renaming with an edit box of at most 60 characters, and the commands
// of its context menu:
//   32001 new folder, 32002 new run, 32003 copy run (a derived tree gives them their action),
//   32004 rename the selected item.
//
// Ownership: the tree owns its model and its picture list; the client is the owner's.
// Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "console/resultcontrols/RMTreeModel.h"
#include "controls/QRVImageList.h"
#include "controls/QRVTreeCtrl.h"

class CRMTreeCtrl : public CQRVTreeCtrl, public CRMTreeHost {
    Q_OBJECT

public:
    static constexpr int kCommandNewFolder = 32001;
    static constexpr int kCommandNewRun = 32002;
    static constexpr int kCommandCopyRun = 32003;
    static constexpr int kCommandRename = 32004;

    explicit CRMTreeCtrl(QWidget* parent = nullptr);
    ~CRMTreeCtrl() override;

    void SetRMComm(CRMComm* client) { m_model->SetRMComm(client); }
    CRMTreeModel* GetModel() const { return m_model; }
    // The picture strip of that resource id; false when it cannot be read.
    bool SetTreeImages(DWORD resourceId);
    const CQRVImageList& GetImageList() const { return m_images; }
    // `unused` has no effect. The time prefix follows the user's locale.
    void Initialize(bool showTracks, bool allowLabelEditing, bool unused, bool expandOnInsert);
    void Show(bool showMerges, bool showRuns) { m_model->Show(showMerges, showRuns); }
    // A check box on every item (decided by the model).
    void SetCheckBoxes(bool checkBoxes) { m_model->SetCheckBoxes(checkBoxes); }
    void Connect(bool showAllEvents) { m_model->Connect(showAllEvents); }
    void SetEventID(DWORD eventId, bool showEvents);
    void Disconnect() { m_model->Disconnect(); }
    void UpdateAll() { m_model->UpdateAll(); }
    QModelIndex GetTreeItem(DWORD id) const { return m_model->GetTreeItem(id); }
    void SelectRun(DWORD runId) { m_model->SelectRun(runId); }
    void SelectMerge(DWORD mergeId) { m_model->SelectMerge(mergeId); }
    void SelectEvent(DWORD eventId) { m_model->SelectEvent(eventId); }
    DWORD GetSelectedRun() const { return m_model->GetSelectedRun(); }
    DWORD GetSelectedMerge() const { return m_model->GetSelectedMerge(); }
    DWORD GetSelectedEvent() const { return m_model->GetSelectedEvent(); }

    // A command of the context menu; false for an id the tree does not take.
    bool OnCommand(int command);
    virtual void OnEventNewFolder() {}
    virtual void OnEventNewRun() {}
    virtual void OnEventCopyRun() {}
    virtual void OnEventRename();

    // CRMTreeHost
    void ExpandItem(const QModelIndex& item) override;
    void SelectItem(const QModelIndex& item) override;
    QModelIndex GetSelectedItem() const override;
    void ClearSelection() override;
    void RedrawAll() override;

signals:
    // The operator or the owner selected an item (refills and updates never say so).
    void SelChanged(const QModelIndex& item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Runs a mouse handler of the view with the selection notice held back until the handler has
    // selected the item it made current.
    template <class Handler>
    void WithNoticeAfterSelection(Handler handler);

    CRMTreeModel* m_model;
    CQRVImageList m_images;
    QPersistentModelIndex m_editing;
    // Inside a mouse handler: the notice waits for the selection (see WithNoticeAfterSelection).
    bool m_holdNotice = false;
    bool m_noticeHeld = false;
};
