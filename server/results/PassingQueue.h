// CPassingQueue: pairs photocell rows with transponder rows of one result table. A photocell
// gives a precise time but no identity; a transponder passing gives the competitor. When the two
// lie within the track's photocell separation of each other, the transponder row takes the
// photocell's time as its photocell time and the photocell row counts as paired.
//
// The queue is a delay line of a fixed number of slots (5 per second of the track's photocell
// timeout, truncated): every new row and every timer tick shift it by one, so a partner arriving
// a little later is still found. A photocell row that leaves without a partner becomes a
// standalone row (queue state 3, its passing time = its photocell time) and waits in the list of
// unpaired photocell rows, where a later transponder row may still claim it (its passing time
// becomes none again). Rows whose times the queue changed are collected in the changed rows,
// which the table sends to its lap-row subscribers and empties.
//
// Queue states of a photocell row: 0 waiting for a partner, 1 paired, 3 left unpaired.
// A photocell timeout of 0 disables everything; a timeout under 200 ms gives no slots, and then
// nothing pairs either.
//
// The list of unpaired photocell rows holds at most kMaxUnpaired rows: a photocell that fires
// without transponders (a bird, a marshal) would otherwise grow it, and every transponder row
// compares with all of it, for as long as the queue lives. The oldest is forgotten first.
//
// Ownership: the table owns the queue and every lap row; the queue owns only its placeholder.
// Threads: the result manager's thread; no locks.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/Types.h"

class CLapRow;

class CPassingQueue {
public:
    static constexpr int kStateWaiting = 0;
    static constexpr int kStatePaired = 1;
    static constexpr int kStateUnpaired = 3;
    static constexpr size_t kMaxUnpaired = 1024;

    // Timeout and separation in milliseconds.
    CPassingQueue(DWORD photocellTimeout, DWORD separation);
    virtual ~CPassingQueue();
    CPassingQueue(const CPassingQueue&) = delete;
    CPassingQueue& operator=(const CPassingQueue&) = delete;

    // Fills every slot with the placeholder and forgets the unpaired rows; the changed rows stay.
    void ClearPassingQueue();
    // The front row out, `row` in at the back; null when the queue is disabled.
    CLapRow* Shift(CLapRow* row);
    // One timer tick: a free slot in, the front row out and settled.
    void ShiftPassingQueue();
    // Every slot shifted out: all pairings settled at once (the end of a replay).
    void ShiftEmptyPassingQueue();
    // A new transponder row (`isPhotocell` 0) or photocell row without competitor (1).
    void AddLapRowToQueue(CLapRow* row, int isPhotocell);
    // Pairs the photocell row with the transponder row when they lie within the separation.
    bool CheckTimeSeparation(CLapRow* photocell, CLapRow* transponder);
    // Checks a row entering (1) or leaving (0) against the rows in the queue.
    void CheckLapRow(CLapRow* row, int entering);

    // The slots, the unpaired rows and the times and states the queue may still change of every
    // row in them: what a replay restarting from a checkpoint of its table needs back.
    struct SCheckpoint {
        struct SRow {
            CLapRow* row;
            QRVTIME passingTime;
            QRVTIME photocellTime;
            int queueState;
        };
        std::deque<CLapRow*> queue;
        std::vector<CLapRow*> unpaired;
        std::vector<SRow> rows;
    };
    SCheckpoint Save() const;
    // The queue as it was; the rows it holds back to their saved times. The changed rows are
    // forgotten. `changed` gets every row whose times were put back.
    void Restore(const SCheckpoint& checkpoint, std::vector<CLapRow*>& changed);

    std::vector<CLapRow*>& GetChangedLapRows() { return m_changed; }
    const std::vector<CLapRow*>& GetUnpairedPhotocells() const { return m_unpaired; }
    size_t GetSlotCount() const { return m_queue.size(); }

private:
    void MarkChanged(CLapRow* row);
    bool IsPlaceholder(const CLapRow* row) const { return row == m_placeholder.get(); }

    std::deque<CLapRow*> m_queue;
    std::vector<CLapRow*> m_unpaired;
    std::vector<CLapRow*> m_changed;
    DWORD m_timeout;
    DWORD m_separation;
    std::unique_ptr<CLapRow> m_placeholder;
};
