// A result table inside a real mirror of the result manager, for tests and benchmarks: one track
// with a finish line (timeline 0, counts laps), a pit lane (1, counts laps, in the pit) and a
// split (2, counts nothing), one event on it and one run with the competitors and settings a
// case asks for. The data manager's messages are built from the records' own writers; the run's
// passings arrive as the data manager's reply to the table's request.
//
// Live intake feeds passings to AddPassing in time of day order (equal times by passing id, as a
// replay orders them); a replay hands the same passings to the mirror in any order and lets the
// table recalculate.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "datamodel/DataCodes.h"
#include "datamodel/RunFlags.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/QuietCallback.h"
#include "kernel/Message.h"
#include "server/results/LapRow.h"
#include "server/results/RMDataComm.h"
#include "server/results/RMServices.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/TheMatrix.h"

namespace racetest {

inline constexpr DWORD kTrackID = 1;
inline constexpr DWORD kEventID = 0x80000001;
inline constexpr DWORD kRunID = 0x40000001;
inline constexpr BYTE kFinishLine = 0;
inline constexpr BYTE kPitLane = 1;
inline constexpr BYTE kSplit = 2;
inline constexpr WORD kDataManager = 4;
inline constexpr DWORD kDataManagerProcess = 0x1234;
inline constexpr QRVTIME kSecond = 1000000;
// Ten in the morning of some day: passing times are times of day.
inline constexpr QRVTIME kT0 = 36000 * kSecond;

struct RunSetup {
    WORD flags = kRunFlagCountDuringYellow | kRunFlagStartOnGreen;
    BYTE type = kRunTypeRace;
    WORD raceLaps = kNoRaceLaps;
    QRVTIME raceTime = QRVTIME_NONE;
    QRVTIME minimumLapTime = QRVTIME_NONE;
    double length = 1000.0;
    std::vector<CModifyCompetitor> competitors;
    // The run's ranges of passing ids, begin and end (QRV_NO_ID: still timed).
    std::vector<std::pair<DWORD, DWORD>> ranges;
};

inline CModifyCompetitor Driver(DWORD id, const std::string& className = "A", WORD startPosition = 0) {
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetClass(className);
    competitor.SetStartPosition(startPosition);
    competitor.SetNumber(std::to_string(id));
    return competitor;
}

// A passing of `kind` (CLapRow row kinds) at time `time`; `flagsByte` adds deleted or invalid.
inline CModifyPassing Passing(DWORD id, int competitor, QRVTIME time, BYTE timeline = kFinishLine,
                              BYTE kind = kPassingKindTransponder, BYTE flagsByte = 0) {
    CModifyPassing passing;
    passing.SetPassingID(id);
    passing.SetKindByte(static_cast<BYTE>((kind << kPassingKindShift) | flagsByte));
    passing.SetCompetitorID(competitor);
    passing.SetTimelineID(timeline);
    passing.SetTransponderNr(competitor >= 0 ? 1000 + static_cast<DWORD>(competitor) : 0);
    passing.SetHits(5);
    passing.SetStrength(120);
    passing.SetNoise(20);
    passing.SetTimeOfDay(time);
    passing.CalculateTimeOfDay(false);
    // Passings at the pit lane carry its in-pit mark, as the data manager derives it.
    if (timeline == kPitLane)
        passing.SetDerivedBits(0x08);
    return passing;
}

inline CModifyPassing Flag(DWORD id, QRVTIME time, int colour, int kind = CLapRow::kColourFlag,
                           BYTE flagsByte = 0) {
    CModifyPassing passing = Passing(id, -1, time, kNoTimeline, kPassingKindFlag, flagsByte);
    passing.SetTransponderNr(0);
    passing.SetDerivedBits(static_cast<BYTE>((kind << 3) | colour));
    return passing;
}

// The services of the mirror: a module connected to the data manager; broadcasts are counted.
class HarnessServices : public CRMServices {
public:
    HarnessServices() { module.SetConnected(kDataManager, kDataManagerProcess, 0); }
    void BroadcastMessage(const CMessage& /*message*/, int /*onlyFull*/) override { ++broadcasts; }
    CBaseModule* GetModule() override { return &module; }
    // A clock that stands until the test moves it.
    Clock::time_point Now() const override { return now; }
    FakeModule module;
    Clock::time_point now{};
    int broadcasts = 0;
};

// A view in miniature: the kinds it was notified with.
class Watcher : public CResultsObserver {
public:
    ~Watcher() override { DetachAll(); }
    void OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) override {
        kinds.push_back(kind);
        if (onNotify)
            onNotify(kind);
    }
    void DetachAll() {
        if (m_subject != nullptr)
            Detach(std::exchange(m_subject, nullptr));
    }
    void Watch(CResultsSubject* subject) {
        m_subject = subject;
        Attach(subject);
    }
    std::vector<ENotifyKind> kinds;
    // What the view reads of its subject while it is told (the changed rows live that long).
    std::function<void(ENotifyKind)> onNotify;

private:
    CResultsSubject* m_subject = nullptr;
};

