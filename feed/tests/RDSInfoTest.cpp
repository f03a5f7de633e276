// Label items: the run-information value each type shows, the element with the value as its
// content, the pages told only when the element changed, the refused types and the HTML form.
#include "feed/RDSInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/tests/ViewFeed.h"
#include "datamodel/tests/FakeModule.h"

namespace rdsinfo_test {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

// Counts the calls without looking at the label, so a test can tell a changed element from a mere
// change in the row.
class Page : public CRDSInfoObserver {
public:
    int updates = 0;
    void OnInfoUpdated(CRDSInfo* /*label*/) override { ++updates; }
};

constexpr QRVTIME kSecond = 1000000;
constexpr DWORD kRun = 0x40000001;

// The defaults are chosen for their shown form: 3723 seconds are 1:02:03, 307 seconds are 5:07,
// and the leader holds characters that must be escaped.
struct Values {
    int laps = 12;
    QRVTIME elapsed = 3723 * kSecond;
    QRVTIME toGo = 307 * kSecond;
    DWORD colour = 3;
    DWORD kind = 0;
    std::string leader = "A&B <c>";
};

class LabelFixture : public ::testing::Test {
protected:
    LabelFixture() {
        client.OnInitialize(0);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    }
    // The page is attached before the run is imported, so it would hear of a change from then on.
    // Each label is held by its own pointer, so the returned address stays valid when the vector
    // grows.
    CRDSInfo* Label(const std::string& tag) {
        labels.push_back(std::make_unique<CRDSInfo>(long(labels.size()), 0x80000001, &client));
        EXPECT_EQ(labels.back()->RDSImport(tag), 1) << tag;
        page.Attach(labels.back().get());
        labels.back()->Import(kRun);
        return labels.back().get();
    }
    // The cells must stand in the order of columns below. Each row starts with the same 1, so a
    // later Modify or Remove meets the row that All delivered.
    viewfeed::Row Row(const Values& v) {
        CViewCell laps;
        laps.type = kColumnInteger;
        laps.number = DWORD(v.laps);
        return {1,
                {laps, Time(v.elapsed), Time(v.toGo), Number(v.colour), Number(v.kind), Text(v.leader),
                 Text("Summer Cup")}};
    }
    // The element's content.
    static std::string Content(const CRDSInfo& label) {
        // The first > closes the start tag, as long as no attribute holds one. A > in the value is
        // exported as &gt; and cannot be mistaken for it.
        const std::string element = label.RDSExport();
        const std::size_t open = element.find('>');
        return element.substr(open + 1, element.rfind("</rds_label>") - open - 1);
    }

    const std::vector<CVGColumn> columns = {
        {kColumnInteger, "Laps", "lgHeader_Laps", 30, kAlignLeft},
        {kColumnTime, "Elapsed", "lgHeader_ElapsedTime", 30, kAlignLeft},
        {kColumnTime, "To go", "lgHeader_TimeToGo", 30, kAlignLeft},
        {kColumnDWord, "Flag", "lgHeader_Flag", 30, kAlignLeft},
        {kColumnDWord, "Special", "lgHeader_FlagSpecial", 30, kAlignLeft},
        {kColumnText, "Leader", "lgHeader_Leader", 30, kAlignLeft},
        {kColumnText, "Event", "lgHeader_ParentEvent", 30, kAlignLeft},
    };
    // Members are destroyed in reverse order: the labels go first, while the page, the feed and
    // the client they are tied to still exist. Moving labels further up would break that.
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    Page page;
    std::vector<std::unique_ptr<CRDSInfo>> labels;
};

TEST_F(LabelFixture, ShowsTheRunsValueAndTellsThePageOnlyOfChanges) {
    CRDSInfo* laps = Label("<rds_label type=\"laps\" format='%d' url=\"l.html\"/>");
    CRMView* view = laps->GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "lgView_RunInfo");
    // The view is asked for by the run's number in decimal: 0x40000001 becomes "1073741825".
    EXPECT_EQ(view->GetParameters().GetString("UniqueID"), std::to_string(kRun));
    EXPECT_EQ(laps->RDSExport(), "<rds_label type=\"laps\" format='%d' url=\"l.html\">-</rds_label>")
        << "a value not known yet";

    feed.Structure(view, columns);
    feed.All(view, {Row(Values{})});
    EXPECT_EQ(laps->RDSExport(), "<rds_label type=\"laps\" format='%d' url=\"l.html\">12</rds_label>");
    EXPECT_EQ(page.updates, 1);
    Values same;
    // Only the elapsed time moves, so the view changes but the laps element does not.
    same.elapsed += kSecond;
    feed.Modify(view, {Row(same)});
    EXPECT_EQ(page.updates, 1) << "the laps element did not change";
    same.laps = 13;
    feed.Modify(view, {Row(same)});
    EXPECT_EQ(page.updates, 2);
    EXPECT_EQ(Content(*laps), "13");
    feed.Remove(view, {Row(same)});
    EXPECT_EQ(Content(*laps), "-") << "a view without rows";
}

