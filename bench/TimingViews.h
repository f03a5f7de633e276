// The result and run-information columns the timing page's benchmarks give their views, as the
// result manager sends them.
#pragma once

#include <string>
#include <vector>

#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"

namespace timingbench {

inline const std::vector<CVGColumn> kResultColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnDWord, "", "lgHeader_Marker", 0, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "Name", "lgHeader_Name", 140, kAlignLeft},
    {kColumnText, "Class", "lgHeader_Class", 60, kAlignLeft},
    {kColumnDWord, "PIC", "lgHeader_PosInClass", 35, kAlignRight},
    {kColumnDWord, "Laps", "lgHeader_Laps", 45, kAlignRight},
    {kColumnTime, "Total", "lgHeader_TotalTm", 90, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 85, kAlignRight},
    {kColumnTime, "Last", "lgHeader_LastTm", 85, kAlignRight},
};
inline const std::vector<CVGColumn> kRunInfoColumns = {
    {kColumnTime, "", "lgHeader_Best_Laptime", 0, 0}, {kColumnText, "", "lgHeader_BestLapBy", 0, 0},
    {kColumnTime, "", "lgHeader_ElapsedTime", 0, 0},  {kColumnInteger, "", "lgHeader_LapsToGo", 0, 0},
    {kColumnTime, "", "lgHeader_TimeToGo", 0, 0},
};

// The race's field: `cars` competitors of class A, car i with number i and transponder 1000 + i.
inline std::vector<clienttest::CompetitorFields> RaceField(int cars) {
    std::vector<clienttest::CompetitorFields> competitors;
    for (int i = 1; i <= cars; ++i)
        competitors.push_back({.id = static_cast<DWORD>(i),
                               .registration = std::to_string(i),
                               .lastName = "Driver " + std::to_string(i),
                               .className = "A",
                               .transponders = {1000u + static_cast<DWORD>(i)},
                               .number = std::to_string(i)});
    return competitors;
}

}  // namespace timingbench
