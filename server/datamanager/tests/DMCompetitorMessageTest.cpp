// The competitor messages of a run or event: what each request changes and broadcasts, and that a
// console's mirror that applies the broadcasts stays equal to the server's container.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/CompetitorContainer.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace dmcompetitor_message_test {

// Send puts this id in front of each request body, and every broadcast must begin with it too. The
// container gets it as an argument, not from the message.
constexpr DWORD kOwnerID = 0x40000007;

// Builds a request record. The default id suits an add, where the container picks the id itself; a
// modify must pass the id of a competitor already held. Transponders go in by index, so their
// order is kept, and an empty list sets none.
CModifyCompetitor Competitor(const std::string& registration, const std::vector<DWORD>& transponders,
                             DWORD id = kNewCompetitorID) {
    CModifyCompetitor c;
    c.SetID(id);
    c.SetCarRegistration(registration);
    c.SetFirstName("First " + registration);
    c.SetLastName("Last");
    c.SetFlags(0);
    for (size_t i = 0; i < transponders.size(); ++i)
        c.SetTransponder(static_cast<int>(i), transponders[i]);
    return c;
}

// The body of an add or a modify: a count, then each record as the competitor writes itself. The
// owner id is left out because Send writes it in front.
Bytes Records(const std::vector<CModifyCompetitor>& competitors) {
    CKXBuffer buffer(1024);
    buffer << static_cast<int>(competitors.size());
    for (const CModifyCompetitor& c : competitors)
        c.CompetitorToMessage(buffer);
    return BufferBytes(buffer);
}

// The body of a remove: a four-byte count followed by four bytes per id, again without the owner.
Bytes Ids(const std::vector<DWORD>& ids) {
    Bytes out;
    Put(out, ids.size(), 4);
    for (DWORD id : ids)
        Put(out, id, 4);
    return out;
}

// A broadcast read back: the owner and the records (add, modify) or ids (remove).
struct Decoded {
    WORD code = 0;
    DWORD owner = 0;
    // Filled for all three codes, in broadcast order and with repeats, so a test can compare the
    // ids without looking at the records.
    std::vector<DWORD> ids;
    std::vector<std::unique_ptr<CBaseCompetitor>> records;
};

// Reads a broadcast independently of the mirror, so that what was sent can be checked apart from
// how a console applies it.
Decoded Decode(const RecordingServices::Broadcast& broadcast) {
    Decoded decoded;
    decoded.code = broadcast.code;
    CKXBuffer body(1024);
    Fill(body, broadcast.body);
    int count = 0;
    body >> decoded.owner >> count;
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        // The id comes before the record and is read here, because MessageToCompetitor continues
        // with what follows it.
        body >> id;
        decoded.ids.push_back(id);
        if (broadcast.code != DataMessage::kCompetitorsRemove) {
            auto record = std::make_unique<CBaseCompetitor>();
            record->SetID(id);
            record->MessageToCompetitor(body);
            decoded.records.push_back(std::move(record));
        }
    }
    // Leftover bytes would mean that the count or a record's layout differs from what was read,
    // even where the ids happen to look right.
    EXPECT_EQ(body.GetBytesLeft(), 0u);
    return decoded;
}

// Drives one server container with raw requests and feeds what it broadcasts to a mirror. Ids
// start at 0 in a fresh fixture and follow the order of the records, which is why the tests can
// name competitors by number.
class CompetitorMessages : public ::testing::Test {
protected:
    CompetitorMessages() : CompetitorMessages(true) {}
    // keepsMap decides whether the server tracks one holder for a transponder. With it a clash
    // leads to a take-over, a removal or a refusal; without it competitors may share.
    explicit CompetitorMessages(bool keepsMap)
        : fields(3, nullptr), server(&services, fields, keepsMap), mirror(nullptr, nullptr) {
        // Made before any request, so added competitors come with one custom value. The custom
        // field test later removes this field by its index, 0.
        fields.FieldAdd("Club", "lgHeader_Club", 90, 30, 0);
    }

