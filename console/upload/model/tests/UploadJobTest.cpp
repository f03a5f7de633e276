// The upload job over a mirror fed message by message, as the result manager and the decoder
// manager send them: a cup with a group of three finished runs and two finished merges, decoders
// with and without their port. The job's notices while it loads, the order of its rows, the
// package read back by the package's own decoder, and a run without an event left out, told and
// not marked as uploaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/upload/model/Upload.h"
#include "console/upload/model/tests/UploadTestSupport.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "datamodel/DataCodes.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/ErrorReporter.h"

namespace uploadjob_test {

using namespace datatest;
using viewfeed::Column;
using viewfeed::Number;
using viewfeed::Row;

constexpr DWORD kRunA = 0x40000101;
constexpr DWORD kRunB = 0x40000102;
constexpr DWORD kRunC = 0x40000103;
constexpr DWORD kLostRun = 0x40000104;
// The merge ids run against the names: Zeta has the lower id, so a list in id order would differ
// from the list in name order that the first test expects.
constexpr DWORD kMergeZeta = 0x20000101;
constexpr DWORD kMergeAlpha = 0x20000102;

// The record itself is written by the product's own class; the competitors and counts that follow
// it in the message are added by hand. Competitors 1 and 2 are the ones the result rows in Load
// speak of.
Bytes RunOf(DWORD id, DWORD event, const std::string& name, DWORD date) {
    CModifyRun run;
    run.SetID(id);
    run.SetRunType(kRunTypeRace);
    run.SetEventID(event);
    run.SetName(name);
    // The flag 0x04 marks the run as finished. Without it the automatic selection in SetEventID
    // would pass the run over.
    run.SetFlags(0x04);
    run.SetDate(date);
    return Concat({clienttest::Written([&](CKXBuffer& b) { run.RunToMessage(b); }), Le32(0),
                   clienttest::CompetitorList({{.id = 1, .number = "1"}, {.id = 2, .number = "2"}}),
                   Le32(0)});
}

// A finished merge of one source, no rows, no announcements.
Bytes FinishedMerge(DWORD id, DWORD event, const std::string& name) {
    // Written field by field without a record class, so a change to the merge's layout in the
    // message has to be repeated here. Both merges name kRunA as their source.
    return Concat({Le32(id), Le32(0), Bytes{0x04}, Le32(event), Text(name), Bytes{2}, Le32(1), Le32(kRunA),
                   Le32(0), Le32(0), Le32(0)});
}

// The cup on track 1 with its group; the group's runs dated out of their name order; a run of an
// event the mirror lacks.
Bytes CupData() {
    // The parts stand in the order the mirror reads them, and the number before a list is its
    // count: 2 tracks, 3 events, 5 runs, 2 merges. Whoever adds an entry must raise its count, or
    // the bytes after it are read as something else. The runs arrive as B, A, C with the dates
    // 300, 100, 200, so the expected order A, C, B is neither that of arrival nor that of the
    // names.
    return Concat({
        Le32(0),
        Le32(0),
        Le32(0),
        clienttest::FieldList({}),
        Le32(2),
        Track(0, "Def@ult Track Properties"),
        Le32(0),
        Le32(0),
        Le32(0),
        Track(1, "Circuit"),
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(3),
        Event(kDatabaseID, QRV_NO_ID, "Database"),
        clienttest::CompetitorList({}),
        Event(kCupID, QRV_NO_ID, "Cup"),
        Le32(0),
        Event(kGroupID, kCupID, "Group"),
        clienttest::CompetitorList({}),
        Le32(5),
        RunOf(kRunB, kGroupID, "Heat B", 300),
        RunOf(kRunA, kGroupID, "Heat A", 100),
        RunOf(kRunC, kGroupID, "Heat C", 200),
        RunOf(kLostRun, 0x80000077, "Lost", 50),
        clienttest::RunBytes(0x40000001, QRV_NO_ID, "Def@ult Run Properties"),
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(2),
        FinishedMerge(kMergeZeta, kGroupID, "Zeta"),
        FinishedMerge(kMergeAlpha, kGroupID, "alpha"),
        Le32(0),
        Le32(0),
    });
}

Bytes DecoderOf(DWORD hardwareId, const std::string& name, DWORD port) {
    CModifyDecoder decoder;
    decoder.SetHardwareID(hardwareId);
    decoder.SetName(name);
    Bytes bytes = clienttest::Written([&](CKXBuffer& b) { decoder.DecoderToMessage(b); });
    // The port id is the fourth DWORD of the record.
    const Bytes id = Le32(port);
    // Three DWORDs of 4 bytes come first, so the port id starts at byte 12. Overwriting it in the
    // finished bytes allows a port that does not exist.
    std::copy(id.begin(), id.end(), bytes.begin() + 12);
    return bytes;
}
// Four zeros of 8 bytes and one byte more, 33 bytes in all, follow each decoder's record in the
// message.
Bytes SyncPart() {
    return Concat({Le(0, 8), Le(0, 8), Le(0, 8), Le(0, 8), Bytes{1}});
}
Bytes PortOf(DWORD id, const std::string& host) {
    CModifyPort port;
    port.SetID(id);
    port.SetType(kPortTypeTcp);
    port.SetHostname(host);
    return clienttest::Written([&](CKXBuffer& b) { port.PortToMessage(b); });
}

// Turns each notice into a line of text, so a test can compare the whole sequence, with its order
// and its numbers, in one step. The flag done ends the feeding loop in Load.
struct Notices : CUploadObserver {
    void OnStartUpload(DWORD count) override { seen.push_back("start " + std::to_string(count)); }
    void OnUpdateUpload(DWORD position) override { seen.push_back("row " + std::to_string(position)); }
    void OnUpdateStatus(std::string text) override { seen.push_back("status " + text); }
    void OnAllDataReceived() override {
        seen.push_back("all");
        done = true;
    }
    std::vector<std::string> seen;
    bool done = false;
};

// Keeps problems and drops exceptions. The reporter is registered by its address, so a test has to
// unregister it before this object goes out of scope.
struct Problems : CErrorReporter {
    void ReportException(const std::string&, const CQRVException&) override {}
    void ReportProblem(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Makes itself the program's package for as long as it lives; the destructor takes the address
// back before the object is gone.
class ProductPackage : public CPackage {
public:
    ProductPackage() {
        m_productName = "Tarvex";
        SetProgramPackage(this);
    }
    ~ProductPackage() override { SetProgramPackage(nullptr); }
};

// Holds two mirrors without a server behind them: what they know comes from bytes sent through
// feed for the results and through FromDecoders for the decoders.
class UploadJobTest : public ::testing::Test {
protected:
    // Each mirror is first told of its server module, then gets the answer to its connection, then
    // the data.
    void SetUp() override {
        results.OnInitialize(1);
        results.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, CupData());
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames({"lgView_Results", "lgView_LapTimes",
                                                                  "lgView_Lapchart", "lgView_MergeResults"}));
        decoders.OnInitialize();
        decoders.OnModifyModule(kDecoderManager, kDecoderProcess, 0, 1);
        FromDecoders(DMCommMessage::kConnect, Concat({Le32(0), Text("host")}));
        FromDecoders(DMCommMessage::kPortsAll, Concat({Le32(1), PortOf(1, "decoder.local")}));
        // The second decoder names port 9, but only port 1 was sent. Its port therefore cannot be
        // found, which is the case behind the empty port table in the first test.
        FromDecoders(DMCommMessage::kDecodersAll,
                     Concat({Le32(2), DecoderOf(0x10, "With port", 1), SyncPart(),
                             DecoderOf(0x20, "Without port", 9), SyncPart(), Le32(0x10), Le32(0), Le32(0)}));
        // Checks that the handmade bytes were read as meant before a test builds on them. The 5
        // counts the lost run and the run of default properties beside the three heats.
        ASSERT_EQ(results.RunGetCount(), 5);
        ASSERT_NE(decoders.DecoderFind(0x20), nullptr);
    }
    void FromServer(WORD code, const Bytes& body) {
        feed.Send(code, [&](CKXBuffer& b) { b.WriteBytes(body.data(), static_cast<DWORD>(body.size())); });
    }
    // The sender set on the message is the module and process that SetUp announced, so the message
    // appears to come from the decoder manager.
    void FromDecoders(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kDecoderManager, kDecoderProcess, 0, 0, 0, 0);
        decoders.ProcessMessage(*message);
    }
    // The structure goes first because the cells of a row have a meaning only through the columns.
    void Give(CRMView* view, const std::vector<CVGColumn>& columns, const std::vector<Row>& rows) {
        feed.Structure(view, columns);
        feed.Rows(ViewMessage::kRowsAll, view, rows, {{1, ""}});
    }
    // Feeds the views of whatever row the job loads now, until it has loaded everything.
    void Load(CUpload& job, Notices& notices) {
        const std::vector<Row> results = {{1, {Number(1), viewfeed::Text("1")}, 1},
                                          {2, {Number(2), viewfeed::Text("2")}, 1}};
        const std::vector<CVGColumn> columns = {Column(kColumnDWord, "lgHeader_Pos"),
                                                Column(kColumnText, "lgHeader_No")};
        // Each turn serves the one row that is loading, so three runs and two merges take about
        // five turns. The limit of 20 ends the loop when the job no longer moves on, and the check
        // after it reports that.
        for (int guard = 0; !notices.done && guard < 20; ++guard) {
            if (job.m_currentRunRow != nullptr && !job.m_currentRunRow->IsFinished()) {
                // The job may step to its next row as soon as the last view has its data, so the
                // row is held here while its four views are fed.
                CRunRow* row = job.m_currentRunRow;
                Give(row->GetResultsView(), columns, results);
                Give(row->GetClassResultsView(), columns, results);
                // An empty list is an answer too: the row waits for all four views, even for those
                // with nothing to show.
                Give(row->GetLapTimesView(), {Column(kColumnDWord, "lgHeader_ResultID")}, {});
                Give(row->GetLapchartView(), {Column(kColumnDWord, "lgHeader_Lap")}, {});
            } else if (job.m_currentMergeRow != nullptr && !job.m_currentMergeRow->IsFinished()) {
                Give(job.m_currentMergeRow->GetResultsView(), columns, results);
            }
        }
        ASSERT_TRUE(notices.done);
    }
    // Builds the package and returns it as the decoder's text. The bytes are copied out of the
    // job's block first, so the decoder works on its own copy.
    std::string Package(CUpload& job) {
        job.CreateUploadBlock(CUploadCipher());
        const uploadtest::Decoded decoded =
            uploadtest::Decode(std::vector<BYTE>(job.m_uploadBlock.GetData(),
                                                 job.m_uploadBlock.GetData() + job.m_uploadBlock.GetSize()),
                               false);
        // A fatal check of gtest needs a function returning void, so a failure is recorded here
        // and the tree is returned all the same.
        EXPECT_EQ(decoded.status, 0) << decoded.error;
        return decoded.tree;
    }

