// CDecoderList: the decoder manager's list of the decoders it has heard (CDecoder), with the
// timebase and the synchronisation of their clocks, the ping boxes and the passings that
// decoders resent, held back until an operator restores them. The decoder manager hands it every
// decoded record of the ports and the UDP service and the decoder requests of its subscribers.
//
// The road of a passing (OnPassing): the decoder must be known (its first record of another kind
// made it), admitted (ContinueProcessing), its last stored passing id known, and its clock
// synchronised (by GPS or by the server); the passing then gets the decoder's key as its decoder
// number, its noise and the timebase offset that turns decoder time into time of day, goes
// through the passing-number check (gaps are asked for again), and is broadcast as a decoder
// passing, or held back when the decoder resent it.
//
// Timebase: one decoder's clock is the time base; every other decoder's offset is measured
// against it at each synchronisation cycle (OnSyncAt, OnTime, CheckSync), and the server's clock
// follows the timebase decoder (SetComputerClock, through the services, which set the computer's
// clock or else the program's own), so that what the server and its consoles stamp lies on the
// clock the passings are timed on. A timebase decoder on UTC moves it from its first measured
// answer on, not a cycle later, as its passings are on its clock from then on. The clock keeps
// the last difference when the timebase goes: the passings of the decoders left stay on it. The timebase
// decoder id, the UTC offset and the time-zone index (an entry of common/TimeZones.h, chosen by a console)
// are kept in section "Timebase" of "DecoderManager.ini" ("MACAddress", "Offset", "TimezoneIndex").
//
// A passing that cannot be timed yet (its decoder's last stored passing or its clock is not
// known) waits in the decoder's queue, its number not counted, and goes the whole road once both
// are known, so that a start without a console, a synchronisation reset or a slow data manager
// loses nothing; while passings wait, a warning tells how many. The timebase settings are
// written (CDecoderListServices::SaveSettings) whenever a console changes them, and after a start
// the saved timebase decoder becomes the timebase as soon as it is heard. When no timebase was
// saved and none has been chosen since the start, the first decoder that reports through a port
// becomes the timebase (and is saved so), so that a track with one decoder times at once without
// anyone choosing; a saved or chosen timebase, or one a console removed, is never replaced so.
// A decoder heard only through the UDP service is not taken: its clock could not be
// synchronised.
//
// A live passing whose number is below its decoder's last passing id starts a new numbering (the
// decoder's memory was cleared): the data manager is told (DM_DATA_DECODER_RENUMBERED) before
// the passing, so that it stores the new numbers instead of taking them for copies of the old.
//
// Held-back passings survive a stop or a crash: the table is kept in a file of the data folder
// (SetRestoredFile) and offered again after a start. A passing held back is appended to the file
// at once; the file is replaced atomically when passings leave it, and synced to the disk at each
// timer tick. Each decoder passing is, at every moment, in the passing file or in this file's
// offer, never in both: passings the operator restores are first written into the file as sent
// (durable before they go), then sent to the data manager, and leave the file once the data
// manager has answered that they are stored (DM_DATA_PASSINGS_STORED, asked right after they are
// sent); only then are the consoles told that the offer changed. Passings a crash left as sent
// are not offered again: the start sends them to the data manager once it runs, which stores
// what it does not hold and refuses a second copy of what it does (their decoder, number and
// time found in the passing file). A data manager that stops before it answered gets them again
// when it is back; one that answers that it could not store them gives them back to the offer.
// Passings the operator leaves out (DM_DISCARD_RESTORED_PASSINGS) leave the table and are kept by
// their place alone, so that the decoder sending them again after a start does not offer them
// again; the consoles hear of it once the file holds it (a file that cannot be written keeps them
// on offer). A decoder that numbers afresh is given a new numbering (its session id,
// CDecoder::GetNumbering): held-back passings are kept by decoder, numbering and number, so that
// two numberings' passings of one number are both offered and each is restored on its own.
//
// File: DWORD kRestoredFileVersion, DWORD count, then per passing DWORD decoder id, DWORD
// numbering, DWORD passing number, DWORD state (0 offered, 1 left out, its record then blank, 2
// sent to be stored), the passing record with its id (CBasePassing::PassingToMessage) and the
// CRC-32 of the entry's bytes before it. The second version had no CRC (and only states 0 and 1),
// the first neither numbering nor state; both are read and written anew. Whole entries after the
// count are the appends a crash kept from updating the count, and are read as well. The file is
// read as the data manager reads its journals: a plain file only (a link or anything else is set
// aside unopened), no larger than the most entries the table holds, each entry checked against
// its CRC and its key against the passing it holds (decoder id and number), a key held twice
// taken once; a file from which anything is dropped is kept as "<file>.refused" (or .refused1 and
// on) before it is written anew, and the operator is told how many entries were dropped.
//
// Numbers: a decoder's number (its override id, the top byte of its key, which a track's lines
// name) is given in the order decoders first report through a port: the first decoder connected
// is 1. A decoder heard only through the UDP service (a neighbour answering the scan) keeps
// number 0, its key its bare id, until it reports through a port, so that what answers on the
// network never moves the numbers of the decoders connected.
//
// Bounds: what decoders fill is bounded: at most kMaxDecoders numbered decoders (the override id
// is the top byte of a decoder key) and as many heard only on the network, kMaxPingBoxes ping
// boxes, kMaxRestoredPassings held-back passings and kMaxWaitingPassings passings waiting for
// their clock; records beyond them are dropped with one warning each time a bound is first met (a
// dropped waiting passing leaves a gap in the numbers, which is asked for again). Waiting passings
// beyond the bound are taken from the decoder with the most waiting, so that one decoder's flood
// costs no other decoder a passing. A decoder id wider than 24 bits is refused: the top byte of a
// key is the decoder's number, and the passing store tells decoders apart by the low 24 bits.
//
// Ownership: the decoder manager owns the list; the list owns its decoders, ping boxes and
// held-back passings; the services outlive it. Threads: the decoder manager's thread only.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"
#include "server/decoder/DecodedRecords.h"

