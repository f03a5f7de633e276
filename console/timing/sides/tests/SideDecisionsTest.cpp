// The decisions of the timing page's side windows, without a window: which decoder the status bar
// shows and when its prompts come (on a clock of the test's own), the restore list's rows, when
// the automatic print-outs print, and the scoreboard dialog's settings and statistics rows.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/DatafeedComm.h"
#include "console/timing/sides/DecoderBarState.h"
#include "console/timing/sides/PrintScheduler.h"
#include "console/timing/sides/RestoreRows.h"
#include "console/timing/sides/ScoreboardForm.h"
#include "datamodel/BasePassing.h"
#include "platform/Socket.h"

namespace sidedecisions_test {

// ---- the decoder status bar --------------------------------------------------------------------------

class DecoderBarTest : public ::testing::Test {
protected:
    using Decoder = CDecoderBarState::Decoder;

    static Decoder Made(DWORD record, bool connected, DWORD port = 1) {
        Decoder decoder;
        decoder.recordId = record;
        decoder.portId = port;
        decoder.statusId = 0xA50000 + record;
        decoder.connected = connected;
        decoder.portKnown = port != CDecoderBarState::kNoPort;
        decoder.name = "Decoder " + std::to_string(record);
        return decoder;
    }
    // A report as the bar makes it: the shown decoder as `held` now holds it.
    bool Report(const Decoder& reported, bool mainEnabled = true) {
        held[reported.recordId] = reported;
        const Decoder* shown = m_state.HasDecoder() ? &held.at(m_state.GetShownRecordID()) : nullptr;
        return m_state.SelectDecoder(reported, shown, mainEnabled);
    }
    CDecoderBarState::Due At(INT64 ms, size_t restorable = 0) {
        now = ms;
        return m_state.Tick(restorable);
    }

