#include "datamodel/CompetitorContainer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "datamodel/BasePassing.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace competitor_container_test {

// A competitor record with id, car registration and transponders (no drivers); every field
// after the transponder list is an empty text or zero: 88 bytes.
Bytes Competitor(DWORD id, const std::string& car, const std::vector<DWORD>& transponders) {
    Bytes bytes = Concat({Le32(id), Text(car), Text(""), Le32(static_cast<DWORD>(transponders.size()))});
    for (DWORD t : transponders)
        bytes = Concat({bytes, Le32(t), Text("")});
    bytes.resize(bytes.size() + 88, 0);
    return bytes;
}

// Logs each owner call with the ids of the competitors concerned, and checks that removed
// competitors are still found by id and transponder during the call.
class Owner : public CCompetitorsCallback {
public:
    void AddCompetitors() override { Log("add", container->GetChangedCompetitors()); }
    void ModifyCompetitors() override { Log("modify", container->GetChangedCompetitors()); }
    void RemoveCompetitors() override {
        for (CBaseCompetitor* c : container->GetRemovedCompetitors()) {
            EXPECT_EQ(container->CompetitorFind(c->GetID()), c);
            if (c->GetTransponderCount() > 0) {
                EXPECT_EQ(container->FindOnTx(c->GetTransponder(0)), c->GetID());
            }
        }
        Log("remove", container->GetRemovedCompetitors());
    }
    void Log(const std::string& what, const std::vector<CBaseCompetitor*>& list) {
        std::string entry = what;
        for (CBaseCompetitor* c : list)
            entry += " " + std::to_string(c->GetID());
        log.push_back(entry);
    }
    CCompetitorContainer* container = nullptr;
    std::vector<std::string> log;
};

class CompetitorContainerTest : public ::testing::Test {
protected:
    CompetitorContainerTest() : container(&module, &owner) { owner.container = &container; }

    void Apply(WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        container.ProcessMessage(*message);
    }
    // A get-all list of 5 "A" (0x20000064 = 100 with top bits), 3 "" (100, 200), 9 "C" (300).
    void Load() {
        Apply(DataMessage::kGetAll, Concat({Le32(3), Competitor(5, "A", {0x20000064}),
                                            Competitor(3, "", {100, 200}), Competitor(9, "C", {300})}));
    }

    FakeModule module;
    Owner owner;
    CCompetitorContainer container;
};

TEST_F(CompetitorContainerTest, CompleteDataSetFillsWithoutTellingTheOwner) {
    for (WORD code : {DataMessage::kGetAll, DataMessage::kEventsAll, DataMessage::kRunsAll}) {
        SCOPED_TRACE(code);
        Apply(code, Concat({Le32(1), Competitor(20 + code, "X", {})}));
    }
    Load();
    EXPECT_TRUE(owner.log.empty());
    EXPECT_EQ(container.GetCount(), 6);
    std::vector<DWORD> walk;
    for (auto* c = container.CompetitorGetHead(); c != nullptr; c = container.CompetitorGetNext())
        walk.push_back(c->GetID());
    EXPECT_EQ(walk, (std::vector<DWORD>{3, 5, 9, 22, 68, 84}));
    EXPECT_EQ(container.CompetitorGetNext(), nullptr);
    // The lower id keeps a shared transponder; 0 and "none" name nobody.
    EXPECT_EQ(container.FindOnTx(100), 3u);
    EXPECT_EQ(container.FindOnTx(200), 3u);
    EXPECT_EQ(container.FindOnTx(300), 9u);
    EXPECT_EQ(container.FindOnTx(0), QRV_NO_ID);
    EXPECT_EQ(container.FindOnTx(QRV_NO_ID), QRV_NO_ID);
    EXPECT_EQ(container.Find("")->GetID(), 3u);
    EXPECT_EQ(container.Find("C")->GetID(), 9u);
    EXPECT_EQ(container.Find("c"), nullptr);
}

