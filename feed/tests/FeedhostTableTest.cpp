// A table item filled from a live view: the view it asks for by table type and record, the rows
// built from the template's first row with the view's texts in UTF-8, the lap separators, the
// pages told, and the item written back as markup.
#include "feed/FeedhostTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/tests/ViewFeed.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/tests/FakeModule.h"

namespace feedtable_test {

using Texts = std::vector<std::string>;
using viewfeed::Text;
using viewfeed::Time;

// A "bogus" column no view has, and a laps cell whose template gives flags already.
std::string Template(const std::string& type) {
    // Headings and row cells pair up by position: heading k names the kind of cell k, and the
    // tests read cells by that index, 0 to 4. The row's texts are placeholders, so "nobody" in a
    // finished row would show a cell the view did not fill.
    return "<rds_table type=\"" + type +
           "\"><table><tr><th><rds_rh type=\"position\">P</rds_rh></th><th><rds_rh "
           "type=\"name\">N</rds_rh></th>"
           "<th><rds_rh type=\"laps\">L</rds_rh></th><th><rds_rh type=\"gap\">G</rds_rh></th>"
           "<th><rds_rh type=\"bogus\">B</rds_rh></th></tr>"
           "<rds_rr url=\"row.html\"><tr><td><rds_rd>0</rds_rd></td><td><rds_rd>nobody</rds_rd></td>"
           "<td><rds_rd "
           "flags=\"bold\">0</rds_rd></td><td><rds_rd>-</rds_rd></td><td><rds_rd>keep</rds_rd></td>"
           "</tr></rds_rr></table></rds_table>";
}

CViewCell Integer(int value) {
    CViewCell cell;
    cell.type = kColumnInteger;
    cell.number = DWORD(value);
    return cell;
}

class Page : public CFeedhostTableObserver {
public:
    int updates = 0;
    void OnTableUpdated(CFeedhostTable* /*table*/) override { ++updates; }
};

class TableFixture : public ::testing::Test {
protected:
    TableFixture() {
        client.OnInitialize(0);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    }
    std::unique_ptr<CFeedhostTable> Table(const std::string& type) {
        auto table = std::make_unique<CFeedhostTable>(&client, 0);
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot stand in a function that
        // returns a value. A failed import is reported and the table is returned all the same.
        EXPECT_EQ(table->RDSImport(Template(type)), 1);
        return table;
    }
    // Callers pass *Run(...) directly, so the run is destroyed at the end of that statement; what
    // the tests read from the table later cannot depend on it.
    static std::unique_ptr<CModifyRun> Run(DWORD id, BYTE runType) {
        auto run = std::make_unique<CModifyRun>();
        run->SetID(id);
        run->SetRunType(runType);
        return run;
    }
    Texts Column(const CFeedhostTable& table, int k, bool flags = false) {
        Texts texts;
        for (int i = 0; i < table.GetRowCount(); ++i) {
            const CRDSCell* cell = table.RowGetAt(i)->CellGetAt(k);
            texts.push_back(flags ? cell->GetFlags() : cell->GetText());
        }
        return texts;
    }

