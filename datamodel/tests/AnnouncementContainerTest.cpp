/*
 * Tests the announcement record's byte form and the container that mirrors the server's
 * announcements. The fixture feeds server messages into the container, while an owner object logs
 * the callbacks and a fake module collects what the container sends. One container test covers the
 * incoming direction (add, modify, remove, unknown ids, damaged data), the other the outgoing
 * edits up to Synchronize.
 */
#include "datamodel/AnnouncementContainer.h"

#include <gtest/gtest.h>

#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace announcement_container_test {

// id 5, timestamp 0x60000000, urgent, "Hi".
const Bytes kAnnouncement = {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60,
                             0x03, 0x02, 0x00, 0x00, 0x00, 0x48, 0x69};

// Timestamp and priority are the same for each record built here, so the tests tell records apart
// by id and text.
Bytes Announcement(DWORD id, const std::string& text) {
    return Concat({Le32(id), Le32(0x60000000), {0x01}, Text(text)});
}

TEST(BaseAnnouncementTest, WireForm) {
    auto message = MessageOf(kAnnouncement);
    // MessageToAnnouncement starts at the timestamp, so the id is taken off the message first.
    // AnnouncementToMessage does write the id, which lets the output be compared with the full
    // array.
    DWORD id = 0;
    *message >> id;
    CBaseAnnouncement a;
    a.SetID(id);
    a.MessageToAnnouncement(*message);
    EXPECT_EQ(a.GetID(), 5u);
    EXPECT_EQ(a.GetTimestamp(), 0x60000000u);
    EXPECT_EQ(a.GetPriority(), kAnnouncementUrgent);
    EXPECT_EQ(a.GetText(), "Hi");
    CMessage out(0, 0, 0, 0);
    a.AnnouncementToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kAnnouncement);

    // An untouched copy has id 0, timestamp 0, priority 1 and an empty text: 4 + 4 + 1 + 4 = 13
    // bytes. This ties kMessageMinimumSize to the real encoding.
    CMessage fresh(0, 0, 0, 0);
    CModifyAnnouncement().AnnouncementToMessage(fresh);
    EXPECT_EQ(WrittenBytes(fresh), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(fresh.GetDataLength(), CBaseAnnouncement::kMessageMinimumSize);
}

// The callbacks carry no arguments; the owner asks the container for the affected announcements
// while the call runs. The container pointer must therefore be set before the first message is
// applied.
class Owner : public CAnnouncementsCallback {
public:
    void AddAnnouncement() override { Log("add", container->GetChangedAnnouncements()); }
    void ModifyAnnouncement() override { Log("modify", container->GetChangedAnnouncements()); }
    void RemoveAnnouncement() override {
        // During the remove callback the announcement must still be found by its id, as the same
        // object.
        for (CBaseAnnouncement* a : container->GetRemovedAnnouncements())
            EXPECT_EQ(container->AnnouncementFind(a->GetID()), a);
        Log("remove", container->GetRemovedAnnouncements());
    }
    void Log(const std::string& what, const std::vector<CBaseAnnouncement*>& list) {
        std::string entry = what;
        // Id and text are joined without a space, so id 3 with text "new" logs as "add 3new".
        for (CBaseAnnouncement* a : list)
            entry += " " + std::to_string(a->GetID()) + a->GetText();
        log.push_back(entry);
    }
    CAnnouncementContainer* container = nullptr;
    std::vector<std::string> log;
};

class AnnouncementContainerTest : public ::testing::Test {
protected:
    // The container receives the addresses of module and owner, which are declared before it and
    // so are built earlier and destroyed later.
    AnnouncementContainerTest() : container(&module, &owner) { owner.container = &container; }
    void Apply(WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        container.ProcessMessage(*message);
    }
    FakeModule module;
    Owner owner;
    CAnnouncementContainer container;
};

