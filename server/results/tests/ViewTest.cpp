// The view protocol through the result-manager module: the catalogue, shared views, refusals,
// disconnects and module stops, broadcasts to several connections; and the view rows with their
// cells and texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/Format.h"
#include "platform/Clock.h"
#include "server/results/BaseView.h"
#include "server/results/BaseViewRow.h"
#include "server/results/tests/ViewTestSupport.h"

namespace view_test {

using namespace viewtest;

// Each test gets its own ViewFixture, whose SetUp fills the mirror and announces both clients. No
// view is connected yet, so the view counts below start from zero.
class ViewTest : public ViewFixture {};

TEST_F(ViewTest, TheListOfViewNamesHoldsTheCatalogueInByteOrder) {
    // The list comes back as the direct reply of ProcessMessage, not through the container. It is
    // therefore read here by hand, a DWORD count and then that many texts, instead of through the
    // client copies.
    std::unique_ptr<CMessage> reply = FromClient(kConsole, ViewMessage::kViewsAll);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetCode(), ViewMessage::kViewsAll);
    EXPECT_EQ(reply->GetDestinationType(), kConsole);
    DWORD count = 0;
    reply->Reset();
    *reply >> count;
    std::vector<std::string> names(count);
    for (std::string& name : names)
        *reply >> name;
    EXPECT_EQ(reply->GetBytesLeft(), 0u);
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names.front(), "lgView_Announcements");
    // Byte order puts capitals before small letters: "LapTimes" precedes "Lapchart" because 'T'
    // (0x54) is less than 'c' (0x63). An order that ignored case would swap these two.
    EXPECT_EQ(names[9], "lgView_LapTimes");
    EXPECT_EQ(names[10], "lgView_Lapchart");
    EXPECT_EQ(names.back(), "lgView_TxTranslations");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(ViewTest, ClientsWithEqualRequestsShareOneViewAndOnlyTheNewcomerGetsStructureAndRows) {
    Connect(kConsole, "lgView_Tracks", 7);
    EXPECT_EQ(Copy(kConsole, 7).codes, (std::vector<WORD>{ViewMessage::kViewAttach, ViewMessage::kRowsAll}));
    EXPECT_EQ(Generator().GetViewCount(), 1);
    // Clearing the logs empties the codes but keeps the rows. The console's copy can thus show
    // that nothing reached it after this point, and its rows from the first connect still serve
    // for the comparison with the feed.
    m_clients.ClearLogs();

    Connect(kFeed, "lgView_Tracks", 9);
    EXPECT_EQ(Generator().GetViewCount(), 1);
    EXPECT_TRUE(Copy(kConsole, 7).codes.empty());
    EXPECT_EQ(Copy(kFeed, 9).codes, (std::vector<WORD>{ViewMessage::kViewAttach, ViewMessage::kRowsAll}));
    EXPECT_EQ(Copy(kFeed, 9).RowIds(), Copy(kConsole, 7).RowIds());

    // Any difference in name or parameters, read by the view or not, makes another view.
    CParameters extra = Owner(kRunID);
    // This request holds UniqueID as well as the added parameter, so it differs from the plain
    // announcements of the run only by one parameter more.
    extra.Add("Ignored", std::string("x"));
    const struct {
        const char* name;
        std::string view;
        CParameters parameters;
    } others[] = {
        {"a parameter the view does not read", "lgView_Tracks", CParameters("Ignored", DWORD{1})},
        {"announcements of the run", "lgView_Announcements", Owner(kRunID)},
        {"one value differs", "lgView_Announcements", Owner(kMergeID)},
        {"one parameter more", "lgView_Announcements", extra},
        {"a name that differs only in case", "lgView_Announcements", CParameters("uniqueID", kRunID)},
    };
    DWORD id = 20;
    // The count starts at 1 for the tracks view that both clients already share. The ids start at
    // 21 because of the increment before use, clear of the 7 and 9 taken above.
    int views = 1;
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        // The first connect of a pair must raise the view count by one, and the feed's equal
        // request must leave it there. Five rows therefore take the count from 1 to 6.
        Connect(kConsole, other.view, ++id, other.parameters);
        EXPECT_EQ(Generator().GetViewCount(), ++views);
        Connect(kFeed, other.view, id, other.parameters);
        EXPECT_EQ(Generator().GetViewCount(), views);
    }
}

