// End to end on a real timing server: the simulated decoder plays a race, the operator adds an
// announcement and a starting-grid header, and a run row of this process's console reads the run
// from the server's views. Its cells, put into a package, prepared for transport and read back
// by the package's own decoder in Python, are the views as they stood when the row was finished,
// written out here from the views themselves.
#include <gtest/gtest.h>

#include <cinttypes>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "console/merges/model/MergeInfo.h"
#include "console/upload/model/EventTables.h"
#include "console/upload/model/MergeRow.h"
#include "console/upload/model/PackageRow.h"
#include "console/upload/model/RunRow.h"
#include "console/upload/model/Upload.h"
#include "console/upload/model/UploadCipher.h"
#include "console/upload/model/Uploadblock.h"
#include "console/upload/model/tests/UploadTestSupport.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "datamodel/Merge.h"
#include "platform/tests/TempFolder.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace uploadrace_test {

using namespace simrace;

// A table as the decoder prints it.
struct Tree;
// Holds either a printed value or a nested table; when the table is set, Print ignores the value.
// The shared pointer works here although Tree is only declared so far, and it keeps copying cheap
// when rows are built from braced lists.
struct Cell {
    std::string value;
    std::shared_ptr<Tree> table;
};
// A row needs a cell for each column, in the same order: Print goes through the columns and takes
// the cells by position.
struct Tree {
    std::vector<std::pair<int, std::string>> columns;
    std::vector<std::vector<Cell>> rows;
};

// The layout has to match the decoder's output to the letter, since the tests compare whole texts.
// One step of indent is two spaces. At indent 0 the table line starts at the margin, a row at 2
// spaces and a cell at 4; a nested table is printed at indent 3, so it starts at 6, two to the
// right of its name.
std::string Print(const Tree& tree, int indent) {
    const std::string pad(2 * static_cast<size_t>(indent), ' ');
    std::string text = pad + "table " + std::to_string(tree.columns.size()) + " columns " +
                       std::to_string(tree.rows.size()) + " rows\n";
    for (const auto& [code, name] : tree.columns)
        text += pad + "  column " + std::to_string(code) + " " + name + "\n";
    for (size_t row = 0; row < tree.rows.size(); ++row) {
        text += pad + "  row " + std::to_string(row + 1) + "\n";
        for (size_t i = 0; i < tree.columns.size(); ++i) {
            // The checked access throws when a row is shorter than the column list, so a mistake
            // in an expected table ends the test and does not read past the row.
            const Cell& cell = tree.rows[row].at(i);
            if (cell.table != nullptr)
                text += pad + "    " + tree.columns[i].second + " =\n" + Print(*cell.table, indent + 3);
            else
                text += pad + "    " + tree.columns[i].second + " = " + cell.value + "\n";
        }
    }
    return text;
}

// Turns the cell type of a view into the column code of the package, by position: type 1 gives 3
// and type 3, a text, gives 5. The value 100 passes through because it lies outside the array;
// other types must be from 0 to 8.
int Code(BYTE type) {
    static const int codes[] = {2, 3, 4, 5, 6, 12, 7, 8, 10};
    return type == 100 ? 100 : codes[type];
}
// Searching backwards from position 0 can match only at the start, so this tests for the prefix.
// It is 9 characters long: "lgHeader_Diff" becomes "Diff", and a name without it stays whole.
std::string Stripped(const std::string& name) {
    return name.rfind("lgHeader_", 0) == 0 ? name.substr(9) : name;
}
// For unsigned columns. The choice between this and Signed shows in the text: a DWORD holding -1
// prints as 4294967295 here, while Signed prints -1 for the integer.
Cell Number(UINT64 value) {
    return {std::to_string(value), nullptr};
}
Cell Signed(INT64 value) {
    return {std::to_string(value), nullptr};
}
// The text is put between the quotes as it stands, line breaks included; the expected error report
// depends on that.
Cell Quoted(const std::string& text) {
    return {"\"" + text + "\"", nullptr};
}
Cell Table(Tree tree) {
    return {std::string(), std::make_shared<Tree>(std::move(tree))};
}

// What the package holds for a view cell.
Cell FromView(const CColumn& column, const CRMCell& cell, CRMComm& client) {
    // The cell type decides which getter holds the value: 1 is an integer, 2 a double, 3 a text, 4
    // and 5 are times, and 8 is a list of transponders. The remaining types are read as a DWORD.
    switch (column.GetCellType()) {
        case 1:
            return Signed(cell.GetInteger());
        case 2: {
            char text[40];
            // Seventeen significant digits identify a double exactly, so two values that differ in
            // the last bit do not print alike.
            std::snprintf(text, sizeof text, "%.17g", cell.GetDouble());
            return {text, nullptr};
        }
        case 3:
            return Quoted(cell.GetText());
        case 4:
        case 5:
            return Signed(cell.GetTime());
        // One view cell becomes a table of its own with a row per transponder. A transponder
        // without a translation keeps its row and gets an empty short number.
        case 8: {
            Tree list;
            list.columns = {{5, "Transponder"}, {5, "ShortNumber"}};
            for (DWORD transponder : cell.GetTransponders()) {
                const CBaseTxTranslation* translation = client.TxTranslationFind(transponder);
                list.rows.push_back({Quoted(TransponderToString(transponder)),
                                     Quoted(translation != nullptr ? translation->GetShortNumber() : "")});
            }
            return Table(std::move(list));
        }
        default:
            return Number(cell.GetDWord());
    }
}