class CDecoder;
class CDecoderListServices;
class CBasePassing;
class CIniFile;
class CKXBuffer;
class CMessage;
class CModifyPassing;
class CPingBox;

class CDecoderList {
public:
    static constexpr const char* kTimebaseSection = "Timebase";
    static constexpr size_t kMaxDecoders = 255;
    // Decoder ids have 24 bits: the top byte of a key is the decoder's number.
    static constexpr DWORD kMaxDecoderID = 0x00FFFFFF;
    static constexpr size_t kMaxPingBoxes = 1024;
    static constexpr size_t kMaxRestoredPassings = 100000;
    static constexpr size_t kMaxWaitingPassings = 100000;
    static constexpr DWORD kRestoredFileVersion = 3;
    // The numbering of the passings that a file of the first version holds: servers then gave
    // every decoder session 1.
    static constexpr DWORD kFirstFileNumbering = 1;
    // Checks between two reminders that passings wait for their clock.
    static constexpr int kWaitingWarnChecks = 10;
    // Checks without a record after which a decoder counts as lost.
    static constexpr int kSilentChecks = 5;
    // Checks between two ping-box rounds.
    static constexpr int kPingBoxChecks = 200;
    // The computer clock is never moved by more than a day.
    static constexpr INT64 kMaxClockStep = 86400000000LL;

    explicit CDecoderList(CDecoderListServices& owner);
    ~CDecoderList();

    CDecoderList(const CDecoderList&) = delete;
    CDecoderList& operator=(const CDecoderList&) = delete;

    // The timebase settings of "DecoderManager.ini".
    void ReadSettings(CIniFile& file);
    void WriteSettings(CIniFile& file) const;

