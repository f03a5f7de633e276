#include "console/timing/FlagButtonState.h"

#include "datamodel/LapRowWire.h"

std::optional<CFlagButtonState::Flag> CFlagButtonState::FlagOf(DWORD rowFlags) {
    SLapRowWire wire;
    wire.flags = rowFlags;
    if (wire.GetRowKind() == SLapRowWire::kRowFlag && (rowFlags & SLapRowWire::kDeleted) != 0)
        return std::nullopt;
    return Flag{wire.GetFlagColour(), wire.GetFlagKind()};
}

CFlagButtonState::Enabled CFlagButtonState::Decide(bool connected, bool active, bool otherActive, Flag flag) {
    Enabled enabled{};
    if (!connected)
        return enabled;
    // The colours that start timing stay free while another run is timed: pressing one asks to
    // stop that run and time this one.
    const bool stopped = flag.kind == 3 || otherActive;
    active = active && !otherActive;
    enabled[kWarmUp] = flag.colour != 0 || stopped;
    enabled[kGreen] = flag.colour != 1 || stopped;
    enabled[kYellow] = flag.colour != 2 || stopped;
    enabled[kYellowNC] = flag.colour != 3 || stopped;
    enabled[kRed] = active && flag.colour != 4;
    enabled[kFinish] = active && flag.kind != 2;
    enabled[kStop] = active;
    return enabled;
}
