// The simulator's window offscreen on a fixed clock: the toolbar's commands, the speed factor's
// steps, the frame rate following a fake processor clock, the settings dialog's ranges, and the
// window during a race on both tracks.
#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <memory>
#include <string>

#include "client/RMComm.h"
#include "console/simulator/TrackSimulatorDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace simulator_window_test {

TEST(SimulatorPacing, SpeedFactorsRunFromAQuarterToFour) {
    double scale = 1000000.0;
    EXPECT_EQ(CSimulatorPacing::SpeedText(scale), "Speed Factor:1.00");
    EXPECT_TRUE(CSimulatorPacing::Faster(scale));
    EXPECT_TRUE(CSimulatorPacing::Faster(scale));
    EXPECT_EQ(CSimulatorPacing::SpeedText(scale), "Speed Factor:4.00");
    EXPECT_FALSE(CSimulatorPacing::Faster(scale));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CSimulatorPacing::Slower(scale));
    EXPECT_EQ(CSimulatorPacing::SpeedText(scale), "Speed Factor:0.25");
    EXPECT_FALSE(CSimulatorPacing::Slower(scale));
    EXPECT_EQ(scale, 4000000.0);
}

TEST(SimulatorPacing, TheFrameRateFollowsTheProcessorLoad) {
    std::int64_t cpu = 5'000'000;
    CSimulatorPacing pacing([&] { return cpu; });
    int fps = 25;
    struct Step {
        const char* name;
        std::int64_t used;  // 100 ns units in the last second
        bool painted;
        int fps;
    };
    const Step steps[] = {
        {"no frame painted: nothing", 9'000'000, false, 25},
        {"80 % of a processor: 10 fewer", 8'000'000, true, 15},
        {"again", 8'000'000, true, 5},
        {"not below 10 by dropping: up by one", 9'000'000, true, 6},
        {"a quiet second climbs by one", 1'000'000, true, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        cpu += step.used;
        pacing.CheckLoad(step.painted, fps);
        EXPECT_EQ(fps, step.fps);
    }
    EXPECT_DOUBLE_EQ(pacing.GetLoad(), 10.0);
    for (int i = 0; i < 60; ++i)
        pacing.CheckLoad(true, fps);
    EXPECT_EQ(fps, 50);
}

class SimulatorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
        m_look.Initialize();
        m_core = std::make_unique<CRaceCore>();
        m_core->SetClock([this] { return m_now; });
        m_core->SetTickSource([] { return DWORD{99}; });
        m_window = std::make_unique<CTrackSimulatorDialog>();
        m_window->SetCore(m_core.get(), [this] { ++m_exits; });
        m_window->SetCpuTime([this] { return m_cpu; });
        m_window->SetAsker([this](const std::string& text) {
            m_asked.push_back(text);
            return m_answer;
        });
        m_window->Initialize(&m_client, &m_look);
        m_window->resize(1280, 800);
        m_window->show();
    }
    void TearDown() override {
        m_window.reset();
        m_core.reset();
        CProfile::SetProgramProfile(nullptr);
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            m_now += 100'000;
            m_window->OnTimer(CTrackSimulatorDialog::kStepTimer);
        }
    }

    TempFolder m_folder;
    std::unique_ptr<CProfile> m_profile;
    CQRVInterface m_look;
    CRMComm m_client{nullptr};
    QRVTIME m_now = 30'000'000'000;
    std::int64_t m_cpu = 0;
    std::unique_ptr<CRaceCore> m_core;
    std::unique_ptr<CTrackSimulatorDialog> m_window;
    std::vector<std::string> m_asked;
    bool m_answer = false;
    int m_exits = 0;
};

TEST_F(SimulatorWindow, TheToolbarDrivesTheRace) {
    CRaceCore& core = *m_core;
    EXPECT_EQ(m_window->windowTitle(), "Track Simulator");
    EXPECT_EQ(m_window->GetSpeedLabel()->text(), "Speed Factor:1.00");
    EXPECT_EQ(core.m_trackType, 1);
    EXPECT_EQ(core.m_competitors.size(), 10u);
    EXPECT_EQ(m_window->GetFrameInterval(), 40);

    // The finish flag without a race only shows the buttons as they are.
    m_window->GetButton(CTrackSimulatorDialog::kFinishFlag)->click();
    EXPECT_FALSE(core.m_raceRunning);
    EXPECT_FALSE(m_window->GetButton(CTrackSimulatorDialog::kGreenFlag)->GetCheck());

    m_window->GetButton(CTrackSimulatorDialog::kGreenFlag)->click();
    EXPECT_TRUE(core.m_raceRunning);
    EXPECT_TRUE(m_window->GetButton(CTrackSimulatorDialog::kGreenFlag)->GetCheck());
    Steps(50);
    const int moved = core.GetCompetitor(0)->m_pointIndex;
    m_window->GetButton(CTrackSimulatorDialog::kStop)->click();
    EXPECT_TRUE(m_window->GetButton(CTrackSimulatorDialog::kStop)->GetCheck());
    Steps(20);
    EXPECT_EQ(core.GetCompetitor(0)->m_pointIndex, moved);
    m_window->GetButton(CTrackSimulatorDialog::kStop)->click();
    Steps(20);
    EXPECT_NE(core.GetCompetitor(0)->m_pointIndex, moved);

    m_window->GetButton(CTrackSimulatorDialog::kFaster)->click();
    m_window->GetButton(CTrackSimulatorDialog::kFaster)->click();
    m_window->GetButton(CTrackSimulatorDialog::kFaster)->click();
    EXPECT_EQ(m_window->GetSpeedLabel()->text(), "Speed Factor:4.00");

    // Settings during a race: No keeps the race and the dialog hidden.
    m_window->GetButton(CTrackSimulatorDialog::kSettings)->click();
    ASSERT_EQ(m_asked, (std::vector<std::string>{
                           "A simulated race is running. Do you want to stop it and change the settings?"}));
    EXPECT_TRUE(core.m_raceRunning);
    EXPECT_FALSE(m_window->GetSettingsDialog()->isVisible());

    // Yes: the race is set up again and the dialog shows.
    m_answer = true;
    m_window->GetButton(CTrackSimulatorDialog::kSettings)->click();
    EXPECT_FALSE(core.m_raceRunning);
    EXPECT_TRUE(m_window->GetSettingsDialog()->isVisible());
    EXPECT_EQ(core.GetCompetitor(0)->m_laps, 0);

    // Closing the window asks the console to stop the simulator.
    m_window->close();
    EXPECT_EQ(m_exits, 1);
}

