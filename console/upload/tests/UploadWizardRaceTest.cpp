// The upload wizard end to end, offscreen: a real timing server whose event was raced by the
// simulated decoder, the fake online service on loopback, and the wizard opened as the online
// service popup's Upload entry opens it. An upload reaches the finished page (runs marked, the
// error report gone), a cancel ends as failed, and without the service the offline page is saved,
// read back byte for byte, parsed as HTML and its package decoded. Back is never enabled.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/merges/model/MergeInfo.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/resultcontrols/RMTreeModel.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/UploadDialogs.h"
#include "console/upload/UploadLaunch.h"
#include "console/upload/UploadWizardPages.h"
#include "console/upload/model/tests/UploadTestSupport.h"
#include "console/upload/tests/FakeServiceSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Merge.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "platform/tests/TempFolder.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace uploadwizardrace_test {

using namespace simrace;

// The package's key and alphabet of this console's settings, other than the built-in ones: the
// service reads the packages with these alone.
CUploadCipher SettingsCipher() {
    CUploadCipher::Key key{};
    // Each byte is 17 more than the one before and the cast wraps at 256: 0x3C, 0x4D, 0x5E, and
    // for i = 12 the sum 264 becomes 0x08. As 17 is odd, no value repeats within 256 steps.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<BYTE>(0x3C + 17 * i);
    std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Reversed, the alphabet still holds the same 64 characters once each, so it stays usable for
    // decoding, but every character now stands for another value: the slash comes first and A
    // last.
    std::reverse(alphabet.begin(), alphabet.end());
    return CUploadCipher(key, alphabet);
}

// What every request of the console carries to the service.
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

