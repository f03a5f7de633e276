/*
 * Reads a track from a file or from memory into the simulator's core in two phases. Load fetches
 * the bytes and LoadBytes picks a reader: ReadNative for records in a fixed layout, ReadForeign
 * for streams of command items. Both fill a local STrackFile and throw on bad data. Commit then
 * moves the result into the core, and its steps depend on their order: clear, hand over sections
 * and loops, derive width steps, make points, place loops, compute positions, and only then speeds
 * and the end of the pit lane.
 */
#include "console/simulator/model/DataTransfer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "console/simulator/model/TrackModel.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

using SectionList = std::vector<std::unique_ptr<CTrackSection>>;

// Everything a track file gives, read in full before the core is cleared.
struct STrackFile {
    SectionList track;
    SectionList pit;
    std::vector<std::unique_ptr<CLoop>> loops;
    // Read only from native files; a foreign file leaves the core's fixed loops to ClearLists.
    std::array<std::unique_ptr<CLoop>, 4> fixed;
    // The counts as the file states them, including records ReadLoops drops, so they can exceed
    // the number of entries in loops.
    int trackLoopCount = 0;
    int pitLoopCount = 0;
    int startPointIndex = 0;
    // The file's value survives only when there are no pit points; otherwise DetermineEndPitLoc
    // replaces it at the end of Commit.
    int pitEndPointIndex = -1;
    // Recalculate replaces this as soon as a track section carries the pit entry number.
    int pitEntryPointIndex = 0;
    int leftWidth = 0;
    int rightWidth = 0;
    // Compared with the sections' m_number in Recalculate, not used as a position in the list.
    int pitEntrySection = 0;
    int pitExitSection = 0;
    int pitSide = 0;
    int firstTrackLoopId = 0;
    int firstPitLoopId = 0;
    // Four values stored ahead of the competitor count and one after the gradient, handed to the
    // core as they are.
    std::array<int, 5> reserved{};
    bool hasRaceSettings = false;
    int competitorCount = 0;
    int retirePercentage = 0;
    int pitStopCount = 0;
    int lapCount = 0;
    int gradient = 0;
};

// The text in what completes the message, so the reason names the value at which the data ran out.
std::int32_t ReadInt(platform::SpanReader& reader, const char* what) {
    std::int32_t value = 0;
    if (!reader.Read(value))
        throw std::out_of_range(std::string("the track file ends before ") + what);
    return value;
}

double ReadDouble(platform::SpanReader& reader, const char* what) {
    double value = 0;
    if (!reader.Read(value))
        throw std::out_of_range(std::string("the track file ends before ") + what);
    return value;
}

// A record count: not negative, not more records than bytes are left for, and capped.
std::size_t ReadCount(platform::SpanReader& reader, std::size_t recordSize, std::size_t cap,
                      const char* what) {
    // Dividing the bytes left by the record size avoids a product that could overflow. With 100
    // bytes left and records of 40 bytes, 100 / 40 is 2, so a count of 2 passes and 3 is refused
    // before anything is allocated.
    const std::int32_t count = ReadInt(reader, what);
    if (count < 0 || static_cast<std::size_t>(count) > cap)
        throw std::runtime_error(std::string("the track file holds an impossible number of ") + what + ": " +
                                 std::to_string(count));
    if (reader.GetBytesLeft() / recordSize < static_cast<std::size_t>(count))
        throw std::out_of_range(std::string("the track file ends inside its ") + what);
    return static_cast<std::size_t>(count);
}

// The comparison is negated so that NaN, which fails every comparison, is refused like an
// infinity. The fraction is dropped towards zero: 12.9 gives 12 and -12.9 gives -12.
int TruncateWidth(double width) {
    // A width beyond any track's is a damaged file, not something to cast into an int.
    if (!(std::fabs(width) < 1e6))
        throw std::runtime_error("the track file holds an impossible width");
    return static_cast<int>(width);
}