    // Hands the request to the container as its owner does (the owner id read first), then gives
    // every broadcast it caused to the mirror as a console's data root does. Returns the
    // container's result.
    int Send(WORD code, const Bytes& body) {
        // services collects broadcasts over the whole test, so this marks where the current
        // request's begin. It must be set before ProcessMessage: when that throws, Sent() then
        // shows what the failed request sent instead of repeating the previous request's
        // broadcasts.
        sent = services.broadcasts.size();
        CMessage message(code, 4, 0, 0);
        message << kOwnerID;
        message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        // Goes back to the start for reading, as the body has just been written.
        message.Reset();
        DWORD owner = 0;
        message >> owner;
        // An exception from here leaves the function before the mirror loop, so the mirror keeps
        // the state it had.
        const int result = server.ProcessMessage(owner, message);
        for (size_t i = sent; i < services.broadcasts.size(); ++i) {
            const RecordingServices::Broadcast& broadcast = services.broadcasts[i];
            CMessage copy(broadcast.code, 0, 0, 0);
            copy.WriteBytes(broadcast.body.data(), static_cast<DWORD>(broadcast.body.size()));
            copy.Reset();
            DWORD id = 0;
            // The mirror expects the message with the owner already read, just like the server's
            // container above.
            copy >> id;
            EXPECT_EQ(id, kOwnerID);
            mirror.ProcessMessage(copy);
        }
        return result;
    }

    // The broadcasts of the last request, read back.
    std::vector<Decoded> Sent() const {
        std::vector<Decoded> decoded;
        for (size_t i = sent; i < services.broadcasts.size(); ++i)
            decoded.push_back(Decode(services.broadcasts[i]));
        return decoded;
    }

    // The whole container as bytes. Comparing two of these shows that a request changed nothing,
    // without naming single fields.
    Bytes ServerState() const {
        CKXBuffer buffer(2048);
        server.CompetitorsToMessage(buffer);
        return BufferBytes(buffer);
    }

    // The mirror writes itself through its own method, so equality covers both the applied
    // broadcasts and the order and layout of the two outputs.
    void ExpectMirrorEqualsServer() const {
        CKXBuffer buffer(2048);
        mirror.ContainerToMessage(buffer);
        EXPECT_EQ(BufferBytes(buffer), ServerState());
    }

    // Gives the id of the competitor that holds the transponder, or QRV_NO_ID when nobody does.
    DWORD Holder(DWORD transponder) const { return server.FindOnTx(transponder); }

    // The order of these members matters: server is built with the address of services and with
    // fields, so both must be constructed before it and outlive it.
    RecordingServices services;
    CDMFieldList fields;
    CDMCompetitorContainer server;
    CCompetitorContainer mirror;
    size_t sent = 0;
};

// The same fixture for a container without the transponder map, as a competitor database uses it.
class DatabaseMessages : public CompetitorMessages {
protected:
    DatabaseMessages() : CompetitorMessages(false) {}
};

