// The passing list's rows over a run's lap view fed as the result manager sends it, checked by
// Qt's model tester at every step: loading, appending without a full refresh, the personal best
// moving with the results view (only that competitor's lap-time cells among the rows shown), the
// competitor filter (flag rows always, -1 for passings without competitor, rebuilt on changes,
// removals and clears: a row the lap view let go is never read), and a lap view that ends.
#include "console/passings/PassingTableModel.h"

#include <QtTest/QAbstractItemModelTester>

#include <utility>

#include "console/passings/tests/PassingsTestSupport.h"

namespace passingtablemodel_test {

using namespace passingstest;

const std::vector<CVGColumn> kResultColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 85, kAlignRight},
};

viewfeed::Row Best(DWORD competitor, QRVTIME best) {
    return {competitor, {viewfeed::Number(1), viewfeed::Time(best)}};
}

class RecordingHost : public CPassingModelHost {
public:
    void OnPassingsAppended(int before, int after) override {
        log.push_back("append " + std::to_string(before) + ">" + std::to_string(after));
    }
    void OnPassingsReloaded() override { log.push_back("reload"); }
    std::pair<int, int> ShownRows() const override { return shown; }
    std::vector<std::string> log;
    std::pair<int, int> shown{0, 1000};
};

// The ranges the model reported changed, as "first-last:column".
class ChangeLog : public QObject {
public:
    explicit ChangeLog(QAbstractItemModel& model) {
        connect(
            &model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                const std::string columns =
                    from.column() == to.column()
                        ? std::to_string(from.column())
                        : std::to_string(from.column()) + "-" + std::to_string(to.column());
                ranges.push_back(std::to_string(from.row()) + "-" + std::to_string(to.row()) + ":" + columns);
            });
    }
    std::vector<std::string> Take() { return std::exchange(ranges, {}); }
    std::vector<std::string> ranges;
};

class PassingTableModelTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        model.SetClient(&client);
        model.SetHost(&host);
        model.Connect(Run());
        ASSERT_NE(model.GetLapView(), nullptr);
        ASSERT_NE(model.GetResultsView(), nullptr);
    }
    // The texts of one column, top to bottom.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.push_back(model.data(model.index(row, column)).toString().toStdString());
        return texts;
    }
    QColor Background(int row, int column) {
        return model.data(model.index(row, column), Qt::BackgroundRole).value<QColor>();
    }

    CPassingTableModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    RecordingHost host;
};

// Green flag, Smith's three laps, Jones's two, a manual passing without competitor.
std::vector<Lap> Race() {
    return {
        {.id = 1, .time = kTen, .flags = Flag(1, 0)},
        {.id = 2,
         .time = kTen + 60 * kSecond,
         .competitor = kSmith,
         .lap = 1,
         .leadLap = 1,
         .lapTime = 60 * kSecond},
        {.id = 3,
         .time = kTen + 62 * kSecond,
         .competitor = kJones,
         .lap = 1,
         .leadLap = 1,
         .lapTime = 62 * kSecond},
        {.id = 4,
         .time = kTen + 119 * kSecond,
         .competitor = kSmith,
         .lap = 2,
         .leadLap = 2,
         .lapTime = 59 * kSecond},
        {.id = 5, .time = kTen + 121 * kSecond, .flags = Under(1, 0, 3), .lap = 0, .leadLap = 2},
        {.id = 6,
         .time = kTen + 124 * kSecond,
         .competitor = kJones,
         .lap = 2,
         .leadLap = 2,
         .lapTime = 62 * kSecond},
    };
}