// Each test plays the race, then passes a function to OpenWizard, which runs it inside the
// wizard's modal loop. That function drives the pages through Wait, LogIn and SelectAllAndGoOn.
// What the server and the service hold is checked after the wizard has closed.
class UploadWizardRaceTest : public consoletest::ConsoleRaceTest<SimulatedRaceTest> {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings = SimulatedRaceTest::RaceToRun();
        settings.competitors = 4;
        settings.laps = 3;
        return settings;
    }
    void SetUpConsole() override {
        // The address written next is the one of the running service, so a service that did not
        // start has to end the set-up here.
        ASSERT_TRUE(m_service.IsRunning());
        m_profile->WriteProfileString(CVexolaService::kSection, CVexolaService::kAddressKey,
                                      m_service.Http());
        const CUploadCipher cipher = SettingsCipher();
        // If the settings equalled the built-in key or alphabet, a wizard that ignored them would
        // still produce a package the service can read, and the tests would not notice.
        ASSERT_NE(cipher.GetKey(), CUploadCipher().GetKey());
        ASSERT_NE(cipher.GetAlphabet(), CUploadCipher().GetAlphabet());
        // The key goes into the profile as hex text, two digits a byte, in the same form the
        // decoder script gets it.
        m_profile->WriteProfileString(CUploadCipher::kSection, CUploadCipher::kKeyKey,
                                      uploadtest::KeyHex(cipher));
        m_profile->WriteProfileString(CUploadCipher::kSection, CUploadCipher::kAlphabetKey,
                                      cipher.GetAlphabet());
        m_look.Initialize();
        // The launcher opens the wizard by its class name through this factory, so the
        // registration must come before OpenWizard.
        RegisterUploadDialogs(m_factory);
    }
    void CloseWindows() override {
        // The timers go before the launcher, so that no timer is left to fire while the launcher
        // is taken down.
        m_timers.clear();
        m_launcher.reset();
    }

    // The race played and stopped, the run finished.
    void PlayAndStopRace() {
        ASSERT_NO_FATAL_FAILURE(RaceWholeScript());
        CRun* run = FindRun("Final");
        // Takes the running bit away, adds 0x04 and leaves the other flags of the run as they are.
        Results().RunGetModify(run)->SetFlags(static_cast<WORD>((run->GetFlags() & ~kRunFlagRunning) | 0x04));
        Results().Synchronize();
        // The run is looked up by name on every pass instead of through the pointer above, so the
        // check sees the state the client holds at that moment.
        PumpUntil([&] { return (FindRun("Final")->GetFlags() & kRunFlagRunning) == 0; },
                  "the run did not stop");
    }
    // Beside the raced run: a merge of it, and a group with a run uploaded before.
    void AddMergeAndUploadedRun() {
        CMergeInfo info;
        info.Initialize(&Results());
        info.SetEventID(QRV_NO_ID, m_eventId);
        info.SetName("Day");
        info.AddMergeItem(m_runId);
        info.CreateMerge(true);
        CModifyEvent* group = Results().EventGetNew();
        group->SetName("Heats");
        group->SetTrackID(FindEvent("Simulated Meeting")->GetTrackID());
        group->SetParentEventID(m_eventId);
        Results().Synchronize();
        // The heat below needs the ID of this group, which is read from the client's list. The
        // group therefore has to come back before the heat can be made.
        PumpUntil([&] { return FindEvent("Heats") != nullptr; }, "the group did not come back");
        CModifyRun* heat = Results().RunGetNew();
        heat->SetName("Heat 1");
        heat->SetEventID(FindEvent("Heats")->GetID());
        heat->SetFlags(0x04);
        // Any time other than QRV_NO_ID counts as uploaded. This small value can later be told
        // apart from the stamp of a new upload.
        heat->SetUploadTimestamp(1000);
        Results().Synchronize();
        PumpUntil(
            [&] {
                // MergeGetHead and MergeGetNext share a position kept by the client, so no other
                // walk over the merges may start inside this loop.
                for (CMerge* merge = Results().MergeGetHead(); merge != nullptr;
                     merge = Results().MergeGetNext())
                    if (merge->GetName() == "Day" && (merge->GetFlags() & kMergeFlagEditorClears) != 0)
                        return FindRun("Heat 1") != nullptr;
                return false;
            },
            "the merge and the uploaded run did not come back");
    }
    // The first merge of that name counts. Without one the result is QRV_NO_ID, not an error.
    DWORD MergeId(const std::string& name) {
        for (CMerge* merge = Results().MergeGetHead(); merge != nullptr; merge = Results().MergeGetNext())
            if (merge->GetName() == name)
                return merge->GetID();
        return QRV_NO_ID;
    }
    void StoreAccount(const std::string& user, const std::string& password) {
        CVexolaAccount account;
        account.user = user;
        account.password = password;
        ASSERT_TRUE(account.Write(Results(), CVexolaAccount::BuiltInKey()));
        PumpUntil([&] { return CVexolaAccount::Read(Results(), CVexolaAccount::BuiltInKey())->user == user; },
                  "the account did not come back");
    }

    // The Upload entry's way: the console's launcher opens "CUploadDialog" for the event.
    void OpenWizard(std::function<void(CUploadDialog&)> act) {
        // The launcher is kept in the fixture and not on the stack, so CloseWindows decides when
        // it goes. A second call would replace it.
        m_launcher = std::make_unique<CLauncher>(nullptr, &m_factory, &m_prompter);
        m_launcher->Initialize(
            SConsoleServices{.client = &Results(), .decoderClient = &Decoders(), .look = &m_look});
        // The run page must show this same number, which proves that it is handed on from the
        // launcher to the page.
        m_launcher->SetPictureStrip(10086);
        bool seen = false;
        m_timers.push_back(std::make_unique<QTimer>());
        QTimer* timer = m_timers.back().get();
        timer->setInterval(10);
        // Upload blocks until the wizard closes, so the test has to act from inside its event
        // loop. The timer looks every 10 ms until the active modal window is the wizard; any other
        // window is passed over.
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto* wizard = dynamic_cast<CUploadDialog*>(QApplication::activeModalWidget());
            if (wizard == nullptr)
                return;
            // Must come before act, which processes events itself: a timer still running would
            // fire again in there and start act a second time on the same wizard.
            timer->stop();
            seen = true;
            act(*wizard);
            // An ASSERT in act returns from act alone and leaves the wizard open, as does a test
            // that ends on the finished page. Closing it here lets Upload return; otherwise the
            // test would hang.
            if (wizard->isVisible())
                wizard->done(QDialog::Rejected);
        });
        timer->start();
        uploadlaunch::Upload(*m_launcher, m_eventId);
        // Catches the case that Upload returned without a wizard, in which act and all its checks
        // were skipped.
        EXPECT_TRUE(seen) << "the Upload entry opened no wizard";
    }

    // Acts as the user-interface thread while the wizard is open; checks Back on the way.
    void Wait(CUploadDialog& wizard, const std::function<bool()>& done, const std::string& what) {
        PumpUntil(
            [&] {
                // Network replies and queued calls are delivered first, then the wizard's own
                // timer step is made by hand, so the pages advance with every pass and not by the
                // clock.
                QCoreApplication::processEvents();
                wizard.OnTimer();
                EXPECT_FALSE(wizard.GetBackButton()->isEnabled())
                    << "Back on page " << wizard.GetCurrentPageIndex();
                // Asked last, so Back is checked on the final page of each wait as well.
                return done();
            },
            what);
    }
    static int Page(CUploadDialog& wizard) { return wizard.GetCurrentPageIndex(); }
    void Shot(CUploadDialog& wizard, const std::string& name) {
        consoletest::ExpectNothingClipped(wizard);
        consoletest::SaveShot(wizard, name);
    }
    // Logs in with the typed account and waits for the run page.
    void LogIn(CUploadDialog& wizard, const std::string& user, const std::string& password) {
        auto* login = dynamic_cast<CUploadLoginPage*>(wizard.GetCurrentPage());
        ASSERT_NE(login, nullptr) << "the wizard opens on the login page";
        login->UserEdit()->setText(QString::fromStdString(user));
        login->PasswordEdit()->setText(QString::fromStdString(password));
        // The state of the Next button follows the edits in the timer step, so that step is needed
        // between typing and the check.
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        wizard.OnNextButton();
        // The edits stay disabled while the login is under way. That makes them a sign to wait
        // for: a refused login enables them again.
        EXPECT_FALSE(login->UserEdit()->isEnabled()) << "the edits wait with the login";
        Wait(
            wizard, [&] { return Page(wizard) == 1; }, "the login did not lead to the run page");
    }
    // Ticks every run and merge and goes on to the loading.
    void SelectAllAndGoOn(CUploadDialog& wizard, const std::string& shot) {
        auto* runs = dynamic_cast<CUploadRunPage*>(wizard.GetCurrentPage());
        ASSERT_NE(runs, nullptr);
        runs->SelectAllButton()->click();
        // The tick in the tree and the list in the job are two separate things. The upload works
        // from the job, so both are checked.
        ASSERT_TRUE(runs->Tree()->GetModel()->GetCheck(m_runId));
        ASSERT_FALSE(wizard.GetJob().m_runsToLoad.empty());
        if (!shot.empty())
            Shot(wizard, shot);
        wizard.OnNextButton();
        // The page changes within OnNextButton itself, so no wait is needed here.
        EXPECT_EQ(Page(wizard), 2) << "the prepare page";
    }

    // Gets the same key and alphabet that SetUpConsole writes to the profile, so the service can
    // read what the wizard packs.
    servicetest::FakeService m_service{SettingsCipher()};
    CQRVInterface m_look;
    CDialogFactory m_factory;
    consoletest::ScriptedPrompter m_prompter;
    std::unique_ptr<CLauncher> m_launcher;
    // Declared last and so destroyed first, before the launcher and the objects it points to.
    std::vector<std::unique_ptr<QTimer>> m_timers;
};

