/*
 * Turns the operator's choice for an unassigned lap row into changes on modify copies obtained
 * from the client. The lookups read the client's own competitor records, and nothing is stored
 * here between calls. Assign takes a competitor or driver, works out a transponder and writes it
 * to the row, borrowing a free number from DummyTransponder when the competitor has none.
 * GroupOffer and AddFromGroup fill a run from its group. Changes leave through
 * CRMComm::Synchronize, which Assign leaves to its caller for the row itself.
 */
#include "console/passings/AssignRules.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Passed as an owner id, like a run's or group's, to walk the database's competitors.
constexpr DWORD kDatabaseID = 0x80000000;

// Walks the client's head/next pair to the end first, so callers loop over a finished list. The
// pointers still belong to the client; an owner without competitors gives an empty vector.
std::vector<CBaseCompetitor*> CompetitorsOf(CRMComm& client, DWORD ownerId) {
    std::vector<CBaseCompetitor*> competitors;
    for (CBaseCompetitor* competitor = client.CompetitorGetHead(ownerId); competitor != nullptr;
         competitor = client.CompetitorGetNext(ownerId))
        competitors.push_back(competitor);
    return competitors;
}

}  // namespace

bool PassingAssign::NeedsAssignment(const CRMLapViewRow& row) {
    const int kind = row.GetRowKind();
    return (kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2 ||
            kind == SLapRowWire::kRowManual) &&
           row.GetCompetitorID() == QRV_NO_ID;
}

// Text without digits gives 0, and signs are skipped like letters, so "-5" counts as 5.
INT64 PassingAssign::NumberValue(const std::string& number) {
    constexpr INT64 kLargest = std::numeric_limits<INT64>::max();
    INT64 value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            continue;
        const int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. With 922337203685477580
        // collected, a next digit 7 still fits exactly, while 8 lowers the limit to
        // 922337203685477579 and returns the largest value.
        if (value > (kLargest - digit) / 10)
            return kLargest;
        value = value * 10 + digit;
    }
    return value;
}

// std::sort needs a strict weak order. Numbers "7" and "07" both have the value 7, so the id
// decides between them.
bool PassingAssign::CarSort(const CBaseCompetitor* a, const CBaseCompetitor* b) {
    const INT64 left = NumberValue(a->GetNumber());
    const INT64 right = NumberValue(b->GetNumber());
    if (left != right)
        return left < right;
    return a->GetID() < b->GetID();
}

std::string PassingAssign::ItemText(const CBaseCompetitor& competitor) {
    if (competitor.GetCarRegistration().empty())
        return TransponderToString(competitor.GetTransponder(0));
    return competitor.GetNumber() + " - " + competitor.GetCombinedName(0);
}

// The number in the text is the transponder's position, not the item's: if only the second
// transponder has a driver name, the single item reads "2 - name".
std::vector<PassingAssign::SDriverItem> PassingAssign::DriverItems(const CBaseCompetitor& competitor) {
    std::vector<SDriverItem> items;
    for (int i = 0; i < competitor.GetTransponderCount(); ++i) {
        const DWORD transponder = competitor.GetTransponder(i, true);
        const std::string name = competitor.GetDriverName(transponder);
        if (!name.empty())
            items.push_back({transponder, std::to_string(i + 1) + " - " + name});
    }
    return items;
}

// Collects the held numbers once and then scans upwards: with 10000 and 10001 taken, the result is
// 10002. Nothing is reserved here, so the number counts as taken only after a competitor carries
// it.
std::optional<DWORD> PassingAssign::DummyTransponder(CRMComm& client, const CBaseRun& run) {
    QRV_TRY {
        // A number one of these holds would join the passings of two cars once the competitor
        // carries it into the next run or back into the database.
        std::set<DWORD> taken;
        for (DWORD owner : {run.GetID(), run.GetEventID(), kDatabaseID}) {
            // A run may lack one of these ids, and there is then no owner to walk.
            if (owner == QRV_NO_ID)
                continue;
            for (const CBaseCompetitor* competitor : CompetitorsOf(client, owner))
                for (int i = 0; i < competitor->GetTransponderCount(); ++i)
                    taken.insert(competitor->GetTransponder(i));
        }
        for (DWORD candidate = kFirstDummy; candidate <= kTransponderMask; ++candidate)
            if (taken.count(candidate) == 0)
                return candidate;
        return std::nullopt;
    }
    QRV_CATCH("PassingAssign::DummyTransponder()")
}

