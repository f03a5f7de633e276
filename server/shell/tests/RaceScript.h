// One small scripted race for the end-to-end tests of the real timing server: three competitors
// with one transponder each, the decoder's passings at seconds after ten o'clock, and the result
// the decoder's lines that carry them.
//
// The decoder speaks the text protocol over TCP: the server speaks P3 over TCP only to the
// decoders' own TCP ports (5400 and 5403), which a test keeps off, and takes every other TCP port
// for a text-protocol decoder. The decoder says who it is (a version record with GPS) before its
// passings count, and its clock must be synchronised (made the timebase, then by its GPS): a
// decoder that is neither GPS- nor server-synchronised only has its passings counted.
#pragma once

#include <string>
#include <vector>

#include "server/decoder/tests/DecoderTestSupport.h"

namespace racescript {

// The decoder's number on its line; the server gives the first decoder it meets the key 1.
inline constexpr int kDecoderNumber = 3;
inline constexpr DWORD kDecoderKey = 1;
inline constexpr QRVTIME kSecond = 1000000;
// Ten o'clock: the green flag.
inline constexpr QRVTIME kGreen = 36000 * kSecond;

struct Competitor {
    std::string number;
    std::string lastName;
    DWORD transponder;
};

inline const std::vector<Competitor>& Competitors() {
    static const std::vector<Competitor> competitors = {
        {"7", "Ahlberg", 101}, {"12", "Brenner", 102}, {"33", "Castell", 103}};
    return competitors;
}

struct Crossing {
    DWORD transponder;
    int second;  // after the green flag
};

// The passings in the order the decoder reports them, in time order.
inline const std::vector<Crossing>& Crossings() {
    static const std::vector<Crossing> crossings = {
        {101, 60}, {102, 62}, {103, 65}, {101, 120}, {102, 125}, {103, 131}, {101, 180}, {102, 190},
    };
    return crossings;
}

inline std::string VersionLine() {
    return decodertest::P98Line("$;" + std::to_string(kDecoderNumber) + ";0;33;\"ZEVrc\";\"2.4\";");
}

// A status line: noise 12, 25 degrees, 13.8 V, mains, GPS synchronised.
inline std::string StatusLine() {
    return decodertest::P98Line("#;" + std::to_string(kDecoderNumber) + ";0;12;0;25;13.8;1;1;");
}

// A passing line: decoder number, a number the text protocol ignores, transponder, time of day in
// seconds, hits, strength, status 4 (loop 2, nothing else).
inline std::string PassingLine(DWORD transponder, QRVTIME timeOfDay) {
    const std::string time = std::to_string(timeOfDay / kSecond) + "." + [&] {
        std::string fraction = std::to_string(timeOfDay % kSecond);
        return std::string(6 - fraction.size(), '0') + fraction;
    }();
    return decodertest::P98Line("@;" + std::to_string(kDecoderNumber) + ";0;" + std::to_string(transponder) +
                                ";" + time + ";12;90;4;");
}

inline std::string PassingLine(const Crossing& crossing) {
    return PassingLine(crossing.transponder, kGreen + crossing.second * kSecond);
}

}  // namespace racescript