TEST_F(LabelFixture, EachTypeFormatsItsValue) {
    std::map<std::string, CRDSInfo*> byType;
    for (const char* type : {"racetime", "timetogo", "flag", "leader", "eventname"})
        byType[type] = Label(std::string("<rds_label type=\"") + type + "\">old</rds_label>");
    // Only this label's view is fed, yet all five labels are expected to show values: labels of
    // one run share one view.
    CRMView* view = byType["flag"]->GetView();
    feed.Structure(view, columns);
    feed.All(view, {Row(Values{})});
    std::map<std::string, std::string> shown;
    for (const auto& [type, label] : byType)
        shown[type] = Content(*label);
    // Colour 3 with kind 0 gives "yellownc". The "old" content of the imported tags has been
    // replaced throughout.
    EXPECT_EQ(shown, (std::map<std::string, std::string>{{"racetime", "1:02:03"},
                                                         {"timetogo", "5:07"},
                                                         {"flag", "yellownc"},
                                                         {"leader", "A&amp;B &lt;c&gt;"},
                                                         {"eventname", "Summer Cup"}}));
    Values later;
    // Below a minute only the seconds are shown, without a colon.
    later.toGo = 42 * kSecond;
    // The colour is still 3, so "finish" shows that a kind of 2 goes before the colour.
    later.kind = 2;
    feed.Modify(view, {Row(later)});
    EXPECT_EQ(Content(*byType["timetogo"]), "42");
    EXPECT_EQ(Content(*byType["flag"]), "finish");
    // The two time labels differ when the time is unknown: the time to go shows one dash, the race
    // time a blank clock.
    later.toGo = QRVTIME_NONE;
    later.elapsed = QRVTIME_NONE;
    feed.Modify(view, {Row(later)});
    EXPECT_EQ(Content(*byType["timetogo"]), "-");
    EXPECT_EQ(Content(*byType["racetime"]), "--:--:--");

    // The HTML form takes the site's clock texts, and every other label's own value.
    CParameters clocks;
    clocks.Add("timeofday", "14:05:33");
    CRDSInfo timeOfDay(9, 0x80000001, &client);
    ASSERT_EQ(timeOfDay.RDSImport("<rds_label type=\"timeofday\"/>"), 1);
    EXPECT_EQ(timeOfDay.HTMLExport(clocks), "14:05:33");
    EXPECT_EQ(byType["leader"]->HTMLExport(clocks), "A&amp;B &lt;c&gt;");
    EXPECT_EQ(byType["eventname"]->HTMLExport(clocks), "Summer Cup");
    // The race time counts as a clock text. The parameters hold none for it, so the result is
    // empty and not the label's own "--:--:--".
    EXPECT_EQ(byType["racetime"]->HTMLExport(clocks), "");
}

TEST_F(LabelFixture, RefusesTypesWithoutAValue) {
    CRDSInfo label(0, 0x80000001, &client);
    // Unknown names, and fixed values the page's event (unknown here) or merge would give.
    for (const char* type : {"weather", "tracklength", "MERGEINFO", "Laps"})
        EXPECT_EQ(label.RDSImport(std::string("<rds_label type=\"") + type + "\"/>"), 0) << type;

    CRDSInfo merge(1, 0x80000001, &client);
    // The type is judged while the tag is imported, so merge and run must be set before RDSImport.
    // The same MERGEINFO is refused without a merge, accepted with one, and refused again once a
    // run is set.
    merge.MergeConnect(0x20000009);
    ASSERT_EQ(merge.RDSImport("<rds_label type=\"MERGEINFO\"/>"), 1);
    EXPECT_EQ(merge.RDSExport(), "<rds_label type=\"MERGEINFO\"></rds_label>") << "a merge the client lacks";
    CRDSInfo run(2, 0x80000001, &client);
    run.MergeConnect(0x20000009);
    run.Import(kRun);
    EXPECT_EQ(run.RDSImport("<rds_label type=\"MERGEINFO\"/>"), 0) << "a run page has no legend";

    CRDSInfo plain(3, 0x80000001, &client);
    // Text without a label is no error: the import answers 1 and the export stays empty. The 1
    // alone does not prove that there is a label.
    EXPECT_EQ(plain.RDSImport("<p>no label</p>"), 1);
    EXPECT_EQ(plain.RDSExport(), "");
}

// The inner block destroys a page before its label, the end a label before its page. Each must
// leave the other's list, and the double attach must leave only one entry.
TEST_F(LabelFixture, LabelAndPageMayGoInEitherOrder) {
    auto label = std::make_unique<CRDSInfo>(0, 0, &client);
    {
        Page other;
        other.Attach(label.get());
        other.Attach(label.get());
        EXPECT_EQ(label->GetObservers().size(), 1u);
    }
    EXPECT_TRUE(label->GetObservers().empty());
    Page last;
    last.Attach(label.get());
    label.reset();
    EXPECT_TRUE(last.GetLabels().empty());
}

}  // namespace rdsinfo_test
