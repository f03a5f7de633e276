// A stored run's passing-id ranges and passings: ranges opened and closed as the run is timed and
// changed by message, passings placed on the run's track and given to its competitors, and the
// run's passings loaded from a real passing file and served to subscribers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Format.h"
#include "kernel/Message.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/tests/DMRunTestSupport.h"

namespace dmrun_passing_test {

constexpr DWORD kRunID = 0x40000001;
constexpr DWORD kGroupID = 0x80000002;
constexpr DWORD kMeetingID = 0x80000001;
constexpr DWORD kTrackID = 1;

// Timelines of the test track.
constexpr BYTE kStartFinish = 0;  // decoder 1, loop 1, lap counter
constexpr BYTE kSplit = 1;        // decoder 1, loop 2
constexpr BYTE kPitFinish = 2;    // decoder 3, loop 3, lap counter in the pit
constexpr BYTE kOverride = 3;     // decoder key 5, loop 1

// Competitors of the run: 1 holds transponder 100, 2 holds 200 and 201.
constexpr DWORD kTx1 = 100;
constexpr DWORD kTx2 = 200;

std::uint64_t Le(const Bytes& bytes, size_t offset, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(offset + static_cast<size_t>(i));
    return value;
}

// One passing of a message body, from the fields of its 61-byte form.
struct WirePassing {
    DWORD id;
    BYTE kind;
    DWORD transponder;
    WORD hits;
    BYTE bits;
    BYTE timeline;
    DWORD competitor;
    BYTE calculated;
    DWORD decoder;
    INT64 clock;
    INT64 utc;
};

WirePassing DecodePassing(const Bytes& body, size_t at) {
    WirePassing p{};
    p.id = static_cast<DWORD>(Le(body, at, 4));
    p.kind = static_cast<BYTE>(Le(body, at + 4, 1));
    p.transponder = static_cast<DWORD>(Le(body, at + 5, 4));
    p.hits = static_cast<WORD>(Le(body, at + 17, 2));
    p.bits = static_cast<BYTE>(Le(body, at + 22, 1));
    p.timeline = static_cast<BYTE>(Le(body, at + 23, 1));
    p.competitor = static_cast<DWORD>(Le(body, at + 24, 4));
    p.calculated = static_cast<BYTE>(Le(body, at + 28, 1));
    p.decoder = static_cast<DWORD>(Le(body, at + 33, 4));
    p.clock = static_cast<INT64>(Le(body, at + 37, 8));
    p.utc = static_cast<INT64>(Le(body, at + 45, 8));
    return p;
}

// A body of run id, DWORD count and passings (the reply to 112 and the broadcast 114).
std::vector<WirePassing> DecodePassings(const Bytes& body, DWORD runId) {
    EXPECT_EQ(Le(body, 0, 4), runId);
    const size_t count = static_cast<size_t>(Le(body, 4, 4));
    EXPECT_EQ(body.size(), 8 + count * 61);
    std::vector<WirePassing> passings;
    for (size_t i = 0; i < count && 8 + (i + 1) * 61 <= body.size(); ++i)
        passings.push_back(DecodePassing(body, 8 + i * 61));
    return passings;
}

// A passing as a decoder or a console hands it to the data manager.
struct NewPassing {
    BYTE kind = kPassingKindTransponder;
    DWORD decoder = 1;
    BYTE bits = 0x02;  // loop 1
    DWORD transponder = kTx1;
    INT64 clock = 1000000;
    INT64 utc = 0;
    DWORD competitor = QRV_NO_ID;
    BYTE calculated = 0;
};

CDMPassing MakePassing(DWORD id, const NewPassing& input) {
    CModifyPassing record;
    record.SetPassingID(id);
    record.SetKindByte(static_cast<BYTE>(input.kind << kPassingKindShift));
    record.SetDecoderID(input.decoder);
    record.SetStatus(input.bits);
    record.SetTransponderNr(input.transponder);
    record.SetDecoderRTCTime(input.clock);
    record.SetDecoderUTCTime(input.utc);
    record.SetCompetitorID(static_cast<int>(input.competitor));
    record.SetDerivedBits(input.calculated);
    record.SetHits(7);
    record.SetStrength(150);
    record.SetNoise(10);
    CKXBuffer buffer(128);
    record.PassingToMessage(buffer);
    buffer.Reset();
    DWORD ignored = 0;
    buffer >> ignored;
    CDMPassing passing(id);
    passing.MessageToPassing(buffer);
    return passing;
}

// A request of the module (type, process) for the run, read as far as the run list reads it.
std::unique_ptr<CMessage> Request(WORD code, WORD sourceType, DWORD sourceProcess) {
    auto message = std::make_unique<CMessage>(code, 4, 0, 0);
    message->SetSpecial(sourceType, sourceProcess, 0, 0, 0, 0);
    *message << kRunID;
    message->Reset();
    DWORD ignored = 0;
    *message >> ignored;
    return message;
}

// The data manager's world of one run: a group with a track of four timelines inside a meeting,
// competitors 1 and 2 in the run, and a real passing file.
struct World {
    TempFolder folder;
    FakeDataManager dataManager;
    TestFields competitorFields{3, 2};
    CDMPassingList passingList{dataManager, folder.Path()};
    std::unique_ptr<CDMRun> run;