// Appends the counted section records to the list. Each section is made with length 0 because its
// Read sets the length and sizes the edge arrays. Any bad record throws, which discards the whole
// list with the caller's STrackFile.
void ReadSections(platform::SpanReader& reader, CCore* core, SectionList& sections, const char* what) {
    const std::size_t count =
        ReadCount(reader, CTrackSection::kRecordSize, CDataTransfer::kMaxSections, what);
    for (std::size_t i = 0; i < count; ++i) {
        auto section = std::make_unique<CTrackSection>(core, 0);
        section->Read(reader);
        // The turn is in radians per track point; more than a full circle, or NaN, is refused.
        if (!(std::fabs(section->m_turn) <= 2 * 3.141592653589793))
            throw std::runtime_error("the track file holds an impossible turn in section " +
                                     std::to_string(section->m_number));
        // Called for the range check alone; the section keeps its widths as doubles.
        TruncateWidth(section->m_leftTargetWidth);
        TruncateWidth(section->m_rightTargetWidth);
        sections.push_back(std::move(section));
    }
}

// Appends to a list shared by the track and pit-lane calls, so track loops come first. The kind
// passed in is a starting value that Read replaces with the record's own.
int ReadLoops(platform::SpanReader& reader, std::vector<std::unique_ptr<CLoop>>& loops, LoopKind kind,
              const char* what) {
    const std::size_t count = ReadCount(reader, CLoop::kRecordSize, CDataTransfer::kMaxLoops, what);
    for (std::size_t i = 0; i < count; ++i) {
        auto loop = std::make_unique<CLoop>(static_cast<int>(kind));
        loop->Read(reader);
        // Read already falls back to the stored id, so -1 here means that both ids are -1 and the
        // record is an empty slot.
        if (loop->m_id != -1)
            loops.push_back(std::move(loop));
    }
    // The count in the file, not the number of loops kept.
    return static_cast<int>(count);
}

// The layout has no tags or field lengths, so the order and width of these reads are the format
// itself: one read added, removed or swapped shifts every value behind it.
void ReadNative(const std::vector<BYTE>& bytes, CCore* core, STrackFile& file) {
    platform::SpanReader reader(bytes);
    // Consumed only to move the reader on; its value has no effect.
    ReadInt(reader, "its first value");
    ReadSections(reader, core, file.track, "track sections");
    ReadSections(reader, core, file.pit, "pit-lane sections");
    file.trackLoopCount = ReadLoops(reader, file.loops, LoopKind::Track, "track loops");
    file.pitLoopCount = ReadLoops(reader, file.loops, LoopKind::PitLane, "pit-lane loops");
    // This order is both the order of the records in the file and the meaning of the indices 0 to
    // 3 that Commit uses to hand the loops over.
    const LoopKind fixedKinds[] = {LoopKind::Finish, LoopKind::PitLaneFinish, LoopKind::PitIn,
                                   LoopKind::PitOut};
    for (std::size_t i = 0; i < file.fixed.size(); ++i) {
        file.fixed[i] = std::make_unique<CLoop>(static_cast<int>(fixedKinds[i]));
        file.fixed[i]->Read(reader);
    }
    // Read took the kind from the record, so the pit-lane finish gets its own kind back; the other
    // three keep what the file says.
    file.fixed[1]->m_kind = static_cast<int>(LoopKind::PitLaneFinish);

    // The start and pit entry points are not range-checked here; Commit and ComputeSpeedProfile
    // test them before indexing.
    file.startPointIndex = ReadInt(reader, "the start point");
    file.pitEndPointIndex = ReadInt(reader, "the pit end point");
    file.pitEntryPointIndex = ReadInt(reader, "the pit entry point");
    file.leftWidth = TruncateWidth(ReadDouble(reader, "the start widths"));
    file.rightWidth = TruncateWidth(ReadDouble(reader, "the start widths"));
    file.pitEntrySection = ReadInt(reader, "the pit entry section");
    file.pitExitSection = ReadInt(reader, "the pit exit section");
    file.pitSide = ReadInt(reader, "the pit side");
    file.firstTrackLoopId = ReadInt(reader, "the first loop ids");
    file.firstPitLoopId = ReadInt(reader, "the first loop ids");
    for (int i = 0; i < 4; ++i)
        file.reserved[i] = ReadInt(reader, "the race settings");
    file.competitorCount = ReadInt(reader, "the race settings");
    file.retirePercentage = ReadInt(reader, "the race settings");
    file.pitStopCount = ReadInt(reader, "the race settings");
    file.lapCount = ReadInt(reader, "the race settings");
    file.gradient = ReadInt(reader, "the race settings");
    file.reserved[4] = ReadInt(reader, "the race settings");
    file.hasRaceSettings = true;
}

// --- foreign files ---

constexpr std::size_t kPrefixSize = 4096;