// The run's 14 cells from the row's views, the run and the client's announcements.
Tree Expected(CRunRow& row, CRMComm& client) {
    // Builds the expected run from the getters of the views and the records, not through the
    // classes that write the package, so an error in the writing shows as a difference. The row's
    // four views must have their data when this is called.
    CRun* run = row.GetRun();
    CRMView* results = row.GetResultsView();
    CRMView* byClass = row.GetClassResultsView();
    CRMView* lapTimes = row.GetLapTimesView();
    CRMView* chart = row.GetLapchartView();
    // The package holds the run's date and the times of announcements less this correction, so it
    // is subtracted from both below.
    const INT64 correction = GetTimezoneCorrection();

    // The columns come in three parts, and the cells of each row are added in the same order: the
    // group as "Qualified", the columns of the results view, then seven fixed ones.
    Tree competitors;
    competitors.columns.push_back({2, "Qualified"});
    // A transponder column changes both code and name, because FromView turns its cells into
    // nested tables.
    for (const CColumn& column : results->GetColumns())
        competitors.columns.push_back(
            column.GetCellType() == 8
                ? std::pair<int, std::string>{100, "TableTransponder"}
                : std::pair<int, std::string>{Code(column.GetCellType()), Stripped(column.GetName())});
    // Their cells follow below in this order: two from the class view, the status, three
    // corrections and the table of laps.
    for (const auto& extra : std::vector<std::pair<int, std::string>>{{12, "DiffClass"},
                                                                      {12, "GapClass"},
                                                                      {2, "ExtraStatus"},
                                                                      {6, "PenaltyBestTm"},
                                                                      {6, "PenaltyTotalTm"},
                                                                      {3, "PenaltyLaps"},
                                                                      {100, "LapsTable"}})
        competitors.columns.push_back(extra);
    for (const CRMViewRow* shown : results->GetRows()) {
        std::vector<Cell> cells = {Number(shown->GetGroupID())};
        for (int i = 0; i < results->ColumnGetCount(); ++i)
            cells.push_back(
                FromView(results->GetColumns()[static_cast<size_t>(i)], *shown->GetCell(i), client));
        // The class view is searched by the same row id. A competitor without a row there gets 0
        // for both class columns.
        const CRMViewRow* inClass = byClass->RowFind(shown->GetRowID());
        for (const char* name : {"lgHeader_Diff", "lgHeader_Gap"})
            cells.push_back(inClass != nullptr ? Signed(byClass->CellFind(inClass, name)->GetTime())
                                               : Signed(0));
        // The row id of the results view is the competitor's id, which links the shown row to the
        // record with the corrections.
        const CBaseCompetitor* competitor = run->GetCompetitorContainer()->CompetitorFind(shown->GetRowID());
        // A fatal check cannot stand in a function that returns a value, so the failure is
        // recorded here and the empty tree returned below ends the work.
        EXPECT_NE(competitor, nullptr) << "every competitor of the race has a row";
        if (competitor == nullptr)
            return Tree();
        // The competitor's status is the position in this list: 0 gives 1, 4 gives 2, and both 1
        // and 3 give 3. A status of 6 or more gives 5, so the array is not read past its end.
        const DWORD status[] = {1, 3, 4, 3, 2, 4};
        cells.push_back(Number(competitor->GetStatus() < 6 ? status[competitor->GetStatus()] : 5));
        cells.push_back(Signed(competitor->GetBestLapTimeCorrection()));
        cells.push_back(Signed(competitor->GetTotalTimeCorrection()));
        cells.push_back(Signed(competitor->GetLapsCorrection()));
        // The lap times view lists the laps of the whole field together. The result id serves to
        // pick out those of one competitor and is then left out of both columns and cells, as it
        // would repeat the same number on each lap.
        Tree laps;
        for (const CColumn& column : lapTimes->GetColumns())
            if (column.GetName() != "lgHeader_ResultID")
                laps.columns.push_back({Code(column.GetCellType()), Stripped(column.GetName())});
        for (const CRMViewRow* lap : lapTimes->GetRows()) {
            // This takes the result id to be the first column of the lap times view.
            if (lap->GetCell(0)->GetDWord() != competitor->GetID())
                continue;
            std::vector<Cell> lapCells;
            for (int i = 0; i < lapTimes->ColumnGetCount(); ++i)
                if (lapTimes->GetColumns()[static_cast<size_t>(i)].GetName() != "lgHeader_ResultID")
                    lapCells.push_back(
                        FromView(lapTimes->GetColumns()[static_cast<size_t>(i)], *lap->GetCell(i), client));
            laps.rows.push_back(std::move(lapCells));
        }
        cells.push_back(Table(std::move(laps)));
        competitors.rows.push_back(std::move(cells));
    }

    Tree lapChart;
    for (const CColumn& column : chart->GetColumns())
        lapChart.columns.push_back({Code(column.GetCellType()), Stripped(column.GetName())});
    for (const CRMViewRow* shown : chart->GetRows()) {
        std::vector<Cell> cells;
        for (int i = 0; i < chart->ColumnGetCount(); ++i) {
            const CColumn& column = chart->GetColumns()[static_cast<size_t>(i)];
            // A column with "Res" in its name holds the row id of a result, not something to show.
            if (column.GetName().find("Res") == std::string::npos) {
                cells.push_back(FromView(column, *shown->GetCell(i), client));
                continue;
            }
            // The id is replaced by the first cell of the result it points to: if a chart cell
            // holds 12 and the result with row id 12 has 3 in its first cell, the package holds 3.
            // Where no result has the id, 65535 stands in its place.
            const CRMViewRow* result = results->RowFind(shown->GetCell(i)->GetDWord());
            cells.push_back(Number(result != nullptr ? result->GetCell(0)->GetDWord() : 65535));
        }
        lapChart.rows.push_back(std::move(cells));
    }

    Tree announcements;
    announcements.columns = {{2, "AnnouncementID"}, {5, "Text"}, {2, "Priority"}, {7, "Timestamp"}};
    // GetNext is given no position, so the client remembers where the walk stands; a second walk
    // over announcements inside this loop would disturb it.
    for (const CBaseAnnouncement* announcement = client.AnnouncementGetHead(run->GetID());
         announcement != nullptr; announcement = client.AnnouncementGetNext(run->GetID()))
        announcements.rows.push_back({Number(announcement->GetID()), Quoted(announcement->GetText()),
                                      Number(announcement->GetPriority()),
                                      Number(static_cast<DWORD>(announcement->GetTimestamp() - correction))});

    // The run's date has code 2 here, as in the table the first test opens for its single row. The
    // run table inside an event declares it with code 7, and the event test changes that one line.
    Tree table;
    table.columns = {{2, "RunID"},
                     {5, "RunName"},
                     {2, "RunDate"},
                     {2, "RunType"},
                     {2, "CountFirstPassing"},
                     {2, "CountDuringYellow"},
                     {2, "RaceDistance"},
                     {6, "RaceTime"},
                     {5, "NotQualifiedText"},
                     {5, "StartingGridHeader"},
                     {5, "StartingGridFooter"},
                     {100, "TableCompetitorResult"},
                     {100, "TableLapchart"},
                     {100, "TableAnnouncement"}};
    // One row with 14 cells in the order of the columns. The two flag bits become 0 or 1: flags of
    // 0x0C hold 0x08 but not 0x10, so CountFirstPassing is 1 and CountDuringYellow 0. The text for
    // those not qualified is the name of group 0 in the results view.
    table.rows.push_back(
        {Number(run->GetID()), Quoted(run->GetName()),
         Number(static_cast<DWORD>(run->GetDate() - correction)), Number(run->GetRunType()),
         Number((run->GetFlags() & 0x08) != 0 ? 1 : 0), Number((run->GetFlags() & 0x10) != 0 ? 1 : 0),
         Number(run->GetRaceLaps()), Signed(run->GetRaceTime()), Quoted(results->GroupFind(0)),
         Quoted(run->GetParameterString("StartingGridHeader")),
         Quoted(run->GetParameterString("StartingGridFooter")), Table(std::move(competitors)),
         Table(std::move(lapChart)), Table(std::move(announcements))});
    return table;
}

