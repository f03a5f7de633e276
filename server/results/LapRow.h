// CLapRow: one entry of a run's timing record in the result manager: one passing of a
// competitor, one flag of the race control, or one photocell or unassigned passing. The row is
// where a passing is judged: it copies the passing, marks it deleted or invalid by the run's
// rules, asks the passing decision table what the passing does, counts the lap, measures lap
// time and speed and carries the elapsed race time forward. Flag rows carry the flag state the
// following passings are judged under.
//
// Flags word (its bits travel unchanged to the clients):
//   bit 0 deleted, bit 1 invalid, bits 2-4 row kind (0 transponder, 1 and 2 photocell,
//   3 manual, 4 flag), bits 5-7 further passing flags; bits 8-15 the passing's calculated bits
//   (passing rows: bit 11 in pit); bits 16-18 flag colour (0 Warmup, 1 Green, 2 Yellow,
//   3 Yellow not counting, 4 Red), bits 19-21 flag kind (0 colour flag, 1 White, 2 Finish,
//   3 Extra; on passing rows 2 = finishes on this passing, 3 = had already finished), bits 22-23
//   further flag-state bits. On passing rows bits 16-23 are the flag state in force.
// Decision word: the decision table's answer (CTheMatrix): bit 0 counts a lap, bit 1 the lap
// time may become the best lap, bit 2 the race clock runs.
//
// Run rules read from the table's run record: bit 3 the first passing counts as a lap, bit 6
// staggered start, bit 7 single-car qualifying (staggered finish = bit 6 without bit 7), bit 8 the
// clock runs on under Red (passings made then are deleted), the finish laps, the finish time and
// the minimum lap time. The competitor's start laps and start time offset (the grid values of its
// record) are added by GetLap and GetElapsedTime when asked.
//
// On the wire (SLapRowWire, datamodel/LapRowWire.h) a row carries its lap with the competitor's
// start laps and its elapsed time without the start time offset; speed and decision stay here.
//
// Ownership: a competitor's rows belong to its result row, flag, photocell and unassigned rows
// to the result table; a row only points at the table and the result row. A competitor's rows
// live in the table's pool (CLapRowPool, below): a run of a long race holds hundreds of
// thousands, which a replay made one by one from the heap, each heap block a page fault or a
// growth of the heap every forty rows. Such a row goes back to its pool when it is deleted.
// Threads: the result manager's thread; no locks.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "platform/Types.h"

class CBasePassing;
class CKXBuffer;
struct SLapRowWire;
class CResultRow;
class CResultTable;
class CTheMatrix;

// The decision word's bit of a passing that counts a lap.
inline constexpr DWORD kDecisionLap = 0x01;
// Speeds are distance per hour; lap and race times are microseconds.
inline constexpr double kMicrosecondsPerHour = 3600000000.0;
// The cell mark the lap views give a competitor's best lap time.
inline constexpr BYTE kBestLapCell = 3;

class CLapRow {
public:
    // Bits of the flags word.
    static constexpr DWORD kDeleted = 0x00000001;
    static constexpr DWORD kInvalid = 0x00000002;
    static constexpr DWORD kInPit = 0x00000800;
    static constexpr DWORD kFlagStateMask = 0x00FF0000;
    static constexpr int kColourShift = 16;
    static constexpr int kKindShift = 19;
    // Flag colours and kinds.
    static constexpr int kWarmup = 0;
    static constexpr int kGreen = 1;
    static constexpr int kYellow = 2;
    static constexpr int kYellowNotCounting = 3;
    static constexpr int kRed = 4;
    static constexpr int kColourFlag = 0;
    static constexpr int kWhite = 1;
    static constexpr int kFinish = 2;
    static constexpr int kExtra = 3;
    static constexpr int kFinished = 3;  // on passing rows: had already finished
    // Row kinds (bits 2-4).
    static constexpr int kRowTransponder = 0;
    static constexpr int kRowPhotocell = 1;
    static constexpr int kRowManual = 3;
    static constexpr int kRowFlag = 4;
    // Passings closer than this to the competitor's previous one are double detections.
    static constexpr INT64 kDoubleDetection = 3000000;

