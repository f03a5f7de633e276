// The timing panel's decisions on plain values: which flag buttons may be pressed, and how the
// run selector lists the runs of the current event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/timing/FlagButtonState.h"
#include "console/timing/RunListBuilder.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"

namespace timing_state_test {

DWORD Row(int rowKind, int colour, int flagKind, bool deleted = false) {
    return (static_cast<DWORD>(rowKind) << SLapRowWire::kKindShift) |
           (static_cast<DWORD>(colour) << SLapRowWire::kFlagStateShift) |
           (static_cast<DWORD>(flagKind) << SLapRowWire::kFlagKindShift) |
           (deleted ? SLapRowWire::kDeleted : 0);
}

constexpr int kFlag = SLapRowWire::kRowFlag;

// The seven buttons as "W G Y N R F S", a dash for a button that is off.
std::string Shown(const CFlagButtonState::Enabled& enabled) {
    const char* names = "WGYNRFS";
    std::string text;
    for (size_t i = 0; i < enabled.size(); ++i)
        text += enabled[i] ? names[i] : '-';
    return text;
}

TEST(FlagButtonStateTest, TheFlagOutAndTheRunDecideTheButtons) {
    struct Case {
        const char* name;
        std::vector<DWORD> rows;
        bool connected, active, otherActive;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no rows: stopped, every colour free", {}, true, false, false, "WGYN---"},
        {"green out on the timed run", {Row(kFlag, 1, 0), Row(0, 1, 0)}, true, true, false, "W-YNRFS"},
        {"newest deleted flags give way to the flag before",
         {Row(kFlag, 1, 0), Row(kFlag, 2, 0, true), Row(kFlag, 4, 0, true)},
         true,
         true,
         false,
         "W-YNRFS"},
        {"a deleted passing still carries the flag in force",
         {Row(kFlag, 1, 0), Row(0, 2, 0, true)},
         true,
         true,
         false,
         "WG-NRFS"},
        {"red out", {Row(kFlag, 4, 0)}, true, true, false, "WGYN-FS"},
        {"finish out", {Row(kFlag, 1, 0), Row(kFlag, 1, 2)}, true, true, false, "W-YNR-S"},
        {"stopped: every colour free again",
         {Row(kFlag, 1, 0), Row(kFlag, 0, 3)},
         true,
         false,
         false,
         "WGYN---"},
        {"another run is timed: the starting colours offer to take over",
         {Row(kFlag, 1, 0)},
         true,
         false,
         true,
         "WGYN---"},
        {"no run", {}, false, false, false, "-------"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Shown(CFlagButtonState::Decide(test.connected, test.active, test.otherActive,
                                                 CFlagButtonState::CurrentFlag(test.rows))),
                  test.expected);
    }
    EXPECT_EQ(CFlagButtonState::CurrentFlag({}), CFlagButtonState::kNoFlag);
}

constexpr DWORD kEvent = 1;
constexpr DWORD kDay = 86400;

CRunListBuilder::Run MakeRun(DWORD id, const std::string& name, DWORD start, DWORD group,
                             const std::string& groupName, DWORD parent = kEvent, WORD flags = kRunFlagsNew,
                             BYTE type = 0) {
    CRunListBuilder::Run run;
    run.id = id;
    run.name = name;
    run.start = start;
    run.flags = flags;
    run.runType = type;
    run.hasGroup = true;
    run.groupId = group;
    run.groupName = groupName;
    run.groupParent = parent;
    return run;
}

// Each item as "# text" for a header or "  text (picture)" for a run, the selected one marked.
std::vector<std::string> Lines(const CRunListBuilder::List& list) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < list.items.size(); ++i) {
        const CRunListBuilder::Item& item = list.items[i];
        std::string line =
            item.header ? "# " + item.text : "  " + item.text + " (" + std::to_string(item.picture) + ")";
        if (static_cast<int>(i) == list.selected)
            line += " <";
        lines.push_back(line);
    }
    return lines;
}

