// TarvexDecoderSim: a simulated decoder that plays a scripted race to a timing server.
//
//   TarvexDecoderSim [--p3 ADDRESS[:PORT] | --p98-tcp ADDRESS:PORT | --p98-serial] [--udp ADDRESS[:PORT]]
//                    [--competitors N] [--laps N] [--seed N] [--lap-seconds S] [--speed F]
//                    [--start-after S] [--green HH:MM:SS] [--decoder-id N] [--print-script]
//
// --p3 (the default, on 127.0.0.1:5403) listens for the server as a P3 decoder on a network and,
// as such decoders do, for the text protocol on port 5100 of the same address until the server
// switches it to P3; "loopback" as the address takes a free address of the loopback network of
// its own. --p98-tcp listens as a decoder of the text protocol only; --p98-serial opens a
// pseudo-terminal and prints the device the server's COM port must name. A decoder on a network
// also answers the decoder UDP service (its discovery and clock questions) on UDP port 5403, on
// every local address (--udp chooses another; with "loopback", the decoder's own address), so
// that the console's decoder wizard finds it.
//
// The decoder's clock is the computer's clock (UTC, GPS-synchronised for a P3 decoder); --green
// sets it to that UTC time of today instead. --speed runs the race that many times as fast as
// its script, the laps shorter by as much, each passing timed when it happens (0: every passing
// at once, timed as the script has it).
//
// The field starts when a line (Enter) arrives on the standard input once the server has
// synchronised the decoder's clock (it asks the decoder's time once a time base is chosen): an
// operator reads the wizard, finds the run and gives the green flag at a person's pace, and a
// crossing before the green flag belongs to no run. --start-after S starts it S seconds after the
// synchronisation instead, unless Enter comes first. The decoder then serves the server (resends
// included) until it is stopped (Ctrl+C).
// --print-script prints the race (competitors, crossings, flags) and ends.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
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
        "--p98-serial] [--udp ADDRESS[:PORT]] [--competitors N] [--laps N] [--seed N] "
        "[--lap-seconds S] [--speed F] [--start-after S] [--green HH:MM:SS] [--decoder-id N] "
        "[--print-script]\n",
        why);
    return 2;
}

