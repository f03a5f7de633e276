// The event list with its real files in a temp folder: first start, the competitor database file in
// every form it may be found, the deletion walk through groups, phases and heats, the event and
// competitor messages, the get-all body and the event custom fields.
#include "server/datamanager/DMEventList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Package.h"
#include "common/TarvexPackage.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Data.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace fs = std::filesystem;

namespace dmevent_list_test {

// Stored low byte first, so a file in the current form starts with the bytes 33 02 01 03. The
// tests compare those four bytes to see that a save wrote the current layout.
constexpr DWORD kCurrentVersion = 0x03010233;
// The id of the competitor database has bit 31 set and nothing else, the lowest value of the event
// id range. The first event created therefore gets 0x80000001.
constexpr DWORD kDatabase = 0x80000000;
constexpr DWORD kNone = 0xFFFFFFFF;

// One step of what the list did, in order: a broadcast ("49", "50"), a reply path to the others
// ("except 50"), or a deletion handed to the data manager ("runs", "merges"); with the event id.
using Step = std::pair<std::string, DWORD>;

// Puts broadcasts, replies to the others and deletions into one sequence, so a test can compare
// the order between different kinds of call and not just the content of each kind. Each override
// calls the base first, which keeps the base's own records filled for the tests that read those
// instead.
class JournalServices : public ListServices {
public:
    void BroadcastMessage(const CMessage& message) override {
        ListServices::BroadcastMessage(message);
        journal.emplace_back(std::to_string(message.GetCode()), FirstWord(message));
    }
    // The "except " prefix keeps a message that skips its sender apart from a broadcast with the
    // same code. Without it the two delivery paths would look alike in the journal.
    void BroadcastMessageExcept(const CMessage& message, const CMessage& request) override {
        ListServices::BroadcastMessageExcept(message, request);
        journal.emplace_back("except " + std::to_string(message.GetCode()), FirstWord(message));
    }
    void DeleteRuns(DWORD eventId) override {
        ListServices::DeleteRuns(eventId);
        journal.emplace_back("runs", eventId);
    }
    void DeleteMerges(DWORD eventId) override {
        ListServices::DeleteMerges(eventId);
        journal.emplace_back("merges", eventId);
    }

