/*
 * Moves the records of one track between three places: the client's mirror, a list of plain
 * entries open to editing, and an XML file. ReadFromTrack or ImportFromFile fills the list,
 * callers edit the entries through the pointers they are given, and SaveToTrack or ExportToFile
 * carries the result out. Initialize and SetTrack have to come before the two track calls, which
 * do nothing when the client or the track is missing. The class name is the key that ties an entry
 * to a record or to a line of a file. The ids kept in m_readIDs link reading to saving, because
 * they decide which records a save may delete.
 */
#include "console/setup/TrackRecords.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "console/launch/LauncherServices.h"
#include "datamodel/Track.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

constexpr const char* kRoot = "TRACKRECORDS";
constexpr const char* kRecord = "RECORD";

}  // namespace

CTrackRecords::CTrackRecords(Clock clock) : m_clock(std::move(clock)) {
    // An empty std::function throws when called, so the fallback has to be in place before
    // TrackRecordGetNew first asks for the date.
    if (!m_clock)
        m_clock = [] { return GetQRVTimeOfDay(); };
}

CTrackRecords::~CTrackRecords() = default;

void CTrackRecords::Initialize(CRMComm* client) {
    m_client = client;
}

void CTrackRecords::SetTrack(DWORD trackID) {
    m_trackID = trackID;
}

// The pointer stays valid while entries are added or sorted, because the vector holds owning
// pointers and only those move. It ends with TrackRecordDelete of that entry or ClearTrackRecords.
CTrackRecordEntry* CTrackRecords::TrackRecordGetAt(int index) const {
    // The test is made on the signed index: after the cast, -1 would be a huge position.
    if (index < 0 || index >= TrackRecordsGetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

// Leaves the list unsorted, so the new entry is the last one; the dialog counts on that when it
// selects row count - 1.
CTrackRecordEntry* CTrackRecords::TrackRecordGetNew() {
    QRV_TRY {
        auto entry = std::make_unique<CTrackRecordEntry>();
        entry->date = m_clock();
        m_entries.push_back(std::move(entry));
        return m_entries.back().get();
    }
    QRV_CATCH("CTrackRecords::TrackRecordGetNew()")
}

// Compares addresses, not contents, so of two entries with the same class only the one passed
// goes. Null matches no entry. Afterwards the caller's pointer is dangling.
void CTrackRecords::TrackRecordDelete(const CTrackRecordEntry* entry) {
    QRV_TRY {
        auto found =
            std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const std::unique_ptr<CTrackRecordEntry>& held) { return held.get() == entry; });
        if (found != m_entries.end())
            m_entries.erase(found);
    }
    QRV_CATCH("CTrackRecords::TrackRecordDelete()")
}

// An empty name is compared like any other, so "" finds an entry that has not been given a class
// yet.
CTrackRecordEntry* CTrackRecords::TrackRecordFind(const std::string& className) const {
    for (const auto& entry : m_entries)
        if (entry->className == className)
            return entry.get();
    return nullptr;
}

bool CTrackRecords::TrackRecordInList(const std::string& className) const {
    return TrackRecordFind(className) != nullptr;
}

void CTrackRecords::ClearTrackRecords() {
    // m_readIDs is kept on purpose of the save: clearing and then saving removes the records that
    // were read from the track.
    m_entries.clear();
}

// Adds to the entries and to the ids without emptying either, so it is meant to run once per
// working copy; a second call would list the same records twice.
void CTrackRecords::ReadFromTrack() {
    QRV_TRY {
        CTrack* track = m_client != nullptr ? m_client->TrackFind(m_trackID) : nullptr;
        if (track == nullptr)
            return;
        for (const CBaseTrackRecord* record : track->GetTrackRecords().GetItems()) {
            auto entry = std::make_unique<CTrackRecordEntry>();
            entry->className = record->GetClass();
            entry->comment = record->GetComment();
            entry->lapTime = record->GetLapTime();
            entry->date = record->GetDate();
            m_entries.push_back(std::move(entry));
            // The id goes into a separate list and not into the entry, so it survives when the
            // operator deletes or renames the entry.
            m_readIDs.push_back(record->GetID());
        }
        SortTrackRecords();
    }
    QRV_CATCH("CTrackRecords::ReadFromTrack()")
}

