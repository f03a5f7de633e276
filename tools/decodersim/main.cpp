// TarvexDecoderSim: a simulated decoder that plays a scripted race to a timing server.
//
//   TarvexDecoderSim [--p3 ADDRESS[:PORT] | --p98-tcp ADDRESS:PORT | --p98-serial]
//                    [--competitors N] [--laps N] [--seed N] [--lap-seconds S] [--green HH:MM:SS]
//                    [--speed F] [--decoder-id N] [--print-script]
//
// --p3 (the default, on 127.0.0.1:5403) listens for the server as a P3 decoder on a network;
// --p98-tcp as a text-protocol decoder; --p98-serial opens a pseudo-terminal and prints the
// device the server's COM port must name. The decoder's clock runs on today's date (UTC), the
// green flag at --green. The race starts once the server has synchronised the decoder's clock (it
// asked the decoder's time, which it does once a timebase is chosen); --speed runs it that many
// times faster than real time (0: as fast as the line takes it). The decoder then serves the server (resends
// included) until it is stopped (Ctrl+C).
// --print-script prints the race (competitors, crossings, flags) and ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "tools/decodersim/SimRace.h"
#include "tools/decodersim/SimStation.h"

using namespace decodersim;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

int Usage(const char* why) {
    std::fprintf(
        stderr,
        "TarvexDecoderSim: %s\nusage: TarvexDecoderSim [--p3 ADDRESS[:PORT] | --p98-tcp ADDRESS:PORT | "
        "--p98-serial] [--competitors N] [--laps N] [--seed N] [--lap-seconds S] [--green HH:MM:SS] "
        "[--speed F] [--decoder-id N] [--print-script]\n",
        why);
    return 2;
}

bool ParseEndpoint(const std::string& text, DWORD& address, WORD& port) {
    const size_t colon = text.find(':');
    const std::optional<DWORD> parsed = platform::ParseIpv4(text.substr(0, colon));
    if (!parsed)
        return false;
    address = *parsed;
    if (colon != std::string::npos) {
        const long number = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        if (number <= 0 || number > 0xFFFF)
            return false;
        port = static_cast<WORD>(number);
    }
    return true;
}

void PrintScript(const SimRaceScript& race) {
    for (const SimCompetitor& competitor : race.competitors)
        std::printf("competitor %s %s %u %.3f\n", competitor.number.c_str(), competitor.lastName.c_str(),
                    competitor.transponder, static_cast<double>(competitor.pace) / kSecond);
    for (const Crossing& crossing : race.crossings)
        std::printf("crossing %u %lld\n", crossing.transponder, static_cast<long long>(crossing.time));
    for (const RaceFlag& flag : race.flags)
        std::printf("flag %d %d %lld\n", flag.colour, flag.kind, static_cast<long long>(flag.time));
}

}  // namespace

int main(int argc, char** argv) {
    // Each line at once, also into a file or a pipe: a race whose lines wait in a buffer looks stuck.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DecoderSettings decoder;
    RaceSettings settings;
    DWORD address = platform::kIpv4Loopback;
    WORD port = SimStation::kP3Port;
    bool serial = false;
    bool printScript = false;
    double speed = 1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : std::string();
        auto number = [&] { return std::strtol(value.c_str(), nullptr, 10); };
        if (option == "--print-script") {
            printScript = true;
            continue;
        }
        if (option == "--p98-serial") {
            decoder.protocol = Protocol::kP98;
            serial = true;
            continue;
        }
        if (!hasValue)
            return Usage(("missing value of " + option).c_str());
        ++i;
        if (option == "--p3" || option == "--p98-tcp") {
            decoder.protocol = option == "--p3" ? Protocol::kP3 : Protocol::kP98;
            if (!ParseEndpoint(value, address, port))
                return Usage(("bad address " + value).c_str());
        } else if (option == "--competitors") {
            settings.competitors = static_cast<int>(number());
        } else if (option == "--laps") {
            settings.laps = static_cast<int>(number());
        } else if (option == "--seed") {
            settings.seed = static_cast<unsigned>(number());
        } else if (option == "--lap-seconds") {
            settings.baseLap = static_cast<QRVTIME>(std::strtod(value.c_str(), nullptr) * kSecond);
        } else if (option == "--green") {
            int hours = 0, minutes = 0, seconds = 0;
            if (std::sscanf(value.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3)
                return Usage(("bad time " + value).c_str());
            settings.green = ((hours * 60 + minutes) * 60 + seconds) * kSecond;
        } else if (option == "--speed") {
            speed = std::strtod(value.c_str(), nullptr);
        } else if (option == "--decoder-id") {
            decoder.decoderId = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 0));
        } else {
            return Usage(("unknown option " + option).c_str());
        }
    }
    if (settings.competitors < 1 || settings.laps < 1 || speed < 0 || settings.baseLap <= 0)
        return Usage("competitors, laps and lap seconds must be positive");
    const SimRaceScript race = MakeRace(settings);
    if (printScript) {
        PrintScript(race);
        return 0;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::string error;
    std::unique_ptr<SimStation> station = serial ? SimStation::OpenSerialLine(decoder, error)
                                                 : SimStation::ListenTcp(decoder, address, port, error);
    if (!station) {
        std::fprintf(stderr, "TarvexDecoderSim: %s\n", error.c_str());
        return 1;
    }
    std::printf("decoder: %s\n", station->Where().c_str());
    std::fflush(stdout);
    // Times of day on today's date, so that what the server shows and stores is dated as a
    // meeting would be.
    constexpr QRVTIME kDay = 86400 * kSecond;
    const QRVTIME today = platform::GetUtcMicroseconds() / kDay * kDay;
    station->SetClock(today + settings.green);
    bool told = false;
    while (!g_stop &&
           !station->WaitUntil([](const StationState& state) { return state.counts.timeAnswers > 0; },
                               std::chrono::milliseconds(200))) {
        if (!told && station->State().addressed) {
            std::printf("waiting for the server to synchronise the decoder's clock (a timebase chosen)\n");
            std::fflush(stdout);
            told = true;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    size_t next = 0;
    while (!g_stop && next < race.crossings.size()) {
        const Crossing& crossing = race.crossings[next];
        const auto due =
            start + std::chrono::microseconds(
                        speed == 0 ? 0 : static_cast<INT64>((crossing.time - settings.green) / speed));
        if (std::chrono::steady_clock::now() < due) {
            std::this_thread::sleep_until(
                std::min(due, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
            continue;
        }
        station->Pass(crossing.transponder, today + crossing.time);
        std::printf("passing %zu %u %lld\n", next + 1, crossing.transponder,
                    static_cast<long long>(crossing.time));
        ++next;
    }
    std::printf("race: finished, %zu passings\n", next);
    std::fflush(stdout);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