    // Grows over the whole test. A test that checks several actions in turn clears it between
    // them, or the steps of the earlier action would stand in front of the expected ones.
    std::vector<Step> journal;

private:
    // Reads the leading id straight from the bytes, so the message's read position does not move.
    // The bytes 01 00 00 80 give 0x80000001. Each byte is widened to DWORD before its shift,
    // because a BYTE would be promoted to int and 0x80 shifted by 24 does not fit a signed int. A
    // message under four bytes gives kNone.
    static DWORD FirstWord(const CMessage& message) {
        const BYTE* data = message.GetData();
        return message.GetDataLength() < 4
                   ? kNone
                   : DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    }
};

// The competitor field list the old-file fixtures were made with.
class ThreeFields : public CDMFieldList {
public:
    // Three fields mean three custom values per competitor and in the database record, which is
    // the count the first-start test expects after its save.
    ThreeFields() : CDMFieldList(3, nullptr) {
        FieldAdd("One", "k0", 80, 30, 0);
        FieldAdd("Two", "k1", 80, 30, 0);
        FieldAdd("Three", "k2", 80, 30, 0);
    }
};

// An event record of the current file layout, built field by field.
Bytes EventRecord(DWORD id, const std::string& name, DWORD parent, DWORD date,
                  const Bytes& competitors = {0, 0, 0, 0}) {
    // The order of these calls is the file layout, so a line moved or given another width shifts
    // everything after it. The one date serves as both start and end, and the default competitors
    // are a count of zero in four bytes.
    Bytes out;
    Put(out, id, 4);
    Put(out, 1000, 4);  // creation time
    Put(out, 0, 1);     // flags
    Put(out, 7, 4);     // track
    Put(out, parent, 4);
    PutText(out, name);
    PutText(out, "");  // short name
    PutText(out, "");  // description
    Put(out, date, 4);
    Put(out, date, 4);
    Put(out, 0, 4);  // event value
    Put(out, 0, 4);  // no custom field values
    out.insert(out.end(), competitors.begin(), competitors.end());
    return out;
}

// The competitor database record as the list writes it: `database` gives the values the server
// chose itself (creation time, dates, custom values), `competitors` the container's file form.
Bytes DatabaseRecord(const CDMEvent& database, const Bytes& competitors) {
    // Has the same field order as an event record, with none for both track and parent. The values
    // the server chose are copied from the list under test, so a byte comparison checks the layout
    // without having to predict a clock.
    Bytes out;
    Put(out, kDatabase, 4);
    Put(out, database.GetCreationTime(), 4);
    Put(out, 0, 1);
    Put(out, kNone, 4);
    Put(out, kNone, 4);
    PutText(out, "Competitor Database");
    PutText(out, "");
    PutText(out, "");
    Put(out, database.GetStartDate(), 4);
    Put(out, database.GetEndDate(), 4);
    Put(out, 0, 4);
    // The number of custom values goes before the values. With the three fixture fields and no
    // content this is a 3 followed by three empty texts.
    Put(out, database.GetAdditionalData().size(), 4);
    for (const std::string& value : database.GetAdditionalData())
        PutText(out, value);
    out.insert(out.end(), competitors.begin(), competitors.end());
    return out;
}

// The event file has a record count after the version, while the competitor database file holds
// its one record directly and is built with `counted` false. An event file without events is
// therefore eight bytes: the version and a zero count.
Bytes FileOf(DWORD version, const std::vector<Bytes>& records, bool counted = true) {
    Bytes out;
    Put(out, version, 4);
    if (counted)
        Put(out, records.size(), 4);
    for (const Bytes& record : records)
        out.insert(out.end(), record.begin(), record.end());
    return out;
}

// Gives each test a data folder, recording services and a competitor field list of its own. The
// lists are locals of the tests, so they are gone before these members are, which matters because
// a list refers to them and writes its files when it ends.
class EventListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backup folder lies inside the data folder, so creating it creates both. The file
        // paths in the tests rely on this layout.
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        fs::create_directories(services.backup);
    }

    fs::path Data(const std::string& name) const { return services.data / name; }

    // Data message 49 (provisional id first) or 50 (the event id first) with the event's form.
    static std::unique_ptr<CMessage> EventMessage(WORD code, const CModifyEvent& event) {
        // Writing leaves the position at the end of the message, so it is set back to the start
        // before ProcessMessage reads it.
        auto message = std::make_unique<CMessage>(code, 0, 0, 0);
        event.EventToMessage(*message);
        message->SetPosition(0);
        return message;
    }

    // Sends a modify of the stored event that sets its deleted flag.
    std::unique_ptr<CMessage> DeleteByClient(CDMEventList& list, DWORD id) {
        // Works on a copy, so the stored event changes by way of the message alone, as it would
        // for a real client. The flag is added with OR to keep the other flags. The id must belong
        // to a stored event, because the result of FindEvent is dereferenced unchecked.
        CModifyEvent copy;
        copy = *list.FindEvent(id);
        copy.SetFlags(static_cast<BYTE>(copy.GetFlags() | kEventFlagDeleted));
        auto request = EventMessage(DataMessage::kEventModify, copy);
        return list.ProcessMessage(*request);
    }

    // A competitor message with one new competitor for `owner`.
    static std::unique_ptr<CMessage> AddCompetitor(DWORD owner, const std::string& registration) {
        // The body is the owner's id, the number of competitors and then each competitor. The
        // owner may be the competitor database, an event or an id that nobody has.
        auto message = std::make_unique<CMessage>(DataMessage::kCompetitorsAdd, 0, 0, 0);
        CModifyCompetitor competitor;
        // The placeholder id asks the owner to assign a real one.
        competitor.SetID(kNewCompetitorID);
        competitor.SetCarRegistration(registration);
        competitor.SetLastName("Driver " + registration);
        *message << owner << 1;
        competitor.CompetitorToMessage(*message);
        message->SetPosition(0);
        return message;
    }

    // Declared first and so destroyed last: the folder is still there while the other members are
    // taken down.
    TempFolder temp;
    JournalServices services;
    ThreeFields competitorFields;
};

TEST_F(EventListTest, FirstStartHasNoEventsAndTheFirstSaveWritesTheEmptyDatabase) {
    CDMEventList list(services, competitorFields);
    list.Load();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetNextID(), 0x80000001u);
    EXPECT_EQ(list.GetCompetitorDatabase().GetID(), kDatabase);
    EXPECT_EQ(list.GetCompetitorDatabase().GetName(), "Competitor Database");
    EXPECT_EQ(list.GetCompetitorDatabase().GetCompetitors().GetCount(), 0);
    // A missing database file is an empty database; the save creates the file.
    EXPECT_FALSE(fs::exists(Data("Competitors.data")));
    EXPECT_TRUE(services.warnings.empty());

    // The argument 1 writes what has changed and 0 writes regardless. Here the database file
    // appears even with 1, since it did not exist, while the event file does not.
    list.Save(1);
    // The database's own values follow the competitor fields, as its file is read back.
    EXPECT_EQ(list.GetCompetitorDatabase().GetAdditionalData(), std::vector<std::string>(3));
    const Bytes database = ReadBytes(Data("Competitors.data"));
    EXPECT_EQ(database,
              FileOf(kCurrentVersion, {DatabaseRecord(list.GetCompetitorDatabase(), {0, 0, 0, 0})}, false));
    // No event changed: the event file waits for the first change (or the save at shutdown).
    EXPECT_FALSE(fs::exists(Data("Events.data")));
    // Writing regardless creates an event file of eight bytes with a zero count. No backup
    // appears, because there was no earlier event file to keep.
    list.Save(0);
    EXPECT_EQ(ReadBytes(Data("Events.data")), FileOf(kCurrentVersion, {}));
    EXPECT_FALSE(fs::exists(services.backup / "EventsOld.data"));

    // The next start, without an edit, writes what the first one wrote; so does one after a
    // competitor field was added and one after it was removed again.
    auto restart = [&] {
        // Loads and then writes without an edit, so equal bytes mean that everything in the file,
        // creation time and dates included, survived being read and written again.
        CDMEventList next(services, competitorFields);
        next.Load();
        next.Save(0);
        return ReadBytes(Data("Competitors.data"));
    };
    EXPECT_EQ(restart(), database);
    // As the data manager does it: the field list changes, then the list follows.
    CDMEventList edited(services, competitorFields);
    edited.Load();
    competitorFields.FieldAdd("Four", "k3", 80, 30, 0);
    edited.AddCompetitorField("");
    edited.Save(0);
    // Taken before restart() runs, because restart() overwrites this same file and the comparison
    // needs the bytes as the edit left them.
    const Bytes withFour = ReadBytes(Data("Competitors.data"));
    EXPECT_EQ(edited.GetCompetitorDatabase().GetAdditionalData().size(), 4u);
    EXPECT_EQ(restart(), withFour);
    CDMEventList removed(services, competitorFields);
    removed.Load();
    // Holds the index of the field to remove, here 1, the second field. Reset() brings the read
    // position back to the start. The list is then told the same index, so that the value dropped
    // from each record is the one belonging to the removed field.
    CKXBuffer remove(4);
    remove << DWORD(1);
    remove.Reset();
    ASSERT_EQ(competitorFields.MessageToRemoveField(remove), 1);
    removed.RemoveCompetitorField(1);
    removed.Save(0);
    EXPECT_EQ(removed.GetCompetitorDatabase().GetAdditionalData().size(), 3u);
    EXPECT_EQ(restart(), ReadBytes(Data("Competitors.data")));
}