    // A blank row: no table, no result row, no decision table (a placeholder, the state before
    // the first flag, a reading buffer).
    CLapRow();
    // The competitor id comes from the result row's competitor, the lap distance from the track
    // of the table's run, the decision table from the table.
    CLapRow(CResultRow* resultRow, CResultTable* table);
    ~CLapRow();
    CLapRow(const CLapRow&) = delete;
    CLapRow& operator=(const CLapRow&) = delete;

    // A row of the competitor of `resultRow` in the pool of `table`; delete gives it back.
    static CLapRow* MakeInPool(CResultRow* resultRow, CResultTable& table);
    static void* operator new(std::size_t size);
    // For a constructor that throws; a delete of a row takes the one below.
    static void operator delete(void* row, std::size_t size) noexcept;
    // A row of a pool goes back to it, any other to the heap.
    static void operator delete(CLapRow* row, std::destroying_delete_t) noexcept;

    // Fills the row from a passing of a competitor (or one without competitor) and counts it.
    // `previous`: the competitor's previous row that is not deleted and has an elapsed time;
    // `flagState`: bits 16-23 of the current flag row; `clockRow`: the competitor's latest row
    // during which the race clock ran (the start row once the race started). Each may be none.
    void AddPassingToCounter(const CBasePassing& passing, const CLapRow* previous, DWORD flagState,
                             const CLapRow* clockRow);
    // Fills the row from a flag passing; `current` is the flag row in force (the table's default
    // row before the first flag), `startRow` the table's start row or none.
    void AddFlagPassing(const CBasePassing& passing, const CLapRow& current, const CLapRow* startRow);
    // Fills the row from a photocell passing without competitor: its time becomes the photocell
    // time; the passing time stays none until a pairing decides.
    void AddPhotocellPassing(const CBasePassing& passing, DWORD flagState);
    // The row as the clients see it.
    SLapRowWire ToWire() const;
    // Appends the 58 bytes of ToWire.
    void LapRowToMessage(CKXBuffer& message) const;
    // Lap, lap time and speed from the previous row.
    void CalculateLapcount(const CLapRow* previous);

    // The lap; with `withOffset` and a result row plus the competitor's start laps.
    int GetLap(int withOffset) const;
    // The elapsed time; with `withOffset` and a result row plus the competitor's start time
    // offset (the offset alone when no elapsed time is stored and the offset is positive; none
    // for no elapsed time otherwise).
    QRVTIME GetElapsedTime(int withOffset) const;
    // The race clock starts at this row.
    void ResetElapsedTime();

    static int FlagColour(DWORD flags) { return static_cast<int>((flags >> kColourShift) & 7); }
    static int FlagKind(DWORD flags) { return static_cast<int>((flags >> kKindShift) & 7); }
    static int RowKind(DWORD flags) { return static_cast<int>((flags >> 2) & 7); }