// The owner writes the expected tree at the moment it hears: the snapshot the row took.
class Owner : public CRunRowObserver {
public:
    // The client is kept by reference and must outlive this observer.
    explicit Owner(CRMComm& client) : m_client(client) {}
    // Called while messages are being pumped, so the views are printed before a later message can
    // change them.
    void RunRowFinished(CRunRow* row) override {
        ++calls;
        expected = Print(Expected(*row, m_client), 0);
    }
    // Lets the test check that the notice came once; a second one would replace the expected text.
    int calls = 0;
    std::string expected;

private:
    CRMComm& m_client;
};

// The merge's eight cells from its view, its record and the sources the test defined.
struct Source {
    // The flag isMerge is 0 for a run and 1 for a merge. A source that is gone from the data has
    // an empty name.
    DWORD id;
    DWORD isMerge;
    std::string name;
};
// Returns the cells of one row, not a table, so that a test can put several merges under one set
// of columns. The sources come from the test, not from the merge, and their order counts.
std::vector<Cell> ExpectedMerge(CMergeRow& row, CRMComm& client, const std::vector<Source>& sources) {
    CMerge* merge = row.GetMerge();
    CRMView* results = row.GetResultsView();
    Tree runs;
    runs.columns = {{2, "ID"}, {2, "IsMerge"}, {5, "Name"}};
    for (const Source& source : sources)
        runs.rows.push_back({Number(source.id), Number(source.isMerge), Quoted(source.name)});
    Tree merged;
    // Unlike a run, a merge gets no extra columns: its results are just those of the view.
    for (const CColumn& column : results->GetColumns())
        merged.columns.push_back(
            column.GetCellType() == 8
                ? std::pair<int, std::string>{100, "TableTransponder"}
                : std::pair<int, std::string>{Code(column.GetCellType()), Stripped(column.GetName())});
    for (const CRMViewRow* shown : results->GetRows()) {
        std::vector<Cell> cells;
        for (int i = 0; i < results->ColumnGetCount(); ++i)
            cells.push_back(
                FromView(results->GetColumns()[static_cast<size_t>(i)], *shown->GetCell(i), client));
        merged.rows.push_back(std::move(cells));
    }
    Tree announcements;
    announcements.columns = {{2, "AnnouncementID"}, {5, "Text"}, {2, "Priority"}, {7, "Timestamp"}};
    for (const CBaseAnnouncement* announcement = client.AnnouncementGetHead(merge->GetID());
         announcement != nullptr; announcement = client.AnnouncementGetNext(merge->GetID()))
        announcements.rows.push_back(
            {Number(announcement->GetID()), Quoted(announcement->GetText()),
             Number(announcement->GetPriority()),
             Number(static_cast<DWORD>(announcement->GetTimestamp() - GetTimezoneCorrection()))});
    // Some cells stand under names borrowed from runs: the merge's kind under RunType and its time
    // stamp under RunDate. The fifth, the constant 1, tells a reader that the row is a merge.
    return {Number(merge->GetID()),
            Quoted(merge->GetName()),
            Number(merge->GetMergeKind()),
            Number(static_cast<DWORD>(merge->GetTimeStamp() - GetTimezoneCorrection())),
            Signed(1),
            Table(std::move(runs)),
            Table(std::move(merged)),
            Table(std::move(announcements))};
}

// Keeps each merge row's expected cells at the moment it is finished.
class MergeOwner : public CMergeRowObserver {
public:
    MergeOwner(CRMComm& client, std::map<DWORD, std::vector<Source>> sources)
        : m_client(client), m_sources(std::move(sources)) {}
    void MergeRowFinished(CMergeRow* row) override {
        ++calls;
        // A merge that the test gave no sources for gets an empty list from the map, and so an
        // expected source table without rows.
        expected[row->GetMerge()->GetID()] =
            ExpectedMerge(*row, m_client, m_sources[row->GetMerge()->GetID()]);
    }
    int calls = 0;
    // Kept by merge id because the rows may finish in another order than the one they have in the
    // package.
    std::map<DWORD, std::vector<Cell>> expected;

private:
    CRMComm& m_client;
    std::map<DWORD, std::vector<Source>> m_sources;
};

// A product package with known values, the program's while it lives.
class ProductPackage : public CPackage {
public:
    ProductPackage() {
        m_productName = "Tarvex";
        m_releaseLabel = "Test";
        m_packageNumber = 7;
        // Three numbers share the DWORD: 3 from bit 24, 1 from bit 16 and 42 in the low bits,
        // together 50397226. ExpectedPackage repeats the same expression.
        m_productVersion = (3u << 24) | (1u << 16) | 42u;
        m_kernelVersion = (2u << 24) | 5u;
        // The current package is remembered before it is replaced and put back by the destructor,
        // so one set by other code survives the test.
        m_previous = GetProgramPackage();
        SetProgramPackage(this);
    }
    ~ProductPackage() override { SetProgramPackage(m_previous); }

private:
    CPackage* m_previous = nullptr;
};