inline std::unique_ptr<CMessage> FromDataManager(WORD code) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    message->SetSpecial(kDataManager, kDataManagerProcess, 0, 0, 0, 0);
    return message;
}

// The start of a complete data set: no fields, the track with its finish line, pit lane and
// split, the event on it; the runs follow.
inline void WriteTrackAndEvent(CKXBuffer& body, double length, DWORD photocellTimeout) {
    for (int list = 0; list < 4; ++list)
        body << DWORD{0};
    CModifyTrack track;
    track.SetID(kTrackID);
    track.SetName("Oval");
    track.SetLength(length);
    track.SetPhotocellSeparation(50);
    track.SetPhotocellTimeout(photocellTimeout);
    body << DWORD{1};
    track.TrackToMessage(body);
    const BYTE timelineFlags[] = {kTimelineLapCounter, kTimelineLapCounter | kTimelineInPit, 0};
    body << DWORD{3};
    for (BYTE number = 0; number < 3; ++number) {
        CBaseTimeline timeline;
        timeline.SetID(number);
        timeline.SetFlags(timelineFlags[number]);
        timeline.SetTrackOrder(number);
        timeline.TimeLineToMessage(body);
    }
    body << DWORD{0} << DWORD{0};  // sections, track records
    // The event: id, creation time, flags, track, parent, name, short name, description, start and
    // end date, value, no additional texts; no competitors of its own.
    body << DWORD{1} << kEventID << DWORD{0} << BYTE{0} << kTrackID << QRV_NO_ID << std::string("Meeting")
         << std::string() << std::string() << DWORD{0} << DWORD{0} << DWORD{0} << DWORD{0} << DWORD{0};
}

// The complete data set of the case: no fields, the track, the event, the run.
inline std::unique_ptr<CMessage> DataSet(const RunSetup& setup, DWORD photocellTimeout = 0) {
    auto message = FromDataManager(DataMessage::kGetAll);
    CKXBuffer& body = *message;
    WriteTrackAndEvent(body, setup.length, photocellTimeout);
    CModifyRun run;
    run.SetID(kRunID);
    run.SetName("Final");
    run.SetEventID(kEventID);
    run.SetFlags(setup.flags);
    run.SetRunType(setup.type);
    run.SetRaceLaps(setup.raceLaps);
    run.SetRaceTime(setup.raceTime);
    run.SetMinimumLapTime(setup.minimumLapTime);
    body << DWORD{1};
    run.RunToMessage(body);
    body << static_cast<int>(setup.ranges.size());
    for (const auto& [begin, end] : setup.ranges)
        body << begin << end << DWORD{0};
    body << static_cast<int>(setup.competitors.size());
    for (const CModifyCompetitor& competitor : setup.competitors)
        competitor.CompetitorToMessage(body);
    body << DWORD{0};                          // announcements
    body << DWORD{0} << DWORD{0} << DWORD{0};  // merges, translations, championships
    message->Reset();
    return message;
}

