// The lap view of a run driven message by message through the result-manager client, with a
// recording container in place of the kernel: the row record and its editable copy, observers
// and the attach and detach requests, loading, new rows in and out of sequence, modification
// batches, display texts, the operator's queues, clearing, destruction and damaged messages.
#include "client/RMLapView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "client/RMComm.h"
#include "client/RMData.h"
#include "client/tests/ClientTestSupport.h"
#include "common/ProgramContext.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/Format.h"
#include "platform/tests/TempFolder.h"

namespace rmlap_view_test {

using namespace clienttest;
using datatest::kRunID;

constexpr WORD kResultManager = 5;
constexpr DWORD kResultManagerProcess = 0x4242;
constexpr DWORD kNone = 0xFFFFFFFF;

// Row kinds and flag states as they sit in the flags word.
constexpr DWORD kPhotocell = 1 << 2;
constexpr DWORD kPhotocell2 = 2 << 2;
constexpr DWORD kManual = 3 << 2;
constexpr DWORD kFlag = 4 << 2;
DWORD FlagState(DWORD colour, DWORD kind) {
    return kFlag | colour << 16 | kind << 19;
}

// Competitors of the run: a real one, two placeholders (one with a translated transponder).
constexpr DWORD kDriver = 7;
constexpr DWORD kPlaceholderTranslated = 8;
constexpr DWORD kPlaceholder = 9;
constexpr DWORD kLoneTransponder = 3333;

struct RowFields {
    DWORD id = kNone;
    QRVTIME time = QRVTIME_NONE;
    DWORD flags = 0;
    DWORD competitor = kNone;
    DWORD transponder = 0;
    QRVTIME photocell = QRVTIME_NONE;
    WORD lap = 0;
};

SLapRowWire WireOf(const RowFields& fields) {
    SLapRowWire wire;
    wire.passingId = static_cast<int>(fields.id);
    wire.competitorId = static_cast<int>(fields.competitor);
    wire.transponder = fields.transponder;
    wire.flags = fields.flags;
    wire.passingTime = fields.time;
    wire.photocellTime = fields.photocell;
    wire.lap = fields.lap;
    wire.lapTime = 0;
    return wire;
}

Bytes Record(const RowFields& fields) {
    return Written([&](CKXBuffer& b) { WireOf(fields).ToMessage(b); });
}

// Run id, count and the records.
Bytes RowList(const std::vector<RowFields>& rows, DWORD runId = kRunID) {
    Bytes all = Concat({Le32(runId), Le32(static_cast<DWORD>(rows.size()))});
    for (const RowFields& row : rows) {
        Bytes one = Record(row);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// A container whose sends fail once `failAfter` messages went through (never when negative).
class CountingOperations : public FakeContainerOperations {
public:
    void KernelSendMessage(std::unique_ptr<CMessage> message) override {
        if (failAfter == 0)
            ThrowQRVException("Link lost.");
        if (failAfter > 0)
            --failAfter;
        sent.push_back(std::move(message));
    }
    int failAfter = -1;
};

class Host : public CBaseModule {
public:
    Host() { SetContainer(&operations, nullptr, 0, 0); }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    CountingOperations operations;
};

class RMLapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll,
                   DataSet({.runCompetitors = {{.id = kDriver, .registration = "AB-1", .lastName = "Kemp"},
                                               {.id = kPlaceholderTranslated, .transponders = {1000}},
                                               {.id = kPlaceholder, .transponders = {kLoneTransponder}}}}));
        FromServer(ViewMessage::kViewsAll, ViewNames({"lgView_Results"}));
        TakeSent();
        lapView = client.CreateLapView(kRunID, 0);
        ASSERT_NE(lapView, nullptr);
    }

    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    std::vector<Sent> TakeSent() { return TakeSentTo(host.operations.sent, kResultManager); }
    // The first observer attached and the rows loaded.
    void Load(LapLog& observer, const std::vector<RowFields>& rows) {
        observer.Attach(lapView);
        FromServer(LapRowMessage::kLapViewAttach, RowList(rows));
        TakeSent();
        journal.clear();
    }
    void Add(const RowFields& row) {
        FromServer(LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), Record(row)}));
    }
    void Modify(const std::vector<RowFields>& rows) {
        FromServer(LapRowMessage::kLapRowsModify, RowList(rows));
    }

    Host host;
    CRMComm client{&host};
    CRMLapView* lapView = nullptr;
    Journal journal;
};