TEST_F(PassingTableModelTest, RowsFollowTheLapViewAndAppendsRefreshNothing) {
    EXPECT_EQ(model.rowCount(), 0);
    LoadRows(Race());
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(host.log, (std::vector<std::string>{"reload"}));
    EXPECT_EQ(Column(CPassingCells::kName), (std::vector<std::string>{"Green Flag", "Smith", "Jones", "Smith",
                                                                      "Unassigned Manual Passing", "Jones"}))
        << "flag rows show their own name";
    EXPECT_EQ(Column(CPassingCells::kLapTime),
              (std::vector<std::string>{"", "1:00.000", "1:02.000", "59.000", "-.---", "1:02.000"}));
    EXPECT_EQ(model.data(model.index(4, 0), CPassingTableModel::kPictureRole).toInt(),
              CPassingCells::kManualPicture);
    EXPECT_FALSE(model.data(model.index(4, 0), Qt::DecorationRole).isNull());
    EXPECT_EQ(model.headerData(CPassingCells::kPhotocellTime, Qt::Horizontal).toString().toStdString(),
              "Photo Time");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "#");
    const std::string tip = model.data(model.index(1, 3), Qt::ToolTipRole).toString().toStdString();
    EXPECT_NE(tip.find("Name:\t\tSmith\r\n"), std::string::npos) << tip;

    // A new passing only grows the list.
    const int refreshes = model.GetFullRefreshes();
    AddRow({.id = 7,
            .time = kTen + 178 * kSecond,
            .competitor = kSmith,
            .lap = 3,
            .leadLap = 3,
            .lapTime = 59 * kSecond});
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.GetFullRefreshes(), refreshes);
    EXPECT_EQ(host.log.back(), "append 6>7");
    EXPECT_EQ(model.FindPassing(7), 6);
    EXPECT_EQ(model.FindPassing(99), -1);

    // A passing out of sequence lands in its place; the rows behind it are repainted.
    AddRow({.id = 8, .time = kTen + 30 * kSecond, .flags = Under(1, 0, 3)});
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.FindPassing(8), 1);
    EXPECT_GT(model.GetFullRefreshes(), refreshes);

    // The server clears the run's passings.
    client.OnClearAllPassings(kRunID);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PassingTableModelTest, PersonalBestFollowsTheResultsView) {
    LoadRows(Race());
    feed.Structure(model.GetResultsView(), kResultColumns);
    feed.All(model.GetResultsView(), {Best(kSmith, 60 * kSecond), Best(kJones, 62 * kSecond)});
    const QColor purple(128, 0, 128);
    EXPECT_EQ(Background(1, CPassingCells::kLapTime), purple) << "Smith's 1:00.000";
    EXPECT_NE(Background(3, CPassingCells::kLapTime), purple);
    EXPECT_EQ(Background(2, CPassingCells::kLapTime), purple) << "Jones's two equal laps";
    EXPECT_EQ(Background(5, CPassingCells::kLapTime), purple);

    // Smith's second lap becomes his best: the colour moves, and only the lap-time cells of
    // Smith's rows are reported changed (rows 1 and 3), never the whole list.
    ChangeLog changes(model);
    const int refreshes = model.GetFullRefreshes();
    const std::string lapTime = std::to_string(CPassingCells::kLapTime);
    feed.Modify(model.GetResultsView(), {Best(kSmith, 59 * kSecond)});
    EXPECT_EQ(model.GetFullRefreshes(), refreshes);
    EXPECT_EQ(changes.Take(), (std::vector<std::string>{"1-1:" + lapTime, "3-3:" + lapTime}));
    EXPECT_NE(Background(1, CPassingCells::kLapTime), purple);
    EXPECT_EQ(Background(3, CPassingCells::kLapTime), purple);
    // An unchanged best repaints nothing.
    feed.Modify(model.GetResultsView(), {Best(kSmith, 59 * kSecond)});
    EXPECT_TRUE(changes.Take().empty());
    // Of the rows the list shows (2 to 5 here) only Jones's; neighbours go as one range.
    host.shown = {2, 4};
    feed.Modify(model.GetResultsView(), {Best(kJones, 61 * kSecond)});
    EXPECT_EQ(changes.Take(), (std::vector<std::string>{"2-2:" + lapTime, "5-5:" + lapTime}));
    AddRow({.id = 7,
            .time = kTen + 125 * kSecond,
            .competitor = kJones,
            .lap = 3,
            .leadLap = 3,
            .lapTime = 61 * kSecond});
    host.shown = {4, 10};
    feed.Modify(model.GetResultsView(), {Best(kJones, 62 * kSecond)});
    EXPECT_EQ(changes.Take(), (std::vector<std::string>{"5-6:" + lapTime}));
    host.shown = {0, 0};
    feed.Modify(model.GetResultsView(), {Best(kJones, 61 * kSecond)});
    EXPECT_TRUE(changes.Take().empty()) << "a list that shows nothing repaints nothing";
    EXPECT_EQ(Background(6, CPassingCells::kLapTime), purple) << "read anew when it shows";
    host.shown = {0, 1000};
    feed.Remove(model.GetResultsView(), {Best(kSmith, 59 * kSecond)});
    EXPECT_EQ(model.GetBestTimes().count(kSmith), 0u);
    EXPECT_NE(Background(3, CPassingCells::kLapTime), purple);
}

