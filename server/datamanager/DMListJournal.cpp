/*
 * Ties one list's change journal to the list file it builds on, with CDMJournal doing the record
 * keeping. At start, Replay works out the base of the file that was loaded, opens the journal
 * against it and feeds the records to the list; Tell then reports whatever was dropped. While
 * running, Append adds records, and a save of the list calls Seal before the file is replaced and
 * Reset after. Seal and Reset must get exactly the bytes that go into the file, because the next
 * start computes the base from the file's whole content.
 */
#include "server/datamanager/DMListJournal.h"

#include <cstring>
#include <optional>
#include <system_error>

#include "common/ProgramContext.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/Datablock.h"

namespace {

// Tell fills these three texts with the same values in the same order: journal name, number of
// records not taken, list file name, name of the kept copy.
constexpr const char* kDamagedKey = "lgMsgGeneral_Journal_Damaged";
constexpr const char* kOtherFileKey = "lgMsgGeneral_Journal_Other_File";
constexpr const char* kUnreadableKey = "lgMsgGeneral_Journal_Unreadable";

// The view borrows the block's memory, so it must not outlive the block or a resize. It spans the
// whole data length, whatever the block's read position is.
std::string_view BytesOf(const CDatablock& block) {
    return {reinterpret_cast<const char*>(block.GetData()), block.GetDataLength()};
}

// Gives the reason as it appears after the colon in Tell's log line. The switch has no default, so
// a compiler that checks enum switches can point out a new stop reason without a text.
const char* StopText(DMJournalStop stop) {
    switch (stop) {
        case DMJournalStop::CutShort:
            return "its last record is cut short (a crash during its write)";
        case DMJournalStop::Damaged:
            return "a record fails its check";
        case DMJournalStop::OtherBase:
            return "a record was written against another file";
        case DMJournalStop::Refused:
            return "a record does not read";
        case DMJournalStop::NotCommitted:
            return "its last records count on what a crash kept from the disk";
        case DMJournalStop::None:
            break;
    }
    // Reached for None, which Replay does not pass to Tell.
    return "";
}

}  // namespace

// The file name pointer and the names are kept without a copy, so both must live as long as this
// object; only the record description is owned.
CDMListJournal::CDMListJournal(CDMListServices& services, const char* fileName, const DMListFileNames& names,
                               std::string what)
    : m_services(services), m_fileName(fileName), m_names(names), m_what(std::move(what)) {}

// Computes the base the journal must have been written on. The folder and name depend on the
// source: Old lies in the backup folder, Setup and Current in the data folder. A source that
// matches none of them gives the base of empty content, which differs in meaning from the all-ones
// base used when a file was expected but cannot be read.
DMJournalBase CDMListJournal::LoadedBase(DMListSource source) const {
    QRV_TRY {
        std::filesystem::path path;
        if (source == DMListSource::Setup)
            path = m_services.GetDataFolder() / m_names.setupFile;
        else if (source == DMListSource::Current)
            path = m_services.GetDataFolder() / m_names.currentFile;
        else if (source == DMListSource::Old)
            path = m_services.GetBackupFolder() / m_names.oldFile;
        // Nothing loaded: the journal holds what was written against no file.
        if (path.empty())
            return CDMJournal::BaseOf({});
        std::optional<std::string> bytes = platform::ReadWholeFile(path);
        // A setup file is deleted once read; what was journalled on top of it is not replayed on
        // anything else.
        return bytes ? CDMJournal::BaseOf(*bytes) : DMJournalBase{0xFFFFFFFF, 0xFFFFFFFF};
    }
    QRV_CATCH("CDMListJournal::LoadedBase()")
}

