// The list views through the result-manager module: a client connects to each, decodes its
// structure and rows by the column keys, and follows the data manager's changes of tracks,
// events, runs, merges, translations, competitors and announcements as row messages.
#include <gtest/gtest.h>

#include <functional>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "server/results/BaseViewRow.h"
#include "server/results/tests/ViewTestSupport.h"

namespace list_view_test {

using namespace viewtest;

// Short names for the rows message codes, so an expected log reads as a plain list such as {kAdd,
// kModify, kRemove} and compares directly with a copy's codes. kAll marks the full row set, which
// a client gets on connecting and after a whole-list notification.
constexpr WORD kAdd = ViewMessage::kRowsAdd;
constexpr WORD kModify = ViewMessage::kRowsModify;
constexpr WORD kRemove = ViewMessage::kRowsRemove;
constexpr WORD kAll = ViewMessage::kRowsAll;

// Builds one serialized competitor record. The id and a registration derived from it, "C40" for id
// 40, are set before fill runs, so a caller names just the fields its case is about and may still
// override the defaults.
Bytes CompetitorRecord(DWORD id, const std::function<void(CModifyCompetitor&)>& fill) {
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetCarRegistration("C" + std::to_string(id));
    fill(competitor);
    return Written([&](CKXBuffer& body) { competitor.CompetitorToMessage(body); });
}

// A competitor message of an owner: the owner id, then the records.
Bytes CompetitorsOf(DWORD owner, std::initializer_list<Bytes> records) {
    return Concat({Le32(owner), Competitors(records)});
}

class ListViewTest : public ViewFixture {
protected:
    // Builds the body of a run change from the mirror's current record, so fields that change
    // leaves alone keep their values. The edit is made on a copy: the mirror sees it only once the
    // message is sent. The run must already be in the mirror, because the result of Find is
    // dereferenced unchecked.
    Bytes RunChanged(DWORD id, const std::function<void(CModifyRun&)>& change) {
        CModifyRun copy;
        copy = *Data().GetRuns().Find(id);
        change(copy);
        return Written([&](CKXBuffer& body) { copy.RunToMessage(body); });
    }
    // Connects the console's view 1 and returns its copy.
    ViewCopy& Open(const std::string& name, const CParameters& parameters = {}) {
        // View number 1 is fixed here, so a test that needs further views calls Connect itself
        // with other numbers. The tests hold the returned reference and read later row messages
        // through it.
        Connect(kConsole, name, 1, parameters);
        return Copy(kConsole, 1);
    }
};

TEST_F(ListViewTest, TrackViewListsTheTracksAndFollowsTheirChanges) {
    // Both tracks are added before the view opens, so the first row set has to apply the same
    // filter as the later changes. Track 1 is already there from the fixture.
    FromDataManager(DataMessage::kTrackAdd, Track(3, "Retired", kTrackFlagDeleted));
    // The lower-case d is what matters: this track gets a row, while the event and the run spelled
    // with a capital D in the tests below get none.
    FromDataManager(DataMessage::kTrackAdd, Track(4, "def@ult Track Properties"));
    ViewCopy& tracks = Open("lgView_Tracks");
    EXPECT_EQ(tracks.Keys(), (std::vector<std::string>{"lgHeader_UniqueID", "lgHeader_Name", "lgHeader_Venue",
                                                       "lgHeader_Length", "lgHeader_No_Of_Decimals",
                                                       "lgHeader_Photo_Sep", "lgHeader_Photo_TimeOut"}));
    EXPECT_EQ(tracks.columns[0], CVGColumn(kColumnDWord, "Unique ID", "lgHeader_UniqueID", 50, kAlignLeft));
    EXPECT_EQ(tracks.columns[3].GetType(), kColumnDouble);
    // Neither the default record nor a deleted track; a name that only resembles the default's is.
    EXPECT_EQ(tracks.RowIds(), (std::vector<DWORD>{1, 4}));
    EXPECT_EQ(tracks.groups.size(), 0u);
    EXPECT_EQ(tracks.Cell(1, "lgHeader_UniqueID").number, 1u);
    EXPECT_EQ(tracks.Cell(1, "lgHeader_Name").text, "Speedway");
    EXPECT_EQ(tracks.Cell(1, "lgHeader_Venue").text, "Venue");
    EXPECT_EQ(tracks.Cell(1, "lgHeader_Length").real, 1200.5);
    EXPECT_EQ(tracks.Cell(1, "lgHeader_No_Of_Decimals").number, 3u);
    EXPECT_EQ(tracks.Cell(1, "lgHeader_Photo_Sep").number, 20u);
    // A second client under another view number shows that every change reaches both copies.
    // Clearing the logs afterwards drops the messages of connecting, which would otherwise count
    // towards the first step.
    Connect(kFeed, "lgView_Tracks", 2);
    m_clients.ClearLogs();

    // The steps build on each other and cannot be reordered: track 2 has to be added before it is
    // renamed and deleted, and track 3 stays deleted until the last step. New rows go to the end
    // instead of being sorted by id, hence {1, 4, 2} and later {1, 4, 3}. Setting or clearing the
    // deleted mark arrives as a modify message, but reaches the clients as a removed or an added
    // row.
    const struct {
        const char* name;
        WORD code;
        Bytes body;
        WORD rows;  // the rows message each client gets, 0 for none
        std::vector<DWORD> listed;
    } steps[] = {
        {"added", DataMessage::kTrackAdd, Track(2, "Oval"), kAdd, {1, 4, 2}},
        {"renamed", DataMessage::kTrackModify, Track(2, "Oval 2"), kModify, {1, 4, 2}},
        {"deleted mark set",
         DataMessage::kTrackModify,
         Track(2, "Oval 2", kTrackFlagDeleted),
         kRemove,
         {1, 4}},
        {"a track without a row changed",
         DataMessage::kTrackModify,
         Track(3, "Retired 2", kTrackFlagDeleted),
         0,
         {1, 4}},
        {"deleted mark cleared", DataMessage::kTrackModify, Track(3, "Back"), kAdd, {1, 4, 3}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        FromDataManager(step.code, step.body);
        for (ViewCopy* copy : {&Copy(kConsole, 1), &Copy(kFeed, 2)}) {
            // With rows 0 the expected log is empty: a change to a track without a row must send
            // nothing at all, not a message with no rows in it.
            EXPECT_EQ(copy->codes, step.rows ? std::vector<WORD>{step.rows} : std::vector<WORD>{});
            EXPECT_EQ(copy->RowIds(), step.listed);
            if (step.rows) {
                EXPECT_EQ(copy->rowCounts, (std::vector<size_t>{1}));
            }
        }
        // Each step expects exactly one message or none, so the log has to start empty for the
        // next one.
        m_clients.ClearLogs();
    }
    EXPECT_EQ(tracks.Cell(3, "lgHeader_Name").text, "Back");
    // The removed track's last cells went with its removal; a newcomer does not get it.
    Connect(kFeed, "lgView_Tracks", 5);
    EXPECT_EQ(Copy(kFeed, 5).RowIds(), (std::vector<DWORD>{1, 4, 3}));
}

TEST_F(ListViewTest, CustomFieldsAddColumnsAndEveryRowCarriesOneCellPerColumn) {
    // The fields are defined before any view opens, because a change of definitions deletes the
    // open views. Each definition names its list first; the event field must not show up among the
    // track columns.
    FromDataManager(DataMessage::kFieldAdd,
                    Concat({Le32(kFieldListTracks), Field("Surface", "lgHeader_Surface")}));
    FromDataManager(DataMessage::kFieldAdd,
                    Concat({Le32(kFieldListTracks), Field("Lights", "lgHeader_Lights")}));
    FromDataManager(DataMessage::kFieldAdd, Concat({Le32(kFieldListEvents), Field("Org", "lgHeader_Org")}));
    ASSERT_NE(FromClient(kConsole, DataMessage::kConnect, Le32(1)), nullptr);
    ViewCopy& tracks = Open("lgView_Tracks");
    // Seven built-in columns plus the two track fields make nine. This is an ASSERT because the
    // next check indexes column 7, the first custom one.
    ASSERT_EQ(tracks.columns.size(), 9u);
    EXPECT_EQ(tracks.columns[7], CVGColumn(kColumnText, "Surface", "lgHeader_Surface", 60, 0));
    // Track 1 holds one additional text: the second custom cell is empty.
    EXPECT_EQ(tracks.Cell(1, "lgHeader_Surface").text, "m");
    EXPECT_EQ(tracks.Cell(1, "lgHeader_Lights").text, "");
    Connect(kConsole, "lgView_Events", 2);
    // The six built-in event columns take indices 0 to 5, so the first custom field lands at 6.
    EXPECT_EQ(Copy(kConsole, 2).Column("lgHeader_Org"), 6);
    EXPECT_EQ(Copy(kConsole, 2).Cell(kCupID, "lgHeader_Org").text, "");

    // A change of the definitions deletes every view; clients ask again.
    FromDataManager(DataMessage::kFieldRemove, Concat({Le32(kFieldListTracks), Le32(1)}));
    // Two views were open, one of tracks and one of events. Removing a track field drops the event
    // view as well, so the count is 0 and not 1.
    EXPECT_EQ(Generator().GetViewCount(), 0);
}

TEST_F(ListViewTest, EventViewListsEventsAndGroups) {
    // Neither of these two events may appear in the first row set: one has the default record's
    // name, the other is marked deleted.
    FromDataManager(DataMessage::kEventAdd, Event(0x80000005, QRV_NO_ID, "Def@ult Event Properties"));
    FromDataManager(DataMessage::kEventAdd, Event(0x80000006, QRV_NO_ID, "Gone", kEventFlagDeleted));
    ViewCopy& events = Open("lgView_Events");
    EXPECT_EQ(events.Keys(),
              (std::vector<std::string>{"lgHeader_UniqueID", "lgHeader_TrackID", "lgHeader_ParentEventID",
                                        "lgHeader_Name", "lgHeader_ShortName", "lgHeader_Date"}));
    EXPECT_EQ(events.columns[5].GetType(), kColumnDate);
    // The competitor database is itself an event in the mirror and is listed like the others.
    EXPECT_EQ(events.RowIds(), (std::vector<DWORD>{kDatabaseID, kCupID, kGroupID}));
    EXPECT_EQ(events.Cell(kGroupID, "lgHeader_ParentEventID").number, kCupID);
    // A top-level event shows the no-id value as its parent; the cell is not left blank.
    EXPECT_EQ(events.Cell(kCupID, "lgHeader_ParentEventID").number, QRV_NO_ID);
    EXPECT_EQ(events.Cell(kCupID, "lgHeader_Date").number, 3000u);
    m_clients.ClearLogs();

    // The log is not cleared between these three messages, so the codes below also prove their
    // order. The event leaves through a modify message with the deleted flag, not through a remove
    // message.
    FromDataManager(DataMessage::kEventAdd, Event(0x80000007, kCupID, "Juniors"));
    FromDataManager(DataMessage::kEventModify, Event(0x80000007, kCupID, "Seniors"));
    FromDataManager(DataMessage::kEventModify, Event(0x80000007, kCupID, "Seniors", kEventFlagDeleted));
    EXPECT_EQ(events.codes, (std::vector<WORD>{kAdd, kModify, kRemove}));
    EXPECT_EQ(events.RowIds(), (std::vector<DWORD>{kDatabaseID, kCupID, kGroupID}));
}

TEST_F(ListViewTest, RunViewShowsFlagsLimitsAndTheChainOfEvents) {
    FromDataManager(DataMessage::kRunAdd, RunRecord(0x40000009, kCupID, "Def@ult Run Properties"));
    FromDataManager(DataMessage::kRunModify, RunChanged(kRunID, [](CModifyRun& run) {
                        // The flag columns below are read from this value: is running and
                        // staggered start come out as 1; has data, first passing and start on
                        // green as 0.
                        run.SetFlags(0x0042);
                        // A run without a lap limit shows 65535 in the race distance column.
                        run.SetRaceLaps(kNoRaceLaps);
                        run.SetRunType(kRunTypeQualifying);
                        run.SetShortName("Q");
                        run.SetMinimumLapTime(30000000);
                        run.SetDate(86400);
                    }));
    ViewCopy& runs = Open("lgView_Runs");
    ASSERT_EQ(runs.columns.size(), 16u);
    EXPECT_EQ(runs.RowIds(), (std::vector<DWORD>{kRunID}));
    const struct {
        const char* key;
        BYTE type;
        DWORD number;
    } cells[] = {
        {"lgHeader_UniqueID", kColumnDWord, kRunID},
        {"lgHeader_EventID", kColumnDWord, kGroupID},
        {"lgHeader_IsRunning", kColumnInteger, 1},
        {"lgHeader_HasData", kColumnInteger, 0},
        {"lgHeader_Type", kColumnDWord, kRunTypeQualifying},
        {"lgHeader_Count_First_Passing", kColumnInteger, 0},
        {"lgHeader_Count_During_Yellow", kColumnInteger, 1},  // every record read sets it
        {"lgHeader_Staggered_Start", kColumnInteger, 1},
        {"lgHeader_Start_On_Green", kColumnInteger, 0},
        {"lgHeader_DateTime", kColumnDateTime, 86400},
        {"lgHeader_RaceDistance", kColumnDWord, 65535},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.key);
        EXPECT_EQ(runs.columns[static_cast<size_t>(runs.Column(cell.key))].GetType(), cell.type);
        EXPECT_EQ(runs.Cell(kRunID, cell.key).number, cell.number);
    }
    EXPECT_EQ(runs.Cell(kRunID, "lgHeader_Minimum_Laptime").time, 30000000);
    // The change above sets no race time, so the cell carries the no-time marker.
    EXPECT_EQ(runs.Cell(kRunID, "lgHeader_RaceTime").time, QRVTIME_NONE);
    EXPECT_EQ(runs.Cell(kRunID, "lgHeader_Preamble").text, "Q");
    // The chain starts at the run's own event and climbs through the parents, joined by a comma
    // and a space: the run belongs to Group, whose parent is Cup.
    EXPECT_EQ(runs.Cell(kRunID, "lgHeader_InEvents").text, "Group, Cup");

    // A run of a top-level event, of an event the mirror lacks, and of a chain that loops.
    FromDataManager(DataMessage::kEventAdd, Event(0x80000011, 0x80000012, "Loop A"));
    FromDataManager(DataMessage::kEventAdd, Event(0x80000012, 0x80000011, "Loop B"));
    // Worked through for the last run: its event is Loop A, whose parent is Loop B, whose parent
    // is Loop A again. That one is already in the chain, so the walk ends with "Loop A, Loop B"
    // instead of running forever. A run whose event is unknown still gets its row, with an empty
    // chain.
    const struct {
        DWORD run;
        DWORD event;
        const char* chain;
    } chains[] = {
        {0x40000001, kCupID, "Cup"},
        {0x40000002, 0x80000099, ""},
        {0x40000003, 0x80000011, "Loop A, Loop B"},
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.chain);
        FromDataManager(DataMessage::kRunAdd, RunRecord(chain.run, chain.event, "Heat"));
        // The log is not cleared in this test, so only the newest code is compared.
        EXPECT_EQ(runs.codes.back(), kAdd);
        EXPECT_EQ(runs.Cell(chain.run, "lgHeader_InEvents").text, chain.chain);
    }
    // Deleting a run removes its row.
    FromDataManager(DataMessage::kRunModify,
                    RunChanged(0x40000001, [](CModifyRun& run) { run.SetFlags(0x0031); }));
    // The run goes out of the list through a modify message: its new flags cost it the row, and
    // the clients see a removal.
    EXPECT_EQ(runs.codes.back(), kRemove);
    EXPECT_EQ(runs.Row(0x40000001), nullptr);
}

