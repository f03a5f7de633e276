/*
 * Fills lap rows from passings, flags and photocell readings and keeps the rows of competitors in
 * pool blocks. AddPassingToCounter copies the passing, marks it deleted or invalid, gets the
 * decision word, carries the elapsed time on and at last counts the lap; each step reads what the
 * ones before it stored, so their order matters. The previous row and the clock row come from the
 * caller, and nothing here goes back to change them. A pooled row finds its pool through its
 * table, so the table has to live until the row is deleted. In the pool, Take uses the free list
 * before the blocks, and the last Give starts the blocks afresh.
 */
#include "server/results/LapRow.h"

#include <algorithm>
#include <new>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"
#include "platform/Memory.h"
#include "platform/Poison.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/ResultTime.h"
#include "server/results/TheMatrix.h"

using resulttime::Add;
using resulttime::Difference;
using resulttime::IsSet;

namespace {}  // namespace

CLapRow::CLapRow() = default;

// Both pointers may be null. Without a competitor the id stays -1, and AddPassingToCounter then
// does not ask the decision table. The lap distance is a copy, so a row keeps the track length
// that held when it was made.
CLapRow::CLapRow(CResultRow* resultRow, CResultTable* table) : m_table(table), m_resultRow(resultRow) {
    if (resultRow != nullptr && resultRow->GetCompetitor() != nullptr)
        m_competitorId = static_cast<int>(resultRow->GetCompetitor()->GetID());
    if (table != nullptr && table->GetTrack() != nullptr)
        m_lapDistance = table->GetTrack()->GetLength();
}

CLapRow::~CLapRow() = default;

CLapRow* CLapRow::MakeInPool(CResultRow* resultRow, CResultTable& table) {
    CLapRowPool& pool = table.GetLapRowPool();
    void* slot = pool.Take();
    CLapRow* row = nullptr;
    try {
        row = ::new (slot) CLapRow(resultRow, &table);
    } catch (...) {
        // No row exists in the slot, so no delete will ever bring it back. Without this the live
        // count could not fall to zero again and the pool would keep its blocks.
        pool.Give(slot);
        throw;
    }
    // Set only once the constructor has succeeded; from here on delete takes the row to the pool
    // and not to the heap.
    row->m_pooled = true;
    return row;
}

void* CLapRow::operator new(std::size_t size) {
    return ::operator new(size);
}

void CLapRow::operator delete(void* row, std::size_t size) noexcept {
    ::operator delete(row, size);
}

void CLapRow::operator delete(CLapRow* row, std::destroying_delete_t) noexcept {
    // A destroying delete is called while the row is still alive and has to run the destructor
    // itself. The pool is therefore looked up first: after the destructor m_pooled and m_table may
    // no longer be read.
    CLapRowPool* pool = row->m_pooled ? &row->m_table->GetLapRowPool() : nullptr;
    row->~CLapRow();
    if (pool != nullptr)
        pool->Give(row);
    else
        ::operator delete(row, sizeof(CLapRow));
}

// ---- the pool ----

// A slot not taken stays poisoned, but for the free list's link: a read of a deleted row is still
// found.

namespace {

// The first block holds a few hundred rows (a short run's table costs no more); each next one
// twice as many, up to a huge page.
constexpr size_t kFirstBlockBytes = size_t{64} << 10;
constexpr size_t kLargestBlockBytes = platform::kHugePageBytes;

}  // namespace

CLapRowPool::~CLapRowPool() {
    // A row that outlived its table keeps its block.
    if (m_live == 0)
        FreeBlocks();
}