// The package table as the console's mirrors show it, with the track tree given.
Tree ExpectedPackage(CRMComm& results, CDMComm& decoders, const std::string& folder,
                     const std::string* report, Tree tracks) {
    // Everything but the tracks is read from the mirrors at the time of the call, so this must run
    // while they still hold what the package was built from.
    Tree fields;
    fields.columns = {{3, "FieldID"}, {5, "FieldName"}, {3, "ShowOnVexola"}};
    // The field's id in the package is its place in the list counted from 1, so the first field
    // gets 1 whatever id its record has. ShowOnVexola is the lowest bit of the flags.
    for (int i = 0; i < results.FieldGetCount(3); ++i)
        fields.rows.push_back({Signed(i + 1), Quoted(results.FieldGetHead(3, i)->GetName()),
                               Signed(results.FieldGetHead(3, i)->GetFlags() & 1)});
    Tree decoderTable;
    decoderTable.columns = {{2, "DecoderID"},           {3, "DecoderType"},
                            {5, "DecoderName"},         {5, "DecoderFirmwareVersion"},
                            {5, "DecoderFirmwareDate"}, {5, "DecoderFirmwareTime"},
                            {5, "DecoderIPAddress"},    {5, "DecoderSubnetmask"},
                            {5, "DecoderMac"},          {100, "TablePort"}};
    for (CDMDecoder* decoder = decoders.DecoderGetHead(); decoder != nullptr;
         decoder = decoders.DecoderGetNext()) {
        Tree port;
        // The columns are set only when the port is found; a decoder whose port is unknown has a
        // table with 0 columns and 0 rows, not one with columns and no row.
        if (const CDMPort* found = decoders.PortFind(decoder->GetPortID())) {
            port.columns = {{3, "PortType"},
                            {3, "PortRS232Port"},
                            {2, "PortBaudrate"},
                            {5, "PortTCPIP"},
                            {3, "PortTCPIPPort"}};
            port.rows.push_back({Signed(found->GetType()), Signed(found->GetSerialPort()),
                                 Number(static_cast<DWORD>(found->GetBaudrate())),
                                 Quoted(found->GetHostname()), Signed(found->GetTcpPort())});
        }
        decoderTable.rows.push_back({Number(decoder->GetDecoderID()), Signed(decoder->GetDecoderType()),
                                     Quoted(decoder->GetName()), Quoted(decoder->GetFirmwareVersion()),
                                     Quoted(decoder->GetFirmwareDate()), Quoted(decoder->GetFirmwareTime()),
                                     Quoted(decoder->GetIPAddressAsString()),
                                     Quoted(decoder->GetSubnetMaskAsString()),
                                     Quoted(decoder->GetMACAddressAsString()), Table(std::move(port))});
    }
    // These count what the mirror holds, not what goes into the package: with no run selected,
    // RunCount still counts them all.
    Tree data;
    data.columns = {
        {3, "CompetitorCount"}, {3, "TrackCount"}, {3, "EventCount"}, {3, "RunCount"}, {3, "MergeCount"}};
    data.rows.push_back({Signed(results.CompetitorGetCount(0x80000000)), Signed(results.TrackGetCount()),
                         Signed(results.EventGetCount()), Signed(results.RunGetCount()),
                         Signed(results.MergeGetCount())});
    Tree table;
    table.columns = {{5, "PackageName"},
                     {5, "PackageState"},
                     {2, "PackageID"},
                     {2, "PackageQRVVersion"},
                     {2, "PackagePlatformVersion"},
                     {5, "OS"},
                     {5, "Path"},
                     {2, "TimeZoneOffset"},
                     {2, "ACP"},
                     {100, "TableField"},
                     {100, "TableDecoder"},
                     {100, "TableData"},
                     {100, "TableTrack"}};
    // The cells stand in the order of the 13 columns above. The time zone offset is cast to a
    // DWORD, so a negative one wraps: -3600 would print as 4294963696.
    std::vector<Cell> row = {Quoted("Tarvex"),
                             Quoted("Test"),
                             Number(7),
                             Number((3u << 24) | (1u << 16) | 42u),
                             Number((2u << 24) | 5u),
                             Quoted(CPackageRow::GetWindowsVersion()),
                             Quoted(folder),
                             Number(static_cast<DWORD>(GetTimezoneCorrection())),
                             Number(1252),
                             Table(std::move(fields)),
                             Table(std::move(decoderTable)),
                             Table(std::move(data)),
                             Table(std::move(tracks))};
    // Column and cell are added together. With the column alone, Print would look for a fourteenth
    // cell that is not there.
    if (report != nullptr) {
        table.columns.push_back({100, "TableErrorReport"});
        Tree reportTable;
        reportTable.columns = {{5, "Report"}};
        reportTable.rows.push_back({Quoted(*report)});
        row.push_back(Table(std::move(reportTable)));
    }
    table.rows.push_back(std::move(row));
    return table;
}

// Gives the columns without rows, which is what a package without selected runs holds. The event
// test adds the one row it needs.
Tree TrackTable() {
    Tree tracks;
    tracks.columns = {{2, "TrackID"},     {2, "TrackTimestamp"}, {5, "TrackName"},
                      {4, "TrackLength"}, {5, "TrackUnit"},      {100, "TableEvent"}};
    return tracks;
}

class UploadRaceTest : public SimulatedRaceTest {
protected:
    // Five competitors, four laps of about ten seconds and a fixed seed keep the race short and
    // repeatable.
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 5;
        settings.laps = 4;
        settings.baseLap = 10 * kSecond;
        settings.seed = 3;
        return settings;
    }
};

TEST_F(UploadRaceTest, ARunRowOfARaceHoldsWhatTheViewsShow) {
    // A fatal check inside a helper leaves only the helper, so this wrapper is needed to stop the
    // test as well. The script also sets the id of the run used below.
    ASSERT_NO_FATAL_FAILURE(RaceWholeScript());

    CModifyAnnouncement* announcement = Results().AnnouncementGetNew(m_runId);
    ASSERT_NE(announcement, nullptr);
    announcement->SetText("Oil at turn 3");
    announcement->SetPriority(2);
    Results()
        .RunGetModify(Results().RunFind(m_runId))
        ->SetParameterString("StartingGridHeader", "Final grid");
    // The edits are held in modify objects until this sends them. The mirror shows them only when
    // the server's answer has come back.
    Results().Synchronize();
    PumpUntil(
        [&] {
            // The row must not start before this holds: it keeps what the mirror shows when it
            // finishes, and the two texts could be missing.
            return Results().AnnouncementGetCount(m_runId) == 1 &&
                   Results().RunFind(m_runId)->GetParameterString("StartingGridHeader") == "Final grid";
        },
        "the announcement and the grid header did not come back");

    // Declared before the row that calls it, so it is destroyed after the row.
    Owner owner(Results());
    CRunRow row;
    row.PrepareRunRow(&Results(), Results().RunFind(m_runId), &owner);
    PumpUntil([&] { return row.IsFinished(); }, "the run row did not get the data of its four views");
    // Exactly one notice: the expected text is then the one taken when the row finished, not a
    // later one.
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(row.GetResultsView()->GetRowCount(), static_cast<int>(m_race.competitors.size()));
    // The two checks on the expected text make sure that the comparison at the end covers the
    // chart's "Res" columns and the announcement; otherwise both sides could agree without them.
    EXPECT_NE(owner.expected.find("column 2 Res1\n"), std::string::npos) << "the lap chart's special form";
    EXPECT_NE(owner.expected.find("Text = \"Oil at turn 3\""), std::string::npos);

    CUploadblock package;
    // The row writes only its cells, so the table around it is opened first, and its number is
    // needed to close it before the package is prepared.
    const DWORD number = uploadtest::OpenRunTable(package);
    row.WriteData(package);
    package.CloseTable(number);
    // The row lets go of its views once its cells are written; what is decoded below comes from
    // the package alone.
    row.DisconnectRow();
    package.PrepareData(CUploadCipher());

    const uploadtest::Decoded decoded = uploadtest::Decode(uploadtest::Prepared(package), false);
    ASSERT_EQ(decoded.status, 0) << decoded.error;
    // The text on the right was made from the views when the row finished, the one on the left
    // from the transported bytes, so reading the row, writing it and preparing the package are
    // tested together.
    EXPECT_EQ(decoded.tree, owner.expected);
}

