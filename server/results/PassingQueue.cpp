/*
 * Moves row pointers through a fixed number of slots and compares times as they enter and leave.
 * ClearPassingQueue has to run first, since the constructor creates no slots and adding or
 * shifting does nothing without them. AddLapRowToQueue checks the new row, shifts it in and
 * settles the row pushed out; a timer tick does the same with the placeholder. Pairs are formed in
 * CheckTimeSeparation, whichever side arrives first.
 */
#include "server/results/PassingQueue.h"

#include <algorithm>

#include "kernel/QRVException.h"
#include "server/results/LapRow.h"

CPassingQueue::CPassingQueue(DWORD photocellTimeout, DWORD separation)
    : m_timeout(photocellTimeout), m_separation(separation), m_placeholder(std::make_unique<CLapRow>()) {}

CPassingQueue::~CPassingQueue() = default;

// Lists a row once, however often it changes before the table empties the list.
void CPassingQueue::MarkChanged(CLapRow* row) {
    if (std::find(m_changed.begin(), m_changed.end(), row) == m_changed.end())
        m_changed.push_back(row);
}

// The checkpoint holds plain pointers, so its rows must still exist when Restore writes to them.
// The changed rows are not part of it.
CPassingQueue::SCheckpoint CPassingQueue::Save() const {
    SCheckpoint checkpoint{m_queue, m_unpaired, {}};
    auto keep = [&](CLapRow* row) {
        if (!IsPlaceholder(row))
            checkpoint.rows.push_back(
                {row, row->GetPassingTime(), row->GetPhotocellTime(), row->GetQueueState()});
    };
    // Only rows in the slots or among the unpaired ones are ever changed by the queue.
    for (CLapRow* row : m_queue)
        keep(row);
    for (CLapRow* row : m_unpaired)
        keep(row);
    return checkpoint;
}

void CPassingQueue::Restore(const SCheckpoint& checkpoint, std::vector<CLapRow*>& changed) {
    QRV_TRY {
        m_queue = checkpoint.queue;
        m_unpaired = checkpoint.unpaired;
        m_changed.clear();
        for (const SCheckpoint::SRow& saved : checkpoint.rows) {
            saved.row->SetPassingTime(saved.passingTime);
            saved.row->SetPhotocellTime(saved.photocellTime);
            saved.row->SetQueueState(saved.queueState);
            // Reported without comparing, so rows whose values were already the same are included.
            changed.push_back(saved.row);
        }
    }
    QRV_CATCH("CPassingQueue::Restore()")
}

// A timeout of 2000 gives 10 slots, 300 gives 1 (1.5 truncated) and 199 gives none.
void CPassingQueue::ClearPassingQueue() {
    QRV_TRY {
        if (m_timeout == 0)
            return;
        const auto slots = static_cast<size_t>(m_timeout / 1000.0 * 5.0);
        m_queue.assign(slots, m_placeholder.get());
        m_unpaired.clear();
    }
    QRV_CATCH("CResultList::ClearPassingQueue()")
}

CLapRow* CPassingQueue::Shift(CLapRow* row) {
    QRV_TRY {
        if (m_timeout == 0 || m_queue.empty())
            return nullptr;
        CLapRow* out = m_queue.front();
        m_queue.pop_front();
        m_queue.push_back(row);
        return out;
    }
    QRV_CATCH("CPassingQueue::Shift()")
}

void CPassingQueue::ShiftPassingQueue() {
    QRV_TRY {
        if (m_queue.empty())
            return;
        CheckLapRow(Shift(m_placeholder.get()), 0);
    }
    QRV_CATCH("CPassingQueue::ShiftPassingQueue()")
}

// As many placeholders go in as there are slots, so each queued row leaves once and is settled in
// order of arrival.
void CPassingQueue::ShiftEmptyPassingQueue() {
    QRV_TRY {
        if (m_timeout == 0)
            return;
        for (size_t i = 0, slots = m_queue.size(); i < slots; ++i)
            ShiftPassingQueue();
    }
    QRV_CATCH("CPassingQueue::ShiftEmptyPassingQueue()")
}