// The target matters only for a row without a competitor. A row that has one keeps its transponder
// and takes just the in-pit mark and time, even when nothing is picked.
PassingAssign::EAssign PassingAssign::Assign(CRMComm& client, const CBaseRun& run, const CRMLapViewRow& row,
                                             const STarget& target, bool inPit, QRVTIME time) {
    QRV_TRY {
        const bool unassigned = row.GetCompetitorID() == QRV_NO_ID;
        DWORD transponder = 0;
        if (unassigned) {
            switch (target.kind) {
                case STarget::Kind::kCompetitor: {
                    const CBaseCompetitor* competitor = client.CompetitorFind(run.GetID(), target.value);
                    if (competitor == nullptr)
                        return EAssign::kNothing;
                    transponder = competitor->GetTransponder(0);
                    // Transponder 0 means the competitor has none. The dummy must go on the
                    // competitor as well as the row, since the shared number is what ties the
                    // passing to the car.
                    if (transponder == 0) {
                        const std::optional<DWORD> dummy = DummyTransponder(client, run);
                        // Leaves before a copy of the competitor or row is requested, so both stay
                        // as they were.
                        if (!dummy)
                            return EAssign::kNoDummy;
                        transponder = *dummy;
                        if (CModifyCompetitor* copy = client.CompetitorGetModify(run.GetID(), target.value)) {
                            copy->SetTransponder(0, transponder);
                            client.Synchronize();
                        }
                    }
                    break;
                }
                case STarget::Kind::kDriver:
                    transponder = target.value;
                    break;
                default:
                    // The root or an empty choice also discards the edited time and in-pit mark,
                    // because the row's copy is requested further down.
                    return EAssign::kNothing;
            }
        }
        if (CRMModifyLapViewRow* copy = client.LapViewRowGetModify(run.GetID(), row)) {
            if (unassigned)
                copy->SetTransponder(transponder);
            copy->SetInPit(inPit);
            copy->SetPassingTime(time);
        }
        return EAssign::kQueued;
    }
    QRV_CATCH("PassingAssign::Assign()")
}

// Unlike Assign, this synchronises itself, so the caller has nothing left to send.
void PassingAssign::Delete(CRMComm& client, DWORD runId, const CRMLapViewRow& row) {
    QRV_TRY {
        if (CRMModifyLapViewRow* copy = client.LapViewRowGetModify(runId, row)) {
            copy->SetDeleted(true);
            client.Synchronize();
        }
    }
    QRV_CATCH("PassingAssign::Delete()")
}

// Hidden competitors are dropped before sorting, and an unknown group gives an empty list. Whether
// the run holds a competitor is looked up by car registration, not by the group record's id. The
// entries point at the client's records, so they must not outlive them.
std::vector<PassingAssign::SGroupEntry> PassingAssign::GroupOffer(CRMComm& client, const CBaseRun& run) {
    QRV_TRY {
        std::vector<const CBaseCompetitor*> visible;
        if (client.EventFind(run.GetEventID()) != nullptr)
            for (const CBaseCompetitor* competitor : CompetitorsOf(client, run.GetEventID()))
                if ((competitor->GetFlags() & kCompetitorHidden) == 0)
                    visible.push_back(competitor);
        std::sort(visible.begin(), visible.end(), CarSort);
        std::vector<SGroupEntry> entries;
        for (const CBaseCompetitor* competitor : visible)
            entries.push_back({competitor, client.CompetitorFind(
                                               run.GetID(), competitor->GetCarRegistration()) != nullptr});
        return entries;
    }
    QRV_CATCH("PassingAssign::GroupOffer()")
}

// Returns false, with nothing sent, when the client gives no new record for the run.
bool PassingAssign::AddFromGroup(CRMComm& client, DWORD runId, const CBaseCompetitor& competitor) {
    QRV_TRY {
        // The mirror's record is copied before the new copy may move the run's storage.
        CModifyCompetitor source;
        source = competitor;
        CModifyCompetitor* added = client.CompetitorGetNew(runId);
        if (added == nullptr)
            return false;
        added->CopyFrom(source, true);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("PassingAssign::AddFromGroup()")
}