TEST_F(UploadRaceTest, TheMergesOfAnEventHoldWhatTheirViewsShow) {
    ASSERT_NO_FATAL_FAILURE(RaceWholeScript());

    // The id is given by the server, so a new merge can be recognised only by its name.
    auto findMerge = [&](const std::string& name) -> CMerge* {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge;
        return nullptr;
    };
    // Stores a merge, waits until the server has computed it and returns the server's id for use
    // as a source or for a row.
    auto store = [&](const std::string& name, const std::vector<DWORD>& sources) {
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName(name);
        info.SetSortType(CMergeInfo::kSortRace);
        for (DWORD id : sources)
            info.AddMergeItem(id);
        info.CreateMerge(true);
        PumpUntil(
            [&] {
                // The merge is looked up afresh on each turn, since it does not exist until the
                // answer arrives. Of the two masked bits exactly 0x04 must be set, so a merge that
                // carries the other bit is not yet accepted.
                CMerge* merge = findMerge(name);
                return merge != nullptr &&
                       (merge->GetFlags() & (kMergeFlagCalculate | kMergeFlagEditorClears)) == 0x04;
            },
            name + " was not computed");
        return findMerge(name)->GetID();
    };
    // A run id the server never knew: a source deleted from the data.
    const DWORD goneRun = 0x40000777;
    // Stored first because the outer merge takes its id as a source.
    const DWORD inner = store("Heat merge", {m_runId});
    const DWORD outer = store("Series", {m_runId, goneRun, inner});
    CModifyAnnouncement* announcement = Results().AnnouncementGetNew(outer);
    ASSERT_NE(announcement, nullptr);
    announcement->SetText("Provisional");
    announcement->SetPriority(1);
    Results().Synchronize();
    PumpUntil([&] { return Results().AnnouncementGetCount(outer) == 1; },
              "the merge's announcement did not come back");

    // The outer merge has all three kinds of source: a run, a run that is gone, with an empty
    // name, and a merge with the flag 1.
    MergeOwner owner(Results(),
                     {{inner, {{m_runId, 0, "Final"}}},
                      {outer, {{m_runId, 0, "Final"}, {goneRun, 0, ""}, {inner, 1, "Heat merge"}}}});
    // The job's list: the event's merges; a table takes them in this order.
    std::list<CMergeRow*> jobRows;
    // The outer merge was stored last but stands first here, so the check at the end tells the
    // order of the list from the order of creation.
    for (DWORD id : {outer, inner}) {
        // The rows are made with new and not deleted here, because PrepareMergeTable takes them
        // out of the list.
        jobRows.push_back(new CMergeRow());
        jobRows.back()->PrepareMergeRow(&Results(), Results().MergeFind(id), &owner);
    }
    PumpUntil([&] { return jobRows.front()->IsFinished() && jobRows.back()->IsFinished(); },
              "the merge rows did not get their views' data");
    // One notice from each of the two rows.
    EXPECT_EQ(owner.calls, 2);
    EXPECT_EQ(jobRows.front()->GetResultsView()->GetRowCount(), static_cast<int>(m_race.competitors.size()));

    Tree expected;
    expected.columns = {{2, "RunID"},
                        {5, "RunName"},
                        {2, "RunType"},
                        {7, "RunDate"},
                        {3, "IsMerge"},
                        {100, "TableMergeRuns"},
                        {100, "TableCompetitorResult"},
                        {100, "TableAnnouncements"}};
    // Put in the order of the list, whichever merge finished first.
    expected.rows = {owner.expected[outer], owner.expected[inner]};
    const std::string expectedText = Print(expected, 0);
    EXPECT_NE(expectedText.find("Text = \"Provisional\""), std::string::npos);

    CUploadblock package;
    {
        // The block ends the life of the table before the package is prepared, so the package must
        // by then hold the data itself.
        CUploadMergeTable table;
        table.PrepareMergeTable(&Results(), FindEvent("Simulated Meeting"), jobRows);
        EXPECT_TRUE(jobRows.empty()) << "both merges are the event's";
        EXPECT_EQ(table.GetRowCount(), 2);
        // The header with the columns goes in before the rows.
        table.WriteHeader(package);
        table.WriteData(package);
    }
    package.PrepareData(CUploadCipher());
    const uploadtest::Decoded decoded = uploadtest::Decode(uploadtest::Prepared(package), false);
    ASSERT_EQ(decoded.status, 0) << decoded.error;
    EXPECT_EQ(decoded.tree, expectedText);
}