TEST_F(ListViewTest, MergeAndTranslationViews) {
    ViewCopy& merges = Open("lgView_Merges");
    EXPECT_EQ(merges.Keys(),
              (std::vector<std::string>{"lgHeader_UniqueID", "lgHeader_EventID", "lgHeader_Name"}));
    EXPECT_EQ(merges.RowIds(), (std::vector<DWORD>{kMergeID}));
    EXPECT_EQ(merges.Cell(kMergeID, "lgHeader_EventID").number, kCupID);
    // This merge hangs under the group and not the cup, and arrives while the view is open.
    FromDataManager(DataMessage::kMergeAdd, Merge(0x20000001, kGroupID, "Overall"));
    EXPECT_EQ(merges.codes.back(), kAdd);
    EXPECT_EQ(merges.Cell(0x20000001, "lgHeader_Name").text, "Overall");

    Connect(kConsole, "lgView_TxTranslations", 2);
    ViewCopy& translations = Copy(kConsole, 2);
    EXPECT_EQ(translations.Keys(), (std::vector<std::string>{"lgHeader_ShortNr", "lgHeader_TransponderNr"}));
    // Rows are keyed by the transponder number, not by the short number, so a changed short number
    // keeps its row and a remove message names the transponder.
    EXPECT_EQ(translations.RowIds(), (std::vector<DWORD>{1000, 2000}));
    EXPECT_EQ(translations.Cell(1000, "lgHeader_ShortNr").text, "12");
    m_clients.ClearLogs();
    // The three messages touch different rows: 3000 is new, 1000 gets another short number and
    // 2000 goes, which leaves {1000, 3000}.
    FromDataManager(DataMessage::kTxTranslationAdd, TxTranslation(3000, "9"));
    FromDataManager(DataMessage::kTxTranslationModify, TxTranslation(1000, "13"));
    FromDataManager(DataMessage::kTxTranslationRemove, Le32(2000));
    EXPECT_EQ(translations.codes, (std::vector<WORD>{kAdd, kModify, kRemove}));
    EXPECT_EQ(translations.RowIds(), (std::vector<DWORD>{1000, 3000}));
    EXPECT_EQ(translations.Cell(1000, "lgHeader_ShortNr").text, "13");
    EXPECT_EQ(translations.Cell(3000, "lgHeader_TransponderNr").number, 3000u);
}