// ---- the row record ---------------------------------------------------------------------------

TEST(RMLapViewRowTest, ADefaultRecordIsTheFiftyEightBytesThatPythonStructReads) {
    CRMModifyLapViewRow row;
    const Bytes written = Written([&](CKXBuffer& b) { row.ViewRowToMessage(b); });
    ASSERT_EQ(written.size(), 58u);

    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "row.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    const std::string command =
        "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
        "print(len(d), *struct.unpack('<IIIBIHHqqqqHHB', d))\" " +
        file.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    ::pclose(pipe);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(line),
              "58 4294967295 4294967295 0 255 0 0 0 0 9223372036854775807 "
              "9223372036854775807 9223372036854775807 0 0 0\n");
}

TEST(RMLapViewRowTest, ReadsAnotherRowsRecordBehindItsIdAndKeepsItsOwnCompetitorAndText) {
    SLapRowWire wire;
    wire.passingId = 41;
    wire.competitorId = 7;
    wire.transponder = 0x20000123;
    wire.timeline = 2;
    wire.flags = 0xC0000804;
    wire.lap = 0x1234;
    wire.leadLap = 12;
    wire.lapTime = 61234567;
    wire.passingTime = 3600000000;
    wire.elapsedTime = 720000000;
    wire.photocellTime = 3600000100;
    wire.hits = 33;
    wire.strength = 120;
    wire.noise = 40;
    std::unique_ptr<CMessage> message = MessageOf(Written([&](CKXBuffer& b) { wire.ToMessage(b); }));

    CModifyCompetitor competitor;
    CRMModifyLapViewRow row;
    row.SetCompetitor(&competitor);
    row.SetAlternative("kept");
    DWORD id = 0;
    *message >> id;
    row.SetID(id);
    row.MessageToViewRow(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    EXPECT_EQ(row.GetCompetitor(), &competitor);
    EXPECT_EQ(row.GetAlternative(), "kept");
    EXPECT_EQ(Written([&](CKXBuffer& b) { row.ViewRowToMessage(b); }),
              Written([&](CKXBuffer& b) { wire.ToMessage(b); }));
    EXPECT_TRUE(row.IsInPit());
    EXPECT_TRUE(row.IsPhotoCell());

    // Cut one byte short: refused before the row changes.
    std::unique_ptr<CMessage> cut = MessageOf(Bytes(54 - 1, 0xAB));
    ExpectQRVThrow([&] { row.MessageToViewRow(*cut); }, "CRMLapViewRow::MessageToViewRow()");
    EXPECT_EQ(row.GetLap(), 0x1234);
}

TEST(RMLapViewRowTest, SettersChangeOnlyTheirBits) {
    struct Case {
        const char* what;
        DWORD before;
        std::function<void(CRMModifyLapViewRow&)> set;
        DWORD after;
    };
    const Case cases[] = {
        {"deleted on", 0x2, [](auto& r) { r.SetDeleted(true); }, 0x3},
        {"deleted off", 0x3, [](auto& r) { r.SetDeleted(false); }, 0x2},
        {"invalid on", 0x1, [](auto& r) { r.SetInvalid(true); }, 0x3},
        {"invalid off", 0x3, [](auto& r) { r.SetInvalid(false); }, 0x1},
        {"manual", 0x10 | 0x803, [](auto& r) { r.SetManualPassing(); }, 0x0C | 0x803},
        {"flag on a manual row keeps the other bits", 0x0C | 0x803 | 0x2A0000,
         [](auto& r) { r.SetFlagPassing(); }, 0x10 | 0x803 | 0x2A0000},
        {"pit on", 0x1, [](auto& r) { r.SetInPit(true); }, 0x801},
        {"pit off", 0x801, [](auto& r) { r.SetInPit(false); }, 0x1},
        {"colour flag on a finish flag", FlagState(0, 2) | 0x1, [](auto& r) { r.SetFlagState(2, 0); },
         FlagState(2, 0) | 0x1},
        {"three bits each", 0xC0000000, [](auto& r) { r.SetFlagState(9, 15); },
         0xC0000000 | 1 << 16 | 7 << 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRMModifyLapViewRow row;
        std::unique_ptr<CMessage> message = MessageOf(Record({.flags = c.before}));
        DWORD id = 0;
        *message >> id;
        row.MessageToViewRow(*message);
        c.set(row);
        EXPECT_EQ(row.GetFlags(), c.after);
    }
}

TEST(RMLapViewRowTest, NamesNumbersAndTheCopyOfARow) {
    CModifyCompetitor competitor;
    competitor.SetNumber("17");
    competitor.SetLastName("Kemp");
    competitor.SetCarRegistration("AB-1");
    competitor.SetDriverName(0x20000123, "Second Driver");

    CRMModifyLapViewRow row;
    row.SetAlternative(std::string(40, 'x'));
    EXPECT_EQ(row.GetAlternative(), std::string(31, 'x'));
    EXPECT_EQ(row.GetName(), std::string(31, 'x'));
    EXPECT_EQ(row.GetNumber(), "");
    EXPECT_TRUE(row.IsUnrelated());

    row.SetCompetitor(&competitor);
    EXPECT_EQ(row.GetNumber(), "17");
    EXPECT_EQ(row.GetName(), competitor.GetCombinedName());
    EXPECT_FALSE(row.IsUnrelated());
    row.SetTransponder(0x20000123);
    EXPECT_EQ(row.GetName(), "Second Driver");
    competitor.SetCarRegistration("");
    EXPECT_TRUE(row.IsUnrelated()) << "a placeholder competitor";

    // The copy takes the record, not the competitor or the text.
    row.SetPassingTime(5000);
    row.SetManualPassing();
    CRMModifyLapViewRow copy;
    copy.SetAlternative("own");
    copy = row;
    EXPECT_EQ(copy.GetCompetitor(), nullptr);
    EXPECT_EQ(copy.GetAlternative(), "own");
    EXPECT_EQ(copy.GetPassingTime(), 5000);
    EXPECT_TRUE(copy.IsManual());
    EXPECT_EQ(copy.GetTransponder(), 0x20000123u);
    copy = copy;
    EXPECT_EQ(copy.GetAlternative(), "own");
}

// ---- observers, loading and the time order ----------------------------------------------------

TEST_F(RMLapViewTest, TheFirstObserverAsksOnceAndEveryObserverHearsTheLoad) {
    LapLog first("first", &journal);
    LapLog second("second", &journal);
    first.Attach(lapView);
    const Sent attach{LapRowMessage::kLapViewAttach, Concat({Le32(kRunID), Le32(0)})};
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{attach}));
    second.Attach(lapView);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(journal.empty());

    // Equal times by id; a row without time known by id only; an id repeated within the load
    // holds its last record and is in the order once.
    FromServer(LapRowMessage::kLapViewAttach, RowList({{.id = 5, .time = 2000},
                                                       {.id = 3, .time = 2000},
                                                       {.id = 9},
                                                       {.id = 4, .time = 1000},
                                                       {.id = 6, .time = 500},
                                                       {.id = 6, .time = 3000}}));
    EXPECT_EQ(journal, (Journal{"first all 4,3,5,6", "second all 4,3,5,6"}));
    ASSERT_NE(lapView->RowFind(9), nullptr);
    EXPECT_EQ(lapView->GetRowCount(), 5);
    EXPECT_EQ(lapView->GetNewestTime(), 0);

    // Attached after the load: only the newcomer hears, at once.
    journal.clear();
    LapLog late("late", &journal);
    late.Attach(lapView);
    late.Attach(lapView);
    EXPECT_EQ(journal, (Journal{"late all 4,3,5,6", "late all 4,3,5,6"}));
    EXPECT_EQ(lapView->GetObservers().size(), 3u);
    EXPECT_TRUE(TakeSent().empty());

    // The last detach asks the server to stop and frees the rows; the next first observer asks
    // again, and attaching the only observer again asks again without listing it twice.
    late.Detach(lapView);
    second.Detach(lapView);
    EXPECT_TRUE(TakeSent().empty());
    first.Detach(lapView);
    EXPECT_EQ(TakeSent(),
              (std::vector<Sent>{{LapRowMessage::kLapViewDetach, Concat({Le32(kRunID), Le32(0)})}}));
    EXPECT_EQ(lapView->GetRowCount(), 0);
    EXPECT_TRUE(lapView->GetRows().empty());
    first.Attach(lapView);
    first.Attach(lapView);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{attach, attach}));
    EXPECT_EQ(lapView->GetObservers().size(), 1u);
    EXPECT_EQ(journal.size(), 2u) << "nobody hears a detach";

    // A detach of an observer that is not attached while none is still sends and clears.
    first.Detach(lapView);
    TakeSent();
    second.Detach(lapView);
    EXPECT_EQ(TakeSent().size(), 1u);
}