    // The file of the held-back passings; the table it holds is offered again. Problems reading
    // it become warnings; nothing held back is dropped for them.
    void SetRestoredFile(const std::filesystem::path& path);
    // Writes the held-back passings when they changed since the last write.
    void SaveRestoredPassings();

    // Every timer tick: silent decoders become inactive (their port closes when no other decoder
    // uses it); every so often the ping boxes are asked for; waiting passings are counted in a
    // warning; the held-back passings are written when they changed.
    void CheckDecoders();
    // Before a network scan: decoders not on a port lose their availability until they report.
    void ResetAvailableDecoders();
    // Whether a timebase decoder that is on a port and active exists, so that a clock
    // synchronisation can run.
    bool HasUsableTimebase() const;

    // DWORD decoder count, each decoder with its synchronisation state, then the timebase.
    void AllDecodersToMessage(CKXBuffer& message) const;
    // DWORD count, then the ping-box records.
    void AllPingBoxesToMessage(CKXBuffer& message) const;
    // DWORD count, then the held-back passings by decoder id and passing number.
    void AllRestoredPassingsToMessage(CKXBuffer& message) const;

    // Subscriber requests: DM_DECODER_MODIFY, DM_DECODER_POWER_OFF, DM_DECODER_RESET,
    // DM_TIMEBASE, DM_PINGBOX_ASK, DM_DISPLAY_ASK, DM_DEC_DISPLAY. Never a reply.
    void ProcessMessage(CMessage& message);
    // DM_PORT_REMOVE: the decoders of that port become inactive and portless.
    void OnRemovePort(CMessage& message);
    // DM_RESTORED_PASSINGS_ALL: the reply with the held-back passings.
    std::unique_ptr<CMessage> OnAllRestoredPassings(CMessage& request);
    // DM_RESTORE_PASSINGS: the chosen held-back passings go out as decoder passings.
    void OnRestorePassings(CMessage& message);
    // DM_DISCARD_RESTORED_PASSINGS: the chosen held-back passings are left out for good.
    void OnDiscardRestoredPassings(CMessage& message);

    // Decoded records (port id and decoder id first).
    void OnPassing(CMessage& message);
    void OnStatus(CMessage& message);
    void OnData(CMessage& message);
    void OnResendPassings(CMessage& message);
    void OnTime(CMessage& message);
    void OnPingBox(CMessage& message);
    void OnDisplay(CMessage& message);
    // DM_THREAD_SYNC_AT from the UDP service.
    void OnSyncAt(CMessage& message);
    // The data manager's answer DM_DATA_LAST_PASSING_ID: the decoder's last stored passing and
    // the gaps of its numbering below it; the decoder is asked for what of them it holds.
    void OnGetLastPassingID(CMessage& message);
    // The data manager's answer DM_DATA_PASSINGS_STORED: the restored passings sent before the
    // question leave the file, or go back to the table when some could not be stored.
    void OnPassingsStored(CMessage& message);
    // DM_DATA_ASK_PASSINGS_AGAIN: the decoder is asked to send those passings again.
    void OnAskPassingsAgain(CMessage& message);
    // The data manager stopped: restored passings it has not answered for are sent again when it
    // is back (OnDataManagerFound).
    void OnDataManagerLost();
    // The data manager of this process runs: restored passings it has not stored for sure (a
    // crash's, or sent to one that stopped) are sent to it, with the question whether it has them.
    void OnDataManagerFound();
    // DM_DATA_PASSINGS_NOT_IN_RUN: a warning of the decoder with that key, with the number a
    // line of the track must name to count its passings.
    void OnPassingsNotInRun(CMessage& message);

    // Takes the decoder as timebase (0xFFFFFFFF: none) with the UTC offset (seconds) and the
    // time-zone index, and tells the subscribers.
    void SetTimebase(DWORD decoderId, int utcOffset, DWORD timeZoneIndex);
    // Every decoder unsynchronised until the next cycle, which is asked for at once.
    void ResetSync(const std::string& reason);