TEST_F(CompetitorMessages, AddGivesIdsATransponderAndStartPositions) {
    CModifyCompetitor none = Competitor("A", {});
    none.SetStartPosition(0xFFFF);
    // The 77 has no effect: an add numbers its records itself, and this one becomes id 1.
    CModifyCompetitor second = Competitor("B", {10}, 77);
    second.SetStartPosition(0xFFFF);
    CModifyCompetitor third = Competitor("C", {11});
    third.SetStartPosition(5);
    EXPECT_EQ(Send(DataMessage::kCompetitorsAdd, Records({none, second, third})), 0);

    // This local hides the fixture's index of the same name; Sent() still reads the member.
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsAdd);
    EXPECT_EQ(sent[0].owner, kOwnerID);
    EXPECT_EQ(sent[0].ids, (std::vector<DWORD>{0, 1, 2}));
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsModify);  // sent even when empty
    EXPECT_TRUE(sent[1].ids.empty());
    // A competitor sent without transponders holds a single 0 rather than an empty list.
    EXPECT_EQ(server.FindCompetitor(0)->GetTransponders(), (std::vector<DWORD>{0}));
    // 0xFFFF asks the container for a position, so the first two records get 1 and 2, while the 5
    // of the third stands as sent.
    EXPECT_EQ(server.FindCompetitor(0)->GetStartPosition(), 1);
    EXPECT_EQ(server.FindCompetitor(1)->GetStartPosition(), 2);
    EXPECT_EQ(server.FindCompetitor(2)->GetStartPosition(), 5);
    EXPECT_EQ(server.FindCompetitor(1)->GetCombinedName(), "First B Last");
    EXPECT_EQ(Holder(10), 1u);
    EXPECT_EQ(server.GetNextID(), 3u);
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, AddTakesOverTheUnrelatedHolderOfItsTransponder) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("X", {20})}));
    // X goes while it has passings, so it stays as the unrelated holder of transponder 20.
    server.FindCompetitor(1)->SetPassingCount(3);
    Send(DataMessage::kCompetitorsRemove, Ids({1}));
    ASSERT_NE(server.FindCompetitor(1), nullptr);
    // The empty registration shows that the removal made X unrelated: its personal data is gone,
    // but the record, its passings and its transponder remain.
    ASSERT_TRUE(server.FindCompetitor(1)->GetCarRegistration().empty());

    CModifyCompetitor incoming = Competitor("NEW", {20, 21});
    incoming.SetMinimumLapTime(777);
    incoming.SetComment("late entry");
    EXPECT_EQ(Send(DataMessage::kCompetitorsAdd, Records({incoming})), 0);

    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // No competitor came into being, so the add names none. The console learns of the take-over
    // from the modify, which carries the existing id 1.
    EXPECT_TRUE(sent[0].ids.empty());
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsModify);
    EXPECT_EQ(sent[1].ids, (std::vector<DWORD>{1}));
    const CDMCompetitor* taken = server.FindCompetitor(1);
    EXPECT_EQ(taken->GetCarRegistration(), "NEW");
    EXPECT_EQ(taken->GetComment(), "late entry");
    // The hidden flag of an unrelated competitor is replaced by the flags of the request.
    EXPECT_EQ(taken->GetFlags(), 0);
    EXPECT_EQ(taken->GetTransponders(), (std::vector<DWORD>{20, 21}));
    EXPECT_EQ(taken->GetPassingCount(), 3);
    EXPECT_EQ(taken->GetMinimumLapTime(), 0);  // not taken from the request
    // The record was reused: there are still the two competitors 0 and 1, and no new id was spent.
    EXPECT_EQ(server.GetCount(), 2);
    EXPECT_EQ(server.GetNextID(), 2u);
    EXPECT_EQ(Holder(21), 1u);
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, AddWithATransponderThatIsKeptAddsNothing) {
    // The second transponder, 21, is what keeps X from being taken over later. In the test above,
    // an unrelated holder with just one was.
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("X", {20, 21})}));
    server.FindCompetitor(1)->SetPassingCount(1);
    Send(DataMessage::kCompetitorsRemove, Ids({1}));  // X: unrelated, with two transponders
    struct Case {
        const char* name;
        DWORD transponder;
        DWORD holder;
    };
    for (const Case& c : {Case{"registered holder", 10, 0}, Case{"unrelated holder of two", 20, 1}}) {
        SCOPED_TRACE(c.name);
        const Bytes before = ServerState();
        Send(DataMessage::kCompetitorsAdd, Records({Competitor("Z", {c.transponder})}));
        const std::vector<Decoded> sent = Sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(sent[0].ids.empty());
        // The holder is sent again although nothing about it changed, so the console that asked
        // gets the record that stands in the way.
        EXPECT_EQ(sent[1].ids, (std::vector<DWORD>{c.holder}));
        EXPECT_EQ(ServerState(), before);
        ExpectMirrorEqualsServer();
    }
}

// An add of none is a client's mark: it is answered like any add, and changes nothing.
TEST_F(CompetitorMessages, AnAddOfNoneIsAnsweredWithAnEmptyAddAndModify) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10})}));
    const Bytes before = ServerState();
    EXPECT_EQ(Send(DataMessage::kCompetitorsAdd, Records({})), 0);
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsAdd);
    EXPECT_EQ(sent[0].owner, kOwnerID);
    EXPECT_TRUE(sent[0].ids.empty());
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsModify);
    EXPECT_TRUE(sent[1].ids.empty());
    EXPECT_EQ(ServerState(), before);
    ExpectMirrorEqualsServer();
}

