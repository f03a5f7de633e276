// The areas' launch functions driven against a real result-manager client (its mirror filled
// from a complete data set, its sends recorded), with scripted dialogs made by a factory and a
// scripted prompter: which dialogs open with which values, how many times, and what reaches the
// server (one synchronisation or nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "common/ProgramContext.h"
#include "console/admin/AdminLaunch.h"
#include "console/championship/ChampionshipLaunch.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListsLaunch.h"
#include "console/merges/MergesLaunch.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/setup/SetupLaunch.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/UploadLaunch.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"

namespace launcher_test {

using namespace clienttest;
using datatest::Event;
using datatest::Track;

// Builds a small world of tracks, events, runs and merges as bytes, feeds it to a client as if the
// result manager had sent it, and calls the launch functions on top. Bench ties the parts
// together: its factory makes ScriptedDialogs that share one Script, which records each opening
// and hands out the prepared answers. A test therefore queues its answers first, calls the launch
// function next, and last compares the opened windows, the prompter's records and the codes taken
// with TakeSent. Each test builds its own Bench, so no state passes from one to another.
constexpr WORD kResultManager = 5;
// Used both when Bench announces the result manager as running and as the source of the messages
// it feeds in, so that the two agree.
constexpr DWORD kProcess = 0x4242;

constexpr DWORD kTrackA = 1;
constexpr DWORD kTrackB = 2;
// Event IDs here have the top bit set, so they turn negative as an int: 0x80000001 becomes
// -2147483647. The dialogs' values are read as int, which is why the expectations cast the
// constants.
constexpr DWORD kEventA = 0x80000001;  // on track A, with group kGroupA1
constexpr DWORD kGroupA1 = 0x80000002;
constexpr DWORD kEventB = 0x80000003;      // on track B, alone
constexpr DWORD kRunInGroup = 0x40000000;  // belongs to kGroupA1
constexpr DWORD kDefaultRun = 0x40000001;
constexpr DWORD kPlainMerge = 0x20000000;
// Differs from kPlainMerge in the flags WorldBytes gives it, 0x04 instead of 0, which brings the
// extra warning when it is deleted.
constexpr DWORD kCalculatedMerge = 0x20000001;
constexpr WORD kRunActive = kRunFlagRunning;

// ---- scripted dialogs and prompter ------------------------------------------------------------

struct Opened {
    std::string name;
    // A copy taken when the window opened, so a test can still read it after the launch function
    // and its request are gone.
    CParameters values;
    int pictureStrip;
    // The requests queued on the dialog and not yet shown when this opening happened, in the order
    // they came.
    std::vector<std::string> queued;
};

// What a dialog gives back for one opening. A default Answer is a cancel with an empty reply, the
// same outcome as having no answer prepared.
struct Answer {
    int result = CLaunchedDialog::kIDCANCEL;
    std::vector<std::pair<std::string, std::string>> reply = {};
};

// The record lives outside the dialogs because a launch function may make a new dialog for each
// opening; they all write here through a plain pointer, so the Script has to outlive them.
class Script {
public:
    std::vector<Opened> opened;
    // Answers by window name, used first in, first out. The order counts only within one name;
    // answers for different windows do not wait for each other.
    std::map<std::string, std::deque<Answer>> answers;
    int liveUploadsMade = 0;
    int liveUploadShows = 0;

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Opened& one : opened)
            names.push_back(one.name);
        return names;
    }
};

class ScriptedDialog : public CLaunchedDialog {
public:
    ScriptedDialog(Script* script, std::string name) : m_script(script), m_name(std::move(name)) {}
    // Records the opening before looking for an answer, so a cancelled window counts as opened
    // too. When the answers run out it cancels, which is what ends the loops of the wizards that
    // ask to be started again.
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        m_script->opened.push_back({m_name, request.values, request.pictureStrip, m_queued});
        // Without this a dialog that is kept between showings would report its old requests again
        // at the next one.
        m_queued.clear();
        // Indexing the map adds an empty queue for a window nobody prepared, so an unexpected
        // window leads to a cancel and not to a failed lookup.
        std::deque<Answer>& answers = m_script->answers[m_name];
        if (answers.empty())
            return kIDCANCEL;
        // Copied out, since pop_front destroys the element that front refers to.
        Answer answer = answers.front();
        answers.pop_front();
        for (const auto& [name, value] : answer.reply)
            reply.Add(name, value);
        return answer.result;
    }
    // Keeps each request as one line of text, "what owner/competitor". Editing competitor 5 of
    // kGroupA1 gives the command's name followed by " -2147483646/5", the group's ID being written
    // as a signed number.
    void Queue(const std::string& what, const CParameters& values) override {
        m_queued.push_back(what + " " + values.GetString(registrationlaunch::detail::kOwnerID) + "/" +
                           values.GetString(registrationlaunch::detail::kCompetitorID));
    }
    // Returns whether the window was already visible before this call: false the first time, true
    // from then on, as nothing here hides it again.
    bool ShowModeless(const CLaunchRequest&) override {
        ++m_script->liveUploadShows;
        const bool was = m_visible;
        m_visible = true;
        return was;
    }

private:
    Script* m_script;
    std::string m_name;
    std::vector<std::string> m_queued;
    bool m_visible = false;
};

