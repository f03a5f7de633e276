// CLineupListCtrl: the lineup list of the lineup dialog. It builds the lineup of one run at one
// lead lap, by track order from the run's lap rows or by race results from the server's results
// of that lap (CLineupOrder decides), and keeps each car's current place on the track live from
// the lap rows. The operator drags lines into another order, sends a car to the back and counts
// the accidents a car caused (kept in its additional data value 9) from the right-click menu.
//
// Ownership: the lineup dialog owns the list; the client and the look are lent. A view or lap
// view that announces its end is never touched again. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QTimer>

#include <functional>
#include <string>
#include <vector>

#include "client/RMLapView.h"
#include "client/RMView.h"
#include "console/passings/LineupOrder.h"
#include "controls/QRVListCtrl.h"

class CBaseCompetitor;
class CParameters;
class CRMComm;
class CQRVInterface;
class QStandardItemModel;

class CLineupListCtrl : public CQRVListCtrl, private CRMLapViewObserver, private CRMViewObserver {
    Q_OBJECT

public:
    static constexpr int kBuildDelayMs = 50;
    static constexpr int kRepaintDelayMs = 500;
    static constexpr DWORD kAddCaused = 31000;
    static constexpr DWORD kRemoveCaused = 31001;
    static constexpr DWORD kSetToBack = 31002;

    explicit CLineupListCtrl(QWidget* parent = nullptr);
    ~CLineupListCtrl() override;

    // `status` shows a status text of the dialog (the text, whether it blinks).
    void SetRMComm(std::function<void(const std::string&, bool)> status, CQRVInterface* look,
                   CRMComm* client);
    void ConnectTrackOrder(DWORD runId, int lap);
    void ConnectRaceResults(DWORD runId, const std::string& viewName, const CParameters& parameters, int lap);
    void Disconnect();

    const std::vector<SLineupEntry>& GetEntries() const { return m_entries; }
    bool IsFixed() const { return m_fixed; }
    // The commands of the right-click menu on the selected lines; false when none applies.
    bool OnMenuCommand(DWORD command);
    void SetSelectedLine(int line);

    BOOL OnStartDrag(int item) override;
    void OnDrop(QWidget* source) override;
    // Drops the dragged line on `line`.
    bool DropOnLine(int line);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // ---- the lap view (live places) ----
    void OnNotifyAll(CRMLapView* /*lapView*/) override {}
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* /*lapView*/, const std::vector<CRMLapViewRow*>& /*rows*/) override {}
    void OnNotifyRemove(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) override {}
    void OnNotifyClear(CRMLapView* /*lapView*/) override {}
    void OnSubjectRemoved(CRMLapView* lapView) override;
    // ---- the results of the lap ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    void BuildTrackOrder();
    void BuildCurrentOrder();
    void AttachLapView();
    void Refill();
    void Filled();
    std::vector<int> SelectedLines() const;
    const CBaseCompetitor* Competitor(DWORD id) const;
    SLineupPassing Passing(const CRMLapViewRow& row) const;
    CLineupOrder::Test Shown() const;
    CLineupOrder::Test Active() const;
    void ChangeCaused(bool add);

    QStandardItemModel* m_model = nullptr;
    QTimer m_buildTimer;
    QTimer m_currentTimer;
    QTimer m_repaintTimer;
    std::function<void(const std::string&, bool)> m_status;
    CQRVInterface* m_look = nullptr;
    CRMComm* m_client = nullptr;
    DWORD m_runId = QRV_NO_ID;
    int m_lap = 0;
    CRMView* m_view = nullptr;
    CRMLapView* m_lapView = nullptr;
    bool m_fixed = false;
    std::vector<SLineupEntry> m_entries;
    std::vector<SLineupPassing> m_current;
    int m_dragged = -1;
    int m_lapsColumn = -1;
    int m_positionColumn = -1;
};