// Opens the journal, replays it and reports the outcome. The two lambdas run inside Open: one
// hands a record to the list, the other sets a copy of the journal aside. The count returned
// stands even when Open fails, since those records have already been applied to the list.
DWORD CDMListJournal::Replay(DMListSource source, const std::function<bool(CDatablock& record)>& replay,
                             const CDMJournal::Accept& committed) {
    QRV_TRY {
        const std::filesystem::path path = m_services.GetDataFolder() / m_fileName;
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            m_services.CheckFilePermissions(path);
        auto accept = [&](std::string_view payload) {
            // Asks for one byte more than the payload and then sets the length to the payload
            // itself: for 12 bytes it allocates 13 and sets 12. An empty payload thus still asks
            // for a buffer of one byte.
            CDatablock block(static_cast<DWORD>(payload.size()) + 1);
            block.SetNewSize(static_cast<DWORD>(payload.size()));
            std::memcpy(block.GetData(), payload.data(), payload.size());
            // The callback reads from the block's position, which has to be the record's first
            // byte.
            block.SetPosition(0);
            // The record is whole (its CRC held): one that does not read is of a newer program.
            try {
                return replay(block);
            } catch (CQRVException* exception) {
                // The exception ends here as a plain refusal, so a record that throws and one for
                // which the callback returns false are handled alike, except that the throw also
                // logs its trace line. Other exception types are not caught here.
                m_services.WriteLog(std::string(m_fileName) +
                                    ": a record does not read: " + CQRVExceptionPtr(exception)->TraceLine());
                return false;
            }
        };
        std::string keptAs;
        auto keepAside = [&](std::string_view) {
            // The name is stored outside the lambda because Tell needs it after Open has returned.
            // An empty name means no copy was made, and the false result tells the journal so.
            keptAs = DMSetAsideRefusedFile(path, m_services).filename().string();
            return !keptAs.empty();
        };
        DMJournalDamage damage;
        std::string error;
        const bool opened =
            m_journal.Open(path, LoadedBase(source), accept, keepAside, damage, &error, committed);
        if (damage.stale != 0)
            m_services.WriteLog(std::string(m_fileName) + ": " + std::to_string(damage.stale) +
                                " record(s) dropped as stale: " + m_names.currentFile + " holds them.");
        if (damage.stop != DMJournalStop::None)
            Tell(damage, keptAs);
        if (!opened) {
            // Not fatal: the list keeps working, and later changes reach the disk through the list
            // file rather than the journal.
            m_services.WriteLog(std::string(m_fileName) + " cannot be opened (" + error +
                                "): the changes are saved with the list's file.");
        } else if (damage.taken != 0) {
            m_services.WriteLog(std::to_string(damage.taken) + " " + m_what + " taken from " + m_fileName +
                                ".");
        }
        return damage.taken;
    }
    QRV_CATCH("CDMListJournal::Replay()")
}

// Writes the log line for every stop and warns the operator only when whole records were lost. For
// example, 5 taken and 2 not taken with Damaged logs both counts and the kept copy's name, then
// warns with the figure 2. With CutShort the same counts go to the log alone. The early return
// also leaves just three stops for the choice of text, so the last branch means Damaged.
void CDMListJournal::Tell(const DMJournalDamage& damage, const std::string& keptAs) {
    QRV_TRY {
        const std::string kept = keptAs.empty() ? std::string("(not kept)") : keptAs;
        const bool ahead = damage.stop == DMJournalStop::NotCommitted;
        m_services.WriteLog(
            std::string(m_fileName) + " of " + m_names.currentFile + ": " + std::to_string(damage.taken) +
            " record(s) taken, " + std::to_string(damage.notTaken) +
            " record(s) not taken: " + StopText(damage.stop) +
            (ahead ? "; they are dropped." : "; the journal as it was is kept as " + kept + "."));
        // A record cut short, or written ahead of what a crash kept from the disk, was never told
        // to anyone: the log is enough.
        if (damage.stop == DMJournalStop::CutShort || ahead)
            return;
        const char* key = damage.stop == DMJournalStop::OtherBase ? kOtherFileKey
                          : damage.stop == DMJournalStop::Refused ? kUnreadableKey
                                                                  : kDamagedKey;
        m_services.WarnOperator(CProgramContext::Translate(
            key, std::string(m_fileName), static_cast<int>(damage.notTaken), m_names.currentFile, kept));
    }
    QRV_CATCH("CDMListJournal::Tell()")
}

// A false result tells the caller that this change is not in the journal and has to be saved
// another way. The failure has already been noted here, so the caller need not report it again.
bool CDMListJournal::Append(const CDatablock& block) {
    QRV_TRY {
        std::string error;
        if (m_journal.Append(BytesOf(block), &error))
            return true;
        m_services.NoteWriteFailure(std::string(m_fileName) + ": " + error,
                                    std::string(m_fileName) + " could not be written (" + error + ").");
        return false;
    }
    QRV_CATCH("CDMListJournal::Append()")
}

// Marks the journal with the base of the content about to be written, while its records are still
// there. If a crash comes after the file was replaced but before Reset, the next start finds the
// loaded file matching the seal and drops the records as stale instead of applying them twice.
void CDMListJournal::Seal(const CDatablock& block) {
    QRV_TRY {
        std::string error;
        // Without the seal a crash before the journal is emptied is told as damage at the next
        // start, nothing lost: the save goes on.
        if (!m_journal.Seal(CDMJournal::BaseOf(BytesOf(block)), &error))
            m_services.NoteWriteFailure(std::string(m_fileName) + ": " + error,
                                        std::string(m_fileName) + " could not be sealed (" + error + ").");
    }
    QRV_CATCH("CDMListJournal::Seal()")
}

// Empties the journal and puts it on the new file's base, so that later appends belong to that
// file. Call it only once the file is replaced: until then the records are the only copy on disk
// of the changes they hold. A failure is noted and not returned to the caller.
void CDMListJournal::Reset(const CDatablock& block) {
    QRV_TRY {
        std::string error;
        if (m_journal.Reset(CDMJournal::BaseOf(BytesOf(block)), &error))
            return;
        m_services.NoteWriteFailure(std::string(m_fileName) + ": " + error,
                                    std::string(m_fileName) + " could not be emptied (" + error + ").");
    }
    QRV_CATCH("CDMListJournal::Reset()")
}
