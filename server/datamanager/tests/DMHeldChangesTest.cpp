// The held changes alone, with an owner that records what goes out and whose disk the test opens
// and closes: nothing is told before the store succeeded, what is held goes out in its order,
// while the disk refuses only a timer pass tries again, and the operator is told once for each
// failing file, again a minute later, and once when everything waiting is on the disk.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "server/datamanager/DMHeldChanges.h"

namespace dmheld_test {

class RecordingOwner : public CDMHeldChangesOwner {
public:
    bool StoreChanges() override {
        ++tries;
        if (!diskWorks)
            held->NoteWriteFailure(failure);
        return diskWorks;
    }
    bool MoreMessagesWaiting() override { return waiting; }
    void SendReply(std::unique_ptr<CMessage> reply) override {
        out.push_back("reply " + std::to_string(reply->GetCode()));
    }
    void SendToAll(const CMessage& message) override {
        out.push_back("all " + std::to_string(message.GetCode()));
    }
    void SendToAllBut(const CMessage& message, WORD type, DWORD, DWORD) override {
        out.push_back("all but " + std::to_string(type) + " " + std::to_string(message.GetCode()));
    }
    size_t GetWaitingPassingCount() override { return passings; }
    void WriteLog(const std::string& line) override { log.push_back(line); }
    void TellOperator(const char* key, const std::string& argument) override {
        told.push_back(std::string(key) + (argument.empty() ? "" : " " + argument));
    }
    DWORD GetSeconds() override { return seconds; }
    void TellDataFolderState(bool waiting, size_t waitingPassings, const std::string&) override {
        states.push_back(waiting ? "waiting " + std::to_string(waitingPassings) : "on the disk");
    }

    CDMHeldChanges* held = nullptr;
    bool diskWorks = true;
    bool waiting = false;
    std::string failure = "Runs.journal: No space left on device";
    size_t passings = 0;
    DWORD seconds = 1000;
    int tries = 0;
    std::vector<std::string> out;
    std::vector<std::string> log;
    std::vector<std::string> told;
    std::vector<std::string> states;
};

class HeldChangesAlone : public ::testing::Test {
protected:
    void SetUp() override { owner.held = &held; }
    // One unit of work: a broadcast of `code` (0: none) and an answer of `reply` (0: none).
    std::unique_ptr<CMessage> Unit(WORD code, WORD reply, bool mayWait = false, bool timerPass = false) {
        held.Enter();
        if (code != 0) {
            CMessage message(code, 0, 0, 0);
            held.Hold(message);
        }
        return held.Leave(reply != 0 ? std::make_unique<CMessage>(reply, 0, 0, 0) : nullptr, mayWait,
                          timerPass);
    }

    RecordingOwner owner;
    CDMHeldChanges held{owner};
};

TEST_F(HeldChangesAlone, WhileTheDiskRefusesEverythingWaitsInOrderAndOnlyTheTimerTriesAgain) {
    owner.diskWorks = false;
    owner.passings = 3;
    EXPECT_EQ(Unit(65, 65), nullptr) << "an answer went out before its change was on the disk";
    EXPECT_TRUE(held.IsStoreFailing());
    EXPECT_EQ(owner.tries, 1);
    // Later units join behind without a try of their own: each would write all that waits.
    EXPECT_EQ(Unit(66, 66), nullptr);
    EXPECT_EQ(Unit(113, 0), nullptr);
    EXPECT_EQ(owner.tries, 1);
    EXPECT_TRUE(owner.out.empty());
    EXPECT_EQ(Unit(0, 0, false, true), nullptr);
    EXPECT_EQ(owner.tries, 2) << "the timer pass did not try again";
    EXPECT_TRUE(owner.out.empty());

    owner.diskWorks = true;
    EXPECT_EQ(Unit(0, 0, false, true), nullptr);
    EXPECT_FALSE(held.IsStoreFailing());
    EXPECT_EQ(owner.out, (std::vector<std::string>{"all 65", "reply 65", "all 66", "reply 66", "all 113"}));
    EXPECT_EQ(owner.told, (std::vector<std::string>{std::string(CDMHeldChanges::kFailingKey) +
                                                        " Runs.journal: No space left on device",
                                                    CDMHeldChanges::kWorkingKey}));
    EXPECT_EQ(owner.states, (std::vector<std::string>{"waiting 3", "on the disk"}));
    ASSERT_FALSE(owner.log.empty());
    EXPECT_NE(owner.log.front().find("1 message(s) and 3 passing(s) wait"), std::string::npos)
        << owner.log.front();
    // Afterwards an answer goes straight back.
    EXPECT_NE(Unit(65, 65), nullptr);
}

TEST_F(HeldChangesAlone, TheOperatorIsToldOnceForEachFileAndAgainAMinuteLater) {
    owner.diskWorks = false;
    Unit(65, 0);
    for (int pass = 0; pass < 50; ++pass)
        Unit(0, 0, false, true);
    EXPECT_EQ(owner.told.size(), 1u);
    owner.seconds += CDMHeldChanges::kRemindSeconds;
    Unit(0, 0, false, true);
    EXPECT_EQ(owner.told.size(), 2u) << "no reminder after a minute";
    owner.failure = "Passings.data: Input/output error";
    Unit(0, 0, false, true);
    ASSERT_EQ(owner.told.size(), 3u) << "another failing file was not told";
    EXPECT_NE(owner.told.back().find("Passings.data"), std::string::npos);

    // A write that failed while another way took every change: told once, nothing waits.
    owner.diskWorks = true;
    Unit(0, 0, false, true);
    held.NoteWriteFailure("Tracks.data: No space left on device");
    Unit(0, 0);
    held.NoteWriteFailure("Tracks.data: No space left on device");
    Unit(0, 0);
    ASSERT_EQ(owner.told.size(), 5u);
    EXPECT_EQ(owner.told[3], CDMHeldChanges::kWorkingKey);
    EXPECT_EQ(owner.told[4],
              std::string(CDMHeldChanges::kWriteFailedKey) + " Tracks.data: No space left on device");
}

TEST_F(HeldChangesAlone, ABurstSharesOneStoreAndAFaultStillReleasesWhatWasAccepted) {
    owner.waiting = true;
    for (int i = 0; i < CDMHeldChanges::kMaxWaitedMessages; ++i)
        EXPECT_EQ(Unit(66, 66, true), nullptr);
    EXPECT_EQ(owner.tries, 0);
    // The bound: the next one stores for all of them.
    EXPECT_NE(Unit(66, 66, true), nullptr);
    EXPECT_EQ(owner.tries, 1);
    EXPECT_EQ(owner.out.size(), 2u * CDMHeldChanges::kMaxWaitedMessages + 1);

    owner.out.clear();
    held.Enter();
    held.Hold(CMessage(67, 0, 0, 0));
    held.LeaveAfterFault();
    EXPECT_EQ(owner.out, (std::vector<std::string>{"all 67"}));
}

}  // namespace dmheld_test