    World() {
        EXPECT_TRUE(passingList.Open());
        dataManager.passings = &passingList;
        auto track = std::make_unique<CDMTrack>(nullptr);
        AddTimeline(*track, kStartFinish, 1, 1, kTimelineLapCounter);
        AddTimeline(*track, kSplit, 1, 2, 0);
        AddTimeline(*track, kPitFinish, 3, 3, kTimelineLapCounter | kTimelineInPit);
        AddTimeline(*track, kOverride, 5, 1, 0);
        dataManager.tracks[kTrackID] = std::move(track);
        AddEvent(dataManager, competitorFields, kMeetingID, QRV_NO_ID, kTrackID);
        AddEvent(dataManager, competitorFields, kGroupID, kMeetingID, kTrackID);
        run = MakeRun(kGroupID);
        AddCompetitor(run->GetCompetitors(), 1, kTx1, "One");
        CDMCompetitor* two = AddCompetitor(run->GetCompetitors(), 2, kTx2, "Two");
        two->AddTransponder(201);
        run->GetCompetitors().UpdateTransponderMap();
    }

    std::unique_ptr<CDMRun> MakeRun(DWORD eventId) {
        auto made = std::make_unique<CDMRun>(dataManager, competitorFields);
        CModifyRun record;
        record.SetID(kRunID);
        record.SetEventID(eventId);
        SetRunRecord(*made, record);
        made->UpdateTrackEvent();
        return made;
    }

    // What the data manager does with a new passing of the run: it gives it the next id, lets
    // the run have its say and stores it.
    CDMPassing Feed(const NewPassing& input) {
        CDMPassing passing = MakePassing(passingList.GetNextPassingID(), input);
        passing.SetPassingBits();
        run->OnAddPassing(passing);
        EXPECT_TRUE(passingList.WritePassing(passing));
        return passing;
    }
    // A passing of no run.
    void Store(const NewPassing& input) {
        EXPECT_TRUE(passingList.WritePassing(MakePassing(passingList.GetNextPassingID(), input)));
    }