TEST_F(EventListTest, TheDatabaseComesOnlyFromItsOwnFile) {
    // The event file carries a record with the database's id, as a leftover would. It must neither
    // count as an event nor feed the database: its date of 1 has to lose against the 1234 in the
    // competitor file.
    const Bytes events = FileOf(kCurrentVersion, {EventRecord(kDatabase, "Stale", kNone, 1),
                                                  EventRecord(0x80000003, "Day", kNone, 2)});
    WriteBytes(Data("Events.data"), events);
    WriteBytes(Data("Competitors.data"),
               FileOf(kCurrentVersion, {EventRecord(kDatabase, "Competitor Database", kNone, 1234)}, false));

    CDMEventList list(services, competitorFields);
    list.Load();
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.FindEvent(kDatabase), nullptr);
    ASSERT_NE(list.FindEvent(0x80000003), nullptr);
    EXPECT_EQ(list.FindEvent(0x80000003)->GetName(), "Day");
    // The next id is one above the highest loaded event: 0x80000003 gives 0x80000004.
    EXPECT_EQ(list.GetNextID(), 0x80000004u);
    EXPECT_EQ(list.GetCompetitorDatabase().GetStartDate(), 1234u);

    // Events read from the current file are unchanged: a changed-only save leaves the file alone.
    list.Save(1);
    // Comparing the bytes also shows that the skipped database record did not mark the events as
    // changed, since a rewrite would have dropped it from the file.
    EXPECT_EQ(ReadBytes(Data("Events.data")), events);
    EXPECT_FALSE(fs::exists(services.backup / "EventsOld.data"));
}

TEST_F(EventListTest, ConvertedEventFilesReachTheCurrentFileAtTheNextSave) {
    // Each row places an old fixture under the file name that the list looks for. The second row
    // uses the name of the current file, so there only the version inside can tell that it is old.
    const struct {
        const char* name;
        const char* fixture;
        const char* file;
    } rows[] = {
        {"setup file", "Events_300.data", "EventSetup.dat"},
        {"2.x current file", "Events_250.data", "Events.data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The list is declared after its folder and services and so is destroyed before them,
        // which keeps both usable for the write at its end.
        TempFolder folder;
        JournalServices local;
        local.data = folder.Path();
        local.backup = folder.Path() / "Backup";
        fs::create_directories(local.backup);
        WriteBytes(local.data / row.file, Fixture(row.fixture));

        CDMEventList list(local, competitorFields);
        list.Load();
        // Without this, a conversion that read nothing would pass the later comparison as zero
        // against zero.
        ASSERT_GT(list.GetCount(), 0u);
        // Nothing was edited, yet a changed-only save must write: converted events count as
        // changed, or they would stay in the old form.
        list.Save(1);
        const Bytes written = ReadBytes(local.data / "Events.data");
        ASSERT_GE(written.size(), 8u);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x33, 0x02, 0x01, 0x03}));
        if (std::string(row.file) == "EventSetup.dat") {
            EXPECT_FALSE(fs::exists(local.data / row.file));
            EXPECT_TRUE(local.Logged("EventSetup.dat file converted from version: ")) << local.LogText();
        }
        CDMEventList reloaded(local, competitorFields);
        reloaded.Load();
        EXPECT_EQ(reloaded.GetCount(), list.GetCount());
    }
}

