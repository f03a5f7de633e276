// The track simulator's windows and the console's simulator object.
//
// CTrackSimulatorDialog is the operator's view of a simulated race: the track, the competitors
// and the standings painted by the core, a toolbar (settings, green flag, finish flag, pause,
// faster, slower) and the speed of simulated time. Its timers drive the race: a step of every
// competitor and the release of held photocell passings every 100 ms, a step and a repaint per
// frame, and once a second an adaptation of the frame rate to the processor load.
// CSimulatorSettingsDialog, created once and hidden, chooses the track and the race parameters.
// CSimulatorPacing holds what these windows decide (speed factors, frame rate, the settings'
// ranges) without a display.
//
// CRaceTrackSimulator is the console's simulator, a tool the console keeps open: the area's
// handler of the menu command 31017 (RegisterTrackSimulatorArea) makes one and has the command's
// opener keep it, and closes it on the next 31017; when the operator closes the simulator's
// window, the simulator has the opener close it once control is back in the event loop.
//
// Ownership: the opener owns the simulator and outlives it; the simulator owns the core and the
// window; the window owns the settings dialog; client and look are lent. Threads: the user-interface thread.
#pragma once

#include <QtCore/QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/RMComm.h"
#include "console/shell/ConsoleCommands.h"
#include "console/simulator/RaceCore.h"
#include "controls/QRVDialog.h"

class CQRVButton;
class CQRVGroupCtrl;
class CQRVInterface;
class CQRVStatic;
class CTrackSimulatorDialog;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTimer;

class CSimulatorPacing {
public:
    static constexpr double kMaxFactor = 4.0;
    static constexpr double kMinFactor = 0.25;
    static constexpr int kStartFramesPerSecond = 25;
    static constexpr int kMaxFramesPerSecond = 50;
    static constexpr double kHighLoad = 70.0;

    // The speed factor of a time scale (1,000,000 is 1).
    static double Factor(double timeScale) { return 1000000.0 / timeScale; }
    // Halve or double the time scale within the factors 0.25 .. 4; false when at the end.
    static bool Faster(double& timeScale);
    static bool Slower(double& timeScale);
    // The speed label: the translated caption and the factor to two decimals.
    static std::string SpeedText(double timeScale);

    // `cpuTime` gives the process's processor time in 100 ns units; the first check compares
    // with the time it gave at construction.
    explicit CSimulatorPacing(std::function<std::int64_t()> cpuTime);
    // The second's load check: only after a painted frame, the load over the last check; the
    // frame rate drops by 10 above 70 % (not below 10), else climbs by 1 up to 50. True when it
    // ran (the frame timer takes 1000 / frames per second then).
    bool CheckLoad(bool framePainted, int& framesPerSecond);
    double GetLoad() const { return m_load; }

private:
    std::function<std::int64_t()> m_cpuTime;
    std::int64_t m_lastCpuTime = 0;
    double m_load = 0;
};

class CSimulatorSettingsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 901;

    CSimulatorSettingsDialog();
    ~CSimulatorSettingsDialog() override;

    void SetCore(CRaceCore* core, CTrackSimulatorDialog* window);
    BOOL OnInitDialog() override;
    // Fills the fields from the core; done each time the dialog is shown.
    void ShowSettings();
    void OnOK();
    void OnCancel();

    QLineEdit* GetEdit(int index) const { return m_edits[static_cast<std::size_t>(index)]; }
    QRadioButton* GetOvalButton() const { return m_oval; }
    QRadioButton* GetRoadButton() const { return m_road; }
    QCheckBox* GetPhotoCellsBox() const { return m_photoCells; }

protected:
    void reject() override { OnCancel(); }

private:
    CRaceCore* m_core = nullptr;
    CTrackSimulatorDialog* m_window = nullptr;
    std::array<QLineEdit*, 4> m_edits{};
    std::array<CQRVGroupCtrl*, 3> m_boxes{};
    QRadioButton* m_oval = nullptr;
    QRadioButton* m_road = nullptr;
    QCheckBox* m_photoCells = nullptr;
    int m_trackType = -1;
};

