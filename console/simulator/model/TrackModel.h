// The track simulator's model of one track: sections that walk a pen in 10-metre steps, the
// track points they produce, the timing loops standing on those points, the view that maps
// metres to window pixels, and the standings and random numbers of a simulated race.
//
// Everything here is free of any display: geometry works in window pixels held as numbers, and
// the drawing (TrackPainting.h) reads what Recalculate left behind. Lengths are metres, screen
// positions pixels (scale = pixels per metre), headings radians with positive angles turning
// towards increasing y (clockwise on screen), times QRVTIME microseconds.
//
// Ownership: the core owns its sections, points, loops and competitors; a section's point list
// and the complete loop vector only lend pointers into the core's vectors.
// Threads: the user-interface thread only; nothing is locked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Coding.h"
#include "platform/Types.h"

class CCore;
class CDataTransfer;
class QPainter;

// A window position in whole pixels.
struct STrackPixel {
    int x = 0;
    int y = 0;
    bool operator==(const STrackPixel&) const = default;
};

// A window rectangle; empty when right <= left or bottom <= top.
struct STrackRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// One 10-metre step of a section chain.
class CTrackPoint {
public:
    double x = 0;         // pixels, after the step
    double y = 0;         // pixels
    double heading = 0;   // radians, direction of travel here
    double turn = 0;      // radians per step of the section the point belongs to
    int rightWidth = 0;   // metres, half-width right of the centre line
    int leftWidth = 0;    // metres
    int targetSpeed = 0;  // metres per simulated second
    int index = 0;        // position in its chain's point vector
};

// A run of equal steps that all turn by the same angle.
class CTrackSection {
public:
    // A section record in a track file is this many bytes.
    static constexpr std::size_t kRecordSize = 37;

    CTrackSection(CCore* core, int length);

    // Keeps the low 8 bits of `Length` and sizes the edge and outline arrays to match.
    void SetLength(int Length);
    int GetLength() const { return m_length; }

    // Walks the section from the core's pen: fills its points and edges and moves the pen on.
    void Calculate();

    // The record's 37 bytes, little-endian; Read throws std::out_of_range when fewer are left
    // and sizes the arrays from the length read.
    void Read(platform::SpanReader& reader);
    void Write(std::vector<BYTE>& out) const;

    CCore* m_core = nullptr;
    std::vector<STrackPixel> m_leftEdge;   // Length + 1 points
    std::vector<STrackPixel> m_rightEdge;  // Length + 1 points
    std::vector<STrackPixel> m_outline;    // 2 x Length + 2 points
    std::vector<CTrackPoint*> m_points;    // lent by the core's point vector
    int m_number = 0;
    int m_leftChangeSteps = 0;
    int m_rightChangeSteps = 0;
    double m_leftTargetWidth = 0;
    double m_rightTargetWidth = 0;
    double m_turn = 0;
    double m_leftWidthStep = 0;
    double m_rightWidthStep = 0;
    STrackRect m_screenRect;
    bool m_visible = false;

private:
    std::uint8_t m_length = 0;
};

// What a loop is and where it stands.
enum class LoopKind : int {
    Track = 0,
    PitLane = 1,
    Finish = 2,
    PitLaneFinish = 3,
    PitIn = 4,
    PitOut = 5,
};

// A timing loop on one track point.
class CLoop {
public:
    // A loop record in a track file is this many bytes.
    static constexpr std::size_t kRecordSize = 48;
    // How far outside the window (in metres) a loop still counts as visible.
    static constexpr double kVisibleMargin = 70.0;

    explicit CLoop(int kind);

    // Outline, visibility and label from the loop's point; nothing without a point and a core.
    void Calculate();

    void Read(platform::SpanReader& reader);
    void Write(std::vector<BYTE>& out) const;

    // True for the kinds that stand on track points rather than pit-lane points.
    bool StandsOnTrack() const { return m_kind == 0 || m_kind == 2; }

    CTrackPoint* m_point = nullptr;
    CCore* m_core = nullptr;
    int m_id = -1;
    int m_channel = 0;
    int m_active = 1;
    int m_storedId = -1;
    int m_pointIndex = -1;
    int m_fixedId = -1;
    int m_flipped = 0;
    bool m_visible = false;
    DWORD m_colour = 0;  // 0x00BBGGRR, from the kind given to the constructor
    int m_kind = 0;
    std::array<STrackPixel, 6> m_outline{};
    STrackPixel m_labelPosition;
    double m_reserved[2] = {0, 0};
    // The label's font as the last Calculate left it: pixel height and width, and the angle of
    // the text in tenths of a degree (counter-clockwise as seen on screen).
    int m_fontHeight = 0;
    int m_fontWidth = 0;
    int m_fontEscapement = 0;
};

// Where a simulated competitor is in its race.
enum class CompetitorState : int {
    WaitingForStart = 0,
    Running = 1,
    EnteringPits = 2,
    PitIn = 3,
    PitOut = 4,
    Retired = 5,
    Finished = 6,
};

// A simulated competitor as the window sees it: its colour and label, where it is on screen and
// which rectangle must be repainted when it moves. The race (RaceCore.h) moves it and keeps the
// race fields; Draw lives with the painting (TrackPainting.cpp).
class CTCompetitor {
public:
    CTCompetitor() = default;
    virtual ~CTCompetitor() = default;
    CTCompetitor(const CTCompetitor&) = delete;
    CTCompetitor& operator=(const CTCompetitor&) = delete;

    // Resets the race fields; the colour comes from `colourNumber`, number and name are the race's.
    virtual void Initialize(CCore* core, int number, const std::string& name, int colourNumber);
    // The rectangles and the visible flag; non-zero when visible.
    virtual int CalculatePosition();
    void Draw(QPainter* painter);