TEST_F(UploadWizardRaceTest, AnUploadReachesTheFinishedPageAndMarksTheRuns) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    ASSERT_NO_FATAL_FAILURE(AddMergeAndUploadedRun());
    // The user is right and the password is not, so the first login with the stored account is
    // refused and the second, with a typed password, can show that the stored one is replaced.
    ASSERT_NO_FATAL_FAILURE(StoreAccount("club", "wrong"));
    const std::filesystem::path report = CProgramContext::GetProgramFolder() / "ErrorReport.txt";
    std::ofstream(report) << "Trace of an earlier failure\r\n";
    // Taken before the wizard opens, as the lower bound for the stamps of this upload.
    const DWORD uploadedFrom = GetTimeOfDay();

    OpenWizard([&](CUploadDialog& wizard) {
        EXPECT_EQ(wizard.windowTitle(), "Upload Wizard");
        ASSERT_EQ(wizard.GetPageCount(), 7);
        // The order gives the page numbers used in all tests here: 0 login, 1 runs, 2 prepare, 3
        // offline, 4 save, 5 upload now, 6 finished.
        const char* classes[] = {"CUploadLoginPage",   "CUploadRunPage",  "CUploadPreparePage",
                                 "CUploadOfflinePage", "CUploadSavePage", "CUploadNowPage",
                                 "CUploadFinishedPage"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(wizard.GetPage(i)->metaObject()->className(), std::string(classes[i]));
        auto* login = dynamic_cast<CUploadLoginPage*>(wizard.GetCurrentPage());
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->UserEdit()->text(), "club") << "the stored account";
        EXPECT_EQ(login->PasswordEdit()->echoMode(), QLineEdit::Password);
        Shot(wizard, "upload_wizard_login.png");

        // Refused first: the page stays with the reason; the typed account is stored as it was.
        wizard.OnNextButton();
        // The page number can't show a refusal, since it stays 0, so the wait is for the edits to
        // come back to life.
        Wait(
            wizard, [&] { return login->UserEdit()->isEnabled(); }, "the refusal did not come back");
        EXPECT_EQ(Page(wizard), 0);
        EXPECT_EQ(login->StatusText()->text().toStdString(),
                  CProgramContext::Translate("lgLabel_No_Organization"));
        Shot(wizard, "upload_wizard_login_refused.png");

        ASSERT_NO_FATAL_FAILURE(LogIn(wizard, "club", "s3cret pass/~"));
        EXPECT_EQ(wizard.GetJob().m_online, 1);
        const std::optional<CVexolaAccount> stored =
            CVexolaAccount::Read(Results(), CVexolaAccount::BuiltInKey());
        EXPECT_EQ(stored->password, "s3cret pass/~");
        // Reads the raw parameter, because CVexolaAccount::Read gives the same password for a
        // plain value and a protected one.
        EXPECT_TRUE(CVexolaAccount::IsProtected(Results().GetDefaultRun()->GetParameterString("VexolaP")));

        auto* runs = dynamic_cast<CUploadRunPage*>(wizard.GetCurrentPage());
        ASSERT_NE(runs, nullptr);
        EXPECT_EQ(runs->GetPictureStrip(), 10086);
        // Chosen automatically: the merge of the event's run (a finished merge of the event); not the
        // event's own run, nor the run uploaded before.
        CRMTreeModel* tree = runs->Tree()->GetModel();
        const DWORD merge = MergeId("Day");
        const DWORD heat = FindRun("Heat 1")->GetID();
        EXPECT_FALSE(tree->GetCheck(m_runId));
        EXPECT_FALSE(tree->GetCheck(heat));
        EXPECT_EQ(CUploadRunChoices::ItemColour(&Results(), merge), RGB(0, 0, 255));
        EXPECT_EQ(CUploadRunChoices::ItemColour(&Results(), heat), RGB(128, 128, 128));
        // RGB fills the lower 24 bits, so this value can't be the colour of an item. The raced
        // run, neither a merge nor uploaded before, gets no colour of its own.
        EXPECT_EQ(CUploadRunChoices::ItemColour(&Results(), m_runId), 0xFFFFFFFFu);
        // Deselect all, then Next: the empty selection is told and the page stays.
        runs->DeselectAllButton()->click();
        EXPECT_FALSE(tree->GetCheck(merge));
        EXPECT_TRUE(wizard.GetJob().m_mergesToLoad.empty());
        wizard.OnNextButton();
        EXPECT_EQ(Page(wizard), 1);
        // Exactly one message, which also shows that nothing was told during the refused login.
        EXPECT_EQ(m_prompter.told.size(), 1u) << "the empty selection is told";
        // A tick of the operator goes to the job; the group's tick to everything below it.
        tree->setData(runs->Tree()->GetTreeItem(FindEvent("Heats")->GetID()), Qt::Checked,
                      Qt::CheckStateRole);
        EXPECT_TRUE(tree->GetCheck(heat));
        // FindRun gives the place in the job's list. After Deselect All the heat is the only run
        // in it, hence 0; once unticked it gives -1.
        EXPECT_EQ(wizard.GetJob().FindRun(heat), 0) << "an uploaded run can be chosen by hand";
        tree->setData(runs->Tree()->GetTreeItem(heat), Qt::Unchecked, Qt::CheckStateRole);
        EXPECT_EQ(wizard.GetJob().FindRun(heat), -1);
        // Shown again for the same event: the ticks stay as they are.
        runs->ShowPage(true);
        EXPECT_FALSE(tree->GetCheck(heat));
        // Ticks the heat once more, so the upload holds the raced run, the run uploaded before and
        // the merge.
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn(wizard, "upload_wizard_runs.png"));

        auto* prepare = dynamic_cast<CUploadPreparePage*>(wizard.GetCurrentPage());
        ASSERT_NE(prepare, nullptr);
        EXPECT_FALSE(wizard.GetCancelButton()->isEnabled()) << "the loading cannot be cancelled";
        Shot(wizard, "upload_wizard_prepare.png");
        // With the service online the wizard goes from page 2 to 5 and leaves out the offline and
        // save pages.
        Wait(
            wizard, [&] { return Page(wizard) == 5; }, "the package was not built and posted");
        // The pointer is still good though another page is shown: the wizard keeps its pages until
        // it closes.
        EXPECT_TRUE(prepare->IsReady());

        Wait(
            wizard, [&] { return Page(wizard) == 6; }, "the upload did not finish");
        EXPECT_TRUE(wizard.GetNextButton()->text().contains("Finish"));
        auto* finished = dynamic_cast<CUploadFinishedPage*>(wizard.GetCurrentPage());
        ASSERT_NE(finished, nullptr);
        // The address comes from the service's answer and is shown unchanged.
        EXPECT_EQ(finished->Link()->text().toStdString(), m_service.Http("event/7"));
        EXPECT_GT(finished->Picture()->GetPictureWidth(), 0);
        Shot(wizard, "upload_wizard_finished.png");
        // On this page the button closes the wizard, so OpenWizard finds nothing left to close.
        wizard.OnNextButton();
    });
    // Both runs stamped, the heat uploaded before as well, as the server keeps them: a group
    // made afterwards comes back behind every change of the runs.
    auto stamped = [&](const char* name) {
        const DWORD time = FindRun(name)->GetUploadTimestamp();
        // Three cases are shut out: a run without a stamp, the old 1000 of the heat, and a time
        // before this test opened the wizard.
        return time != QRV_NO_ID && time != 1000 && time >= uploadedFrom;
    };
    PumpUntil([&] { return stamped("Final") && stamped("Heat 1"); }, "the runs were not marked");
    CModifyEvent* later = Results().EventGetNew();
    later->SetName("Later");
    later->SetTrackID(FindEvent("Simulated Meeting")->GetTrackID());
    later->SetParentEventID(m_eventId);
    Results().Synchronize();
    // Once this group is back, the stamps are read a second time, so a stamp that was undone by
    // the server's answer would show.
    PumpUntil([&] { return FindEvent("Later") != nullptr; }, "the group did not come back");
    EXPECT_TRUE(stamped("Final")) << FindRun("Final")->GetUploadTimestamp();
    EXPECT_TRUE(stamped("Heat 1")) << "the run uploaded before is marked uploaded: "
                                   << FindRun("Heat 1")->GetUploadTimestamp();
    EXPECT_FALSE(std::filesystem::exists(report)) << "the report went with the upload";
    const std::vector<QJsonObject> uploads = m_service.Requests("/servlet/upload");
    // One upload and no more: the refused login and the empty selection must not have posted a
    // package.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].value("decoded").toInt(), 0) << "read with the settings' key and alphabet";
    // The headers as the service received them: every request with the console's agent, every
    // post as a form.
    for (const QJsonObject& request : m_service.Requests()) {
        // Names the path of the request in a failure message, as the same checks run for every one
        // of them.
        SCOPED_TRACE(request.value("path").toString().toStdString());
        EXPECT_EQ(request.value("userAgent").toString(), kAgent);
        if (request.value("method").toString() == "POST") {
            EXPECT_EQ(request.value("contentType").toString(), "application/x-www-form-urlencoded");
        }
    }
    const std::string tree = uploads[0].value("tree").toString().toStdString();
    // A merge is packed in the same form as a run, so its name too is found under RunName.
    for (const char* name : {"RunName = \"Final\"", "RunName = \"Heat 1\"", "RunName = \"Day\""})
        EXPECT_NE(tree.find(name), std::string::npos) << name;
}