// Returns raw memory for one row; the caller constructs in it. The slot given back last is handed
// out first.
void* CLapRowPool::Take() {
    if (m_free != nullptr) {
        SFree* slot = m_free;
        TARVEX_UNPOISON(slot, sizeof(SSlot));
        m_free = slot->next;
        ++m_live;
        return slot;
    }
    // The block is full, so filling goes on in the next one, which may be there already from
    // Reserve or from an earlier filling. Only a step past the last block allocates. Should that
    // throw, m_block equals the number of blocks and m_used is 0, so a later Take simply tries
    // again.
    if (m_block < m_blocks.size() && m_used == m_blocks[m_block].count) {
        ++m_block;
        m_used = 0;
    }
    // Worked sizes: at 104 bytes a row the first block of 64 KiB holds 630 rows and the second of
    // 128 KiB holds 1260. After a larger block from Reserve the cap brings the next one back to a
    // single huge page.
    if (m_block == m_blocks.size())
        AddBlock(m_blocks.empty() ? kFirstBlockBytes
                                  : std::min(m_blocks.back().bytes * 2, kLargestBlockBytes));
    SSlot* slot = &m_blocks[m_block].slots[m_used++];
    TARVEX_UNPOISON(slot, sizeof(SSlot));
    ++m_live;
    return slot;
}

void CLapRowPool::AddBlock(size_t bytes) {
    // A block of a huge page's size on is whole huge pages that start on one, so that all of it
    // can be them.
    const bool huge = bytes >= kLargestBlockBytes;
    // The size alone picks the allocator, and FreeBlock picks the matching release by the same
    // limit. Change the two together.
    auto* slots = static_cast<SSlot*>(huge ? platform::AllocateHugeBlock(bytes)
                                           : ::operator new (bytes, std::align_val_t{alignof(SSlot)}));
    TARVEX_POISON(slots, bytes);
    try {
        m_blocks.push_back({slots, bytes / sizeof(SSlot), bytes});
    } catch (...) {
        // The list could not grow, so no entry owns the block yet and it has to be freed here.
        TARVEX_UNPOISON(slots, bytes);
        FreeBlock({slots, bytes / sizeof(SSlot), bytes});
        throw;
    }
}

size_t CLapRowPool::GetCapacity() const {
    size_t rows = 0;
    for (const SBlock& block : m_blocks)
        rows += block.count;
    return rows;
}

size_t CLapRowPool::GetRoom() const {
    // The slots not yet reached: the rest of the block being filled and every block after it.
    size_t room = 0;
    // Slots on the free list are not counted. When m_block is already past the last block the loop
    // does not run and the room is 0.
    for (size_t i = m_block; i < m_blocks.size(); ++i)
        room += m_blocks[i].count - (i == m_block ? m_used : 0);
    return room;
}

CLapRowPool::SBytes CLapRowPool::Reserve(size_t rows) {
    const size_t room = GetRoom();
    if (room >= rows)
        return {};
    // One block for all of them, of whole huge pages once it is as big as one.
    size_t bytes = std::max((rows - room) * sizeof(SSlot), kFirstBlockBytes);
    // The mask rounds up to whole huge pages and needs their size to be a power of two. Example
    // with 2 MiB pages and no room left: 50,000 rows of 104 bytes are 5,200,000 bytes, which
    // become three pages, or 6,291,456 bytes, enough for 60,494 rows.
    if (bytes >= kLargestBlockBytes)
        bytes = (bytes + kLargestBlockBytes - 1) & ~(kLargestBlockBytes - 1);
    AddBlock(bytes);
    // The pool still owns this memory. The span is good only until Trim or Release frees the
    // block.
    return {reinterpret_cast<std::byte*>(m_blocks.back().slots), bytes};
}

void CLapRowPool::Trim() noexcept {
    // Blocks are filled in order, so none after the one being filled holds a row.
    const size_t keep = m_live == 0 ? 0 : m_block + 1;
    // Slots on the free list were taken once, so they too lie in blocks up to m_block, and the
    // list stays valid when the later blocks go.
    while (m_blocks.size() > keep) {
        FreeBlock(m_blocks.back());
        m_blocks.pop_back();
    }
    if (m_live == 0) {
        m_free = nullptr;
        m_block = 0;
        m_used = 0;
    }
}

// Expects a row whose destructor has run, or a slot in which none was built. The link to the next
// free slot is written over the first bytes of the old row.
void CLapRowPool::Give(void* row) noexcept {
    auto* slot = static_cast<SFree*>(row);
    slot->next = m_free;
    m_free = slot;
    TARVEX_POISON(reinterpret_cast<std::byte*>(row) + sizeof(SFree), sizeof(SSlot) - sizeof(SFree));
    if (--m_live == 0) {
        // Filled from the first block again, in the order of the run.
#if defined(__SANITIZE_ADDRESS__)
        for (const SBlock& block : m_blocks)
            TARVEX_POISON(block.slots, block.bytes);
#endif
        // The list must be dropped together with the restart. Its slots lie in the blocks that are
        // now filled from the start, so Take would otherwise hand out the same slot twice.
        m_free = nullptr;
        m_block = 0;
        m_used = 0;
    }
}

