// Shared pieces of the stored-run tests: a data manager that holds events, tracks and a real
// passing file, and builders for tracks, events and runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "datamodel/BaseEvent.h"
#include "datamodel/BaseRun.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/tests/DMTestSupport.h"

// The event id offset for old files that the test data manager gives (as the fixtures expect).
inline constexpr DWORD kTestOldEventOffset = 100;

class FakeDataManager : public RecordingServicesOf<CDMRunServices> {
public:
    CDMEvent* FindEvent(DWORD id) override {
        auto it = events.find(id);
        return it == events.end() ? nullptr : it->second.get();
    }
    CDMTrack* FindTrack(DWORD id) override {
        auto it = tracks.find(id);
        return it == tracks.end() ? nullptr : it->second.get();
    }
    DWORD ReadPassings(DWORD beginId, DWORD endId, CKXBuffer& buffer) override {
        ++readCalls;
        if (failAtBegin == beginId)
            ThrowQRVException("FakeDataManager::ReadPassings()");
        if (passings == nullptr)
            return 0;
        return passings->ReadPassings(beginId, endId, buffer);
    }
    DWORD GetPassingCount() const override { return passings != nullptr ? passings->GetNextPassingID() : 0; }
    DWORD GetOldEventIDOffset() const override { return kTestOldEventOffset; }

    std::map<DWORD, std::unique_ptr<CDMEvent>> events;
    std::map<DWORD, std::unique_ptr<CDMTrack>> tracks;
    CDMPassingList* passings = nullptr;
    // A range that begins here cannot be read.
    DWORD failAtBegin = QRV_NO_ID;
    int readCalls = 0;
};

// A field list of `count` fields of one record kind.
class TestFields : public CDMFieldList {
public:
    TestFields(DWORD kind, int count) : CDMFieldList(kind, nullptr) {
        for (int i = 0; i < count; ++i)
            FieldAdd("Field" + std::to_string(i), "lgHeader_Field" + std::to_string(i), 80, 30, 0);
    }
};

inline CDMTimeline* AddTimeline(CDMTrack& track, BYTE id, DWORD decoder, BYTE loop, BYTE flags) {
    std::unique_ptr<CDMTimeline> timeline = track.GetNewTimeline();
    timeline->SetID(id);
    timeline->SetDecoderID(decoder);
    timeline->SetLoopID(loop);
    timeline->SetFlags(flags);
    return track.AddNewTimeline(std::move(timeline));
}

// An event of the data manager with that id, parent and track.
inline CDMEvent& AddEvent(FakeDataManager& dataManager, const CDMFieldList& competitorFields, DWORD id,
                          DWORD parent, DWORD track) {
    CModifyEvent record;
    record.SetID(id);
    record.SetParentEventID(parent);
    record.SetTrackID(track);
    CKXBuffer buffer(256);
    record.EventToMessage(buffer);
    buffer.Reset();
    auto event = std::make_unique<CDMEvent>(&dataManager, competitorFields, true);
    DWORD ignored = 0;
    buffer >> ignored;
    event->MessageToEvent(buffer);
    event->SetID(id);
    CDMEvent& stored = *event;
    dataManager.events[id] = std::move(event);
    return stored;
}

// A registered competitor with one transponder, entered in `container`.
inline CDMCompetitor* AddCompetitor(CDMCompetitorContainer& container, DWORD id, DWORD transponder,
                                    const std::string& lastName) {
    auto competitor = std::make_unique<CDMCompetitor>(id);
    competitor->SetFlags(0);
    competitor->SetCarRegNumber("CAR-" + std::to_string(id));
    competitor->SetLastName(lastName);
    competitor->AddTransponder(transponder);
    competitor->CheckFields(container.GetFieldList());
    return container.AddCompetitorToMap(std::move(competitor));
}

// Sets a run's record fields through its message form.
inline void SetRunRecord(CDMRun& run, const CModifyRun& record) {
    CKXBuffer buffer(256);
    record.RunToMessage(buffer);
    buffer.Reset();
    DWORD id = 0;
    buffer >> id;
    run.MessageToRun(buffer);
    run.SetID(id);
}

// Expects a call to throw the system's exception.
template <class Call>
void ExpectQRVException(Call&& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (CQRVException* exception) {
        CQRVExceptionPtr owned(exception);
    }
}