// "ADDRESS[:PORT]"; "loopback" leaves the address unset.
bool ParseEndpoint(const std::string& text, std::optional<DWORD>& address, WORD& port) {
    const size_t colon = text.find(':');
    const std::string host = text.substr(0, colon);
    if (host == "loopback") {
        address.reset();
    } else {
        address = platform::ParseIpv4(host);
        if (!address)
            return false;
    }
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

// A UTC time as the computer's local time of day.
std::string LocalTimeOfDay(QRVTIME utc) {
    const std::time_t seconds = static_cast<std::time_t>(utc / kSecond);
    std::tm local{};
    char text[16] = "?";
    if (::localtime_r(&seconds, &local) != nullptr)
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Waits up to `limit` for a line on the standard input; false when the time ran out or a stop
// came. The end of the input only ends the looking.
bool WaitForLine(std::chrono::steady_clock::duration limit, bool& inputOpen) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!g_stop && std::chrono::steady_clock::now() < deadline) {
        if (!inputOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            inputOpen = false;
            continue;
        }
        if (std::string(buffer, static_cast<size_t>(n)).find('\n') != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Each line at once, also into a file or a pipe: a race whose lines wait in a buffer looks stuck.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DecoderSettings decoder;
    RaceSettings settings;
    std::optional<DWORD> address = platform::kIpv4Loopback;
    WORD port = SimStation::kP3Port;
    std::optional<std::optional<DWORD>> udpAddress;
    WORD udpPort = SimStation::kUdpPort;
    bool serial = false;
    bool printScript = false;
    bool greenGiven = false;
    double speed = 1.0;
    // Seconds from the synchronisation to a start without Enter; none: Enter only.
    std::optional<double> startAfter;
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
        } else if (option == "--udp") {
            std::optional<DWORD> parsed;
            if (!ParseEndpoint(value, parsed, udpPort))
                return Usage(("bad address " + value).c_str());
            udpAddress = parsed;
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
            greenGiven = true;
        } else if (option == "--speed") {
            speed = std::strtod(value.c_str(), nullptr);
        } else if (option == "--start-after") {
            startAfter = std::strtod(value.c_str(), nullptr);
        } else if (option == "--decoder-id") {
            decoder.decoderId = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 0));
        } else {
            return Usage(("unknown option " + option).c_str());
        }
    }
    if (settings.competitors < 1 || settings.laps < 1 || speed < 0 || settings.baseLap <= 0 ||
        (startAfter && *startAfter < 0))
        return Usage("competitors, laps and lap seconds must be positive");
    const SimRaceScript race = MakeRace(settings);
    if (printScript) {
        PrintScript(race);
        return 0;
    }
    // A decoder of the text protocol has the firmware of one.
    if (decoder.protocol == Protocol::kP98)
        decoder.build = 109;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::string error;
    std::unique_ptr<SimStation> station;
    if (serial) {
        station = SimStation::OpenSerialLine(decoder, error);
    } else {
        NetworkPorts network;
        network.textPort = decoder.protocol == Protocol::kP3 ? SimStation::kP98Port : 0;
        network.udpPort = udpPort;
        // On a network of its own the decoder answers there; else, as a decoder on a network,
        // on every local address, where the service's broadcasts arrive.
        if (udpAddress)
            network.udpAddress = *udpAddress;
        else if (address)
            network.udpAddress = platform::kIpv4Any;
        station = address ? SimStation::ListenTcp(decoder, *address, port, error, network)
                          : SimStation::ListenLoopback(decoder, port, error, network);
    }
    if (!station) {
        std::fprintf(stderr, "TarvexDecoderSim: %s\n", error.c_str());
        return 1;
    }
    const std::string others = station->WhereElse();
    std::printf("decoder: %s (%s%s%s)\n", station->Where().c_str(),
                decoder.protocol == Protocol::kP3 ? "P3" : "P98", others.empty() ? "" : "; ", others.c_str());
    // The computer's clock, or today's date (UTC) at the time asked for.
    constexpr QRVTIME kDay = 86400 * kSecond;
    const QRVTIME now = platform::GetUtcMicroseconds();
    station->RunClock(greenGiven ? now / kDay * kDay + settings.green : now, 1.0);
    bool told = false;
    while (!g_stop &&
           !station->WaitUntil([](const StationState& state) { return state.counts.timeAnswers > 0; },
                               std::chrono::milliseconds(200))) {
        if (!told && station->State().addressed) {
            std::printf("waiting for the server to synchronise the decoder's clock (a timebase chosen)\n");
            told = true;
        }
    }
    if (g_stop)
        return 0;
    bool inputOpen = true;
    if (startAfter) {
        std::printf(
            "race: the decoder's clock is synchronised; the field starts at %s (in %.0f s) or when "
            "Enter is pressed: give the green flag first\n",
            LocalTimeOfDay(station->Now() + static_cast<QRVTIME>(*startAfter * kSecond)).c_str(),
            *startAfter);
        WaitForLine(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(*startAfter)),
                    inputOpen);
    } else {
        std::printf(
            "race: the decoder's clock is synchronised; give the green flag, then press Enter to start "
            "the field\n");
        while (!g_stop && !WaitForLine(std::chrono::hours(1), inputOpen)) {
            if (!inputOpen) {
                std::printf(
                    "race: the standard input is closed; --start-after S starts the field without Enter\n");
                while (!g_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    if (g_stop)
        return 0;
    // The script's times from its green flag on, on the decoder's clock.
    const QRVTIME green = station->Now();
    std::printf("race: started at %s\n", LocalTimeOfDay(green).c_str());
    const auto start = std::chrono::steady_clock::now();
    size_t next = 0;
    while (!g_stop && next < race.crossings.size()) {
        const Crossing& crossing = race.crossings[next];
        const QRVTIME sinceGreen =
            speed == 0 ? crossing.time - settings.green
                       : static_cast<QRVTIME>(static_cast<double>(crossing.time - settings.green) / speed);
        const auto due = start + std::chrono::microseconds(speed == 0 ? 0 : sinceGreen);
        if (std::chrono::steady_clock::now() < due) {
            std::this_thread::sleep_until(
                std::min(due, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
            continue;
        }
        station->Pass(crossing.transponder, green + sinceGreen);
        std::printf("passing %zu %u %lld\n", next + 1, crossing.transponder,
                    static_cast<long long>(green + sinceGreen));
        ++next;
    }
    std::printf("race: finished, %zu passings\n", next);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