    std::vector<WORD> Codes() const {
        std::vector<WORD> codes;
        for (const auto& broadcast : dataManager.broadcasts)
            codes.push_back(broadcast.code);
        return codes;
    }
};

Bytes RangeBody(WORD code, DWORD index, DWORD begin, DWORD end, DWORD created) {
    Bytes body;
    Put(body, kRunID, 4);
    if (code != DataMessage::kRangeAdd)
        Put(body, index, 4);
    if (code != DataMessage::kRangeRemove) {
        Put(body, begin, 4);
        Put(body, end, 4);
        Put(body, created, 4);
    }
    return body;
}

TEST(DMRunPassings, AnActiveRunCollectsItsRangesAndServesItsPassings) {
    World world;
    CDMRun& run = *world.run;
    world.Store({});  // ids 0 and 1 belong to no run
    world.Store({});

    const DWORD before = GetTimeOfDay();
    run.SetBeginID(world.passingList.GetNextPassingID());
    const DWORD after = GetTimeOfDay();
    ASSERT_EQ(run.GetRangeCount(), 1);
    const DWORD created = run.GetRange(0)->GetStartTime();
    EXPECT_LE(before, created);
    EXPECT_LE(created, after);

    NewPassing first;
    first.clock = 1234567;
    first.utc = 7654321;
    world.Feed(first);  // id 2: start/finish, competitor 1, times cut to milliseconds
    NewPassing split;
    split.bits = 0x04;
    split.transponder = 201;
    world.Feed(split);  // id 3: split, competitor 2 by its second transponder
    NewPassing lost;
    lost.decoder = 9;
    const CDMPassing stray = world.Feed(lost);  // id 4: no timeline: stored, not kept by the run
    NewPassing stranger;
    stranger.transponder = 4242;
    const CDMPassing strangers = world.Feed(stranger);  // id 5: a hidden competitor for 4242
    run.SetEndID(world.passingList.GetNextPassingID() - 1);
    run.SetEndID(99);  // closed already: nothing
    world.Store({});   // id 6: another run's time
    run.SetBeginID(world.passingList.GetNextPassingID());
    NewPassing flag;
    flag.kind = kPassingKindFlag;
    flag.bits = 0;
    flag.calculated = 0x11;
    world.Feed(flag);  // id 7: the flag state a console set
    world.Feed({});    // id 8
    run.SetEndID(world.passingList.GetNextPassingID() - 1);

    // The ranges as they were broadcast, and the competitor made for the stranger.
    const DWORD second = run.GetRange(1)->GetStartTime();
    ASSERT_EQ(world.Codes(), (std::vector<WORD>{DataMessage::kRangeAdd, DataMessage::kCompetitorsAdd,
                                                DataMessage::kRangeModify, DataMessage::kRangeAdd,
                                                DataMessage::kRangeModify}));
    const auto& b = world.dataManager.broadcasts;
    EXPECT_EQ(b[0].body, RangeBody(DataMessage::kRangeAdd, 0, 2, QRV_NO_ID, created));
    EXPECT_EQ(b[2].body, RangeBody(DataMessage::kRangeModify, 0, 2, 5, created));
    EXPECT_EQ(b[3].body, RangeBody(DataMessage::kRangeAdd, 0, 7, QRV_NO_ID, second));
    EXPECT_EQ(b[4].body, RangeBody(DataMessage::kRangeModify, 1, 7, 8, second));
    EXPECT_EQ(Le(b[1].body, 0, 4), kRunID);
    EXPECT_EQ(Le(b[1].body, 4, 4), 1u);
    const DWORD hiddenId = static_cast<DWORD>(Le(b[1].body, 8, 4));
    EXPECT_EQ(hiddenId, 3u);

    // What the data manager stored is what the run made of each passing.
    EXPECT_EQ(stray.GetTimelineID(), kNoTimeline);
    EXPECT_EQ(strangers.GetCompetitorID(), static_cast<int>(hiddenId));

    // A first request loads the passings from the file, range by range.
    run.ClearPassings();
    auto request = Request(DataMessage::kPassingsAll, 20, 1);
    std::unique_ptr<CMessage> reply = run.ProcessMessage(*request);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetCode(), DataMessage::kPassingsAll);
    EXPECT_EQ(reply->GetDestinationType(), 20);
    EXPECT_TRUE(run.IsLoaded());
    const std::vector<WirePassing> served = DecodePassings(BufferBytes(*reply), kRunID);
    struct Expected {
        DWORD id;
        BYTE timeline;
        DWORD competitor;
        BYTE calculated;
        INT64 clock;
        INT64 utc;
    };
    const Expected expected[] = {
        {2, kStartFinish, 1, kCalculatedLapCounter, 1234000, 7654000},
        {3, kSplit, 2, 0, 1000000, 0},
        {5, kStartFinish, hiddenId, kCalculatedLapCounter, 1000000, 0},
        {7, kNoTimeline, QRV_NO_ID, 0x11, 1000000, 0},
        {8, kStartFinish, 1, kCalculatedLapCounter, 1000000, 0},
    };
    ASSERT_EQ(served.size(), std::size(expected));
    for (size_t i = 0; i < served.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(served[i].id, expected[i].id);
        EXPECT_EQ(served[i].timeline, expected[i].timeline);
        EXPECT_EQ(served[i].competitor, expected[i].competitor);
        EXPECT_EQ(served[i].calculated, expected[i].calculated);
        EXPECT_EQ(served[i].clock, expected[i].clock);
        EXPECT_EQ(served[i].utc, expected[i].utc);
        EXPECT_EQ(served[i].hits, 7);
    }
    // The flag passing keeps its flag state as its passing bits.
    EXPECT_EQ(served[3].bits, 0x11);
    EXPECT_EQ(run.GetCompetitors().FindCompetitor(1)->GetPassingCount(), 2);
    EXPECT_EQ(run.GetCompetitors().GetCount(), 3);  // the hidden one is found again, not made twice