TEST_F(UploadWizardRaceTest, ACancelledUploadEndsAsFailedAndKeepsTheReport) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    const std::filesystem::path report = CProgramContext::GetProgramFolder() / "ErrorReport.txt";
    std::ofstream(report) << "Trace\r\n";
    // Set before the wizard opens: an upload that ran through at once would leave nothing to
    // cancel.
    m_service.HoldUploads(true);
    OpenWizard([&](CUploadDialog& wizard) {
        ASSERT_NO_FATAL_FAILURE(LogIn(wizard, "club", "s3cret pass/~"));
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn(wizard, ""));
        // The pages exist from the start, so this one can be fetched by its number before it is
        // shown, and the wait below can ask it for its progress.
        auto* now = dynamic_cast<CUploadNowPage*>(wizard.GetPage(5));
        // Both conditions are needed: the page appears before the service has reported anything,
        // and the cancel should meet an upload that is well under way.
        Wait(
            wizard, [&] { return Page(wizard) == 5 && now->Model()->GetProgress() == 40; },
            "the upload did not show the service's progress");
        EXPECT_EQ(now->StatusText()->text(), "Reading the results");
        Shot(wizard, "upload_wizard_upload_now.png");
        wizard.OnCancel();
        // Cancel during an upload is a request and doesn't close the wizard. The end comes with a
        // later timer step, as page 6.
        EXPECT_TRUE(wizard.isVisible()) << "the page waits for the service";
        Wait(
            wizard, [&] { return Page(wizard) == 6; }, "the cancel did not end the upload");
        // Success and failure share the finished page. The title and the empty link tell them
        // apart.
        EXPECT_EQ(wizard.GetTitleControl()->text().toStdString(),
                  CProgramContext::Translate("lgLabel_Failed"));
        auto* finished = dynamic_cast<CUploadFinishedPage*>(wizard.GetCurrentPage());
        EXPECT_EQ(finished->Link()->text(), "");
        Shot(wizard, "upload_wizard_failed.png");
    });
    // The report goes only with an upload that succeeded. After a cancel it has to be there for
    // the next one.
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_EQ(FindRun("Final")->GetUploadTimestamp(), QRV_NO_ID);
}