    static constexpr WORD kDecoderManager = 3;
    static constexpr DWORD kDecoderProcess = 0x777;
    // The order of declaration matters: the mirror takes the address of its module and the feed
    // refers to the mirror, so each must be built after the one it uses and destroyed before it.
    FakeHostModule module;
    CRMComm results{&module};
    viewfeed::Feed feed{results};
    FakeHostModule decoderModule;
    CDMComm decoders{&decoderModule};
    ProductPackage product;
};

TEST_F(UploadJobTest, ThreeRunsAndTwoMergesLoadInOrderAndLandUnderTheirGroup) {
    CUpload job;
    // The two mirrors are put straight into the job's members; the job is then started with the
    // observer alone.
    job.m_client = &results;
    job.m_decoderClient = &decoders;
    job.SetEventID(kCupID);
    EXPECT_EQ(job.m_runsToLoad.size(), 3u) << "the lost run has no group of the cup";
    EXPECT_EQ(job.m_mergesToLoad.size(), 2u);
    Notices notices;
    job.Initialize(&notices);
    ASSERT_NO_FATAL_FAILURE(Load(job, notices));
    const std::string loading = "status " + CProgramContext::Translate("lgLabel_Loading_Results_of") + " ";
    // The 5 is three runs and two merges. Runs come by date, 100, 200, 300, and merges after them
    // by name without case: compared with case, "Zeta" would precede "alpha", as capitals sort
    // first.
    EXPECT_EQ(notices.seen, (std::vector<std::string>{
                                "start 5", "row 1", loading + "Heat A", "row 2", loading + "Heat C", "row 3",
                                loading + "Heat B", "row 4", loading + "alpha", "row 5", loading + "Zeta",
                                "status " + CProgramContext::Translate("lgLabel_Results_Loaded"), "all"}));

    const std::string tree = Package(job);
    // Building the package moves the rows into its tree, so empty lists mean that each row found a
    // place.
    EXPECT_TRUE(job.m_runRows.empty() && job.m_mergeRows.empty());
    // The decoders: one with its port table, one whose port the client lacks (0 columns, 0 rows).
    const size_t withPort = tree.find("DecoderName = \"With port\"");
    const size_t withoutPort = tree.find("DecoderName = \"Without port\"");
    ASSERT_NE(withoutPort, std::string::npos) << tree;
    // The search starts at the decoder's own name, so a port table printed before it does not
    // count.
    EXPECT_NE(tree.find("PortTCPIP = \"decoder.local\"", withPort), std::string::npos);
    EXPECT_NE(tree.find("TablePort =\n                  table 0 columns 0 rows", withoutPort),
              std::string::npos)
        << tree.substr(withoutPort, 800);
    // One track row; the group inside the cup; runs by date, merges by name without case.
    EXPECT_EQ(tree.find("TrackName = ", tree.find("TrackName = ") + 1), std::string::npos);
    // Each search starts where the last one ended, so finding all texts proves their order as well
    // as their presence.
    size_t at = 0;
    for (const char* text :
         {"EventName = \"Cup\"", "EventName = \"Group\"", "RunName = \"Heat A\"", "RunName = \"Heat C\"",
          "RunName = \"Heat B\"", "RunName = \"alpha\"", "RunName = \"Zeta\""}) {
        const size_t found = tree.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << " after " << at << "\n" << tree;
        at = found;
    }
}