    // While loaded, a request serves what is held without reading the file.
    const int reads = world.dataManager.readCalls;
    auto again = Request(DataMessage::kPassingsAll, 20, 2);
    EXPECT_EQ(BufferBytes(*run.ProcessMessage(*again)), BufferBytes(*reply));
    EXPECT_EQ(world.dataManager.readCalls, reads);
}

TEST(DMRunPassings, PassingsArePlacedByKind) {
    struct Case {
        const char* name;
        NewPassing input;
        bool kept;
        BYTE timeline;
        DWORD decoder;
        BYTE bits;
        DWORD transponder;
        DWORD competitor;
        BYTE calculated;
    };
    const auto make = [](BYTE kind, DWORD decoder, BYTE bits, DWORD transponder, DWORD competitor,
                         BYTE calculated) {
        NewPassing s;
        s.kind = kind;
        s.decoder = decoder;
        s.bits = bits;
        s.transponder = transponder;
        s.competitor = competitor;
        s.calculated = calculated;
        return s;
    };
    constexpr BYTE kLap = kCalculatedLapCounter;
    constexpr BYTE kPit = kCalculatedInPit | kCalculatedLapCounter;
    constexpr DWORD kNone = QRV_NO_ID;
    const Case cases[] = {
        {"transponder on its timeline", make(0, 1, 0x02, kTx1, kNone, 0), true, kStartFinish, 1, 0x02, kTx1,
         1, kLap},
        {"decoder flag bit kept", make(0, 1, 0x05, kTx2, kNone, 0), true, kSplit, 1, 0x05, kTx2, 2, 0x01},
        {"decoder by its override id", make(0, 0x05000077, 0x02, kTx1, kNone, 0), true, kOverride, 0x05000077,
         0x02, kTx1, 1, 0},
        {"transponder on no timeline", make(0, 9, 0x02, kTx1, kNone, 0), false, 0, 0, 0, 0, 0, 0},
        {"photocell goes to start/finish", make(1, 9, 0x06, 0, 2, 0), true, kStartFinish, 1, 0x02, kTx2, 2,
         kLap},
        {"photocell without competitor", make(1, 1, 0x02, kTx1, kNone, 0x40), true, kStartFinish, 1, 0x02,
         kNone, kNone, kLap},
        {"photocell of an unknown competitor", make(1, 1, 0x02, kTx1, 77, 0), true, kStartFinish, 1, 0x02,
         kTx1, 1, kLap},
        {"second photocell", make(2, 9, 0x06, 0, 1, 0), true, kStartFinish, 1, 0x02, kTx1, 1, kLap},
        {"manual in the pit", make(3, 0, 0, kTx2, 2, kCalculatedInPit), true, kPitFinish, 3, 0x06, kTx2, 2,
         kPit},
        {"manual on the track", make(3, 0, 0, kTx1, 1, 0), true, kStartFinish, 1, 0x02, kTx1, 1, kLap},
        {"manual without competitor", make(3, 0, 0, kTx1, kNone, 0), true, kStartFinish, 1, 0x02, kNone,
         kNone, kLap},
        {"test transponder", make(0, 1, 0x02, 9991, kNone, 0), true, kStartFinish, 1, 0x02, 9991, kNone,
         kLap},
        {"no transponder", make(0, 1, 0x02, 0, kNone, 0), true, kStartFinish, 1, 0x02, 0, kNone, kLap},
        {"flag", make(4, 1, 0x21, 0, kNone, 0x08), true, kNoTimeline, 1, 0x21, 0, kNone, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        CDMPassing passing = MakePassing(5, c.input);
        world.run->OnAddPassing(passing);
        const CDMPassing* kept = world.run->FindPassing(5);
        ASSERT_EQ(kept != nullptr, c.kept);
        EXPECT_EQ(world.run->GetCompetitors().GetCount(), 2);  // nobody made
        if (!c.kept) {
            EXPECT_EQ(world.run->GetCompetitors().FindCompetitor(1)->GetPassingCount(), 0);
            continue;
        }
        for (const CDMPassing* p : {kept, static_cast<const CDMPassing*>(&passing)}) {
            EXPECT_EQ(p->GetTimelineID(), c.timeline);
            EXPECT_EQ(p->GetDecoderID(), c.decoder);
            EXPECT_EQ(p->GetPassingBits(), c.bits);
            EXPECT_EQ(p->GetTransponderNr(true), c.transponder);
            EXPECT_EQ(static_cast<DWORD>(p->GetCompetitorID()), c.competitor);
            EXPECT_EQ(p->GetCalculatedBits(), c.calculated);
        }
    }
}

TEST(DMRunPassings, WithoutAStartFinishTimelinePhotocellsAreNotKept) {
    World world;
    auto bare = std::make_unique<CDMTrack>(nullptr);
    AddTimeline(*bare, 0, 1, 2, 0);
    world.dataManager.tracks[kTrackID] = std::move(bare);
    world.run->UpdateTrackEvent();
    NewPassing photocell;
    photocell.kind = kPassingKindPhotocell1;
    photocell.competitor = 1;
    CDMPassing passing = MakePassing(0, photocell);
    world.run->OnAddPassing(passing);
    EXPECT_EQ(world.run->FindPassing(0), nullptr);
    // On its own timeline it is kept.
    photocell.bits = 0x04;
    CDMPassing onSplit = MakePassing(1, photocell);
    world.run->OnAddPassing(onSplit);
    EXPECT_NE(world.run->FindPassing(1), nullptr);
}

TEST(DMRunPassings, UnknownTransponderGetsItsOwnCompetitor) {
    World world;
    // A group above the run knows transponder 500; the meeting (no parent) knows 700 but is not
    // searched.
    CDMCompetitor* known =
        AddCompetitor(world.dataManager.FindEvent(kGroupID)->GetCompetitors(), 40, 500, "Known");
    known->SetFirstName("Kim");
    AddCompetitor(world.dataManager.FindEvent(kMeetingID)->GetCompetitors(), 41, 700, "Meeting");
    CDMRun& run = *world.run;

    struct Case {
        DWORD transponder;
        const char* lastName;
        BYTE flags;
    };
    const Case cases[] = {{4242, "", kCompetitorHidden}, {500, "Known", 0}, {700, "", kCompetitorHidden}};
    DWORD nextId = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transponder);
        world.dataManager.broadcasts.clear();
        CDMCompetitor* made = run.RequestCompetitor(c.transponder);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetID(), nextId++);
        EXPECT_EQ(made->GetLastName(), c.lastName);
        EXPECT_EQ(made->GetFlags(), c.flags);
        EXPECT_EQ(made->GetTransponderCount(), 1);
        EXPECT_EQ(made->GetTransponder(0), c.transponder);
        EXPECT_EQ(made->GetAdditionalCount(), 2);
        ASSERT_EQ(world.Codes(), std::vector<WORD>{DataMessage::kCompetitorsAdd});
        EXPECT_EQ(Le(world.dataManager.broadcasts[0].body, 0, 4), kRunID);
        // The next passing of the transponder finds it.
        world.dataManager.broadcasts.clear();
        EXPECT_EQ(run.RequestCompetitor(c.transponder), made);
        EXPECT_TRUE(world.dataManager.broadcasts.empty());
    }
    EXPECT_EQ(run.GetCompetitors().FindCompetitor(4)->GetFirstName(), "Kim");
    for (DWORD transponder : {0u, 9991u, 9992u, QRV_NO_ID})
        EXPECT_EQ(run.RequestCompetitor(transponder), nullptr) << transponder;
    EXPECT_TRUE(world.dataManager.broadcasts.empty());
}

