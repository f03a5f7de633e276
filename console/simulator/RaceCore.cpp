/*
 * Simulates a race on a built-in track and reports loop crossings as passings, as a decoder would.
 * LoadTrack, SetupRace and StartRace run in that order: SetupRace places the cars and plans pit
 * stops and retirements, StartRace releases them. StepCompetitors then moves each car by the time
 * gone since its last step. A car that reaches an active loop's point goes through SendPassing to
 * m_sink, at once or, with photocells, partly later through ReleaseHeldPassings. The cars share
 * the core's clock, random numbers and m_raceFinished.
 */
#include "console/simulator/RaceCore.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/RMComm.h"
#include "console/simulator/TrackPainting.h"
#include "controls/Profile.h"
#include "datamodel/BasePassing.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Clock.h"

namespace {

DWORD SteadyTicks() {
    return static_cast<DWORD>(platform::GetMonotonicMilliseconds());
}

// The laps between pit stops: the race distance shared by the stops.
int StintLaps(const CCore& core) {
    // Whole laps: 100 laps with 3 stops give 25, with none 100. ClampSettings keeps the stop count
    // at 0 or more, so the divisor is at least 1.
    return core.m_lapCount / (core.m_pitStopCount + 1);
}

}  // namespace

// ---- CRMCommPassingSink --------------------------------------------------------------------------

bool CRMCommPassingSink::IsTiming() {
    return m_client != nullptr && m_client->GetActiveRun() != nullptr;
}

// The passing the client hands out is filled completely before SynchronizeSimulation is called.
// The status byte is twice the channel cut to eight bits: channel 3 gives 6, while channel 200
// gives 400 and so 144.
void CRMCommPassingSink::Send(const SSimulatedPassing& fields) {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        CModifyPassing* passing = m_client->SimulationGetNew();
        if (passing == nullptr)
            return;
        passing->SetTimeOfDay(fields.time);
        passing->SetTransponderNr(fields.transponder);
        // The loop's id travels where a decoder passing carries its decoder: a finish line of
        // that "decoder" counts the loop's crossings.
        passing->SetDecoderID(static_cast<DWORD>(fields.loopId));
        passing->SetStatus(static_cast<BYTE>((2 * fields.channel) & 0xFF));
        passing->SetHits(fields.hits);
        passing->SetStrength(fields.strength);
        m_client->SynchronizeSimulation();
    }
    QRV_CATCH("CRMCommPassingSink::Send()")
}

// ---- CRaceCompetitor -----------------------------------------------------------------------------

void CRaceCompetitor::Setup(CRaceCore* core, int number, const std::string& name) {
    QRV_TRY {
        m_raceCore = core;
        m_lastUpdate = core->Now();
        m_number = number;
        m_label = name;
        m_speed = m_targetSpeed = 10.0;
        m_lapStart = -1;
        m_driverNumber = 1;
        CTCompetitor::Initialize(core, number, name, number);
    }
    QRV_CATCH("CRaceCompetitor::Setup(CRaceCore* core, int number, CString name)")
}