TEST_F(UploadJobTest, WithoutDecodersOrSelectionThePackageStillHasItsTables) {
    // This mirror is sent nothing and so knows no decoder. As no event is selected either,
    // Initialize has no row to wait for and gives all its notices before it returns, which is why
    // Load is not needed.
    CDMComm none(&decoderModule);
    CUpload job;
    job.m_client = &results;
    job.m_decoderClient = &none;
    Notices notices;
    job.Initialize(&notices);
    EXPECT_EQ(notices.seen,
              (std::vector<std::string>{
                  "start 0", "status " + CProgramContext::Translate("lgLabel_Results_Loaded"), "all"}));
    const std::string tree = Package(job);
    // The tables keep their columns without any row, so a reader finds the same structure in an
    // empty package.
    EXPECT_NE(tree.find("TableDecoder =\n            table 10 columns 0 rows"), std::string::npos) << tree;
    EXPECT_NE(tree.find("TableTrack =\n            table 6 columns 0 rows"), std::string::npos);
}

TEST_F(UploadJobTest, ARunWithoutAnEventStaysOutOfThePackageAndIsTold) {
    Problems problems;
    SetErrorReporter(&problems);
    CUpload job;
    job.m_client = &results;
    job.m_decoderClient = &decoders;
    // A choice by id takes the run although its event is missing; SetEventID would not have found
    // it.
    ASSERT_EQ(job.SelectRunID(kLostRun, 1), 1);
    ASSERT_EQ(job.SelectRunID(kRunA, 1), 1);
    Notices notices;
    job.Initialize(&notices);
    ASSERT_NO_FATAL_FAILURE(Load(job, notices));
    // The reporter stays in place until the package is built, so problems told during loading or
    // building are both caught.
    const std::string tree = Package(job);
    SetErrorReporter(nullptr);
    EXPECT_NE(tree.find("RunName = \"Heat A\""), std::string::npos);
    EXPECT_EQ(tree.find("RunName = \"Lost\""), std::string::npos);
    ASSERT_EQ(job.m_runRows.size(), 1u) << "the job keeps the row";
    ASSERT_EQ(problems.lines.size(), 1u);
    EXPECT_NE(problems.lines[0].find("\"Lost\" has no event or track"), std::string::npos);

    // After the upload only the run that went in carries an upload time.
    module.operations.sent.clear();
    job.MarkUploaded();
    std::vector<DWORD> stamped;
    for (const auto& message : module.operations.sent)
        if (message->GetCode() == DataMessage::kRunModify) {
            // A fresh message is made from the sent bytes so that it can be read from the front,
            // where the run's id stands as the first DWORD.
            std::unique_ptr<CMessage> copy = MessageOf(
                Bytes(message->GetData(), message->GetData() + message->GetDataLength()), message->GetCode());
            DWORD id = 0;
            *copy >> id;
            stamped.push_back(id);
        }
    // Comparing the whole list also catches a second message for the same run.
    EXPECT_EQ(stamped, std::vector<DWORD>{kRunA});
}

}  // namespace uploadjob_test
