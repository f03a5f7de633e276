// CRMLapView: the client's live copy of the lap rows of one run (one row per passing, flag or
// manual entry of the server's result table), kept by the result-manager client under the run
// id; CRMLapViewObserver: what every console tool that follows single passings derives from.
//
// Life: the first observer asks the server for the rows (0x8000: run id, option); the reply (and
// every later 0x8000 of the server) replaces them all, then new rows (0x8001) and batches of
// changed rows (0x8002) follow. The last observer's detach sends 0x8003 and empties the rows.
// The operator's new and changed rows wait in two queues until Synchronize sends them (one
// 0x8001 each, then one 0x8002); they change nothing here until the server streams them back.
//
// Rows are kept by id (every row) and in time order (passing time, then row id): a row that is
// not earlier than the newest appended row is appended; an earlier one is inserted before every
// row of equal or later time, and the observers hear OnNotifyAdd for it and then OnNotifyModify
// with the rows behind it, latest first. Rows without a passing time are kept by id only.
// A row id that arrives again (within a load or as a new row) updates the held row in place, so
// that row pointers that observers hold stay good.
//
// Messages that end inside a record, or whose count promises more records than they hold, are
// refused whole (a CQRVException) before any row changes.
//
// Ownership: CRMComm owns the lap views; a lap view owns its rows and its queues. Observers are
// not owned: a lap view that goes first takes itself out of its observers' lists, and an
// observer that goes first detaches itself. Rows handed to observers stay valid until the next
// load, Clear or the lap view's end. The run, the data root and the module are not owned: the
// run is found by id whenever its competitors are needed, so it may leave the mirror first.
// Threads: the thread that runs the hosting module; no locks. An observer may attach, detach or
// queue rows from inside a notification; observers detached meanwhile are not called.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "client/RMLapViewRow.h"
#include "client/RMRowPool.h"
#include "platform/Types.h"

class CBaseModule;
class CKXBuffer;
class CMessage;
class CRMData;
class CRMLapView;
class CRun;

class CRMLapViewObserver {
public:
    CRMLapViewObserver() = default;
    // Detaches from every lap view it is attached to (each sends its detach when it was the last).
    virtual ~CRMLapViewObserver();
    CRMLapViewObserver(const CRMLapViewObserver&) = delete;
    CRMLapViewObserver& operator=(const CRMLapViewObserver&) = delete;

    // All rows have been loaded (or were loaded before this observer attached).
    virtual void OnNotifyAll(CRMLapView* lapView) = 0;
    // One row has entered the time order.
    virtual void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) = 0;
    // Rows changed or moved; the list lives for the call only.
    virtual void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) = 0;
    // One row has left the time order (it stays known by its id).
    virtual void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) = 0;
    // Every row of the run is gone.
    virtual void OnNotifyClear(CRMLapView* lapView) = 0;
    // The lap view is going; it is already out of this observer's list.
    virtual void OnSubjectRemoved(CRMLapView* /*lapView*/) {}

    // Nothing for none; else remembers the lap view once and attaches to it.
    void Attach(CRMLapView* lapView);
    // Nothing for none; else forgets the lap view and detaches from it (every caller sends: 1).
    void Detach(CRMLapView* lapView, int send = 1);

    const std::vector<CRMLapView*>& GetLapViews() const { return m_lapViews; }

private:
    friend class CRMLapView;
    std::vector<CRMLapView*> m_lapViews;
};

class CRMLapView {
public:
    CRMLapView(CRun* run, int option, CRMData* data, CBaseModule* module);
    // Each observer forgets this lap view and hears OnSubjectRemoved; nothing is sent.
    virtual ~CRMLapView();
    CRMLapView(const CRMLapView&) = delete;
    CRMLapView& operator=(const CRMLapView&) = delete;

    // Lists the observer once; the only observer sends the attach request, a later one hears
    // OnNotifyAll at once when the rows are there.
    void Attach(CRMLapViewObserver* observer);
    // Unlists the observer; when none is left, sends the detach (with `send` set) and empties
    // the rows, telling nobody.
    void Detach(CRMLapViewObserver* observer, int send);