TEST_F(ViewTest, ANameOutsideTheCatalogueIsRefusedAndMakesNoView) {
    // The first name differs from a catalogue name only in the case of one letter, so the lookup
    // must compare case exactly.
    for (const char* name : {"lgView_tracks", "lgView_Nothing", "", "lgView_Results"}) {
        SCOPED_TRACE(name);
        Connect(kConsole, name, 5, Owner(kRunID));
        // A refusal is a detach message that echoes the name and id of the request, so the client
        // can tell which of its connects failed.
        EXPECT_EQ(m_clients.detached, (std::vector<ViewClients::Detach>{{kConsole, name, 5}}));
        EXPECT_EQ(Copy(kConsole, 5).codes, (std::vector<WORD>{ViewMessage::kViewDetach}));
        EXPECT_EQ(Generator().GetViewCount(), 0);
        // Each round uses id 5 again. Without clearing, the detach log and the codes of that copy
        // would grow and the exact comparisons would fail from the second name on.
        m_clients.ClearLogs();
    }
}

TEST_F(ViewTest, AViewLivesAsLongAsItsConnections) {
    // Three connections share one view: two of the console and one of the feed. The feed's id 1
    // does not clash with the console's id 1, because a connection belongs to its sender.
    Connect(kConsole, "lgView_Events", 1);
    Connect(kConsole, "lgView_Events", 2);
    Connect(kFeed, "lgView_Events", 1);
    EXPECT_EQ(Generator().GetViewCount(), 1);
    m_clients.ClearLogs();

    // The connection is found by the sender and the id; the answer echoes the name sent.
    Disconnect(kConsole, "lgView_Whatever", 2);
    EXPECT_EQ(m_clients.detached, (std::vector<ViewClients::Detach>{{kConsole, "lgView_Whatever", 2}}));
    EXPECT_EQ(Generator().GetViewCount(), 1);
    // A connection that does not exist is answered all the same.
    Disconnect(kConsole, "lgView_Events", 44);
    // The log was not cleared after the previous disconnect, so the second entry is the answer for
    // id 44.
    EXPECT_EQ(m_clients.detached.size(), 2u);

    // A module that stops loses every connection it holds.
    Module().OnModifyModule(kConsole, kClientProcess, kClientComputer, 0);
    EXPECT_EQ(Generator().GetViewCount(), 1);
    Disconnect(kFeed, "lgView_Events", 1);
    EXPECT_EQ(Generator().GetViewCount(), 0);

    // The next connect builds the view afresh, with what the mirror holds now.
    FromDataManager(DataMessage::kEventAdd, Event(0x80000020, QRV_NO_ID, "Late"));
    Connect(kFeed, "lgView_Events", 3);
    EXPECT_NE(Copy(kFeed, 3).Row(0x80000020), nullptr);
    EXPECT_EQ(Generator().GetViewCount(), 1);
}

TEST_F(ViewTest, AChangeIsBuiltOnceAndCopiedToEachConnectionWithItsOwnId) {
    for (DWORD id : {7u, 9u, 12u})
        Connect(id == 9 ? kFeed : kConsole, "lgView_Tracks", id);
    // The module is called directly because the fixture's own FromDataManager delivers at once and
    // empties the container, and the raw messages are needed here. The rmtest:: prefix is
    // required, as the fixture's method hides the function of the same name.
    EXPECT_EQ(Module().ProcessMessage(*rmtest::FromDataManager(DataMessage::kTrackAdd, Track(2, "Oval"))),
              nullptr);
    std::vector<Bytes> bodies;
    std::vector<WORD> destinations;
    for (const auto& message : m_container.sent)
        if (message->GetCode() == ViewMessage::kRowsAdd) {
            bodies.push_back(BodyOf(*message));
            destinations.push_back(message->GetDestinationType());
        }
    ASSERT_EQ(bodies.size(), 3u);
    // Each copy is addressed to its own connection.
    EXPECT_EQ(destinations, (std::vector<WORD>{kConsole, kFeed, kConsole}));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The body of a rows message starts with the client's view id in four bytes. Only these
        // may differ between the copies; everything after them must equal the first copy byte for
        // byte.
        EXPECT_EQ(Bytes(bodies[i].begin(), bodies[i].begin() + 4), Le32(i == 0 ? 7 : i == 1 ? 9 : 12));
        EXPECT_EQ(Bytes(bodies[i].begin() + 4, bodies[i].end()),
                  Bytes(bodies[0].begin() + 4, bodies[0].end()));
    }
    // Delivery has to wait until the bodies are collected, since it clears the sent messages.
    Deliver();
    EXPECT_EQ(Copy(kFeed, 9).Cell(2, "lgHeader_Name").text, "Oval");
}

