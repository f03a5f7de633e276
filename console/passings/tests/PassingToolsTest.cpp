// The tools that follow the run being timed: the follower's decisions and its notices through a
// client fed as the result manager sends them (a run that starts, changes, gives way to another
// and stops; a lost link), the passing counter (what counts, the wrap at 100, reset, clear, the
// beep), and the flag time dialog (nothing sent without a change, one modified row with its date
// kept, the time of day kept within its day and the date moved only by the date field, the
// question before every passing would fall before the Green Flag, the header picture of the flag).
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>

#include <filesystem>

#include "client/RMLapViewRow.h"
#include "client/tests/LapWatcher.h"
#include "console/passings/ActiveRunFollower.h"
#include "console/passings/FlagDialog.h"
#include "console/passings/PassingCounterDialog.h"
#include "console/passings/PassingPictures.h"
#include "console/passings/tests/PassingsTestSupport.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/ToolkitLanguage.h"
#include "controls/tests/TimeCtrlTestSupport.h"
#include "datamodel/RunFlags.h"
#include "platform/Path.h"
#include "platform/tests/CommaLocale.h"

namespace passingtools_test {

using namespace passingstest;
using Action = CActiveRunDecision::Action;

TEST(ActiveRunDecisionTest, WhatEachNoticeDoes) {
    struct Case {
        DWORD followed;
        bool hasLapView;
        DWORD target;
        Action action;
    };
    for (const Case& c : {
             Case{QRV_NO_ID, false, QRV_NO_ID, Action::Nothing},
             Case{QRV_NO_ID, false, 5, Action::Connect},
             Case{5, true, 5, Action::Modified},
             Case{5, true, 6, Action::Reconnect},
             Case{5, false, 5, Action::Reconnect},
             Case{5, true, QRV_NO_ID, Action::Disconnect},
         })
        EXPECT_EQ(CActiveRunDecision::Decide(c.followed, c.hasLapView, c.target), c.action)
            << c.followed << " " << c.hasLapView << " " << c.target;
}

class Journal : public CActiveRunListener {
public:
    bool AcceptsRun(const CRun& run) override { return run.GetID() != refused; }
    void OnRunConnected(CRun* run, CRMLapView* lapView) override {
        log.push_back("connect " + std::to_string(run->GetID() & 0xFF) +
                      (lapView != nullptr ? "" : " without rows"));
    }
    void OnRunDisconnected() override { log.push_back("disconnect"); }
    void OnRunModified(CRun*) override { log.push_back("modified"); }
    void OnLapRowsLoaded(CRMLapView* lapView) override {
        log.push_back("loaded " + std::to_string(lapView->GetRows().size()));
    }
    void OnLapRowAdded(CRMLapView*, CRMLapViewRow* row) override {
        log.push_back("add " + std::to_string(row->GetID()));
    }
    void OnLapRowsCleared() override { log.push_back("clear"); }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    DWORD refused = 0;
};

class ActiveRunFollowerTest : public ClientFixture {};

TEST_F(ActiveRunFollowerTest, FollowsTheRunBeingTimedFromRunToRun) {
    Journal journal;
    CActiveRunFollower follower(journal);
    follower.Initialize(&client);
    EXPECT_TRUE(journal.Take().empty()) << "no run is being timed";

    ModifyRun(kRunID, kRunFlagRunning);
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"connect 0"}));
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)}});
    AddRow({.id = 2, .time = kTen + kSecond, .competitor = kSmith});
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"loaded 1", "add 2"}));
    ModifyRun(kRunID, kRunFlagRunning, "Race 2");
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"modified"}));

    // Another run starts before the first stops: the follower moves, and stays.
    ModifyRun(kDefaultRun, kRunFlagRunning, "Def@ult Run Properties");
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"disconnect", "connect 1"}));
    EXPECT_EQ(follower.GetRunID(), kDefaultRun);
    ModifyRun(kRunID, 0);
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"modified"})) << "still the other run's";
    ModifyRun(kDefaultRun, 0, "Def@ult Run Properties");
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"disconnect"}));

    // A refused run is not followed.
    journal.refused = kRunID;
    ModifyRun(kRunID, kRunFlagRunning);
    EXPECT_TRUE(journal.Take().empty());
    journal.refused = 0;
    ModifyRun(kRunID, kRunFlagRunning);
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"connect 0"}));

    // The link goes: the run is let go before the client deletes the lap views.
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0);
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"disconnect"}));
    EXPECT_EQ(follower.GetLapView(), nullptr);
}