void CTrackRecords::SaveToTrack() {
    QRV_TRY {
        CTrack* track = m_client != nullptr ? m_client->TrackFind(m_trackID) : nullptr;
        if (track == nullptr)
            return;
        for (const auto& entry : m_entries) {
            // A renamed entry finds no record under its new class and becomes a new record.
            // Example: record 7 of class "A" is renamed "B"; "B" is created here, and the last
            // loop deletes 7 because no entry is called "A" any more.
            const CBaseTrackRecord* record = track->TrackRecordFind(entry->className);
            CModifyTrackRecord* copy = record != nullptr
                                           ? m_client->TrackRecordGetModify(m_trackID, record->GetID())
                                           : m_client->TrackRecordGetNew(m_trackID);
            // Without an editable copy this entry is passed over and the others are still written.
            if (copy == nullptr)
                continue;
            copy->SetClass(entry->className);
            copy->SetComment(entry->comment);
            copy->SetLapTime(entry->lapTime);
            copy->SetDate(entry->date);
        }
        m_client->Synchronize();
        // Only what this copy read can have been removed by the operator: a record another
        // console added meanwhile is not in the list because nobody here ever saw it.
        for (DWORD id : m_readIDs) {
            // Looked up afresh by id, since the record may have left the mirror after it was read.
            // The class tested is the one the record has now, not the one it had then.
            const CBaseTrackRecord* record = track->TrackRecordFind(id);
            if (record != nullptr && !TrackRecordInList(record->GetClass()))
                m_client->TrackRecordDelete(m_trackID, id);
        }
    }
    QRV_CATCH("CTrackRecords::SaveToTrack()")
}

void CTrackRecords::SortTrackRecords() {
    QRV_TRY {
        std::sort(
            m_entries.begin(), m_entries.end(),
            [](const std::unique_ptr<CTrackRecordEntry>& a, const std::unique_ptr<CTrackRecordEntry>& b) {
                // Byte order puts ASCII capitals before small letters: "Z1" comes before "a1".
                return std::strcmp(a->className.c_str(), b->className.c_str()) < 0;
            });
    }
    QRV_CATCH("CTrackRecords::SortTrackRecords()")
}

// Never fails: text without a leading number gives 0. Example: " -5x" skips the blank, takes the
// sign, reads 5, stops at "x" and returns -5.
QRVTIME CTrackRecords::ReadDate(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                text[at] == '\v' || text[at] == '\f'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Unsigned arithmetic wraps where a signed reading would overflow.
    std::uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    // Negating modulo 2^64 and casting back gives the signed value. The same wrap restores a date
    // of -1, which is exported as 18446744073709551615.
    if (negative)
        value = 0 - value;
    return static_cast<QRVTIME>(value);
}

std::string CTrackRecords::ExportText() const {
    QRV_TRY {
        CXmlDocument document;
        document.ElementAdd(kRoot);
        document.LevelDown();
        for (const auto& entry : m_entries) {
            document.ElementAdd(kRecord);
            document.AttributeSet("class", entry->className);
            document.AttributeSet("comment", entry->comment);
            // The lap time is written with three decimals, so its microseconds below a millisecond
            // are lost in the file, while the date keeps all its digits.
            document.AttributeSet("laptime", TimeToString(entry->lapTime, false, 3));
            document.AttributeSet("date", std::to_string(static_cast<std::uint64_t>(entry->date)));
        }
        return document.DocumentGet();
    }
    QRV_CATCH("CTrackRecords::ExportText()")
}