TEST_F(SimulatorWindow, TheFrameTimerFollowsTheLoad) {
    m_window->repaint();
    EXPECT_TRUE(m_window->IsFramePainted());
    m_cpu += 9'000'000;
    m_window->OnTimer(CTrackSimulatorDialog::kLoadTimer);
    EXPECT_EQ(m_core->m_framesPerSecond, 15);
    EXPECT_EQ(m_window->GetFrameInterval(), 1000 / 15);
    EXPECT_FALSE(m_window->IsFramePainted());
    m_window->OnTimer(CTrackSimulatorDialog::kLoadTimer);
    EXPECT_EQ(m_core->m_framesPerSecond, 15);
}

TEST_F(SimulatorWindow, TheSettingsKeepTheirRangesAndChooseTheTrack) {
    CSimulatorSettingsDialog& settings = *m_window->GetSettingsDialog();
    m_window->GetButton(CTrackSimulatorDialog::kSettings)->click();
    ASSERT_TRUE(settings.isVisible());
    EXPECT_TRUE(settings.GetRoadButton()->isChecked());
    EXPECT_EQ(settings.GetEdit(0)->text(), "10");
    consoletest::ExpectNothingClipped(settings);
    consoletest::SaveShot(settings, "simulator_settings.png");
    const char* entered[4] = {"200", "0", "150", "5"};
    for (int i = 0; i < 4; ++i)
        settings.GetEdit(i)->setText(QString::fromLatin1(entered[i]));
    settings.GetOvalButton()->setChecked(true);
    settings.GetPhotoCellsBox()->setChecked(true);
    settings.OnOK();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(m_core->m_trackType, 0);
    EXPECT_EQ(m_core->m_competitorCount, 150);
    EXPECT_EQ(m_core->m_lapCount, 1);
    EXPECT_EQ(m_core->m_retirePercentage, 100);
    EXPECT_EQ(m_core->m_pitStopCount, 1);
    EXPECT_EQ(m_core->m_usePhotoCells, 1);
    EXPECT_EQ(m_core->m_competitors.size(), 150u);

    // Text that is no number reads as nothing.
    m_window->GetButton(CTrackSimulatorDialog::kSettings)->click();
    settings.GetEdit(0)->setText("abc");
    settings.OnOK();
    EXPECT_EQ(m_core->m_competitorCount, 1);
}

// The window during a race on each track, as an operator sees it.
TEST_F(SimulatorWindow, ShowsTheRaceOnBothTracks) {
    struct Case {
        int track;
        const char* shot;
    };
    for (const Case& row : {Case{0, "simulator_oval.png"}, Case{1, "simulator_road_course.png"}}) {
        SCOPED_TRACE(row.shot);
        m_core->LoadTrack(row.track);
        m_core->m_competitorCount = 12;
        m_core->m_lapCount = 20;
        m_core->m_pitStopCount = 2;
        m_window->CenterTrack();
        m_core->SetupRace();
        m_window->OnGreenFlag();
        Steps(400);
        m_window->OnTimer(CTrackSimulatorDialog::kFrameTimer);
        m_window->repaint();
        EXPECT_GT(m_core->m_standings.front()->m_laps, 0);
        for (const auto& car : m_core->m_competitors)
            EXPECT_EQ(car->m_visible, 1);
        consoletest::SaveShot(*m_window, row.shot);
        m_window->OnFinishFlag();
    }

    // A finished race shows its banner over the track.
    m_core->m_lapCount = 2;
    m_core->SetupRace();
    m_window->OnGreenFlag();
    for (int i = 0; i < 5000 && !m_core->m_raceFinished; ++i)
        Steps(1);
    ASSERT_TRUE(m_core->m_raceFinished);
    Steps(30);
    m_window->repaint();
    consoletest::SaveShot(*m_window, "simulator_finished.png");
}

}  // namespace simulator_window_test