// Passings sorted as the table takes them in: time of day, then passing id.
inline std::vector<CModifyPassing> InIntakeOrder(std::vector<CModifyPassing> passings) {
    std::stable_sort(passings.begin(), passings.end(), [](const CBasePassing& a, const CBasePassing& b) {
        if (a.GetTimeOfDay() != b.GetTimeOfDay())
            return a.GetTimeOfDay() < b.GetTimeOfDay();
        return a.GetPassingID() < b.GetPassingID();
    });
    return passings;
}

// The mirror's data link with runs of a kind the test chooses.
class HarnessDataComm : public CRMDataComm {
public:
    using MakeRun = std::function<std::unique_ptr<CRun>(CRMServices&)>;
    HarnessDataComm(CRMServices& services, CDataCallback* callback, MakeRun makeRun)
        : CRMDataComm(services, callback), m_makeRun(std::move(makeRun)) {}
    std::unique_ptr<CRun> CreateRun() override {
        return m_makeRun ? m_makeRun(GetServices()) : CRMDataComm::CreateRun();
    }

private:
    MakeRun m_makeRun;
};

class RaceHarness {
public:
    explicit RaceHarness(const RunSetup& setup, DWORD photocellTimeout = 0,
                         HarnessDataComm::MakeRun makeRun = nullptr) {
        m_matrix.LoadDefault();
        m_comm = std::make_unique<HarnessDataComm>(m_services, &m_callback, std::move(makeRun));
        m_comm->ProcessMessage(*DataSet(setup, photocellTimeout));
        m_table = dynamic_cast<CResultTable*>(m_comm->GetData()->GetRuns().Find(kRunID));
        m_table->SetTheMatrix(&m_matrix);
        watcher.Watch(m_table);
    }
    ~RaceHarness() { watcher.DetachAll(); }

    CResultTable& Table() { return *m_table; }
    CData& Data() { return *m_comm->GetData(); }
    CTheMatrix& Matrix() { return m_matrix; }
    HarnessServices& Services() { return m_services; }

    // The data manager's reply to the table's passing request, with the passings in the order
    // given.
    void DeliverPassings(const std::vector<CModifyPassing>& passings, WORD code = DataMessage::kPassingsAll) {
        auto message = FromDataManager(code);
        *message << kRunID << static_cast<DWORD>(passings.size());
        for (const CModifyPassing& passing : passings)
            passing.PassingToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // Competitors joining the run after it was loaded (the data manager's competitor addition).
    void AddCompetitors(const std::vector<CModifyCompetitor>& competitors) {
        auto message = FromDataManager(DataMessage::kCompetitorsAdd);
        *message << kRunID << static_cast<int>(competitors.size());
        for (const CModifyCompetitor& competitor : competitors)
            competitor.CompetitorToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // Competitors leaving the run (the data manager's competitor removal).
    void RemoveCompetitors(const std::vector<DWORD>& ids) {
        auto message = FromDataManager(DataMessage::kCompetitorsRemove);
        *message << kRunID << static_cast<int>(ids.size());
        for (DWORD id : ids)
            *message << id;
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // Any message of the data manager, as the mirror receives it.
    void Process(CMessage& message) { m_comm->ProcessMessage(message); }
    // Every passing stored, then the replay as the arrival of the run's passings makes it: a
    // second one when a best-lap correction needs the first to know who has a best lap.
    void Replay(const std::vector<CModifyPassing>& passings) {
        DeliverPassings(passings);
        m_table->Recalculate(0);
        for (const auto& entry : m_table->GetResultRows())
            if (entry.second->GetBestLapCorrection() != 0) {
                m_table->Recalculate(0);
                break;
            }
    }
    // An empty run loaded, then every passing taken in live, in the order given.
    void Feed(const std::vector<CModifyPassing>& passings) {
        DeliverPassings({});
        m_table->Recalculate(0);
        for (const CModifyPassing& passing : passings)
            m_table->AddPassing(passing);
    }
    // The same in intake order.
    void Live(const std::vector<CModifyPassing>& passings) { Feed(InIntakeOrder(passings)); }

    Watcher watcher;

private:
    HarnessServices m_services;
    QuietCallback m_callback;
    CTheMatrix m_matrix;
    std::unique_ptr<HarnessDataComm> m_comm;
    CResultTable* m_table = nullptr;
};

}  // namespace racetest