// A parent of another kind would read back as a different event (the reader sets bit 31): 0 would
// hang the event below the competitor database, which is nobody's parent.
TEST_F(EventListTest, ParentIdsOfAnotherKindAreRefused) {
    CDMEventList list(services, competitorFields);
    list.Load();
    const DWORD day = list.CreateEvent(5, kNone, "Day", 0);
    // All four lack the shape of an event's parent. With bit 31 set by the reader, 0 becomes
    // 0x80000000, the database itself, and 12345 becomes 0x80003039, another event's id. The
    // database id is refused as it stands.
    for (DWORD parent : {0u, kDatabase, 0x40000001u, 12345u}) {
        SCOPED_TRACE(parent);
        // Emptied for each parent, so a refusal logged for an earlier value cannot satisfy the
        // checks for this one.
        services.log.clear();
        CModifyEvent added;
        added.SetName("Hostile");
        added.SetParentEventID(parent);
        EXPECT_FALSE(list.ProcessMessage(*EventMessage(DataMessage::kEventAdd, added)));
        CModifyEvent modified;
        modified = *list.FindEvent(day);
        modified.SetName("Hostile");
        modified.SetParentEventID(parent);
        EXPECT_FALSE(list.ProcessMessage(*EventMessage(DataMessage::kEventModify, modified)));
        EXPECT_TRUE(services.Logged("Data message 49 refused: parent event")) << services.LogText();
        EXPECT_TRUE(services.Logged("Data message 50 refused: parent event")) << services.LogText();
    }
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.FindEvent(day)->GetName(), "Day");
    // A refused message is not passed on to the other clients either, so they keep the same view
    // as the server.
    EXPECT_TRUE(services.exceptCodes.empty());

    // None and an event id (stored or not) are of their kind, and read back as they were sent.
    CModifyEvent group;
    group.SetName("Group");
    group.SetParentEventID(day);
    ASSERT_TRUE(list.ProcessMessage(*EventMessage(DataMessage::kEventAdd, group)));
    // A parent that is not stored is accepted, because the check concerns the kind of the id and
    // not whether the event exists.
    group.SetParentEventID(0x80000777);
    ASSERT_TRUE(list.ProcessMessage(*EventMessage(DataMessage::kEventAdd, group)));
    list.Save(0);
    CDMEventList reloaded(services, competitorFields);
    reloaded.Load();
    // The ids follow `day` directly, which shows that the four refused adds before them used up no
    // id.
    EXPECT_EQ(reloaded.FindEvent(day + 1)->GetParentEventID(), day);
    EXPECT_EQ(reloaded.FindEvent(day + 2)->GetParentEventID(), 0x80000777u);
}

// A group with two phases, the first with two heats: the heats of the first phase were made after
// the second phase, so ascending ids and depth-first order differ.
struct Structure {
    DWORD group, phase1, phase2, heat1, heat2, other;
};

// Ids rise in order of creation: group 1, phase 1 is 2, phase 2 is 3, the heats 4 and 5, other 6,
// each above 0x80000000. The last argument 0 creates them without a broadcast, so the journal is
// still empty when the deletion starts.
Structure MakeStructure(CDMEventList& list) {
    Structure s{};
    s.group = list.CreateEvent(5, kNone, "Group", 0);
    s.phase1 = list.CreateEvent(5, s.group, "Phase 1", 0);
    s.phase2 = list.CreateEvent(5, s.group, "Phase 2", 0);
    s.heat1 = list.CreateEvent(5, s.phase1, "Heat 1", 0);
    s.heat2 = list.CreateEvent(5, s.phase1, "Heat 2", 0);
    s.other = list.CreateEvent(5, kNone, "Other", 0);
    return s;
}

TEST_F(EventListTest, DeletingAGroupAnnouncesItsSubtreeDepthFirstAndTheGroupLast) {
    CDMEventList list(services, competitorFields);
    list.Load();
    const Structure s = MakeStructure(list);
    EXPECT_TRUE(services.journal.empty());

    std::unique_ptr<CMessage> reply = DeleteByClient(list, s.group);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetCode(), DataMessage::kEventModify);
    // A child is announced before its own children, but its runs and merges go after theirs: phase
    // 1 is announced, both heats are finished, and then the phase's own data goes. A walk by
    // ascending id would take phase 2 before heat 1. The group has no broadcast of its own,
    // because the sender gets the reply and the others get the "except 50" at the end.
    const std::vector<Step> expected = {
        {"50", s.phase1},     {"50", s.heat1},     {"runs", s.heat1},      {"merges", s.heat1},
        {"50", s.heat2},      {"runs", s.heat2},   {"merges", s.heat2},    {"runs", s.phase1},
        {"merges", s.phase1}, {"50", s.phase2},    {"runs", s.phase2},     {"merges", s.phase2},
        {"runs", s.group},    {"merges", s.group}, {"except 50", s.group},
    };
    EXPECT_EQ(services.journal, expected);
    for (DWORD id : {s.group, s.phase1, s.phase2, s.heat1, s.heat2})
        EXPECT_TRUE(list.FindEvent(id)->IsDeleted()) << std::hex << id;
    EXPECT_FALSE(list.FindEvent(s.other)->IsDeleted());

    // Deleted events stay until the next start, but the file holds only the living one.
    list.Save(1);
    CDMEventList reloaded(services, competitorFields);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetCount(), 1u);
    ASSERT_NE(reloaded.FindEvent(s.other), nullptr);

    // A modify that leaves an already deleted event deleted walks nothing again.
    services.journal.clear();
    // The walk depends on the deleted flag going from clear to set. Here it was set already, so
    // the modify is answered and passed on but no runs or merges are deleted again.
    ASSERT_TRUE(DeleteByClient(list, s.group));
    EXPECT_EQ(services.journal, (std::vector<Step>{{"except 50", s.group}}));
}

