// CDMStoredNumbers: for each decoder, the numbering its passings are numbered in now (its session
// id, which the decoder manager keeps; 0 while not known) and which numbers of that numbering the
// passing file holds, so that a decoder coming back (a start, a reconnection) can be asked for
// every number missing among them: a gap in the middle, not only what follows the last one. The
// passing store (CDMPassingStore) feeds it with every numbered decoder passing it stores, in the
// order they are stored, and with each decoder's numbering as the decoder manager tells it.
//
// The rule that keeps the answers sound: a number is called missing only when the numbering is the
// one the decoder reports and the number is not among those noted for it. Noted numbers may hold
// more than that numbering's own (a passing of an earlier numbering restored late, a numbering
// taken over from an older data folder counts every number up to the last one stored): that costs
// at most a number not asked for, never one asked for that is stored. So:
// - a decoder that numbers afresh (StartNumbering) starts with nothing noted: its earlier numbers
//   are never asked for, and nothing of them is taken for its new ones;
// - a numbering that is not the one noted (TakeNumbering: a data folder of an older program, a
//   renumbering the file missed) counts every number up to the last one stored as stored;
// - gaps lie between the first number noted and the last one stored: a numbering taken over
//   after a power cycle may have kept older passings below its first stored one.
// Per decoder at most kMaxRuns runs of numbers are kept; beyond, the lowest gap counts as stored.
//
// "PassingNumbers.data" in the data folder (little-endian): DWORD version (kFileVersion), DWORD
// session key of the passing file it belongs to, DWORD passing count (the passings of the file it
// accounts for: every id below it), DWORD decoder count, then for each decoder in ascending id:
// DWORD decoder id (low 24 bits), DWORD numbering, DWORD run count, and each run's DWORD first
// and DWORD last number; then DWORD CRC-32 of every byte before it. The file is written beside
// "PassingIDs.data" and at each renumbering; a start reads it and notes the passings stored after
// the count it names, so a file behind the passing file (a crash) loses nothing. A file of another
// passing file (another key, a count beyond the file's), a damaged one or none: nothing is known
// of any decoder's numbering, and every decoder is asked only for what follows its last stored
// passing, as before there was this file. A file of a newer version is left alone and never
// written over.
//
// Threads: the data manager's module thread only (its owner's). No I/O: the owner reads and
// writes the bytes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"
#include "server/datamanager/NumberRanges.h"

class CDMStoredNumbers {
public:
    static constexpr const char* kFileName = "PassingNumbers.data";
    static constexpr DWORD kFileVersion = 1;
    // Runs of numbers kept per decoder (a gap between two of them is 8 bytes of the file).
    static constexpr size_t kMaxRuns = 4096;
    static constexpr DWORD kUnknownNumbering = 0;

    using Range = std::pair<DWORD, DWORD>;

    // A numbered passing of the decoder (low 24 bits) reached the passing file.
    void NoteStored(DWORD decoder, DWORD number);
    // The decoder numbers afresh, in `numbering`: nothing of it is stored yet.
    void StartNumbering(DWORD decoder, DWORD numbering);
    // The decoder numbers in `numbering`. When that is not the numbering noted, what is stored of
    // it is not known: every number up to `last` (its last stored passing; 0xFFFFFFFF none)
    // counts as stored.
    void TakeNumbering(DWORD decoder, DWORD numbering, DWORD last);
    // The numbering noted for the decoder (kUnknownNumbering: none).
    DWORD GetNumbering(DWORD decoder) const;
    // The numbers of `numbering` missing below `last` (inclusive) and above the first one noted,
    // ascending; none unless `numbering` is the decoder's noted (and known) one.
    std::vector<Range> Gaps(DWORD decoder, DWORD numbering, DWORD last) const;
    size_t GetDecoderCount() const { return m_decoders.size(); }

    // The file's bytes (see above), accounting for the first `passingCount` passings.
    std::string ToFile(DWORD sessionKey, DWORD passingCount) const;
    // What a file holds: the count of passings it accounts for, or why it cannot be taken.
    struct FileRead {
        bool newer = false;      // a newer program's: left alone
        std::string damage;      // empty: sound
        DWORD sessionKey = 0;    // when sound
        DWORD passingCount = 0;  // when sound
    };
    // Takes a sound file's numberings in place of the ones held; leaves them alone otherwise.
    FileRead FromFile(const std::string& bytes);

    // Removes the numbers of `gaps` that `taken` holds; what stays, ascending.
    static std::vector<Range> Subtract(const std::vector<Range>& gaps, const CNumberRanges& taken);

private:
    struct Numbering {
        DWORD numbering = kUnknownNumbering;
        CNumberRanges stored;
    };
    std::map<DWORD, Numbering> m_decoders;
};