TEST_F(DatabaseMessages, CompetitorDatabaseLetsCompetitorsShareATransponder) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("B", {10})}));
    EXPECT_EQ(Sent()[0].ids, (std::vector<DWORD>{0, 1}));
    // The result is 0 although A goes from 10 to 30. In a container with the map a changed set of
    // transponders gives 1.
    EXPECT_EQ(Send(DataMessage::kCompetitorsModify, Records({Competitor("A", {30}, 0)})), 0);
    // A single modify: B, which also carries 10, is left alone and no unrelated competitor is
    // made.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(server.GetCount(), 2);
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, ModifyTakingAnotherCompetitorsTransponderRemovesThatCompetitor) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("B", {20})}));
    // The result 1 tells the caller that transponders changed hands, which can affect results. B
    // has no passings and is deleted outright.
    EXPECT_EQ(Send(DataMessage::kCompetitorsModify, Records({Competitor("A", {10, 20}, 0)})), 1);
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The remove goes first, so a console that applies them in order has dropped B before A's
    // record brings transponder 20.
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsRemove);
    EXPECT_EQ(sent[0].ids, (std::vector<DWORD>{1}));
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsModify);
    EXPECT_EQ(sent[1].ids, (std::vector<DWORD>{0}));
    EXPECT_EQ(server.FindCompetitor(1), nullptr);
    EXPECT_EQ(Holder(20), 0u);
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, ModifyGivingUpATransponderWithPassingsLeavesItWithAnUnrelatedCompetitor) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10, 11, 12})}));
    server.AddPassing(0xE000000B);  // 11, with the upper bits of the raw value
    // Compared with {10, 11, 12}, this gives up 11 and gains 13. Only 11 has a passing, so it
    // alone needs a new holder.
    EXPECT_EQ(Send(DataMessage::kCompetitorsModify, Records({Competitor("A", {10, 12, 13}, 0)})), 1);
    std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsAdd);
    ASSERT_EQ(sent[0].ids, (std::vector<DWORD>{1}));
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsModify);
    const CDMCompetitor* unrelated = server.FindCompetitor(1);
    EXPECT_EQ(unrelated->GetTransponders(), (std::vector<DWORD>{11}));
    EXPECT_EQ(unrelated->GetFlags(), kCompetitorHidden);
    EXPECT_TRUE(unrelated->GetCarRegistration().empty());
    EXPECT_TRUE(unrelated->GetLastName().empty());
    EXPECT_EQ(unrelated->GetStartPosition(), 2);
    // The passing stored for 11 above is counted for the new holder.
    EXPECT_EQ(unrelated->GetPassingCount(), 1);
    EXPECT_EQ(Holder(11), 1u);
    ExpectMirrorEqualsServer();

    // Giving up one without passings makes nothing.
    EXPECT_EQ(Send(DataMessage::kCompetitorsModify, Records({Competitor("A", {10}, 0)})), 1);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsModify);
    // A and the holder of 11 remain. 12 and 13 were dropped without passings, so no holder was
    // made for them.
    EXPECT_EQ(server.GetCount(), 2);
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, ModifyWithTheSameTranspondersReturnsZeroAndOnlyModifies) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10, 11})}));
    // The same two transponders in another order, which must not count as a change.
    CModifyCompetitor renamed = Competitor("A", {11, 10}, 0);
    renamed.SetLastName("Renamed");
    EXPECT_EQ(Send(DataMessage::kCompetitorsModify, Records({renamed, renamed})), 0);
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ids, (std::vector<DWORD>{0, 0}));  // as often as the request names it
    EXPECT_EQ(server.FindCompetitor(0)->GetLastName(), "Renamed");
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, RemoveKeepsACompetitorWithPassingsAsUnrelated) {
    Send(DataMessage::kCompetitorsAdd,
         Records({Competitor("A", {10}), Competitor("B", {20}), Competitor("C", {})}));
    server.FindCompetitor(0)->SetPassingCount(2);
    server.FindCompetitor(2)->SetPassingCount(5);  // its first transponder is 0
    Send(DataMessage::kCompetitorsRemove, Ids({0, 1, 2}));
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsRemove);
    // B goes because it has no passings. C goes in spite of its five, since a competitor whose
    // first transponder is 0 cannot stay as a holder.
    EXPECT_EQ(sent[0].ids, (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsModify);
    EXPECT_EQ(sent[1].ids, (std::vector<DWORD>{0}));
    ASSERT_EQ(server.GetCount(), 1);
    const CDMCompetitor* kept = server.FindCompetitor(0);
    EXPECT_TRUE(kept->GetCarRegistration().empty());
    EXPECT_EQ(kept->GetFlags(), kCompetitorHidden);
    EXPECT_EQ(kept->GetTransponders(), (std::vector<DWORD>{10}));
    // A keeps its id and its transponder, so later passings of 10 still find it, whereas 20 now
    // belongs to nobody.
    EXPECT_EQ(Holder(10), 0u);
    EXPECT_EQ(Holder(20), QRV_NO_ID);
    ExpectMirrorEqualsServer();
}