TEST_F(EventListTest, DeletingATrackDeletesItsEventsAndEverythingBelowThem) {
    CDMEventList list(services, competitorFields);
    list.Load();
    const DWORD day = list.CreateEvent(5, kNone, "Day", 0);
    const DWORD child = list.CreateEvent(9, day, "Child on another track", 0);
    const DWORD elsewhere = list.CreateEvent(6, kNone, "Elsewhere", 0);
    const DWORD second = list.CreateEvent(5, kNone, "Second day", 0);

    // The child is on track 9 but goes with its parent, because the track selects the starting
    // events and the walk below them ignores it. No client asked with an event message, so `day`
    // and `second` get plain broadcasts here, unlike the group in the test above.
    list.DeleteEvents(5);
    const std::vector<Step> expected = {
        {"50", day},     {"50", child},  {"runs", child},  {"merges", child},  {"runs", day},
        {"merges", day}, {"50", second}, {"runs", second}, {"merges", second},
    };
    EXPECT_EQ(services.journal, expected);
    EXPECT_FALSE(list.FindEvent(elsewhere)->IsDeleted());
    EXPECT_TRUE(services.exceptCodes.empty());
}

TEST_F(EventListTest, ParentCyclesAndDeepChainsEndTheWalk) {
    CDMEventList list(services, competitorFields);
    list.Load();
    const DWORD a = list.CreateEvent(1, kNone, "A", 0);
    const DWORD b = list.CreateEvent(1, a, "B", 0);
    // The loops are built by setting the parent on the stored events directly, so no message check
    // is involved. A is now below B and B below A, and the walk has to end by itself.
    list.FindEvent(a)->SetParentEventID(b);
    const DWORD self = list.CreateEvent(1, kNone, "Self", 0);
    list.FindEvent(self)->SetParentEventID(self);

    // The second argument decides whether the starting event is announced: 1 puts a "50" for A in
    // front, while the 0 used for `self` leaves just its runs and merges. A is reached again below
    // B but shows up once.
    list.DeleteEvent(a, 1);
    EXPECT_EQ(
        services.journal,
        (std::vector<Step>{{"50", a}, {"50", b}, {"runs", b}, {"merges", b}, {"runs", a}, {"merges", a}}));
    services.journal.clear();
    list.DeleteEvent(self, 0);
    EXPECT_EQ(services.journal, (std::vector<Step>{{"runs", self}, {"merges", self}}));

    // A chain far deeper than any event structure stops at the depth cap.
    std::vector<DWORD> chain{list.CreateEvent(2, kNone, "Root", 0)};
    for (int i = 0; i < 2 * CDMEventList::kMaxDeleteDepth; ++i)
        chain.push_back(list.CreateEvent(2, chain.back(), "Link", 0));
    list.DeleteEvent(chain.front(), 1);
    EXPECT_TRUE(list.FindEvent(chain[CDMEventList::kMaxDeleteDepth])->IsDeleted());
    EXPECT_FALSE(list.FindEvent(chain[CDMEventList::kMaxDeleteDepth + 1])->IsDeleted());
    EXPECT_TRUE(services.Logged("stopped at depth")) << services.LogText();
}

