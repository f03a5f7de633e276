// The event journal: competitor adds, modifies and removes of an event, appended between two
// writes of the event file, come back at the next load on the file they were written against; a
// record cut short by a crash is dropped with nothing after it, and records written before a
// write of the file that completed are never applied again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "datamodel/BaseCompetitor.h"
#include "kernel/Message.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmevent_journal_test {

constexpr DWORD kNone = CDMEventList::kNoParent;

// Per event, each competitor's id, registration and last name, in id order.
using Competitors = std::vector<std::tuple<DWORD, std::string, std::string>>;
using ListState = std::vector<Competitors>;

class EventJournalTest : public ::testing::Test {
protected:
    EventJournalTest() : competitorFields(3, nullptr) {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        std::filesystem::create_directories(services.backup);
    }

    std::unique_ptr<CDMEventList> Loaded() {
        auto loaded = std::make_unique<CDMEventList>(services, competitorFields);
        loaded->Load();
        return loaded;
    }

    static CModifyCompetitor Competitor(DWORD id, const std::string& registration, const std::string& last) {
        CModifyCompetitor competitor;
        competitor.SetID(id);
        competitor.SetCarRegistration(registration);
        competitor.SetLastName(last);
        return competitor;
    }
    static void Send(CDMEventList& list, WORD code, DWORD owner,
                     const std::vector<CModifyCompetitor>& records) {
        CMessage message(code, 0, 0, 0);
        message << owner << static_cast<int>(records.size());
        for (const CModifyCompetitor& record : records)
            record.CompetitorToMessage(message);
        message.SetPosition(0);
        list.ProcessMessage(message);
    }
    static void Remove(CDMEventList& list, DWORD owner, const std::vector<DWORD>& ids) {
        CMessage message(DataMessage::kCompetitorsRemove, 0, 0, 0);
        message << owner << static_cast<int>(ids.size());
        for (DWORD id : ids)
            message << id;
        message.SetPosition(0);
        list.ProcessMessage(message);
    }

    ListState StateOf(const CDMEventList& list) const {
        ListState state;
        for (DWORD event : events) {
            Competitors competitors;
            for (const CDMCompetitor* c : list.FindEvent(event)->GetCompetitors().GetCompetitorsByID())
                competitors.emplace_back(c->GetID(), c->GetCarRegistration(), c->GetLastName());
            state.push_back(competitors);
        }
        return state;
    }

    std::filesystem::path JournalPath() const { return services.data / CDMEventList::kJournalFile; }
    std::string JournalBytes() const { return platform::ReadWholeFile(JournalPath()).value_or(""); }
    std::string EventsFile() const {
        return platform::ReadWholeFile(services.data / "Events.data").value_or("");
    }
    void WriteJournal(const std::string& bytes) const {
        ASSERT_TRUE(platform::ReplaceFileAtomically(JournalPath(), bytes));
    }
    // The process dies: the list's own write at its end never happens.
    void Crash(std::unique_ptr<CDMEventList>& list) const {
        const std::string file = EventsFile();
        const std::string journal = JournalBytes();
        list.reset();
        ASSERT_TRUE(platform::ReplaceFileAtomically(services.data / "Events.data", file));
        WriteJournal(journal);
    }

    TempFolder temp;
    ListServices services;
    CDMFieldList competitorFields;
    std::vector<DWORD> events;
};