// Argument words of the command bytes that carry no meaning here, without and with the prefix.
int SkippedWords(BYTE command, bool prefixed) {
    // The result counts 16-bit words, not bytes. A wrong number makes ReadStream take argument
    // words for commands and lose its place for the rest of the stream. Commands with a case of
    // their own in ReadStream are not listed, as their words are read there.
    switch (command) {
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x8C:
        case 0x8D:
        case 0x90:
        case 0x91:
        case 0x93:
        case 0x94:
        case 0x95:
        case 0x98:
        case 0x99:
        case 0xA9:
        case 0xAE:
        case 0xB0:
        case 0xB1:
        case 0xB2:
        case 0xB3:
        case 0xB6:
        case 0xB7:
        case 0xB9:
        case 0xC0:
        case 0xC1:
        case 0xC6:
        case 0xCE:
        case 0xCF:
        case 0xD2:
        case 0xD3:
        case 0xD5:
        case 0xD9:
        case 0xDA:
        case 0xDC:
        case 0xEA:
        case 0xEB:
        case 0xEC:
        case 0xED:
            return 1;
        case 0x8E:
        case 0x8F:
        case 0x9A:
        case 0xA6:
        case 0xA7:
        case 0xAB:
        case 0xAD:
        case 0xAF:
        case 0xBA:
        case 0xBD:
        case 0xBE:
        case 0xBF:
        case 0xC2:
        case 0xC3:
        case 0xC7:
        case 0xCC:
        case 0xD0:
        case 0xE6:
            return 2;
        case 0xAA:
        case 0xC4:
        case 0xCD:
        case 0xDE:
        case 0xDF:
            return 3;
        case 0xAC:
        case 0xBB:
        case 0xCB:
            return 4;
        case 0x8A:
        case 0x8B:
            return 5;
        case 0xC8:
            return 7;
        case 0xC9:
            return 8;
        case 0xE8:
        case 0xE9:
            return 9;
        case 0xEE:
            return 20;
        // From here on the length depends on the variant: 0xB8, for example, is followed by 26
        // bytes with the prefix and by 6 without.
        case 0x92:
            return prefixed ? 1 : 2;
        case 0x9C:
            return prefixed ? 0 : 6;
        case 0xB8:
            return prefixed ? 13 : 3;
        case 0xBC:
            return prefixed ? 7 : 9;
        case 0xCA:
            return prefixed ? 4 : 6;
        case 0xE0:
            return prefixed ? 1 : 3;
        case 0xE1:
        case 0xE2:
            return prefixed ? 0 : 1;
        case 0xE5:
            return prefixed ? 0 : 2;
        // A command not listed is taken to have no arguments, so just its two bytes are consumed.
        default:
            return 0;
    }
}

// The state that carries from the track stream into the pit-lane stream.
struct SStreamState {
    // The targets set last, which later sections inherit until another width command arrives.
    double leftWidth = 0;
    double rightWidth = 0;
    int pitEntrySection = 0;
    int pitExitSection = 0;
    int pitSide = 0;
};

std::uint16_t Word(platform::SpanReader& reader) {
    std::uint16_t value = 0;
    if (!reader.Read(value))
        throw std::out_of_range("the track file ends inside a command stream");
    return value;
}

