// The competitor import job against a real timing server: a file with a header line imported into
// the competitor database comes back from the server into the mirror, and a second import of the
// same file modifies those competitors instead of adding them again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "datamodel/BaseCompetitor.h"

namespace importcompetitor_servertest {

using clienttest::ClientModule;

class ImportCompetitorServerTest : public clienttest::RMServerTest {
protected:
    int DatabaseCount() { return Client().CompetitorGetCount(CImportCompetitor::kDatabase); }
};

TEST_F(ImportCompetitorServerTest, AnImportedFileComesBackFromTheServer) {
    ASSERT_NO_FATAL_FAILURE(StartWithClient());
    const int before = DatabaseCount();
    std::filesystem::path path = m_consoleFolder.Path() / "entries.txt";
    std::ofstream(path, std::ios::binary)
        << "No;Class;FirstName;LastName;CarRegistration;Transponder1;Driver1\r\n"
           "21;Senior;Ada;Lovel;IMP-21;4321;Ada L\r\n"
           "22;Senior;Bo;Brand;;;\r\n";
    CImportCompetitor job;
    job.Initialize(&Client());
    job.SetTarget(CImportCompetitor::kDatabase);
    ASSERT_EQ(job.ImportFromFile(path.string()), 1);
    ASSERT_EQ(job.GetHeaderLine(), 1);
    ASSERT_EQ(job.ImportNow(), 1);
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return job.GetWaitingCount() == 0; }, "the server did not answer the rows"));
    EXPECT_EQ(job.GetAddedCount(), 2);
    EXPECT_EQ(job.GetRefusedCount(), 0);
    const std::string generated = job.GetRow(2)->GetRegistration();
    ASSERT_FALSE(generated.empty());

    ASSERT_NO_FATAL_FAILURE(PumpUntil(
        [&] {
            return Client().CompetitorFind(CImportCompetitor::kDatabase, std::string("IMP-21")) != nullptr &&
                   Client().CompetitorFind(CImportCompetitor::kDatabase, generated) != nullptr;
        },
        "the imported competitors did not come back"));
    const CBaseCompetitor* ada = Client().CompetitorFind(CImportCompetitor::kDatabase, std::string("IMP-21"));
    EXPECT_EQ(ada->GetNumber(), "21");
    EXPECT_EQ(ada->GetLastName(), "Lovel");
    EXPECT_EQ(ada->GetTransponder(0, true), 4321u);
    EXPECT_EQ(ada->GetDriverName(4321), "Ada L");
    EXPECT_EQ(ada->GetDriverRegistration(), "DIMP-21");
    EXPECT_EQ(DatabaseCount(), before + 2);

    // The same file again: matched on registration and on class and number, nothing added.
    ASSERT_EQ(job.ImportFromFile(path.string()), 1);
    ASSERT_EQ(job.ImportNow(), 1);
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return job.GetWaitingCount() == 0; }, "the server did not answer the rows"));
    EXPECT_EQ(job.GetAddedCount(), 2);
    EXPECT_EQ(job.GetModifiedCount(), 2);
    EXPECT_EQ(job.GetRefusedCount(), 0);
    const std::string regenerated = job.GetRow(2)->GetRegistration();
    ASSERT_NO_FATAL_FAILURE(PumpUntil(
        [&] { return Client().CompetitorFind(CImportCompetitor::kDatabase, regenerated) != nullptr; },
        "the modified competitor did not come back"));
    EXPECT_EQ(DatabaseCount(), before + 2);

    // And the database as a source gives them back as rows.
    ASSERT_EQ(job.ImportFromDatabase(), 1);
    EXPECT_EQ(job.GetRowCount(), before + 2);
}

// A second import sent before the server answered the first: the first's answers, its mark among
// them, come first and must not count the second's rows as refused.
TEST_F(ImportCompetitorServerTest, AnImportSentBeforeTheLastOnesAnswersCountsItsOwnRows) {
    ASSERT_NO_FATAL_FAILURE(StartWithClient());
    const int before = DatabaseCount();
    const std::filesystem::path first = m_consoleFolder.Path() / "first.txt";
    const std::filesystem::path second = m_consoleFolder.Path() / "second.txt";
    std::ofstream(first, std::ios::binary) << "No;Class;FirstName;LastName;CarRegistration\r\n"
                                              "31;Senior;Cy;Cole;IMP-31\r\n"
                                              "32;Senior;Di;Dorn;IMP-32\r\n";
    std::ofstream(second, std::ios::binary) << "No;Class;FirstName;LastName;CarRegistration\r\n"
                                               "33;Senior;Ed;Eck;IMP-33\r\n"
                                               "34;Senior;Flo;Fitz;IMP-34\r\n";
    CImportCompetitor job;
    job.Initialize(&Client());
    job.SetTarget(CImportCompetitor::kDatabase);
    ASSERT_EQ(job.ImportFromFile(first.string()), 1);
    ASSERT_EQ(job.ImportNow(), 1);
    ASSERT_EQ(job.ImportFromFile(second.string()), 1);
    ASSERT_EQ(job.ImportNow(), 1);
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return job.GetWaitingCount() == 0; }, "the server did not answer the rows"));
    EXPECT_EQ(job.GetAddedCount(), 4);
    EXPECT_EQ(job.GetRefusedCount(), 0);
    ASSERT_NO_FATAL_FAILURE(
        PumpUntil([&] { return DatabaseCount() == before + 4; }, "the competitors did not come back"));
}

}  // namespace importcompetitor_servertest
