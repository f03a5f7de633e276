// The shipped report templates end to end on a real timing server: the simulated decoder plays a
// race of two classes with its flags; a race, a practice and a points merge are made of it, a
// starting grid from its result. Every shipped report of both paper folders is printed through
// the console's print preview into a PDF, without a printer (as on most Linux machines) and with
// one, and pdftotext reads back, on every page, the page number and the header's event and run,
// and in the body what the script decided: positions, numbers, laps and times, the lap chart's
// and the grid's competitors, the lap groups of each competitor. pdfinfo and pdftotext -bbox
// read the sheet: the template's paper and orientation, every word on the sheet, the header at
// its top and the footer at its foot, the page number below the footer inside the margins, and
// the report's title as the PDF's title. A landscape report is also shown in the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/merges/model/MergeInfo.h"
#include "console/merges/model/StartingGridCreator.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Workspace.h"
#include "console/print/output/PrintFlow.h"
#include "console/print/output/PrintPreviewDialog.h"
#include "console/print/output/tests/PdfPages.h"
#include "console/print/output/tests/PreviewRaceTest.h"
#include "controls/QRVButton.h"
#include "datamodel/Merge.h"
#include "platform/Path.h"

namespace shippedreports_test {

using namespace simrace;
namespace fs = std::filesystem;

constexpr int kCompetitors = 24;
// 5 mm in points: the edge of the sheet that most printers cannot print on.
constexpr double kEdge = 5 / 25.4 * 72;
constexpr int kLaps = 6;

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool HasWord(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The lines of `text` holding `part`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// What a report's body must show.
enum class EBody {
    kRaceResults,  // every competitor's line: position, number, laps, total and best time
    kBestLaps,     // every competitor's line: its place by best time, number and best time
    kNames,        // every competitor's name
    kMergedRace,   // every competitor's line: its distance to the leader as the run's report gives it
    kLapGroups,    // every competitor's lap group and its best lap
    kLapchart,     // every competitor with its number
    kGrid,         // every grid box: "[number] name"
    kGridNumbers,  // every competitor's number
    kGridList,     // every competitor's line: its grid place and number
    kSchedule,     // both runs
    kFrameOnly,    // header and page number only (a list the test leaves empty)
};

enum class ESubject { kRun, kGridRun, kEvent, kDatabase, kRaceMerge, kPracticeMerge, kPointsMerge };

constexpr bool kPortrait = false;
constexpr bool kLandscape = true;

struct SReport {
    const char* file;
    ESubject subject;
    EBody body;
    bool landscape;
};

const SReport kReports[] = {
    {"Race.pmt", ESubject::kRun, EBody::kRaceResults, kPortrait},
    {"RaceReduced.pmt", ESubject::kRun, EBody::kRaceResults, kPortrait},
    {"RaceFull.pmt", ESubject::kRun, EBody::kRaceResults, kPortrait},
    {"RaceLandscape.pmt", ESubject::kRun, EBody::kRaceResults, kLandscape},
    {"QualifyFull.pmt", ESubject::kRun, EBody::kBestLaps, kPortrait},
    {"QualifyReduced.pmt", ESubject::kRun, EBody::kBestLaps, kPortrait},
    {"QualifyLandscape.pmt", ESubject::kRun, EBody::kBestLaps, kLandscape},
    {"Laptimes.pmt", ESubject::kRun, EBody::kLapGroups, kPortrait},
    {"LaptimesReduced.pmt", ESubject::kRun, EBody::kLapGroups, kPortrait},
    {"LaptimesEx.pmt", ESubject::kRun, EBody::kLapGroups, kPortrait},
    {"QualifyReducedEx.pmt", ESubject::kRun, EBody::kNames, kPortrait},
    {"Lapchart.pmt", ESubject::kRun, EBody::kLapchart, kPortrait},
    {"LapChartLandscape.pmt", ESubject::kRun, EBody::kLapchart, kLandscape},
    {"ResultsOfLap.pmt", ESubject::kRun, EBody::kNames, kPortrait},
    {"EventSchedule.pmt", ESubject::kEvent, EBody::kSchedule, kLandscape},
    {"CompetitorsInEvent.pmt", ESubject::kRun, EBody::kNames, kPortrait},
    {"CompetitorsInDatabase.pmt", ESubject::kDatabase, EBody::kFrameOnly, kPortrait},
    {"StartingGrid.PMT", ESubject::kGridRun, EBody::kGrid, kPortrait},
    {"StartingGridReduced.PMT", ESubject::kGridRun, EBody::kGridNumbers, kPortrait},
    {"StartingGridList.PMT", ESubject::kGridRun, EBody::kGridList, kPortrait},
    {"MergeRace.PMT", ESubject::kRaceMerge, EBody::kMergedRace, kPortrait},
    {"LMergeRace.PMT", ESubject::kRaceMerge, EBody::kMergedRace, kLandscape},
    {"MergeQualify.PMT", ESubject::kPracticeMerge, EBody::kNames, kPortrait},
    {"LMergeQualify.PMT", ESubject::kPracticeMerge, EBody::kNames, kLandscape},
    {"MergePoints.PMT", ESubject::kPointsMerge, EBody::kNames, kPortrait},
    {"LMergePoints.PMT", ESubject::kPointsMerge, EBody::kNames, kLandscape},
};

// "1:02.345" or "9.876" in milliseconds.
int Milliseconds(const std::string& time) {
    int minutes = 0;
    double seconds = 0;
    const std::size_t colon = time.find(':');
    if (colon != std::string::npos)
        minutes = std::atoi(time.substr(0, colon).c_str());
    seconds = std::atof(time.substr(colon == std::string::npos ? 0 : colon + 1).c_str());
    return minutes * 60000 + static_cast<int>(seconds * 1000 + 0.5);
}

// One competitor's result as the server's results view gives it.
struct SResult {
    std::string position;
    std::string number;
    std::string name;
    std::string laps;
    std::string totalTime;
    std::string bestTime;
    std::string diff = {};
};

class ShippedReportsRaceTest : public previewrace::PreviewRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = kCompetitors;
        settings.laps = kLaps;
        settings.baseLap = 10 * kSecond;
        settings.seed = 17;
        return settings;
    }