    // 0x00BBGGRR of competitor number n: (50, 50, 50) for 0, (67, 115, 179) for 1.
    static DWORD ColourFromNumber(int n);

    CCore* m_core = nullptr;
    CTrackPoint* m_point = nullptr;
    int m_x = 500;
    int m_y = 500;
    CompetitorState m_state = CompetitorState::WaitingForStart;
    double m_heading = 0;
    int m_pointIndex = 0;
    int m_laps = 0;  // completed laps
    int m_bestLapNumber = 0;
    double m_progress = 0;       // metres beyond the point
    double m_lateralOffset = 0;  // metres to the side of the centre line
    double m_lapsToNextPitStop = 2.0;
    int m_inPitLane = 0;
    int m_atPitBox = 0;
    std::int64_t m_pitStopStart = 0;
    std::int64_t m_bestLap = -1;       // microseconds, -1 for none
    std::int64_t m_lastLap = -1;       // microseconds
    std::int64_t m_totalRaceTime = 0;  // microseconds
    int m_visible = 1;
    std::string m_label;
    int m_labelWidth = 0;
    DWORD m_colour = 0;  // 0x00BBGGRR
    STrackRect m_rect;
    STrackRect m_previousRect;
    STrackRect m_repaintRect;
    // The painting side's brush and pens, made on the first Draw and kept.
    std::unique_ptr<void, void (*)(void*)> m_paintTools{nullptr, nullptr};
};

class CCore {
public:
    CCore();
    virtual ~CCore();
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    void ClearLists();
    void RemoveLoops();
    // Re-creates one chain's points, Length per section, numbered across the chain.
    void MakeTrackPoints(std::vector<std::unique_ptr<CTrackSection>>& sections,
                         std::vector<std::unique_ptr<CTrackPoint>>& points);
    void ConstructTrackWidth(int LeftWidth, int RightWidth);
    void ConstructPitsWidth(int LeftWidth, int RightWidth);
    void Recalculate();
    void DetermineEndPitLoc();
    void FillCompleteLoopVector();
    void OnSize(int cx, int cy);
    void CentreTrack(int left, int top, int right, int bottom);
    // Paints the scene (TrackPainting.cpp): pit lane, track, finish loops.
    void Draw(QPainter* painter);
    void UpdateStandings();

    // The simulation's generator, the classic 32-bit linear congruential one: 0 .. 32767.
    void SeedRandom(std::uint32_t seed) { m_randomState = seed; }
    int NextRandom();
    // A double in [0, range] with positiveOnly, else in [-range, range].
    double GetRandomNumber(int range, bool positiveOnly);

    CDataTransfer& GetDataTransfer() { return *m_dataTransfer; }

    // Track geometry.
    std::vector<std::unique_ptr<CTrackSection>> m_trackSections;
    std::vector<std::unique_ptr<CTrackSection>> m_pitSections;
    std::vector<std::unique_ptr<CTrackPoint>> m_trackPoints;
    std::vector<std::unique_ptr<CTrackPoint>> m_pitPoints;
    CTrackPoint* m_startPoint = nullptr;
    int m_startLeftWidth = 10;
    int m_startRightWidth = 10;
    double m_pitStartLeftWidth = 8.0;
    double m_pitStartRightWidth = 8.0;
    int m_pitEntrySection = 0;
    int m_pitExitSection = 0;
    int m_pitSide = 0;  // 0: pit lane left of the track, 1: right
    int m_pitEntryPointIndex = 0;
    int m_pitEndPointIndex = -1;
    int m_pitBoxIndex = 0;

    // Timing loops.
    std::vector<std::unique_ptr<CLoop>> m_loops;
    std::unique_ptr<CLoop> m_finishLoop;
    std::unique_ptr<CLoop> m_pitFinishLoop;
    std::unique_ptr<CLoop> m_pitInLoop;
    std::unique_ptr<CLoop> m_pitOutLoop;
    std::vector<CLoop*> m_completeLoops;
    int m_trackLoopCount = 0;
    int m_pitLoopCount = 0;
    int m_firstTrackLoopId = 0;
    int m_firstPitLoopId = 0;
    std::array<int, 5> m_reserved{};

    // The pen that Recalculate carries from one section to the next.
    double m_penX = 0;
    double m_penY = 0;
    double m_penHeading = 0;
    double m_currentLeftWidth = 0;
    double m_currentRightWidth = 0;
    double m_leftWidthStep = 0;
    double m_rightWidthStep = 0;
    int m_leftStepsLeft = 0;
    int m_rightStepsLeft = 0;
    double m_pitPenX = 0;
    double m_pitPenY = 0;
    double m_pitPenHeading = 0;

    // View.
    double m_scale = 0.2;
    double m_startHeading = 0;
    int m_originX = 0;
    int m_originY = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_gradientBackground = 0;
    bool m_trackLoaded = false;
    int m_framesPerSecond = 25;
    int m_competitorSize = 15;

    // Race.
    std::vector<std::unique_ptr<CTCompetitor>> m_competitors;
    std::vector<CTCompetitor*> m_standings;
    int m_competitorCount = 22;
    int m_lapCount = 71;
    int m_retirePercentage = 30;
    int m_pitStopCount = 2;
    bool m_raceRunning = false;
    bool m_paused = false;
    bool m_raceFinished = false;
    std::int64_t m_raceStartTime = 0;
    double m_timeScale = 1000000.0;

    // The painting side's pens, brushes and buffers, made by the first Draw and kept, so that a
    // frame allocates nothing; opaque here, so that the model needs no display library.
    std::unique_ptr<void, void (*)(void*)> m_paintTools{nullptr, nullptr};

private:
    std::unique_ptr<CDataTransfer> m_dataTransfer;
    std::uint32_t m_randomState = 1;
};
