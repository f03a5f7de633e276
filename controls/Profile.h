// CProfile: the program's profile, where windows keep their layouts between runs (dialog
// placements in section "Window", list columns in "ListCtrl", child frames and splitters in the
// section of their module) and the console its small choices. Values are integers, texts and
// byte arrays, each under a section and a key.
//
// The file is the INI file "Config/<program>.ini" below the program folder (GetProgramProfilePath),
// read and written through QSettings: every write goes to the file at once (replaced as a whole,
// never half-written), unless the file already has that value. Every section is one INI section; a backslash
// in its name ("Modules\Tarvex") is written percent-encoded ("[Modules%5CTarvex]"), as QSettings writes
// characters it reserves; a "/" in a section or key name is not allowed. Integers are decimal text, texts are
// UTF-8 (converted from and to the program's 8-bit text), byte arrays are hexadecimal text, two digits per
// byte.
//
// A program that leaves holds its writes (HoldWrites): its windows save their layouts one after
// the other as they close, and each write of its own would replace the file (and wait for the
// disk twice) again. Held values are read back at once and reach the file together, in one
// write, by WriteHeld or when the profile ends.
//
// Reading never fails: a missing value, or one that is not of the asked kind (a number that does
// not parse, hex digits that do not pair up), gives the default.
//
// Ownership: the program makes one for its own file at start and makes it the program's profile
// (SetProgramProfile); windows reach it through GetProgramProfile. It outlives every window that
// uses it; destroying the program's profile clears the program's profile.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

class QSettings;

class CProfile {
public:
    // `fileName` is the full path of the INI file; it and its folder are made on the first write.
    explicit CProfile(const std::string& fileName);
    ~CProfile();

    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // "<program folder>/Config/<programName>.ini".
    static std::string GetProgramProfilePath(const std::string& programName);

    static void SetProgramProfile(CProfile* profile);
    // Null until the program has set one.
    static CProfile* GetProgramProfile();
    // A reader of one section of the program's profile, for the settings classes that read
    // themselves through a function (empty texts while the program has no profile).
    static std::function<std::string(const std::string& key)> ProgramSectionReader(std::string section);

    const std::string& GetFileName() const { return m_fileName; }

    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue = std::string()) const;
    // std::nullopt when the value is missing or not a byte array.
    std::optional<std::vector<BYTE>> GetProfileBinary(const std::string& section,
                                                      const std::string& key) const;

    // Each write returns false when the file could not be written; the value is still readable
    // from this object until it ends.
    bool WriteProfileInt(const std::string& section, const std::string& key, int value);
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteProfileBinary(const std::string& section, const std::string& key,
                            const std::vector<BYTE>& value);

    // From now on writes stay in this object until WriteHeld (or the end of the profile).
    void HoldWrites();
    // Writes what was held in one go and ends the hold; false when the file could not be written
    // (the values stay readable from this object).
    bool WriteHeld();

private:
    bool Write(const std::string& section, const std::string& key, const QString& text);
    std::optional<QString> Read(const std::string& section, const std::string& key) const;
    // What the file has (or the last write left unwritten) under the settings key.
    std::optional<QString> ReadStored(const QString& settingsKey) const;
    // Whether the file already has `text` under the settings key: after a failed write nothing is
    // taken as written.
    bool IsStored(const QString& settingsKey, const QString& text) const;
    bool Sync();

    std::string m_fileName;
    std::unique_ptr<QSettings> m_settings;
    // Held writes by their settings key, in the order of their first write; absent while writes go
    // to the file at once.
    std::optional<std::vector<std::pair<QString, QString>>> m_held;
    bool m_writeFailed = false;
};
