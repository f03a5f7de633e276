// CFlagButtonState: which of the timing panel's seven flag buttons may be pressed. The flag out
// now is the newest lap row that is not a deleted flag row (a deleted flag withdraws itself, the
// flag before it stands again); its button is greyed, every colour is free again once timing has
// stopped, and red, finish and stop need the run to be the one being timed. While another run is
// being timed the colours that start timing are free (they offer to stop that run and time this
// one); with no run every button is off.
//
// Threads: none; plain values.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "platform/Types.h"

class CFlagButtonState {
public:
    enum Button { kWarmUp, kGreen, kYellow, kYellowNC, kRed, kFinish, kStop, kButtonCount };

    struct Flag {
        int colour;
        int kind;
        bool operator==(const Flag&) const = default;
    };
    // A run without rows counts as stopped with the warm-up colour.
    static constexpr Flag kNoFlag = {0, 3};

    using Enabled = std::array<bool, kButtonCount>;

    // The flag a lap row with the flags word `rowFlags` shows; none for a deleted flag row.
    static std::optional<Flag> FlagOf(DWORD rowFlags);
    // `rowFlags`: the flags words of the run's lap rows, oldest first.
    static Flag CurrentFlag(std::span<const DWORD> rowFlags) {
        return NewestFlag(rowFlags, [](DWORD flags) { return flags; });
    }
    // The same over any rows, oldest first, with `flagsOf` reading a row's flags word. Walks back
    // from the newest row only as far as the flag out: a passing costs the same however many rows
    // the run holds.
    template <class Rows, class FlagsOf>
    static Flag NewestFlag(const Rows& rows, FlagsOf flagsOf) {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            if (const std::optional<Flag> flag = FlagOf(flagsOf(*row)))
                return *flag;
        return kNoFlag;
    }
    // `connected`: a run is connected; `active`: it is being timed; `otherActive`: another run is.
    static Enabled Decide(bool connected, bool active, bool otherActive, Flag flag);
};