TEST_F(ViewTest, OneClientCannotMakeViewsWithoutEnd) {
    // A different value of N in each request gives every connection a view of its own, so the
    // number of views reaches the connection limit as well.
    for (int i = 0; i < CViewGenerator::kMaxConnectionsPerClient; ++i)
        Connect(kConsole, "lgView_Tracks", static_cast<DWORD>(i), CParameters("N", static_cast<DWORD>(i)));
    EXPECT_TRUE(m_clients.detached.empty());
    EXPECT_EQ(Generator().GetViewCount(), CViewGenerator::kMaxConnectionsPerClient);
    Connect(kConsole, "lgView_Tracks", 1000);
    EXPECT_EQ(m_clients.detached, (std::vector<ViewClients::Detach>{{kConsole, "lgView_Tracks", 1000}}));
    // Another client is not held back, and a connection given up makes room.
    Connect(kFeed, "lgView_Tracks", 1000);
    EXPECT_EQ(Copy(kFeed, 1000).codes, (std::vector<WORD>{ViewMessage::kViewAttach, ViewMessage::kRowsAll}));
    // Id 0 is the first connection made by the loop. The logs are cleared afterwards because they
    // hold both the refusal of id 1000 and the answer to this disconnect.
    Disconnect(kConsole, "lgView_Tracks", 0);
    m_clients.ClearLogs();
    Connect(kConsole, "lgView_Tracks", 1001);
    EXPECT_TRUE(m_clients.detached.empty());
}

// ---- rows ----

class CellsRow : public CBaseViewRow {
public:
    explicit CellsRow(DWORD id) : CBaseViewRow(id) {}
    // UpdateRow does nothing, so a row holds just the cells a test adds by hand.
    void UpdateRow(CData*) override {}
};

Bytes RecordOf(const CBaseViewRow& row) {
    return Written([&](CKXBuffer& body) { row.ViewRowToMessage(body); });
}

TEST(ViewRowTest, ARowRecordIsItsHeadAndItsCellsAsLastFilled) {
    CellsRow row(0x40000003);
    // The head takes 10 bytes: row id (4), group id (4) and mark (2). A new row has group 0 and
    // mark 0xFFFF.
    EXPECT_EQ(RecordOf(row), Concat({Le32(0x40000003), Le32(0), Le16(0xFFFF)}));
    row.SetGroupID(4);
    row.SetMark(2);
    row.AddData(DWORD{5});
    row.AddData(-1, 3);
    row.AddData(std::string());
    // Each cell is its value followed by one byte, which is the second argument of AddData or 0
    // when that is left out: AddData(-1, 3) gives FF FF FF FF 03. An empty text is a zero length
    // and that byte.
    EXPECT_EQ(RecordOf(row), Concat({Le32(0x40000003), Le32(4), Le16(2), Le32(5), Byte(0), Le32(0xFFFFFFFF),
                                     Byte(3), Le32(0), Byte(0)}));
    // Sending twice sends the same bytes; a refill replaces the cells.
    EXPECT_EQ(RecordOf(row), RecordOf(row));
    // ResetRow drops the cells only. The group 4 and mark 2 set earlier appear again in the next
    // record.
    row.ResetRow();
    row.AddData(1.0);
    EXPECT_EQ(RecordOf(row), Concat({Le32(0x40000003), Le32(4), Le16(2), LeDouble(1.0), Byte(0)}));

    // A long row keeps every byte.
    row.ResetRow();
    const std::string long_text(3000, 'x');
    row.AddData(long_text);
    row.AddData("tail");
    const Bytes record = RecordOf(row);
    // That is the head, then length, 3000 characters and the closing byte, then length, "tail" and
    // its closing byte: 3024 bytes. The last 9 are the whole second cell.
    EXPECT_EQ(record.size(), 10u + 4 + 3000 + 1 + 4 + 4 + 1);
    EXPECT_EQ(Bytes(record.end() - 9, record.end()), Concat({Text("tail"), Byte(0)}));
}

