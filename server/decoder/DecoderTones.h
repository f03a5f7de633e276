// CDecoderTones: the tune a decoder plays on its beeper when it is taken into timing, read from
// "Config/DecoderTones.dat" below the program folder and kept as a list of tones (frequency,
// length, pause).
//
// The file is plain 8-bit text up to its first zero byte; tokens are separated by single spaces
// (a line break is no separator). "T<n>" sets the tempo: a whole note lasts 240000 / n ms. A tone
// is a length (one or two characters, the second only when it is a digit: the note value, 4 a
// quarter), a note ("C", "D", "E", "F", "G", "A", "B", or "#" and one of "C", "D", "F", "G", "A")
// and an octave digit (octave 1 holds the A of 440 Hz); "<length>-" is a rest, which becomes the
// pause after the tone before it. Whatever follows a complete token is ignored. An empty or new
// file holds the default tune kDefaultTune.
//
// A tempo of zero or below is refused (the tempo stays as it was). A token that ends before its
// notation is complete (two spaces in a row, a length without note, a note without octave) ends
// the reading with an exception; the tones read before it stay.
//
// Ownership: the decoder manager owns the one tone table. Threads: the decoder manager's thread.
// The cursor of ToneGetHead and ToneGetNext is shared by every decoder that plays the tune.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct CDecoderTone {
    int frequency = 0;  // Hz, never 0 in the list
    int length = 0;     // ms
    int pause = 0;      // ms after the beep

    bool operator==(const CDecoderTone& other) const = default;
};

class CDecoderTones {
public:
    static constexpr const char* kFileName = "DecoderTones.dat";
    static constexpr const char* kDefaultTune = "T120 32C2 32D2 16F2 ";
    // The pause after a tone that no rest follows.
    static constexpr int kDefaultPause = 10;
    // Milliseconds of a whole note at tempo 120.
    static constexpr int kInitialTempo = 2000;

    // The file is "Config/DecoderTones.dat" in `programFolder`.
    explicit CDecoderTones(const std::filesystem::path& programFolder);

    // Opens the file (made empty, with its folder, when missing) and appends its tones. A file
    // that cannot be opened leaves the list as it is; false then.
    bool Read();

    // The tempo token "T<n>": whole note = 240000 / n ms; n of 0 or below changes nothing.
    void GetTempo(const std::string& token);
    // The note value at `position` (advanced past it) as milliseconds at the tempo; 0 for a
    // value of 0. Throws when the token has no character there.
    int GetLength(const std::string& token, size_t& position);
    // The frequency of the note and octave at `position` (advanced past them); 0 for a rest or
    // an unknown note. Throws when the token ends before the octave.
    int GetFrequency(const std::string& token, size_t& position);

    // The first tone (the cursor moves to it), or null for an empty list.
    const CDecoderTone* ToneGetHead();
    // The tone after the cursor (the cursor moves on), or null past the last one.
    const CDecoderTone* ToneGetNext();

    const std::vector<CDecoderTone>& GetTones() const { return m_tones; }
    int GetTempoMs() const { return m_tempo; }
    const std::filesystem::path& GetPath() const { return m_path; }

private:
    // Appends the tones of `text`.
    void ParseTune(const std::string& text);

    int m_tempo = kInitialTempo;
    std::filesystem::path m_path;
    std::vector<CDecoderTone> m_tones;
    size_t m_cursor = 0;
};