TEST_F(ListViewTest, CompetitorViewChoosesItsOwnerAndColumns) {
    // The owner decides both the columns and the rows. The competitor database has 11 columns, the
    // keys listed further down; a group or a run has six more. A merge, an unknown event or a
    // missing owner gives a view with no columns and no rows.
    const struct {
        const char* name;
        CParameters parameters;
        size_t columns;
        std::vector<DWORD> rows;
    } owners[] = {
        {"the competitor database", Owner(kDatabaseID), 9 + 2, {11}},
        {"a group", Owner(kGroupID), 15 + 2, {21}},
        {"a run", Owner(kRunID), 15 + 2, {31}},
        {"a merge", Owner(kMergeID), 0, {}},
        {"an event the mirror lacks", Owner(0x80000077), 0, {}},
        {"no owner", CParameters(), 0, {}},
    };
    DWORD id = 0;
    for (const auto& owner : owners) {
        SCOPED_TRACE(owner.name);
        // The view numbers follow the table order, so copy 1 is the database and copy 2 the group
        // in the checks after the loop.
        Connect(kConsole, "lgView_Competitors", ++id, owner.parameters);
        const ViewCopy& copy = Copy(kConsole, id);
        // An owner that yields nothing is still answered with the attach and the row set, both
        // empty, so the client is not left waiting.
        EXPECT_EQ(copy.codes, (std::vector<WORD>{ViewMessage::kViewAttach, kAll}));
        EXPECT_EQ(copy.columns.size(), owner.columns);
        EXPECT_EQ(copy.RowIds(), owner.rows);
    }
    const ViewCopy& database = Copy(kConsole, 1);
    EXPECT_EQ(database.Keys(),
              (std::vector<std::string>{"lgHeader_No", "lgHeader_First_Name", "lgHeader_Last_Name",
                                        "lgHeader_Name", "lgHeader_Class", "lgHeader_Club", "lgHeader_Email",
                                        "lgHeader_Car_RegNumber", "lgHeader_Driver_RegNumber",
                                        "lgHeader_Frequency", "lgHeader_Car_Transponders"}));
    EXPECT_EQ(database.Cell(11, "lgHeader_Car_RegNumber").text, "DB");
    const ViewCopy& group = Copy(kConsole, 2);
    // Club sits at index 5 for the database and at 11 here. The shift of six is the difference
    // between 15 and 9 columns.
    EXPECT_EQ(group.Column("lgHeader_Points"), 5);
    EXPECT_EQ(group.Column("lgHeader_MinimumLaptime"), 10);
    EXPECT_EQ(group.Column("lgHeader_Club"), 11);
    // The expected text comes from the row class's own conversion, so a change of wording there
    // does not break this check.
    EXPECT_EQ(group.Cell(21, "lgHeader_Status").text, CBaseViewRow::StatusToString(0, 0));
}