TEST(ViewRowTest, CompetitorCellsFollowTheCompetitorColumns) {
    CModifyCompetitor placeholder;
    placeholder.SetTransponder(0, 1234);
    placeholder.SetTransponder(1, 0xE0000007);  // masked to 29 bits in the cell
    placeholder.SetClass("Open");
    // Field 9 selects the field that supplies the frequency cell: "2" leads to field 7 here, while
    // the "x" of the second competitor leads to none.
    placeholder.SetAddData(9, "2");
    placeholder.SetAddData(7, "433 MHz");
    CellsRow row(1);
    row.AddCompetitor(placeholder, 0, 0, 1);
    // With no name or number set, the two longer name cells fall back to the first transponder
    // between dashes, and the two short ones show dashes alone.
    const std::string label = "--- " + TransponderToString(1234) + " ---";
    CMessage message(0, 0, 0, 0);
    row.ViewRowToMessage(message);
    message.Reset();
    // Four names, class, one custom field, two registrations, frequency, transponders.
    std::vector<CVGColumn> columns(9, CVGColumn(kColumnText, "", "", 0, 0));
    columns.emplace_back(kColumnTransponders, "", "", 0, 0);
    // The record carries no cell types, so the decoder relies on the column types. A missing or
    // wrongly typed column would shift every later cell, which the check for zero bytes left helps
    // to catch.
    const CViewRowRecord record = MessageToViewRow(message, columns);
    EXPECT_EQ(message.GetBytesLeft(), 0u);
    std::vector<std::string> texts;
    for (size_t i = 0; i < 9; ++i)
        texts.push_back(record.cells[i].text);
    EXPECT_EQ(texts, (std::vector<std::string>{"----", "--", label, label, "Open", "", "", "", "433 MHz"}));
    EXPECT_EQ(record.cells[9].transponders, (std::vector<DWORD>{1234, 7}));

    // Extended: points, comment, start position, hidden, status, minimum lap time in between.
    CModifyCompetitor driver;
    driver.SetCarRegistration("C1");
    driver.SetNumber("17");
    driver.SetFirstName("Ada");
    driver.SetLastName("Lind");
    driver.SetPoints(2.5);
    driver.SetStartPosition(3);
    driver.SetFlags(0x03);
    driver.SetStatus(7);
    driver.SetMinimumLapTime(45000000);
    driver.SetAddData(9, "x");
    CellsRow extended(2);
    extended.AddCompetitor(driver, 1, 0, 0);
    CMessage second(0, 0, 0, 0);
    extended.ViewRowToMessage(second);
    second.Reset();
    // Fifteen columns: four names, class, the six extended cells, two registrations, frequency and
    // transponders. There is no custom field this time, so the first registration is cell 11.
    std::vector<CVGColumn> wide = {
        {kColumnText, "", "", 0, 0}, {kColumnText, "", "", 0, 0},  {kColumnText, "", "", 0, 0},
        {kColumnText, "", "", 0, 0}, {kColumnText, "", "", 0, 0},  {kColumnText, "", "", 0, 0},
        {kColumnText, "", "", 0, 0}, {kColumnDWord, "", "", 0, 0}, {kColumnDWord, "", "", 0, 0},
        {kColumnText, "", "", 0, 0}, {kColumnTime, "", "", 0, 0},  {kColumnText, "", "", 0, 0},
        {kColumnText, "", "", 0, 0}, {kColumnText, "", "", 0, 0},  {kColumnTransponders, "", "", 0, 0}};
    const CViewRowRecord full = MessageToViewRow(second, wide);
    EXPECT_EQ(second.GetBytesLeft(), 0u);
    EXPECT_EQ(full.cells[0].text, "17");
    EXPECT_EQ(full.cells[3].text, "Ada Lind");
    EXPECT_EQ(full.cells[5].text, "2.5");
    EXPECT_EQ(full.cells[7].number, 3u);
    // Flags 0x03 give 1 here: the cell shows a single flag, not the whole flags word.
    EXPECT_EQ(full.cells[8].number, 1u);
    EXPECT_EQ(full.cells[9].text, CBaseViewRow::StatusToString(7, 0));
    EXPECT_EQ(full.cells[10].time, 45000000);
    EXPECT_EQ(full.cells[11].text, "C1");
    EXPECT_EQ(full.cells[13].text, "");  // field 9 names no frequency
    EXPECT_TRUE(full.cells[14].transponders.empty());
}