    CResultTable* GetResultTable() const { return m_table; }
    CResultRow* GetResultRow() const { return m_resultRow; }
    int GetCompetitorID() const { return m_competitorId; }
    double GetLapDistance() const { return m_lapDistance; }
    int GetPassingID() const { return m_passingId; }
    DWORD GetTransponder() const { return m_transponder; }
    BYTE GetTimeline() const { return m_timeline; }
    WORD GetHits() const { return m_hits; }
    WORD GetStrength() const { return m_strength; }
    BYTE GetNoise() const { return m_noise; }
    int GetLeadLap() const { return m_leadLap; }
    void SetLeadLap(int lap) { m_leadLap = lap; }
    QRVTIME GetPassingTime() const { return m_passingTime; }
    void SetPassingTime(QRVTIME time) { m_passingTime = time; }
    QRVTIME GetLapTime() const { return m_lapTime; }
    double GetSpeed() const { return m_speed; }
    QRVTIME GetPhotocellTime() const { return m_photocellTime; }
    void SetPhotocellTime(QRVTIME time) { m_photocellTime = time; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetDecision() const { return m_decision; }
    int GetQueueState() const { return m_queueState; }
    void SetQueueState(int state) { m_queueState = state; }

    bool IsDeleted() const { return (m_flags & kDeleted) != 0; }
    int GetFlagColour() const { return FlagColour(m_flags); }
    int GetFlagKind() const { return FlagKind(m_flags); }
    int GetRowKind() const { return RowKind(m_flags); }
    bool ClockRuns() const;

private:
    void SetFlagKind(int kind);
    // Staggered start without single-car qualifying: every competitor finishes on his own clock.
    bool IsStaggeredFinish() const;

    // A running run keeps a row for every passing: widest fields first, so that no padding
    // lies between them (104 bytes, the most one 112-byte heap block holds).
    CResultTable* m_table = nullptr;
    CResultRow* m_resultRow = nullptr;
    double m_lapDistance = 0;
    QRVTIME m_passingTime = QRVTIME_NONE;
    QRVTIME m_elapsedTime = QRVTIME_NONE;
    QRVTIME m_lapTime = QRVTIME_NONE;
    double m_speed = 0;
    QRVTIME m_photocellTime = QRVTIME_NONE;
    int m_competitorId = -1;
    int m_passingId = -1;
    DWORD m_transponder = 0;
    int m_lap = 0;
    int m_leadLap = 0;
    DWORD m_flags = 0;
    DWORD m_decision = 0;
    int m_queueState = 0;
    WORD m_hits = 0xFFFF;
    WORD m_strength = 0xFFFF;
    BYTE m_timeline = 255;
    BYTE m_noise = 255;
    // In the pool of m_table; in the padding at the end.
    bool m_pooled = false;
};

// The lap rows of one result table in blocks: a block is filled slot by slot, a deleted row's
// slot goes on the free list for the next row, and once every row is gone the blocks are filled
// from the first again (a replay clears and refills them) until Release gives them back. The
// blocks grow to 2 MB, each of those on huge pages where the system offers them.
//
// A block's pages cost a page fault each the first time they are written, and the system clears
// every page it gives (on a virtual machine about 2 ms a 10 MB). Reserve makes one block for the
// rows a replay is about to make, whose pages the table has the system give ahead, on another
// thread or while it waits anyway, so that the replay fills pages given already.
class CLapRowPool {
public:
    CLapRowPool() = default;
    ~CLapRowPool();
    CLapRowPool(const CLapRowPool&) = delete;
    CLapRowPool& operator=(const CLapRowPool&) = delete;

    void* Take();
    void Give(void* row) noexcept;
    // The blocks back to the heap when no row is left in them.
    void Release() noexcept;
    size_t GetLiveCount() const { return m_live; }
    struct SBytes {
        std::byte* bytes = nullptr;
        size_t size = 0;
    };
    // Room for `rows` rows beyond the live ones, in one block where more is needed: that block
    // (none when there was room), for platform::PopulatePages. A hint: rows past it take further
    // blocks as usual.
    SBytes Reserve(size_t rows);
    // The blocks no row has been taken from since they were reserved or last emptied, back to
    // the heap: what a reserve counted too many.
    void Trim() noexcept;
    // Rows the blocks hold in all, taken or not.
    size_t GetCapacity() const;
    // Rows the blocks hold past the last one taken.
    size_t GetRoom() const;

private:
    struct SFree {
        SFree* next;
    };
    struct alignas(CLapRow) SSlot {
        std::byte bytes[sizeof(CLapRow)];
    };
    static_assert(sizeof(SSlot) >= sizeof(SFree) && alignof(SSlot) >= alignof(SFree));
    struct SBlock {
        SSlot* slots;
        size_t count;
        size_t bytes;
    };

    void AddBlock(size_t bytes);
    void FreeBlock(const SBlock& block) noexcept;
    void FreeBlocks() noexcept;

    std::vector<SBlock> m_blocks;
    size_t m_block = 0;  // the block being filled
    size_t m_used = 0;   // its slots taken so far
    size_t m_live = 0;
    SFree* m_free = nullptr;
};
