// The competitor import measured against the real timing server: a club's entry list of 10,000
// lines and 16 columns, read, bound and previewed (its first four rows through the bindings), then
// imported into a group of a meeting made on the server, with the import's one synchronisation.
//
//   read        reading the file with its header line, binding and the preview (goal: under 1 s)
//   import      from ImportNow to the console's mirror holding every competitor of the file in
//               the group (goal: under 5 s)
//
// Each run is on a fresh server and program folder; the figures go to standard output. Run with
// `build/release/bench/tarvex_import_bench --gtest_repeat=3`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"

namespace importserverbench {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 10000;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class ImportServerBench : public clienttest::RMServerTest {
protected:
    std::string WriteEntries() {
        const std::filesystem::path path = m_consoleFolder.Path() / "entries.csv";
        std::ofstream out(path, std::ios::binary);
        out << "No;Class;FirstName;LastName;CarRegistration;DriverRegistration;Transponder1;Transponder2;"
               "Additional1;Additional2;Additional3;Additional4;Additional5;Additional6;Additional7;"
               "Additional8\r\n";
        for (int i = 0; i < kLines; ++i)
            out << i + 1 << ";Class " << i % 40 << ";First " << i << ";Last " << i << ";CAR-" << i << ";DRV-"
                << i << ";" << 100000 + i << ";" << 200000 + i << ";a;b;c;d;e;f;g;h\r\n";
        return path.string();
    }
    DWORD AddEvent(const std::string& name, DWORD parent) {
        CModifyEvent* event = Client().EventGetNew();
        event->SetName(name);
        event->SetTrackID(Client().GetDefaultTrack()->GetID());
        event->SetParentEventID(parent);
        event->SetStartDate(1781049600);
        Client().Synchronize();
        DWORD id = QRV_NO_ID;
        PumpUntil(
            [&] {
                for (Cevent* found = Client().EventGetHead(); found != nullptr;
                     found = Client().EventGetNext())
                    if (found->GetName() == name)
                        id = found->GetID();
                return id != QRV_NO_ID;
            },
            name + " did not come back");
        return id;
    }
};

TEST_F(ImportServerBench, TenThousandLinesReadPreviewedAndImportedIntoAGroup) {
    ASSERT_NO_FATAL_FAILURE(StartWithClient());
    const DWORD group = AddEvent("Entries", AddEvent("Meeting", QRV_NO_ID));
    ASSERT_NE(group, QRV_NO_ID);
    const std::string path = WriteEntries();

    const Clock::time_point readStart = Clock::now();
    CImportCompetitor job;
    job.Initialize(&Client());
    job.SetTarget(group);
    ASSERT_EQ(job.ImportFromFile(path), 1);
    ASSERT_EQ(job.GetRowCount(), kLines + 1);
    ASSERT_EQ(job.GetHeaderLine(), 1);
    std::string preview;
    for (int row = 0; row < 4; ++row)
        for (int key = 0; key < 16; ++key)
            preview += job.GetRow(row)->GetCell(job.GetImportColumn(ImportColumnKey(key)));
    const Clock::time_point readEnd = Clock::now();
    ASSERT_FALSE(preview.empty());

    ASSERT_EQ(job.ImportNow(), 1);
    ASSERT_EQ(job.GetSentAddCount(), kLines);
    const Clock::time_point sent = Clock::now();
    ASSERT_NO_FATAL_FAILURE(PumpUntil([&] { return Client().CompetitorGetCount(group) >= kLines; },
                                      "the mirror did not get every competitor"));
    const Clock::time_point mirrored = Clock::now();
    // The finish page counts what the server confirmed.
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return job.GetWaitingCount() == 0; }, "the server's answer was not counted"));
    EXPECT_EQ(job.GetAddedCount(), kLines);
    EXPECT_NE(Client().CompetitorFind(group, std::string("CAR-9999")), nullptr);

    std::printf(
        "read, bind and preview %.1f ms (goal 1000); import until the mirror holds "
        "%d competitors %.1f ms (goal 5000), of which ImportNow %.1f ms\n",
        Milliseconds(readStart, readEnd), kLines, Milliseconds(readEnd, mirrored),
        Milliseconds(readEnd, sent));
    std::fflush(stdout);
}

}  // namespace importserverbench