void CLapRowPool::Release() noexcept {
    if (m_live == 0)
        FreeBlocks();
}

void CLapRowPool::FreeBlock(const SBlock& block) noexcept {
    // The memory is opened before it goes back, as its next owner knows nothing of the poisoning.
    TARVEX_UNPOISON(block.slots, block.bytes);
    if (block.bytes >= kLargestBlockBytes)
        platform::FreeHugeBlock(block.slots, block.bytes);
    else
        ::operator delete (block.slots, std::align_val_t{alignof(SSlot)});
}

void CLapRowPool::FreeBlocks() noexcept {
    for (const SBlock& block : m_blocks)
        FreeBlock(block);
    m_blocks.clear();
    m_free = nullptr;
    m_block = 0;
    m_used = 0;
}

SLapRowWire CLapRow::ToWire() const {
    SLapRowWire wire;
    wire.passingId = m_passingId;
    wire.competitorId = m_competitorId;
    wire.transponder = m_transponder;
    wire.timeline = m_timeline;
    wire.flags = m_flags;
    // Both travel as their low 16 bits.
    wire.lap = static_cast<DWORD>(GetLap(1)) & 0xFFFF;
    // Example: 65,537 arrives as 1, and -1 as 65,535.
    wire.leadLap = static_cast<DWORD>(m_leadLap) & 0xFFFF;
    wire.lapTime = m_lapTime;
    wire.passingTime = m_passingTime;
    wire.elapsedTime = m_elapsedTime;
    wire.photocellTime = m_photocellTime;
    wire.hits = m_hits;
    wire.strength = m_strength;
    wire.noise = m_noise;
    return wire;
}

void CLapRow::LapRowToMessage(CKXBuffer& message) const {
    QRV_TRY {
        ToWire().ToMessage(message);
    }
    QRV_CATCH("CLapRow::LapRowToMessage()")
}

bool CLapRow::ClockRuns() const {
    return (m_decision & CTheMatrix::kClockRuns) != 0;
}

// Replaces bits 19-21 and leaves the rest. Example: 0x00110000 (Green, kind 2) set to kFinished
// becomes 0x00190000, still Green.
void CLapRow::SetFlagKind(int kind) {
    m_flags = (m_flags & ~(DWORD{7} << kKindShift)) | (static_cast<DWORD>(kind & 7) << kKindShift);
}

// True implies that there is a table. AddPassingToCounter and CalculateLapcount rely on this when
// they use m_table without a test of their own.
bool CLapRow::IsStaggeredFinish() const {
    if (m_table == nullptr)
        return false;
    const WORD flags = m_table->GetFlags();
    return (flags & kRunFlagStaggeredStart) != 0 && (flags & kRunFlagSingleCarQualifying) == 0;
}