// A package whose texts the test changes.
class TextsPackage : public CPackage {
public:
    using CPackage::SubstituteEnglish;
};

// The status texts a row is refilled with after every passing follow the package's texts, also a
// package made later (perhaps where the last one was).
TEST(ViewRowTest, StatusTextsFollowTheTextsOfThePackage) {
    // No program package is set at this point, so this is the text used without one. The last line
    // of the test expects it back.
    const std::string builtIn = CBaseViewRow::StatusToString(3, 0);
    EXPECT_EQ(builtIn, CProgramContext::Translate("lgLabel_DNF"));
    // The second round makes a new package in the same scope, possibly at the same address. Texts
    // remembered by address alone would still hold the substituted one and fail the first
    // comparison of that round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TextsPackage package;
        CPackage::SetProgramPackage(&package);
        const std::string before = package.GetTranslation("lgLabel_DNF");
        EXPECT_EQ(CBaseViewRow::StatusToString(3, 0), before);
        EXPECT_EQ(CBaseViewRow::StatusToString(1, 0), before);
        package.SubstituteEnglish("lgLabel_DQ", "lgLabel_DNF");
        const std::string after = package.GetTranslation("lgLabel_DNF");
        EXPECT_NE(after, before);
        EXPECT_EQ(CBaseViewRow::StatusToString(3, 0), after);
        // The package dies at the end of each round, so the program must stop pointing to it
        // first.
        CPackage::SetProgramPackage(nullptr);
    }
    EXPECT_EQ(CBaseViewRow::StatusToString(3, 0), builtIn);
}