// Turns one command stream into sections. Each item is a value byte, a command byte and a number
// of 16-bit words that depends on the command. Width commands only leave notes in the pending
// counts and the state; the next section item picks them up.
void ReadStream(const std::vector<BYTE>& bytes, std::size_t start, bool prefixed, CCore* core,
                SectionList& sections, SStreamState& state) {
    // Has to come before the reader is made, because the subtraction of start from the size would
    // wrap around.
    if (start >= bytes.size())
        throw std::out_of_range("a command stream of the track file starts beyond its end");
    platform::SpanReader reader(bytes.data() + start, bytes.size() - start);
    int pendingLeft = 0;
    int pendingRight = 0;
    int counter = 0;
    // Whole units of 64, the rest dropped: 640 gives 10 and 700 gives 10 too. The largest word
    // gives 1023, far inside the limit of TruncateWidth.
    const auto width = [](std::uint16_t w) {
        return static_cast<double>(static_cast<int>((w & 0xFFFF) / 64));
    };
    for (;;) {
        std::uint8_t value = 0;
        std::uint8_t command = 0;
        if (!reader.Read(value) || !reader.Read(command))
            throw std::out_of_range("a command stream of the track file has no end");
        // Both bytes must be 0xFF. A value of 0xFF with command 0x00 is an ordinary section of 255
        // points.
        if (value == 0xFF && command == 0xFF)
            return;
        switch (command) {
            case 0x00: {
                if (sections.size() >= CDataTransfer::kMaxSections)
                    throw std::runtime_error("a command stream of the track file holds too many sections");
                // Signed, with 65536 standing for a full circle per point. The word 0xFF00 is
                // -256, which becomes about -0.0245 radians or -1.4 degrees; the extreme is half a
                // circle, so no further check of the turn is needed.
                const auto turn = static_cast<std::int16_t>(Word(reader));
                for (int i = 0; i < 3; ++i)
                    Word(reader);
                auto section = std::make_unique<CTrackSection>(core, 0);
                section->SetLength(value);
                // Numbers start at 0 in each stream, because the counter is local to the call.
                section->m_number = counter++;
                section->m_leftChangeSteps = pendingLeft;
                section->m_rightChangeSteps = pendingRight;
                section->m_leftTargetWidth = state.leftWidth;
                section->m_rightTargetWidth = state.rightWidth;
                section->m_turn = turn * 2 * 3.141592653589793 / 65536;
                sections.push_back(std::move(section));
                // A width change starts in one section only. Left standing, the counts would
                // restart in the next section and prolong a change that is still running.
                pendingLeft = 0;
                pendingRight = 0;
                break;
            }
            // The first word is the number of points the change takes, the second the target
            // width. The words 20 and 640 mean 20 points to reach a width of 10 on both sides.
            case 0x85: {
                pendingLeft = pendingRight = Word(reader);
                state.leftWidth = state.rightWidth = width(Word(reader));
                break;
            }
            case 0xB4: {
                pendingLeft = Word(reader);
                state.leftWidth = width(Word(reader));
                break;
            }
            case 0xB5: {
                pendingRight = Word(reader);
                state.rightWidth = width(Word(reader));
                break;
            }
            // The counter holds the number the next section will get, so the mark applies to the
            // section that follows it.
            case 0x86:
                state.pitEntrySection = counter;
                break;
            case 0x87:
                state.pitExitSection = counter;
                break;
            // The side is all that is kept; Recalculate lines the pit lane up with the right edge
            // for 1 and with the left edge otherwise.
            case 0x88:
                Word(reader);
                state.pitSide = 0;
                break;
            case 0x89:
                Word(reader);
                state.pitSide = 1;
                break;
            case 0xC5: {
                for (int i = 0; i < 7; ++i)
                    Word(reader);
                // The item after this one is only kept when it continues the same kind of item.
                std::uint8_t nextValue = 0;
                std::uint8_t nextCommand = 0;
                // A copy has its own position, so looking ahead does not move the real reader.
                // When fewer than two bytes are left nothing is skipped, and the next pass reports
                // the missing end.
                platform::SpanReader peek = reader;
                if (peek.Read(nextValue) && peek.Read(nextCommand) && nextCommand != 0xC5 &&
                    nextCommand != 0xC6)
                    reader.Skip(2);
                break;
            }
            default:
                for (int i = SkippedWords(command, prefixed); i > 0; --i)
                    Word(reader);
                break;
        }
    }
}

void ReadForeign(const std::vector<BYTE>& bytes, CCore* core, STrackFile& file) {
    // With the prefix, the value at 4104 is the length of what lies between the header and the
    // last 4 bytes.
    std::size_t base = 0;
    // The 12 bytes beyond the prefix make the value at 4104 readable. A file of 10000 bytes counts
    // as prefixed when that value is 5868, since 4128 + 5868 is 9996. The sum is done in 64 bits
    // and cannot wrap.
    if (bytes.size() >= kPrefixSize + 12) {
        const std::uint64_t between = platform::LoadDword(bytes.data() + 4104);
        if (4128 + between == bytes.size() - 4)
            base = kPrefixSize;
    }
    const bool prefixed = base != 0;
    if (bytes.size() < base + 32)
        throw std::out_of_range("the track file ends inside its header");
    // Both offsets count from the end of the 32-byte header. They are held in 64 bits so that
    // adding the base cannot wrap past the range check in ReadStream.
    const std::uint64_t trackOffset = platform::LoadDword(bytes.data() + base + 16);
    const std::uint64_t pitOffset = platform::LoadDword(bytes.data() + base + 24);

    SStreamState state;
    ReadStream(bytes, base + 32 + trackOffset + 28, prefixed, core, file.track, state);
    // The widths in force at the end of the track stream become the widths at the start of the
    // track. They must be taken before the pit-lane stream is read, as that changes the same
    // state.
    file.leftWidth = TruncateWidth(state.leftWidth);
    file.rightWidth = TruncateWidth(state.rightWidth);
    ReadStream(bytes, base + 32 + pitOffset, prefixed, core, file.pit, state);
    file.pitEntrySection = state.pitEntrySection;
    file.pitExitSection = state.pitExitSection;
    file.pitSide = state.pitSide;
}