class CTrackSimulatorDialog : public CQRVDialog, public CRMCommObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 900;
    static constexpr int kToolbarHeight = 27;
    static constexpr int kStepPeriodMs = 100;
    static constexpr int kLoadPeriodMs = 1000;
    enum Button { kSettings, kGreenFlag, kFinishFlag, kStop, kFaster, kSlower, kButtonCount };
    // Timer ids as OnTimer takes them.
    enum Timer { kStepTimer = 1, kFrameTimer = 2, kLoadTimer = 4 };

    // The question asked before the settings replace a running race; true for Yes.
    using Asker = std::function<bool(const std::string& text)>;

    CTrackSimulatorDialog();
    ~CTrackSimulatorDialog() override;

    // `exit` runs when the operator closes the window.
    void SetCore(CRaceCore* core, std::function<void()> exit);
    void SetAsker(Asker asker) { m_asker = std::move(asker); }
    void SetCpuTime(std::function<std::int64_t()> cpuTime);
    void Initialize(CRMComm* client, CQRVInterface* look);
    BOOL OnInitDialog() override;

    void OnSettings();
    void OnGreenFlag();
    void OnFinishFlag();
    void OnStop();
    void OnFaster();
    void OnSlower();
    void OnCancel();
    // A timer's work, callable by tests without waiting.
    void OnTimer(int timer);
    void CenterTrack();

    CRaceCore* GetCore() const { return m_core; }
    CSimulatorSettingsDialog* GetSettingsDialog() const { return m_settings.get(); }
    CQRVButton* GetButton(Button button) const { return m_buttons[button]; }
    CQRVStatic* GetSpeedLabel() const { return m_speedLabel; }
    int GetFrameInterval() const;
    bool IsFramePainted() const { return m_framePainted; }
    const CSimulatorPacing& GetPacing() const { return *m_pacing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override { OnCancel(); }

private:
    void UpdateSpeedLabel();
    void UpdateButtons();

    CRaceCore* m_core = nullptr;
    std::function<void()> m_exit;
    CRMComm* m_client = nullptr;
    std::unique_ptr<CSimulatorSettingsDialog> m_settings;
    std::array<CQRVButton*, kButtonCount> m_buttons{};
    CQRVStatic* m_toolbar = nullptr;
    CQRVStatic* m_speedLabel = nullptr;
    QTimer* m_stepTimer = nullptr;
    QTimer* m_frameTimer = nullptr;
    QTimer* m_loadTimer = nullptr;
    std::unique_ptr<CSimulatorPacing> m_pacing;
    Asker m_asker;
    QRVTIME m_lastPaintTime = 0;
    bool m_framePainted = true;
    bool m_centrePending = true;
};

class CRaceTrackSimulator : public CConsoleTool {
public:
    static constexpr const char* kPlacementName = "Simulator";
    // The name the opener keeps it under.
    static constexpr const char* kToolName = "TrackSimulator";

    // Opens over the opener's window, which keeps it.
    explicit CRaceTrackSimulator(CConsoleOpener& opener);
    ~CRaceTrackSimulator() override;

    // Opens the modeless simulator window.
    void Initialize(CRMComm* client, CQRVInterface* look);
    // Asks the opener, once control is back in its window's event loop, to close this simulator.
    void Exit();

    CRaceCore& GetCore() { return *m_core; }
    CTrackSimulatorDialog* GetWindow() const { return m_window.get(); }

private:
    CConsoleOpener& m_opener;
    QPointer<QWidget> m_owner;
    // Expires with this simulator: what a posted close asks after.
    std::shared_ptr<const bool> m_self = std::make_shared<const bool>(true);
    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    std::unique_ptr<CRaceCore> m_core;
    std::unique_ptr<CRMCommPassingSink> m_sink;
    std::unique_ptr<CTrackSimulatorDialog> m_window;
};