// ---- the data set -------------------------------------------------------------------------------

Bytes TrackWithoutLists(DWORD id, const std::string& name) {
    // Three zero counts follow the track itself, leaving its lists empty.
    return Concat({Track(id, name), Le32(0), Le32(0), Le32(0)});
}

// Both merges of the world are built here, each with kRunInGroup as its one run; they differ in
// ID, name and flags.
Bytes MergeBytes(DWORD id, DWORD event, const std::string& name, BYTE flags) {
    return Concat({Le32(id), Le32(0), datatest::Byte(flags), Le32(event), Text(name), datatest::Byte(2),
                   Le32(1), Le32(kRunInGroup), Le32(0), Le32(0), Le32(0)});
}

// What a test may vary in the data set. The defaults describe an idle run in kGroupA1 without
// parameters or competitors, so a test names only the members it changes.
struct World {
    // Flags of kRunInGroup alone; the default run keeps none. Setting kRunActive makes it the
    // timed run that the deletions have to respect.
    WORD runFlags = 0;
    std::vector<std::pair<std::string, std::string>> runParameters = {};
    std::vector<CompetitorFields> runCompetitors = {};
    // Events beyond the standard ones (id, parent, track), for odd parent chains.
    std::vector<std::tuple<DWORD, DWORD, DWORD>> extraEvents = {};
    // The event that holds kRunInGroup, and with it the track and parents that are in use while
    // the run is timed.
    DWORD runEvent = kGroupA1;
};

// The parts are read back in sequence, so their order and the count in front of each list must
// match what follows. An item added without raising its count would shift everything after it.
Bytes WorldBytes(const World& world) {
    Bytes events = Concat({Event(datatest::kDatabaseID, QRV_NO_ID, "Database", 0, 0), Le32(0),
                           Event(kEventA, QRV_NO_ID, "Spring Cup", 0, kTrackA), Le32(0),
                           Event(kGroupA1, kEventA, "Juniors", 0, kTrackA), Le32(0),
                           Event(kEventB, QRV_NO_ID, "Autumn Cup", 0, kTrackB), Le32(0)});
    // Extra events go behind the four standard ones and enter the count as well: two extra groups
    // make it 6. Their parent is taken as given, even when it names an event that comes later.
    for (const auto& [id, parent, track] : world.extraEvents)
        events = Concat({events, Event(id, parent, "Extra", 0, track), Le32(0)});
    return Concat({
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(3),
        TrackWithoutLists(0, "Def@ult Track Properties"),
        TrackWithoutLists(kTrackA, "North Ring"),
        TrackWithoutLists(kTrackB, "South Loop"),
        Le32(static_cast<DWORD>(4 + world.extraEvents.size())),
        events,
        Le32(2),
        RunBytes(kRunInGroup, world.runEvent, "Final", world.runFlags, world.runParameters),
        Le32(0),
        CompetitorList(world.runCompetitors),
        Le32(0),
        RunBytes(kDefaultRun, QRV_NO_ID, "Def@ult Run Properties"),
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(2),
        MergeBytes(kPlainMerge, kEventA, "Overall", 0),
        MergeBytes(kCalculatedMerge, kEventA, "Points", 0x04),
        Le32(1),
        datatest::TxTranslation(1000, "12"),
        Le32(0),
    });
}

// The module the client under test sends through. Its own ProcessMessage does nothing, because
// Bench hands incoming messages straight to the client.
class HostModule : public CBaseModule {
public:
    // With the fake operations as container, messages the client sends end up in operations.sent,
    // where TakeSent finds them.
    HostModule() { SetContainer(&operations, nullptr, 0, 0); }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    FakeContainerOperations operations;
};