TEST(DMRunPassings, AParentChainThatLoopsEndsTheSearch) {
    World world;
    // Two groups that name each other as parent.
    AddEvent(world.dataManager, world.competitorFields, 0x80000010, 0x80000011, kTrackID);
    AddEvent(world.dataManager, world.competitorFields, 0x80000011, 0x80000010, kTrackID);
    std::unique_ptr<CDMRun> run = world.MakeRun(0x80000010);
    CDMCompetitor* made = run->RequestCompetitor(4242);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFlags(), kCompetitorHidden);
}

TEST(DMRunPassings, RangesFollowTheirMessages) {
    World world;
    CDMRun& run = *world.run;
    const auto message = [](WORD code, const Bytes& body) {
        auto m = std::make_unique<CMessage>(code, 4, 0, 0);
        m->WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        m->Reset();
        return m;
    };

    // Closing without ranges does nothing.
    run.SetEndID(5);
    EXPECT_TRUE(world.dataManager.broadcasts.empty());

    // An added range gets the server's time; one that begins nowhere is opened by SetBeginID.
    Bytes add;
    Put(add, QRV_NO_ID, 4);
    Put(add, QRV_NO_ID, 4);
    Put(add, 12345, 4);
    const DWORD before = GetTimeOfDay();
    run.ProcessMessage(*message(DataMessage::kRangeAdd, add));
    const DWORD created = run.GetRange(0)->GetStartTime();
    EXPECT_LE(before, created);
    run.SetBeginID(40);
    EXPECT_EQ(run.GetRangeCount(), 1);
    EXPECT_EQ(world.dataManager.broadcasts.back().body,
              RangeBody(DataMessage::kRangeModify, 0, 40, QRV_NO_ID, created));
    // A second SetBeginID while the range is open adds another.
    run.SetBeginID(50);
    EXPECT_EQ(run.GetRangeCount(), 2);
    EXPECT_EQ(run.GetRange(0)->GetEnd(), QRV_NO_ID);

    // Modify takes all three values; an index past the end is ignored without a word.
    world.dataManager.broadcasts.clear();
    Bytes modify;
    Put(modify, 0, 4);
    Put(modify, 1, 4);
    Put(modify, 9, 4);
    Put(modify, 777, 4);
    run.ProcessMessage(*message(DataMessage::kRangeModify, modify));
    modify[0] = 2;
    run.ProcessMessage(*message(DataMessage::kRangeModify, modify));
    // A damaged request changes nothing.
    modify[0] = 0;
    modify[4] = 5;
    ExpectQRVException([&] {
        run.ProcessMessage(*message(DataMessage::kRangeModify, Bytes(modify.begin(), modify.end() - 1)));
    });
    ASSERT_EQ(world.Codes(), std::vector<WORD>{DataMessage::kRangeModify});
    EXPECT_EQ(world.dataManager.broadcasts[0].body, RangeBody(DataMessage::kRangeModify, 0, 1, 9, 777));

    CMessage ranges(64, 0, 0, 0);
    run.RangesToMessage(ranges);
    Bytes expected;
    Put(expected, 2, 4);
    for (DWORD value : {1u, 9u, 777u, 50u, QRV_NO_ID, run.GetRange(1)->GetStartTime()})
        Put(expected, value, 4);
    EXPECT_EQ(BufferBytes(ranges), expected);

    // Remove by index; then clearing announces every range from the last to the first.
    run.SetBeginID(60);
    world.dataManager.broadcasts.clear();
    Bytes remove;
    Put(remove, 7, 4);
    run.ProcessMessage(*message(DataMessage::kRangeRemove, remove));
    EXPECT_TRUE(world.dataManager.broadcasts.empty());
    remove[0] = 0;
    run.ProcessMessage(*message(DataMessage::kRangeRemove, remove));
    ASSERT_EQ(run.GetRangeCount(), 2);
    EXPECT_EQ(run.GetRange(0)->GetBegin(), 50u);
    run.SetBeginID(70);
    world.dataManager.broadcasts.clear();
    run.ClearRanges(true);
    EXPECT_EQ(run.GetRangeCount(), 0);
    ASSERT_EQ(world.dataManager.broadcasts.size(), 3u);
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(world.dataManager.broadcasts[i].body, RangeBody(DataMessage::kRangeRemove, 2 - i, 0, 0, 0));
}