    // Name stands before Pos here while the template has the position first. A table that copied
    // cells by index would swap the two, so the match has to go by column name.
    const std::vector<CVGColumn> columns = {
        {kColumnText, "Name", "lgHeader_Name", 100, kAlignLeft},
        {kColumnDWord, "Pos", "lgHeader_Pos", 30, kAlignLeft},
        {kColumnInteger, "Laps", "lgHeader_Laps", 30, kAlignLeft},
        {kColumnDifference, "Gap", "lgHeader_Gap", 30, kAlignLeft},
    };
    // The order matters: the client takes the module's address and the feed is built on the
    // client, so each is declared after what it uses and destroyed before it.
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
};

TEST_F(TableFixture, AsksForTheViewOfItsTypeAndRecord) {
    struct Case {
        const char* type;
        BYTE runType;
        const char* view;
        const char* extra;  // the parameter besides UniqueID, "name=value"
        const char* sort;
        int ascending;
    };
    for (const Case& c :
         {Case{"results", 2, "lgView_Results", "SortType=0", "lgHeader_Pos", 1},
          Case{"race", 0, "lgView_Results", "SortType=1", "lgHeader_Pos", 1},
          Case{"qualify", 1, "lgView_Results", "SortType=1", "lgHeader_Pos", 1},
          Case{"laptimes", 2, "lgView_LapTimes", "AddCompetitorInfo=1", "lgHeader_TimeOfDay", 0},
          Case{"announcements", 2, "lgView_Announcements", "", "lgHeader_UniqueID", 0}}) {
        auto table = Table(c.type);
        table->RunConnect(*Run(0x40000007, c.runType), CParameters());
        EXPECT_EQ(table->GetRowCount(), 0) << "the template's rows go with the connection";
        const CRMView* view = table->GetView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetName(), c.view) << c.type;
        EXPECT_EQ(view->GetParameters().GetString("UniqueID"), std::to_string(0x40000007));
        const std::string extra = c.extra;
        // "SortType=0" has its '=' at index 8, which gives the name "SortType" and the value "0".
        // An empty extra has nothing to split.
        if (!extra.empty()) {
            const std::size_t equals = extra.find('=');
            EXPECT_EQ(view->GetParameters().GetString(extra.substr(0, equals)), extra.substr(equals + 1))
                << c.type;
        }
        EXPECT_EQ(view->GetSortColumn(), c.sort) << c.type;
        EXPECT_EQ(view->GetAscending(), c.ascending) << c.type;
    }

    // An event's and a merge's tables get neither sort nor further parameters; every merge table
    // shows the merged results.
    CBaseEvent event;
    // The top bit is set, so the id has to be written as the unsigned number 2147483651 and not as
    // a negative one.
    event.SetID(0x80000003);
    auto schedule = Table("schedule");
    schedule->EventConnect(event, CParameters());
    EXPECT_EQ(schedule->GetView()->GetName(), "lgView_EventSchedule");
    EXPECT_EQ(schedule->GetView()->GetParameters().GetString("UniqueID"), std::to_string(0x80000003));
    CBaseMerge merge;
    merge.SetID(0x20000004);
    // RDSGetViewName has no view for "points", and "race" gives a run lgView_Results; for a merge
    // both end at the same view.
    for (const char* type : {"points", "race"}) {
        auto table = Table(type);
        table->MergeConnect(merge, CParameters());
        EXPECT_EQ(table->GetView()->GetName(), "lgView_MergeResults") << type;
        EXPECT_EQ(table->GetView()->GetParameters().GetString("UniqueID"), std::to_string(0x20000004));
        EXPECT_EQ(table->GetView()->GetParameters().GetString("SortType"), "");
    }
    EXPECT_EQ(CFeedhostTable::RDSGetViewName("points"), "");
    // The key is the template's type word, not the title of a view column: "runname" is known,
    // "Name" is not and gives an empty text.
    EXPECT_EQ(CFeedhostTable::RDSGetViewColumnName("runname"), "lgHeader_Name");
    EXPECT_EQ(CFeedhostTable::RDSGetViewColumnName("Name"), "");
}