TEST_F(RMLapViewTest, NewRowsAreAppendedOrInsertedBeforeEqualAndLaterTimes) {
    LapLog log("log", &journal);
    LapLog other("other", &journal);
    Load(log, {{.id = 1, .time = 1000}, {.id = 2, .time = 2000}, {.id = 3, .time = 3000}});
    other.Attach(lapView);
    journal.clear();

    // The newest time starts at 0: the first new row is appended whatever its time.
    Add({.id = 10, .time = 1500});
    EXPECT_EQ(journal, (Journal{"log add 10", "other add 10"}));
    EXPECT_EQ(Ids(lapView->GetRows()), "1,2,3,10");
    EXPECT_EQ(lapView->GetNewestTime(), 1500);

    // Equal to the newest: appended. Earlier: before every row of equal or later time, and the
    // rows behind it follow as a modification, latest first.
    journal.clear();
    Add({.id = 11, .time = 1500});
    Add({.id = 12, .time = 1000});
    EXPECT_EQ(Ids(lapView->GetRows()), "12,1,2,3,10,11");
    EXPECT_EQ(journal, (Journal{"log add 11", "other add 11", "log add 12", "other add 12",
                                "log modify 11,10,3,2,1", "other modify 11,10,3,2,1"}));
    EXPECT_EQ(lapView->GetNewestTime(), 1500);

    // Earlier than every row: in front, every row behind it. A row without time: kept, unheard.
    journal.clear();
    Add({.id = 13, .time = 100});
    EXPECT_EQ(journal.front(), "log add 13");
    EXPECT_EQ(journal[2], "log modify 11,10,3,2,1,12");
    journal.clear();
    Add({.id = 14});
    EXPECT_TRUE(journal.empty());
    EXPECT_NE(lapView->RowFind(14), nullptr);
    EXPECT_EQ(lapView->GetRows().size(), 7u);

    // An id that arrives again changes the row held in place and is heard as a modification;
    // the row stays in the order once.
    journal.clear();
    CRMLapViewRow* held = lapView->RowFind(2);
    Add({.id = 2, .time = 5000, .lap = 4});
    EXPECT_EQ(lapView->RowFind(2), held);
    EXPECT_EQ(held->GetLap(), 4);
    EXPECT_EQ(Ids(lapView->GetRows()), "13,1,12,10,11,3,2") << "sorted whole, as a batch is";
    EXPECT_EQ(journal, (Journal{"log modify 2", "other modify 2"}));
    // The untimed row gaining a time enters the order as a new one.
    journal.clear();
    Add({.id = 14, .time = 6000});
    EXPECT_EQ(journal, (Journal{"log add 14", "other add 14"}));
    EXPECT_EQ(lapView->GetRows().back(), lapView->RowFind(14));
    other.Detach(lapView);
}