// The separation is scaled by 1000 to the unit of the times and the limit is inclusive: with 200,
// a difference of 200000 either way pairs and 200001 does not. Only the transponder row is marked
// as changed here; a caller that also alters the photocell row's times marks that one itself.
bool CPassingQueue::CheckTimeSeparation(CLapRow* photocell, CLapRow* transponder) {
    QRV_TRY {
        if (m_timeout == 0)
            return false;
        const QRVTIME a = photocell->GetPhotocellTime();
        const QRVTIME b = transponder->GetPassingTime();
        if (a == QRVTIME_NONE || b == QRVTIME_NONE)
            return false;
        // Times of day: the difference of two cannot overflow, but a hostile one might.
        INT64 difference = 0;
        if (__builtin_sub_overflow(a, b, &difference))
            return false;
        const INT64 limit = static_cast<INT64>(m_separation) * 1000;
        if (difference > limit || difference < -limit)
            return false;
        transponder->SetPhotocellTime(a);
        photocell->SetQueueState(kStatePaired);
        MarkChanged(transponder);
        return true;
    }
    QRV_CATCH("CPassingQueue::CheckTimeSeparation()")
}

// The row is never in the slots during the check, as it has not been shifted in yet or was just
// taken out, so it cannot meet itself. A leaving photocell row gets its last comparison with the
// slots before it is declared unpaired.
void CPassingQueue::CheckLapRow(CLapRow* row, int entering) {
    QRV_TRY {
        if (m_timeout == 0 || row == nullptr || IsPlaceholder(row))
            return;
        if (row->GetRowKind() != CLapRow::kRowPhotocell) {
            for (CLapRow* queued : m_queue)
                if (!IsPlaceholder(queued) && queued->GetRowKind() == CLapRow::kRowPhotocell)
                    CheckTimeSeparation(queued, row);
            return;
        }
        for (CLapRow* queued : m_queue)
            if (!IsPlaceholder(queued) && queued->GetPassingTime() != QRVTIME_NONE)
                CheckTimeSeparation(row, queued);
        if (entering != 0)
            return;
        if (row->GetQueueState() == kStateWaiting) {
            // Reached only if no comparison, now or earlier, set the state to paired; a paired row
            // leaves without further change.
            row->SetQueueState(kStateUnpaired);
            row->SetPassingTime(row->GetPhotocellTime());
            MarkChanged(row);
        }
        if (row->GetQueueState() == kStateUnpaired &&
            std::find(m_unpaired.begin(), m_unpaired.end(), row) == m_unpaired.end()) {
            // With 1024 rows listed, the next one drops the first. The dropped row keeps its
            // unpaired state and passing time, but no transponder row can claim it any more.
            if (m_unpaired.size() >= kMaxUnpaired)
                m_unpaired.erase(m_unpaired.begin());
            m_unpaired.push_back(row);
        }
    }
    QRV_CATCH("CPassingQueue::CheckLapRow()")
}

// The waiting state is set before the first check, or it would overwrite a pairing found there.
// Unpaired photocell rows are searched only for a transponder row, after the slots.
void CPassingQueue::AddLapRowToQueue(CLapRow* row, int isPhotocell) {
    QRV_TRY {
        if (m_queue.empty())
            return;
        if (isPhotocell != 0)
            row->SetQueueState(kStateWaiting);
        CheckLapRow(row, 1);
        CheckLapRow(Shift(row), 0);
        if (isPhotocell != 0)
            return;
        for (auto it = m_unpaired.begin(); it != m_unpaired.end();) {
            CLapRow* unpaired = *it;
            if (CheckTimeSeparation(unpaired, row)) {
                it = m_unpaired.erase(it);
                // The claimed row no longer stands alone, so the passing time it was given on
                // leaving the slots is taken back.
                unpaired->SetPassingTime(QRVTIME_NONE);
                MarkChanged(unpaired);
            } else {
                ++it;
            }
        }
    }
    QRV_CATCH("CPassingQueue::AddLapRowToQueue()")
}