TEST_F(TableFixture, BuildsARowPerViewRowAndTellsItsPages) {
    auto table = Table("results");
    Page page, other;
    page.Attach(table.get());
    // Attaching the same page again must not add a second entry, or it would be told twice per
    // update. Detaching a page that was not attached changes nothing.
    page.Attach(table.get());
    other.Detach(table.get());
    EXPECT_EQ(table->GetObservers().size(), 1u);
    table->RunConnect(*Run(0x40000001, 2), CParameters());
    CRMView* view = table->GetView();
    feed.Structure(view, columns);

    // Laps are counted from bit 48 of the difference upwards. The cast comes before the shift,
    // since shifting a 32-bit int by 48 is undefined.
    const INT64 twoLaps = INT64(2) << 48;
    std::vector<viewfeed::Row> rows;
    const int laps[] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i)
        rows.push_back(
            {DWORD(i + 1),
             {Text(i == 0 ? "Zo\xEB" : "D" + std::to_string(i + 1)), viewfeed::Number(DWORD(i + 1)),
              Integer(laps[i]), Time(i == 1 ? twoLaps : 0, kColumnDifference)}});
    feed.All(view, rows);
    // Six rows arriving in one batch count as one update, and the structure sent before them as
    // none.
    EXPECT_EQ(page.updates, 1);
    ASSERT_EQ(table->GetRowCount(), 6);
    EXPECT_EQ(Column(*table, 0), (Texts{"1", "2", "3", "4", "5", "6"}));
    // As the server names them: the page turns its whole document into UTF-8 when it writes it.
    EXPECT_EQ(Column(*table, 1), (Texts{"Zo\xEB", "D2", "D3", "D4", "D5", "D6"}));
    EXPECT_EQ(Column(*table, 2), (Texts{"0", "1", "1", "2", "2", "3"}));
    // A row is marked when its laps differ from the row above: 1 to 2 at index 3, 2 to 3 at index
    // 5. The step from 0 to 1 at index 1 gets no mark. The flag is joined to the template's own
    // with '|' and does not replace it.
    EXPECT_EQ(Column(*table, 2, true),
              (Texts{"bold", "bold", "bold", "bold|lapseparator", "bold", "bold|lapseparator"}));
    // Two laps behind: the count and the laps word (translated where the program has its texts).
    const Texts gaps = Column(*table, 3);
    // Row 1's text is compared with itself, so this line tests the other five; the next two test
    // how that text begins and ends.
    EXPECT_EQ(gaps, (Texts{"-", gaps[1], "-", "-", "-", "-"}));
    EXPECT_EQ(gaps[1].rfind("2 ", 0), 0u) << gaps[1];
    EXPECT_EQ(gaps[1].substr(gaps[1].size() - 4), "Laps") << gaps[1];
    EXPECT_EQ(Column(*table, 4), (Texts(6, "keep"))) << "a column no view has keeps the template's text";
    EXPECT_EQ(table->RowGetAt(3)->GetUrl(), "row.html");

    // The fourth row carries both the template's flag and the separator. The export quotes
    // attributes with ' where the template used ".
    const std::string written = table->RDSExport();
    EXPECT_NE(
        written.find("<rds_rr url='row.html'><tr><td><rds_rd>4</rds_rd></td><td><rds_rd>D4</rds_rd></td>"
                     "<td><rds_rd flags='bold|lapseparator'>2</rds_rd></td>"),
        std::string::npos)
        << written;

    // Another run: no rows until its view's data arrive.
    table->RunConnect(*Run(0x40000002, 2), CParameters());
    EXPECT_EQ(table->GetRowCount(), 0);
    EXPECT_NE(table->GetView(), view);
    feed.Structure(table->GetView(), columns);
    feed.All(table->GetView(), {});
    EXPECT_EQ(page.updates, 2) << "an empty view tells the pages too";
    page.Detach(table.get());
    EXPECT_TRUE(table->GetObservers().empty());
}

TEST_F(TableFixture, TableAndPageMayGoInEitherOrder) {
    auto table = Table("results");
    {
        // The inner scope destroys the page first; the table must then no longer list it, or its
        // next update would call a dead object.
        Page page;
        page.Attach(table.get());
    }
    EXPECT_TRUE(table->GetObservers().empty());
    Page page;
    page.Attach(table.get());
    // Now the table goes first and has to leave the page's list, so that the page is not left with
    // a pointer to it.
    table.reset();
    EXPECT_TRUE(page.GetTables().empty());
}

}  // namespace feedtable_test
