// What it costs to make a run change durable before it is told: the run list of a meeting (40
// runs of 50 cars each) in a temporary data folder, changed as the data manager changes it and
// then made durable as the data manager does before it sends the change on.
//   BM_RunStart         one run started: the modify, then the changed runs appended to
//                       "Runs.journal" and synced (the save timer's write of "Runs.data", which
//                       empties the journal, runs untimed before each change, as it does at least
//                       once a second)
//   BM_TakeOver         the console's take-over: the running run stopped and the next started, each
//                       message made durable before it is told (two appends)
//   BM_RunStartWholeSave, BM_TakeOverWholeSave   the same with "Runs.data" written whole instead
//                       (its previous copy kept in the backup folder): what a change costs when a
//                       track, an event or a field changed with it, and what every run change cost
//                       before the journal
//   BM_RunStartInMemory, BM_TakeOverInMemory   the same changes without the disk: the difference
//                       is what durability adds
//   BM_Penalty, BM_Dnf, BM_CompetitorEdit   a competitor of a run given a time correction, the
//                       DNF status, a new last name: the console's modify, then the run appended
//                       to "Runs.journal" and synced before the change is told, as every change
//                       now is (the save timer's write runs untimed every 20 edits)
//   BM_PenaltyInMemory, BM_DnfInMemory, BM_CompetitorEditInMemory   the same without the disk
//   BM_Fdatasync        one 47-byte record appended beside the files and made durable: the
//                       yardstick of the figures above
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "kernel/Message.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"

namespace {

constexpr int kRuns = 40;
constexpr int kCars = 50;
constexpr DWORD kEventID = 0x80000001;

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-runs-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
        std::filesystem::create_directories(path_ / "Backup");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class Services : public CDMListServices {
public:
    explicit Services(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    void BroadcastMessage(const CMessage&) override {}
    void WriteLog(const std::string&) override {}
    CDMEvent* FindEvent(DWORD) override { return nullptr; }
    CDMTrack* FindTrack(DWORD) override { return nullptr; }
    DWORD ReadPassings(DWORD, DWORD, CKXBuffer&) override { return 0; }
    DWORD GetOldEventIDOffset() const override { return 0; }
    std::filesystem::path GetDataFolder() const override { return m_folder; }
    std::filesystem::path GetBackupFolder() const override { return m_folder / "Backup"; }
    void BroadcastMessageExcept(const CMessage&, const CMessage&) override {}
    void ShowWarning(const std::filesystem::path&, const std::string&, int) override { failed = true; }
    void CheckFilePermissions(const std::filesystem::path&) override {}
    void DeleteEvents(DWORD) override {}
    void DeleteRuns(DWORD) override {}
    void DeleteMerges(DWORD) override {}
    DWORD GetPassingCount() const override { return passings; }

    DWORD passings = 0;
    bool failed = false;

private:
    std::filesystem::path m_folder;
};

enum class Durability { InMemory, Journal, WholeSave };

// The meeting: its runs with their cars, saved once, none timed.
struct Meeting {
    explicit Meeting(Durability durability)
        : services(folder.Path()),
          competitorFields(3, &services),
          runs(services, competitorFields),
          durability(durability) {
        runs.Load();
        for (int i = 0; i < kRuns; ++i) {
            CModifyRun record;
            record.SetName("Heat " + std::to_string(i + 1));
            record.SetEventID(kEventID);
            record.SetRunType(kRunTypeRace);
            CMessage add(DataMessage::kRunAdd, 0, 0, 0);
            record.RunToMessage(add);
            add.Reset();
            runs.OnAddRun(add);
            CDMRun* run = runs.FindRun(runs.GetNextID() - 1);
            for (int car = 1; car <= kCars; ++car) {
                auto competitor = std::make_unique<CDMCompetitor>(static_cast<DWORD>(car));
                competitor->SetFlags(0);
                competitor->SetCarRegNumber(std::to_string(car));
                competitor->AddTransponder(1000 + static_cast<DWORD>(car));
                competitor->CheckFields(competitorFields);
                run->GetCompetitors().AddCompetitorToMap(std::move(competitor));
            }
            run->GetCompetitors().UpdateTransponderMap();
            ids.push_back(run->GetID());
        }
        runs.Save(0);
    }
    // The run's modify as the console sends it, timed or not, then what makes it durable before it
    // is told.
    void Set(size_t index, bool running) {
        CModifyRun record;
        record.SetName("Heat " + std::to_string(index + 1));
        record.SetEventID(kEventID);
        record.SetRunType(kRunTypeRace);
        record.SetID(ids[index]);
        const WORD flags = static_cast<WORD>(runs.FindRun(ids[index])->GetFlags() & ~kRunFlagRunning);
        record.SetFlags(static_cast<WORD>(running ? flags | kRunFlagRunning : flags));
        CMessage modify(DataMessage::kRunModify, 0, 0, 0);
        record.RunToMessage(modify);
        modify.Reset();
        runs.OnModifyRun(modify);
        if (!runs.IsChanged() || durability == Durability::InMemory)
            return;
        if (durability == Durability::WholeSave || !runs.JournalChanges())
            runs.Save(1);
    }
    // A modify of car `car` of the run as the console sends it (the run id, the count, the
    // competitor), then what makes it durable before it is told.
    void EditCar(size_t index, int car, const std::function<void(CModifyCompetitor&)>& edit) {
        CDMRun* run = runs.FindRun(ids[index]);
        CModifyCompetitor competitor;
        competitor = *run->GetCompetitors().FindCompetitor(static_cast<DWORD>(car));
        edit(competitor);
        CMessage modify(DataMessage::kCompetitorsModify, 0, 0, 0);
        modify << ids[index] << 1;
        competitor.CompetitorToMessage(modify);
        modify.Reset();
        runs.ProcessMessage(modify);
        if (durability == Durability::InMemory)
            return;
        if (!runs.JournalChanges())
            runs.Save(1);
    }
    // The save timer's write, which empties the journal.
    void Tick() {
        if (durability != Durability::InMemory)
            runs.Save(1);
    }

    Folder folder;
    Services services;
    CDMFieldList competitorFields;
    CDMRunList runs;
    Durability durability;
    std::vector<DWORD> ids;
};

void RunStart(benchmark::State& state, Durability durability) {
    Meeting meeting(durability);
    size_t index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        meeting.Set(index, false);
        meeting.Tick();
        index = (index + 1) % kRuns;
        meeting.services.passings += 20;
        state.ResumeTiming();
        meeting.Set(index, true);
    }
    if (meeting.services.failed)
        state.SkipWithError("the runs were not saved");
}

void TakeOver(benchmark::State& state, Durability durability) {
    Meeting meeting(durability);
    size_t index = 0;
    meeting.Set(index, true);
    for (auto _ : state) {
        state.PauseTiming();
        meeting.Tick();
        state.ResumeTiming();
        meeting.services.passings += 20;
        const size_t next = (index + 1) % kRuns;
        meeting.Set(index, false);
        meeting.Set(next, true);
        index = next;
    }
    if (meeting.services.failed)
        state.SkipWithError("the runs were not saved");
}

void BM_RunStart(benchmark::State& state) {
    RunStart(state, Durability::Journal);
}
void BM_RunStartWholeSave(benchmark::State& state) {
    RunStart(state, Durability::WholeSave);
}
void BM_RunStartInMemory(benchmark::State& state) {
    RunStart(state, Durability::InMemory);
}
void BM_TakeOver(benchmark::State& state) {
    TakeOver(state, Durability::Journal);
}
void BM_TakeOverWholeSave(benchmark::State& state) {
    TakeOver(state, Durability::WholeSave);
}
void BM_TakeOverInMemory(benchmark::State& state) {
    TakeOver(state, Durability::InMemory);
}
BENCHMARK(BM_RunStart)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunStartWholeSave)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunStartInMemory)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeOver)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeOverWholeSave)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeOverInMemory)->UseRealTime()->Unit(benchmark::kMillisecond);