TEST_F(UploadWizardRaceTest, WithoutTheServiceThePackageIsSavedAsAnOfflinePage) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    // A service that does not answer: a port nobody listens on.
    m_profile->WriteProfileString(CVexolaService::kSection, CVexolaService::kAddressKey,
                                  "http://127.0.0.1:9/");
    TempFolder chosen;
    OpenWizard([&](CUploadDialog& wizard) {
        // A service that can't be reached is no refusal: the login still leads to the run page,
        // and the job is marked as offline.
        ASSERT_NO_FATAL_FAILURE(LogIn(wizard, "club", "s3cret pass/~"));
        EXPECT_EQ(wizard.GetJob().m_online, 0);
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn(wizard, ""));
        // The same loading as online, but here page 3 follows and not page 5, because m_online is
        // 0.
        Wait(
            wizard, [&] { return Page(wizard) == 3; }, "the offline page did not follow the loading");
        auto* offline = dynamic_cast<CUploadOfflinePage*>(wizard.GetCurrentPage());
        ASSERT_NE(offline, nullptr);
        wizard.OnTimer();
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled()) << "no folder yet";
        Shot(wizard, "upload_wizard_offline.png");
        offline->LocationEdit()->setText(QString::fromStdString(chosen.Path().string()));
        // As on the login page, the timer step turns the typed text into the state of the Next
        // button.
        wizard.OnTimer();
        EXPECT_TRUE(wizard.GetNextButton()->isEnabled());
        wizard.OnNextButton();
        // The save page, number 4, moves on by itself when the file is written, so the wait is for
        // page 6 directly.
        Wait(
            wizard, [&] { return Page(wizard) == 6; }, "the save did not lead to the finished page");
        auto* finished = dynamic_cast<CUploadFinishedPage*>(wizard.GetCurrentPage());
        EXPECT_NE(finished->Message()->text().toStdString().find(chosen.Path().string()), std::string::npos);
        Shot(wizard, "upload_wizard_saved.png");
    });
    const std::filesystem::path page = chosen.Path() / "VexolaAutoUpload.html";
    const std::string text = uploadtest::ReadFile(page);
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // beginning of the text.
    EXPECT_EQ(text.rfind("<HTML>\r\n<HEAD>\r\n<TITLE>Upload Results to Vexola</TITLE>", 0), 0u);
    // The closing tag has 7 characters and must be the very end, which shows that the page was
    // written whole and without a line break behind it.
    EXPECT_EQ(text.substr(text.size() - 7), "</HTML>");
    struct stat info {};
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    // The mask leaves the permission bits: the owner may read and write, nobody else has access.
    // The page holds a package with the account's login name in it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The page must be in the chosen folder alone, with no copy left in the program's own Upload
    // folder.
    EXPECT_FALSE(
        std::filesystem::exists(CProgramContext::GetProgramFolder() / "Upload" / "VexolaAutoUpload.html"));
    EXPECT_EQ(FindRun("Final")->GetUploadTimestamp(), QRV_NO_ID) << "a saved page marks nothing";

    // The page read by Python's HTML parser: the form's action and its package, which decodes.
    TempFolder work;
    const std::string script = (work.Path() / "read.py").string();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before Python starts. Latin-1 maps each byte to one character and back. The parser may
    // deliver the text of the field in several pieces, so the script adds them up.
    std::ofstream(script)
        << "import html.parser, sys\n"
           "class P(html.parser.HTMLParser):\n"
           "    def __init__(self):\n"
           "        super().__init__(); self.action = ''; self.data = ''; self.inside = False\n"
           "    def handle_starttag(self, tag, attrs):\n"
           "        a = dict(attrs)\n"
           "        if tag == 'form': self.action = a.get('action', '')\n"
           "        self.inside = tag == 'textarea' and (a.get('name') or '').lower() == 'uploaddata'\n"
           "    def handle_endtag(self, tag): self.inside = False\n"
           "    def handle_data(self, d):\n"
           "        if self.inside: self.data += d\n"
           "p = P(); p.feed(open(sys.argv[1], encoding='latin-1').read())\n"
           "print(p.action)\n"
           "open(sys.argv[2], 'w', encoding='latin-1').write(p.data)\n";
    const std::string package = (work.Path() / "package").string();
    // The script gets the page and the file for the package as arguments. It prints the form's
    // action, which the shell sends to a third file.
    const std::string command = std::string("'") + UPLOAD_PYTHON + "' '" + script + "' '" + page.string() +
                                "' '" + package + "' > '" + (work.Path() / "action").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The action is the configured address with the upload path added. The line break comes from
    // Python's print.
    EXPECT_EQ(uploadtest::ReadFile(work.Path() / "action"), "http://127.0.0.1:9/servlet/upload\n");
    const std::string packageText = uploadtest::ReadFile(package);
    // Has to come before the search below, since an empty text would be found in any page.
    ASSERT_GT(packageText.size(), 100u);
    EXPECT_NE(text.find(packageText), std::string::npos);
    std::vector<BYTE> posted(packageText.begin(), packageText.end());
    // The decoder is given the prepared text with its closing NUL, as Prepared delivers it. The
    // page holds the text without it, so it is added here.
    posted.push_back(0);
    // The cipher must be named: without it Decode would use the default key and alphabet, not
    // those the wizard took from the settings.
    const uploadtest::Decoded decoded = uploadtest::Decode(posted, false, SettingsCipher());
    ASSERT_EQ(decoded.status, 0) << decoded.error;
    EXPECT_NE(decoded.tree.find("Loginname = \"club\""), std::string::npos);
    EXPECT_NE(decoded.tree.find("RunName = \"Final\""), std::string::npos);
}