// A console's launchers over a loaded mirror, with scripted dialogs and prompter.
class Bench {
public:
    explicit Bench(const World& world = {}) {
        // The client is brought up in the order of a real connection: the result manager is
        // reported running, answers the connect, then delivers the data set and the view names.
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, WorldBytes(world));
        FromServer(ViewMessage::kViewsAll, ViewNames({}));
        // A constructor cannot use the ASSERT macros, so the outcome is kept in a flag. It looks
        // for a track, an event, a merge and the default run, objects from the front to the back
        // of the data, so a misread in between is likely to show.
        loaded = client.TrackFind(kTrackA) != nullptr && client.EventFind(kGroupA1) != nullptr &&
                 client.MergeFind(kCalculatedMerge) != nullptr && client.GetDefaultRun() != nullptr;
        // Drops whatever the client sent while loading, so that the first TakeSent of a test holds
        // only what its launch function caused.
        TakeSent();
        launcher.Initialize(SConsoleServices{.client = &client});
        // The tests look for this number in Opened::pictureStrip to tell windows that got the
        // launcher's strip from those that got -1.
        launcher.SetPictureStrip(10086);
    }
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    // The codes the client sent to the result manager since the last call, sorted.
    std::vector<WORD> TakeSent() {
        std::vector<WORD> codes;
        // Messages to other module types are left out of the result, but the clear below discards
        // them as well.
        for (const auto& message : module.operations.sent)
            if (message->GetDestinationType() == kResultManager)
                codes.push_back(message->GetCode());
        module.operations.sent.clear();
        // Sorting makes the result independent of the order of sending. An expected list must
        // therefore name its codes in ascending order; a code sent twice still appears twice.
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    // Adds to the end of the window's queue, so several replies for one window are used in the
    // order of these calls. They have to be in place before the launch function runs, since
    // DoModal does not wait.
    void Reply(const std::string& dialog, Answer answer) {
        script.answers[dialog].push_back(std::move(answer));
    }

    // Static, because it runs as the initialiser of the factory member and needs nothing of the
    // Bench but the script's address. A window missing from the list would be refused by the
    // launcher instead of being recorded.
    static CDialogFactory MakeFactory(Script* script) {
        CDialogFactory factory;
        // The live upload is counted below; the general settings and the backups are opened only
        // by the console's commands.
        for (const char* name : {setuplaunch::kTrack,
                                 setuplaunch::kTrackRecords,
                                 setuplaunch::kEvent,
                                 setuplaunch::kEventWizard,
                                 setuplaunch::kGroupWizard,
                                 setuplaunch::kCopyGroupWizard,
                                 setuplaunch::kRun,
                                 setuplaunch::kClass,
                                 setuplaunch::kRunSchedule,
                                 registrationlaunch::kCarDriver,
                                 adminlaunch::kPenalty,
                                 adminlaunch::kPenalties,
                                 listslaunch::kAnnouncements,
                                 listslaunch::kTranslations,
                                 listslaunch::kTranslation,
                                 listslaunch::kCopyCompetitors,
                                 printlaunch::kColumnsSelection,
                                 printlaunch::kPrintTemplate,
                                 mergeslaunch::kStartingGridWizard,
                                 mergeslaunch::kStartingGrid,
                                 mergeslaunch::kMerge,
                                 championshiplaunch::kPointSchemes,
                                 championshiplaunch::kPoints,
                                 importexportlaunch::kImportCompetitor,
                                 importexportlaunch::kExportCompetitor,
                                 importexportlaunch::kExport,
                                 importexportlaunch::kExportPoints,
                                 decoderslaunch::kConnectDecoder,
                                 uploadlaunch::kUpload,
                                 uploadlaunch::kUploadSettings})
            factory.Register(name, [script, name] { return std::make_unique<ScriptedDialog>(script, name); });
        // Counts the making separately from the showing, so a test can tell a kept window from one
        // that is made anew each time.
        factory.Register(uploadlaunch::kLiveUpload, [script] {
            ++script->liveUploadsMade;
            return std::make_unique<ScriptedDialog>(script, uploadlaunch::kLiveUpload);
        });
        return factory;
    }

    // The order of these members matters: client takes the address of module, factory that of
    // script, and launcher those of factory and prompter. Destruction runs in reverse, so the
    // launcher goes before everything it points to.
    HostModule module;
    CRMComm client{&module};
    bool loaded = false;
    Script script;
    CDialogFactory factory = MakeFactory(&script);
    consoletest::ScriptedPrompter prompter;
    // Holds the factory by address, so a window unregistered later in a test is gone for this
    // launcher too.
    CLauncher launcher{nullptr, &factory, &prompter};
};

// ---- deletions ----------------------------------------------------------------------------------

