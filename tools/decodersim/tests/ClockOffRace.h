// A race of the simulated decoder whose clock is off the computer's by DecoderAhead() (ahead, or
// behind when negative), shared by the decoder's clock test and the timing page's: the server's
// time service on a port of its own, which this process (the console) asks as the console's
// kernel does, so that the console's clock follows the server's, which follows the decoder's.
#pragma once

#include <cstdlib>

#include "kernel/TimeServer.h"
#include "platform/Clock.h"
#include "platform/tests/FreePort.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace simrace {

// How far a time the console stamps may lie from the decoder's clock: the time service carries
// whole seconds.
constexpr INT64 kConsoleClockTolerance = kSecond;

// `Race` is the race fixture (SimulatedRaceTest or one made on it, such as a console's).
template <class Race>
class ClockOffRace : public Race {
protected:
    ClockOffRace() : m_timePort(static_cast<WORD>(FreePort())) {}

    // The decoder's clock minus the computer's.
    virtual INT64 DecoderAhead() const = 0;

    // The time service on a port of its own, which the console asks.
    std::string DecoderUDPLines() const override {
        return std::string(kQuietDecoders) + "[System]\r\nTimePort=" + std::to_string(m_timePort) + "\r\n";
    }
    // The decoder's clock runs on from the computer's, off by DecoderAhead().
    void SetDecoderClock(SimStation& decoder, const RaceSettings&) const override {
        decoder.RunClock(platform::GetUtcMicroseconds() + DecoderAhead(), 1.0);
    }
    void TearDown() override {
        Race::TearDown();
        SetClockOffset(0);
    }

    // The console's clock brought to the server's by the time service, as the console's kernel
    // does when it connects and every minute, until it shows the decoder's clock: the server has
    // synchronised with the decoder.
    void FollowServerClock() {
        CTimeServiceSettings settings;
        settings.port = m_timePort;
        CTimeServer service(settings);
        auto following = [&] {
            service.SynchronizeTime(platform::kIpv4Loopback);
            return std::llabs(GetQRVTimeOfDay() - DecoderTimeOfDay()) <= kConsoleClockTolerance;
        };
        // On a busy machine the decoder's answer can come outside the synchronisation window and
        // count for nothing: the server then waits for its next cycle, a minute later.
        for (int round = 0; round < 3; ++round)
            if (this->m_console.Callback().PumpUntil(following))
                return;
        this->PumpUntil(following, "the server's clock does not follow the decoder's");
    }
    // The decoder's clock as a time of day (the console's zone is UTC, as BringUpDecoder sets it).
    QRVTIME DecoderTimeOfDay() { return this->m_decoder->Now(); }

    // The script's crossings [from, to), timed by the decoder from the field's start `start` (on
    // its clock) as the script has them, until each is a lap row of the run.
    void Cross(CRMLapView* lapView, QRVTIME start, size_t from, size_t to) {
        const SimRaceScript& race = this->m_race;
        for (size_t i = from; i < to; ++i)
            this->m_decoder->Pass(race.crossings[i].transponder,
                                  start + race.crossings[i].time - race.settings.green);
        this->PumpUntil([&] { return this->PassingRows(lapView) == to; }, "the crossings were not counted");
    }

    WORD m_timePort;
};

}  // namespace simrace