    INT64 now = 0;
    std::map<DWORD, Decoder> held;
    CDecoderBarState m_state{[this] { return now; }};
};

TEST_F(DecoderBarTest, TheConnectQuestionComesAfterThirtySecondsOnlyWhenNoDecoderWasShown) {
    m_state.Start();
    EXPECT_FALSE(m_state.IsConnectedMark());
    EXPECT_TRUE(m_state.ShowsNoDecoderText());
    EXPECT_EQ(m_state.GetNoiseText(), "--");
    EXPECT_FALSE(At(29999).askConnect);
    EXPECT_EQ(m_state.NextDeadline(), 30000);
    EXPECT_TRUE(At(30000).askConnect);
    EXPECT_FALSE(At(60000).askConnect) << "asked once";

    CDecoderBarState withDecoder([this] { return now; });
    now = 0;
    withDecoder.Start();
    now = 12000;
    const Decoder decoder = Made(1, true);
    withDecoder.SelectDecoder(decoder, nullptr, true);
    now = 31000;
    EXPECT_FALSE(withDecoder.Tick(0).askConnect) << "a decoder came within 30 s";
}

TEST_F(DecoderBarTest, OfTwoConnectedDecodersTheLaterReportIsShownAndOnlyItsNoiseCounts) {
    m_state.Start();
    // The whole list, in ascending record id: the higher one is shown.
    Report(Made(1, true));
    Report(Made(2, true));
    EXPECT_EQ(m_state.GetShownRecordID(), 2u);
    EXPECT_TRUE(m_state.IsConnectedMark());
    EXPECT_EQ(m_state.GetName(), "Decoder 2");
    EXPECT_FALSE(m_state.OnStatus(Made(1, true).statusId, 40)) << "not the shown decoder's";
    EXPECT_EQ(m_state.GetNoiseText(), "--");
    EXPECT_TRUE(m_state.OnStatus(Made(2, true).statusId, 37));
    EXPECT_EQ(m_state.GetNoiseText(), "37");
    // A later report of the other connected decoder takes over.
    Report(Made(1, true));
    EXPECT_EQ(m_state.GetShownRecordID(), 1u);
    EXPECT_TRUE(m_state.OnStatus(Made(1, true).statusId, 12));
    // A decoder on no port, and a disconnected one beside a connected one, change nothing.
    EXPECT_FALSE(Report(Made(3, true, CDecoderBarState::kNoPort)));
    EXPECT_FALSE(Report(Made(4, false)));
    EXPECT_EQ(m_state.GetShownRecordID(), 1u);
    EXPECT_FALSE(At(40000).warnLost);
}

TEST_F(DecoderBarTest, TheShownDecoderLostGivesWayToAConnectedOneAndWarnsAfterATenthOfASecond) {
    m_state.Start();
    Report(Made(1, true));
    Report(Made(2, true));
    now = 5000;
    // Decoder 2 goes: red with its name kept and the graph cleared, the warning armed.
    EXPECT_TRUE(Report(Made(2, false)));
    EXPECT_FALSE(m_state.IsConnectedMark());
    EXPECT_EQ(m_state.GetName(), "Decoder 2");
    EXPECT_EQ(m_state.GetNoiseText(), "--");
    // The bar looks through the list again: decoder 1 is still connected and is shown.
    Report(Made(1, true));
    Report(Made(2, false));
    EXPECT_EQ(m_state.GetShownRecordID(), 1u);
    EXPECT_TRUE(m_state.IsConnectedMark());
    EXPECT_FALSE(At(5099).warnLost);
    EXPECT_TRUE(At(5100).warnLost);
    EXPECT_FALSE(At(5200).warnLost);

    // With a modal window open no warning is armed.
    Report(Made(1, false), false);
    EXPECT_FALSE(m_state.IsConnectedMark());
    EXPECT_FALSE(At(9000).warnLost);
}

TEST_F(DecoderBarTest, ARemovedPortShowsNoDecoderUntilTheNextReport) {
    m_state.Start();
    Report(Made(1, true));
    m_state.OnStatus(Made(1, true).statusId, 20);
    m_state.ForgetDecoder();
    EXPECT_FALSE(m_state.HasDecoder());
    EXPECT_TRUE(m_state.ShowsNoDecoderText());
    EXPECT_FALSE(m_state.IsConnectedMark());
    EXPECT_EQ(m_state.GetNoiseText(), "--");
    Report(Made(1, true));
    EXPECT_FALSE(m_state.ShowsNoDecoderText());
    // A decoder whose port the client does not hold shows red.
    Decoder portless = Made(1, true);
    portless.portKnown = false;
    EXPECT_TRUE(m_state.UpdateDecoder(&portless));
    EXPECT_FALSE(m_state.IsConnectedMark());
}

TEST_F(DecoderBarTest, TheRestoreProgressShowsMovesAndHidesAtTheLastOrTenSecondsAfterTheLatest) {
    m_state.Start();
    now = 1000;
    m_state.OnRestoreStatus(20, 45);
    EXPECT_TRUE(m_state.IsProgressVisible());
    now = 2000;
    m_state.OnRestoreStatus(40, 45);
    EXPECT_TRUE(m_state.IsProgressVisible());
    EXPECT_EQ(m_state.GetProgressDone(), 40u);
    EXPECT_EQ(m_state.GetProgressTotal(), 45u);
    now = 3000;
    m_state.OnRestoreStatus(45, 45);
    EXPECT_FALSE(m_state.IsProgressVisible());

    // Without the last status it goes ten seconds after the latest.
    CDecoderBarState stalled([this] { return now; });
    now = 0;
    stalled.Start();
    now = 1000;
    stalled.OnRestoreStatus(20, 45);
    now = 2000;
    stalled.OnRestoreStatus(40, 45);
    now = 11999;
    EXPECT_FALSE(stalled.Tick(0).hideProgress);
    now = 12000;
    EXPECT_TRUE(stalled.Tick(0).hideProgress);
    EXPECT_FALSE(stalled.IsProgressVisible());
}

TEST_F(DecoderBarTest, TheRestoreButtonFollowsTheOfferEveryFiveSecondsButNotWhileTheProgressShows) {
    m_state.Start();
    EXPECT_FALSE(At(4999, 3).restoreButton.has_value());
    EXPECT_EQ(At(5000, 3).restoreButton, true);
    EXPECT_EQ(At(10000, 0).restoreButton, false);
    m_state.OnRestoreStatus(1, 2);
    EXPECT_FALSE(At(15000, 3).restoreButton.has_value()) << "left alone while fetching";
    EXPECT_FALSE(m_state.IsRestoreButtonVisible());
    m_state.OnRestoreStatus(2, 2);
    // A late tick catches up without firing twice.
    EXPECT_EQ(At(26000, 3).restoreButton, true);
    EXPECT_EQ(m_state.NextDeadline(), 30000);
}

TEST_F(DecoderBarTest, TheDiskNoteStandsWhileChangesWaitAndTellsForTenSecondsThatTheyAreOnTheDisk) {
    m_state.Start();
    m_state.SetDataFolder(false, 0);
    EXPECT_EQ(m_state.GetDiskNote(), CDecoderBarState::DiskNote::None) << "no wait ended";
    now = 1000;
    m_state.SetDataFolder(true, 120);
    EXPECT_EQ(m_state.GetDiskNote(), CDecoderBarState::DiskNote::Waiting);
    EXPECT_EQ(m_state.GetWaitingPassings(), 120u);
    EXPECT_FALSE(At(50000).diskNoteGone) << "the wait has no end of its own";
    m_state.SetDataFolder(true, 4000);
    EXPECT_EQ(m_state.GetWaitingPassings(), 4000u);
    now = 60000;
    m_state.SetDataFolder(false, 0);
    EXPECT_EQ(m_state.GetDiskNote(), CDecoderBarState::DiskNote::Stored);
    EXPECT_FALSE(At(69999).diskNoteGone);
    EXPECT_TRUE(At(70000).diskNoteGone);
    EXPECT_EQ(m_state.GetDiskNote(), CDecoderBarState::DiskNote::None);
}

// ---- the restore list -----------------------------------------------------------------------------------

std::unique_ptr<CBasePassing> Passing(DWORD number, BYTE kindByte, DWORD transponder, BYTE status = 0) {
    auto passing = std::make_unique<CModifyPassing>();
    passing->SetDecoderID(0xA51D02);
    passing->SetDecoderPassingNr(number);
    passing->SetKindByte(kindByte);
    passing->SetTransponderNr(transponder);
    // 2026-12-18 14:05:07.250, local time as it is.
    passing->SetTimeOfDay(1797602707250000LL);
    passing->CalculateTimeOfDay(false);
    passing->SetHits(42);
    passing->SetStrength(118);
    passing->SetNoise(17);
    passing->SetStatus(status);
    return passing;
}

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Each column takes what its caption and its cells need, the transponder's no more than its
// numbers, and the run's name the rest of the list: a long name shows whole where the others leave
// it room, and takes its own width where they do not (the list then scrolls). Measured as a font
// of 6 pixels a letter (a byte) with a margin of 8.
TEST(RestoreRowsTest, TheRunsNameTakesWhatTheOtherColumnsLeave) {
    std::vector<std::unique_ptr<CBasePassing>> offered;
    offered.push_back(Passing(7, 0, 4711));
    offered.push_back(Passing(8, kPassingKindPhotocell1 << kPassingKindShift, 1002));
    CRestoreRows rows;
    const std::string run = "Mittwoch Senior Kart - Final 3";
    rows.Rebuild(offered, run, QRVTIME_NONE);
    const auto measure = [](const std::string& text) { return static_cast<int>(text.size()) * 6 + 8; };
    const std::array<std::string, CRestoreRows::kColumnCount> english = {
        "Pass.Time", "Date", "Tran. No.", "ID", "Hits", "Str.", "Noise", "Run"};
    const std::array<std::string, CRestoreRows::kColumnCount> german = {
        "Durchf.-Zeit", "Datum", "Transp.-Nr.", "ID", "Treffer", "Stärke", "Rauschen", "Lauf"};
    struct Case {
        const char* name;
        const std::array<std::string, CRestoreRows::kColumnCount>& captions;
        int available;
        int run;
    } cases[] = {
        // 80 + 68 + 62 + 34 + 32 + 32 + 38 for the others.
        {"English in the window's list", english, 573, 573 - 346},
        {"English in a narrow list", english, 300, measure(run)},
        // 80 + 68 + 74 + 34 + 50 + 50 + 56: the name takes its own width.
        {"German in the window's list", german, 573, measure(run)},
        {"German in a wider list", german, 600, 600 - 412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<int, CRestoreRows::kColumnCount> captions{};
        for (size_t column = 0; column < captions.size(); ++column)
            captions[column] = measure(c.captions[column]);
        const std::array<int, CRestoreRows::kColumnCount> widths =
            rows.ColumnWidths(captions, measure, 20, c.available);
        EXPECT_EQ(widths[CRestoreRows::kTransponder], measure(c.captions[CRestoreRows::kTransponder]))
            << "the caption is wider than the numbers";
        EXPECT_EQ(widths[CRestoreRows::kNumber], measure("8") + 20) << "room for the photocell's picture";
        EXPECT_EQ(widths[CRestoreRows::kRun], c.run);
        EXPECT_GE(widths[CRestoreRows::kRun], measure(run)) << "the name whole";
    }
}

TEST(RestoreRowsTest, RowsAreKeyedCopiesWithTheirTextsPicturesAndColours) {
    const BYTE photocell = kPassingKindPhotocell1 << kPassingKindShift;
    const BYTE manual = kPassingKindManual << kPassingKindShift;
    std::vector<std::unique_ptr<CBasePassing>> offered;
    offered.push_back(Passing(7, 0, 4711));
    offered.push_back(Passing(8, photocell | kPassingDeleted, 4712));
    offered.push_back(Passing(9, manual | kPassingInvalid, QRV_NO_ID));
    offered.push_back(Passing(10, 0, 0x6000000, 0x01));
    offered.push_back(Passing(11, photocell, 0x6000000));
    CRestoreRows rows;
    rows.Rebuild(offered, "", QRVTIME_NONE);
    ASSERT_EQ(rows.GetCount(), 5u);

    const CRestoreRows::Row& plain = rows.GetRow(0);
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kTime), "14:05:07.250");
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kDate), "12/18/2026") << "the English short form";
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kTransponder), "4711");
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kNumber), "7");
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kHits), "42");
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kStrength), "118");
    EXPECT_EQ(rows.CellText(plain, CRestoreRows::kNoise), "17");
    EXPECT_EQ(rows.CellText(rows.GetRow(2), CRestoreRows::kTransponder), "Unassigned");
    EXPECT_EQ(rows.CellText(rows.GetRow(3), CRestoreRows::kTransponder), "CC-00000") << "a lettered code";

    struct Case {
        size_t row;
        int column;
        COLORREF text;
        COLORREF background;
        int picture;
    };
    const Case cases[] = {
        {0, CRestoreRows::kTime, kBlack, RGB(240, 240, 240), -1},
        {0, CRestoreRows::kHits, kBlack, kWhite, -1},
        // A deleted photocell passing: red on silver everywhere, the deleted picture winning.
        {1, CRestoreRows::kTime, RGB(255, 0, 0), RGB(192, 192, 192), -1},
        {1, CRestoreRows::kNumber, RGB(255, 0, 0), RGB(192, 192, 192), CRestoreRows::kDeletedPicture},
        // A manual passing without transponder: its picture, and a blue Hits text.
        {2, CRestoreRows::kTransponder, kBlack, kWhite, CRestoreRows::kManualPicture},
        {2, CRestoreRows::kNumber, kBlack, kWhite, CRestoreRows::kInvalidPicture},
        {2, CRestoreRows::kHits, RGB(0, 0, 255), kWhite, -1},
        // Marked by the decoder: black on red, over the lettered transponder's blue.
        {3, CRestoreRows::kHits, kBlack, RGB(255, 0, 0), -1},
        // A photocell passing: grey on yellow but for the time, blue Hits for its lettered code.
        {4, CRestoreRows::kTime, kBlack, RGB(240, 240, 240), -1},
        {4, CRestoreRows::kDate, RGB(128, 128, 128), RGB(255, 255, 0), -1},
        {4, CRestoreRows::kNumber, RGB(128, 128, 128), RGB(255, 255, 0), CRestoreRows::kPhotocellPicture},
        {4, CRestoreRows::kHits, RGB(0, 0, 255), RGB(255, 255, 0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        const CRestoreRows::Colours colours = CRestoreRows::CellColours(rows.GetRow(c.row), c.column);
        EXPECT_EQ(colours.text, c.text);
        EXPECT_EQ(colours.background, c.background);
        EXPECT_EQ(CRestoreRows::CellPicture(rows.GetRow(c.row), c.column), c.picture);
    }

    // The client's list replaced (passing 8 restored meanwhile): each row finds its own passing
    // by key, and one no longer offered finds none.
    std::vector<std::unique_ptr<CBasePassing>> later;
    later.push_back(Passing(9, manual, QRV_NO_ID));
    later.push_back(Passing(7, 0, 4711));
    EXPECT_EQ(CRestoreRows::Find(later, rows.GetRow(0)), later[1].get());
    EXPECT_EQ(CRestoreRows::Find(later, rows.GetRow(1)), nullptr);
    EXPECT_EQ(CRestoreRows::Find(later, rows.GetRow(2)), later[0].get());
    offered.clear();
    EXPECT_EQ(rows.CellText(rows.GetRow(0), CRestoreRows::kNumber), "7") << "the rows are copies";

    // One decoder's number 7 of two numberings (it numbered afresh): two rows, each finding its
    // own passing however the list is ordered later.
    std::vector<std::unique_ptr<CBasePassing>> twice;
    twice.push_back(Passing(7, 0, 4711));
    twice.push_back(Passing(7, 0, 4799));
    std::map<const CBasePassing*, DWORD> numbering{{twice[0].get(), 1}, {twice[1].get(), 1766000000}};
    auto numberingOf = [&](const CBasePassing* passing) { return numbering.at(passing); };
    rows.Rebuild(twice, "", QRVTIME_NONE, numberingOf);
    ASSERT_EQ(rows.GetCount(), 2u);
    std::reverse(twice.begin(), twice.end());
    EXPECT_EQ(CRestoreRows::Find(twice, rows.GetRow(0), numberingOf)->GetTransponderNr(false), 4711u);
    EXPECT_EQ(CRestoreRows::Find(twice, rows.GetRow(1), numberingOf)->GetTransponderNr(false), 4799u);
}

// Which run each offered passing goes to: the run being timed takes what was made after its timing
// began, never what was made before (in an earlier run, or while no run was timed).
TEST(RestoreRowsTest, EachPassingGoesToTheRunTimedWhenItWasMadeOrToNone) {
    constexpr QRVTIME kMade = 1797602707250000LL;  // when every passing here was made
    struct Case {
        const char* what;
        std::string run;
        QRVTIME timingStart;
        bool beforeRun;
        std::string cell;
    };
    for (const Case& c : {
             Case{"made after the timing began", "Final 4", kMade - 60000000, false, "Final 4"},
             Case{"made the moment it began", "Final 4", kMade, false, "Final 4"},
             Case{"made before: an earlier run's, or no run's", "Final 4", kMade + 1, true, "No run"},
             Case{"a run without lap rows takes it", "Final 4", QRVTIME_NONE, false, "Final 4"},
             Case{"no run is timed", "", kMade + 1, false, ""},
         }) {
        std::vector<std::unique_ptr<CBasePassing>> offered;
        offered.push_back(Passing(7, 0, 4711));
        CRestoreRows rows;
        rows.Rebuild(offered, c.run, c.timingStart);
        ASSERT_EQ(rows.GetCount(), 1u);
        const CRestoreRows::Row& row = rows.GetRow(0);
        EXPECT_EQ(row.beforeRun, c.beforeRun) << c.what;
        EXPECT_EQ(rows.CellText(row, CRestoreRows::kRun), c.cell) << c.what;
        EXPECT_EQ(CRestoreRows::CellColours(row, CRestoreRows::kTime).text,
                  c.beforeRun ? RGB(128, 128, 128) : kBlack)
            << c.what;
    }
}

// ---- the automatic print-outs ---------------------------------------------------------------------------

TEST(PrintSchedulerTest, TheLapTriggerPrintsEveryNthLeaderLapOnce) {
    CPrintScheduler scheduler;
    EXPECT_EQ(scheduler.PreviewLap(), -1) << "before the leader's first lap";
    scheduler.SetMode(CPrintScheduler::Mode::kLaps);
    struct Step {
        WORD leadLap;
        int n;
        std::optional<int> printed;
    };
    const Step steps[] = {
        {1, 10, 0},       {2, 10, {}},  {11, 10, 10}, {11, 10, {}},  // a second row of lap 11
        {0xFFFF, 10, {}}, {21, 10, 20}, {22, 0, {}},  {31, 0, {}},   // N of 0 never prints
        {41, 10, 40},     {40, 10, {}},                              // an older lap is no news
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.leadLap);
        EXPECT_EQ(scheduler.OnLapRow(step.leadLap, step.n), step.printed);
    }
    EXPECT_EQ(scheduler.PreviewLap(), 40);
    // Off: laps are counted, nothing prints.
    scheduler.SetMode(CPrintScheduler::Mode::kOff);
    EXPECT_EQ(scheduler.OnLapRow(51, 10), std::nullopt);
    EXPECT_EQ(scheduler.GetLastLeadLap(), 51);
}