TEST_F(AnnouncementContainerTest, ServerMessagesAndOwnerCalls) {
    // The message code doubles as the id, which yields the announcements 2, 64 and 80 used below.
    // Members of the complete data set must arrive without a callback.
    for (WORD code : {DataMessage::kGetAll, DataMessage::kRunsAll, DataMessage::kMergesAll})
        Apply(code, Announcement(code, "all"));
    EXPECT_TRUE(owner.log.empty());
    EXPECT_EQ(container.GetCount(), 3);

    // Kept to show that a repeated add leaves the held object at its address.
    CBaseAnnouncement* held = container.AnnouncementFind(64);
    Apply(DataMessage::kAnnouncementAdd, Announcement(3, "new"));
    Apply(DataMessage::kAnnouncementAdd, Announcement(64, "again"));  // updates in place
    Apply(DataMessage::kAnnouncementModify, Announcement(2, "mod"));
    Apply(DataMessage::kAnnouncementModify, Announcement(99, "unknown"));
    Apply(DataMessage::kAnnouncementRemove, Le32(80));
    Apply(DataMessage::kAnnouncementRemove, Le32(99));
    Apply(1234, Le32(2));
    // Four entries for seven messages: the unknown id 99, twice, and the unknown code 1234 leave
    // no trace. A repeated add is still reported as an add.
    EXPECT_EQ(owner.log,
              (std::vector<std::string>{"add 3new", "add 64again", "modify 2mod", "remove 80all"}));
    EXPECT_EQ(container.AnnouncementFind(64), held);
    EXPECT_EQ(container.AnnouncementFind(80), nullptr);
    std::vector<DWORD> walk;
    for (auto* a = container.AnnouncementGetHead(); a != nullptr; a = container.AnnouncementGetNext())
        walk.push_back(a->GetID());
    // Announcement 3 arrived after 64 yet comes before it: the walk goes by id, not by arrival.
    EXPECT_EQ(walk, (std::vector<DWORD>{2, 3, 64}));
    // The two lists are filled only for the duration of a callback.
    EXPECT_TRUE(container.GetChangedAnnouncements().empty());
    EXPECT_TRUE(container.GetRemovedAnnouncements().empty());

    // A damaged modify leaves the held record as it was.
    Bytes damaged = Announcement(2, "broken");
    // The length still says 6, but only 4 bytes of "broken" remain, so reading fails after id,
    // timestamp and priority were already consumed.
    damaged.resize(damaged.size() - 2);
    ExpectQRVThrow([&] { Apply(DataMessage::kAnnouncementModify, damaged); },
                   "CAnnouncementContainer::OnModifyAnnouncement()");
    EXPECT_EQ(container.AnnouncementFind(2)->GetText(), "mod");
}

TEST_F(AnnouncementContainerTest, SynchronizeSendsOneMessagePerCopy) {
    Apply(DataMessage::kGetAll, kAnnouncement);
    // The container takes over the copy, and the pointer it returns is used to fill in the text.
    for (const char* text : {"one", "two", "three"})
        container.AddNew(std::make_unique<CModifyAnnouncement>())->SetText(text);
    CModifyAnnouncement* edited = container.GetModify(5);
    ASSERT_NE(edited, nullptr);
    edited->SetPriority(kAnnouncementLow);
    // An id the container lacks yields null and queues nothing; likewise, the removal of 6 below
    // produces no message.
    EXPECT_EQ(container.GetModify(6), nullptr);
    container.ForwardRemove(5);
    container.ForwardRemove(6);
    container.Synchronize(0x20000001);

    const Bytes owner = Le32(0x20000001);
    // A new record travels with id 0 and timestamp 0.
    auto newRecord = [](const std::string& text) { return Concat({Le32(0), Le32(0), {0x01}, Text(text)}); };
    Bytes modified = kAnnouncement;
    // Byte 8 is the priority, behind the id (bytes 0 to 3) and the timestamp (4 to 7).
    modified[8] = kAnnouncementLow;
    // The expected order is new copies in the order they were added, then modifications, then
    // removals, each body led by the id passed to Synchronize.
    struct Expected {
        WORD code;
        Bytes body;
    } expected[] = {
        {DataMessage::kAnnouncementAdd, Concat({owner, newRecord("one")})},
        {DataMessage::kAnnouncementAdd, Concat({owner, newRecord("two")})},
        {DataMessage::kAnnouncementAdd, Concat({owner, newRecord("three")})},
        {DataMessage::kAnnouncementModify, Concat({owner, modified})},
        {DataMessage::kAnnouncementRemove, Concat({owner, Le32(5)})},
    };
    // An assertion rather than an expectation, because the loop indexes the sent messages by this
    // count.
    ASSERT_EQ(module.operations.sent.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(module.operations.sent[i]->GetCode(), expected[i].code);
        EXPECT_EQ(WrittenBytes(*module.operations.sent[i]), expected[i].body);
    }
    EXPECT_EQ(container.GetNewCount() + container.GetModifyCount() + container.GetRemoveCount(), 0);
    // Sending changes nothing locally: announcement 5 is still present and urgent, although a
    // modification and a removal went out for it.
    EXPECT_EQ(container.AnnouncementFind(5)->GetPriority(), kAnnouncementUrgent);
}

}  // namespace announcement_container_test
