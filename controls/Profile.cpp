/*
 * Keeps integers, texts and byte arrays as text in an INI file through QSettings; the typed
 * getters and writers convert on top of one Read and one Write. While writes are held, Read looks
 * through the held list before the settings, so callers see their own writes at once. Write and
 * WriteHeld both skip what is already stored and finish with Sync, whose outcome decides whether
 * later comparisons with the stored text count. The program's profile is a shared pointer that
 * does not own its object.
 */
#include "controls/Profile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cctype>
#include <utility>

#include "common/ProgramContext.h"
#include "controls/TextCodec.h"

namespace {

CProfile* g_programProfile = nullptr;

// QSettings keeps a backslash in a group name (percent-encoded in the file) and takes "/" as
// the separator of nested groups.
QString SettingsKey(const std::string& section, const std::string& key) {
    return ToQString(section) + QLatin1Char('/') + ToQString(key);
}

}  // namespace

CProfile::CProfile(const std::string& fileName)
    : m_fileName(fileName),
      m_settings(std::make_unique<QSettings>(ToQString(fileName), QSettings::IniFormat)) {}

CProfile::~CProfile() {
    // Whatever a leaving program still held is not lost with it.
    WriteHeld();
    // The end of another profile must leave the registered one in place.
    if (g_programProfile == this)
        g_programProfile = nullptr;
}

std::string CProfile::GetProgramProfilePath(const std::string& programName) {
    return (CProgramContext::GetProgramFolder() / "Config" / (programName + ".ini")).string();
}

void CProfile::SetProgramProfile(CProfile* profile) {
    g_programProfile = profile;
}

CProfile* CProfile::GetProgramProfile() {
    return g_programProfile;
}

std::function<std::string(const std::string& key)> CProfile::ProgramSectionReader(std::string section) {
    // The profile is looked up at each call rather than captured, so a reader made before
    // SetProgramProfile works afterwards, and one that outlives the profile gives empty texts.
    return [section = std::move(section)](const std::string& key) {
        const CProfile* profile = GetProgramProfile();
        return profile != nullptr ? profile->GetProfileString(section, key) : std::string();
    };
}

std::optional<QString> CProfile::Read(const std::string& section, const std::string& key) const {
    const QString settingsKey = SettingsKey(section, key);
    if (m_held)
        for (const auto& [heldKey, text] : *m_held)
            if (heldKey == settingsKey)
                return text;
    return ReadStored(settingsKey);
}

std::optional<QString> CProfile::ReadStored(const QString& settingsKey) const {
    QVariant value = m_settings->value(settingsKey);
    // A missing key gives an invalid value, which keeps it apart from a stored empty text.
    if (!value.isValid())
        return std::nullopt;
    // A text with commas comes back from an INI file as a list when it was written by hand.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool CProfile::Write(const std::string& section, const std::string& key, const QString& text) {
    if (m_held) {
        QString settingsKey = SettingsKey(section, key);
        // A key written again keeps its place and takes the newer text, so the list has one entry
        // per key and Read can stop at the first match.
        for (auto& [heldKey, heldText] : *m_held)
            if (heldKey == settingsKey) {
                heldText = text;
                return true;
            }
        m_held->emplace_back(std::move(settingsKey), text);
        // True here means held, not written; a failure to reach the file shows in the result of
        // WriteHeld.
        return true;
    }
    const QString settingsKey = SettingsKey(section, key);
    // A window saves its layout whether it changed or not; replacing the file with what it
    // holds would still take the lock file's and the file's trips to the disk.
    if (IsStored(settingsKey, text))
        return true;
    QDir().mkpath(QFileInfo(ToQString(m_fileName)).absolutePath());
    m_settings->setValue(settingsKey, text);
    return Sync();
}

void CProfile::HoldWrites() {
    // A second call must not replace the list, or the values held so far would be lost.
    if (!m_held)
        m_held.emplace();
}

bool CProfile::WriteHeld() {
    if (!m_held)
        return true;
    // The hold ends here whatever the outcome: after a failed write the values are read from the
    // settings object, no longer from the list.
    std::vector<std::pair<QString, QString>> held = std::move(*m_held);
    m_held.reset();
    // Windows that close with unchanged layouts cause no file write: of three held values with one
    // changed, one is set and one sync follows.
    std::erase_if(held, [this](const auto& value) { return IsStored(value.first, value.second); });
    if (held.empty())
        return true;
    QDir().mkpath(QFileInfo(ToQString(m_fileName)).absolutePath());
    for (const auto& [settingsKey, text] : held)
        m_settings->setValue(settingsKey, text);
    return Sync();
}

// After a failed sync the settings object still answers with the unwritten value, so comparing
// alone would find it equal and skip the retry; m_writeFailed prevents that. A missing key equals
// no text, not even an empty one.
bool CProfile::IsStored(const QString& settingsKey, const QString& text) const {
    return !m_writeFailed && ReadStored(settingsKey) == text;
}

bool CProfile::Sync() {
    // sync() returns nothing, so success is read from status() directly afterwards.
    m_settings->sync();
    m_writeFailed = m_settings->status() != QSettings::NoError;
    return !m_writeFailed;
}

int CProfile::GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const {
    std::optional<QString> text = Read(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Surrounding blanks are allowed, but the rest must be a whole decimal number within the range
    // of int: " 12 " gives 12, while "12px" gives the default.
    int value = text->trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

std::string CProfile::GetProfileString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const {
    std::optional<QString> text = Read(section, key);
    return text ? FromQString(*text) : defaultValue;
}

std::optional<std::vector<BYTE>> CProfile::GetProfileBinary(const std::string& section,
                                                            const std::string& key) const {
    std::optional<QString> text = Read(section, key);
    if (!text)
        return std::nullopt;
    // The text is checked before decoding because fromHex skips characters that are not hex digits
    // instead of failing. "0AFF" gives the bytes 10 and 255, while "0AF" and "0AFG" give
    // std::nullopt. An empty text passes both checks and gives an empty array, not std::nullopt.
    const QByteArray digits = text->trimmed().toLatin1();
    if (digits.size() % 2 != 0)
        return std::nullopt;
    for (char c : digits) {
        // isxdigit is undefined for negative values other than EOF, and a plain char above 127 can
        // be negative, hence the cast.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(digits);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

bool CProfile::WriteProfileInt(const std::string& section, const std::string& key, int value) {
    return Write(section, key, QString::number(value));
}

bool CProfile::WriteProfileString(const std::string& section, const std::string& key,
                                  const std::string& value) {
    return Write(section, key, ToQString(value));
}

bool CProfile::WriteProfileBinary(const std::string& section, const std::string& key,
                                  const std::vector<BYTE>& value) {
    QByteArray bytes(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    // toHex writes two digits even for small bytes (10 becomes "0A"), which keeps the length even
    // as GetProfileBinary requires.
    return Write(section, key, QString::fromLatin1(bytes.toHex().toUpper()));
}