    CDecoder* FindDecoder(DWORD decoderId) const;
    const std::map<DWORD, std::unique_ptr<CDecoder>>& GetDecoders() const { return m_decoders; }
    CDecoder* GetTimebaseDecoder() const { return m_timebase; }
    DWORD GetTimebaseDecoderID() const { return m_timebaseDecoderId; }
    int GetUTCOffset() const { return m_utcOffset; }
    DWORD GetTimeZoneIndex() const { return m_timeZoneIndex; }
    QRVTIME GetSyncAt() const { return m_syncAt; }
    // The held-back passing of that numbering (CDecoder::GetNumbering), or null.
    const CBasePassing* FindPassing(DWORD decoderId, DWORD passingNumber, DWORD numbering) const;
    // Passings the operator left out, whose numbers are dropped when they come again.
    size_t GetLeftOutPassingCount() const { return m_leftOut.size(); }
    size_t GetRestoredPassingCount() const { return m_restoredCount; }
    // Restored passings whose storing the data manager has not confirmed yet.
    size_t GetUnconfirmedPassingCount() const { return m_unconfirmedCount; }
    // Passings that wait for their decoder's clock or last stored passing.
    size_t GetWaitingPassingCount() const { return m_waitingCount; }

private:
    CDecoder* AddDecoder(DWORD portId, DWORD decoderId);
    // Asks the port for the version of a decoder that is not known (kAllDecoders: every decoder
    // of the line).
    void AskVersion(DWORD portId, DWORD decoderId);
    bool ContinueProcessing(CDecoder& decoder, DWORD portId, CMessage& message);
    // Whether the decoder has reported through a port and so has its number (override id).
    bool IsNumbered(const CDecoder& decoder) const;
    // Gives the decoder the next number; false (with one warning) when every number is taken.
    bool NumberDecoder(CDecoder& decoder);
    void CheckSync(QRVTIME syncAt);
    void SetComputerClock(INT64 difference, QRVTIME computerTime, QRVTIME decoderTime, QRVTIME utcTime,
                          WORD flags, QRVTIME networkLag);
    void OnTimebase(CMessage& message);
    // OnTime without the waiting passings it may release.
    void OnTimeRecord(CMessage& message);
    void OnModifyDecoder(CMessage& message);
    // The time offset of a passing or ping box of `decoder`: the rule of the timebase.
    INT64 TimebaseOffset(const CDecoder& decoder, bool gpsSynchronised, QRVTIME utcTime) const;
    // Broadcasts DM_RESTORED_PASSINGS_ALL to every subscriber.
    void BroadcastRestoredPassings();
    // Whether the decoder's passings can be timed now.
    static bool CanTime(const CDecoder& decoder);
    // The road of a passing of a decoder that can be timed: number check, timebase, broadcast or
    // held back.
    void TimePassing(CDecoder& decoder, const CDecPassing& decoded);
    // The waiting passings of every decoder that can be timed now go their road, in order.
    void ReleaseWaitingPassings();
    // The first decoder heard on a port becomes the timebase when none was saved or chosen.
    void TakeFirstTimebase(CDecoder& decoder);
    // A held-back passing's place: its decoder, the numbering of its number, its number.
    struct HeldKey {
        DWORD decoderId = 0;
        DWORD numbering = 0;
        DWORD number = 0;
        auto operator<=>(const HeldKey&) const = default;
    };
    // A passing joined the table: appended to the file, or the file rewritten when it is behind.
    void AppendRestored(const HeldKey& key, const CBasePassing& passing);
    // The held-back passings a restore or discard request names, each once, in its order. A
    // request without numberings (an older console's) names each number's earliest numbering.
    // None for a damaged request, whose count its entries do not fill; `requested` takes the count.
    std::optional<std::vector<HeldKey>> ReadChosen(CMessage& message, DWORD* requested = nullptr) const;
    // The earliest numbering of the decoder that holds the number back; none: 0xFFFFFFFF.
    DWORD EarliestNumbering(DWORD decoderId, DWORD number) const;
    // Passings left the table or came back to it: the file is rewritten.
    void RestoredChanged();
    void LoadRestoredPassings();
    // Keeps the file as it was beside it ("<file>.refused", then .refused1 and on): moved when it is
    // no plain file, copied from `bytes` otherwise. The name kept, or empty when it could not be.
    std::string SetAsideRestoredFile(const std::string* bytes);
    // Whether the passing is held back or restored and not yet confirmed as stored.
    bool IsHeldOrUnconfirmed(const HeldKey& key) const;
    // The numbers of `gaps` that are neither held back nor left out nor on their way to be stored,
    // for the decoder's `numbering`.
    std::vector<std::pair<DWORD, DWORD>> LeaveOutKnown(
        DWORD decoderId, DWORD numbering, const std::vector<std::pair<DWORD, DWORD>>& gaps) const;
    // The unconfirmed passings of the first `count` restores go back to the table.
    void ReturnUnconfirmed(size_t count);
    // One warning the first time a bound is met.
    void WarnBound(bool& warned, const std::string& text);