TEST_F(ListViewTest, CompetitorViewFollowsChangesInBatches) {
    CParameters filtered = Owner(kGroupID);
    // The filter is a comma-separated list of competitor ids. The entry "x" is no number; it
    // matches nothing and does not spoil the entries 21 and 40.
    filtered.Add("FilterCompetitors", std::string("21,40,x"));
    Connect(kConsole, "lgView_Competitors", 1, Owner(kGroupID));
    Connect(kConsole, "lgView_Competitors", 2, filtered);
    ViewCopy& all = Copy(kConsole, 1);
    ViewCopy& some = Copy(kConsole, 2);
    m_clients.ClearLogs();

    // The inner lambda captures by value because it outlives the call that creates it; a reference
    // to the parameter would dangle. The pointer itself stays valid, as the callers pass string
    // literals.
    auto named = [](const char* last) { return [=](CModifyCompetitor& c) { c.SetLastName(last); }; };
    // One message adds one competitor and changes another: one add, then one modify message.
    FromDataManager(
        DataMessage::kCompetitorsAdd,
        CompetitorsOf(kGroupID, {CompetitorRecord(40, named("Berg")), CompetitorRecord(41, named("Cole")),
                                 CompetitorRecord(42, named("ClassCompetitor"))}));
    // All three competitors are new to the group, so there is one add message and no modify. It
    // carries two rows: 42 has the class placeholder's last name and gets none.
    EXPECT_EQ(all.codes, (std::vector<WORD>{kAdd}));
    EXPECT_EQ(all.rowCounts, (std::vector<size_t>{2}));
    EXPECT_EQ(all.RowIds(), (std::vector<DWORD>{21, 40, 41}));
    // Competitor 41 is not in the filter, so this view gains only 40 from the same message.
    EXPECT_EQ(some.RowIds(), (std::vector<DWORD>{21, 40}));
    m_clients.ClearLogs();

    FromDataManager(
        DataMessage::kCompetitorsModify,
        CompetitorsOf(kGroupID, {CompetitorRecord(21, named("Ames")), CompetitorRecord(40, named("Bo")),
                                 CompetitorRecord(41, named("ClassCompetitor"))}));
    // A competitor that becomes the class placeholder leaves as a removed row.
    EXPECT_EQ(all.codes, (std::vector<WORD>{kModify, kRemove}));
    // The counts pair with the codes by position: 21 and 40 travel together in the modify message,
    // 41 alone in the removal.
    EXPECT_EQ(all.rowCounts, (std::vector<size_t>{2, 1}));
    EXPECT_EQ(all.RowIds(), (std::vector<DWORD>{21, 40}));
    EXPECT_EQ(all.Cell(40, "lgHeader_Last_Name").text, "Bo");
    // This view never held 41, so it gets no removal for it.
    EXPECT_EQ(some.codes, (std::vector<WORD>{kModify}));
    m_clients.ClearLogs();

    // The body is the owner, a count of two and the two ids. Competitor 42 never had a row, and
    // naming it here does no harm to the removal of 40.
    FromDataManager(DataMessage::kCompetitorsRemove, Concat({Le32(kGroupID), Le32(2), Le32(40), Le32(42)}));
    EXPECT_EQ(all.codes, (std::vector<WORD>{kRemove}));
    EXPECT_EQ(all.RowIds(), (std::vector<DWORD>{21}));
    EXPECT_EQ(some.RowIds(), (std::vector<DWORD>{21}));
    m_clients.ClearLogs();

    // A translation refreshes the rows of the competitors that carry its transponder.
    FromDataManager(DataMessage::kCompetitorsAdd,
                    CompetitorsOf(kGroupID, {CompetitorRecord(50, [](CModifyCompetitor& c) {
                                      // The transponder that is translated below sits in the
                                      // second slot, so a lookup that checked only the first would
                                      // miss this competitor.
                                      c.SetTransponder(0, 77);
                                      c.SetTransponder(1, 1234);
                                  })}));
    m_clients.ClearLogs();
    FromDataManager(DataMessage::kTxTranslationAdd, TxTranslation(1234, "5"));
    EXPECT_EQ(all.codes, (std::vector<WORD>{kModify}));
    EXPECT_EQ(all.rowCounts, (std::vector<size_t>{1}));
    // The cell still holds the transponder numbers themselves, not the short number "5", although
    // the translation is what caused the refresh.
    EXPECT_EQ(all.Cell(50, "lgHeader_Car_Transponders").transponders, (std::vector<DWORD>{77, 1234}));
    // Competitor 50 is outside the filter, so the filtered view stays silent.
    EXPECT_TRUE(some.codes.empty());
    FromDataManager(DataMessage::kTxTranslationAdd, TxTranslation(999, "6"));
    // No competitor carries 999. The log was not cleared since the last change, so a size of 1
    // means nothing was added to it.
    EXPECT_EQ(all.codes.size(), 1u);
}