TEST(ViewRowTest, Texts) {
    CPackage package;
    package.Initialize();
    // The package must be set before the table below, because its initialisers call the text
    // functions while the table is being built.
    CPackage::SetProgramPackage(&package);
    // An exact 0 prints as "0", but a tiny value on either side of it prints as dashes.
    // Provisional statuses are numbered by the status less 5: 7 gives 2 and 15 gives 10.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"points 2.5", CBaseViewRow::PointsToString(2.5), "2.5"},
        {"points -3", CBaseViewRow::PointsToString(-3), "-3"},
        {"points 0", CBaseViewRow::PointsToString(0), "0"},
        {"points 0.00005", CBaseViewRow::PointsToString(0.00005), "--"},
        {"points -0.00005", CBaseViewRow::PointsToString(-0.00005), "--"},
        {"points 1234567", CBaseViewRow::PointsToString(1234567), "1.23457e+06"},
        {"view points", CBaseView::PointsToString(-0.00005), "--"},
        {"double", CBaseViewRow::DoubleToString(1.23456), "1.235"},
        {"status 7 short", CBaseViewRow::StatusToString(7, 1),
         package.GetTranslation("lgLabel_ShortProvisional") + "2"},
        {"status 15 long", CBaseViewRow::StatusToString(15, 0),
         package.GetTranslation("lgLabel_Provisional") + "10"},
        {"status 16 long", CBaseViewRow::StatusToString(16, 0),
         package.GetTranslation("lgLabel_PastChampion")},
        {"status 3", CBaseViewRow::StatusToString(3, 1), package.GetTranslation("lgLabel_DNF")},
        {"status 20", CBaseViewRow::StatusToString(20, 0), ""},
        {"status 0 short", CBaseViewRow::StatusToString(0, 1), ""},
        {"status 0 long", CBaseViewRow::StatusToString(0, 0), package.GetTranslation("lgLabel_Active")},
        {"red flag", CBaseViewRow::FlagColorToString(4), package.GetTranslation("lgLabel_Red_Flag")},
        {"colour 7", CBaseViewRow::FlagColorToString(7), package.GetTranslation("lgText_Unknown")},
        {"kind 0", CBaseViewRow::FlagKindToString(0), package.GetTranslation("lgLabel_Normal_Flag")},
        {"kind 4", CBaseViewRow::FlagKindToString(4), package.GetTranslation("lgText_Unknown")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
    // Most expected texts above come from the same package as the results. This literal shows that
    // the package really holds the texts.
    EXPECT_EQ(package.GetTranslation("lgLabel_Red_Flag"), "Red Flag");
    CPackage::SetProgramPackage(nullptr);
}

TEST(ViewRowTest, TheCurrentTimeTextFollowsTheProgramClockAndLeavesTheProcessLocaleAlone) {
    // A null locale argument only asks for the current setting. The answer is copied because a
    // later setlocale call may overwrite the returned buffer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The program's clock set to a day in 2031 (local time: the zone correction is taken out).
    const INT64 target = INT64{1940000000} + GetTimezoneCorrection();
    // The offset is in microseconds: the whole seconds from now to the target, times 1000000.
    // Dropping the fraction of the current second puts the clock less than a second past the
    // target. The target lies in mid-year, well away from a change of year.
    SetClockOffset((target - platform::GetUtcMicroseconds() / 1000000) * 1000000);
    const std::string text = CBaseViewRow::CurrentTimeToString();
    SetClockOffset(0);
    EXPECT_NE(text.find("2031"), std::string::npos) << text;
    EXPECT_LE(text.size(), 127u);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

// "Printed <date>" reads in the language of the texts around it: an English program on a German
// desktop writes an English date, a German program a German one, each in its numeric form.
TEST(ViewRowTest, TheCurrentTimeTextSpeaksTheProgramsLanguageNotTheDesktops) {
    try {
        // Constructing a named locale throws when the machine lacks it. The skip leaves the test
        // before the environment, clock or program package is changed.
        std::locale german("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no German locale";
    }
    const char* old = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string previous = old != nullptr ? old : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    CPackage package;
    package.Initialize();
    package.AddLanguage(7, "Deutsch", "", 0);
    CPackage::SetProgramPackage(&package);
    // Tuesday, 29 December 2026, local time.
    const INT64 target = INT64{1798538400} + GetTimezoneCorrection();
    SetClockOffset((target - platform::GetUtcMicroseconds() / 1000000) * 1000000);
    // The date in the language's numeric form, no weekday or month in words.
    const struct {
        const char* name;
        // Both rows run under the German LC_ALL, so only the package's language can make the
        // difference. Day 29 cannot be taken for a month, which makes the order of day and month
        // plain.
        DWORD language;
        const char* date;
    } rows[] = {{"English", 9, "12/29/2026 "}, {"German", 7, "29.12.2026 "}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        package.SwitchLanguage(row.language);
        const std::string text = CBaseViewRow::CurrentTimeToString();
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // text begins with the date.
        EXPECT_EQ(text.rfind(row.date, 0), 0u) << text;
        // Tuesday, Dienstag, December and Dezember all contain letters from this list, so a
        // weekday or month in words would be found.
        EXPECT_EQ(text.find_first_of("ADFJMNOSTadfjmnost"), std::string::npos) << "a word: " << text;
    }
    SetClockOffset(0);
    CPackage::SetProgramPackage(nullptr);
    // A variable that was not set before is removed again rather than left empty, so later tests
    // see the environment as it was.
    if (old != nullptr)
        ::setenv("LC_ALL", previous.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

}  // namespace view_test