// Advances the car along points spaced 10 units of progress apart. Elapsed time times speed adds
// to m_progress, and the loop below spends it point by point, so that a long gap between steps
// can't jump over a timing loop. The speed for the next step is settled last, from the state the
// car ended in.
int CRaceCompetitor::CalculatePosition() {
    QRV_TRY {
        CRaceCore* core = m_raceCore;
        if (core == nullptr || core->m_trackPoints.empty())
            return 0;
        const int n = static_cast<int>(core->m_trackPoints.size());
        const QRVTIME now = core->Now();
        if (now <= m_lastUpdate) {
            // A clock that stands still or goes back moves no car. Taking the earlier time as the
            // new base lets the car move again at the next step instead of waiting for the clock
            // to catch up.
            m_lastUpdate = now;
            return m_visible;
        }
        const double s = core->m_scale;
        auto place = [&] {
            // Goes m_progress along the heading and m_lateralOffset at right angles to it. With
            // heading 0, scale 2, progress 5, offset 3 and a point at (100, 50) the car is at
            // (110, 56).
            m_heading = m_point->heading;
            const double x = std::cos(m_heading) * m_progress * s + m_point->x;
            const double y = std::sin(m_heading) * m_progress * s + m_point->y;
            m_x = static_cast<int>(x) - static_cast<int>(std::sin(m_heading) * m_lateralOffset * s);
            m_y = static_cast<int>(y) + static_cast<int>(std::cos(m_heading) * m_lateralOffset * s);
        };
        if (core->m_paused) {
            // The base time keeps following the clock during a pause, so the car doesn't leap
            // ahead on resuming. Placing it again lets a changed scale show meanwhile.
            m_lastUpdate = now;
            if (m_point != nullptr)
                place();
            return m_visible;
        }
        m_progress += static_cast<double>(now - m_lastUpdate) * m_speed / core->m_timeScale;
        m_lastUpdate = now;
        const int stint = StintLaps(*core);
        const int pitPoints = static_cast<int>(core->m_pitPoints.size());
        while (m_progress > 10.0) {
            // Each pass uses up 10 units: a progress of 23 moves two points and leaves 3. The test
            // is >= because the lap count need not change at point 0, so a lap may begin beyond
            // the retire point. A m_retireLap of -1 matches no lap.
            if (m_laps == m_retireLap && m_pointIndex >= m_retirePoint)
                m_state = CompetitorState::Retired;
            m_pointIndex = (m_pointIndex + 1) % n;
            m_progress -= 10.0;
            // From here until the exit m_pointIndex counts pit points instead of track points.
            // Only a running car turns in, so one that has finished or retired stays on the track.
            if (m_pointIndex == core->m_pitEntryPointIndex && m_lapsToNextPitStop < 2.0 && !m_inPitLane &&
                m_state == CompetitorState::Running) {
                m_inPitLane = 1;
                m_pointIndex = 0;
                m_state = CompetitorState::EnteringPits;
                m_driverNumber = static_cast<std::uint8_t>(core->NextRandom() % 5 + 1);
            }
            if (m_inPitLane) {
                m_point = m_pointIndex < pitPoints
                              ? core->m_pitPoints[static_cast<std::size_t>(m_pointIndex)].get()
                              : nullptr;
                // The last pit point is the way out. The break skips the timing loop check for
                // this pass, and progress still above 10 is spent in the next step.
                if (m_pointIndex + 1 >= pitPoints) {
                    m_inPitLane = 0;
                    m_pointIndex = std::clamp(core->m_pitEndPointIndex, 0, n - 1);
                    m_point = core->m_trackPoints[static_cast<std::size_t>(m_pointIndex)].get();
                    m_state = core->m_raceFinished ? CompetitorState::Finished : CompetitorState::Running;
                    break;
                }
                // Boxes lie two points apart, counted back from m_pitBoxIndex: with 40 there, car
                // 1 has box 38 and stops at point 39, and car 2 stops at 37.
                const int box = core->m_pitBoxIndex - 2 * m_number;
                if (m_pointIndex == box + 1) {
                    // The count drops by one per counted lap and the car turns in once it is below
                    // 2. A stint of 25 and a draw of 20 give 25 + 5 + 2 = 32, so the next stop
                    // comes after 31 laps.
                    m_lapsToNextPitStop =
                        stint + static_cast<int>(core->GetRandomNumber(30, false) * stint / 100.0) + 2;
                    m_atPitBox = 1;
                    m_pitStopStart = now;
                } else {
                    m_atPitBox = 0;
                }
            } else {
                m_point = core->m_trackPoints[static_cast<std::size_t>(m_pointIndex)].get();
            }
            for (CLoop* loop : core->m_completeLoops) {
                if (loop->m_point != m_point || m_point == nullptr || !loop->m_active)
                    continue;
                bool finish = false;
                if (loop == core->m_pitInLoop.get())
                    m_state = CompetitorState::PitIn;
                else if (loop == core->m_pitOutLoop.get())
                    m_state = CompetitorState::PitOut;
                else if (loop == core->m_finishLoop.get() || loop == core->m_pitFinishLoop.get()) {
                    OnLapCompleted(now);
                    finish = true;
                }
                // Car 7 with driver 2 sends 1007 plus 2 shifted by 29 bits, 1073742831. Any active
                // loop sends, not just the finish, and crossings within one step all carry the
                // same time.
                core->SendPassing(
                    static_cast<unsigned>(m_number + 1000) | (static_cast<unsigned>(m_driverNumber) << 29),
                    loop->m_id, loop->m_channel, now, finish);
            }
        }
        if (m_point == nullptr && m_state != CompetitorState::WaitingForStart)
            return m_visible;
        switch (m_state) {
            case CompetitorState::WaitingForStart:
                m_point = core->m_trackPoints[static_cast<std::size_t>(((m_pointIndex % n) + n) % n)].get();
                m_speed = 0;
                m_targetSpeed = 0;
                break;
            case CompetitorState::PitIn:
                m_targetSpeed = 40.0;
                break;
            case CompetitorState::Retired:
                if (m_targetSpeed > 0)
                    m_targetSpeed /= 1.01;
                if (m_lateralOffset > -40.0)
                    m_lateralOffset -= 0.2;
                break;
            case CompetitorState::Finished:
                if (m_targetSpeed > 0)
                    m_targetSpeed /= 1.01;
                break;
            case CompetitorState::Running:
            case CompetitorState::EnteringPits:
            case CompetitorState::PitOut:
                // EnteringPits still drives at racing speed; only the pit-in loop brings the
                // target of 40. m_point can't be null here, since a car without one has returned
                // above.
                m_targetSpeed = m_point->targetSpeed + m_skill;
                break;
        }
        // The speed follows its target over about fifty steps, a few seconds at the window's rates.
        m_speed -= (m_speed - m_targetSpeed) / 50.0;
        if (m_atPitBox && now - m_pitStopStart < 60000 + static_cast<int>(core->GetRandomNumber(30000, true)))
            m_speed = 0;
        place();
        return CTCompetitor::CalculatePosition();
    }
    QRV_CATCH("CRaceCompetitor::CalculatePosition()")
}