TEST_F(EventListTest, AddAndModifyAnswerTheSenderAndTellTheOthers) {
    CDMEventList list(services, competitorFields);
    list.Load();
    // Two event fields exist before the first event is made, so each new event must come with two
    // custom values, even though the sender supplied none.
    list.GetFieldList().FieldAdd("Chief", "lgHeader_EventAdditional0", 80, 30, 0);
    list.GetFieldList().FieldAdd("Sponsor", "lgHeader_EventAdditional1", 80, 30, 0);

    CModifyEvent day;
    day.SetID(0x1234);  // provisional
    day.SetName("Day");
    day.SetTrackID(3);
    // The server replaces this with its own creation time, just as it replaces the provisional id
    // with 0x80000001.
    day.SetCreationTime(5);
    auto add = EventMessage(DataMessage::kEventAdd, day);
    std::unique_ptr<CMessage> reply = list.ProcessMessage(*add);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetCode(), DataMessage::kEventAdd);
    // This pointer is used for the rest of the test, so the checks below also show that a modify
    // changes the stored object in place and does not put a new one in its stead.
    CDMEvent* stored = list.FindEvent(0x80000001);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(list.FindEvent(0x1234), nullptr);
    EXPECT_EQ(stored->GetName(), "Day");
    EXPECT_NE(stored->GetCreationTime(), 5u);
    EXPECT_EQ(stored->GetAdditionalData().size(), 2u);
    EXPECT_EQ(services.journal, (std::vector<Step>{{"except 49", 0x80000001}}));

    // An unknown id: no reply, nothing sent, nothing changed.
    services.journal.clear();
    day.SetID(0x80000099);
    auto unknown = EventMessage(DataMessage::kEventModify, day);
    EXPECT_FALSE(list.ProcessMessage(*unknown));
    EXPECT_TRUE(services.journal.empty());
    EXPECT_EQ(list.GetCount(), 1u);

    day.SetID(0x80000001);
    day.SetName("Renamed");
    auto modify = EventMessage(DataMessage::kEventModify, day);
    reply = list.ProcessMessage(*modify);
    ASSERT_TRUE(reply);
    EXPECT_EQ(stored->GetName(), "Renamed");
    EXPECT_EQ(services.journal, (std::vector<Step>{{"except 50", 0x80000001}}));

    // A modify cut off after the name throws and leaves the stored event as it was.
    services.journal.clear();
    day.SetName("Cut");
    day.SetTrackID(9);
    auto whole = EventMessage(DataMessage::kEventModify, day);
    CMessage cut(DataMessage::kEventModify, 0, 0, 0);
    // Twenty-four bytes: id, creation time, flags, track, parent, and then the name's length with
    // its three characters. The new track 9 lies in the part that can still be read, so finding
    // track 3 afterwards shows that nothing reached the stored event before the throw.
    cut.WriteBytes(whole->GetData(), 4 + 4 + 1 + 4 + 4 + 4 + 3);
    cut.SetPosition(0);
    try {
        list.ProcessMessage(cut);
        ADD_FAILURE() << "a cut-off modify was taken";
    } catch (CQRVException* exception) {
        // The exception is thrown as a pointer, so the handler takes ownership to have it
        // released.
        CQRVExceptionPtr owned(exception);
    }
    EXPECT_EQ(stored->GetName(), "Renamed");
    EXPECT_EQ(stored->GetTrackID(), 3u);
    EXPECT_TRUE(services.journal.empty());

    // CreateEvent with announce broadcasts the new event to everyone, without a reply.
    services.journal.clear();
    const DWORD made = list.CreateEvent(3, 0x80000001, "Heat", 1);
    EXPECT_EQ(made, 0x80000002u);
    EXPECT_EQ(list.FindEvent(made)->GetParentEventID(), 0x80000001u);
    EXPECT_EQ(list.FindEvent(made)->GetAdditionalData().size(), 2u);
    EXPECT_EQ(services.journal, (std::vector<Step>{{"49", made}}));
    // Made without arguments, the event takes the next id but is not announced: the journal still
    // holds the one step from the heat.
    CDMEvent* blank = list.CreateEvent();
    EXPECT_EQ(blank->GetID(), 0x80000003u);
    EXPECT_EQ(services.journal.size(), 1u);
}

TEST_F(EventListTest, CompetitorMessagesGoToTheirOwner) {
    CDMEventList list(services, competitorFields);
    list.Load();
    list.Save(0);
    // The event file with no events in it, kept for the comparison at the end.
    const Bytes eventsBefore = ReadBytes(Data("Events.data"));
    const DWORD day = list.CreateEvent(1, kNone, "Day", 0);
    list.Save(0);

    // There is no reply in any of the three cases, taken or not, so the result tells nothing and
    // the counts below do. The competitor for the unknown owner must be in neither of them.
    EXPECT_FALSE(list.ProcessMessage(*AddCompetitor(kDatabase, "DB1")));
    EXPECT_FALSE(list.ProcessMessage(*AddCompetitor(0x80000077, "Nobody")));
    EXPECT_FALSE(list.ProcessMessage(*AddCompetitor(day, "EV1")));
    EXPECT_EQ(list.GetCompetitorDatabase().GetCompetitors().GetCount(), 1);
    EXPECT_EQ(list.FindEvent(day)->GetCompetitors().GetCount(), 1);
    EXPECT_TRUE(services.exceptCodes.empty());

    // The save before held `day` without a competitor, so the one found after the reload can only
    // have come from this changed-only save. Adding a competitor must therefore mark its event and
    // the database as changed.
    list.Save(1);
    CDMEventList reloaded(services, competitorFields);
    reloaded.Load();
    const CDMCompetitorContainer& database = reloaded.GetCompetitorDatabase().GetCompetitors();
    ASSERT_EQ(database.GetCount(), 1);
    EXPECT_EQ(database.GetCompetitorsByID()[0]->GetCarRegistration(), "DB1");
    EXPECT_EQ(reloaded.FindEvent(day)->GetCompetitors().GetCount(), 1);
    EXPECT_NE(ReadBytes(Data("Events.data")), eventsBefore);
}