void CLapRow::AddPassingToCounter(const CBasePassing& passing, const CLapRow* previous, DWORD flagState,
                                  const CLapRow* clockRow) {
    QRV_TRY {
        m_passingId = static_cast<int>(passing.GetPassingID());
        m_passingTime = passing.GetTimeOfDay();
        m_transponder = passing.GetTransponderNr(true);
        m_timeline = passing.GetTimelineID();
        m_hits = passing.GetHits();
        m_strength = passing.GetStrength();
        m_noise = passing.GetNoise();
        m_flags = flagState | (static_cast<DWORD>(passing.GetDerivedBits()) << 8) | passing.GetKindByte();

        const bool staggeredFinish = IsStaggeredFinish();
        if (previous != nullptr) {
            const int previousKind = previous->GetFlagKind();
            const bool previousFinished = previousKind == kFinish || previousKind == kFinished;
            // The first passing under the Finish flag keeps kind 2, and the competitor's next one
            // turns into 3 because its previous row had finished.
            if (GetFlagKind() == kFinish && previousFinished)
                SetFlagKind(kFinished);
            // In a staggered finish the flag in force does not matter: once his previous row has
            // finished, a competitor's next passing is marked as already finished.
            if (staggeredFinish && previousFinished)
                SetFlagKind(kFinished);
            if (IsSet(previous->m_passingTime)) {
                // The limit is 3 seconds in microseconds: a passing 2.4 s after the previous one
                // is deleted, one exactly 3 s after it is kept. A passing entered by hand is
                // exempt from this limit, but not from the minimum lap time below.
                const INT64 difference = Difference(m_passingTime, previous->m_passingTime);
                if (GetRowKind() != kRowManual && difference < kDoubleDetection)
                    m_flags |= kDeleted;
                const QRVTIME minimum = m_table != nullptr ? m_table->GetMinimumLapTime() : resulttime::kNone;
                // Too short a lap is marked invalid, not deleted. With a minimum of 20 s a lap of
                // 12 s gets this mark alone, while a transponder passing after 2 s gets both.
                if (IsSet(minimum) && difference < minimum)
                    m_flags |= kInvalid;
            }
            if (GetFlagColour() == kRed && m_table != nullptr &&
                (m_table->GetFlags() & kRunFlagNoRaceTimeDuringRed) != 0)
                m_flags |= kDeleted;
        }

        const CTheMatrix* matrix = m_table != nullptr ? m_table->GetTheMatrix() : nullptr;
        if (m_competitorId != -1 && matrix != nullptr)
            m_decision = matrix->EnterTheMatrix(
                m_flags, previous != nullptr ? previous->m_flags : CTheMatrix::kNoPreviousRow);

        if (clockRow != nullptr) {
            // Time is added from the clock row, not from the previous row, so a stretch in which
            // the clock stood is left out. Example: a clock row with 60 s elapsed and a passing 45
            // s later give 105 s. When the clock does not run, the previous row's time is carried
            // on; without a clock row the elapsed time stays none.
            if (ClockRuns())
                m_elapsedTime =
                    Add(clockRow->GetElapsedTime(0), Difference(m_passingTime, clockRow->m_passingTime));
            else if (previous != nullptr)
                m_elapsedTime = previous->GetElapsedTime(0);
        }

        // Only once: a competitor who had already finished stays finished, however long after
        // the finish time he passes again.
        if (staggeredFinish && GetFlagKind() != kFinished && IsSet(m_elapsedTime) &&
            m_elapsedTime > m_table->GetRaceTime())
            SetFlagKind(kFinish);

        CalculateLapcount(previous);
    }
    QRV_CATCH("CLapRow::AddPassingToCounter()")
}

// Needs the flags, the decision and the passing time to be set already. The lap time is measured
// from the previous row whether or not this passing counts a lap. Speed is the distance over the
// lap time in hours: a distance of 5 in 100 s gives 5 / (100,000,000 / 3,600,000,000) = 180.
void CLapRow::CalculateLapcount(const CLapRow* previous) {
    QRV_TRY {
        const bool countFirst = m_table != nullptr && (m_table->GetFlags() & kRunFlagCountFirstPassing) != 0;
        if (previous == nullptr) {
            // A first passing has no lap time or speed. It is lap 1 only if the run counts first
            // passings and the colour is not Warmup, otherwise lap 0.
            m_lap = countFirst && GetFlagColour() != kWarmup ? 1 : 0;
            return;
        }
        m_lap = previous->m_lap;
        if ((m_decision & CTheMatrix::kCountsLap) != 0) {
            // The first counted passing out of the warm-up only starts the race.
            if (previous->GetFlagColour() != kWarmup || countFirst)
                ++m_lap;
            // Tested right after the lap was raised, so only the passing that reaches the race
            // laps finishes, not a later one that counts no lap. Race laps of 0 never match, since
            // the lap is at least 1 here.
            if (IsStaggeredFinish() && static_cast<DWORD>(m_lap) == m_table->GetRaceLaps())
                SetFlagKind(kFinish);
        }
        if (IsSet(previous->m_passingTime))
            m_lapTime = Difference(m_passingTime, previous->m_passingTime);
        if (IsSet(m_lapTime) && m_lapTime != 0)
            m_speed = m_lapDistance / (static_cast<double>(m_lapTime) / kMicrosecondsPerHour);
    }
    QRV_CATCH("CLapRow::CalculateLapcount()")
}