TEST_F(CompetitorContainerTest, AddModifyAndRemoveTellTheOwner) {
    Load();
    CBaseCompetitor* five = container.CompetitorFind(5);

    // An add that names a held id updates the held record: pointers others keep stay valid.
    Apply(DataMessage::kCompetitorsAdd,
          Concat({Le32(2), Competitor(7, "N", {700}), Competitor(5, "A2", {500})}));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"add 7 5"}));
    EXPECT_EQ(container.CompetitorFind(5), five);
    EXPECT_EQ(five->GetCarRegistration(), "A2");
    EXPECT_EQ(container.FindOnTx(500), 5u);
    EXPECT_EQ(container.FindOnTx(100), 3u);
    EXPECT_TRUE(container.GetChangedCompetitors().empty());

    Apply(DataMessage::kCompetitorsModify, Concat({Le32(1), Competitor(9, "C2", {900})}));
    EXPECT_EQ(owner.log.back(), "modify 9");
    EXPECT_EQ(container.FindOnTx(300), QRV_NO_ID);
    EXPECT_EQ(container.FindOnTx(900), 9u);

    // 42 is not held, and 3 is listed twice.
    Apply(DataMessage::kCompetitorsRemove, Concat({Le32(4), Le32(3), Le32(42), Le32(9), Le32(3)}));
    EXPECT_EQ(owner.log.back(), "remove 3 9 3");
    EXPECT_EQ(container.GetCount(), 2);
    EXPECT_EQ(container.CompetitorFind(3), nullptr);
    EXPECT_EQ(container.FindOnTx(100), QRV_NO_ID);
    EXPECT_EQ(container.FindOnTx(900), QRV_NO_ID);
    EXPECT_TRUE(container.GetRemovedCompetitors().empty());
}

TEST_F(CompetitorContainerTest, ModifyOfAnUnknownIdEndsTheMessage) {
    Load();
    auto message = MessageOf(
        Concat({Le32(3), Competitor(5, "A2", {555}), Competitor(77, "?", {}), Competitor(9, "C2", {})}),
        DataMessage::kCompetitorsModify);
    container.ProcessMessage(*message);
    EXPECT_TRUE(owner.log.empty());
    EXPECT_EQ(container.CompetitorFind(5)->GetCarRegistration(), "A2");
    EXPECT_EQ(container.CompetitorFind(9)->GetCarRegistration(), "C");
    EXPECT_GT(message->GetBytesLeft(), 0u);
    EXPECT_EQ(container.FindOnTx(555), 5u);
}