TEST_F(ActiveRunFollowerTest, AnEndedLapViewIsNeverTouchedAgain) {
    Journal journal;
    CActiveRunFollower follower(journal);
    follower.Initialize(&client);
    ModifyRun(kRunID, kRunFlagRunning);
    LoadRows({{.id = 1, .time = kTen, .flags = Flag(1, 0)}});
    journal.Take();
    // The client drops its lap views without a lost link (a reset of its views).
    client.ClearAll();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"clear"}));
    EXPECT_EQ(follower.GetLapView(), nullptr);
    // The next notice of the same run follows it afresh.
    ModifyRun(kRunID, kRunFlagRunning);
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"disconnect", "connect 0"}));
    EXPECT_NE(follower.GetLapView(), nullptr);
}

class RecordingSound : public CPassingSound {
public:
    explicit RecordingSound(std::vector<std::string>* log) : m_log(log) {}
    void Stop() override { m_log->push_back("stop"); }
    void Play(const std::string& file) override { m_log->push_back("play " + file); }

private:
    std::vector<std::string>* m_log;
};

class PassingCounterTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
    }
    CQRVInterface m_look;
};

TEST_F(PassingCounterTest, CountsTransponderAndManualPassingsOfTheRunBeingTimed) {
    std::vector<std::string> sounds;
    CPassingCounterDialog counter;
    counter.SetSound(std::make_unique<RecordingSound>(&sounds));
    counter.Initialize(&m_look, &client);
    counter.Show();
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 0");
    EXPECT_EQ(counter.GetResetButton()->text().toStdString(), "Reset (F12)");
    EXPECT_FALSE(counter.GetBeepBox()->isChecked()) << "a fresh profile";

    ModifyRun(kRunID, kRunFlagRunning);
    LoadRows({});
    AddRow({.id = 1, .time = kTen, .flags = Flag(1, 0)});
    AddRow({.id = 2, .time = kTen + 1, .flags = Under(1, 0, 1), .competitor = kSmith});
    AddRow({.id = 3, .time = kTen + 2, .flags = Under(1, 0, 2), .competitor = kSmith});
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 0") << "flag rows and photocell passings do not count";
    AddRow({.id = 4, .time = kTen + 3, .flags = Under(1, 0, 3)});
    AddRow({.id = 5, .time = kTen + 4, .flags = Under(1, 0, 0) | 0x1, .competitor = kSmith});
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 2") << "a manual passing; a row that came deleted";
    consoletest::SaveShot(counter, "passing-counter.png");

    // The 100th counted passing after a reset shows " 0", the 101st " 1".
    counter.ResetCounter();
    for (DWORD id = 10; id < 110; ++id)
        AddRow({.id = id, .time = kTen + static_cast<QRVTIME>(id) * kSecond, .competitor = kJones});
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 0");
    AddRow({.id = 110, .time = kTen + 110 * kSecond, .competitor = kJones});
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 1");
    EXPECT_TRUE(sounds.empty()) << "no beep while the box is clear";

    // Two passings with the beep on: each stops the sound before and plays it from the start.
    counter.GetBeepBox()->setChecked(true);
    AddRow({.id = 111, .time = kTen + 111 * kSecond, .competitor = kJones});
    AddRow({.id = 112, .time = kTen + 112 * kSecond, .competitor = kJones});
    const std::string play = "play " + counter.GetSoundFile();
    EXPECT_EQ(sounds, (std::vector<std::string>{"stop", play, "stop", play}));
    EXPECT_NE(counter.GetSoundFile().find("Sounds/decoderbeep.wav"), std::string::npos);

    // The reset button; a clear of the lap rows; the run stops (the number stays) and the next
    // run starts from 0.
    counter.GetResetButton()->click();
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 0");
    AddRow({.id = 113, .time = kTen + 113 * kSecond, .competitor = kJones});
    client.OnClearAllPassings(kRunID);
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 0");
    AddRow({.id = 114, .time = kTen + 114 * kSecond, .competitor = kJones});
    ModifyRun(kRunID, 0);
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 1");
    AddRow({.id = 115, .time = kTen + 115 * kSecond, .competitor = kJones});
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 1") << "nothing counts while no run is timed";
    ModifyRun(kRunID, kRunFlagRunning);
    EXPECT_EQ(counter.GetDisplay()->GetText(), " 0");
}