TEST_F(RMLapViewTest, AModificationBatchMovesPhotocellRowsOutOfAndBackIntoTheTimeOrder) {
    LapLog log("log", &journal);
    Load(log, {{.id = 1, .time = 1000},
               {.id = 2, .time = 2000, .flags = kPhotocell},
               {.id = 3, .flags = kPhotocell2, .photocell = 2500},
               {.id = 4, .time = 3000, .flags = FlagState(1, 0)},
               {.id = 5, .time = 4000, .flags = kManual}});
    EXPECT_EQ(Ids(lapView->GetRows()), "1,2,4,5");

    // Ids the map does not hold: the whole batch is read, nobody hears.
    Modify({{.id = 77, .time = 1}, {.id = 78, .time = 2}});
    EXPECT_TRUE(journal.empty());

    // The photocell passing pairs with row 5: the photocell row loses its time and leaves, the
    // unpaired kind-2 row gains one and enters; both keep their ids; a manual row without time
    // stays in the order and sorts behind.
    Modify({{.id = 2, .flags = kPhotocell, .photocell = 2000},
            {.id = 3, .time = 2500, .flags = kPhotocell2},
            {.id = 5, .time = 3500, .flags = kManual, .competitor = kDriver},
            {.id = 1, .flags = 0, .competitor = kDriver}});
    EXPECT_EQ(journal, (Journal{"log remove 2", "log add 3", "log modify 3,5,1"}));
    EXPECT_EQ(Ids(lapView->GetRows()), "3,4,5,1");
    EXPECT_NE(lapView->RowFind(2), nullptr);
    EXPECT_EQ(lapView->RowFind(5)->GetCompetitor(), client.CompetitorFind(kRunID, kDriver));

    // Cleared again: a photocell row out of the order only changes.
    journal.clear();
    Modify({{.id = 2, .flags = kPhotocell}});
    EXPECT_TRUE(journal.empty());
}