// A first crossing within kFirstLapGuard of the start counts no lap, though the caller still sends
// its passing. Laps are recorded from number 0, as m_laps is raised afterwards. The first car to
// reach m_lapCount ends the race for the field: with 100 laps, a car on 97 keeps running until its
// own next crossing and finishes there.
void CRaceCompetitor::OnLapCompleted(QRVTIME now) {
    QRV_TRY {
        CRaceCore* core = m_raceCore;
        if (m_laps == 0 && now - m_lapStart < CRaceCore::kFirstLapGuard)
            return;
        m_skill = std::clamp(m_skill + core->GetRandomNumber(2, false), 0.0, 15.0);
        m_lapsToNextPitStop -= 1;
        const std::int64_t lapTime = now - m_lapStart;
        m_lapList.push_back({lapTime, m_laps});
        if (m_bestLap < 0 || lapTime < m_bestLap) {
            m_bestLap = lapTime;
            m_bestLapNumber = m_laps;
        }
        m_lastLap = lapTime;
        m_totalRaceTime += lapTime;
        m_lapStart = now;
        ++m_laps;
        for (const auto& competitor : core->m_competitors)
            if (competitor->m_laps == core->m_lapCount)
                core->m_raceFinished = true;
        if (core->m_raceFinished)
            m_state = CompetitorState::Finished;
        core->UpdateStandings();
    }
    QRV_CATCH("CRaceCompetitor::OnLapCompleted(QRVTIME now)")
}

// ---- CRaceCore ------------------------------------------------------------------------------------

CRaceCore::CRaceCore() : m_clock([] { return GetQRVTimeOfDay(); }), m_ticks(&SteadyTicks) {
    QRV_TRY {
        m_lapCount = 100;
        m_competitorCount = 10;
        m_retirePercentage = 0;
        m_pitStopCount = 0;
        LoadSettings();
    }
    QRV_CATCH("CRaceCore::CRaceCore()")
}

CRaceCore::~CRaceCore() {
    QRVRunOutermost(
        "CRaceCore::~CRaceCore()",
        [&] {
            SaveSettings();
            // m_standings points at the cars m_competitors owns, so it is emptied first.
            m_standings.clear();
            m_competitors.clear();
            m_heldPassings.clear();
        },
        ReportTo("CRaceCore::~CRaceCore()"));
}

void CRaceCore::LoadSettings() {
    QRV_TRY {
        const CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr)
            return;
        m_lapCount = profile->GetProfileInt(kSection, "LapCount", 100);
        m_competitorCount = profile->GetProfileInt(kSection, "CompetitorCount", 10);
        m_retirePercentage = profile->GetProfileInt(kSection, "RetirePercentage", 0);
        m_pitStopCount = profile->GetProfileInt(kSection, "PitStopCount", 0);
        m_usePhotoCells = profile->GetProfileInt(kSection, "UsePhotoCells", 0) != 0 ? 1 : 0;
        ClampSettings();
    }
    QRV_CATCH("CRaceCore::LoadSettings()")
}