// --- finishing a load ---

void PlaceLoop(CLoop& loop, CCore& core) {
    // An index outside the list leaves the loop without a point, and CLoop::Calculate then does
    // nothing for it. The unsigned comparison catches negative indices in the same test.
    loop.m_core = &core;
    const auto& points = loop.StandsOnTrack() ? core.m_trackPoints : core.m_pitPoints;
    if (static_cast<std::uint32_t>(loop.m_pointIndex) < points.size())
        loop.m_point = points[static_cast<std::size_t>(loop.m_pointIndex)].get();
}

// Degrees turned at one point, without the sign, so that left and right bends slow a car alike.
double TurnDegrees(const CTrackPoint& point) {
    return std::fabs(point.turn) * 360 / (2 * 3.141592653589793);
}

// Gives every point a target speed by driving a virtual car along the points, with its speed
// easing towards what the bend ahead allows. It needs the turns and the pit entry point that
// Recalculate fills in.
void ComputeSpeedProfile(CCore& core) {
    const auto& track = core.m_trackPoints;
    const std::size_t n = track.size();
    double v = 0;
    // The first lap starts from standstill; the second starts at the speed the first ended with
    // and overwrites its values, so the points after the start hold flying-lap speeds.
    for (int lap = 0; lap < 2 && n > 0; ++lap) {
        for (std::size_t i = 0; i < n; ++i) {
            // Looks further ahead the faster the car is: at 120 it looks 4 + 10 = 14 points on,
            // wrapping past the end of the lap.
            const std::size_t j = (i + static_cast<std::size_t>(static_cast<long long>(v / 30)) + 10) % n;
            double d = TurnDegrees(*track[j]);
            if (d < 1.5)
                d = 0;
            // A straight allows 165, a turn of 6 degrees per point 165 / 3 = 55. Speeding up
            // closes a fortieth of the gap per point and braking a seventh.
            const double target = 165 / (d / 3 + 1);
            if (v < target)
                v -= (v - target) / 40;
            else
                v -= (v - target) / 7;
            track[i]->targetSpeed = static_cast<int>(v);
        }
    }

    const auto& pit = core.m_pitPoints;
    const std::size_t m = pit.size();
    // Without a valid pit entry point the pit lane starts from standstill.
    v = 0;
    if (static_cast<std::uint32_t>(core.m_pitEntryPointIndex) < n)
        v = 220 - track[static_cast<std::size_t>(core.m_pitEntryPointIndex)]->targetSpeed;
    for (std::size_t i = 0; i < m; ++i) {
        // The pit lane is no circuit, so the look ahead stops at its last point instead of
        // wrapping.
        const std::size_t j =
            std::min(i + static_cast<std::size_t>(static_cast<long long>(v / 30)) + 10, m - 1);
        double d = TurnDegrees(*pit[j]);
        if (d < 2.0)
            d = 0;
        const double target = 55 / (d / 3 + 1);
        if (v < target)
            v -= (v - target) / 20;
        else
            v -= (v - target) / 7;
        pit[i]->targetSpeed = static_cast<int>(v);
    }
}

