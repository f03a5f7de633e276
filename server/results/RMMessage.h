// The result manager's own message codes: what its clients send besides the data messages, and
// the one message it posts to itself. The data messages it relays and forwards keep the codes of
// the data model.
#pragma once

#include "datamodel/LapRowWire.h"
#include "datamodel/ViewWire.h"
#include "platform/Types.h"

namespace RMMessage {
// Lap rows of one run; every body starts with the run id.
inline constexpr WORD kLapViewAttach = LapRowMessage::kLapViewAttach;
inline constexpr WORD kLapRowAdd = LapRowMessage::kLapRowAdd;
inline constexpr WORD kLapRowsModify = LapRowMessage::kLapRowsModify;
inline constexpr WORD kLapViewDetach = LapRowMessage::kLapViewDetach;
inline constexpr WORD kSimulationPassing = LapRowMessage::kSimulationPassing;
// Views: the list of view names, connect to a view, disconnect from it.
inline constexpr WORD kViewList = ViewMessage::kViewsAll;
inline constexpr WORD kViewConnect = ViewMessage::kViewAttach;
inline constexpr WORD kViewDisconnect = ViewMessage::kViewDetach;
// Posted to the module's own queue: a merge calculation goes on (merge id first).
inline constexpr WORD kContinueMerge = 0x8030;
}  // namespace RMMessage