TEST(Launchers, DeletionsSendOneSynchronisationOrNothing) {
    // One row is one deletion: the world it starts from, the operator's answer to the
    // confirmation, the codes expected at the server, and how many messages the operator is told.
    struct Case {
        const char* name;
        World world;
        std::function<void(CLauncher&)> act;
        bool yes;
        std::vector<WORD> sent;
        size_t refusals;
    };
    // The run sits in kGroupA1 below kEventA on track A, so the group, the event and the track are
    // all in use. In timedOnB the run belongs to kEventB, which leaves track A free.
    const World timedInGroup{.runFlags = kRunActive};
    const World timedOnB{.runFlags = kRunActive, .runEvent = kEventB};
    // kEventB is alone on track B, so deleting it removes the track as well and two codes go out.
    // kGroupA1 shares track A with kEventA, so only the event code is sent. The refused rows
    // answer yes, which shows that it is the timed run and not the operator that stops them.
    const Case cases[] = {
        {"the only event of a track takes the track",
         {},
         [](CLauncher& d) { setuplaunch::DeleteEvent(d, kEventB); },
         true,
         {DataMessage::kTrackModify, DataMessage::kEventModify},
         0},
        {"a group leaves the track to its event",
         {},
         [](CLauncher& d) { setuplaunch::DeleteEvent(d, kGroupA1); },
         true,
         {DataMessage::kEventModify},
         0},
        {"no on the confirmation changes nothing",
         {},
         [](CLauncher& d) { setuplaunch::DeleteEvent(d, kEventB); },
         false,
         {},
         0},
        {"an event whose group is timed is refused",
         timedInGroup,
         [](CLauncher& d) { setuplaunch::DeleteEvent(d, kEventA); },
         true,
         {},
         1},
        {"the timed group itself is refused",
         timedInGroup,
         [](CLauncher& d) { setuplaunch::DeleteEvent(d, kGroupA1); },
         true,
         {},
         1},
        {"another event while a run is timed is deleted",
         timedInGroup,
         [](CLauncher& d) { setuplaunch::DeleteEvent(d, kEventB); },
         true,
         {DataMessage::kTrackModify, DataMessage::kEventModify},
         0},
        {"the timed run's track is refused",
         timedInGroup,
         [](CLauncher& d) { setuplaunch::DeleteTrack(d, kTrackA); },
         true,
         {},
         1},
        {"another track while a run is timed is deleted",
         timedInGroup,
         [](CLauncher& d) { setuplaunch::DeleteTrack(d, kTrackB); },
         true,
         {DataMessage::kTrackModify},
         0},
        {"a track of no timed run is deleted",
         timedOnB,
         [](CLauncher& d) { setuplaunch::DeleteTrack(d, kTrackA); },
         true,
         {DataMessage::kTrackModify},
         0},
        {"a merge is deleted",
         {},
         [](CLauncher& l) { mergeslaunch::DeleteMerge(l, kPlainMerge); },
         true,
         {DataMessage::kMergeModify},
         0},
        {"no on a merge changes nothing",
         {},
         [](CLauncher& l) { mergeslaunch::DeleteMerge(l, kPlainMerge); },
         false,
         {},
         0},
        {"a translation is removed unasked",
         {},
         [](CLauncher& d) { listslaunch::DeleteTxTranslation(d, 1000); },
         false,
         {DataMessage::kTxTranslationRemove},
         0},
        {"a missing translation sends nothing",
         {},
         [](CLauncher& d) { listslaunch::DeleteTxTranslation(d, 1001); },
         false,
         {},
         0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row on a fresh mirror: deletions never come back from a server here.
        Bench bench(row.world);
        // On a mirror that failed to load, the rows that expect nothing to be sent could pass
        // without testing anything.
        ASSERT_TRUE(bench.loaded);
        bench.prompter.yes = {row.yes};
        row.act(bench.launcher);
        EXPECT_EQ(bench.TakeSent(), row.sent);
        // Counts only the messages told to the operator; the confirmations are kept apart in asked
        // and are not checked here.
        EXPECT_EQ(bench.prompter.told.size(), row.refusals);
    }
}

// ---- wizards -----------------------------------------------------------------------------------

TEST(Launchers, MergeNewRunsAgainForEveryNewMergeAsked) {
    Bench bench;
    // An OK that also asks for another new merge. Three of these and one plain OK below make four
    // openings; the plain OK is what ends the loop.
    const Answer again{CLaunchedDialog::kIDOK, {{mergeslaunch::detail::kStartNewMergeWizard, "1"}}};
    for (int i = 0; i < 3; ++i)
        bench.Reply(mergeslaunch::kMerge, again);
    bench.Reply(mergeslaunch::kMerge, {CLaunchedDialog::kIDOK, {}});
    mergeslaunch::NewMerge(bench.launcher, kEventA, mergeslaunch::EMergeMode::kSimple);
    ASSERT_EQ(bench.script.opened.size(), 4u);
    for (const Opened& one : bench.script.opened) {
        EXPECT_EQ(one.values.GetValue(mergeslaunch::detail::kEventID), static_cast<int>(kEventA));
        EXPECT_EQ(one.values.GetValue(mergeslaunch::detail::kEasyMerge), 1);
        // The ID is -1 in every round, so each opening starts a new merge and does not go back to
        // the one before.
        EXPECT_EQ(one.values.GetValue(mergeslaunch::detail::kMergeID), -1);
        EXPECT_EQ(one.pictureStrip, 10086);
    }
}

TEST(Launchers, MergeEditGoesOnWithASimpleNewMergeOfItsEvent) {
    Bench bench;
    // Only the first opening has an answer. The new merge that follows finds none, is cancelled,
    // and so ends the chain at two windows.
    bench.Reply(mergeslaunch::kMerge,
                {CLaunchedDialog::kIDOK, {{mergeslaunch::detail::kStartNewMergeWizard, "1"}}});
    mergeslaunch::EditMerge(bench.launcher, kPlainMerge);
    ASSERT_EQ(bench.script.opened.size(), 2u);
    EXPECT_EQ(bench.script.opened[0].values.GetValue(mergeslaunch::detail::kMergeID),
              static_cast<int>(kPlainMerge));
    EXPECT_EQ(bench.script.opened[0].values.GetValue(mergeslaunch::detail::kEasyMerge), 0);
    // The event comes from the merge that was edited: WorldBytes puts kPlainMerge under kEventA.
    EXPECT_EQ(bench.script.opened[1].values.GetValue(mergeslaunch::detail::kEventID),
              static_cast<int>(kEventA));
    EXPECT_EQ(bench.script.opened[1].values.GetValue(mergeslaunch::detail::kEasyMerge), 1);

    // A merge that went away while edited ends the operation.
    Bench gone;
    gone.Reply(mergeslaunch::kMerge,
               {CLaunchedDialog::kIDOK, {{mergeslaunch::detail::kStartNewMergeWizard, "1"}}});
    // No merge has this ID. The editor still opens once, but there is no event to take for a new
    // merge, so the request to go on has no effect.
    mergeslaunch::EditMerge(gone.launcher, 0x20000055);
    EXPECT_EQ(gone.script.opened.size(), 1u);
}

TEST(Launchers, MergeDeletionWarnsOfCalculatedResults) {
    Bench bench;
    mergeslaunch::DeleteMerge(bench.launcher, kPlainMerge);
    mergeslaunch::DeleteMerge(bench.launcher, kCalculatedMerge);
    // An unknown merge brings no question, which is why the list below has two entries for three
    // calls.
    mergeslaunch::DeleteMerge(bench.launcher, 0x20000055);
    const std::string title = CProgramContext::Translate("lgTitle_Confirm_Merge_Delete");
    // The prompter records title and text joined by a bar. Only the calculated merge gets the
    // second paragraph about its results.
    EXPECT_EQ(bench.prompter.asked,
              (std::vector<std::string>{
                  title + "|" + CProgramContext::Translate("lgMsgGeneral_Delete_Merge", "Overall"),
                  title + "|" + CProgramContext::Translate("lgMsgGeneral_Delete_Merge", "Points") +
                      "\r\n\r\n" + CProgramContext::Translate("lgMsgWarning_This_Delete_the_Results")}));
    // No yes was scripted in this test, so each question counts as declined and both merges stay.
    EXPECT_TRUE(bench.TakeSent().empty());
}

TEST(Launchers, PointsXMLComesFromTheExportWithoutAFile) {
    Bench bench;
    // Nothing is prepared yet, so the export is cancelled and the result is an empty string. This
    // is opened[0]; the answered call is opened[1] and the ordinary export opened[2].
    EXPECT_EQ(importexportlaunch::GetPointsXML(bench.launcher, kRunInGroup), "");
    bench.Reply(importexportlaunch::kExportPoints,
                {CLaunchedDialog::kIDOK, {{importexportlaunch::detail::kXML, "<Points/>"}}});
    EXPECT_EQ(importexportlaunch::GetPointsXML(bench.launcher, kRunInGroup), "<Points/>");
    importexportlaunch::ExportPoints(bench.launcher, kRunInGroup);
    ASSERT_EQ(bench.script.opened.size(), 3u);
    EXPECT_EQ(bench.script.opened[1].values.GetValue(importexportlaunch::detail::kXMLOnly), 1);
    EXPECT_EQ(bench.script.opened[1].values.GetValue(importexportlaunch::detail::kID),
              static_cast<int>(kRunInGroup));
    // The ordinary export must not carry the XML-only setting, otherwise the operator's export
    // would write no file.
    EXPECT_FALSE(bench.script.opened[2].values.IsEnabled(importexportlaunch::detail::kXMLOnly));
    EXPECT_EQ(bench.script.opened[2].pictureStrip, -1);
}

TEST(Launchers, TheLiveUploadWindowIsMadeOnceAndShownEachTime) {
    Bench bench;
    EXPECT_FALSE(uploadlaunch::ShowLiveUpload(bench.launcher));
    // True means the same dialog object was shown again. A second object would start out
    // invisible, return false and raise liveUploadsMade to 2.
    EXPECT_TRUE(uploadlaunch::ShowLiveUpload(bench.launcher));
    EXPECT_EQ(bench.script.liveUploadsMade, 1);
    EXPECT_EQ(bench.script.liveUploadShows, 2);
}

TEST(Launchers, AnUnregisteredDialogOpensNothingAndIsTold) {
    // Written out in full and not fetched through Translate, so the test also fixes the wording.
    // The part before the bar is the title, and told puts the window's name in place of %s.
    const std::string refusal =
        "This Window Is Not Available|The window %s is not part of this program, so it "
        "cannot be opened.";
    auto told = [&](const std::string& name) {
        std::string text = refusal;
        text.replace(text.find("%s"), 2, name);
        return text;
    };
    Bench bench;
    bench.factory.Unregister(setuplaunch::kRun);
    bench.factory.Unregister(mergeslaunch::kMerge);
    // Both calls open the same window, setuplaunch::kRun, so its refusal is expected twice: each
    // failed attempt is told, not just the first.
    setuplaunch::EditRun(bench.launcher, kRunInGroup);
    setuplaunch::EditDefaultRun(bench.launcher);
    mergeslaunch::NewMerge(bench.launcher, kEventA, mergeslaunch::EMergeMode::kFull);
    EXPECT_TRUE(bench.script.opened.empty());
    EXPECT_EQ(bench.prompter.told, (std::vector<std::string>{told(setuplaunch::kRun), told(setuplaunch::kRun),
                                                             told(mergeslaunch::kMerge)}));

    // Without the kept dialogs nothing is queued or shown; the operator hears of it when the
    // window would show, not for every queued competitor.
    bench.prompter.told.clear();
    CDialogFactory empty;
    // This launcher gets an empty factory and no Initialize call, but shares the bench's prompter,
    // so its refusals arrive in the same list.
    CLauncher bare(nullptr, &empty, &bench.prompter);
    EXPECT_EQ(registrationlaunch::EditEventCompetitor(bare, kGroupA1, 7, registrationlaunch::EShow::kQueue),
              0);
    EXPECT_EQ(registrationlaunch::EditEventCompetitor(bare, kGroupA1, 7, registrationlaunch::EShow::kShow),
              0);
    adminlaunch::EditPenalty(bare, kRunInGroup, 7, adminlaunch::EShow::kQueue);
    // With no window to show, the penalty call returns -1, where the competitor call above returns
    // 0. Callers have to treat the two differently.
    EXPECT_EQ(adminlaunch::ShowPenalty(bare, kRunInGroup), -1);
    EXPECT_FALSE(uploadlaunch::ShowLiveUpload(bare));
    // Five calls leave three messages. The two that only queue add nothing, and the order shows
    // that each message belongs to a showing.
    EXPECT_EQ(bench.prompter.told,
              (std::vector<std::string>{told(registrationlaunch::kCarDriver), told(adminlaunch::kPenalty),
                                        told(uploadlaunch::kLiveUpload)}));
}

// ---- dialogs ------------------------------------------------------------------------------------

TEST(Launchers, ExistenceChecksOpenNothingForMissingObjects) {
    Bench bench;
    // The IDs ending in 77 are not in the data set. Neither a window nor a confirmation may appear
    // for them, the two deletions included.
    setuplaunch::EditTrack(bench.launcher, 77);
    setuplaunch::EditTrackRecords(bench.launcher, 77);
    setuplaunch::EditEvent(bench.launcher, 0x80000077);
    setuplaunch::AddRun(bench.launcher, 0x80000077);
    setuplaunch::EditRun(bench.launcher, 0x40000077);
    setuplaunch::DeleteTrack(bench.launcher, 77);
    setuplaunch::DeleteEvent(bench.launcher, 0x80000077);
    EXPECT_TRUE(bench.script.opened.empty());
    EXPECT_TRUE(bench.prompter.asked.empty());

    setuplaunch::EditDefaultRun(bench.launcher);
    setuplaunch::AddRun(bench.launcher, kGroupA1);
    ASSERT_EQ(bench.script.Names(), (std::vector<std::string>{setuplaunch::kRun, setuplaunch::kRun}));
    EXPECT_EQ(bench.script.opened[0].values.GetValue(setuplaunch::detail::kRunID),
              static_cast<int>(kDefaultRun));
    // A new run is requested with the ID -1 and the event that will own it, while editing passes
    // the ID of an existing run.
    EXPECT_EQ(bench.script.opened[1].values.GetValue(setuplaunch::detail::kRunID), -1);
    EXPECT_EQ(bench.script.opened[1].values.GetValue(setuplaunch::detail::kOwnerID),
              static_cast<int>(kGroupA1));
}

TEST(Launchers, TheRunScheduleAndTheCopyOfCompetitorsOpenByName) {
    Bench bench;
    setuplaunch::ShowRunSchedule(bench.launcher, 0x80000077, nullptr);
    EXPECT_TRUE(bench.script.opened.empty()) << "no schedule of a missing event";

    setuplaunch::ShowRunSchedule(bench.launcher, kEventA, nullptr);
    listslaunch::CopyCompetitors(bench.launcher, kGroupA1, kRunInGroup, "lgView_Results",
                                 {7, 4000000000u, 12});
    // An empty selection still opens the window; its ID text must read back as an empty list and
    // not as one ID of zero.
    listslaunch::CopyCompetitors(bench.launcher, kGroupA1, kRunInGroup, "lgView_Results", {});
    ASSERT_EQ(bench.script.Names(),
              (std::vector<std::string>{setuplaunch::kRunSchedule, listslaunch::kCopyCompetitors,
                                        listslaunch::kCopyCompetitors}));
    EXPECT_EQ(bench.script.opened[0].values.GetValue(setuplaunch::detail::kEventID),
              static_cast<int>(kEventA));
    const CParameters& copy = bench.script.opened[1].values;
    // The value comes back as a signed int, so it is cast to DWORD to compare it with the ID.
    EXPECT_EQ(static_cast<DWORD>(copy.GetValue(listslaunch::detail::kEventID)), kGroupA1);
    EXPECT_EQ(static_cast<DWORD>(copy.GetValue(listslaunch::detail::kSourceID)), kRunInGroup);
    EXPECT_EQ(copy.GetString(listslaunch::detail::kViewName), "lgView_Results");
    // The IDs travel as text. 4000000000 is above the largest int, 2147483647, and would be
    // damaged by a signed conversion on the way; the unsorted 7 and 12 around it show that the
    // order is kept.
    EXPECT_EQ(listslaunch::detail::IDsFromText(copy.GetString(listslaunch::detail::kSelectedIDs)),
              (std::vector<DWORD>{7, 4000000000u, 12}));
    EXPECT_TRUE(listslaunch::detail::IDsFromText(
                    bench.script.opened[2].values.GetString(listslaunch::detail::kSelectedIDs))
                    .empty());
}

TEST(Launchers, EventAddChainsIntoTheGroupAndCopyWizards) {
    constexpr DWORD kCreated = 0x80000009;
    // The wizard hands the new event back as the text of a signed number, "-2147483639" for
    // 0x80000009.
    const std::string created = std::to_string(static_cast<int>(kCreated));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Answer>> answers;
        int result;
        std::vector<std::string> opened;
    };
    // A window without an answer is cancelled. In the group wizard row the two prepared answers
    // each ask for another round and the third opening ends it, so the wizard appears three times.
    // Cancelling a follow-up wizard does not change the result: the event was already created.
    const Case cases[] = {
        {"cancelled", {}, -1, {setuplaunch::kEventWizard}},
        {"finished without more",
         {{setuplaunch::kEventWizard, {CLaunchedDialog::kIDOK, {{setuplaunch::detail::kEventID, created}}}}},
         static_cast<int>(kCreated),
         {setuplaunch::kEventWizard}},
        {"group wizard asked twice more",
         {{setuplaunch::kEventWizard,
           {CLaunchedDialog::kIDOK,
            {{setuplaunch::detail::kEventID, created}, {setuplaunch::detail::kStartGroupWizard, "1"}}}},
          {setuplaunch::kGroupWizard,
           {CLaunchedDialog::kIDOK, {{setuplaunch::detail::kStartNewGroupWizard, "1"}}}},
          {setuplaunch::kGroupWizard,
           {CLaunchedDialog::kIDOK, {{setuplaunch::detail::kStartNewGroupWizard, "1"}}}}},
         static_cast<int>(kCreated),
         {setuplaunch::kEventWizard, setuplaunch::kGroupWizard, setuplaunch::kGroupWizard,
          setuplaunch::kGroupWizard}},
        {"copy wizard",
         {{setuplaunch::kEventWizard,
           {CLaunchedDialog::kIDOK,
            {{setuplaunch::detail::kEventID, created}, {setuplaunch::detail::kStartCopyEventWizard, "1"}}}}},
         static_cast<int>(kCreated),
         {setuplaunch::kEventWizard, setuplaunch::kCopyGroupWizard}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Bench bench;
        for (const auto& [dialog, answer] : row.answers)
            bench.Reply(dialog, answer);
        EXPECT_EQ(setuplaunch::AddEvent(bench.launcher), row.result);
        EXPECT_EQ(bench.script.Names(), row.opened);
        // Starts at 1 because the first window is the event wizard, which runs before there is an
        // event to pass on.
        for (size_t i = 1; i < bench.script.opened.size(); ++i) {
            const Opened& one = bench.script.opened[i];
            EXPECT_EQ(one.values.GetValue(setuplaunch::detail::kEventID), static_cast<int>(kCreated));
            // The group wizard gets no picture strip, the copy wizard the launcher's.
            EXPECT_EQ(one.pictureStrip, one.name == setuplaunch::kCopyGroupWizard ? 10086 : -1);
        }
    }

    Bench group;
    setuplaunch::AddGroupEvent(group.launcher, kEventA);
    ASSERT_EQ(group.script.Names(), (std::vector<std::string>{setuplaunch::kEvent}));
    // A group opens the ordinary event window and not the wizard; -1 marks it as new and the
    // parent places it under kEventA.
    EXPECT_EQ(group.script.opened[0].values.GetValue(setuplaunch::detail::kEventID), -1);
    EXPECT_EQ(group.script.opened[0].values.GetValue(setuplaunch::detail::kParentEventID),
              static_cast<int>(kEventA));
}

TEST(Launchers, QueuedCompetitorRequestsAreShownOnce) {
    Bench bench;
    for (int competitor = 1; competitor <= 5; ++competitor)
        EXPECT_EQ(registrationlaunch::EditEventCompetitor(bench.launcher, kGroupA1, competitor,
                                                          registrationlaunch::EShow::kQueue),
                  0);
    // Queueing hands the requests to the dialog without showing it, so after five calls there is
    // still no opening.
    EXPECT_TRUE(bench.script.opened.empty());
    bench.Reply(registrationlaunch::kCarDriver, {CLaunchedDialog::kIDOK, {}});
    // The prepared OK is what makes this return 1. Showing without an answer is a cancel and
    // returns 0, as in the next call.
    EXPECT_EQ(registrationlaunch::ShowCompetitors(bench.launcher), 1);
    ASSERT_EQ(bench.script.opened.size(), 1u);
    EXPECT_EQ(bench.script.opened[0].queued.size(), 5u);
    EXPECT_EQ(bench.script.opened[0].queued[4],
              std::string(registrationlaunch::detail::kEditEventCompetitor) + " " +
                  std::to_string(static_cast<int>(kGroupA1)) + "/5");

    // Showing again carries only what was queued since.
    EXPECT_EQ(registrationlaunch::AddRunCompetitor(bench.launcher, kRunInGroup, ""), 0);
    // AddRunCompetitor queues its own request and shows the window at once. One entry, not six,
    // proves that the five earlier ones were handed over only once.
    ASSERT_EQ(bench.script.opened.size(), 2u);
    EXPECT_EQ(bench.script.opened[1].queued.size(), 1u);

    // The penalty window is a dialog of its own with its own queue. The second call adds its
    // request before showing, so both penalties arrive in one opening.
    adminlaunch::EditPenalty(bench.launcher, kRunInGroup, 3, adminlaunch::EShow::kQueue);
    adminlaunch::EditPenalty(bench.launcher, kRunInGroup, 4, adminlaunch::EShow::kShow);
    ASSERT_EQ(bench.script.opened.size(), 3u);
    EXPECT_EQ(bench.script.opened[2].name, adminlaunch::kPenalty);
    EXPECT_EQ(bench.script.opened[2].queued.size(), 2u);
    EXPECT_EQ(bench.script.opened[2].values.GetValue(adminlaunch::detail::kRunID),
              static_cast<int>(kRunInGroup));
}

TEST(Launchers, StartingGridsOpenTheWizardWhereTheRunNeedsIt) {
    const std::string run = std::to_string(static_cast<int>(kRunInGroup));
    // The editor opens directly only when the run has both the created flag and at least one
    // competitor. The two worlds below each lack one of these.
    const World ready{.runParameters = {{"StartingGridCreated", "1"}}, .runCompetitors = {{.id = 1}}};
    const World noCompetitors{.runParameters = {{"StartingGridCreated", "1"}}};
    const World zeroFlag{.runParameters = {{"StartingGridCreated", "0"}}, .runCompetitors = {{.id = 1}}};
    // The wizard reports the run whose grid it made, and the editor is then opened for that run.
    const Answer wizardOK{CLaunchedDialog::kIDOK, {{mergeslaunch::detail::kRunID, run}}};
    struct Case {
        const char* name;
        World world;
        int id;
        std::vector<std::pair<std::string, Answer>> answers;
        std::vector<std::string> opened;
    };
    // In the last row only the editor has an answer. The wizard it starts is cancelled, yet the
    // editor comes back, unlike the rows where a cancelled wizard came first and no editor
    // follows.
    const Case cases[] = {
        {"grid made and competitors: the editor only",
         ready,
         static_cast<int>(kRunInGroup),
         {},
         {mergeslaunch::kStartingGrid}},
        {"no competitors: the wizard first",
         noCompetitors,
         static_cast<int>(kRunInGroup),
         {{mergeslaunch::kStartingGridWizard, wizardOK}},
         {mergeslaunch::kStartingGridWizard, mergeslaunch::kStartingGrid}},
        {"grid flag zero: the wizard first",
         zeroFlag,
         static_cast<int>(kRunInGroup),
         {{mergeslaunch::kStartingGridWizard, wizardOK}},
         {mergeslaunch::kStartingGridWizard, mergeslaunch::kStartingGrid}},
        {"wizard cancelled: no editor",
         {},
         static_cast<int>(kRunInGroup),
         {},
         {mergeslaunch::kStartingGridWizard}},
        {"a merge: the wizard, then the editor of its run",
         {},
         static_cast<int>(kPlainMerge),
         {{mergeslaunch::kStartingGridWizard, wizardOK}},
         {mergeslaunch::kStartingGridWizard, mergeslaunch::kStartingGrid}},
        {"a merge cancelled: no editor",
         {},
         static_cast<int>(kPlainMerge),
         {},
         {mergeslaunch::kStartingGridWizard}},
        {"an unknown run: the editor at once", {}, 0x40000077, {}, {mergeslaunch::kStartingGrid}},
        {"the editor's wizard button reopens it",
         ready,
         static_cast<int>(kRunInGroup),
         {{mergeslaunch::kStartingGrid,
           {CLaunchedDialog::kIDOK, {{mergeslaunch::detail::kStartWizard, "1"}}}}},
         {mergeslaunch::kStartingGrid, mergeslaunch::kStartingGridWizard, mergeslaunch::kStartingGrid}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Bench bench(row.world);
        for (const auto& [dialog, answer] : row.answers)
            bench.Reply(dialog, answer);
        mergeslaunch::OpenStartingGrid(bench.launcher, static_cast<DWORD>(row.id));
        EXPECT_EQ(bench.script.Names(), row.opened);
        const Opened& last = bench.script.opened.back();
        if (last.name == mergeslaunch::kStartingGrid) {
            // For the merge row the editor must get the run the wizard returned, kRunInGroup, and
            // not the ID of the merge it was called with.
            EXPECT_EQ(last.values.GetValue(mergeslaunch::detail::kRunID),
                      row.id == static_cast<int>(kPlainMerge) ? static_cast<int>(kRunInGroup) : row.id);
        }
    }

    Bench easy;
    // No answer is prepared, so the wizard is cancelled and the editor opens all the same. The
    // merge is passed to the wizard as the source of the grid.
    mergeslaunch::OpenEasyStartingGrid(easy.launcher, kRunInGroup, kPlainMerge);
    ASSERT_EQ(easy.script.Names(),
              (std::vector<std::string>{mergeslaunch::kStartingGridWizard, mergeslaunch::kStartingGrid}));
    EXPECT_EQ(easy.script.opened[0].values.GetValue(mergeslaunch::detail::kSourceID),
              static_cast<int>(kPlainMerge));
}

TEST(Launchers, AWalkUpParentsThatLoopsIsRefused) {
    // Two groups naming each other as parent, the timed run in one of them.
    constexpr DWORD kLoopA = 0x80000010;
    constexpr DWORD kLoopB = 0x80000011;
    // Going up from the run leads from kLoopA to kLoopB and back again without reaching a top
    // event, so a walk that did not notice the repetition would not end.
    const World world{.runFlags = kRunActive,
                      .extraEvents = {{kLoopA, kLoopB, kTrackB}, {kLoopB, kLoopA, kTrackB}},
                      .runEvent = kLoopA};
    Bench bench(world);
    ASSERT_TRUE(bench.loaded);
    // The operator would agree, so the missing synchronisation below can only come from the
    // refusal.
    bench.prompter.yes = {true};
    // kEventA is outside the loop and on another track, yet its deletion is refused: with parents
    // that go round in a circle, the launcher does not take the event as free of the timed run.
    setuplaunch::DeleteEvent(bench.launcher, kEventA);
    EXPECT_EQ(bench.prompter.told.size(), 1u);
    EXPECT_TRUE(bench.TakeSent().empty());
}

}  // namespace launcher_test