// Appends to the caller's vectors, so they should be passed in empty. A root without any record is
// a valid file with no entries and returns true.
bool CTrackRecords::ParseFileText(const std::string& text, std::vector<CTrackRecordEntry>& entries,
                                  std::vector<std::string>* lapTimeTexts) {
    QRV_TRY {
        CXmlDocument document;
        if (!document.DocumentParse(text) || !document.DocumentIsValid())
            return false;
        if (!document.ElementFind(kRoot))
            return false;
        document.LevelDown();
        while (document.ElementFind(kRecord)) {
            CTrackRecordEntry entry;
            entry.className = document.AttributeGet("class");
            entry.comment = document.AttributeGet("comment");
            const std::string lapTime = document.AttributeGet("laptime");
            entry.lapTime = StringToTime(lapTime);
            entry.date = ReadDate(document.AttributeGet("date"));
            entries.push_back(std::move(entry));
            // Filled in step with `entries`, so the same index gives the entry and its lap time as
            // the file spelled it.
            if (lapTimeTexts != nullptr)
                lapTimeTexts->push_back(lapTime);
        }
        return true;
    }
    QRV_CATCH("CTrackRecords::ParseFileText()")
}

CTrackRecords::FileOutcome CTrackRecords::ImportFromFile(const std::filesystem::path& path,
                                                         CLauncherPrompter& prompter) {
    QRV_TRY {
        // Only a regular file, and opened without waiting: a FIFO or a device chosen in the file
        // dialog would otherwise hold the user-interface thread until someone wrote to it.
        std::string text;
        std::error_code error;
        switch (platform::ReadRegularFile(path, kMaxFileSize, text, &error)) {
            case platform::ReadFileResult::kRead:
                break;
            case platform::ReadFileResult::kNotRegularFile:
                return {FileResult::Unreadable, "not a regular file"};
            case platform::ReadFileResult::kTooLarge:
                return {FileResult::TooLarge, {}};
            case platform::ReadFileResult::kCannotOpen:
            case platform::ReadFileResult::kCannotRead:
                return {FileResult::Unreadable, error.message()};
        }
        if (text.empty())
            return {FileResult::Empty, {}};

        std::vector<CTrackRecordEntry> read;
        std::vector<std::string> lapTimeTexts;
        if (!ParseFileText(text, read, &lapTimeTexts))
            return {FileResult::Damaged, {}};

        for (size_t i = 0; i < read.size(); ++i) {
            // The search includes entries added earlier in this loop. When a file names a class
            // twice, the second one therefore finds the first and the operator is asked about it.
            CTrackRecordEntry* target = TrackRecordFind(read[i].className);
            if (target != nullptr) {
                // Shows the time held now beside the file's own text for the new one, so the
                // operator sees what the file says and not its parsed reading.
                const std::string question =
                    CProgramContext::Translate("lgMsgGeneral_Overwrite_Record", read[i].className,
                                               TimeToString(target->lapTime, false, 3), lapTimeTexts[i]);
                if (!prompter.AskYesNo(CProgramContext::Translate("lgTitle_Overwrite_Record"), question,
                                       false))
                    continue;
            } else {
                // The entry is created empty and then filled by the same assignment that
                // overwrites an existing one. Overwriting copies into the object, so pointers to
                // it stay good.
                m_entries.push_back(std::make_unique<CTrackRecordEntry>());
                target = m_entries.back().get();
            }
            *target = read[i];
        }
        SortTrackRecords();
        return {};
    }
    QRV_CATCH("CTrackRecords::ImportFromFile()")
}

CTrackRecords::FileOutcome CTrackRecords::ExportToFile(const std::filesystem::path& path) const {
    QRV_TRY {
        std::string error;
        if (!platform::ReplaceFileAtomically(path, ExportText(), &error))
            return {FileResult::NotWritten, error};
        return {};
    }
    QRV_CATCH("CTrackRecords::ExportToFile()")
}