    CDecoderListServices& m_owner;
    CDecoder* m_timebase = nullptr;
    int m_pingBoxCounter = 0;
    std::map<DWORD, std::unique_ptr<CDecoder>> m_decoders;
    std::map<std::string, std::unique_ptr<CPingBox>> m_pingBoxes;
    // Held-back passings by decoder id and then numbering and passing number, complete with their
    // timebase offset.
    std::map<DWORD, std::map<std::pair<DWORD, DWORD>, std::unique_ptr<CModifyPassing>>> m_restored;
    // What the operator left out: never held back again (bounded with the table).
    std::set<HeldKey> m_leftOut;
    size_t m_restoredCount = 0;
    // Restores the data manager has not answered for yet, oldest first; each is asked for with
    // its token.
    struct Unconfirmed {
        DWORD token;
        std::vector<std::pair<HeldKey, std::unique_ptr<CModifyPassing>>> passings;
        // Sent to the data manager that runs now (false: to send when one runs).
        bool sent = false;
    };
    std::deque<Unconfirmed> m_unconfirmed;
    // Sends a restore's passings to the data manager, and the question whether it stored them.
    void SendUnconfirmed(Unconfirmed& restore);
    size_t m_unconfirmedCount = 0;
    DWORD m_nextToken = 1;
    std::filesystem::path m_restoredFile;
    // The file does not hold what the table and the unconfirmed restores hold: rewritten at the
    // next change or tick.
    bool m_restoredDirty = false;
    // Entries the file holds while it is not dirty (its count).
    size_t m_restoredFileEntries = 0;
    // Appended since the last sync.
    bool m_restoredUnsynced = false;
    bool m_restoredFileWarned = false;
    // Passings that cannot be timed yet, by decoder id, in order of arrival.
    std::map<DWORD, std::deque<CDecPassing>> m_waiting;
    size_t m_waitingCount = 0;
    int m_waitingChecks = 0;
    bool m_waitingBoundWarned = false;
    DWORD m_timebaseDecoderId = 0xFFFFFFFF;
    // A timebase was saved, chosen or taken since the start: the first decoder is not taken.
    bool m_timebaseSettled = false;
    int m_utcOffset = 0;
    DWORD m_timeZoneIndex = 0xFFFFFFFF;
    QRVTIME m_syncAt;
    // The decoders that reported through a port, in the order they were numbered.
    std::set<DWORD> m_numbered;
    bool m_decodersBoundWarned = false;
    bool m_networkBoundWarned = false;
    bool m_wideIdWarned = false;
    bool m_pingBoxesBoundWarned = false;
    bool m_restoredBoundWarned = false;
};