// Everything that can be refused has been refused by now. For a foreign file the counts, first
// loop ids and race settings in the core stay as they were, since such a file supplies none.
void Commit(CCore& core, STrackFile& file, bool foreign) {
    // Has to come first, as it would empty the lists handed over below. It also resets scale and
    // origin.
    core.ClearLists();
    core.m_trackSections = std::move(file.track);
    core.m_pitSections = std::move(file.pit);
    core.m_loops = std::move(file.loops);
    if (!foreign) {
        core.m_finishLoop = std::move(file.fixed[0]);
        core.m_pitFinishLoop = std::move(file.fixed[1]);
        core.m_pitInLoop = std::move(file.fixed[2]);
        core.m_pitOutLoop = std::move(file.fixed[3]);
        core.m_trackLoopCount = file.trackLoopCount;
        core.m_pitLoopCount = file.pitLoopCount;
        core.m_pitEndPointIndex = file.pitEndPointIndex;
        core.m_pitEntryPointIndex = file.pitEntryPointIndex;
        core.m_firstTrackLoopId = file.firstTrackLoopId;
        core.m_firstPitLoopId = file.firstPitLoopId;
        core.m_reserved = file.reserved;
        core.m_competitorCount = file.competitorCount;
        core.m_retirePercentage = file.retirePercentage;
        core.m_pitStopCount = file.pitStopCount;
        core.m_lapCount = file.lapCount;
        core.m_gradientBackground = file.gradient;
    }
    core.m_pitEntrySection = file.pitEntrySection;
    core.m_pitExitSection = file.pitExitSection;
    core.m_pitSide = file.pitSide;
    core.ConstructTrackWidth(file.leftWidth, file.rightWidth);
    core.ConstructPitsWidth(file.leftWidth, file.rightWidth);

    core.m_penHeading = core.m_startHeading;
    // The points are created here without positions; loops and the start point refer to them, and
    // Recalculate fills them in.
    core.MakeTrackPoints(core.m_trackSections, core.m_trackPoints);
    core.MakeTrackPoints(core.m_pitSections, core.m_pitPoints);
    // Ten sections before the end of the chain: 25 sections give 15.
    core.m_pitBoxIndex = static_cast<int>(core.m_pitSections.size()) - 10;

    for (auto& loop : core.m_loops)
        PlaceLoop(*loop, core);
    for (CLoop* loop : {core.m_finishLoop.get(), core.m_pitFinishLoop.get(), core.m_pitInLoop.get(),
                        core.m_pitOutLoop.get()})
        PlaceLoop(*loop, core);

    // A negative index becomes a huge unsigned one and falls back to the first point, as does one
    // past the end.
    const std::uint32_t start = foreign ? 0u : static_cast<std::uint32_t>(file.startPointIndex);
    if (start != 0 && start < core.m_trackPoints.size())
        core.m_startPoint = core.m_trackPoints[start].get();
    else
        core.m_startPoint = core.m_trackPoints.empty() ? nullptr : core.m_trackPoints.front().get();

    // Positions and turns must be known before the speeds are computed and the nearest point to
    // the pit lane's end is sought.
    core.Recalculate();
    ComputeSpeedProfile(core);
    core.m_penHeading = core.m_startHeading;
    core.DetermineEndPitLoc();
    core.m_trackLoaded = true;
}

}  // namespace

// Does not touch m_path, so after a load from memory GetPath still gives the path of the last
// Load.
void CDataTransfer::LoadBytes(const std::vector<BYTE>& bytes, bool foreign) {
    QRV_TRY {
        STrackFile file;
        if (foreign)
            ReadForeign(bytes, m_core, file);
        else
            ReadNative(bytes, m_core, file);
        Commit(*m_core, file, foreign);
    }
    QRV_CATCH("CDataTransfer::LoadBytes(const std::vector<BYTE>& bytes, bool foreign)")
}

// Every extension other than DAT, in any case of letters, goes to the native reader. The path is
// remembered once the file opens, even if it then proves to have no dot or unreadable contents.
// One byte more than the limit is requested, which tells a file of exactly the limit from a larger
// one.
int CDataTransfer::Load(const std::string& path) {
    QRV_TRY {
        // A folder opens as a stream on some systems but is no file to read.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return 0;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return 0;
        m_path = path;
        const std::size_t dot = path.rfind('.');
        if (dot == std::string::npos)
            return 0;
        std::string extension = path.substr(dot + 1);
        for (char& c : extension)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        std::vector<BYTE> bytes(kMaxFileSize + 1);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (in.bad())
            throw std::runtime_error("the track file cannot be read: " + path);
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxFileSize)
            throw std::runtime_error("the track file is too large to be a track: " + path);
        LoadBytes(bytes, extension == "DAT");
        return 1;
    }
    QRV_CATCH("CDataTransfer::Load()")
}