TEST_F(UploadRaceTest, ThePackageRowDescribesTheConsoleItsDecodersAndItsData) {
    // No race is driven: this test looks at the row's own cells, which need only a connected
    // decoder and the prepared data.
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NE(Decoders().DecoderGetHead(), nullptr);
    ASSERT_NE(Decoders().PortFind(Decoders().DecoderGetHead()->GetPortID()), nullptr) << "the decoder's port";
    ProductPackage product;
    TempFolder folder;
    // The package writes the program folder with a "/" at its end, so the expected path gets one
    // too.
    const std::string folderText = folder.Path().string() + "/";
    const std::string report = "Line one\r\nLine two\r\n";

    // Without an error report, then with one: 13 columns, then 14.
    for (const bool withReport : {false, true}) {
        SCOPED_TRACE(withReport ? "with a report" : "without a report");
        // The file stays in the folder once written, so the turn without a report has to come
        // first. The stream is a temporary and closes at the end of the statement, which puts the
        // whole report on disk before PrepareUpload looks for it; binary mode keeps the CR LF
        // pairs unchanged.
        if (withReport)
            std::ofstream(folder.Path() / "ErrorReport.txt", std::ios::binary) << report;
        // With no rows to place, the track table has columns only, as TrackTable gives it.
        std::list<CRunRow*> runRows;
        std::list<CMergeRow*> mergeRows;
        CPackageRow row;
        row.SetProgramFolder(folder.Path());
        row.PrepareUpload(&Results(), &Decoders(), runRows, mergeRows);
        EXPECT_EQ(row.HasErrorTable(), withReport);
        const std::string expected = Print(
            ExpectedPackage(Results(), Decoders(), folderText, withReport ? &report : nullptr, TrackTable()),
            0);
        CUploadblock package;
        row.WriteHeader(package);
        row.WriteData(package);
        package.PrepareData(CUploadCipher());
        const uploadtest::Decoded decoded = uploadtest::Decode(uploadtest::Prepared(package), false);
        ASSERT_EQ(decoded.status, 0) << decoded.error;
        EXPECT_EQ(decoded.tree, expected);
        // Guards the comparison above: had the decoder's port been missing, both sides would show
        // an empty table and still agree.
        EXPECT_NE(decoded.tree.find("column 3 PortType\n"), std::string::npos) << "the decoder's port table";
        EXPECT_EQ(decoded.tree.find("TableErrorReport") != std::string::npos, withReport);
        // Checked on its own because the expected text takes the version from the same function as
        // the package and would not notice a wrong form.
        EXPECT_NE(decoded.tree.find("OS = \"Linux version  : "), std::string::npos);
    }
}

TEST(UploadEventTablesTest, SportIsTheLeadingNumberOfItsText) {
    // The empty text and a text without a number differ: the first gives the default 3, the second
    // 0. Leading blanks and a minus sign are accepted, and reading stops at the first character
    // that is no digit, so "7b" gives 7.
    const std::pair<const char*, int> cases[] = {{"12", 12}, {"", 3}, {"x", 0}, {" -4 laps", -4}, {"7b", 7}};
    for (const auto& [text, sport] : cases)
        EXPECT_EQ(CEventRow::SportOf(text), sport) << "\"" << text << "\"";
}

// The upload of one event: its run, raced by the simulated decoder, and a merge of it, arranged
// under the event's track and read back from the whole package row.
TEST_F(UploadRaceTest, AnEventsRunAndMergeLandUnderItsTrack) {
    ASSERT_NO_FATAL_FAILURE(RaceWholeScript());

    Cevent* event = FindEvent("Simulated Meeting");
    CModifyEvent* edited = Results().EventGetModify(event);
    ASSERT_NE(edited, nullptr);
    edited->SetDescription("Round 4");
    // The index is not the footer's number: 0 goes to EventFooter1, 3 is the text of the sport,
    // and 4 goes to EventFooter4. The two indexes left unset appear as empty footers.
    edited->SetAddData(0, "Footer one");
    edited->SetAddData(3, "12");
    edited->SetAddData(4, "Footer five");
    CMergeInfo info;
    info.Initialize(&Results());
    info.SetEventID(QRV_NO_ID, m_eventId);
    info.SetName("Day");
    info.AddMergeItem(m_runId);
    info.CreateMerge(true);
    auto findMerge = [&]() -> CMerge* {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == "Day")
                return merge;
        return nullptr;
    };
    // Both changes travel through the server, so the test waits until the mirror shows the
    // finished merge and the new sport text.
    PumpUntil(
        [&] {
            return findMerge() != nullptr && (findMerge()->GetFlags() & kMergeFlagEditorClears) != 0 &&
                   FindEvent("Simulated Meeting")->GetAdditionalField(3) == "12";
        },
        "the merge and the event's texts did not come back");
    // Looked up again so that the test does not lean on a pointer taken before the update.
    event = FindEvent("Simulated Meeting");
    // The expected tree puts the event straight under the track; an event with a parent would
    // stand inside that parent.
    ASSERT_EQ(event->GetParentEventID(), QRV_NO_ID) << "a top-level event";

    Owner runOwner(Results());
    MergeOwner mergeOwner(Results(), {{findMerge()->GetID(), {{m_runId, 0, "Final"}}}});
    std::list<CRunRow*> runRows = {new CRunRow()};
    std::list<CMergeRow*> mergeRows = {new CMergeRow()};
    runRows.front()->PrepareRunRow(&Results(), Results().RunFind(m_runId), &runOwner);
    mergeRows.front()->PrepareMergeRow(&Results(), findMerge(), &mergeOwner);
    // Both rows must be finished before PrepareUpload, and the expected cells exist only after
    // their notices.
    PumpUntil([&] { return runRows.front()->IsFinished() && mergeRows.front()->IsFinished(); },
              "the rows did not get their views' data");

    // The run table declares its date as a date.
    std::string runTable = runOwner.expected;
    // The two leading spaces belong to the text: runOwner printed its table at indent 0, where a
    // column line starts at 2.
    const std::string runDate = "  column 2 RunDate\n";
    ASSERT_NE(runTable.find(runDate), std::string::npos);
    runTable.replace(runTable.find(runDate), runDate.size(), "  column 7 RunDate\n");
    Tree merges;
    merges.columns = {{2, "RunID"},
                      {5, "RunName"},
                      {2, "RunType"},
                      {7, "RunDate"},
                      {3, "IsMerge"},
                      {100, "TableMergeRuns"},
                      {100, "TableCompetitorResult"},
                      {100, "TableAnnouncements"}};
    // There is one merge in the map, so its first entry is the row.
    merges.rows = {mergeOwner.expected.begin()->second};
    Tree events;
    // The event has no groups, so its own TableEvent stays empty. TableRun is left empty as well,
    // but only to mark the place that is filled in later.
    events.columns = {
        {2, "EventID"},      {2, "EventTimestamp"}, {5, "EventName"},    {5, "EventDescription"},
        {7, "EventDate"},    {5, "EventFooter1"},   {5, "EventFooter2"}, {5, "EventFooter3"},
        {5, "EventFooter4"}, {3, "sport"},          {100, "TableEvent"}, {100, "TableRun"},
        {100, "TableMerge"}};
    // The run table is put in by its printed form, below.
    events.rows.push_back({Number(event->GetID()), Number(event->GetCreationTime()), Quoted(event->GetName()),
                           Quoted("Round 4"),
                           Number(static_cast<DWORD>(event->GetStartDate() - GetTimezoneCorrection())),
                           Quoted("Footer one"), Quoted(""), Quoted(""), Quoted("Footer five"), Signed(12),
                           Table(Tree()), Table(Tree()), Table(std::move(merges))});
    // Taken from the run, since it is the run's track that the package groups by.
    const CBaseTrack* track = Results().RunFind(m_runId)->GetTrack();
    ASSERT_NE(track, nullptr);
    char length[40];
    // The same format as in FromView, so the length is compared to its last digit.
    std::snprintf(length, sizeof length, "%.17g", track->GetLength());
    Tree tracks = TrackTable();
    tracks.rows.push_back({Number(track->GetID()),
                           Number(track->GetTimeStamp()),
                           Quoted(track->GetName()),
                           {length, nullptr},
                           Quoted(track->GetAdditionalField(0)),
                           Table(std::move(events))});

    ProductPackage product;
    TempFolder folder;
    std::string expected = Print(
        ExpectedPackage(Results(), Decoders(), folder.Path().string() + "/", nullptr, std::move(tracks)), 0);
    // The empty placeholder of "TableRun" becomes the run's table, indented to its place.
    const std::string placeholder = "TableRun =\n";
    // The " =" keeps the search from stopping at the line that declares the column, which ends
    // right after the name.
    const size_t at = expected.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    // The last line break before the name marks the start of its line. The distance from there is
    // the name's indent, and a nested table stands two further in, hence the 2 in the padding.
    const size_t lineStart = expected.rfind('\n', at) + 1;
    const std::string pad(at - lineStart + 2, ' ');
    // An empty table prints as the single line "table 0 columns 0 rows", so the text to replace
    // ends at the next line break.
    const size_t emptyEnd = expected.find('\n', at + placeholder.size()) + 1;
    std::string indented;
    std::istringstream lines(runTable);
    // The run table was printed at the margin, so the same padding in front of each line moves it
    // as a whole and keeps its inner indents.
    for (std::string line; std::getline(lines, line);)
        indented += pad + line + "\n";
    expected.replace(at + placeholder.size(), emptyEnd - at - placeholder.size(), indented);

    CPackageRow row;
    row.SetProgramFolder(folder.Path());
    // Sorts the rows into tracks and events and takes them out of the two lists as it places them;
    // a row left in a list would have found no place.
    row.PrepareUpload(&Results(), &Decoders(), runRows, mergeRows);
    EXPECT_TRUE(runRows.empty() && mergeRows.empty()) << "both rows found their place";
    CUploadblock package;
    row.WriteHeader(package);
    row.WriteData(package);
    package.PrepareData(CUploadCipher());
    const uploadtest::Decoded decoded = uploadtest::Decode(uploadtest::Prepared(package), false);
    ASSERT_EQ(decoded.status, 0) << decoded.error;
    EXPECT_EQ(decoded.tree, expected);
}