TEST_F(PassingTableModelTest, FilterKeepsFlagRowsAndRebuildsOnEveryChange) {
    LoadRows(Race());
    model.SetCompetitorFilter({kSmith});
    EXPECT_FALSE(model.ShowAllPassings());
    auto ids = [&] {
        std::vector<DWORD> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.push_back(static_cast<DWORD>(
                model.data(model.index(row, 0), CPassingTableModel::kRowIdRole).toULongLong()));
        return shown;
    };
    EXPECT_EQ(ids(), (std::vector<DWORD>{1, 2, 4})) << "the flag row and Smith's laps";
    AddRow({.id = 7, .time = kTen + 180 * kSecond, .competitor = kJones, .lap = 3, .leadLap = 3});
    EXPECT_EQ(ids(), (std::vector<DWORD>{1, 2, 4})) << "another competitor's passing";
    AddRow({.id = 8, .time = kTen + 181 * kSecond, .flags = Flag(2, 0)});
    EXPECT_EQ(ids(), (std::vector<DWORD>{1, 2, 4, 8})) << "a yellow flag";

    model.SetCompetitorFilter({QRV_NO_ID});
    EXPECT_EQ(ids(), (std::vector<DWORD>{1, 5, 8})) << "-1: passings without competitor";

    // A photocell passing of Smith's, then its time taken away: it leaves the lap view's order.
    model.SetCompetitorFilter({kSmith, kJones});
    AddRow({.id = 9, .time = kTen + 182 * kSecond, .flags = Under(1, 0, 1), .competitor = kSmith});
    EXPECT_EQ(ids().back(), 9u);
    ModifyRows({{.id = 9, .time = QRVTIME_NONE, .flags = Under(1, 0, 1), .competitor = kSmith}});
    const std::vector<DWORD> left = ids();
    EXPECT_EQ(std::count(left.begin(), left.end(), 9u), 0) << "the removed row left the filtered rows";
    // Reassigned to Jones: a change can move a row out of (or into) the filter.
    model.SetCompetitorFilter({kSmith});
    ModifyRows({{.id = 4, .time = kTen + 119 * kSecond, .competitor = kJones, .lap = 2}});
    EXPECT_EQ(ids(), (std::vector<DWORD>{1, 2, 8}));
    // Cleared: every cell is read again (the tester does) and none is there.
    client.OnClearAllPassings(kRunID);
    EXPECT_EQ(model.rowCount(), 0);
    for (int column = 0; column < CPassingCells::kColumnCount; ++column)
        EXPECT_FALSE(model.data(model.index(0, column)).isValid());

    model.ResetFilter();
    EXPECT_TRUE(model.ShowAllPassings());
}

TEST_F(PassingTableModelTest, AnEndedLapViewIsForgottenAndDisconnectLetsBothViewsGo) {
    LoadRows(Race());
    ASSERT_EQ(model.rowCount(), 6);
    // The link is lost: the client deletes its lap views.
    client.OnDisconnect();
    EXPECT_EQ(model.GetLapView(), nullptr);
    EXPECT_EQ(model.GetResultsView(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    model.Disconnect();
    EXPECT_EQ(model.GetRun(), nullptr);
}

TEST_F(PassingTableModelTest, DisconnectDetachesAndEmpties) {
    LoadRows(Race());
    model.SetCompetitorFilter({kSmith});
    TakeSent();
    model.Disconnect();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.ShowAllPassings());
    EXPECT_TRUE(model.GetBestTimes().empty());
    std::vector<WORD> codes;
    for (const clienttest::Sent& sent : TakeSent())
        codes.push_back(sent.code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), LapRowMessage::kLapViewDetach), codes.end());
}

}  // namespace passingtablemodel_test
