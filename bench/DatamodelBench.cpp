/*
 * Measures how fast passings and competitors are written to a message and read back, with one
 * write and one read benchmark for each. The writers put the same sample record into a fresh
 * message 1000 times per iteration. The readers fill one message up front with records of ids 0 to
 * 999 and decode the whole of it again in each iteration. Items are counted as records, so the
 * reported rate is records per second.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "kernel/Message.h"

namespace {

constexpr int kRecords = 1000;

CModifyPassing SamplePassing(DWORD id) {
    CModifyPassing passing;
    passing.SetPassingID(id);
    passing.SetTransponderNr(1000000 + id);
    // The clock value moves on by 31000000 per id, so id 2 gives 1700000062000000. The LL suffix
    // keeps the product in 64 bits; in 32 bits it would wrap from id 139 on.
    passing.SetDecoderRTCTime(1700000000000000LL + id * 31000000LL);
    passing.SetHits(40);
    passing.SetStrength(120);
    passing.SetNoise(20);
    passing.CalculateTimeOfDay(false);
    return passing;
}

// A typical entrant: names, class, two transponders with a driver each, a few custom values.
CModifyCompetitor SampleCompetitor(DWORD id) {
    CModifyCompetitor competitor;
    competitor.SetID(id);
    competitor.SetNumber(std::to_string(id));
    competitor.SetClass("Senior Max");
    competitor.SetFirstName("Alexander");
    competitor.SetLastName("Vandenberghe");
    competitor.SetCarRegistration("REG-" + std::to_string(id));
    competitor.SetDriverRegistration("LIC-" + std::to_string(id));
    competitor.SetTransponder(0, 2000000 + id);
    competitor.SetTransponder(1, 3000000 + id);
    // Driver names are keyed by transponder number, so these numbers must match the two set in
    // slots 0 and 1.
    competitor.SetDriverName(2000000 + id, "Alexander Vandenberghe");
    competitor.SetDriverName(3000000 + id, "Bram Vandenberghe");
    for (int i = 0; i < 4; ++i)
        competitor.SetAddData(i, "value " + std::to_string(i));
    return competitor;
}

void BM_PassingWrite(benchmark::State& state) {
    const CModifyPassing passing = SamplePassing(1);
    for (auto _ : state) {
        CMessage message(113, 0, 0, 0);
        for (int i = 0; i < kRecords; ++i)
            passing.PassingToMessage(message);
        benchmark::DoNotOptimize(message.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PassingWrite);

void BM_PassingRead(benchmark::State& state) {
    CMessage message(113, 0, 0, 0);
    for (int i = 0; i < kRecords; ++i)
        SamplePassing(static_cast<DWORD>(i)).PassingToMessage(message);
    for (auto _ : state) {
        // The message is filled only once, so reading has to go back to its first record before
        // each pass.
        message.Reset();
        for (int i = 0; i < kRecords; ++i) {
            DWORD id = 0;
            // The id comes first in each record and is taken here because the constructor needs
            // it; MessageToPassing continues with the fields behind it.
            message >> id;
            auto passing = std::make_unique<CBasePassing>(id);
            passing->MessageToPassing(message);
            passing->CalculateTimeOfDay(false);
            benchmark::DoNotOptimize(passing.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PassingRead);

void BM_CompetitorWrite(benchmark::State& state) {
    const CModifyCompetitor competitor = SampleCompetitor(1);
    for (auto _ : state) {
        CMessage message(96, 0, 0, 0);
        for (int i = 0; i < kRecords; ++i)
            competitor.CompetitorToMessage(message);
        benchmark::DoNotOptimize(message.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CompetitorWrite);

void BM_CompetitorRead(benchmark::State& state) {
    CMessage message(96, 0, 0, 0);
    for (int i = 0; i < kRecords; ++i)
        SampleCompetitor(static_cast<DWORD>(i)).CompetitorToMessage(message);
    for (auto _ : state) {
        message.Reset();
        for (int i = 0; i < kRecords; ++i) {
            DWORD id = 0;
            message >> id;
            auto competitor = std::make_unique<CBaseCompetitor>();
            // Here the id goes in through the setter, before the remaining fields are read.
            competitor->SetID(id);
            competitor->MessageToCompetitor(message);
            benchmark::DoNotOptimize(competitor.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CompetitorRead);

}  // namespace