TEST_F(CompetitorContainerTest, DamagedMessagesThrowAndKeepWhatWasApplied) {
    Load();
    struct Case {
        const char* name;
        WORD code;
        Bytes body;
        const char* trace;
    } cases[] = {
        {"add count past the data", DataMessage::kCompetitorsAdd, Concat({Le32(2), Competitor(11, "x", {})}),
         "CCompetitorContainer::OnAddCompetitors()"},
        {"huge add count", DataMessage::kCompetitorsAdd, Concat({Le32(0x7FFFFFFF), Competitor(11, "x", {})}),
         "CCompetitorContainer::OnAddCompetitors()"},
        {"negative add count", DataMessage::kGetAll, Le32(0xFFFFFFFF),
         "CCompetitorContainer::OnAddCompetitors()"},
        {"short modify record", DataMessage::kCompetitorsModify, Concat({Le32(1), Bytes(20, 0)}),
         "CCompetitorContainer::OnModifyCompetitors()"},
        {"remove count past the data", DataMessage::kCompetitorsRemove, Concat({Le32(3), Le32(5)}),
         "CCompetitorContainer::OnRemoveCompetitors()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectQRVThrow([&] { Apply(c.code, c.body); }, c.trace);
        EXPECT_TRUE(container.GetChangedCompetitors().empty());
    }
    EXPECT_EQ(container.GetCount(), 3);
    EXPECT_TRUE(owner.log.empty());

    // A truncated second record: the first one stays stored and mapped.
    Bytes second = Competitor(12, "y", {1200});
    second.resize(100);  // the count check still passes: 2 x 104 <= 213
    ExpectQRVThrow(
        [&] {
            Apply(DataMessage::kCompetitorsAdd, Concat({Le32(2), Competitor(11, "x", {1100}), second}));
        },
        "CCompetitorContainer::OnAddCompetitors()");
    EXPECT_EQ(container.FindOnTx(1100), 11u);
    EXPECT_EQ(container.CompetitorFind(12), nullptr);
}

// The map is kept message by message, not built again: after every message of a long mixed
// sequence (adds in any id order, adds that replace a held record, modifies that take, give up
// and share transponders, removals of holders and of others) every number names the lowest id
// among the competitors that carry it, as a rebuild walking in id order would.
TEST_F(CompetitorContainerTest, TheKeptMapEqualsARebuildAfterEveryMessage) {
    // Without an owner: the fixture's owner expects each removed competitor to hold its first
    // transponder, which a shared one need not.
    CCompetitorContainer kept(&module, nullptr);
    std::mt19937 random(20);
    auto pick = [&](int below) {
        return static_cast<DWORD>(std::uniform_int_distribution<int>(0, below - 1)(random));
    };
    // Few numbers among many competitors, so that they are shared often; the top bits, 0 and
    // "none" are mapped as the reader masks them.
    auto transponders = [&] {
        std::vector<DWORD> list;
        const DWORD count = pick(4);
        for (DWORD i = 0; i < count; ++i) {
            const DWORD roll = pick(20);
            list.push_back(roll == 0   ? 0
                           : roll == 1 ? QRV_NO_ID
                           : roll == 2 ? 0x20000000 | (1 + pick(12))
                                       : 1 + pick(12));
        }
        return list;
    };
    auto expectLowestHolders = [&](const std::string& step) {
        std::map<DWORD, DWORD> lowest;
        for (auto* c = kept.CompetitorGetHead(); c != nullptr; c = kept.CompetitorGetNext())
            for (DWORD stored : c->GetTransponders())
                if (stored != QRV_NO_ID && (stored & kTransponderMask) != 0)
                    lowest.emplace(stored & kTransponderMask, c->GetID());
        for (DWORD number = 0; number <= 14; ++number) {
            const auto found = lowest.find(number);
            ASSERT_EQ(kept.FindOnTx(number), found == lowest.end() ? QRV_NO_ID : found->second)
                << "number " << number << " after " << step;
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const DWORD kind = pick(3);
        const DWORD count = 1 + pick(3);
        Bytes body = Le32(count);
        std::string text = std::to_string(step) + (kind == 0 ? " add" : kind == 1 ? " modify" : " remove");
        for (DWORD i = 0; i < count; ++i) {
            const DWORD id = 1 + pick(30);
            text += " " + std::to_string(id);
            body = Concat({body, kind == 2 ? Le32(id) : Competitor(id, "", transponders())});
        }
        // A modify that names an id not held ends there; it changes nothing after it.
        auto message = MessageOf(body, kind == 0   ? DataMessage::kCompetitorsAdd
                                       : kind == 1 ? DataMessage::kCompetitorsModify
                                                   : DataMessage::kCompetitorsRemove);
        kept.ProcessMessage(*message);
        ASSERT_NO_FATAL_FAILURE(expectLowestHolders(text));
    }
}

TEST_F(CompetitorContainerTest, SynchronizeSendsTheQueuesInOrder) {
    Load();
    // Only removals: one message 98.
    container.ForwardRemove(5);
    container.ForwardRemove(42);  // not held: ignored
    container.Synchronize(0x80000000);
    ASSERT_EQ(module.operations.sent.size(), 1u);
    const CMessage& removal = *module.operations.sent[0];
    EXPECT_EQ(removal.GetCode(), DataMessage::kCompetitorsRemove);
    EXPECT_EQ(removal.GetDestinationType(), 3);
    EXPECT_EQ(removal.GetDestinationProcess(), 0x1234u);
    EXPECT_EQ(WrittenBytes(removal), Concat({Le32(0x80000000), Le32(1), Le32(5)}));
    EXPECT_EQ(container.GetRemoveCount(), 0);
    EXPECT_EQ(container.CompetitorFind(5)->GetID(), 5u);  // only the server's echo removes it

    module.operations.sent.clear();
    CModifyCompetitor* added = container.AddNew(std::make_unique<CModifyCompetitor>());
    added->SetCarRegistration("NEW");
    CModifyCompetitor* edited = container.GetModify(9);
    ASSERT_NE(edited, nullptr);
    edited->SetCarRegistration("C9");
    EXPECT_EQ(container.GetModify(42), nullptr);
    container.Synchronize(0x40000001);
    ASSERT_EQ(module.operations.sent.size(), 2u);
    EXPECT_EQ(module.operations.sent[0]->GetCode(), DataMessage::kCompetitorsAdd);
    EXPECT_EQ(WrittenBytes(*module.operations.sent[0]),
              Concat({Le32(0x40000001), Le32(1), Competitor(kNewCompetitorID, "NEW", {})}));
    EXPECT_EQ(module.operations.sent[1]->GetCode(), DataMessage::kCompetitorsModify);
    EXPECT_EQ(WrittenBytes(*module.operations.sent[1]),
              Concat({Le32(0x40000001), Le32(1), Competitor(9, "C9", {300})}));
    EXPECT_EQ(container.GetNewCount() + container.GetModifyCount(), 0);

    // Empty queues send nothing.
    module.operations.sent.clear();
    container.Synchronize(0x40000001);
    EXPECT_TRUE(module.operations.sent.empty());
}

}  // namespace competitor_container_test