TEST_F(EventListTest, OldCompetitorFilesAreReadByTheOldReaderAndWrittenInTheCurrentForm) {
    // The same old bytes under both names. Under the setup name the file is converted at the load,
    // which logs it and removes the file. Under the current name it is read by its version, stays
    // in place until the save, and no conversion is logged.
    for (const char* file : {"CompetitorSetup.dat", "Competitors.data"}) {
        SCOPED_TRACE(file);
        TempFolder folder;
        JournalServices local;
        local.data = folder.Path();
        local.backup = folder.Path() / "Backup";
        fs::create_directories(local.backup);
        WriteBytes(local.data / file, Fixture("CompetitorSetup_21_401.dat"));

        CDMEventList list(local, competitorFields);
        list.Load();
        EXPECT_EQ(list.GetCompetitorDatabase().GetCompetitors().GetCount(), 3);
        const bool setup = std::string(file) == "CompetitorSetup.dat";
        EXPECT_EQ(fs::exists(local.data / file), !setup);
        EXPECT_EQ(local.Logged("CompetitorSetup.dat file converted from version: " +
                               VersionToString(0x02010191, true)),
                  setup)
            << local.LogText();

        list.Save(1);
        // The expected bytes join the database's own fields, taken from the list, to a stored
        // container form, so the converted competitors are checked against a fixed result and not
        // against the list itself.
        EXPECT_EQ(
            ReadBytes(local.data / "Competitors.data"),
            FileOf(kCurrentVersion,
                   {DatabaseRecord(list.GetCompetitorDatabase(), Fixture("CompetitorSetup_21_401.expected"))},
                   false));
    }
}

TEST_F(EventListTest, RefusedCompetitorFilesAreKeptBeforeTheSaveReplacesThem) {
    const Bytes good =
        FileOf(kCurrentVersion, {EventRecord(kDatabase, "Competitor Database", kNone, 1234)}, false);
    Bytes cut = good;
    // The record ends in the four bytes of the competitor count, so taking three away leaves one
    // of them and the reader runs out in the last field.
    cut.resize(good.size() - 3);
    Bytes newer = good;
    // The version is stored low byte first, so index 2 is the minor number: 0x03010233 becomes
    // 0x03020233, above the current version, while the rest of the file stays readable.
    newer[2] = 0x02;  // 3.2
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {{"cut short", cut}, {"newer version", newer}, {"version only, cut", Bytes{0x33, 0x02}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        JournalServices local;
        local.data = folder.Path();
        local.backup = folder.Path() / "Backup";
        fs::create_directories(local.backup);
        WriteBytes(local.data / "Competitors.data", row.bytes);

        CDMEventList list(local, competitorFields);
        list.Load();
        // Checked before the save, since the copy has to exist by the time the original is
        // replaced. After the save the copy must still hold the original bytes.
        EXPECT_EQ(ReadBytes(local.data / "Competitors.data.refused"), row.bytes);
        list.Save(1);
        EXPECT_EQ(ReadBytes(local.data / "Competitors.data.refused"), row.bytes);
        const Bytes written = ReadBytes(local.data / "Competitors.data");
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x33, 0x02, 0x01, 0x03}));
        EXPECT_TRUE(local.warnings.empty());
    }
}

TEST_F(EventListTest, ADamagedSetupFileDoesNotHideTheCurrentDatabase) {
    const Bytes current =
        FileOf(kCurrentVersion, {EventRecord(kDatabase, "Competitor Database", kNone, 1234)}, false);
    WriteBytes(Data("Competitors.data"), current);
    Bytes setup = Fixture("CompetitorSetup_21_401.dat");
    // Half of the old file is enough to be recognized but not to be read to its end. The load then
    // has to go on to the current file, and it leaves the damaged one in place for someone to look
    // at.
    setup.resize(setup.size() / 2);
    WriteBytes(Data("CompetitorSetup.dat"), setup);

    CDMEventList list(services, competitorFields);
    list.Load();
    EXPECT_EQ(list.GetCompetitorDatabase().GetStartDate(), 1234u);
    EXPECT_EQ(list.GetCompetitorDatabase().GetCompetitors().GetCount(), 0);
    EXPECT_EQ(ReadBytes(Data("CompetitorSetup.dat")), setup);
    EXPECT_FALSE(services.Logged("converted")) << services.LogText();
}