void EditCars(benchmark::State& state, Durability durability,
              const std::function<void(CModifyCompetitor&, int)>& edit) {
    Meeting meeting(durability);
    int round = 0;
    for (auto _ : state) {
        if (++round % 20 == 0) {
            state.PauseTiming();
            meeting.Tick();
            state.ResumeTiming();
        }
        const int car = 1 + round % kCars;
        meeting.EditCar(static_cast<size_t>(round) % kRuns, car,
                        [&](CModifyCompetitor& competitor) { edit(competitor, round); });
    }
    if (meeting.services.failed)
        state.SkipWithError("the runs were not saved");
}
void Penalty(CModifyCompetitor& competitor, int round) {
    competitor.SetTotalTimeCorrection(static_cast<INT64>(round % 30 + 1) * 1000000);
}
void Dnf(CModifyCompetitor& competitor, int round) {
    competitor.SetStatus(round % 2 == 0 ? kCompetitorDnfYes : 0);
}
void Rename(CModifyCompetitor& competitor, int round) {
    competitor.SetLastName("Driver " + std::to_string(round));
}

void BM_Penalty(benchmark::State& state) {
    EditCars(state, Durability::Journal, Penalty);
}
void BM_PenaltyInMemory(benchmark::State& state) {
    EditCars(state, Durability::InMemory, Penalty);
}
void BM_Dnf(benchmark::State& state) {
    EditCars(state, Durability::Journal, Dnf);
}
void BM_DnfInMemory(benchmark::State& state) {
    EditCars(state, Durability::InMemory, Dnf);
}
void BM_CompetitorEdit(benchmark::State& state) {
    EditCars(state, Durability::Journal, Rename);
}
void BM_CompetitorEditInMemory(benchmark::State& state) {
    EditCars(state, Durability::InMemory, Rename);
}
BENCHMARK(BM_Penalty)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenaltyInMemory)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dnf)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DnfInMemory)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompetitorEdit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompetitorEditInMemory)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Fdatasync(benchmark::State& state) {
    Folder folder;
    const std::string path = (folder.Path() / "sync-probe.data").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot open the probe file");
        return;
    }
    const char record[47] = {};
    for (auto _ : state) {
        if (::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("cannot sync the probe file");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_Fdatasync)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