TEST(DMRunPassings, PassingsStayLoadedWhileSomebodyWatches) {
    World world;
    CDMRun& run = *world.run;

    // No ranges: nothing to read, and loaded all the same.
    auto first = Request(DataMessage::kPassingsAll, 20, 1);
    const Bytes empty = BufferBytes(*run.ProcessMessage(*first));
    EXPECT_EQ(empty, (Bytes{0x01, 0x00, 0x00, 0x40, 0, 0, 0, 0}));
    EXPECT_TRUE(run.IsLoaded());

    run.SetBeginID(0);
    world.Feed({});
    auto repeat = Request(DataMessage::kPassingsAll, 20, 1);  // the same module asks again
    run.ProcessMessage(*repeat);
    auto second = Request(DataMessage::kPassingsAll, 20, 2);
    run.ProcessMessage(*second);
    EXPECT_EQ(run.GetSubscriberCount(), 2);

    auto leaveFirst = Request(DataMessage::kPassingsStop, 20, 1);
    EXPECT_EQ(run.ProcessMessage(*leaveFirst), nullptr);
    EXPECT_TRUE(run.IsLoaded());
    EXPECT_EQ(run.GetHeldPassingCount(), 1);
    auto leaveSecond = Request(DataMessage::kPassingsStop, 20, 2);
    run.ProcessMessage(*leaveSecond);
    EXPECT_FALSE(run.IsLoaded());
    EXPECT_EQ(run.GetHeldPassingCount(), 0);
    EXPECT_EQ(run.GetCompetitors().FindCompetitor(1)->GetPassingCount(), 0);
}