void CRaceCore::SaveSettings() const {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr)
            return;
        profile->WriteProfileInt(kSection, "LapCount", m_lapCount);
        profile->WriteProfileInt(kSection, "CompetitorCount", m_competitorCount);
        profile->WriteProfileInt(kSection, "RetirePercentage", m_retirePercentage);
        profile->WriteProfileInt(kSection, "PitStopCount", m_pitStopCount);
        profile->WriteProfileInt(kSection, "UsePhotoCells", m_usePhotoCells);
    }
    QRV_CATCH("CRaceCore::SaveSettings()")
}

// The lap count is settled before the stop count, which it limits: 0 laps and 5 stops become 1 lap
// and 1 stop.
void CRaceCore::ClampSettings() {
    m_competitorCount = std::clamp(m_competitorCount, 1, kMaxCompetitors);
    m_lapCount = std::max(m_lapCount, 1);
    m_pitStopCount = std::clamp(m_pitStopCount, 0, m_lapCount);
    m_retirePercentage = std::clamp(m_retirePercentage, 0, 100);
}

bool CRaceCore::LoadTrack(int trackType) {
    QRV_TRY {
        m_trackType = trackType == 0 ? 0 : 1;
        return LoadBuiltInTrack(*this, m_trackType == 0 ? kOvalTrackId : kRoadTrackId);
    }
    QRV_CATCH("CRaceCore::LoadTrack()")
}

void CRaceCore::SendPassing(unsigned transponder, int loopId, int channel, QRVTIME time,
                            bool /*finishLoop*/) {
    QRV_TRY {
        if (m_sink == nullptr || !m_sink->IsTiming())
            return;
        SSimulatedPassing now;
        now.transponder = transponder;
        now.loopId = loopId;
        now.channel = channel;
        now.time = time;
        now.hits = static_cast<WORD>(m_hitsRange[0] + GetRandomNumber(m_hitsRange[1] - m_hitsRange[0], true));
        now.strength = static_cast<WORD>(m_strengthRange[0] +
                                         GetRandomNumber(m_strengthRange[1] - m_strengthRange[0], true));
        if (m_usePhotoCells) {
            // With photocells a crossing gives two passings, one with the car's transponder and
            // one with the photocell's; one goes out now and the other waits for its release time.
            HeldPassing held;
            held.releaseTime = Now() + static_cast<QRVTIME>(GetRandomNumber(1000000, true));
            held.passing = now;
            // The crossing time picks the order: 4000 gives 4, even, so the photocell's goes
            // first; 5000 gives 5, so the car's does. The held copy was taken before this, so
            // changing one passing leaves the other as it was.
            if ((time / 1000) % 2 == 0) {
                now.transponder = kPhotocellTransponder;
                now.time = time + static_cast<QRVTIME>(GetRandomNumber(200000, false));
            } else {
                held.passing.transponder = kPhotocellTransponder;
                held.passing.time = time + static_cast<QRVTIME>(GetRandomNumber(200000, false));
            }
            m_heldPassings.push_back(held);
        }
        m_sink->Send(now);
    }
    // clang-format off
    QRV_CATCH("CRaceCore::SendPassing(unsigned transponder, int loopId, int channel, QRVTIME time, BOOL finishLoop)")
    // clang-format on
}

void CRaceCore::ReleaseHeldPassings() {
    QRV_TRY {
        const QRVTIME now = Now();
        const std::vector<HeldPassing> held = m_heldPassings;
        std::vector<HeldPassing> kept;
        for (const HeldPassing& passing : held) {
            if (now < passing.releaseTime) {
                kept.push_back(passing);
                continue;
            }
            if (m_sink != nullptr)
                m_sink->Send(passing.passing);
        }
        m_heldPassings = std::move(kept);
    }
    QRV_CATCH("CRaceCore::ReleaseHeldPassings()")
}

CRaceCompetitor* CRaceCore::GetCompetitor(std::size_t index) const {
    return index < m_competitors.size() ? static_cast<CRaceCompetitor*>(m_competitors[index].get()) : nullptr;
}

