// A data folder that takes no write at all (every write and sync fails as on a full disk): a
// change is neither answered nor sent to anyone while it cannot reach the disk, the operator is
// told why, and once the disk takes writes again the save timer writes it, the held answer and
// broadcasts go out in their order, and a restart has it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "datamodel/BaseRun.h"
#include "datamodel/DataCodes.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/FileCalls.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/tests/DMCrashSupport.h"

namespace dmheld_test {

using dmcrash::DataManagerRig;
using dmcrash::kConsoleType;

// Every call that would change a file fails with `error`; reads and the rest pass.
class FullDisk : public platform::FileCalls {
public:
    explicit FullDisk(int error) : m_error(error) {}
    ssize_t Write(int, const void*, std::size_t) override { return Fail(); }
    ssize_t PWrite(int, const void*, std::size_t, off_t) override { return Fail(); }
    int FSync(int) override { return Fail(); }
    int FDataSync(int) override { return Fail(); }
    int Rename(const char*, const char*) override { return Fail(); }

private:
    int Fail() const {
        errno = m_error;
        return -1;
    }
    int m_error;
};

class HeldChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_programFolder = platform::ProgramFolder::Get();
        platform::ProgramFolder::Set(m_temp.Path() / "home");
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        platform::SetFileCalls(nullptr);
        CPackage::SetProgramPackage(nullptr);
        platform::ProgramFolder::Set(m_programFolder);
    }

    static std::vector<BYTE> RunBody(const std::string& name) {
        CModifyRun run;
        run.SetID(77);
        run.SetName(name);
        run.SetEventID(0xFFFFFFFF);
        CKXBuffer body(1024);
        run.RunToMessage(body);
        return DataManagerRig::Body(body);
    }
    static bool HasRun(DataManagerRig& rig, const std::string& name) {
        for (DWORD id = CDMRunList::kFirstRunID; id < CDMRunList::kFirstRunID + 16; ++id)
            if (const CDMRun* run = rig.Module().FindRun(id); run != nullptr && run->GetName() == name)
                return true;
        return false;
    }
    // The messages to the console since `from` of that code.
    static int ToConsole(DataManagerRig& rig, std::size_t from, WORD code) {
        int count = 0;
        for (std::size_t i = from; i < rig.Container().sent.size(); ++i)
            if (rig.Container().sent[i]->GetDestinationType() == kConsoleType &&
                rig.Container().sent[i]->GetCode() == code)
                ++count;
        return count;
    }
    static bool Warned(const DataManagerRig& rig, const std::string& part) {
        for (const std::string& text : rig.Warnings())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    TempFolder m_temp;
    kerneltest::TestPackage m_package;
    std::filesystem::path m_programFolder;
};

TEST_F(HeldChangesTest, AChangeTheDiskRefusesWaitsUntouchedAndGoesOutOnceWritten) {
    struct Case {
        const char* name;
        int error;
        const char* text;
    };
    const Case cases[] = {{"a full disk", ENOSPC, "No space left on device"},
                          {"a broken disk", EIO, "Input/output error"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(m_temp.Path() / "home");
        DataManagerRig rig(m_temp.Path() / "home");
        rig.Start();
        const std::string name = std::string("Held over ") + test.name;
        FullDisk disk(test.error);
        platform::SetFileCalls(&disk);
        const std::size_t from = rig.Container().sent.size();
        EXPECT_EQ(rig.Send(DataMessage::kRunAdd, RunBody(name)), nullptr) << "answered before it was written";
        rig.Timer();
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kRunAdd), 0) << "told before it was written";
        EXPECT_TRUE(Warned(rig, "The data folder cannot be written"))
            << ::testing::PrintToString(rig.Warnings());
        EXPECT_TRUE(Warned(rig, test.text)) << ::testing::PrintToString(rig.Warnings());

        platform::SetFileCalls(nullptr);
        rig.Timer();
        EXPECT_EQ(ToConsole(rig, from, DataMessage::kRunAdd), 1) << "the held answer did not go out";
        EXPECT_TRUE(Warned(rig, "takes the changes again")) << ::testing::PrintToString(rig.Warnings());
        rig.Stop();
        rig.Start();
        EXPECT_TRUE(HasRun(rig, name));
        rig.Stop();
    }
}

}  // namespace dmheld_test