TEST(DMRunPassings, ALargeRunLoadsEveryPassingOfItsRangesOnce) {
    // Enough passings that the ranges span several blocks of the file's reading, and a range
    // that ends after the file does: nothing lost or doubled at a block's edge.
    World world;
    CDMRun& run = *world.run;
    constexpr DWORD kStored = 20000;
    std::vector<CDMPassing> stored;
    for (DWORD id = 0; id < kStored; ++id) {
        NewPassing input;
        input.transponder = id % 3 == 0 ? kTx1 : id % 3 == 1 ? kTx2 : 201;
        if (id % 1000 == 500)
            input.transponder = 4242;  // a stranger, made a competitor once
        if (id % 7 == 3)
            input.decoder = 9;  // no timeline of the track: not kept
        input.clock = 1000000 + static_cast<INT64>(id) * 1000;
        stored.push_back(MakePassing(id, input));
    }
    std::vector<const CDMPassing*> batch;
    for (const CDMPassing& passing : stored)
        batch.push_back(&passing);
    ASSERT_TRUE(world.passingList.WritePassings(batch));
    run.SetBeginID(100);
    run.SetEndID(9999);
    run.SetBeginID(12000);
    run.SetEndID(kStored + 5000);

    auto request = Request(DataMessage::kPassingsAll, 20, 1);
    const std::vector<WirePassing> served =
        DecodePassings(BufferBytes(*run.ProcessMessage(*request)), kRunID);
    std::vector<DWORD> expected;
    int firstsPassings = 0;
    for (DWORD id = 0; id < kStored; ++id)
        if (((id >= 100 && id <= 9999) || id >= 12000) && id % 7 != 3) {
            expected.push_back(id);
            firstsPassings += id % 3 == 0 && id % 1000 != 500 ? 1 : 0;
        }
    ASSERT_EQ(served.size(), expected.size());
    for (size_t i = 0; i < served.size(); ++i) {
        ASSERT_EQ(served[i].id, expected[i]) << i;
        ASSERT_EQ(served[i].clock, 1000000 + static_cast<INT64>(expected[i]) * 1000) << i;
        ASSERT_EQ(served[i].timeline, kStartFinish) << i;
    }
    EXPECT_EQ(run.GetCompetitors().FindCompetitor(1)->GetPassingCount(), firstsPassings);
    EXPECT_EQ(run.GetCompetitors().GetCount(), 3);
    const std::vector<WORD> codes = world.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DataMessage::kCompetitorsAdd), 1);
}