TEST_F(ListViewTest, CompetitorViewFollowsAWholeNewListWithTheCompleteRowSet) {
    ViewCopy& group = Open("lgView_Competitors", Owner(kGroupID));
    m_clients.ClearLogs();
    // A notification of the whole list rebuilds the rows from the owner's competitors and sends
    // every row the view now holds.
    auto* event = Data().GetEvents().Find(kGroupID);
    ASSERT_NE(event, nullptr);
    // A second competitor makes the result telling: the rebuilt set must hold 21 and 60, not just
    // the latest arrival. The add message this causes is cleared before the notification.
    FromDataManager(DataMessage::kCompetitorsAdd,
                    CompetitorsOf(kGroupID, {CompetitorRecord(60, [](auto&) {})}));
    m_clients.ClearLogs();
    // The notification is raised directly on the mirror's event instead of through a data manager
    // message, so Deliver has to be called here before the client's copy is read.
    event->CompetitorsNotify(ENotifyKind::All);
    Deliver();
    EXPECT_EQ(group.codes, (std::vector<WORD>{kAll}));
    EXPECT_EQ(group.RowIds(), (std::vector<DWORD>{21, 60}));
}

TEST_F(ListViewTest, AnnouncementViewListsARunsOrAMergesAnnouncementsUnderOneGroup) {
    ViewCopy& run = Open("lgView_Announcements", Owner(kRunID));
    EXPECT_EQ(run.Keys(), (std::vector<std::string>{"lgHeader_UniqueID", "lgHeader_Time", "lgHeader_Priority",
                                                    "lgHeader_Text"}));
    // The view has a single group with id 0, and the row checked below refers to it by that id.
    EXPECT_EQ(run.groups, (std::map<DWORD, std::string>{{0, "Announcements"}}));
    EXPECT_EQ(run.RowIds(), (std::vector<DWORD>{1}));
    EXPECT_EQ(run.Cell(1, "lgHeader_Text").text, "Penalty");
    EXPECT_EQ(run.Cell(1, "lgHeader_Time").number, 5000u);
    EXPECT_EQ(run.Cell(1, "lgHeader_Priority").number, 1u);
    EXPECT_EQ(run.rows[0].groupId, 0u);

    Connect(kConsole, "lgView_Announcements", 2, Owner(kMergeID));
    EXPECT_EQ(Copy(kConsole, 2).RowIds(), (std::vector<DWORD>{2}));
    // An event is no owner of announcements, so the view attaches without columns.
    Connect(kConsole, "lgView_Announcements", 3, Owner(kGroupID));
    EXPECT_TRUE(Copy(kConsole, 3).columns.empty());
    m_clients.ClearLogs();

    // Each body starts with the owner's id. Unlike the removal of competitors, the removal of an
    // announcement carries one id and no count.
    FromDataManager(DataMessage::kAnnouncementAdd, Concat({Le32(kRunID), Announcement(3, "Track record")}));
    FromDataManager(DataMessage::kAnnouncementModify, Concat({Le32(kRunID), Announcement(1, "Penalty 5 s")}));
    FromDataManager(DataMessage::kAnnouncementRemove, Concat({Le32(kRunID), Le32(3)}));
    EXPECT_EQ(run.codes, (std::vector<WORD>{kAdd, kModify, kRemove}));
    // Messages that add or change rows must not leave a second copy of the group.
    EXPECT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.RowIds(), (std::vector<DWORD>{1}));
    EXPECT_EQ(run.Cell(1, "lgHeader_Text").text, "Penalty 5 s");
    // The merge's view shares the client but not the owner, so changes to the run's announcements
    // must not reach it.
    EXPECT_TRUE(Copy(kConsole, 2).codes.empty());
}

}  // namespace list_view_test