CRunListBuilder::List Build(const std::vector<CRunListBuilder::Run>& runs, bool schedule, DWORD connected,
                            DWORD event = kEvent) {
    return CRunListBuilder::Build(
        runs, event, schedule, connected, [](DWORD start) { return "day " + std::to_string(start / kDay); },
        [](DWORD start) { return std::to_string(start % kDay); });
}

TEST(RunListBuilderTest, RunsOfTheCurrentEventInScheduleOrGroupOrder) {
    std::vector<CRunListBuilder::Run> runs = {
        MakeRun(10, "Final", kDay + 600, 20, "Karts"),
        MakeRun(11, "Heat", kDay + 600, 21, "Karts"),  // same group name, other group
        MakeRun(12, "Heat", kDay + 600, 20, "Karts"),  // same start and name: by id
        MakeRun(13, "Practice", kDay + 60, 22, "Bikes", kEvent, kRunFlagsNew | kRunFlagHasData, 0),
        MakeRun(14, "Race", 2 * kDay + 60, 22, "Bikes", kEvent, kRunFlagsNew | kRunFlagRunning, 2),
        MakeRun(15, "Withdrawn", kDay, 20, "Karts", kEvent, kRunFlagsNew | kRunFlagDeleted),
        MakeRun(16, "Elsewhere", kDay, 30, "Cars", 2),
        MakeRun(17, "Qualifying", 2 * kDay, 22, "Bikes", kEvent, kRunFlagsNew | kRunFlagHasData, 1),
    };
    CRunListBuilder::Run orphan = MakeRun(18, "No group", kDay, QRV_NO_ID, "");
    orphan.hasGroup = false;
    runs.push_back(orphan);

    EXPECT_EQ(Lines(Build(runs, true, 12)), (std::vector<std::string>{
                                                "# day 1",
                                                "  60 Bikes - Practice (6)",
                                                "  600 Karts - Final (4)",
                                                "  600 Karts - Heat (4)",
                                                "  600 Karts - Heat (4) <",
                                                "# day 2",
                                                "  0 Bikes - Qualifying (9)",
                                                "  60 Bikes - Race (11)",
                                            }));
    const CRunListBuilder::List schedule = Build(runs, true, 12);
    EXPECT_EQ(schedule.items[3].runId, 11u);
    EXPECT_EQ(schedule.items[4].runId, 12u);
    EXPECT_EQ(schedule.items[0].runId, QRV_NO_ID);
    // Without its group a run reads by its start and name, as the closed selector shows it.
    EXPECT_EQ(schedule.items[4].shortText, "600 Heat");
    EXPECT_EQ(schedule.items[0].shortText, "day 1");

    // Group order: a header at every change of group, even between groups of one name.
    EXPECT_EQ(Lines(Build(runs, false, QRV_NO_ID)), (std::vector<std::string>{
                                                        "# Bikes",
                                                        "  60 Practice (6)",
                                                        "  0 Qualifying (9)",
                                                        "  60 Race (11)",
                                                        "# Karts",
                                                        "  600 Final (4)",
                                                        "# Karts",
                                                        "  600 Heat (4)",
                                                        "# Karts",
                                                        "  600 Heat (4)",
                                                    }));
    EXPECT_TRUE(Build(runs, true, 12, QRV_NO_ID).items.empty());
    EXPECT_EQ(Build(runs, true, 12, QRV_NO_ID).selected, -1);
}

TEST(RunListBuilderTest, PicturesTellStateAndType) {
    struct Case {
        WORD flags;
        BYTE type;
        int picture;
    };
    for (const Case& test : std::vector<Case>{{0, 0, 4},
                                              {kRunFlagHasData, 0, 6},
                                              {kRunFlagHasData | kRunFlagRunning, 0, 5},
                                              {0, 1, 7},
                                              {kRunFlagHasData, 1, 9},
                                              {kRunFlagRunning, 2, 11},
                                              {0, 2, 10}}) {
        SCOPED_TRACE(std::to_string(test.flags) + "/" + std::to_string(test.type));
        EXPECT_EQ(CRunListBuilder::RunPicture(test.flags, test.type), test.picture);
    }
}

}  // namespace timing_state_test