    void SetUp() override {
        PreviewRaceTest::SetUp();
        // The server's "Documents" as a fresh program folder has them.
        fs::copy(fs::path(SHIPPED_DOCUMENTS), Home() / "Documents",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // The race of two classes played to its end.
    void Race() {
        ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
        ASSERT_NO_FATAL_FAILURE(PrepareRace());
        int index = 0;
        for (const SimCompetitor& fields : m_race.competitors) {
            const DWORD id = Results().CompetitorFindOnTx(m_runId, fields.transponder);
            Results().CompetitorGetModify(m_runId, id)->SetClass(index++ % 3 == 0 ? "Junior" : "Senior");
        }
        Results().Synchronize();
        PumpUntil(
            [&] {
                int juniors = 0;
                for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
                     c = Results().CompetitorGetNext(m_runId))
                    juniors += c->GetClass() == "Junior" ? 1 : 0;
                return juniors == (kCompetitors + 2) / 3;
            },
            "the classes did not come back");
        ASSERT_NO_FATAL_FAILURE(PlayWholeRace());
        ASSERT_NO_FATAL_FAILURE(ExpectResultsAsScript(m_race.crossings.size()));
    }

    // The results view's rows, which ExpectResultsAsScript held against the script.
    void ReadResults() {
        CRMView* view = Results().CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(nullptr, view);
        ViewWatcher board;
        board.Attach(view);
        PumpUntil([&] { return view->IsWaitingForData() == 0 && view->GetRows().size() == kCompetitors; },
                  "the results did not arrive");
        for (const CRMViewRow* row : view->GetRows()) {
            auto text = [&](const char* key) { return view->CellFind(row, key)->GetText(); };
            m_results.push_back({text("lgHeader_Pos"), text("lgHeader_No"), text("lgHeader_Name"),
                                 text("lgHeader_Laps"), text("lgHeader_TotalTm"), text("lgHeader_BestTm"),
                                 text("lgHeader_Diff")});
        }
        board.Detach(view, 1);
    }

    DWORD MakeMerge(const std::string& name, int sort, const std::vector<DWORD>& more = {}) {
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName(name);
        info.SetSortType(sort);
        EXPECT_NE(info.AddMergeItem(m_runId), nullptr);
        for (DWORD run : more)
            EXPECT_NE(info.AddMergeItem(run), nullptr);
        info.CreateMerge(true);
        CMerge* merge = nullptr;
        PumpUntil(
            [&] {
                for (merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
                    if (merge->GetName() == name)
                        return (merge->GetFlags() & kMergeFlagCalculate) == 0 &&
                               (merge->GetFlags() & kMergeFlagEditorClears) != 0;
                return false;
            },
            "the merge " + name + " was not calculated");
        return merge != nullptr ? merge->GetID() : QRV_NO_ID;
    }

    // A run of the meeting without passings, another source of a merge.
    DWORD MakeRun(const std::string& name) {
        CModifyRun* newRun = Results().RunGetNew();
        newRun->SetName(name);
        newRun->SetEventID(m_eventId);
        newRun->SetRunType(kRunTypeRace);
        Results().Synchronize();
        PumpUntil([&] { return FindRun(name) != nullptr; }, "the run " + name + " did not come back");
        return FindRun(name)->GetID();
    }

    // The race merge's first source column as the merge's own list shows it: each competitor's
    // laps and time in the run ("5 [38.669]"), and the column's caption.
    void ReadMergeRuns(DWORD merge) {
        CRMView* view = Results().CreateView("lgView_MergeResults", 0, CParameters("UniqueID", merge), 0);
        ASSERT_NE(nullptr, view);
        ViewWatcher board;
        board.Attach(view);
        PumpUntil([&] { return view->IsWaitingForData() == 0 && view->GetRows().size() == kCompetitors; },
                  "the merged results did not arrive");
        const int column = view->ColumnFind("lgHeader_RunName1");
        ASSERT_GE(column, 0);
        m_mergeRunCaption = view->ColumnGetAt(static_cast<DWORD>(column))->GetCaption();
        for (const CRMViewRow* row : view->GetRows())
            m_mergeRuns[view->CellFind(row, "lgHeader_Name")->GetText()] =
                view->CellFind(row, "lgHeader_RunName1")->GetText();
        board.Detach(view, 1);
    }

    // A run whose grid the creator makes from the race's result.
    DWORD MakeGrid() {
        CModifyRun* newRun = Results().RunGetNew();
        newRun->SetName("Grid Final");
        newRun->SetEventID(m_eventId);
        newRun->SetRunType(kRunTypeRace);
        Results().Synchronize();
        PumpUntil([&] { return FindRun("Grid Final") != nullptr; }, "the grid run did not come back");
        const DWORD gridRun = FindRun("Grid Final")->GetID();
        CStartingGridCreator creator;
        creator.m_method = CStartingGridCreator::kMethodResult;
        creator.SetSourceID(m_runId);
        creator.Initialize(&Results());
        creator.SetDestinationRunID(gridRun);
        creator.CreateStartingGrid();
        PumpUntil(
            [&] {
                int placed = 0;
                for (CBaseCompetitor* c = Results().CompetitorGetHead(gridRun); c != nullptr;
                     c = Results().CompetitorGetNext(gridRun))
                    placed += c->GetStartPosition() != 0 ? 1 : 0;
                return creator.IsGridCreated() && placed == kCompetitors;
            },
            "the grid did not come back");
        // The operator's note on the pole sitter, as the grid editor keeps it.
        for (CBaseCompetitor* c = Results().CompetitorGetHead(gridRun); c != nullptr;
             c = Results().CompetitorGetNext(gridRun))
            if (c->GetStartPosition() == 1)
                Results().CompetitorGetModify(gridRun, c->GetID())->SetAddData(8, "Pole sitter");
        Results().Synchronize();
        PumpUntil(
            [&] {
                for (CBaseCompetitor* c = Results().CompetitorGetHead(gridRun); c != nullptr;
                     c = Results().CompetitorGetNext(gridRun))
                    if (c->GetAdditionalField(8) == "Pole sitter")
                        return true;
                return false;
            },
            "the grid comment did not come back");
        for (CBaseCompetitor* c = Results().CompetitorGetHead(gridRun); c != nullptr;
             c = Results().CompetitorGetNext(gridRun))
            m_grid[c->GetStartPosition()] =
                SResult{c->GetAdditionalField(8), c->GetNumber(), c->GetLastName(), "", "", ""};
        return gridRun;
    }

    // The request for the report on the paper, printed into a PDF.
    CPrintJob Job(const std::string& file, DWORD subject, std::int16_t paper, const std::string& pdf) {
        CPrintJob job;
        job.templateName = file;
        job.parameters = CParameters("UniqueID", subject);
        // As the print dialog asks: qualifying reports sorted on the best lap, race reports on laps.
        const bool qualify = file.find("Qualify") != std::string::npos;
        if (file.find("Merge") == std::string::npos && (qualify || file.find("Race") != std::string::npos))
            job.parameters.Add("SortType", qualify ? 1 : 0);
        if (file == "ResultsOfLap.pmt")
            job.parameters.Add("LeadLap", kLaps);
        job.printerName = "PDF";
        job.printerSettings = SPrinterSettings{"PDF", paper, CPaper::kPortrait, 1, pdf};
        return job;
    }

    // Prints the report on the paper into a PDF, with or without a default printer on the
    // computer, and gives the PDF's path.
    QString Print(const std::string& file, DWORD subject, std::int16_t paper, bool printer) {
        const std::string name = std::string(paper == CPaper::kA4 ? "A4" : "Letter") + "_" + file +
                                 (printer ? "_printer" : "") + ".pdf";
        const std::string pdf = m_pdfs.filePath(QString::fromStdString(name)).toStdString();
        m_printers.present = printer;
        const std::size_t told = m_prompter.told.size();
        m_preview.Print(Job(file, subject, paper, pdf), 0);
        Settle();
        EXPECT_EQ(CPrintFlow::EState::kDone, m_preview.GetFlow().GetState())
            << (m_prompter.told.size() > told ? m_prompter.told.back() : std::string());
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            fs::copy_file(pdf, fs::path(shots) / ("report_" + name), fs::copy_options::overwrite_existing);
        return QString::fromStdString(pdf);
    }

    // The sheets of the PDF: the paper and orientation of the template, every word on the sheet,
    // the header at the top and the footer at the foot (a landscape page drawn on an upright
    // sheet put both elsewhere), the page number below everything else, right-aligned with the
    // report and inside the margins the shipped templates keep (34 layout units, 30 points), and
    // the report's title, as printed on the first page, as the PDF's title. A page that holds only
    // a narrow table (a legend's last source) is `narrowLast`: its number stays right-aligned with
    // the report, further right than its words.
    void CheckSheets(const QString& pdf, const SReport& report, std::int16_t paper,
                     const std::string& firstPage, bool narrowLast = false) {
        // A4 is 210 × 297 mm, Letter 8.5 × 11 inches.
        double width = paper == CPaper::kA4 ? 595.3 : 612;
        double height = paper == CPaper::kA4 ? 841.9 : 792;
        if (report.landscape)
            std::swap(width, height);
        const std::string pageLabel = CProgramContext::Translate("lgLabel_Page");
        const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(pdf);
        for (std::size_t index = 0; index < sheets.size(); ++index) {
            SCOPED_TRACE("sheet " + std::to_string(index + 1));
            const pdfpages::SPageWords& sheet = sheets[index];
            EXPECT_NEAR(width, sheet.width, 1.0);
            EXPECT_NEAR(height, sheet.height, 1.0);
            const std::string pageNumber = std::to_string(index + 1) + "/" + std::to_string(sheets.size());
            const pdfpages::SWord* number = nullptr;
            double top = sheet.height, bottom = 0, right = 0;
            for (const pdfpages::SWord& word : sheet.words) {
                // Nothing within 5 mm of the sheet's edge, where most printers cannot print.
                EXPECT_TRUE(word.xMin >= kEdge && word.yMin >= kEdge && word.xMax <= sheet.width - kEdge &&
                            word.yMax <= sheet.height - kEdge)
                    << "\"" << word.text << "\" at " << word.xMin << ", " << word.yMin << " to " << word.xMax
                    << ", " << word.yMax;
                if (word.text == pageNumber && number == nullptr) {
                    number = &word;
                } else if (word.text != pageLabel) {
                    top = std::min(top, word.yMin);
                    bottom = std::max(bottom, word.yMax);
                    right = std::max(right, word.xMax);
                }
            }
            ASSERT_NE(nullptr, number) << pageNumber;
            EXPECT_LT(top, 60.0);
            EXPECT_GT(bottom, sheet.height - 60);
            EXPECT_GE(number->yMin, bottom);
            EXPECT_LE(number->yMax, sheet.height - kEdge);
            // Table cells keep a few points between their text and the column's edge.
            if (!narrowLast || index + 1 < sheets.size()) {
                EXPECT_NEAR(right, number->xMax, 8.0);
            }
            EXPECT_LE(number->xMax, sheet.width - 28);
        }
        const std::string title = pdfpages::Title(pdf);
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(std::string::npos, title.find('\\')) << title;
        EXPECT_NE(std::string::npos, firstPage.find(title)) << title << "\n" << firstPage;
    }

    // The tables of laps side by side on each sheet (a table and its continuation copies), each
    // told by its "Diff" caption: every one holds rows, and its first row is a competitor's label,
    // "(number) name", whether its block begins there or goes on from the column before.
    static void CheckLapColumns(const QString& pdf) {
        const std::vector<pdfpages::SPageWords> sheets = pdfpages::PageWords(pdf);
        for (std::size_t index = 0; index < sheets.size(); ++index) {
            std::vector<pdfpages::SWord> words = sheets[index].words;
            std::sort(words.begin(), words.end(),
                      [](const pdfpages::SWord& a, const pdfpages::SWord& b) { return a.xMin < b.xMin; });
            std::vector<const pdfpages::SWord*> diffs;
            for (const pdfpages::SWord& word : words)
                if (word.text == "Diff")
                    diffs.push_back(&word);
            ASSERT_FALSE(diffs.empty()) << "sheet " << index + 1;
            // The header band: the captions, some of them on two lines, around "Diff".
            std::vector<const pdfpages::SWord*> header;
            double headerBottom = 0;
            for (const pdfpages::SWord& word : words)
                if (word.yMin > diffs[0]->yMin - 12 && word.yMin < diffs[0]->yMax + 4) {
                    header.push_back(&word);
                    headerBottom = std::max(headerBottom, word.yMax);
                }
            // A table begins right of the last caption before the first "Lap" caption right of
            // the "Diff" of the one before (its values end left of its captions).
            std::vector<double> starts = {0};
            for (std::size_t d = 0; d + 1 < diffs.size(); ++d) {
                auto lap = std::find_if(header.begin(), header.end(), [&](const pdfpages::SWord* word) {
                    return word->text == "Lap" && word->xMin > diffs[d]->xMax;
                });
                ASSERT_NE(header.end(), lap) << "sheet " << index + 1;
                ASSERT_NE(header.begin(), lap);
                starts.push_back((*(lap - 1))->xMax + 0.5);
            }
            starts.push_back(sheets[index].width);
            double footer = sheets[index].height;
            for (const pdfpages::SWord& word : words)
                if (word.text == "Printed")
                    footer = std::min(footer, word.yMin);
            for (std::size_t table = 0; table < diffs.size(); ++table) {
                SCOPED_TRACE("sheet " + std::to_string(index + 1) + ", table " + std::to_string(table + 1));
                std::vector<const pdfpages::SWord*> body;
                for (const pdfpages::SWord& word : words)
                    if (word.yMin > headerBottom && word.yMax < footer && word.xMin >= starts[table] &&
                        word.xMin < starts[table + 1])
                        body.push_back(&word);
                ASSERT_FALSE(body.empty()) << "a table head without rows";
                double top = footer;
                for (const pdfpages::SWord* word : body)
                    top = std::min(top, word->yMin);
                // The leftmost word of the top line (body is ordered left to right).
                const pdfpages::SWord* first =
                    *std::find_if(body.begin(), body.end(),
                                  [&](const pdfpages::SWord* word) { return word->yMin < top + 1; });
                EXPECT_EQ('(', first->text.front()) << "the first row shows \"" << first->text << "\"";
            }
        }
    }

    const SimCompetitor& Competitor(const std::string& number) {
        for (const SimCompetitor& competitor : m_race.competitors)
            if (competitor.number == number)
                return competitor;
        ADD_FAILURE() << "no competitor " << number;
        return m_race.competitors.front();
    }

    void CheckBody(EBody body, const std::string& all) {
        switch (body) {
            case EBody::kRaceResults:
            case EBody::kBestLaps:
                for (const SResult& result : m_results) {
                    SCOPED_TRACE(result.name);
                    const std::vector<std::string> lines = LinesWith(all, " " + result.name + " ");
                    ASSERT_EQ(1u, lines.size()) << all;
                    const std::vector<std::string> words = Words(lines[0]);
                    EXPECT_TRUE(HasWord(words, result.number)) << lines[0];
                    EXPECT_TRUE(HasWord(words, result.bestTime)) << lines[0];
                    if (body == EBody::kBestLaps) {
                        int place = 1;
                        for (const SResult& other : m_results)
                            place += Milliseconds(other.bestTime) < Milliseconds(result.bestTime) ? 1 : 0;
                        EXPECT_EQ(std::to_string(place), words.front()) << lines[0];
                    } else {
                        EXPECT_EQ(result.position, words.front()) << lines[0];
                        EXPECT_TRUE(HasWord(words, result.laps)) << lines[0];
                        EXPECT_TRUE(HasWord(words, result.totalTime)) << lines[0];
                    }
                }
                break;
            case EBody::kNames:
                for (const SimCompetitor& competitor : m_race.competitors)
                    EXPECT_EQ(1u, LinesWith(all, competitor.lastName).size()) << competitor.lastName << "\n"
                                                                              << all;
                break;
            case EBody::kMergedRace: {
                // One run merged: each car's Diff is the run's own, also for lapped cars.
                int lapped = 0;
                for (const SResult& result : m_results) {
                    SCOPED_TRACE(result.name);
                    const std::vector<std::string> lines = LinesWith(all, " " + result.name + " ");
                    ASSERT_EQ(1u, lines.size()) << all;
                    EXPECT_EQ(result.position, Words(lines[0]).front()) << lines[0];
                    if (!result.diff.empty()) {
                        EXPECT_NE(std::string::npos, lines[0].find(" " + result.diff + " ")) << lines[0];
                    }
                    // The run's own laps and time, as the merge's list shows them.
                    const std::vector<std::string> run = Words(m_mergeRuns[result.name]);
                    const std::vector<std::string> words = Words(lines[0]);
                    EXPECT_FALSE(run.empty());
                    EXPECT_NE(words.end(), std::search(words.begin(), words.end(), run.begin(), run.end()))
                        << m_mergeRuns[result.name] << "\n"
                        << lines[0];
                    lapped += result.diff.find("Lap") != std::string::npos ? 1 : 0;
                }
                EXPECT_GT(lapped, 0) << "the race has no lapped car to show";
                EXPECT_FALSE(m_mergeRunCaption.empty());
                EXPECT_NE(std::string::npos, all.find(m_mergeRunCaption)) << m_mergeRunCaption << "\n" << all;
                break;
            }
            case EBody::kLapGroups:
                // A competitor's label opens its block and again every column it goes on in.
                for (const SResult& result : m_results) {
                    EXPECT_FALSE(LinesWith(all, "(" + result.number + ") " + result.name).empty())
                        << result.name << "\n"
                        << all;
                    EXPECT_FALSE(LinesWith(all, result.bestTime).empty()) << result.bestTime;
                }
                break;
            case EBody::kLapchart:
                for (const SimCompetitor& competitor : m_race.competitors)
                    EXPECT_NE(std::string::npos,
                              all.find(competitor.lastName + " (" + competitor.number + ")"))
                        << competitor.lastName << "\n"
                        << all;
                break;
            case EBody::kGrid:
                for (const SResult& result : m_results)
                    EXPECT_NE(std::string::npos, all.find("[" + result.number + "] " + result.name))
                        << result.name << "\n"
                        << all;
                break;
            case EBody::kGridNumbers:
                for (const SResult& result : m_results)
                    EXPECT_TRUE(HasWord(Words(all), result.number) ||
                                HasWord(Words(all), "[" + result.number + "]"))
                        << result.number << "\n"
                        << all;
                break;
            case EBody::kGridList: {
                // In grid order, each line with its place, number and the grid's comment.
                std::size_t previous = 0;
                for (const auto& [place, result] : m_grid) {
                    SCOPED_TRACE(result.name);
                    const std::vector<std::string> lines = LinesWith(all, " " + result.name);
                    ASSERT_EQ(1u, lines.size()) << all;
                    const std::vector<std::string> words = Words(lines[0]);
                    ASSERT_GE(words.size(), 3u) << lines[0];
                    EXPECT_EQ(std::to_string(place), words[0]) << lines[0];
                    EXPECT_EQ(result.number, words[1]) << lines[0];
                    const std::size_t at = all.find(lines[0]);
                    EXPECT_GT(at, previous) << "place " << place << " printed before the place ahead of it";
                    previous = at;
                    if (!result.position.empty()) {
                        EXPECT_NE(std::string::npos, lines[0].find(result.position)) << lines[0];
                    }
                }
                EXPECT_EQ(1u, LinesWith(all, "Pole sitter").size()) << all;
                break;
            }
            case EBody::kSchedule:
                EXPECT_FALSE(LinesWith(all, "Grid Final").empty()) << all;
                EXPECT_GE(LinesWith(all, "Final").size(), 2u) << all;
                break;
            case EBody::kFrameOnly:
                break;
        }
    }

    std::vector<SResult> m_results;
    // The race merge's first source column: by competitor, and its caption.
    std::map<std::string, std::string> m_mergeRuns;
    std::string m_mergeRunCaption;
    // The grid run's competitors by their grid place.
    std::map<int, SResult> m_grid;
};

TEST_F(ShippedReportsRaceTest, EveryShippedReportPrintsTheRaceOnA4AndLetter) {
    ASSERT_NO_FATAL_FAILURE(Race());
    ASSERT_NO_FATAL_FAILURE(ReadResults());
    const DWORD gridRun = MakeGrid();
    // The points merge has two sources: one legend above one result list, also on a landscape page.
    const DWORD raceMerge = MakeMerge("Overall Race", CMergeInfo::kSortRace);
    ASSERT_NO_FATAL_FAILURE(ReadMergeRuns(raceMerge));
    const std::map<ESubject, DWORD> subjects = {
        {ESubject::kRun, m_runId},
        {ESubject::kGridRun, gridRun},
        {ESubject::kEvent, m_eventId},
        {ESubject::kDatabase, 0x80000000},
        {ESubject::kRaceMerge, raceMerge},
        {ESubject::kPracticeMerge, MakeMerge("Overall Practice", CMergeInfo::kSortPractice)},
        {ESubject::kPointsMerge, MakeMerge("Overall Points", CMergeInfo::kSortPoints, {gridRun})},
    };
    const std::string pageLabel = CProgramContext::Translate("lgLabel_Page");
    for (const bool printer : {false, true}) {
        for (std::int16_t paper : {CPaper::kA4, CPaper::kLetter}) {
            for (const SReport& report : kReports) {
                SCOPED_TRACE(std::string(report.file) + (paper == CPaper::kA4 ? " on A4" : " on Letter") +
                             (printer ? " with a printer" : " without a printer"));
                const std::size_t told = m_prompter.told.size();
                const QString pdf = Print(report.file, subjects.at(report.subject), paper, printer);
                // Every value fits: nothing is said before printing.
                EXPECT_EQ(told, m_prompter.told.size()) << m_prompter.told.back();
                const std::vector<std::string> pages = pdfpages::PageTexts(pdf);
                ASSERT_FALSE(pages.empty());
                CheckSheets(pdf, report, paper, pages.front());
                std::string all;
                for (std::size_t page = 0; page < pages.size(); ++page) {
                    SCOPED_TRACE("page " + std::to_string(page + 1));
                    const std::string& text = pages[page];
                    EXPECT_NE(std::string::npos, text.find(pageLabel + " " + std::to_string(page + 1) + "/" +
                                                           std::to_string(pages.size())))
                        << text;
                    if (report.subject != ESubject::kDatabase) {
                        EXPECT_NE(std::string::npos, text.find("Simulated Meeting")) << text;
                    }
                    // Titles and column headers are the language's texts, never their keys.
                    EXPECT_EQ(std::string::npos, text.find("lg")) << text;
                    all += text;
                }
                CheckBody(report.body, all);
                if (report.body == EBody::kLapGroups)
                    CheckLapColumns(pdf);
                // A merge's legend names each of its sources once, on the first page.
                if (report.subject == ESubject::kPointsMerge) {
                    EXPECT_EQ(1, pdfpages::Pages(pdf));
                    // "Final" is also the end of "Grid Final".
                    EXPECT_EQ(1u, LinesWith(all, "Grid Final").size()) << all;
                    EXPECT_EQ(2u, LinesWith(all, "Final").size()) << all;
                }
            }
        }
    }

    // The preview of a landscape report without a printer shows a landscape page.
    m_printers.present = false;
    m_preview.Print(
        Job("RaceLandscape.pmt", m_runId, CPaper::kLetter, m_pdfs.filePath("shown.pdf").toStdString()), 1);
    ASSERT_NO_FATAL_FAILURE(Settle());
    CPrintPreviewDialog& preview = m_preview.GetDialog();
    ASSERT_TRUE(preview.isVisible());
    const CPaper& shown = preview.Window().GetWorkspace()->GetPaper();
    EXPECT_EQ(CPaper::kLetter, shown.GetPaperCode());
    EXPECT_EQ(QSize(900, 697), shown.GetScreenSize());
    preview.resize(1100, 900);
    QCoreApplication::processEvents();
    printtest::SaveShot(preview.grab().toImage(), "print_preview_letter_landscape.png");
    preview.CancelButton()->click();
    EXPECT_FALSE(preview.isVisible());
}

// A name longer than the sheet holds beside the other columns' values: the operator is told
// before it prints shortened, the message naming the column, and the report prints as the
// template lays it out.
TEST_F(ShippedReportsRaceTest, AValueTheSheetCannotHoldIsSaidBeforeItPrintsShortened) {
    ASSERT_NO_FATAL_FAILURE(Race());
    const std::string longName =
        "Hohenstein-Wartenberg-Schaumburg-Lippe-Sigmaringen-Hechingen-Leuchtenberg-Falkenstein";
    const SimCompetitor& renamed = m_race.competitors.at(2);
    Results()
        .CompetitorGetModify(m_runId, Results().CompetitorFindOnTx(m_runId, renamed.transponder))
        ->SetLastName(longName);
    Results().Synchronize();
    PumpUntil(
        [&] {
            for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
                 c = Results().CompetitorGetNext(m_runId))
                if (c->GetLastName() == longName)
                    return true;
            return false;
        },
        "the long name did not come back");
    m_printers.present = false;
    const std::size_t told = m_prompter.told.size();
    const QString pdf = Print("Race.pmt", m_runId, CPaper::kA4, false);
    ASSERT_EQ(told + 1, m_prompter.told.size());
    EXPECT_EQ(CProgramContext::Translate("lgMsgWarning_Values_Cut_On_Paper", std::string("Name")),
              m_prompter.told.back());
    const std::vector<std::string> pages = pdfpages::PageTexts(pdf);
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ(std::string::npos, pages[0].find(longName)) << pages[0];
    EXPECT_NE(std::string::npos, pages[0].find("Hohenstein")) << pages[0];
}

// Merges of two and of five sources, with a car numbered 101 and a long name: the legend names
// every source once, in two blocks beside each other, so that the merge prints on one sheet; each
// competitor is listed once, with a column for each source as the merge's own list shows it; no
// number is cut and the long name prints whole beside the source columns' spare room, upright and
// landscape, for the race, practice and points merges, on both papers.
TEST_F(ShippedReportsRaceTest, MergesOfTwoAndFiveSourcesPrintOneSheetWithTheirSourcesAndNumbersWhole) {
    ASSERT_NO_FATAL_FAILURE(Race());
    const std::string longName = "von Hohenstein-Wartenberg";
    {
        const SimCompetitor& renamed = m_race.competitors.at(1);
        CModifyCompetitor* competitor = Results().CompetitorGetModify(
            m_runId, Results().CompetitorFindOnTx(m_runId, renamed.transponder));
        competitor->SetNumber("101");
        competitor->SetLastName(longName);
        Results().Synchronize();
        PumpUntil(
            [&] {
                for (CBaseCompetitor* c = Results().CompetitorGetHead(m_runId); c != nullptr;
                     c = Results().CompetitorGetNext(m_runId))
                    if (c->GetNumber() == "101" && c->GetLastName() == longName)
                        return true;
                return false;
            },
            "the new number and name did not come back");
    }
    ASSERT_NO_FATAL_FAILURE(ReadResults());
    std::vector<DWORD> more;
    const std::vector<std::string> heats = {"Heat Two", "Heat Three", "Heat Four", "Heat Five"};
    for (const std::string& heat : heats)
        more.push_back(MakeRun(heat));
    struct SMerge {
        ESubject subject;
        DWORD id;
        int sources;
    };
    const SMerge merges[] = {
        {ESubject::kRaceMerge, MakeMerge("Two Race", CMergeInfo::kSortRace, {more[0]}), 2},
        {ESubject::kRaceMerge, MakeMerge("Five Race", CMergeInfo::kSortRace, more), 5},
        {ESubject::kPracticeMerge, MakeMerge("Five Practice", CMergeInfo::kSortPractice, more), 5},
        {ESubject::kPointsMerge, MakeMerge("Five Points", CMergeInfo::kSortPoints, more), 5},
    };
    m_printers.present = false;
    for (std::int16_t paper : {CPaper::kA4, CPaper::kLetter}) {
        for (const SReport& report : kReports) {
            for (const SMerge& merge : merges) {
                if (merge.subject != report.subject)
                    continue;
                SCOPED_TRACE(std::string(report.file) + (paper == CPaper::kA4 ? " on A4, " : " on Letter, ") +
                             std::to_string(merge.sources) + " sources");
                const QString pdf = Print(report.file, merge.id, paper, false);
                if (const char* shots = std::getenv("TARVEX_SHOTS"))
                    fs::copy_file(
                        pdf.toStdString(),
                        fs::path(shots) / ("merge_" + std::to_string(merge.sources) + "_" +
                                           (paper == CPaper::kA4 ? "A4_" : "Letter_") + report.file + ".pdf"),
                        fs::copy_options::overwrite_existing);
                const std::vector<std::string> pages = pdfpages::PageTexts(pdf);
                ASSERT_EQ(1u, pages.size()) << "the legend and the list on one sheet";
                CheckSheets(pdf, report, paper, pages.front());
                const std::string& all = pages[0];
                for (int i = 0; i + 1 < merge.sources; ++i)
                    EXPECT_EQ(1u, LinesWith(all, heats[static_cast<std::size_t>(i)]).size())
                        << heats[static_cast<std::size_t>(i)] << "\n"
                        << all;
                // Each competitor once, and every name whole: the columns half empty beside it
                // give it their room.
                for (const SResult& result : m_results) {
                    const std::string name = " " + result.name + " ";
                    EXPECT_EQ(1u, LinesWith(all, name).size()) << name << "\n" << all;
                }
                // A column for each source, "R1." to "R5.", as the legend names them: each such
                // word twice, in the legend and over its column.
                const std::vector<std::string> words = Words(all);
                for (int i = 1; i <= 5; ++i) {
                    const std::string label = "R" + std::to_string(i) + ".";
                    EXPECT_EQ(i <= merge.sources ? 2 : 0, std::count(words.begin(), words.end(), label))
                        << label << "\n"
                        << all;
                }
                for (const pdfpages::SPageWords& sheet : pdfpages::PageWords(pdf))
                    for (const pdfpages::SWord& word : sheet.words)
                        if (!word.text.empty() &&
                            std::isdigit(static_cast<unsigned char>(word.text.front())) != 0) {
                            EXPECT_EQ(std::string::npos, word.text.find("\u2026"))
                                << "a number cut: " << word.text;
                        }
                EXPECT_EQ(1u, LinesWith(all, " 101 ").size()) << all;
                EXPECT_EQ(1u, LinesWith(all, longName).size()) << all;
                for (const pdfpages::SPageWords& sheet : pdfpages::PageWords(pdf))
                    for (const pdfpages::SWord& word : sheet.words)
                        EXPECT_EQ(std::string::npos, word.text.find("\u2026")) << "a text cut: " << word.text;
            }
        }
    }
}

// The race of the German results officer: the timing server in the shipped German, as the
// operator chose it, and the console with it.
class ShippedReportsGermanRaceTest : public ShippedReportsRaceTest {
protected:
    std::string DecoderUDPLines() const override {
        return ShippedReportsRaceTest::DecoderUDPLines() + "[System]\r\nLanguage=7\r\n";
    }
    void SetUp() override {
        fs::create_directories(Home() / "Languages");
        fs::copy_file(platform::GetExecutableFolder() / "Languages" / "Deutsch.lang",
                      Home() / "Languages" / "Deutsch.lang", fs::copy_options::overwrite_existing);
        ShippedReportsRaceTest::SetUp();
    }
};

// On paper in German: every caption and word of the frame German, every name whole, the print's
// date and the run's start in the German form (30.12.2026) on the 24-hour clock, the track's
// length with the decimal comma the console shows it with, and the default track by the name the
// console gives it, for the race and for a race and a points merge of it.
TEST_F(ShippedReportsGermanRaceTest, TheRaceAndItsMergesPrintInGerman) {
    ASSERT_NO_FATAL_FAILURE(Race());
    ASSERT_EQ(CPackage::GetProgramPackage()->GetCurrentLanguageId(), 7u) << "the console follows its server";
    ASSERT_NO_FATAL_FAILURE(ReadResults());
    const DWORD raceMerge = MakeMerge("Overall Race", CMergeInfo::kSortRace);
    const DWORD pointsMerge = MakeMerge("Overall Points", CMergeInfo::kSortPoints, {MakeRun("Heat Two")});
    m_printers.present = false;
    const std::regex printed(
        "Gedruckt [0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    struct SPrint {
        const char* file;
        DWORD subject;
        std::vector<std::string> captions;
    };
    const SPrint prints[] = {
        {"Race.pmt",
         m_runId,
         {"Rennergebnisse", "Nr.", "Klasse", "Runden", "Gesamtzeit", "Differenz", "Abstand", "Beste Zeit",
          "Boxenstopps", "Rennen", "01.01.1970 00:00"}},
        {"MergeRace.PMT",
         raceMerge,
         {"Zusammengefasste Ergebnisse", "Nr.", "Klasse", "Runden", "Gesamtzeit", "Differenz", "Abstand"}},
        {"MergePoints.PMT", pointsMerge, {"Zusammengefasste Ergebnisse", "Punkte", "gesamt", "Klasse"}},
    };
    for (const SPrint& print : prints) {
        SCOPED_TRACE(print.file);
        const QString pdf = Print(print.file, print.subject, CPaper::kA4, false);
        if (const char* shots = std::getenv("TARVEX_SHOTS"))
            fs::copy_file(pdf.toStdString(), fs::path(shots) / (std::string("german_") + print.file + ".pdf"),
                          fs::copy_options::overwrite_existing);
        const std::vector<std::string> pages = pdfpages::PageTexts(pdf);
        ASSERT_EQ(pages.size(), 1u);
        const std::string& all = pages[0];
        for (const std::string& caption : print.captions)
            EXPECT_NE(all.find(caption), std::string::npos) << caption << "\n" << all;
        EXPECT_NE(all.find("Standard-Streckeneinstellungen 0,000"), std::string::npos) << all;
        EXPECT_TRUE(std::regex_search(all, printed)) << all;
        EXPECT_NE(all.find("Seite 1/1"), std::string::npos) << all;
        // No English word of the frame or the captions, no key, no internal name.
        const std::vector<std::string> words = Words(all);
        for (const char* english :
             {"Printed", "Page", "Laps", "Class", "Total", "Best", "Gap", "Pos.", "Track"})
            EXPECT_FALSE(HasWord(words, english)) << english << "\n" << all;
        EXPECT_EQ(all.find("Def@ult"), std::string::npos) << all;
        EXPECT_EQ(all.find("lg"), std::string::npos) << all;
        for (const SResult& result : m_results)
            EXPECT_EQ(LinesWith(all, " " + result.name + " ").size(), 1u) << result.name << "\n" << all;
        for (const pdfpages::SPageWords& sheet : pdfpages::PageWords(pdf))
            for (const pdfpages::SWord& word : sheet.words)
                EXPECT_EQ(word.text.find("\u2026"), std::string::npos) << "a text cut: " << word.text;
    }
}

}  // namespace shippedreports_test