TEST_F(RMLapViewTest, RowsGetFlagLabelsUnassignedLabelsPlaceholderTextsOrTheirCompetitor) {
    using P = CProgramContext;
    struct Case {
        DWORD flags;
        DWORD competitor;
        std::string text;
        bool hasCompetitor = false;
    };
    const Case cases[] = {
        {FlagState(0, 0), kNone, P::Translate("lgLabel_Warmup_Flag")},
        {FlagState(1, 0), kNone, P::Translate("lgLabel_Green_Flag")},
        {FlagState(2, 0), kNone, P::Translate("lgLabel_Yellow_Flag")},
        {FlagState(3, 0), kNone, P::Translate("lgLabel_YellowNC_Flag")},
        {FlagState(4, 0), kNone, P::Translate("lgLabel_Red_Flag")},
        {FlagState(5, 0), kNone, ""},
        {FlagState(3, 1), kNone, P::Translate("lgLabel_White_Flag")},
        {FlagState(0, 2), kNone, P::Translate("lgLabel_Finish_Flag")},
        {FlagState(7, 3), kNone, P::Translate("lgLabel_Extra_Flag")},
        {FlagState(0, 4), kNone, ""},
        {kManual, kNone, P::Translate("lgLabel_Unassigned_Manual")},
        {0, kNone, P::Translate("lgLabel_Unassigned_Photocell")},
        {kPhotocell, kNone, P::Translate("lgLabel_Unassigned_Photocell")},
        {kPhotocell2, kNone, ""},
        {0, kPlaceholderTranslated, "--- 12 ---"},
        {kManual, kPlaceholder, "--- " + TransponderToString(kLoneTransponder) + " ---"},
        {0, 1234, ""},
        {0, kDriver, "", true},
    };
    LapLog log("log", &journal);
    std::vector<RowFields> rows;
    for (DWORD i = 0; i < std::size(cases); ++i)
        rows.push_back(
            {.id = i, .time = 1000 + i, .flags = cases[i].flags, .competitor = cases[i].competitor});
    Load(log, rows);
    for (DWORD i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const CRMLapViewRow* row = lapView->RowFind(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetAlternative(), cases[i].text);
        EXPECT_EQ(row->GetCompetitor() != nullptr, cases[i].hasCompetitor);
        if (cases[i].hasCompetitor)
            EXPECT_EQ(row->GetName(), row->GetCompetitor()->GetCombinedName());
        else
            EXPECT_EQ(row->GetName(), cases[i].text);
        if ((cases[i].flags & 0x1C) == kFlag) {
            EXPECT_TRUE(row->IsUnrelated());
            EXPECT_EQ(row->GetNumber(), "");
        }
    }

    // Modified: a flag row keeps its label; a kind-2 row gets checked; a row named for a real
    // competitor turns unassigned.
    Modify({{.id = 1, .time = 1001, .flags = FlagState(2, 0)},
            {.id = 13, .time = 1013, .flags = kPhotocell2},
            {.id = 17, .time = 1017, .flags = kManual}});
    EXPECT_EQ(lapView->RowFind(1)->GetAlternative(), P::Translate("lgLabel_Green_Flag"));
    EXPECT_EQ(lapView->RowFind(13)->GetAlternative(), P::Translate("lgLabel_Unassigned_Photocell"));
    EXPECT_EQ(lapView->RowFind(17)->GetCompetitor(), nullptr);
    EXPECT_EQ(lapView->RowFind(17)->GetAlternative(), P::Translate("lgLabel_Unassigned_Manual"));
}