    // The server's lap-row messages, read on from behind the run id.
    void OnAllPassings(CKXBuffer& message);
    void OnAddLapRow(CKXBuffer& message);
    void OnModifyLapRows(CKXBuffer& message);
    // Every row of the run is gone (the run's passings were cleared or the link was lost).
    void OnClearAllPassings();
    // Sends the queued new rows, one message each, then the queued changed rows in one message;
    // each row leaves its queue once it is sent.
    void Synchronize();

    // The operator's rows, queued until Synchronize (CRMComm::LapViewRowGetNew, ...GetModify).
    CRMModifyLapViewRow* QueueNewRow();
    CRMModifyLapViewRow* QueueModifiedRow(const CRMLapViewRow& row);

    // True when a comes before b in the time order.
    static bool LapRowViewSort(const CRMLapViewRow* a, const CRMLapViewRow* b);

    DWORD GetRunID() const { return m_runId; }
    int GetOption() const { return m_option; }
    CRMData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }
    bool HasAllRows() const { return m_allRowsReceived; }
    QRVTIME GetNewestTime() const { return m_newestTime; }
    // The rows with a passing time, earliest first.
    const std::vector<CRMLapViewRow*>& GetRows() const { return m_timeOrder; }
    // Every row of the run by its id; none when unknown.
    CRMLapViewRow* RowFind(DWORD id) const;
    int GetRowCount() const { return static_cast<int>(m_rowsById.size()); }
    const std::vector<CRMLapViewObserver*>& GetObservers() const { return m_observers; }
    int GetNewRowCount() const { return static_cast<int>(m_newRows.size()); }
    int GetModifiedRowCount() const { return static_cast<int>(m_modifiedRows.size()); }
    // Where the rows from the server live (the operator's queued copies are on the heap).
    const CRMRowPool& GetRowPool() const { return m_rowPool; }

private:
    friend class CRMLapViewObserver;

    // Empties the time order and frees every row.
    void Clear();
    void NotifyAll();
    void NotifyAdd(CRMLapViewRow* row);
    void NotifyModify(const std::vector<CRMLapViewRow*>& rows);
    void NotifyRemove(CRMLapViewRow* row);
    void NotifyClear();
    // Calls `call` on every observer still listed, in attach order.
    template <class Call>
    void ForEachObserver(const Call& call);
    // Gives the row its competitor and display text.
    void CheckCompetitor(CRMLapViewRow* row, int kind);
    // Reads one record (row id first) into a new row with its display text or competitor.
    std::unique_ptr<CRMLapViewRow> CreateLapRow(CKXBuffer& message);
    // Keeps the row under its id: a new entry, or the held row of that id takes its record in
    // place. Returns the held row.
    CRMLapViewRow* AddLapRowToMap(std::unique_ptr<CRMLapViewRow> row, bool* wasHeld);
    // A timed row that is not in the time order yet: appended at the end, or inserted before the
    // rows of equal or later time when it is earlier than the newest row.
    void InsertLapRow(CRMLapViewRow* row);
    void AddOutOfSequenceLapRow(CRMLapViewRow* row);
    bool IsInTimeOrder(const CRMLapViewRow* row) const;
    void SortTimeOrder();
    void SendRequest(WORD code);
    void WriteRunID(CKXBuffer& message) const;

    CBaseModule* m_module;
    DWORD m_runId;
    int m_option;
    QRVTIME m_newestTime = 0;
    CRMData* m_data;
    bool m_allRowsReceived = false;
    // Before the rows: it outlives them. A long race's rows go in a few block frees.
    CRMRowPool m_rowPool;
    std::vector<CRMLapViewRow*> m_timeOrder;
    // Every row in id order: one pointer a row, where a tree node took six words and an allocation
    // of its own (a long race holds hundreds of thousands of rows); ids grow with the passings, so
    // a new row is appended.
    std::vector<std::unique_ptr<CRMLapViewRow>> m_rowsById;
    // The place of `id` in m_rowsById: its row's, or where it would go.
    std::vector<std::unique_ptr<CRMLapViewRow>>::const_iterator RowPlace(DWORD id) const;
    std::deque<std::unique_ptr<CRMModifyLapViewRow>> m_newRows;
    std::deque<std::unique_ptr<CRMModifyLapViewRow>> m_modifiedRows;
    std::vector<CRMLapViewObserver*> m_observers;
};