TEST(DMRunPassings, AnUnreadableRangeEndsTheLoading) {
    World world;
    CDMRun& run = *world.run;
    run.SetBeginID(0);
    world.Feed({});
    run.SetEndID(0);
    run.SetBeginID(1);
    world.Feed({});
    run.SetEndID(1);
    run.SetBeginID(2);
    world.Feed({});
    run.SetEndID(2);
    run.ClearPassings();
    world.dataManager.failAtBegin = 1;

    auto request = Request(DataMessage::kPassingsAll, 20, 1);
    const std::vector<WirePassing> served =
        DecodePassings(BufferBytes(*run.ProcessMessage(*request)), kRunID);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].id, 0u);
    EXPECT_TRUE(run.IsLoaded());
    EXPECT_EQ(world.dataManager.readCalls, 2);
    EXPECT_TRUE(world.dataManager.Logged("loaded only in part: range 1")) << world.dataManager.LogText();
}

TEST(DMRunPassings, PassingsFollowTheirTransponders) {
    World world;
    CDMRun& run = *world.run;
    run.SetBeginID(0);
    world.Feed({});  // id 0: transponder 100, competitor 1
    NewPassing two;
    two.transponder = kTx2;
    world.Feed(two);  // id 1: competitor 2
    world.dataManager.broadcasts.clear();

    // Competitor 2 takes transponder 100: competitor 1 goes, 200 keeps its passing with a new
    // unrelated competitor, and both passings follow.
    CMessage modify(DataMessage::kCompetitorsModify, 4, 0, 0);
    modify << 1;
    auto changed = std::make_unique<CDMCompetitor>(2);
    changed->CopyFrom(*run.GetCompetitors().FindCompetitor(2), false);
    changed->SetFlags(0);
    changed->AddTransponder(kTx1);
    changed->CompetitorToMessage(modify);
    modify.Reset();
    run.ProcessMessage(modify);

    ASSERT_FALSE(world.dataManager.broadcasts.empty());
    const auto& last = world.dataManager.broadcasts.back();
    ASSERT_EQ(last.code, DataMessage::kPassingsModify);
    const std::vector<WirePassing> moved = DecodePassings(last.body, kRunID);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].id, 0u);
    EXPECT_EQ(moved[0].competitor, 2u);
    EXPECT_EQ(moved[1].id, 1u);
    EXPECT_EQ(moved[1].competitor, 3u);
    EXPECT_EQ(run.GetChanged(), 1u);

    // Nothing moves the second time.
    world.dataManager.broadcasts.clear();
    run.UpdatePassings();
    EXPECT_TRUE(world.dataManager.broadcasts.empty());
}

TEST(DMRunPassings, AModifiedPassingReplacesTheRunsCopy) {
    World world;
    CDMRun& run = *world.run;
    NewPassing manual;
    manual.kind = kPassingKindManual;
    manual.competitor = 1;
    CDMPassing passing = MakePassing(3, manual);
    run.OnAddPassing(passing);

    // Moved into the pit by the operator: it goes to the pit's start/finish timeline.
    NewPassing moved = manual;
    moved.calculated = kCalculatedInPit;
    CDMPassing modified = MakePassing(3, moved);
    run.OnModifyPassing(modified);
    EXPECT_EQ(modified.GetDecoderID(), 3u);
    EXPECT_EQ(modified.GetPassingBits(), 0x06);
    EXPECT_EQ(run.FindPassing(3)->GetDecoderID(), 3u);
    // Nothing else is derived again: the timeline is the one the modified passing carries.
    EXPECT_EQ(run.FindPassing(3)->GetTimelineID(), kNoTimeline);

    // A second photocell is not checked on modification, and a passing the run does not hold is
    // not taken in.
    NewPassing photocell;
    photocell.kind = kPassingKindPhotocell2;
    photocell.decoder = 9;
    CDMPassing other = MakePassing(4, photocell);
    run.OnModifyPassing(other);
    EXPECT_EQ(other.GetDecoderID(), 9u);
    EXPECT_EQ(run.FindPassing(4), nullptr);
}

}  // namespace dmrun_passing_test