// ---- the operator's rows ----------------------------------------------------------------------

TEST_F(RMLapViewTest, SynchronizeSendsEachNewRowThenOneBatchAndNeverARowTwice) {
    EXPECT_EQ(client.LapViewRowGetNew(0x40000077), nullptr) << "no lap view for that run";
    client.Synchronize();
    EXPECT_TRUE(TakeSent().empty());

    LapLog log("log", &journal);
    Load(log, {{.id = 1, .time = 1000, .transponder = 55}, {.id = 2, .time = 2000}});
    CRMModifyLapViewRow* flag = client.LapViewRowGetNew(kRunID);
    flag->SetFlagPassing();
    flag->SetFlagState(2, 0);
    flag->SetPassingTime(2500);
    CRMModifyLapViewRow* manual = client.LapViewRowGetNew(kRunID);
    manual->SetManualPassing();
    manual->SetPassingTime(2600);
    client.LapViewRowGetModify(kRunID, *lapView->RowFind(1))->SetDeleted(true);
    client.LapViewRowGetModify(kRunID, *lapView->RowFind(2))->SetInvalid(true);
    CRMModifyLapViewRow* assigned = client.LapViewRowGetModify(kRunID, *lapView->RowFind(2));
    assigned->SetTransponder(1000);
    assigned->SetInPit(true);

    client.Synchronize();
    RowFields flagRow{.time = 2500, .flags = FlagState(2, 0)};
    RowFields manualRow{.time = 2600, .flags = kManual};
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{
                              {LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), Record(flagRow)})},
                              {LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), Record(manualRow)})},
                              {LapRowMessage::kLapRowsModify,
                               RowList({{.id = 1, .time = 1000, .flags = 1, .transponder = 55},
                                        {.id = 2, .time = 2000, .flags = 2},
                                        {.id = 2, .time = 2000, .flags = 0x800, .transponder = 1000}})},
                          }));
    EXPECT_EQ(lapView->GetNewRowCount(), 0);
    EXPECT_EQ(lapView->GetModifiedRowCount(), 0);
    EXPECT_TRUE(journal.empty()) << "the rows change only when the server streams them back";
    EXPECT_FALSE(lapView->RowFind(1)->IsDeleted());

    // The link fails at the second message: the first new row is not sent again.
    client.LapViewRowGetNew(kRunID)->SetPassingTime(1);
    client.LapViewRowGetNew(kRunID)->SetPassingTime(2);
    client.LapViewRowGetModify(kRunID, *lapView->RowFind(1));
    host.operations.failAfter = 1;
    ExpectQRVThrow([&] { client.SynchronizeLapViews(); }, "CRMLapView::Synchronize()");
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(lapView->GetNewRowCount(), 1);
    EXPECT_EQ(lapView->GetModifiedRowCount(), 1);
    host.operations.failAfter = -1;
    client.SynchronizeLapViews();
    std::vector<Sent> rest = TakeSent();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], (Sent{LapRowMessage::kLapRowAdd, Concat({Le32(kRunID), Record({.time = 2})})}));
    EXPECT_EQ(rest[1].code, LapRowMessage::kLapRowsModify);
}

// ---- clearing, destruction, damaged messages --------------------------------------------------