void CRaceCore::SetupRace() {
    QRV_TRY {
        const DWORD tick = m_ticks();
        SeedRandom(static_cast<std::uint32_t>(tick * tick));
        m_standings.clear();
        m_competitors.clear();
        const int n = static_cast<int>(m_trackPoints.size());
        const int stint = StintLaps(*this);
        for (int i = 0; i < m_competitorCount; ++i) {
            auto competitor = std::make_unique<CRaceCompetitor>();
            competitor->Setup(this, i + 1, std::to_string(i + 1));
            // Cars line up 4 points apart: with 100 points car 1 stands at 96 and car 2 at 92.
            // When the track has a start point, AssignRetirements replaces this place.
            competitor->m_pointIndex = n > 0 ? (((n - 4) - 4 * i) % n + n) % n : 0;
            competitor->m_skill = GetRandomNumber(15, true);
            int d = static_cast<int>(GetRandomNumber(30, false) * stint / 100.0);
            // Without planned stops the stint is the whole race: 100 laps and a d of 0 give 101,
            // still 2 after 99 laps, so the car doesn't turn in before the end.
            if (m_pitStopCount == 0)
                d = static_cast<int>(GetRandomNumber(5, true));
            competitor->m_lapsToNextPitStop = stint + d + 1;
            competitor->m_state = CompetitorState::WaitingForStart;
            competitor->m_bestLap = -1;
            competitor->m_bestLapNumber = 0;
            // A lap's record is kept without allocating during the race.
            competitor->m_lapList.reserve(static_cast<std::size_t>(std::min(m_lapCount, 1000) + 1));
            // The pointer is taken before the move below, which leaves competitor empty.
            m_standings.push_back(competitor.get());
            m_competitors.push_back(std::move(competitor));
        }
        AssignRetirements(static_cast<int>(m_competitorCount / 100.0 * m_retirePercentage + 0.5));
    }
    QRV_CATCH("CRaceCore::SetupRace()")
}

// Draws for the whole field again until exactly nRetire cars are chosen. SetupRace rounds that
// number: 24 cars at 10 percent give 2.4, so 2. A car is chosen when its draw is below the
// percentage and the number isn't reached yet.
void CRaceCore::AssignRetirements(int nRetire) {
    const std::uint32_t n = static_cast<std::uint32_t>(m_trackPoints.size());
    const std::uint32_t start = m_startPoint != nullptr ? static_cast<std::uint32_t>(m_startPoint->index) : 0;
    for (int pass = 0; pass < kMaxRetirementPasses; ++pass) {
        int j = 0;
        for (std::size_t i = 0; i < m_competitors.size(); ++i) {
            CRaceCompetitor& competitor = *GetCompetitor(i);
            if (m_startPoint != nullptr && n > 0)
                competitor.m_pointIndex =
                    static_cast<int>((n + start - 4u * static_cast<std::uint32_t>(competitor.m_number)) % n);
            // Clears what an earlier pass drew, so that a rejected draw leaves no car marked.
            competitor.m_retireLap = -1;
            competitor.m_retirePoint = 0;
            const double r = GetRandomNumber(100, true);
            if (m_retirePercentage > r && j < nRetire) {
                competitor.m_retireLap = static_cast<int>(GetRandomNumber(m_lapCount, true));
                competitor.m_retirePoint = static_cast<int>(GetRandomNumber(static_cast<int>(n), true));
                ++j;
            }
        }
        if (j == nRetire)
            return;
    }
    // The draws did not give the number: the last cars of the field retire halfway instead.
    for (std::size_t i = 0; i < m_competitors.size(); ++i) {
        CRaceCompetitor& competitor = *GetCompetitor(i);
        // With 10 cars and nRetire 3, i from 7 up qualifies: cars 8, 9 and 10.
        const bool retires = static_cast<int>(m_competitors.size() - i) <= nRetire;
        competitor.m_retireLap = retires ? m_lapCount / 2 : -1;
        competitor.m_retirePoint = retires ? static_cast<int>(n / 2) : 0;
    }
}

// Gives every car the same start time, then fills the loop list that CalculatePosition checks.
// m_pitOutLoop must exist by now; when it has no point, the boxes are counted back from the last
// pit point.
void CRaceCore::StartRace() {
    QRV_TRY {
        const QRVTIME now = Now();
        for (const auto& competitor : m_competitors) {
            auto& race = static_cast<CRaceCompetitor&>(*competitor);
            race.m_state = CompetitorState::Running;
            race.m_lapStart = now;
        }
        FillCompleteLoopVector();
        if (m_pitOutLoop->m_point != nullptr)
            m_pitBoxIndex = m_pitOutLoop->m_point->index;
        else
            m_pitBoxIndex = static_cast<int>(m_pitPoints.size()) - 1;
        m_raceRunning = true;
        m_raceStartTime = now;
    }
    QRV_CATCH("CRaceCore::StartRace()")
}

void CRaceCore::StepCompetitors() {
    QRV_TRY {
        for (const auto& competitor : m_competitors)
            competitor->CalculatePosition();
    }
    QRV_CATCH("CRaceCore::StepCompetitors()")
}