// A record whose first transponder is 0 holds none of its transponders once read back from the
// run's file, so it cannot stay as their holder: its transponders with passings go to an
// unrelated competitor each, unless another competitor carries them too.
TEST_F(CompetitorMessages, RemoveLeavesTheTranspondersOfOneStartingWith0ToAHolder) {
    // Y alone carries 20 and 21; Z carries 40, and so does X after it.
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("Y", {0, 20, 21}),
                                                Competitor("Z", {0, 40}), Competitor("X", {30, 40})}));
    ASSERT_EQ(Holder(20), 1u);
    // The ids are A 0, Y 1, Z 2 and X 3. Both Z and X carry 40, and Z, which came first, holds it.
    ASSERT_EQ(Holder(40), 2u);
    server.FindCompetitor(1)->SetPassingCount(4);
    server.FindCompetitor(2)->SetPassingCount(2);
    server.AddPassing(20);  // 21 has none
    server.AddPassing(40);

    EXPECT_EQ(Send(DataMessage::kCompetitorsRemove, Ids({1, 2})), 1);
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The remove comes before the add here, as 20 has to leave Y before its new holder brings it.
    EXPECT_EQ(sent[0].code, DataMessage::kCompetitorsRemove);
    EXPECT_EQ(sent[0].ids, (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(sent[1].code, DataMessage::kCompetitorsAdd);
    ASSERT_EQ(sent[1].ids, (std::vector<DWORD>{4}));
    EXPECT_EQ(server.FindCompetitor(1), nullptr);
    EXPECT_EQ(server.FindCompetitor(2), nullptr);
    const CDMCompetitor* unrelated = server.FindCompetitor(4);
    EXPECT_EQ(unrelated->GetTransponders(), (std::vector<DWORD>{20}));
    EXPECT_EQ(unrelated->GetFlags(), kCompetitorHidden);
    EXPECT_TRUE(unrelated->GetCarRegistration().empty());
    // Three outcomes: 20 had a passing and moves to the new competitor 4, 21 had none and is left
    // without a holder, and 40 passes to X, which already carried it, so no competitor is made for
    // it.
    EXPECT_EQ(Holder(20), 4u);
    EXPECT_EQ(Holder(21), QRV_NO_ID);
    EXPECT_EQ(Holder(40), 3u);
    ExpectMirrorEqualsServer();

    // One without passings is deleted and leaves nothing behind; the run is still told.
    EXPECT_EQ(Send(DataMessage::kCompetitorsRemove, Ids({0})), 1);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(server.GetCount(), 2);
}

TEST_F(CompetitorMessages, RequestsNamingAnUnknownCompetitorAreRefusedWhole) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("B", {20})}));
    // With a passing, removing A would keep it as unrelated, so a remove carried out in part would
    // show in the state.
    server.FindCompetitor(0)->SetPassingCount(1);
    const Bytes before = ServerState();
    struct Case {
        const char* name;
        WORD code;
        Bytes body;
    };
    const Case cases[] = {
        // The first record alone would take B's transponder and remove B.
        {"modify", DataMessage::kCompetitorsModify,
         Records({Competitor("A", {10, 20}, 0), Competitor("?", {}, 99)})},
        // The first id alone would turn A unrelated.
        {"remove", DataMessage::kCompetitorsRemove, Ids({0, 1, 99})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases look for the same text, so the line logged by the first must not satisfy the
        // second.
        services.log.clear();
        EXPECT_EQ(Send(c.code, c.body), 0);
        // The ids are checked before the first record is applied: the unknown 99 stands last, yet
        // the records before it leave no trace.
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(ServerState(), before);
        EXPECT_TRUE(services.Logged("competitor 99, which is not held")) << services.LogText();
        ExpectMirrorEqualsServer();
    }
}