// The job's notices, in order.
class Progress : public CUploadObserver {
public:
    // The number tells how many rows will be loaded, runs and merges together.
    void OnStartUpload(DWORD count) override { notices.push_back("start " + std::to_string(count)); }
    void OnUpdateUpload(DWORD position) override { notices.push_back("row " + std::to_string(position)); }
    void OnUpdateStatus(std::string text) override { notices.push_back("status " + text); }
    void OnAllDataReceived() override {
        notices.push_back("all");
        done = true;
    }
    std::vector<std::string> notices;
    bool done = false;
};

// Follows the job from the selection to the upload mark against a real server, but does not send
// the package.
TEST_F(UploadRaceTest, TheJobLoadsOneRowAtATimeBuildsThePackageAndMarksTheRuns) {
    ASSERT_NO_FATAL_FAILURE(RaceWholeScript());
    CMergeInfo info;
    info.Initialize(&Results());
    info.SetEventID(QRV_NO_ID, m_eventId);
    info.SetName("Day");
    info.AddMergeItem(m_runId);
    info.CreateMerge(true);
    CMerge* merge = nullptr;
    PumpUntil(
        [&] {
            // The loop works on the variable outside the lambda, so when the wait ends it points
            // to the computed merge, whose id is used below.
            for (merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
                if (merge->GetName() == "Day" && (merge->GetFlags() & 0x04) != 0)
                    return true;
            return false;
        },
        "the merge was not computed");

    ProductPackage product;
    CUpload job;
    // This form takes the two mirrors and sets up the upload folder. The form with an observer,
    // further down, starts the loading.
    job.Initialize(&Results(), &Decoders());
    EXPECT_EQ(std::filesystem::path(job.GetUploadFolder()).filename(), "Upload");
    EXPECT_TRUE(std::filesystem::is_directory(job.GetUploadFolder()));
    job.SetEventID(m_eventId);
    EXPECT_TRUE(job.m_runsToLoad.empty() && job.m_mergesToLoad.empty())
        << "the run and merge of the event itself are not taken automatically";
    // An id that the mirror does not know gives 0. For a known run the result is 1 whether it is
    // selected, deselected or already in that state; after the calls with 0, 1 and 1 the list
    // still holds the run once.
    EXPECT_EQ(job.SelectRunID(0x40000999, 1), 0);
    EXPECT_EQ(job.SelectRunID(m_runId, 0), 1);
    EXPECT_EQ(job.SelectRunID(m_runId, 1), 1);
    EXPECT_EQ(job.SelectRunID(m_runId, 1), 1);
    EXPECT_EQ(job.m_runsToLoad.size(), 1u);
    EXPECT_EQ(job.SelectMergeID(merge->GetID(), 1), 1);
    // The name and password turn up in the package's TableMember, checked below.
    job.SetLogin("club", "secret");

    Progress progress;
    // Rows are loaded one after another while messages are pumped, so the observer has to live
    // until done is set.
    job.Initialize(&progress);
    PumpUntil([&] { return progress.done; }, "the job did not load its rows");
    const std::string loading = "status " + CProgramContext::Translate("lgLabel_Loading_Results_of") + " ";
    EXPECT_EQ(
        progress.notices,
        (std::vector<std::string>{"start 2", "row 1", loading + "Final", "row 2", loading + "Day",
                                  "status " + CProgramContext::Translate("lgLabel_Results_Loaded"), "all"}));

    job.CreateUploadBlock(CUploadCipher());
    EXPECT_TRUE(job.m_runRows.empty() && job.m_mergeRows.empty()) << "the tree took both rows";
    const uploadtest::Decoded decoded =
        uploadtest::Decode(std::vector<BYTE>(job.m_uploadBlock.GetData(),
                                             job.m_uploadBlock.GetData() + job.m_uploadBlock.GetSize()),
                           false);
    ASSERT_EQ(decoded.status, 0) << decoded.error;
    // The package's outer table has two parts, the member and the package row. Its 13 columns are
    // those of a package without an error report.
    const std::string head =
        "table 2 columns 1 rows\n  column 100 TableMember\n  column 100 TablePackage\n  row 1\n"
        "    TableMember =\n      table 2 columns 1 rows\n        column 5 Loginname\n"
        "        column 5 Password\n        row 1\n          Loginname = \"club\"\n"
        "          Password = \"secret\"\n    TablePackage =\n      table 13 columns 1 rows\n";
    // Only the beginning is compared to the letter; the contents of the rows have tests of their
    // own, so their names are enough here.
    EXPECT_EQ(decoded.tree.substr(0, head.size()), head);
    EXPECT_NE(decoded.tree.find("RunName = \"Final\""), std::string::npos);
    EXPECT_NE(decoded.tree.find("RunName = \"Day\""), std::string::npos);

    job.MarkUploaded();
    // The value 0xFFFFFFFF stands for a run that has no upload time. The mark goes to the server,
    // so the mirror shows it only after the answer.
    PumpUntil([&] { return Results().RunFind(m_runId)->GetUploadTimestamp() != 0xFFFFFFFF; },
              "the upload time did not come back");

    // Loading emptied the selection: a second start has nothing to load and ends at once.
    Progress again;
    job.Initialize(&again);
    EXPECT_EQ(again.notices,
              (std::vector<std::string>{
                  "start 0", "status " + CProgramContext::Translate("lgLabel_Results_Loaded"), "all"}));
}

// Groups of the event on one track: the automatic selection takes the finished, never-uploaded
// runs of the groups; the order is the group's name without regard to case, then the date; the
// package puts each run under its group inside the event.
TEST_F(UploadRaceTest, TheJobSelectsAndOrdersTheRunsOfTheEventsGroups) {
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    CRMComm& client = Results();
    const DWORD trackId = FindEvent("Simulated Meeting")->GetTrackID();
    // Two of the names differ only in case, so they count as the same name when runs are sorted,
    // and the date decides between their runs.
    for (const char* name : {"HEAT", "heat", "alpha"}) {
        CModifyEvent* group = client.EventGetNew();
        group->SetName(name);
        group->SetTrackID(trackId);
        group->SetParentEventID(m_eventId);
    }
    // The groups need their ids from the server before the runs below can name them as their
    // event.
    client.Synchronize();
    PumpUntil([&] { return FindEvent("HEAT") && FindEvent("heat") && FindEvent("alpha"); },
              "the groups did not come back");
    struct NewRun {
        const char* name;
        const char* group;
        DWORD date;
        WORD flags;
        DWORD uploaded;
    };
    // The first three runs meet all conditions; each of the others fails just one. "Uploaded" has
    // an upload time, "Running" lacks the flag 0x04, and "Hidden" has 0x01 besides it. Their dates
    // are the lowest, so a run taken by mistake would show at the front of its group.
    const NewRun runs[] = {
        {"Late heat", "HEAT", 300, 0x04, QRV_NO_ID},  {"Early heat", "heat", 100, 0x04, QRV_NO_ID},
        {"Alpha run", "alpha", 500, 0x04, QRV_NO_ID}, {"Uploaded", "alpha", 50, 0x04, 5},
        {"Running", "alpha", 60, 0x00, QRV_NO_ID},    {"Hidden", "alpha", 70, 0x05, QRV_NO_ID}};
    for (const NewRun& run : runs) {
        CModifyRun* created = client.RunGetNew();
        created->SetName(run.name);
        created->SetEventID(FindEvent(run.group)->GetID());
        created->SetDate(run.date);
        created->SetFlags(run.flags);
        created->SetUploadTimestamp(run.uploaded);
    }
    client.Synchronize();
    // The run made last stands for all of them, and its event must be linked too, since the
    // selection goes by the event.
    PumpUntil([&] { return FindRun("Hidden") != nullptr && FindRun("Hidden")->GetEvent() != nullptr; },
              "the runs did not come back");

    CUpload job;
    job.Initialize(&Results(), &Decoders());
    job.SetEventID(m_eventId);
    // Called here only to look at the order before loading.
    job.SortSelectedRuns();
    std::vector<std::string> order;
    for (const CRun* run : job.m_runsToLoad)
        order.push_back(run->GetName());
    // "Alpha run" comes first in spite of its date 500, because the group's name counts before the
    // date. "Early heat" precedes "Late heat" by 100 to 300; with case, "HEAT" would sort before
    // "heat" and turn the two around.
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha run", "Early heat", "Late heat"}));
    EXPECT_EQ(job.SelectRunID(FindRun("Uploaded")->GetID(), 1), 1) << "chosen by hand all the same";
    // Taken out again, so that the package below has only the three runs chosen automatically.
    EXPECT_EQ(job.SelectRunID(FindRun("Uploaded")->GetID(), 0), 1);

    ProductPackage product;
    Progress progress;
    job.Initialize(&progress);
    PumpUntil([&] { return progress.done; }, "the job did not load its rows");
    // Each run has to find its group within the event; the list checked next would still hold one
    // that did not.
    job.CreateUploadBlock(CUploadCipher());
    EXPECT_TRUE(job.m_runRows.empty());
    const uploadtest::Decoded decoded =
        uploadtest::Decode(std::vector<BYTE>(job.m_uploadBlock.GetData(),
                                             job.m_uploadBlock.GetData() + job.m_uploadBlock.GetSize()),
                           false);
    ASSERT_EQ(decoded.status, 0) << decoded.error;
    // One track row, the event, and inside its "TableEvent" the groups in the order of their runs.
    const std::string& tree = decoded.tree;
    // The positions in the printed tree stand for the order: the event before its first group,
    // that group before its run, and the runs of the later groups after it.
    const size_t event = tree.find("EventName = \"Simulated Meeting\"");
    const size_t alpha = tree.find("EventName = \"alpha\"");
    const size_t alphaRun = tree.find("RunName = \"Alpha run\"");
    const size_t early = tree.find("RunName = \"Early heat\"");
    const size_t late = tree.find("RunName = \"Late heat\"");
    // The last run is checked first because a missing text gives the largest position, which would
    // satisfy the comparison below.
    ASSERT_NE(late, std::string::npos) << tree;
    EXPECT_TRUE(event < alpha && alpha < alphaRun && alphaRun < early && early < late) << tree;
    // The second search starts one character after the first hit, so finding nothing means that no
    // second track row exists.
    EXPECT_EQ(tree.find("TrackID = ", tree.find("TrackID = ") + 1), std::string::npos) << "one track row";
    // The run chosen and dropped by hand must have left no trace in the package.
    EXPECT_EQ(tree.find("RunName = \"Uploaded\""), std::string::npos);
}

}  // namespace uploadrace_test