TEST_F(EventListTest, GetAllSendsTheDatabaseFirstThenEveryEventDeletedOnesIncluded) {
    CDMEventList list(services, competitorFields);
    list.Load();
    const DWORD a = list.CreateEvent(1, kNone, "A", 0);
    const DWORD b = list.CreateEvent(1, a, "B", 0);
    const DWORD c = list.CreateEvent(1, kNone, "C", 0);
    // Deleted without an announcement. It still counts in the body, which makes four entries: the
    // database, A, B and C.
    list.DeleteEvent(b, 0);
    list.ProcessMessage(*AddCompetitor(kDatabase, "DB1"));

    CKXBuffer body(1024);
    list.EventsToMessage(body);
    body.Reset();
    DWORD count = 0;
    body >> count;
    EXPECT_EQ(count, 4u);
    std::vector<DWORD> ids;
    std::vector<int> competitorCounts;
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0;
        // The id is read separately because MessageToEvent starts after it. The same holds for
        // each competitor's id below.
        body >> id;
        ids.push_back(id);
        CModifyEvent event;
        event.MessageToEvent(body);
        int competitors = 0;
        body >> competitors;
        competitorCounts.push_back(competitors);
        for (int k = 0; k < competitors; ++k) {
            DWORD competitorId = 0;
            body >> competitorId;
            CBaseCompetitor competitor;
            competitor.MessageToCompetitor(body);
        }
    }
    // Nothing left over means that the reader and the writer agree on the size of every entry,
    // which a match of the ids alone would not show.
    EXPECT_EQ(body.GetBytesLeft(), 0u);
    EXPECT_EQ(ids, (std::vector<DWORD>{kDatabase, a, b, c}));
    EXPECT_EQ(competitorCounts, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(EventListTest, CustomFields) {
    // The package reads its languages below the program folder: a temp one for this test only.
    struct ProgramFolderGuard {
        // Saved when the guard is made, before the folder is switched, and put back on every way
        // out of the test, including the early return of a failed ASSERT. Otherwise later tests
        // would look below a folder that is gone.
        fs::path previous = platform::ProgramFolder::Get();
        ~ProgramFolderGuard() { platform::ProgramFolder::Set(previous); }
    } restore;
    TempFolder home;
    platform::ProgramFolder::Set(home.Path());
    fs::create_directories(home.Path() / "Languages");
    CTarvexPackage package;
    package.Initialize();
    CPackage::SetProgramPackage(&package);

    CDMEventList list(services, competitorFields);
    // An extra field that must disappear: the defaults replace the list, so the count below is 5
    // and not 6.
    list.GetFieldList().FieldAdd("Stale", "stale", 1, 1, 0);
    list.SetDefaultFields();
    // Taken back as soon as the defaults are set, because the package is a local and the global
    // pointer must not outlive it. The local object still serves the translations compared below.
    CPackage::SetProgramPackage(nullptr);
    const char* entries[] = {"lgHeader_Chief", "lgHeader_Race_Director", "lgHeader_Other", "lgHeader_Sport",
                             "lgHeader_Sponsor"};
    ASSERT_EQ(list.GetFieldList().GetCount(), 5u);
    for (DWORD i = 0; i < 5; ++i) {
        const CDMField* field = list.GetFieldList().GetField(i);
        EXPECT_EQ(field->GetKey(), "lgHeader_EventAdditional" + std::to_string(i));
        EXPECT_EQ(field->GetName(), package.GetTranslation(entries[i]));
        EXPECT_EQ(field->GetWidth(), 80);
        EXPECT_EQ(field->GetMaximumLength(), 30);
    }

    list.Load();
    const DWORD a = list.CreateEvent(1, kNone, "A", 0);
    // Cleared so that the 1 found after the field is added can only come from that field.
    list.FindEvent(a)->SetChanged(0);

    // 16 adds a field and a value to every event; 17 for a missing index changes nothing.
    CMessage addField(DataMessage::kFieldAdd, 0, 0, 0);
    CDMField(DMFieldDescription{"Extra", "extra", 50, 30, 0, 0}).FieldsToMessage(addField);
    addField.SetPosition(0);
    // The result is 1 when the field list changed and 0 when it did not. The event goes from five
    // values to six here, stays at six for the missing index 9, and is back at five once index 0
    // is removed.
    EXPECT_EQ(list.ProcessFieldMessage(addField), 1);
    EXPECT_EQ(list.FindEvent(a)->GetAdditionalData().size(), 6u);
    EXPECT_EQ(list.FindEvent(a)->GetChanged(), 1u);
    CMessage removeMissing(DataMessage::kFieldRemove, 0, 0, 0);
    removeMissing << DWORD(9);
    removeMissing.SetPosition(0);
    EXPECT_EQ(list.ProcessFieldMessage(removeMissing), 0);
    EXPECT_EQ(list.FindEvent(a)->GetAdditionalData().size(), 6u);
    CMessage remove(DataMessage::kFieldRemove, 0, 0, 0);
    remove << DWORD(0);
    remove.SetPosition(0);
    EXPECT_EQ(list.ProcessFieldMessage(remove), 1);
    EXPECT_EQ(list.FindEvent(a)->GetAdditionalData().size(), 5u);

    // Competitor fields reach the competitors of the events and of the database.
    list.ProcessMessage(*AddCompetitor(kDatabase, "DB1"));
    list.ProcessMessage(*AddCompetitor(a, "EV1"));
    // Returns a copy, so a result does not change with later edits. It takes the first competitor
    // unchecked, so both adds above must have worked.
    auto values = [&](const CDMEvent& event) {
        return event.GetCompetitors().GetCompetitorsByID()[0]->GetAdditionalData();
    };
    const size_t before = values(list.GetCompetitorDatabase()).size();
    list.AddCompetitorField("new");
    EXPECT_EQ(values(list.GetCompetitorDatabase()).size(), before + 1);
    EXPECT_EQ(values(list.GetCompetitorDatabase()).back(), "new");
    EXPECT_EQ(values(*list.FindEvent(a)).back(), "new");
    // A new value goes to the end, so the count from before the add is its index: with three
    // values before, the new one is at index 3. Removing that index restores the old count in the
    // database and in the event.
    list.RemoveCompetitorField(static_cast<DWORD>(before));
    EXPECT_EQ(values(list.GetCompetitorDatabase()).size(), before);
    EXPECT_EQ(values(*list.FindEvent(a)).size(), before);
}

}  // namespace dmevent_list_test