TEST(PrintSchedulerTest, TheTimeTriggerPrintsOncePerNewWholePeriod) {
    constexpr INT64 kSecond = 1000000;
    CPrintScheduler last;
    last.SetMode(CPrintScheduler::Mode::kMinutes);
    last.OnAllRows(17);
    struct Step {
        INT64 elapsed;
        std::optional<int> printed;
    };
    const Step steps[] = {
        {1800 * kSecond, 16},                // the period ends: the last completed lap
        {1800 * kSecond + kSecond / 2, {}},  // the same second again
        {1801 * kSecond, {}},
        {3599 * kSecond, {}},
        {3602 * kSecond, 16},  // the period's own second was skipped: printed late
        {3700 * kSecond, {}},
        {0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.elapsed);
        EXPECT_EQ(last.OnElapsed(step.elapsed, 30, false), step.printed);
    }

    // Switched on mid-period: the periods already past print nothing.
    CPrintScheduler late;
    late.SetMode(CPrintScheduler::Mode::kMinutes);
    EXPECT_EQ(late.OnElapsed(2500 * kSecond, 30, false), std::nullopt);
    EXPECT_EQ(late.OnElapsed(3600 * kSecond, 30, false), 0) << "no lap yet: lap 0";
    EXPECT_EQ(late.OnElapsed(3700 * kSecond, 0, false), std::nullopt) << "M of 0 never prints";

    // "Next completed": the period marks the lap under way; its completion prints it.
    CPrintScheduler next;
    next.SetMode(CPrintScheduler::Mode::kMinutes);
    next.OnAllRows(17);
    EXPECT_EQ(next.OnElapsed(1800 * kSecond, 30, true), std::nullopt);
    EXPECT_EQ(next.GetPendingLap(), 17);
    EXPECT_EQ(next.OnLapRow(18, 10), 17);
    EXPECT_EQ(next.GetPendingLap(), CPrintScheduler::kNoPendingLap);
    EXPECT_EQ(next.OnLapRow(19, 10), std::nullopt);
}