TEST_F(RMLapViewTest, ClearedPassingsEmptyTheRowsAndAGoneLapViewLeavesItsObservers) {
    LapLog log("log", &journal);
    LapLog other("other", &journal);
    Load(log, {{.id = 1, .time = 1000}});
    other.Attach(lapView);
    journal.clear();
    client.OnClearAllPassings(kRunID);
    EXPECT_EQ(journal, (Journal{"log clear", "other clear"}));
    EXPECT_EQ(lapView->GetRowCount(), 0);
    journal.clear();
    LapLog late("late", &journal);
    late.Attach(lapView);
    EXPECT_EQ(journal, (Journal{"late all "}));

    // The client drops its lap views: each observer forgets it, nothing is sent, and their
    // later end sends nothing either.
    journal.clear();
    TakeSent();
    client.CreateLapView(kRunID, 0)->QueueNewRow();
    client.ClearAll();
    EXPECT_EQ(journal, (Journal{"log gone", "other gone", "late gone"}));
    EXPECT_TRUE(log.GetLapViews().empty());
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(RMLapViewTest, TheServersRowsLiveInTheLapViewsPoolUntilItLetsGoOfThem) {
    LapLog log("log", &journal);
    std::vector<RowFields> rows;
    for (DWORD id = 1; id <= 3000; ++id)
        rows.push_back({.id = id, .time = 1000 * static_cast<QRVTIME>(id), .competitor = kDriver});
    Load(log, rows);
    const CRMRowPool& pool = lapView->GetRowPool();
    EXPECT_EQ(pool.GetLiveCount(), 3000u);
    const size_t blocks = pool.GetBlockCount();
    EXPECT_GT(blocks, 1u);

    // A row read again in place, a new row, the operator's queued copy (the heap's).
    CRMLapViewRow* held = lapView->RowFind(17);
    Modify({{.id = 17, .time = 17000, .competitor = kDriver, .lap = 4}});
    Add({.id = 3001, .time = 3001000, .competitor = kDriver});
    lapView->QueueModifiedRow(*held);
    EXPECT_EQ(lapView->RowFind(17), held);
    EXPECT_EQ(held->GetLap(), 4);
    EXPECT_EQ(pool.GetLiveCount(), 3001u);
    EXPECT_EQ(pool.GetBlockCount(), blocks);

    // A load replaces every row; the last observer's detach lets go of all of them.
    Load(log, rows);
    EXPECT_EQ(pool.GetLiveCount(), 3000u);
    log.Detach(lapView, 1);
    EXPECT_EQ(lapView->GetRowCount(), 0);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}

TEST_F(RMLapViewTest, AnObserverThatGoesDetachesAndTheLinkLostClearsThenDeletes) {
    journal.clear();
    {
        LapLog brief("brief", &journal);
        Load(brief, {{.id = 1, .time = 1000}});
    }
    EXPECT_EQ(TakeSent(),
              (std::vector<Sent>{{LapRowMessage::kLapViewDetach, Concat({Le32(kRunID), Le32(0)})}}));
    LapLog log("log", &journal);
    Load(log, {{.id = 1, .time = 1000}});
    FromServer(DataMessage::kDisconnect);
    EXPECT_EQ(journal, (Journal{"log clear", "log gone"}));
    EXPECT_TRUE(client.GetLapViews().empty());
}

TEST_F(RMLapViewTest, MessagesThatEndInsideARecordOrPromiseTooManyAreRefusedWhole) {
    LapLog log("log", &journal);
    Load(log, {{.id = 1, .time = 1000}, {.id = 2, .time = 2000}});
    CRMLapViewRow* held = lapView->RowFind(1);
    const Bytes two = RowList({{.id = 1, .time = 5000}, {.id = 3, .time = 6000}});
    const Bytes cut(two.begin(), two.end() - 1);
    Bytes inflated = two;
    inflated[4] = 3;  // three promised, two there

    ExpectQRVThrow([&] { FromServer(LapRowMessage::kLapViewAttach, cut); }, "CRMLapView::OnAllPassings()");
    ExpectQRVThrow([&] { FromServer(LapRowMessage::kLapViewAttach, inflated); },
                   "CRMLapView::OnAllPassings()");
    ExpectQRVThrow([&] { FromServer(LapRowMessage::kLapRowsModify, cut); }, "CRMLapView::OnModifyLapRows()");
    const Bytes add = Concat({Le32(kRunID), Record({.id = 4, .time = 7000})});
    ExpectQRVThrow([&] { FromServer(LapRowMessage::kLapRowAdd, Bytes(add.begin(), add.end() - 1)); },
                   "CRMLapView::CreateLapRow()");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(lapView->RowFind(1), held);
    EXPECT_EQ(held->GetPassingTime(), 1000);
    EXPECT_EQ(lapView->GetRowCount(), 2);
    EXPECT_EQ(Ids(lapView->GetRows()), "1,2");
}

}  // namespace rmlap_view_test