TEST_F(UploadWizardRaceTest, ASaveThatFailsIsShownAndClaimsNothing) {
    ASSERT_NO_FATAL_FAILURE(PlayAndStopRace());
    m_profile->WriteProfileString(CVexolaService::kSection, CVexolaService::kAddressKey,
                                  "http://127.0.0.1:9/");
    TempFolder chosen;
    OpenWizard([&](CUploadDialog& wizard) {
        ASSERT_NO_FATAL_FAILURE(LogIn(wizard, "club", "s3cret pass/~"));
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn(wizard, ""));
        Wait(
            wizard, [&] { return Page(wizard) == 3; }, "the offline page did not follow the loading");
        auto* offline = dynamic_cast<CUploadOfflinePage*>(wizard.GetCurrentPage());
        // A folder that is not there (gone since it was chosen).
        offline->LocationEdit()->setText(QString::fromStdString((chosen.Path() / "stick").string()));
        wizard.OnTimer();
        wizard.OnNextButton();
        // The save page is entered within OnNextButton, and no timer step has run on it yet.
        EXPECT_EQ(Page(wizard), 4);
        auto* save = dynamic_cast<CUploadSavePage*>(wizard.GetCurrentPage());
        ASSERT_NE(save, nullptr);
        // After a good save the timer step would lead on to page 6. A few more steps show that a
        // failed one doesn't move on later either.
        for (int i = 0; i < 3; ++i)
            wizard.OnTimer();
        EXPECT_EQ(Page(wizard), 4) << "the wizard stays on the failed save";
        EXPECT_FALSE(save->IsSaved());
        // With Next off and Cancel on, the one way out is to close the wizard, so a failed save
        // can't end on the finished page.
        EXPECT_FALSE(wizard.GetNextButton()->isEnabled());
        EXPECT_TRUE(wizard.GetCancelButton()->isEnabled());
        EXPECT_TRUE(save->ErrorText()->text().startsWith("The upload page could not be saved."));
        Shot(wizard, "upload_wizard_save_failed.png");
        // No upload is under way here, so Cancel closes the wizard at once, unlike on the upload
        // page.
        wizard.OnCancel();
        EXPECT_FALSE(wizard.isVisible());
    });
    // The failed save must not leave a page behind in the program's Upload folder either.
    EXPECT_FALSE(
        std::filesystem::exists(CProgramContext::GetProgramFolder() / "Upload" / "VexolaAutoUpload.html"));
}

}  // namespace uploadwizardrace_test