// ---- the scoreboard feed dialog ------------------------------------------------------------------------

TEST(ScoreboardFormTest, RowsFromSettingsAndBack) {
    CScoreboardSettings stored;
    stored.enabled = 1;
    stored.comPort = 3;
    stored.baudRate = 4800;  // not in the table
    stored.parity = kDFParityOdd;
    stored.dataBits = 5;
    stored.stopBits = kDFStopBitsOneAndHalf;
    stored.tcpPort = 0;
    stored.numberOfLines = 40;
    SScoreboardRows rows = ScoreboardForm::FromSettings(stored);
    EXPECT_EQ(rows.serialRow, 3);
    EXPECT_EQ(rows.baudRow, 0) << "9600 shown";
    EXPECT_EQ(rows.parityRow, 1) << "the Odd row";
    EXPECT_EQ(rows.dataBitsRow, 0);
    EXPECT_EQ(rows.stopBitsRow, 1);
    EXPECT_EQ(rows.tcpPortText, "") << "no TCP port: an empty edit";
    EXPECT_EQ(rows.linesText, "40");

    CScoreboardSettings sent = stored;
    rows.dataBitsRow = 3;
    ASSERT_EQ(ScoreboardForm::Apply(rows, sent), "");
    EXPECT_EQ(sent.baudRate, 9600);
    EXPECT_EQ(sent.dataBits, 8);
    EXPECT_EQ(sent.parity, kDFParityOdd);
    EXPECT_EQ(sent.tcpPort, 0);

    // The parity rows by meaning.
    const BYTE byRow[] = {kDFParityNone, kDFParityOdd, kDFParityEven, kDFParityMark, kDFParitySpace};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(ScoreboardForm::ParityOfRow(row), byRow[row]);
        EXPECT_EQ(ScoreboardForm::ParityRow(byRow[row]), row);
    }

    // Typed numbers: refused with a message, nothing changed.
    struct Typed {
        const char* port;
        const char* lines;
        const char* refusal;
    };
    const Typed typed[] = {{"50000", "0", ""},
                           {"65535", "9999", ""},
                           {" 1 ", "12", ""},
                           {"65536", "40", "lgMsgGeneral_Scoreboard_Port_Invalid"},
                           {"port", "40", "lgMsgGeneral_Scoreboard_Port_Invalid"},
                           {"-1", "40", "lgMsgGeneral_Scoreboard_Port_Invalid"},
                           {"50000", "10000", "lgMsgGeneral_Scoreboard_Lines_Invalid"},
                           {"50000", "4x", "lgMsgGeneral_Scoreboard_Lines_Invalid"}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(std::string(t.port) + " / " + t.lines);
        CScoreboardSettings settings = stored;
        rows.tcpPortText = t.port;
        rows.linesText = t.lines;
        EXPECT_EQ(ScoreboardForm::Apply(rows, settings), t.refusal);
        if (*t.refusal != '\0') {
            EXPECT_EQ(settings, stored);
        }
    }
}