TEST_F(CompetitorMessages, ARecordRemovedByAnEarlierRecordOfTheSameRequestIsSkipped) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("B", {20})}));
    CModifyCompetitor renamedB = Competitor("B", {20}, 1);
    renamedB.SetLastName("Gone");
    // B is held when the request arrives, so the request is not refused. A's record then takes 20
    // and deletes B, and B's own record finds nobody to change.
    EXPECT_EQ(Send(DataMessage::kCompetitorsModify, Records({Competitor("A", {10, 20}, 0), renamedB})), 1);
    const std::vector<Decoded> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ids, (std::vector<DWORD>{1}));
    // The skipped record is not named in the modify, which would otherwise bring B back on the
    // console.
    EXPECT_EQ(sent[1].ids, (std::vector<DWORD>{0}));
    EXPECT_EQ(server.FindCompetitor(1), nullptr);
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, DamagedRequestsChangeNothing) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("B", {20})}));
    const Bytes before = ServerState();
    struct Case {
        const char* name;
        WORD code;
        Bytes body;
    };
    const Case cases[] = {
        {"add", DataMessage::kCompetitorsAdd, Records({Competitor("C", {30}), Competitor("D", {40})})},
        {"modify", DataMessage::kCompetitorsModify,
         Records({Competitor("A", {10, 20}, 0), Competitor("B", {50}, 1)})},
        {"remove", DataMessage::kCompetitorsRemove, Ids({0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tries every cut from an empty body to one byte short of the whole. Many cuts leave the
        // first record or id complete, and even that one must not be applied.
        for (size_t length = 0; length < c.body.size(); ++length) {
            try {
                Send(c.code, Bytes(c.body.begin(), c.body.begin() + static_cast<std::ptrdiff_t>(length)));
                ADD_FAILURE() << "accepted a request cut at " << length;
            } catch (CQRVException* exception) {
                // The exception is thrown as a pointer, so it is handed to an owner that frees it
                // in each round.
                CQRVExceptionPtr owned(exception);
            }
            ASSERT_TRUE(Sent().empty()) << length;
            ASSERT_EQ(ServerState(), before) << length;
        }
    }
    ExpectMirrorEqualsServer();
}

TEST_F(CompetitorMessages, IdsAreNeverReusedNorWrapped) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10})}));
    Send(DataMessage::kCompetitorsRemove, Ids({0}));
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("B", {10})}));
    // Competitor 0 was deleted and its transponder is free again, but its id is not: B becomes 1.
    EXPECT_EQ(Sent()[0].ids, (std::vector<DWORD>{1}));

    // A stored id just below the top leaves no id to hand out.
    ASSERT_NE(server.AddCompetitorToMap(std::make_unique<CDMCompetitor>(0xFFFFFFFE)), nullptr);
    // The id after 0xFFFFFFFE would be 0xFFFFFFFF, which is not handed out. This competitor was
    // put in directly, without a broadcast, so the mirror lacks it and is not compared from here
    // on.
    const Bytes before = ServerState();
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("C", {30})}));
    const std::vector<Decoded> sent = Sent();
    // The refused add is still answered with both messages, each empty or unchanged in effect, so
    // a waiting console gets its reply.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].ids.empty());
    EXPECT_EQ(ServerState(), before);
    EXPECT_TRUE(services.Logged("every competitor id is in use")) << services.LogText();
}

TEST_F(CompetitorMessages, OtherCodesAreIgnored) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10})}));
    const Bytes before = ServerState();
    // The body would be a valid remove of A, so the state shows that the code alone decides.
    EXPECT_EQ(Send(99, Ids({0})), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ServerState(), before);
}

TEST_F(CompetitorMessages, CustomFieldsOfEveryCompetitorAndPassingsPerTransponder) {
    Send(DataMessage::kCompetitorsAdd, Records({Competitor("A", {10}), Competitor("B", {20})}));
    server.AddField("x");
    server.AddField("y");
    // Index 0 is the "Club" field of the fixture; the values of the later fields move up by one.
    server.RemoveField(0);
    // Each competitor came with one value, for the "Club" field, which the removal took.
    for (const CDMCompetitor* c : server.GetCompetitorsByID())
        EXPECT_EQ(c->GetAdditionalData(), (std::vector<std::string>{"x", "y"}));
    server.AddPassing(20);
    EXPECT_EQ(server.HasPassings(20), 1);
    // 0x14 is 20, and the extra bit, 0x20000000, is bit 29, just above the 29 that are compared.
    EXPECT_EQ(server.HasPassings(0x20000014), 1);  // compared on the low 29 bits
    EXPECT_EQ(server.HasPassings(10), 0);
    server.ClearPassings();
    EXPECT_EQ(server.HasPassings(20), 0);
}

}  // namespace dmcompetitor_message_test