TEST_F(PassingCounterTest, TheBeepBoxOutlivesTheWindow) {
    {
        CPassingCounterDialog counter;
        counter.Initialize(&m_look, &client);
        counter.Show();
        counter.GetBeepBox()->setChecked(true);
    }
    EXPECT_EQ(m_profile->GetProfileInt("Operator", "BeepOnPassing", 0), 1);
    CPassingCounterDialog again;
    again.Initialize(&m_look, &client);
    again.Show();
    EXPECT_TRUE(again.GetBeepBox()->isChecked());
}

class FlagDialogTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
        m_lapView = client.CreateLapView(kRunID, 0);
        m_watcher.Attach(m_lapView);
        LoadRows({{.id = 1, .time = kTen + 5 * kSecond, .flags = Flag(1, 2)}});
        TakeSent();
    }
    // Opens the dialog on the finish flag, lets `edit` work on its time entry, then presses OK.
    bool OpenAndConfirm(const std::function<void(CQRVTimeCtrl&)>& edit, const std::string& shot = {},
                        const std::string& shown = "10:00:05.000") {
        CFlagDialog dialog;
        dialog.Initialize(&client, &m_look);
        dialog.SetPassing(kRunID, m_lapView->RowFind(1));
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(dialog.GetHeaderPictureId(), CPassingPictures::kHeaderFinish)
            << "the kind wins over the colour";
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Adjust Flag Time");
        EXPECT_EQ(dialog.GetTimeCtrl()->GetEntry().GetText(), shown);
        edit(*dialog.GetTimeCtrl());
        if (!shot.empty()) {
            consoletest::ExpectNothingClipped(dialog);
            consoletest::SaveShot(dialog, shot);
        }
        dialog.accept();
        return dialog.WasSent();
    }

    CQRVInterface m_look;
    CRMLapView* m_lapView = nullptr;
    LapWatcher m_watcher;
};

TEST_F(FlagDialogTest, OkSendsOnlyAChangedTimeWithItsDateKept) {
    EXPECT_FALSE(OpenAndConfirm([](CQRVTimeCtrl&) {}, "flag-time-dialog.png"));
    EXPECT_TRUE(SentModifications().empty()) << "unchanged: nothing sent";

    // Only the milliseconds of the finish flag: 10:00:05.000 becomes 10:00:05.250.
    EXPECT_TRUE(OpenAndConfirm([](CQRVTimeCtrl& time) {
        time.SelectField(3);
        for (char digit : {'2', '5', '0'})
            QTest::keyClick(&time, digit);
    }));
    EXPECT_EQ(SentModifications(),
              (std::vector<std::pair<DWORD, QRVTIME>>{{1, kTen + 5 * kSecond + 250 * kMs}}));
}

// Two digits typed on a field of the flag's time are that field's value, the field clicked first
// or, on the hours, typed straight after the dialog opens into whatever has the focus; three on
// the milliseconds. The flag's minutes end in 8 and its time has microseconds below the
// milliseconds shown, so that neither a first digit nor a hidden one can get lost.
TEST_F(FlagDialogTest, DigitsTypedOnEachFieldAreTheTimeSent) {
    constexpr QRVTIME kMinute = 60 * kSecond;
    constexpr QRVTIME kHour = 60 * kMinute;
    const QRVTIME flag = kTen + 38 * kMinute + 47 * kSecond + 123'456;
    ModifyRows({{.id = 1, .time = flag, .flags = Flag(1, 2)}});
    TakeSent();
    struct Row {
        int field;  // -1: nothing clicked
        const char* typed;
        QRVTIME sent;
    };
    const Row rows[] = {
        {-1, "11", flag + kHour},
        {0, "09", flag - kHour},
        {1, "27", flag - 11 * kMinute},
        {2, "09", flag - 38 * kSecond},
        {3, "456", flag - 123'456 + 456 * kMs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_TRUE(OpenAndConfirm(
            [&](CQRVTimeCtrl& time) {
                if (row.field >= 0)
                    controlstest::ClickField(time, row.field);
                controlstest::TypeIntoWindow(time, row.typed);
            },
            row.field == 1 ? "flag-time-dialog-typed.png" : "", "10:38:47.123"));
        EXPECT_EQ(SentModifications(), (std::vector<std::pair<DWORD, QRVTIME>>{{1, row.sent}}));
    }
}