TEST(ScoreboardFormTest, StatisticsRowsComeOnTopAndGoWithTheirOutput) {
    auto entry = [](DWORD key, int port, DWORD address, int queued, int sent, int rate) {
        CQueueInfo info;
        info.key = key;
        info.port = port;
        info.address = address;
        info.inQueue = queued;
        info.totalSent = sent;
        info.dataRate = rate;
        return info;
    };
    CScoreboardStatistics statistics;
    statistics.Update({entry(0, 0, 0, 0, 0, 0)});
    EXPECT_TRUE(statistics.GetRows().empty()) << "no serial port: no row";
    statistics.Update({entry(2, 2, 0, 1536, 4096, 9600),
                       entry(0x100, -1, platform::MakeIpv4(192, 168, 1, 20), 0, 2047, 2048)});
    ASSERT_EQ(statistics.GetRows().size(), 2u);
    EXPECT_EQ(statistics.GetRows()[0].output, "192.168.1.20") << "the later one on top";
    EXPECT_EQ(statistics.GetRows()[1].output, "COM 2");
    EXPECT_EQ(statistics.GetRows()[1].rate, "9.00 Kb/s");
    EXPECT_EQ(statistics.GetRows()[1].queued, "1.00 KB");
    EXPECT_EQ(statistics.GetRows()[1].sent, "4 KB");
    EXPECT_EQ(statistics.GetRows()[0].sent, "1 KB");
    // A third output comes on top; the client that went loses its row.
    statistics.Update(
        {entry(2, 2, 0, 0, 5120, 9600), entry(0x101, -1, platform::MakeIpv4(10, 0, 0, 7), 0, 0, 0)});
    ASSERT_EQ(statistics.GetRows().size(), 2u);
    EXPECT_EQ(statistics.GetRows()[0].output, "10.0.0.7");
    EXPECT_EQ(statistics.GetRows()[1].sent, "5 KB");
}

}  // namespace sidedecisions_test