// A flag row sets its own decision word from its colour instead of asking the decision table. The
// colour must be settled before that: a kind other than colour flag or Extra first takes over the
// colour of the flag in force.
void CLapRow::AddFlagPassing(const CBasePassing& passing, const CLapRow& current, const CLapRow* startRow) {
    QRV_TRY {
        m_passingId = static_cast<int>(passing.GetPassingID());
        m_passingTime = passing.GetTimeOfDay();
        m_flags = (static_cast<DWORD>(passing.GetDerivedBits()) << kColourShift) | passing.GetKindByte();
        // White and Finish flags never change the colour.
        const int kind = GetFlagKind();
        if (kind != kColourFlag && kind != kExtra)
            m_flags = (m_flags & ~(DWORD{7} << kColourShift)) |
                      (static_cast<DWORD>(current.GetFlagColour()) << kColourShift);
        if (!IsDeleted()) {
            // Warmup leaves the decision at 0, so the clock does not run on such a row. Red lets
            // it run only if the run's flags say so.
            const int colour = GetFlagColour();
            if (colour == kGreen || colour == kYellow || colour == kYellowNotCounting)
                m_decision = CTheMatrix::kClockRuns;
            else if (colour == kRed && m_table != nullptr &&
                     (m_table->GetFlags() & kRunFlagNoRaceTimeDuringRed) != 0)
                m_decision = CTheMatrix::kClockRuns;
        }
        if (startRow != nullptr) {
            // Without a start row the elapsed time stays none. Example: a start row with 0 elapsed
            // whose clock runs and a flag 20 minutes later give 1200 s.
            m_elapsedTime = startRow->GetElapsedTime(0);
            if (startRow->ClockRuns())
                m_elapsedTime = Add(m_elapsedTime, Difference(m_passingTime, startRow->m_passingTime));
        }
    }
    QRV_CATCH("CLapRow::AddFlagPassing()")
}

// Transponder, hits and strength keep their initial values, and no lap is counted and no decision
// taken for such a row.
void CLapRow::AddPhotocellPassing(const CBasePassing& passing, DWORD flagState) {
    QRV_TRY {
        m_passingId = static_cast<int>(passing.GetPassingID());
        m_photocellTime = passing.GetTimeOfDay();
        m_timeline = passing.GetTimelineID();
        m_noise = passing.GetNoise();
        m_flags = flagState | passing.GetKindByte();
    }
    QRV_CATCH("CLapRow::AddPhotocellPassing()")
}

// Example: 12 laps stored and 30 start laps give 42 with the offset. The stored lap never includes
// the start laps, so CalculateLapcount can carry it from row to row.
int CLapRow::GetLap(int withOffset) const {
    QRV_TRY {
        if (withOffset == 0 || m_resultRow == nullptr)
            return m_lap;
        // Wrapping: start laps come from a record and must not make the sum undefined.
        return static_cast<int>(static_cast<unsigned>(m_lap) +
                                static_cast<unsigned>(m_resultRow->GetCompetitor()->GetGridSourceLaps()));
    }
    QRV_CATCH("CLapRow::GetLap()")
}

// The methods that carry time forward ask without the offset. Otherwise the start time offset
// would be added once more with every row.
QRVTIME CLapRow::GetElapsedTime(int withOffset) const {
    QRV_TRY {
        if (withOffset == 0 || m_resultRow == nullptr)
            return m_elapsedTime;
        const QRVTIME offset = m_resultRow->GetCompetitor()->GetGridSourceTotalTime();
        if (!IsSet(m_elapsedTime))
            return offset > 0 ? offset : resulttime::kNone;
        return Add(m_elapsedTime, offset);
    }
    QRV_CATCH("CLapRow::GetElapsedTime()")
}

void CLapRow::ResetElapsedTime() {
    QRV_TRY {
        m_elapsedTime = 0;
    }
    QRV_CATCH("CLapRow::ResetElapsedTime()")
}
