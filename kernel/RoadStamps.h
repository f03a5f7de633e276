// Road stamps: where a decoder passing's time goes on its way through the server, for the race
// benchmark. Off unless the environment variable TARVEX_ROAD_STAMPS names a file when the process
// first stamps; then each stamp appends one line "<stage> <decoder passing number> <steady clock
// in ns>" to it, up to kMaxStamps lines (the measured part of a benchmark, not a whole race). On,
// a stamp is a clock read and a few stores in memory; a thread of the process writes the lines
// every 5 ms, in the order the stamps were taken. Off, a stamp costs one load of a flag.
//
// Threads: any.
#pragma once

#include <cstdint>

namespace roadstamps {

enum class Stage : int {
    Port = 1,            // the decoder port thread parsed the passing record
    DecoderManager = 2,  // the decoder manager timed it and sends it to the data manager
    DataManager = 3,     // the data manager took it from its queue (gathered)
    Synced = 4,          // its batch is in the passing file and synced, before the broadcast
    ResultTable = 5,     // the result manager's result table takes it
    ViewsSent = 6,       // the result table's views were told (their messages are sent)
};

constexpr int kMaxStamps = 1 << 19;

bool Enabled();
void StampSlow(Stage stage, uint32_t number);

inline void Stamp(Stage stage, uint32_t number) {
    if (Enabled())
        StampSlow(stage, number);
}

}  // namespace roadstamps
