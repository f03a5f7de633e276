// A result-manager client fed by the test as its result manager, for the merges area's tests: the
// complete data set, records the server adds, and what the client sent back, read with the
// records' own readers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/DataCodes.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/Message.h"

namespace mergestest {

using namespace clienttest;

// The constructor announces this module and process to the client, and FromServer stamps the same
// pair on each message, so both must stay in step. TakeSent also uses the module number to pick
// out what was sent to the server.
inline constexpr WORD kResultManager = 5;
inline constexpr DWORD kResultManagerProcess = 0x4242;

// One synchronisation's worth of records that reached the server, in order.
struct SentCompetitor {
    // Either kCompetitorsAdd or kCompetitorsModify, which lets a test tell an added competitor
    // from a changed one.
    WORD code = 0;
    // The run or group named once at the head of the message, repeated here for each of its
    // competitors.
    DWORD owner = 0;
    CModifyCompetitor record;
};

// Runs a real client against a fake host module. Tests push server messages in through FromServer,
// the client's answers collect in the module, and TakeSent hands them over. Call Connect before
// adding records, since it delivers the data set they belong to.
class FedClient {
public:
    FedClient() {
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        // Whatever the client sends while starting is dropped here, and again after Connect, so a
        // test's first TakeSent holds only what the test caused.
        TakeSent();
    }
    void Connect(const DataSetFields& fields = {}) {
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, DataSet(fields));
        FromServer(ViewMessage::kViewsAll, ViewNames({"lgView_Results", "lgView_MergeResults"}));
        TakeSent();
    }
    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        // MessageOf gets only a body and a code, so the sender has to be filled in before the
        // client handles the message.
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    std::vector<Sent> TakeSent() { return TakeSentTo(module.operations.sent, kResultManager); }

    // The server adds a run and its competitors.
    void AddRun(DWORD id, DWORD event, const std::string& name, BYTE runType,
                const std::vector<CModifyCompetitor>& competitors) {
        // The run goes first, so that it exists when the competitors naming it as their owner
        // arrive.
        FromServer(DataMessage::kRunAdd, RunBytes(id, event, name, 0, {}, runType));
        AddCompetitors(id, competitors);
    }
    void AddCompetitors(DWORD owner, const std::vector<CModifyCompetitor>& competitors) {
        if (competitors.empty())
            return;
        // One message carries all competitors: the owner, the count, then the records back to
        // back. Two competitors give owner, 2, record, record, the layout ReadCompetitors takes
        // apart.
        Bytes body = Concat({Le32(owner), Le32(static_cast<DWORD>(competitors.size()))});
        for (const CModifyCompetitor& competitor : competitors) {
            Bytes one = Written([&](CKXBuffer& b) { competitor.CompetitorToMessage(b); });
            body.insert(body.end(), one.begin(), one.end());
        }
        FromServer(DataMessage::kCompetitorsAdd, body);
    }
    // The server's version of a merge record.
    void ModifyMerge(const CModifyMerge& merge) {
        FromServer(DataMessage::kMergeModify, Written([&](CKXBuffer& b) { merge.MergeToMessage(b); }));
    }

    // Must stay above the client, which is given its address: members are built in this order and
    // destroyed in reverse, so the module outlives the client.
    FakeHostModule module;
    CRMComm client{&module};
};

// A message body positioned at its start.
inline std::unique_ptr<CMessage> Body(const Sent& sent) {
    // Each call builds a new message, so the same Sent can be read more than once.
    return MessageOf(sent.body, sent.code);
}

inline std::unique_ptr<CModifyMerge> ReadMerge(const Sent& sent) {
    auto message = Body(sent);
    // The id stands ahead of the fields and MessageToMerge does not read it. It must be taken off
    // first, or each later field would be read four bytes too early; ReadRun does the same.
    DWORD id = 0;
    *message >> id;
    auto merge = std::make_unique<CModifyMerge>();
    merge->SetID(id);
    merge->MessageToMerge(*message);
    return merge;
}

inline std::unique_ptr<CModifyRun> ReadRun(const Sent& sent) {
    auto message = Body(sent);
    DWORD id = 0;
    *message >> id;
    auto run = std::make_unique<CModifyRun>();
    run->SetID(id);
    run->MessageToRun(*message);
    return run;
}

// Every competitor of the competitor messages among `sent`, in order.
inline std::vector<SentCompetitor> ReadCompetitors(const std::vector<Sent>& sent) {
    std::vector<SentCompetitor> all;
    for (const Sent& one : sent) {
        // Other messages are passed over, so a test can hand in a whole synchronisation, run marks
        // included.
        if (one.code != DataMessage::kCompetitorsAdd && one.code != DataMessage::kCompetitorsModify)
            continue;
        auto message = Body(one);
        DWORD owner = 0;
        int count = 0;
        *message >> owner >> count;
        // The records have no length in front, so each must be read completely for the next id to
        // be found.
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            *message >> id;
            SentCompetitor competitor{one.code, owner, {}};
            competitor.record.SetID(id);
            competitor.record.MessageToCompetitor(*message);
            all.push_back(std::move(competitor));
        }
    }
    return all;
}

// The registration also serves as number and in the last name: "R1" gives number R1 and "Driver
// R1". Transponders fill the slots from 0 in the order given, so {500, 600} puts 600 in slot 1.
// The default flags leave the competitor visible, and start position 0 means it has no place.
inline CModifyCompetitor Competitor(DWORD id, const std::string& registration,
                                    const std::string& className = "A", WORD startPosition = 0,
                                    std::vector<DWORD> transponders = {}, BYTE flags = 0) {
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetCarRegistration(registration);
    competitor.SetNumber(registration);
    competitor.SetLastName("Driver " + registration);
    competitor.SetClass(className);
    competitor.SetStartPosition(startPosition);
    competitor.SetFlags(flags);
    for (size_t i = 0; i < transponders.size(); ++i)
        competitor.SetTransponder(static_cast<int>(i), transponders[i]);
    return competitor;
}

}  // namespace mergestest
