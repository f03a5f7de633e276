// The flag and manual-passing rules, each case a script of requests against a fake client,
// decoder, operator and timer that write down what would be sent, asked and timed.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/tests/ConsoleTestSupport.h"
#include "console/timing/RunControl.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"

namespace run_control_test {

// The control under test is connected to kRun; kOther is a second run that is being timed or gets
// connected later.
constexpr DWORD kRun = 7;
constexpr DWORD kOther = 8;
// The clock stands still, so a row without a given time is expected at exactly @5000000.
constexpr QRVTIME kNow = 5'000'000;
// The three states build on each other: data is added once a run has been timed, and the running
// bit while it is. Stopping an active run therefore has to give exactly kFinished.
constexpr WORD kNew = kRunFlagsNew;
constexpr WORD kFinished = kRunFlagsNew | kRunFlagHasData;
constexpr WORD kActive = kRunFlagsNew | kRunFlagHasData | kRunFlagRunning;

std::string Hex(WORD value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Every call that would change or ask something adds one line to the same list, so a test checks
// the order across flags, rows, questions, timer and synchronising, and not just that each
// happened.
class FakeHost : public CRunControlHost {
public:
    DWORD GetActiveRunID() override { return active; }
    bool FindRun(DWORD runId, WORD& flags, std::string& name) override {
        // An unknown run gives false and leaves both outputs untouched, so a script has to enter
        // kOther in the map before the control can look it up.
        auto found = runs.find(runId);
        if (found == runs.end())
            return false;
        flags = found->second;
        name = runId == kRun ? "Final" : "Heat";
        return true;
    }
    bool IsReferenceDecoderSynchronised() override { return synchronised; }
    void QueueRunFlags(DWORD runId, WORD flags) override {
        // The flags are written down but not stored in runs, and active does not change either. A
        // later lookup still sees the state the test set up, unless the script changes it.
        sent.push_back("run " + std::to_string(runId) + " " + Hex(flags));
    }
    bool QueueFlagRow(DWORD runId, int colour, int kind, QRVTIME time) override {
        // Without a lap view the row is refused and leaves no line, which is how the cases tell a
        // refused row from a queued one.
        if (!lapView)
            return false;
        sent.push_back("flag " + std::to_string(runId) + " " + std::to_string(colour) + "/" +
                       std::to_string(kind) + " @" + std::to_string(time));
        return true;
    }
    bool QueueManualPassing(DWORD runId, QRVTIME time) override {
        if (!lapView)
            return false;
        sent.push_back("manual " + std::to_string(runId) + " @" + std::to_string(time));
        return true;
    }
    void Synchronize() override { sent.push_back("sync"); }
    bool Confirm(const std::string& title, const std::string& text, bool yesDefault) override {
        // The default button is part of the line, so a question with the right text but the wrong
        // default fails too.
        sent.push_back("ask " + title + "|" + text + (yesDefault ? "|yes" : "|no"));
        // Runs while the question counts as open, before an answer is taken, to imitate input
        // arriving during a modal dialog.
        if (whileAsking)
            whileAsking();
        // An unscripted question is answered with no, so a case without answers shows what happens
        // on refusal.
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void StartStopTimer(int milliseconds) override {
        sent.push_back("timer " + std::to_string(milliseconds));
    }
    void KillStopTimer() override { sent.push_back("kill"); }
    QRVTIME Now() override { return kNow; }

    std::map<DWORD, WORD> runs;
    // No run is being timed until a test says so.
    DWORD active = QRV_NO_ID;
    bool synchronised = false;
    bool lapView = true;
    std::deque<bool> answers;
    std::function<void()> whileAsking;
    std::vector<std::string> sent;
};

// Restarting defaults to yes, while the two questions that would stop a run default to no.
const std::string kRestart = "ask Restart Run|Are you sure you want to Restart Timing of \"Final\"?|yes";
const std::string kStopAsk = "ask Stop Run|Are you sure you want to Stop Timing of \"Final\"?|no";
const std::string kTakeOver =
    "ask Stop Run|Are you sure you want to Stop Timing of \"Heat\"\r\nand Start Timing of \"Final\"?|no";

// One script: the starting state, the answers in the order they are asked, the requests, and the
// complete list of lines they must leave.
struct Case {
    const char* name;
    WORD flags;    // of the connected run
    DWORD active;  // the run being timed
    bool synchronised;
    std::deque<bool> answers;
    std::function<void(CRunControl&, FakeHost&)> act;
    std::vector<std::string> expected;
};

// The questions' texts come from the product's package.
class RunControlTest : public consoletest::ProgramTest {};

// Goes through the keyboard entry point, so the cases cover the mapping from key to request as
// well as the rule behind it.
void Key(CRunControl& control, DWORD key) {
    control.ProcessKeyboardMessage(key);
}

// A flag row reads colour/kind: 1/0 is green from F5, 2/0 yellow, 4/0 red and 0/0 warm-up, while
// 0/2 is the finish and 0/3 the stop. A start sends the run's flags before its row, with a
// synchronise after each.
TEST_F(RunControlTest, FlagsAndManualPassingsFollowTheRules) {
    const std::vector<Case> cases = {
        {"F5 on a fresh run, reference decoder synchronised",
         kNew,
         QRV_NO_ID,
         true,
         {},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF5); },
         {"run 7 " + Hex(kNew | kRunFlagRunning | kRunFlagSynchronisedTime), "sync", "flag 7 1/0 @5000000",
          "sync"}},
        {"F5 on a fresh run without a synchronised decoder clears the bit",
         kNew | kRunFlagSynchronisedTime,
         QRV_NO_ID,
         false,
         {},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF5); },
         {"run 7 " + Hex(kNew | kRunFlagRunning), "sync", "flag 7 1/0 @5000000", "sync"}},
        {"warm-up starts timing too",
         kNew,
         QRV_NO_ID,
         false,
         {},
         [](CRunControl& c, FakeHost&) { c.RequestFlag(CRunControl::kWarmUp, CRunControl::kColourFlag); },
         {"run 7 " + Hex(kNew | kRunFlagRunning), "sync", "flag 7 0/0 @5000000", "sync"}},
        {"F5 on a finished run, restart declined",
         kFinished,
         QRV_NO_ID,
         false,
         {false},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF5); },
         {kRestart}},
        {"F5 on a finished run, restart confirmed",
         kFinished | kRunFlagSynchronisedTime,
         QRV_NO_ID,
         false,
         {true},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF5); },
         {kRestart, "run 7 " + Hex(kFinished | kRunFlagSynchronisedTime | kRunFlagRunning), "sync",
          "flag 7 1/0 @5000000", "sync"}},
        {"while another run is timed only the starting flags ask to take over; no leaves it",
         kNew,
         kOther,
         true,
         {},
         [](CRunControl& c, FakeHost& host) {
             // The take-over question names the other run, so it must be found; "Heat" in the
             // expected text comes from this entry.
             host.runs[kOther] = kActive;
             // Five keys and a stop make six requests, yet two questions are expected. With no
             // answers scripted both are refused, and neither run is touched.
             for (DWORD key : {CRunControl::kKeyF5, CRunControl::kKeyF6, CRunControl::kKeyF7,
                               CRunControl::kKeyF8, CRunControl::kKeyF10})
                 Key(c, key);
             c.RequestFlag(CRunControl::kWarmUp, CRunControl::kStop);
         },
         {kTakeOver, kTakeOver}},
        {"yes stops the run being timed at the flag's moment and starts this one at it",
         kNew,
         kOther,
         true,
         {true},
         [](CRunControl& c, FakeHost& host) {
             // Run 8 loses its running bit and gets its stop row before run 7 starts. Both rows
             // carry the same time, so no gap lies between the runs, and no stop timer is used on
             // this path.
             host.runs[kOther] = kActive;
             Key(c, CRunControl::kKeyF5);
         },
         {kTakeOver, "run 8 " + Hex(kFinished), "sync", "flag 8 0/3 @5000000", "sync",
          "run 7 " + Hex(kNew | kRunFlagSynchronisedTime | kRunFlagRunning), "sync", "flag 7 1/0 @5000000",
          "sync"}},
        {"without a lap view of the timed run it stops all the same",
         kNew,
         kOther,
         false,
         {true},
         [](CRunControl& c, FakeHost& host) {
             host.runs[kOther] = kActive;
             // Both flag rows are refused and the synchronise that would follow each is absent
             // too, but the flags of both runs still change.
             host.lapView = false;
             Key(c, CRunControl::kKeyF5);
         },
         {kTakeOver, "run 8 " + Hex(kFinished), "sync", "run 7 " + Hex(kNew | kRunFlagRunning), "sync"}},
        {"red, finish and stop need the run to be timed",
         kFinished,
         QRV_NO_ID,
         false,
         {true},
         [](CRunControl& c, FakeHost&) {
             // The scripted yes stays unused: these requests end before any question, so the list
             // must be empty.
             Key(c, CRunControl::kKeyF7);
             Key(c, CRunControl::kKeyF8);
             c.RequestFlag(CRunControl::kWarmUp, CRunControl::kStop);
         },
         {}},
        {"yellow and finish on the active run go at once",
         kActive,
         kRun,
         false,
         {},
         [](CRunControl& c, FakeHost&) {
             // On a run already timed the flags word is not sent again; each flag gives a
             // synchronise, its row and another synchronise. The finish neither asks nor stops the
             // run.
             Key(c, CRunControl::kKeyF6);
             Key(c, CRunControl::kKeyF8);
         },
         {"sync", "flag 7 2/0 @5000000", "sync", "sync", "flag 7 0/2 @5000000", "sync"}},
        {"stop declined",
         kActive,
         kRun,
         false,
         {false},
         [](CRunControl& c, FakeHost&) { c.RequestFlag(CRunControl::kWarmUp, CRunControl::kStop); },
         {kStopAsk}},
        {"stop ends when its row comes back",
         kActive,
         kRun,
         false,
         {true},
         [](CRunControl& c, FakeHost&) {
             // Stopping has two steps. The stop row goes out first and a timer of 1500 ms is
             // started; the running bit is cleared when the row returns or the timer runs out,
             // whichever comes first.
             c.RequestFlag(CRunControl::kWarmUp, CRunControl::kStop);
             c.OnRowAdded(0, 0, 0);  // a passing is not the stop
             c.OnRowAdded(4, 0, 2);  // nor is a finish flag
             c.OnRowAdded(4, 0, 3);
             // A second end would add another kill and another run 7 line to the list.
             c.OnRowAdded(4, 0, 3);  // once only
         },
         {kStopAsk, "flag 7 0/3 @5000000", "sync", "timer 1500", "kill", "run 7 " + Hex(kFinished), "sync"}},
        {"stop ends when the timer runs out",
         kActive,
         kRun,
         false,
         {true},
         [](CRunControl& c, FakeHost&) {
             c.RequestFlag(CRunControl::kWarmUp, CRunControl::kStop);
             // The row never returns here, so the timer alone has to complete the stop, with the
             // same lines as in the case before.
             c.OnStopTimer();
         },
         {kStopAsk, "flag 7 0/3 @5000000", "sync", "timer 1500", "kill", "run 7 " + Hex(kFinished), "sync"}},
        {"the stop timer touches only the run it stops",
         kActive,
         kRun,
         false,
         {true},
         [](CRunControl& c, FakeHost& host) {
             c.RequestFlag(CRunControl::kWarmUp, CRunControl::kStop);
             // The stop is still pending when the control leaves run 7 and takes up run 8. The
             // cleared flags must name 7 and be sent once, although 8 is the connected run by
             // then.
             c.Disconnect();
             host.runs[kOther] = kNew;
             c.Connect(kOther);
             c.OnRowsComplete();
             c.OnStopTimer();
         },
         {kStopAsk, "flag 7 0/3 @5000000", "sync", "timer 1500", "kill", "run 7 " + Hex(kFinished), "sync"}},
        {"F10 on the timed, active run",
         kActive,
         kRun,
         false,
         {},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF10); },
         {"manual 7 @5000000", "sync"}},
        {"F10 on a run that is not active",
         kFinished,
         QRV_NO_ID,
         false,
         {},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF10); },
         {}},
        {"F10 on an active run never timed",
         kNew | kRunFlagRunning,
         kRun,
         false,
         {},
         [](CRunControl& c, FakeHost&) { Key(c, CRunControl::kKeyF10); },
         {}},
        {"a given time stands",
         kActive,
         kRun,
         false,
         {},
         [](CRunControl& c, FakeHost&) {
             // Both calls bypass the keys and pass their own time, which must appear in place of
             // the clock's 5000000. The manual passing is not preceded by a synchronise as the
             // flag is.
             c.AddFlag(CRunControl::kRed, CRunControl::kColourFlag, 1234);
             c.AddManualPassing(99);
         },
         {"sync", "flag 7 4/0 @1234", "sync", "manual 7 @99", "sync"}},
        {"F5 while the restart question is open",
         kFinished,
         QRV_NO_ID,
         false,
         {false},
         [](CRunControl& c, FakeHost& host) {
             // The second F5 arrives inside the first one's question. If it were taken, Confirm
             // would call this again and the questions would nest without end; one expected
             // question shows that it is dropped.
             host.whileAsking = [&c] { c.ProcessKeyboardMessage(CRunControl::kKeyF5); };
             Key(c, CRunControl::kKeyF5);
             host.whileAsking = nullptr;
             // Once the question is answered, even with no, further requests must be accepted
             // again.
             EXPECT_TRUE(c.IsRequestOpen());
         },
         {kRestart}},
        {"without a lap view the run still starts",
         kNew,
         QRV_NO_ID,
         false,
         {},
         [](CRunControl& c, FakeHost& host) {
             // A refused row does not undo the start: the flags go out, and the row with its
             // synchronise is missing.
             host.lapView = false;
             Key(c, CRunControl::kKeyF5);
         },
         {"run 7 " + Hex(kNew | kRunFlagRunning), "sync"}},
        {"other keys do nothing",
         kActive,
         kRun,
         false,
         {},
         [](CRunControl& c, FakeHost&) {
             for (DWORD key : {0x71u, 0x72u, 0x78u, 0x7Bu, 0x09u})
                 Key(c, key);
         },
         {}},
    };
    // Each case gets its own host and control, so a pending stop or leftover answer cannot reach
    // the next one.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FakeHost host;
        // The run has to be known to the host before Connect.
        host.runs[kRun] = test.flags;
        host.active = test.active;
        host.synchronised = test.synchronised;
        host.answers = test.answers;
        // The host is declared first and so outlives the control that works on it.
        CRunControl control(host);
        control.Connect(kRun);
        // Flags are held back until the rows are complete; without this call the flag cases would
        // send nothing.
        control.OnRowsComplete();
        test.act(control, host);
        // Compares the complete list, so an extra line fails as much as a missing one.
        EXPECT_EQ(host.sent, test.expected);
        // No case may leave the control blocked for later requests.
        EXPECT_TRUE(control.IsRequestOpen());
    }
}

// The run is active and timed here, so a yellow flag would be sent if the connection and the rows
// did not hold it back.
TEST_F(RunControlTest, NothingGoesBeforeTheRowsAreThereOrWithoutARun) {
    FakeHost host;
    host.runs[kRun] = kActive;
    host.active = kRun;
    CRunControl control(host);
    // Tried before any run is connected, and again below with a run whose rows are not complete.
    control.ProcessKeyboardMessage(CRunControl::kKeyF6);
    control.Connect(kRun);
    control.ProcessKeyboardMessage(CRunControl::kKeyF6);
    EXPECT_EQ(host.sent, std::vector<std::string>{});
    // A manual passing does not wait for the rows.
    control.ProcessKeyboardMessage(CRunControl::kKeyF10);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"manual 7 @5000000", "sync"}));
    // The host still reports run 7 as active, so the missing connection alone stops this last
    // passing and the list keeps its two lines.
    control.Disconnect();
    control.ProcessKeyboardMessage(CRunControl::kKeyF10);
    EXPECT_EQ(host.sent.size(), 2u);
}

}  // namespace run_control_test
