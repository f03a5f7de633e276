// The data manager's side of the benchmarks' running run: a track whose finish line is one
// decoder's loop 1, the group the run is in, and the run with its cars, built from the records'
// own message forms as the data manager reads them.
#pragma once

#include <memory>
#include <string>

#include "datamodel/BaseEvent.h"
#include "datamodel/BaseRun.h"
#include "kernel/KXBuffer.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMTrack.h"
#include "server/results/tests/RaceHarness.h"

namespace dmrunsetup {

// A track whose finish line (timeline racetest::kFinishLine, counting laps) is `decoder`, loop 1.
inline std::unique_ptr<CDMTrack> FinishLineTrack(DWORD decoder) {
    auto track = std::make_unique<CDMTrack>(nullptr);
    std::unique_ptr<CDMTimeline> finish = track->GetNewTimeline();
    finish->SetID(racetest::kFinishLine);
    finish->SetDecoderID(decoder);
    finish->SetLoopID(1);
    finish->SetFlags(kTimelineLapCounter);
    track->AddNewTimeline(std::move(finish));
    return track;
}

// The group `groupId` on track racetest::kTrackID.
template <class Services>
std::unique_ptr<CDMEvent> Group(Services& services, CDMFieldList& fields, DWORD groupId) {
    CModifyEvent record;
    record.SetID(groupId);
    record.SetTrackID(racetest::kTrackID);
    CKXBuffer buffer(256);
    record.EventToMessage(buffer);
    buffer.Reset();
    DWORD id = 0;
    buffer >> id;
    auto event = std::make_unique<CDMEvent>(&services, fields, true);
    event->MessageToEvent(buffer);
    event->SetID(groupId);
    return event;
}

// Run racetest::kRunID in the group, linked to its track and group through `services`, with
// cars 1 to `cars` carrying transponders 1001 on.
inline std::unique_ptr<CDMRun> RunWithCars(CDMRunServices& services, CDMFieldList& fields, DWORD groupId,
                                           int cars) {
    auto run = std::make_unique<CDMRun>(services, fields);
    CModifyRun record;
    record.SetID(racetest::kRunID);
    record.SetEventID(groupId);
    CKXBuffer buffer(256);
    record.RunToMessage(buffer);
    buffer.Reset();
    DWORD id = 0;
    buffer >> id;
    run->MessageToRun(buffer);
    run->SetID(racetest::kRunID);
    run->UpdateTrackEvent();
    for (int car = 1; car <= cars; ++car) {
        auto competitor = std::make_unique<CDMCompetitor>(static_cast<DWORD>(car));
        competitor->SetFlags(0);
        competitor->SetCarRegNumber(std::to_string(car));
        competitor->AddTransponder(1000 + static_cast<DWORD>(car));
        competitor->CheckFields(fields);
        run->GetCompetitors().AddCompetitorToMap(std::move(competitor));
    }
    run->GetCompetitors().UpdateTransponderMap();
    return run;
}

}  // namespace dmrunsetup
