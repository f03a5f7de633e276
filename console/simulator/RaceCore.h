// The simulated race on the track model: CRaceCore holds the race settings (kept in the console's
// profile), sets a race up on the grid, starts it, and turns every timing-loop crossing of its
// competitors into a simulated passing, optionally paired with a photocell passing held back for
// up to a second. CRaceCompetitor moves one competitor along the track points in 10-metre steps:
// its pit stops, retirement, laps and loop crossings.
//
// The clock, the tick count that seeds each race and the receiver of the passings are injected,
// so that a race can be played on a fixed clock with a fixed seed. The console's receiver sends
// them through the result-manager client, only while a run is being timed.
//
// Ownership: the core owns its competitors and held passings; the receiver is lent.
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/simulator/model/TrackModel.h"
#include "platform/Types.h"

class CRaceCore;
class CRMComm;

// One passing as the simulator sends it.
struct SSimulatedPassing {
    DWORD transponder = 0;
    int loopId = 0;
    int channel = 0;
    WORD hits = 0;
    WORD strength = 0;
    QRVTIME time = 0;
};

// Where simulated passings go.
class CSimulatedPassingSink {
public:
    virtual ~CSimulatedPassingSink() = default;
    // Whether a run is being timed now; crossings made while none is are dropped.
    virtual bool IsTiming() = 0;
    virtual void Send(const SSimulatedPassing& passing) = 0;
};

// The console's sink: the result-manager client's simulated passings of the run being timed.
class CRMCommPassingSink : public CSimulatedPassingSink {
public:
    explicit CRMCommPassingSink(CRMComm* client) : m_client(client) {}
    bool IsTiming() override;
    void Send(const SSimulatedPassing& passing) override;

private:
    CRMComm* m_client;
};

struct LapRecord {
    std::int64_t lapTime = 0;  // microseconds
    int lapIndex = 0;          // laps completed before this one
};

class CRaceCompetitor : public CTCompetitor {
public:
    void Setup(CRaceCore* core, int number, const std::string& name);
    // One step: as far along the track as the time since the last step allows.
    int CalculatePosition() override;
    void OnLapCompleted(QRVTIME now);

    CRaceCore* m_raceCore = nullptr;
    int m_number = 0;
    std::vector<LapRecord> m_lapList;
    int m_retireLap = -1;
    int m_retirePoint = 0;
    std::uint8_t m_driverNumber = 1;
    double m_skill = 0;
    double m_speed = 10.0;
    double m_targetSpeed = 10.0;
    QRVTIME m_lapStart = -1;
    QRVTIME m_lastUpdate = 0;
};

// A passing held back for the photocell pairing.
struct HeldPassing {
    SSimulatedPassing passing;
    QRVTIME releaseTime = 0;
};

class CRaceCore : public CCore {
public:
    static constexpr const char* kSection = "Modules\\TrackSim";
    static constexpr DWORD kPhotocellTransponder = 9991;
    static constexpr int kMaxCompetitors = 150;
    // Retirement passes drawn before the field's retirements are assigned without drawing.
    static constexpr int kMaxRetirementPasses = 1000;
    // A competitor whose first finish crossing comes sooner after the green flag is not counted.
    static constexpr QRVTIME kFirstLapGuard = 10000000;

    // The defaults, then the stored settings.
    CRaceCore();
    // Stores the settings.
    ~CRaceCore() override;

    void SetClock(std::function<QRVTIME()> clock) { m_clock = std::move(clock); }
    void SetTickSource(std::function<DWORD()> ticks) { m_ticks = std::move(ticks); }
    void SetPassingSink(CSimulatedPassingSink* sink) { m_sink = sink; }
    QRVTIME Now() const { return m_clock(); }

    // The five settings of the profile; stored values outside the settings dialog's ranges are
    // brought into them.
    void LoadSettings();
    void SaveSettings() const;
    // Keeps competitors 1 .. 150, laps at least 1, pit stops 0 .. laps, retirements 0 .. 100 %.
    void ClampSettings();

    // Loads the built-in track of the type (0 oval, else the road course); false when the program
    // has none.
    bool LoadTrack(int trackType);

    void SendPassing(unsigned transponder, int loopId, int channel, QRVTIME time, bool finishLoop);
    void ReleaseHeldPassings();
    void SetupRace();
    void StartRace();

    // A step of every competitor, in creation order.
    void StepCompetitors();
    CRaceCompetitor* GetCompetitor(std::size_t index) const;

    int m_usePhotoCells = 0;
    int m_hitsRange[2] = {10, 80};
    int m_strengthRange[2] = {120, 130};
    std::vector<HeldPassing> m_heldPassings;
    int m_trackType = 1;

private:
    void AssignRetirements(int nRetire);

    std::function<QRVTIME()> m_clock;
    std::function<DWORD()> m_ticks;
    CSimulatedPassingSink* m_sink = nullptr;
};