TEST_F(EventJournalTest, AddModifyAndRemoveComeBackOnTheFileAndATornLastRecordIsDropped) {
    // Two events, the first with three competitors, written; then the first record adds one to
    // each event, the second modifies one, removes another and adds a third, all in one save.
    std::unique_ptr<CDMEventList> list = Loaded();
    events = {list->CreateEvent(5, kNone, "Heat 1", 0), list->CreateEvent(5, kNone, "Heat 2", 0)};
    Send(*list, DataMessage::kCompetitorsAdd, events[0],
         {Competitor(kNewCompetitorID, "1", "Ames"), Competitor(kNewCompetitorID, "2", "Bell"),
          Competitor(kNewCompetitorID, "3", "Cole")});
    list->Save(1);
    const std::string eventsFile = EventsFile();
    const ListState saved = StateOf(*list);

    Send(*list, DataMessage::kCompetitorsAdd, events[0], {Competitor(kNewCompetitorID, "4", "Dunn")});
    Send(*list, DataMessage::kCompetitorsAdd, events[1], {Competitor(kNewCompetitorID, "9", "Vos")});
    list->SaveChanges();
    ASSERT_EQ(EventsFile(), eventsFile) << "competitor edits go to the journal, not the file";
    const ListState afterFirst = StateOf(*list);
    const size_t firstEnd = JournalBytes().size();
    ASSERT_GT(firstEnd, 0u);

    const std::vector<CDMCompetitor*> held =
        list->FindEvent(events[0])->GetCompetitors().GetCompetitorsByID();
    Send(*list, DataMessage::kCompetitorsModify, events[0], {Competitor(held[1]->GetID(), "2", "Bell-Hart")});
    Remove(*list, events[0], {held[0]->GetID()});
    Send(*list, DataMessage::kCompetitorsAdd, events[0], {Competitor(kNewCompetitorID, "5", "Eze")});
    list->SaveChanges();
    ASSERT_EQ(EventsFile(), eventsFile);
    const ListState afterSecond = StateOf(*list);
    ASSERT_NE(afterSecond, afterFirst);
    ASSERT_NE(afterFirst, saved);
    ASSERT_EQ(afterSecond[0].size(), 4u);
    const std::string journal = JournalBytes();
    Crash(list);

    // Every prefix of the second record, the first alone included, gives the state after the
    // first; the whole journal the state after the second; less than the first the saved state.
    for (size_t length :
         {size_t{0}, firstEnd - 1, firstEnd, firstEnd + 20, journal.size() - 1, journal.size()}) {
        SCOPED_TRACE(length);
        WriteJournal(journal.substr(0, length));
        std::unique_ptr<CDMEventList> reloaded = Loaded();
        const ListState expected =
            length == journal.size() ? afterSecond : (length >= firstEnd ? afterFirst : saved);
        EXPECT_EQ(StateOf(*reloaded), expected);
        ASSERT_EQ(EventsFile(), eventsFile);
        Crash(reloaded);
    }

    // After a torn tail, the next append follows the last whole record and is read back.
    WriteJournal(journal.substr(0, journal.size() - 3));
    list = Loaded();
    ASSERT_EQ(StateOf(*list), afterFirst);
    Remove(*list, events[1], {std::get<0>(afterFirst[1].at(0))});
    list->SaveChanges();
    const ListState removed = StateOf(*list);
    ASSERT_TRUE(removed[1].empty());
    Crash(list);
    EXPECT_EQ(StateOf(*Loaded()), removed);
}

TEST_F(EventJournalTest, RecordsFromBeforeACompletedWriteAreNotAppliedAgain) {
    std::unique_ptr<CDMEventList> list = Loaded();
    events = {list->CreateEvent(5, kNone, "Final", 0)};
    Send(*list, DataMessage::kCompetitorsAdd, events[0], {Competitor(kNewCompetitorID, "7", "Ford")});
    list->Save(1);
    const DWORD id = std::get<0>(StateOf(*list)[0].at(0));
    Send(*list, DataMessage::kCompetitorsModify, events[0], {Competitor(id, "7", "Ford-Lee")});
    list->SaveChanges();
    const std::string stale = JournalBytes();
    ASSERT_FALSE(stale.empty());

    // The write of the file empties the journal; a later rename is journalled against the new file.
    Send(*list, DataMessage::kCompetitorsModify, events[0], {Competitor(id, "7", "Ford-Lee Jr")});
    list->Save(0);
    EXPECT_EQ(JournalBytes(), "");
    const ListState written = StateOf(*list);
    Send(*list, DataMessage::kCompetitorsModify, events[0], {Competitor(id, "7", "Ford-Lee III")});
    list->SaveChanges();
    const ListState journalled = StateOf(*list);
    const std::string current = JournalBytes();
    Crash(list);

    // A crash before the emptied journal reached the disk leaves the record from before the
    // write: the load passes over it (the older name does not come back) and cuts it off.
    WriteJournal(stale);
    EXPECT_EQ(StateOf(*Loaded()), written);
    EXPECT_EQ(JournalBytes(), "") << "a stale journal is cut off at the load";

    WriteJournal(current);
    EXPECT_EQ(StateOf(*Loaded()), journalled);
    EXPECT_EQ(std::get<2>(journalled[0].at(0)), "Ford-Lee III");

    // And a record whose CRC fails is not replayed at all.
    std::string damaged = current;
    damaged.back() = static_cast<char>(damaged.back() ^ 0x55);
    WriteJournal(damaged);
    EXPECT_EQ(StateOf(*Loaded()), written);
}

}  // namespace dmevent_journal_test