// A green flag at 10:00, passings at 10:00:10 and 10:00:20 (and a deleted one at 10:00:40), a
// yellow at 10:00:15, a finish at 10:00:30.
class GreenFlagDialogTest : public ClientFixture {
protected:
    static constexpr DWORD kGreen = 1;
    static constexpr DWORD kYellow = 4;
    static constexpr DWORD kFinish = 5;
    void SetUp() override {
        ClientFixture::SetUp();
        m_look.Initialize();
        m_lapView = client.CreateLapView(kRunID, 0);
        m_watcher.Attach(m_lapView);
        LoadRows({{.id = kGreen, .time = kTen, .flags = Flag(1, 0)},
                  {.id = 2, .time = kTen + 10 * kSecond, .competitor = kSmith, .transponder = 1007, .lap = 1},
                  {.id = 3, .time = kTen + 20 * kSecond, .competitor = kJones, .transponder = 1012, .lap = 1},
                  {.id = kYellow, .time = kTen + 15 * kSecond, .flags = Flag(2, 0)},
                  {.id = kFinish, .time = kTen + 30 * kSecond, .flags = Flag(1, 2)},
                  {.id = 6,
                   .time = kTen + 40 * kSecond,
                   .flags = Under(1) | SLapRowWire::kDeleted,
                   .competitor = kSmith,
                   .transponder = 1007}});
        TakeSent();
    }
    std::vector<const CRMLapViewRow*> Rows() const {
        return {m_lapView->GetRows().begin(), m_lapView->GetRows().end()};
    }
    std::unique_ptr<CFlagDialog> Open(DWORD id) {
        auto dialog = std::make_unique<CFlagDialog>();
        dialog->Initialize(&client, &m_look);
        dialog->SetPassing(kRunID, m_lapView->RowFind(id));
        dialog->SetPrompter(&m_prompter);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    CQRVInterface m_look;
    CRMLapView* m_lapView = nullptr;
    LapWatcher m_watcher;
    consoletest::ScriptedPrompter m_prompter;
};

TEST_F(GreenFlagDialogTest, AsksOnlyWhenEveryPassingWouldFallBeforeTheGreenFlag) {
    struct Row {
        const char* name;
        DWORD flag;
        QRVTIME to;
        bool asks;
    };
    const Row rows[] = {
        {"green a little later", kGreen, kTen + 5 * kSecond, false},
        {"green at the last passing", kGreen, kTen + 20 * kSecond, false},
        {"green after every passing (the deleted one does not count)", kGreen, kTen + 21 * kSecond, true},
        {"green a day later", kGreen, kTen + CQRVTimeEntry::kDay, true},
        {"green a day earlier", kGreen, kTen - CQRVTimeEntry::kDay, false},
        {"a yellow after every passing", kYellow, kTen + 25 * kSecond, false},
        {"a finish after every passing", kFinish, kTen + 35 * kSecond, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CFlagTime::MustAsk(Rows(), *m_lapView->RowFind(row.flag), row.to), row.asks);
    }
    // A second Green Flag before the passings (a restart) keeps them counted.
    ModifyRows({{.id = kYellow, .time = kTen + 15 * kSecond, .flags = Flag(1, 0)}});
    EXPECT_FALSE(CFlagTime::MustAsk(Rows(), *m_lapView->RowFind(kGreen), kTen + 25 * kSecond));
    EXPECT_FALSE(CFlagTime::MustAsk(Rows(), *m_lapView->RowFind(kYellow), kTen + 25 * kSecond))
        << "the second moved behind them: the first still starts the run";
    // No passings: nothing to lose.
    EXPECT_FALSE(CFlagTime::MustAsk({m_lapView->RowFind(kGreen)}, *m_lapView->RowFind(kGreen),
                                    kTen + CQRVTimeEntry::kDay));
}

// "27" typed on the hours gives 07 of the same day; the date field moves the flag to the next day
// only after the question, and back again without one.
TEST_F(GreenFlagDialogTest, TheHoursStayInTheDayAndTheDateFieldMovesTheFlagBothWays) {
    auto dialog = Open(kGreen);
    const QDate day = dialog->GetDateEdit()->date();
    EXPECT_EQ(day, QDate(1970, 1, 1).addDays(kTen / CQRVTimeEntry::kDay));
    controlstest::ClickField(*dialog->GetTimeCtrl(), 0);
    controlstest::TypeIntoWindow(*dialog->GetTimeCtrl(), "27");
    EXPECT_EQ(dialog->GetTimeCtrl()->GetEntry().GetText(), "07:00:00.000");
    EXPECT_EQ(dialog->GetTime(), kTen - 3 * 3'600 * kSecond) << "the same day";
    consoletest::ExpectNothingClipped(*dialog);
    consoletest::SaveShot(*dialog, "flag-time-dialog-27-typed.png");

    // Back to 10:00, on the next day: every passing would fall before the flag.
    controlstest::TypeIntoWindow(*dialog->GetTimeCtrl(), "10");
    dialog->GetDateEdit()->setDate(day.addDays(1));
    m_prompter.yes = {false};
    dialog->accept();
    ASSERT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_EQ(m_prompter.asked[0],
              "Adjust Flag Time|At this time the Green Flag would come after every passing of the run, so "
              "that none of them counts and the run shows no laps.\n\nMove the flag all the same?");
    EXPECT_TRUE(m_prompter.warnings[0]);
    EXPECT_TRUE(dialog->isVisible()) << "No keeps the dialog open";
    EXPECT_TRUE(SentModifications().empty());
    m_prompter.yes = {true};
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(SentModifications(),
              (std::vector<std::pair<DWORD, QRVTIME>>{{kGreen, kTen + CQRVTimeEntry::kDay}}));
    ModifyRows({{.id = kGreen, .time = kTen + CQRVTimeEntry::kDay, .flags = Flag(1, 0)}});

    // And back: the date field shows the flag's day, the previous one is chosen, nothing asked.
    dialog = Open(kGreen);
    EXPECT_EQ(dialog->GetDateEdit()->date(), day.addDays(1));
    EXPECT_EQ(dialog->GetTimeCtrl()->GetEntry().GetText(), "10:00:00.000");
    dialog->GetDateEdit()->setDate(day);
    dialog->accept();
    EXPECT_EQ(m_prompter.asked.size(), 2u);
    EXPECT_EQ(SentModifications(), (std::vector<std::pair<DWORD, QRVTIME>>{{kGreen, kTen}}));
}

// As a German results officer sees it: the dialog in the shipped German, "27" typed on its hours.
TEST_F(GreenFlagDialogTest, InGermanAfterTwentySevenTypedOnTheHours) {
    const std::filesystem::path shipped =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages";
    const std::filesystem::path home = m_profileFolder.Path() / "home";
    std::filesystem::create_directories(home / "Languages");
    ASSERT_TRUE(std::filesystem::copy_file(shipped / "Deutsch.lang", home / "Languages" / "Deutsch.lang"));
    platform::ProgramFolder::Set(home);
    m_package.LoadLanguages();
    m_package.SwitchLanguage(7);
    auto dialog = Open(kGreen);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Flaggenzeit anpassen");
    controlstest::ClickField(*dialog->GetTimeCtrl(), 0);
    controlstest::TypeIntoWindow(*dialog->GetTimeCtrl(), "27");
    EXPECT_EQ(dialog->GetTimeCtrl()->GetEntry().GetText(), "07:00:00.000");
    consoletest::ExpectNothingClipped(*dialog);
    consoletest::SaveShot(*dialog, "flag-time-dialog-27-typed-de.png");
    dialog->GetDateEdit()->setDate(dialog->GetDateEdit()->date().addDays(1));
    dialog->accept();
    ASSERT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_EQ(m_prompter.asked[0].rfind("Flaggenzeit anpassen|Zu dieser Zeit k", 0), 0u)
        << m_prompter.asked[0];
}

// The flag's day typed digit by digit on its day field, in the console's language on whatever
// desktop: the dialog's texts, the toolkit's and its date in one language.
TEST_F(GreenFlagDialogTest, TheDayIsTypedOnItsFieldInTheConsolesLanguage) {
    const std::filesystem::path shipped =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages";
    const std::filesystem::path home = m_profileFolder.Path() / "home";
    std::filesystem::create_directories(home / "Languages");
    ASSERT_TRUE(std::filesystem::copy_file(shipped / "Deutsch.lang", home / "Languages" / "Deutsch.lang"));
    const std::filesystem::path folder = platform::ProgramFolder::Get();
    platform::ProgramFolder::Set(home);
    // The package reads its program folder when it starts.
    m_package.Initialize();
    CToolkitLanguage toolkit;
    toolkit.Install();
    const struct {
        const char* name;
        DWORD language;
        const char* title;
        const char* shot;
    } rows[] = {{"English", 9, "Adjust Flag Time", "flag-time-dialog-day-typed-en.png"},
                {"German", 7, "Flaggenzeit anpassen", "flag-time-dialog-day-typed-de.png"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_package.SwitchLanguage(row.language);
        ASSERT_EQ(m_package.GetCurrentLanguageId(), row.language);
        toolkit.Apply(row.language);
        auto dialog = Open(kGreen);
        EXPECT_EQ(dialog->windowTitle().toStdString(), row.title);
        CQRVDatePicker& date = *dialog->GetDateEdit();
        const QDate day = date.date();
        EXPECT_EQ(date.displayFormat(), CQRVDatePicker::DisplayFormat(QLocale()));
        EXPECT_EQ(date.text(), QLocale().toString(day, date.displayFormat()));
        // The day's field, wherever the language's order puts it.
        const int field = static_cast<int>(date.displayFormat().indexOf(QLatin1Char('d')));
        ASSERT_GE(field, 0);
        controlstest::TypeIntoPicker(date, field + 1, day.addDays(1).day() < 10 ? "0" : "");
        controlstest::TypeIntoWindow(date, std::to_string(day.addDays(1).day()).c_str());
        EXPECT_EQ(date.date(), day.addDays(1)) << date.text().toStdString();
        consoletest::ExpectNothingClipped(*dialog);
        consoletest::SaveShot(*dialog, row.shot);
        dialog->reject();
    }
    m_package.SwitchLanguage(9);
    platform::ProgramFolder::Set(folder);
}

// A German results officer's slips on every field of the flag dialog, on a German desktop: a
// letter the fields have no use for ("\u0141") changes none of them, and "27" is taken where it is
// a value (minutes, seconds, thousandths, the day) and where it is none starts again from the 7
// (the hours); on the month the 2 is February and the 7 begins the year, which OK refuses until
// the year is whole. The flag is sent as the fields then show it.
TEST_F(GreenFlagDialogTest, InGermanAStrayLetterAndTwentySevenOnEveryFieldAreTakenAsShown) {
    const std::filesystem::path shipped =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages";
    const std::filesystem::path home = m_profileFolder.Path() / "home";
    std::filesystem::create_directories(home / "Languages");
    ASSERT_TRUE(std::filesystem::copy_file(shipped / "Deutsch.lang", home / "Languages" / "Deutsch.lang"));
    const std::filesystem::path folder = platform::ProgramFolder::Get();
    platform::ProgramFolder::Set(home);
    m_package.Initialize();
    CToolkitLanguage toolkit;
    toolkit.Install();
    m_package.SwitchLanguage(7);
    toolkit.Apply(7);
    CommaDesktop desktop;
    const QString letter = QString(QChar(0x0141));
    const QDate day(2025, 12, 18);
    const struct {
        const char* name;
        int field;  // of the time entry; -1 the day, -2 the month of the date field
        const char* time;
        const char* date;
        QDate sent;
    } rows[] = {
        {"hours", 0, "07:00:00.000", "18.12.2025", day},
        {"minutes", 1, "10:27:00.000", "18.12.2025", day},
        {"seconds", 2, "10:00:27.000", "18.12.2025", day},
        {"thousandths", 3, "10:00:00.027", "18.12.2025", day},
        {"day of the month", -1, "10:00:00.000", "27.12.2025", QDate(2025, 12, 27)},
        {"month", -2, "10:00:00.000", "18.02.7", QDate(2025, 2, 18)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_prompter.told.clear();
        auto dialog = Open(kGreen);
        CQRVDatePicker& date = *dialog->GetDateEdit();
        ASSERT_EQ(date.date(), day);
        if (row.field >= 0) {
            controlstest::ClickField(*dialog->GetTimeCtrl(), row.field);
        } else {
            const QChar section = row.field == -1 ? QLatin1Char('d') : QLatin1Char('M');
            const int at = static_cast<int>(date.displayFormat().indexOf(section));
            ASSERT_GE(at, 0);
            controlstest::TypeIntoPicker(date, at + 1, "");
        }
        controlstest::TypeText(*QApplication::focusWidget(), letter);
        EXPECT_EQ(dialog->GetTimeCtrl()->GetEntry().GetText(), "10:00:00.000")
            << "the letter changes nothing";
        EXPECT_EQ(date.text().toStdString(), "18.12.2025") << "the letter changes nothing";
        controlstest::TypeIntoWindow(*QApplication::focusWidget(), "27");
        EXPECT_EQ(dialog->GetTimeCtrl()->GetEntry().GetText(), row.time);
        EXPECT_EQ(date.text().toStdString(), row.date);
        consoletest::ExpectNothingClipped(*dialog);
        consoletest::SaveShot(
            *dialog, std::string("flag-time-dialog-stray-de-") + std::to_string(row.field + 2) + ".png");
        m_prompter.yes = {true};
        if (row.field == -2) {
            // The year begun is not a year: refused, the field named, nothing sent.
            dialog->accept();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(m_prompter.told, (std::vector<std::string>{"Flaggenzeit anpassen|Datum: \x84"
                                                                 "18.02.7\x93 ist nicht "
                                                                 "vollst\xE4ndig und wurde daher nicht \xFC"
                                                                 "bernommen. F\xFCllen "
                                                                 "Sie jeden Teil aus."}));
            EXPECT_TRUE(SentModifications().empty());
            const int year = static_cast<int>(date.displayFormat().indexOf(QLatin1Char('y')));
            controlstest::TypeIntoPicker(date, year + 1, "2025");
            EXPECT_EQ(date.text().toStdString(), "18.02.2025");
        }
        dialog->accept();
        EXPECT_FALSE(dialog->isVisible());
        const QRVTIME sent = kTen + static_cast<QRVTIME>(day.daysTo(row.sent)) * CQRVTimeEntry::kDay +
                             (row.field == 0   ? -3 * 3'600 * kSecond
                              : row.field == 1 ? 27 * 60 * kSecond
                              : row.field == 2 ? 27 * kSecond
                              : row.field == 3 ? 27 * kMs
                                               : 0);
        EXPECT_EQ(SentModifications(), (std::vector<std::pair<DWORD, QRVTIME>>{{kGreen, sent}}));
    }
    m_package.SwitchLanguage(9);
    platform::ProgramFolder::Set(folder);
}

TEST(FlagTimeTest, HeaderPictureOfEachFlag) {
    EXPECT_EQ(CFlagTime::HeaderPicture(0, 0), CPassingPictures::kHeaderWarmUp);
    EXPECT_EQ(CFlagTime::HeaderPicture(1, 0), CPassingPictures::kHeaderGreen);
    EXPECT_EQ(CFlagTime::HeaderPicture(2, 0), CPassingPictures::kHeaderYellow);
    EXPECT_EQ(CFlagTime::HeaderPicture(3, 0), CPassingPictures::kHeaderYellowNoCount);
    EXPECT_EQ(CFlagTime::HeaderPicture(4, 0), CPassingPictures::kHeaderRed);
    EXPECT_EQ(CFlagTime::HeaderPicture(4, 2), CPassingPictures::kHeaderFinish);
    EXPECT_EQ(CFlagTime::HeaderPicture(1, 3), CPassingPictures::kHeaderStop);
}

}  // namespace passingtools_test
