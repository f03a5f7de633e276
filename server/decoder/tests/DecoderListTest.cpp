// The decoder list and its decoders driven record by record, with the decoder manager replaced by
// a recorder: what they broadcast, warn, send to decoders and to the data manager, and how they
// would move the computer's clock.
#include "server/decoder/DecoderList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include "common/IniFile.h"
#include "datamodel/BasePassing.h"

#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/Files.h"
#include "platform/tests/TempFolder.h"
#include "server/decoder/DecodedRecords.h"
#include "server/decoder/Decoder.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderTones.h"
#include "server/decoder/DecoderWebPages.h"
#include "server/decoder/tests/DecoderManagerTestSupport.h"

namespace decoder_list_test {

using decodertest::Bytes;
using managertest::Broadcast;
using managertest::RecordingListOwner;

constexpr DWORD kDecoder = 0x0012AB;
constexpr DWORD kOther = 0x0034CD;
constexpr DWORD kPort = 3;
constexpr DWORD kKey = 0x010012AB;  // the first decoder: override id 1
constexpr QRVTIME kSyncAt = 1700000000000000LL;
constexpr QRVTIME kClock = 5000000000LL;
const std::string kPrefix = "Decoder (1, 02-5A-3C-00-12-AB): ";

// A decoded record: code, port id, decoder id, then the caller's fields.
class Record {
public:
    Record(WORD code, DWORD portId, DWORD decoderId) : m_message(std::make_unique<CMessage>(code, 0, 0, 0)) {
        *m_message << portId << decoderId;
    }
    template <class T>
    Record& operator<<(const T& value) {
        *m_message << value;
        return *this;
    }
    CMessage& Get() {
        m_message->Reset();
        return *m_message;
    }

private:
    std::unique_ptr<CMessage> m_message;
};

Record Version(DWORD portId, DWORD decoderId, WORD build = 120, const std::string& name = "ZEVrc") {
    Record record(DM_DEC_VERSION, portId, decoderId);
    record << 7 << name << std::string("2.4") << DWORD(9) << QRVTIME(11) << build << DWORD(1) << DWORD(0);
    return record;
}

Record VersionWithoutOptions(DWORD portId, DWORD decoderId) {
    Record record(DM_DEC_VERSION, portId, decoderId);
    record << 7 << std::string("ZEVrc") << std::string("2.4") << DWORD(9) << QRVTIME(11) << WORD(120)
           << DWORD(0) << DWORD(0);
    return record;
}

Record PassingsInfo(DWORD decoderId, DWORD sessionKey, DWORD sessionId, DWORD first, DWORD last) {
    Record record(DM_DEC_PASSINGS_INFO, kPort, decoderId);
    record << sessionKey << sessionId << first << last;
    return record;
}

Record Passing(DWORD decoderId, DWORD number, QRVTIME clock, WORD flags = 0, QRVTIME utc = 0,
               DWORD transponder = 4711, DWORD portId = kPort) {
    Record record(DM_DEC_PASSING, portId, decoderId);
    record << number << BYTE(0) << transponder << clock << utc << WORD(3) << WORD(90) << flags << DWORD(0);
    return record;
}

Record Time(DWORD decoderId, QRVTIME requestId, QRVTIME clock, QRVTIME utc = 0, WORD flags = 0) {
    Record record(DM_DEC_GET_TIME, kUDPServicePortID, decoderId);
    record << requestId << clock << utc << flags << QRVTIME(250);
    return record;
}

Record Status(DWORD decoderId, WORD noise, BYTE gps, BYTE ping = 0) {
    Record record(DM_DEC_STATUS, kPort, decoderId);
    record << noise << gps << BYTE(20) << BYTE(1) << BYTE(120) << BYTE(5) << ping;
    return record;
}

// The passings of a DM_PASSINGS_ADD body or of a DM_RESTORED_PASSINGS_ALL body (`withRun`).
std::vector<CBasePassing> Passings(const Bytes& body, bool withRun = true) {
    CMessage message(0, 0, 0, 0);
    message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
    message.Reset();
    DWORD run = 0;
    DWORD count = 0;
    if (withRun)
        message >> run;
    message >> count;
    std::vector<CBasePassing> passings;
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0;
        message >> id;
        passings.emplace_back(id);
        passings.back().MessageToPassing(message);
    }
    return passings;
}

std::string ReadText(const std::filesystem::path& path) {
    return platform::ReadWholeFile(path).value_or(std::string());
}

// Answers the data manager's last question whether the restored passings are stored.
void AnswerStored(CDecoderList& list, RecordingListOwner& owner, int stored) {
    ASSERT_FALSE(owner.toDataManager.empty());
    ASSERT_EQ(owner.toDataManager.back().code, DM_DATA_PASSINGS_STORED);
    ASSERT_EQ(owner.toDataManager.back().body.size(), sizeof(DWORD));
    CMessage answer(DM_DATA_PASSINGS_STORED, 0, 0, 0);
    answer.WriteBytes(owner.toDataManager.back().body.data(), sizeof(DWORD));
    answer << stored;
    answer.Reset();
    list.OnPassingsStored(answer);
}

// The list on the file, its decoder known and synchronised, holding back its resent passings 1-3.
void HoldThreeResent(CDecoderList& list, const std::filesystem::path& file) {
    list.SetRestoredFile(file);
    list.OnData(Version(kPort, kDecoder).Get());
    list.OnData(PassingsInfo(kDecoder, 0xBEEF, 1, 1, 0).Get());
    list.OnStatus(Status(kDecoder, 1, 3).Get());
    for (DWORD number : {1u, 2u, 3u})
        list.OnPassing(Passing(kDecoder, number, kClock + number, 0x12, kClock + number).Get());
}

// The passings a list that starts on the file offers: what a crash leaves.
size_t OfferedAfterACrash(const std::filesystem::path& file) {
    RecordingListOwner owner;
    CDecoderList next(owner);
    next.SetRestoredFile(file);
    return next.GetRestoredPassingCount();
}

std::vector<const Broadcast*> OfCode(const std::vector<Broadcast>& all, WORD code) {
    std::vector<const Broadcast*> found;
    for (const Broadcast& broadcast : all)
        if (broadcast.code == code)
            found.push_back(&broadcast);
    return found;
}

class DecoderListTest : public ::testing::Test {
protected:
    // The decoder is heard on its port, knows its passings (a foreign session) and is
    // synchronised as the timebase with the UTC offset.
    void ReadyTimebase(int utcOffset = 0) {
        m_list.OnData(Version(kPort, kDecoder).Get());
        m_list.OnData(PassingsInfo(kDecoder, 0xBEEF, 1, 1, 0).Get());
        m_list.SetTimebase(kDecoder, utcOffset, 15);
        SyncCycle(kSyncAt, kClock);
        m_owner.TakeBroadcasts();
        m_owner.TakeCommands();
        m_owner.TakeWarnings();
    }
    // A console chose another decoder, one not heard yet, as the timebase: the decoders of a test
    // about something else are not taken as it.
    void TimebaseElsewhere() {
        m_list.SetTimebase(0x999999, 0, 0xFFFFFFFF);
        m_owner.TakeBroadcasts();
    }
    // Passings kDecoder resent from its memory: held back.
    void HoldResent(std::initializer_list<DWORD> numbers) {
        for (DWORD number : numbers)
            m_list.OnPassing(Passing(kDecoder, number, kClock + number, 0x02, 0, 4700 + number).Get());
    }
    void Restore(std::initializer_list<DWORD> numbers) {
        CMessage request(DM_RESTORE_PASSINGS, 0, 0, 0);
        request << static_cast<DWORD>(numbers.size());
        for (DWORD number : numbers)
            request << kDecoder << number;
        request.Reset();
        m_list.OnRestorePassings(request);
    }
    void SyncCycle(QRVTIME syncAt, QRVTIME clock, DWORD decoderId = kDecoder) {
        CMessage at(DM_THREAD_SYNC_AT, 0, 0, 0);
        at << syncAt;
        at.Reset();
        m_list.OnSyncAt(at);
        m_list.OnTime(Time(decoderId, syncAt, clock).Get());
    }

    RecordingListOwner m_owner;
    CDecoderList m_list{m_owner};
};

TEST_F(DecoderListTest, ANewDecoderIsAskedAndItsPassingsWaitForItsPassingInfoAndItsClock) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Config");
    std::ofstream(folder.Path() / "Config" / "DecoderTones.dat", std::ios::binary) << "T60 4A1 4A2 ";
    CDecoderTones tones(folder.Path());
    ASSERT_TRUE(tones.Read());
    m_owner.tones = &tones;

    // A status of a line whose decoder number has no id yet asks every decoder of the line.
    m_list.OnStatus(Status(kAllDecoders, 10, 0).Get());
    EXPECT_EQ(
        m_owner.TakeCommands(),
        (std::vector<Broadcast>{
            {DM_DEC_VERSION, decodertest::Concat({decodertest::Le(kPort), decodertest::Le(kAllDecoders)})}}));
    // So does the first passing of such a line, which the line keeps until the answer.
    m_list.OnPassing(Passing(kAllDecoders, 0, kClock).Get());
    EXPECT_EQ(
        m_owner.TakeCommands(),
        (std::vector<Broadcast>{
            {DM_DEC_VERSION, decodertest::Concat({decodertest::Le(kPort), decodertest::Le(kAllDecoders)})}}));
    // A status of an unknown decoder asks for its version; the version reply makes it.
    m_list.OnStatus(Status(kDecoder, 10, 0).Get());
    EXPECT_EQ(m_owner.TakeCommands(),
              (std::vector<Broadcast>{{DM_DEC_VERSION, decodertest::Concat({decodertest::Le(kPort),
                                                                            decodertest::Le(kDecoder)})}}));
    EXPECT_TRUE(m_owner.TakeBroadcasts().empty());
    // No timebase was saved or chosen: the first decoder on a port is it, taken before it counts
    // as connected.
    m_list.OnData(Version(kPort, kDecoder).Get());
    CDecoder* decoder = m_list.FindDecoder(kDecoder);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetKey(), kKey);
    EXPECT_TRUE(decoder->GetActive());
    EXPECT_EQ(m_list.GetTimebaseDecoder(), decoder);
    EXPECT_EQ(m_owner.settingsSaved, 1);
    EXPECT_EQ(m_owner.synchronizations, 2);
    EXPECT_EQ(m_owner.TakeCommandCodes(),
              (std::vector<WORD>{DM_DEC_VERSION, DM_DEC_NET_SETTINGS, DM_DEC_NET_SETTINGS_V2,
                                 DM_DEC_TIMING_SETTINGS, DM_DEC_PASSINGS_INFO, DM_DEC_DISPLAY_TEXT}));
    EXPECT_EQ(m_owner.TakeBroadcastCodes().front(), DM_DECODER_ADD);
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{
                  kPrefix + "Enabled as timebase.", "Sync reset because of change of timebase",
                  kPrefix + "on port 3, connected.", kPrefix + "ZEVrc (v2.4, build 120, gps)"}));

    // Until the data manager tells the last passing it stored, and until the clock is known,
    // passings wait uncounted, in order.
    m_list.OnPassing(Passing(kDecoder, 7, kClock).Get());
    EXPECT_EQ(decoder->GetLastPassingID(), CDecoder::kNone);
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{
                  kPrefix + "passings wait until the decoder's clock and last stored passing are known."}));
    m_list.OnData(PassingsInfo(kDecoder, m_owner.sessionKey, 4, 1, 9).Get());
    ASSERT_EQ(m_owner.toDataManager.size(), 1u);
    EXPECT_EQ(m_owner.toDataManager[0],
              (Broadcast{DM_DATA_LAST_PASSING_ID,
                         decodertest::Concat(
                             {decodertest::Le(kDecoder), decodertest::Le(0), decodertest::Le(DWORD(4))})}));
    CMessage last(DM_DATA_LAST_PASSING_ID, 0, 0, 0);
    last << kDecoder << 6;
    last.Reset();
    m_list.OnGetLastPassingID(last);
    EXPECT_TRUE(decoder->GetPassingInfoKnown());
    // The tune starts; each beep the decoder reports brings the next tone.
    EXPECT_EQ(m_owner.TakeCommandCodes(), (std::vector<WORD>{DM_DEC_BEEP}));
    m_list.OnData(Record(DM_DEC_BEEP, kPort, kDecoder).Get());
    m_list.OnData(Record(DM_DEC_BEEP, kPort, kDecoder).Get());
    EXPECT_EQ(m_owner.TakeCommandCodes(), (std::vector<WORD>{DM_DEC_BEEP}));

    // Known but unsynchronised: still waiting, however many checks pass; the operator is
    // reminded how many wait.
    m_list.OnPassing(Passing(kDecoder, 8, kClock + 5000000).Get());
    for (int check = 0; check < CDecoderList::kWaitingWarnChecks; ++check) {
        m_list.CheckDecoders();
        m_list.OnData(Record(DM_DEC_BEEP, kPort, kDecoder).Get());
    }
    EXPECT_EQ(decoder->GetLastPassingID(), 6u);
    EXPECT_EQ(m_list.GetWaitingPassingCount(), 2u);
    EXPECT_TRUE(OfCode(m_owner.TakeBroadcasts(), DM_PASSINGS_ADD).empty());
    EXPECT_EQ(m_owner.TakeWarnings().back(),
              kPrefix + "2 passings wait until the decoder's clock and last stored passing are known.");
    m_owner.TakeCommands();
    // The pending restore of 7 to 9 waits for the clock too: synchronising sends it, and the
    // waiting passings go their road in order, with no gap seen. A console's time zone for the
    // timebase changes no synchronisation.
    m_list.SetTimebase(kDecoder, 0, 15);
    EXPECT_EQ(m_owner.settingsSaved, 2);
    EXPECT_TRUE(m_owner.TakeWarnings().empty());
    m_owner.TakeBroadcasts();
    SyncCycle(kSyncAt, kClock);
    EXPECT_EQ(decoder->GetOffset(), kSyncAt - kClock);
    std::vector<Broadcast> commands = m_owner.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, DM_DEC_RESEND_PASSINGS);
    EXPECT_EQ(commands[0].body, decodertest::Concat({decodertest::Le(kPort), decodertest::Le(kDecoder),
                                                     decodertest::Le(DWORD(7)), decodertest::Le(DWORD(9))}));
    std::vector<std::string> warnings = m_owner.TakeWarnings();
    EXPECT_EQ(warnings, (std::vector<std::string>{warnings.front(), kPrefix + "trying to recover passing 7-9",
                                                  kPrefix + "2 waiting passings timed."}));
    const std::vector<Broadcast> broadcasts = m_owner.TakeBroadcasts();
    std::vector<const Broadcast*> released = OfCode(broadcasts, DM_PASSINGS_ADD);
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(Passings(released[0]->body)[0].GetDecoderPassingNr(), 7u);
    EXPECT_EQ(Passings(released[1]->body)[0].GetDecoderPassingNr(), 8u);
    EXPECT_EQ(Passings(released[1]->body)[0].GetTimeOfDay(), kSyncAt + 5000000);
    EXPECT_EQ(decoder->GetLastPassingID(), 8u);
    EXPECT_EQ(m_list.GetWaitingPassingCount(), 0u);

    // Synchronised: the passing goes out with the decoder's key and the timebase offset.
    m_list.OnPassing(Passing(kDecoder, 9, kClock + 5000000).Get());
    std::vector<Broadcast> sent = m_owner.TakeBroadcasts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, DM_PASSINGS_ADD);
    std::vector<CBasePassing> passings = Passings(sent[0].body);
    ASSERT_EQ(passings.size(), 1u);
    EXPECT_EQ(passings[0].GetDecoderID(), kKey);
    EXPECT_EQ(passings[0].GetTimebaseOffset(), kSyncAt - kClock);
    EXPECT_EQ(passings[0].GetTimeOfDay(), kSyncAt + 5000000);
    EXPECT_EQ(passings[0].GetNoise(), 0);
}

// A decoder without a session is either new to this server (its start) or one that lost its
// power since it was known: only the second is a failure.
TEST_F(DecoderListTest, TheTimebaseWithoutASessionIsCalledNewFirstAndAPowerFailureLater) {
    m_list.OnData(Version(kPort, kDecoder).Get());
    m_owner.TakeWarnings();
    const auto syncWarnings = [&] {
        std::vector<std::string> found;
        for (const std::string& warning : m_owner.TakeWarnings())
            if (warning.rfind("Sync reset", 0) == 0)
                found.push_back(warning);
        return found;
    };
    m_list.OnData(PassingsInfo(kDecoder, m_owner.sessionKey, 0, 1, 0).Get());
    EXPECT_EQ(syncWarnings(),
              (std::vector<std::string>{"Sync reset because of the timebase's first session."}));
    CMessage last(DM_DATA_LAST_PASSING_ID, 0, 0, 0);
    last << kDecoder << 0;
    last.Reset();
    m_list.OnGetLastPassingID(last);
    m_list.OnData(PassingsInfo(kDecoder, m_owner.sessionKey, 0, 1, 0).Get());
    EXPECT_EQ(syncWarnings(), (std::vector<std::string>{"Sync reset because of timebase power failure."}));
}

TEST_F(DecoderListTest, AGapIsAskedForAgainAndResentPassingsWaitForTheOperator) {
    ReadyTimebase();
    m_list.OnData(Version(kPort, kOther).Get());
    m_list.OnData(PassingsInfo(kOther, 0xBEEF, 1, 1, 0).Get());
    m_list.OnTime(Time(kOther, kSyncAt, kClock + 7).Get());
    m_owner.TakeCommands();
    m_owner.TakeWarnings();

    m_list.OnPassing(Passing(kDecoder, 10, kClock).Get());
    m_list.OnPassing(Passing(kDecoder, 14, kClock + 1).Get());
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{kPrefix + "passing with IDs 11 - 13 missed.",
                                        kPrefix + "trying to recover passing 11-13"}));
    std::vector<Broadcast> commands = m_owner.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].body,
              decodertest::Concat({decodertest::Le(kPort), decodertest::Le(kDecoder),
                                   decodertest::Le(DWORD(11)), decodertest::Le(DWORD(13))}));
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetRestoreTotal(), 3u);
    EXPECT_EQ(OfCode(m_owner.TakeBroadcasts(), DM_PASSINGS_ADD).size(), 2u);

    // Resent passings are held, once each, and do not move the passing count back.
    for (DWORD number : {12u, 12u, 11u})
        m_list.OnPassing(Passing(kDecoder, number, kClock - 3, 0x02).Get());
    m_list.OnPassing(Passing(kOther, 3, kClock, 0x02).Get());
    EXPECT_TRUE(OfCode(m_owner.TakeBroadcasts(), DM_PASSINGS_ADD).empty());
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetLastPassingID(), 14u);
    EXPECT_EQ(m_list.GetRestoredPassingCount(), 3u);

    // The decoder's resend record tells everyone what is held back, by decoder and number.
    Record resend(DM_DEC_RESEND_PASSINGS, kPort, kDecoder);
    resend << DWORD(11) << DWORD(13);
    m_list.OnResendPassings(resend.Get());
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{kPrefix + "recovered passings 11-13"}));
    std::vector<Broadcast> held = m_owner.TakeBroadcasts();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].code, DM_RESTORED_PASSINGS_ALL);
    std::vector<CBasePassing> heldPassings = Passings(held[0].body, false);
    ASSERT_EQ(heldPassings.size(), 3u);
    EXPECT_EQ(heldPassings[0].GetDecoderPassingNr(), 11u);
    EXPECT_EQ(heldPassings[1].GetDecoderPassingNr(), 12u);
    EXPECT_EQ(heldPassings[2].GetDecoderID(), 0x02000000u | kOther);

    // The operator restores 12 (named twice) and a passing that is not held: one goes out, and
    // the warning counts what was restored, beside what the request named.
    CMessage request(DM_RESTORE_PASSINGS, 0, 0, 0);
    request << DWORD(3) << kDecoder << DWORD(12) << kDecoder << DWORD(12) << kDecoder << DWORD(99);
    request.Reset();
    m_list.OnRestorePassings(request);
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{"Manually restored passings: 1 (3 asked for)"}));
    std::vector<Broadcast> restored = m_owner.TakeBroadcasts();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].code, DM_PASSINGS_ADD);
    std::vector<CBasePassing> out = Passings(restored[0].body);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].GetDecoderPassingNr(), 12u);
    // It keeps the offset it came with.
    EXPECT_EQ(out[0].GetTimebaseOffset(), kSyncAt - kClock);
    // The offer changed once the data manager has it.
    AnswerStored(m_list, m_owner, 1);
    restored = m_owner.TakeBroadcasts();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].code, DM_RESTORED_PASSINGS_ALL);
    EXPECT_EQ(Passings(restored[0].body, false).size(), 2u);
    EXPECT_EQ(m_list.FindPassing(kDecoder, 12, 1), nullptr);

    // An empty request still tells both; a count its entries do not fill is dropped.
    CMessage none(DM_RESTORE_PASSINGS, 0, 0, 0);
    none << DWORD(0);
    none.Reset();
    m_list.OnRestorePassings(none);
    EXPECT_EQ(m_owner.TakeBroadcastCodes(), (std::vector<WORD>{DM_PASSINGS_ADD, DM_RESTORED_PASSINGS_ALL}));
    CMessage damaged(DM_RESTORE_PASSINGS, 0, 0, 0);
    damaged << DWORD(1000000) << kDecoder << DWORD(11);
    damaged.Reset();
    m_list.OnRestorePassings(damaged);
    EXPECT_TRUE(m_owner.TakeBroadcasts().empty());
    std::unique_ptr<CMessage> all = m_list.OnAllRestoredPassings(request);
    EXPECT_EQ(Passings(decodertest::BodyOf(*all), false).size(), 2u);
}

TEST_F(DecoderListTest, TheTimebaseClockMovesTheComputerClockWithinADay) {
    ReadyTimebase();
    const INT64 first = kSyncAt - kClock;
    struct Case {
        const char* name;
        INT64 difference;
        size_t warnings;
        bool step;
    };
    const Case cases[] = {
        {"one second", 1000000, 0, true},
        {"just over a second", 1000001, 1, true},
        {"a day behind", -86400000000LL, 1, true},
        {"just over a day", 86400000001LL, 2, false},
    };
    QRVTIME syncAt = kSyncAt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        syncAt += 60000000;
        // The decoder's clock ran on by the minute less the difference the computer is off.
        const QRVTIME clock = syncAt - first + c.difference;
        SyncCycle(syncAt, clock);
        std::vector<std::string> warnings = m_owner.TakeWarnings();
        ASSERT_EQ(warnings.size(), c.warnings + 1);  // the "Sync at" line first
        EXPECT_EQ(warnings[0].rfind("=====> Sync at: ", 0), 0u);
        if (c.warnings > 0) {
            EXPECT_EQ(
                warnings[1].rfind("Computer clock out of sync: " + std::to_string(c.difference) + "\t", 0),
                0u)
                << warnings[1];
        }
        if (c.warnings > 1) {
            EXPECT_EQ(warnings[2], "Sync error, computer clock is more then a day off. Igonore sync.");
        }
        EXPECT_EQ(m_owner.clockSteps, c.step ? std::vector<INT64>{c.difference} : std::vector<INT64>{});
        m_owner.clockSteps.clear();
        // The offset stays that of the first answer.
        EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetOffset(), first);
    }

    // A P98 answer counts for the running cycle; a stale id does not.
    m_list.OnTime(Time(kDecoder, kSyncAt, kClock).Get());
    EXPECT_TRUE(m_owner.clockSteps.empty());
    syncAt += 60000000;
    CMessage at(DM_THREAD_SYNC_AT, 0, 0, 0);
    at << syncAt;
    at.Reset();
    m_list.OnSyncAt(at);
    m_list.OnTime(Time(kDecoder, 0xCAFECAFELL, syncAt - first).Get());
    EXPECT_EQ(m_owner.clockSteps, (std::vector<INT64>{0}));
}

TEST_F(DecoderListTest, TheUTCOffsetAppliesToGPSTimesAndTheTimebaseCanBeRemoved) {
    ReadyTimebase(-3600);
    // GPS synchronised at the passing: exactly the UTC offset, whatever the decoder's offset.
    m_list.OnPassing(Passing(kDecoder, 1, kClock, 0x10, kClock).Get());
    // A UTC time without the GPS mark: the decoder's offset plus the UTC offset.
    m_list.OnPassing(Passing(kDecoder, 2, kClock, 0, kClock).Get());
    // No UTC time: the decoder's offset alone.
    m_list.OnPassing(Passing(kDecoder, 3, kClock).Get());
    std::vector<Broadcast> sent = m_owner.TakeBroadcasts();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Passings(sent[0].body)[0].GetTimebaseOffset(), -3600000000LL);
    EXPECT_EQ(Passings(sent[1].body)[0].GetTimebaseOffset(), kSyncAt - kClock - 3600000000LL);
    EXPECT_EQ(Passings(sent[2].body)[0].GetTimebaseOffset(), kSyncAt - kClock);

    // A changed UTC offset resets every decoder's synchronisation.
    m_list.SetTimebase(kDecoder, 7200, 16);
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{"UTC offset changed to: 7200 seconds.",
                                                                "Sync reset because of change of timebase"}));
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetFirstOffset(), CDecoder::kTimeNone);
    EXPECT_EQ(m_list.GetSyncAt(), CDecoder::kTimeNone);
    std::vector<Broadcast> told = m_owner.TakeBroadcasts();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0],
              (Broadcast{DM_TIMEBASE, decodertest::Concat({decodertest::Le(kDecoder), decodertest::Le(7200),
                                                           decodertest::Le(DWORD(16))})}));
    // Right after the reset, passings wait for the next measurement.
    m_list.OnPassing(Passing(kDecoder, 4, kClock).Get());
    EXPECT_TRUE(OfCode(m_owner.TakeBroadcasts(), DM_PASSINGS_ADD).empty());
    EXPECT_EQ(m_list.GetWaitingPassingCount(), 1u);
    m_owner.TakeWarnings();

    // Removing the timebase resets nothing; a decoder id that is not known leaves none either.
    m_list.SetTimebase(0xFFFFFFFF, 7200, 16);
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{kPrefix + "Timebase removed."}));
    EXPECT_EQ(m_list.GetTimebaseDecoder(), nullptr);
    m_list.SetTimebase(kDecoder, 7200, 16);
    m_owner.TakeWarnings();
    m_list.SetTimebase(0x999999, 7200, 16);
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{kPrefix + "Timebase removed.", "Enabled as timebase.",
                                        "Sync reset because of change of timebase"}));
    EXPECT_EQ(m_list.GetTimebaseDecoder(), nullptr);
    EXPECT_FALSE(m_list.HasUsableTimebase());
}

TEST_F(DecoderListTest, AConsolesRecordChangesSettingsWithinTheirLimitsButNotTheConnection) {
    m_list.OnData(Version(kPort, kDecoder).Get());
    CDecoder* decoder = m_list.FindDecoder(kDecoder);
    m_owner.TakeCommands();
    m_owner.TakeWarnings();
    m_owner.TakeBroadcasts();
    auto record = [&](DWORD overrideId, WORD squelch, DWORD gate, DWORD photocell1, DWORD sync, DWORD dns) {
        auto message = std::make_unique<CMessage>(DM_DECODER_MODIFY, 0, 0, 0);
        *message << kDecoder << overrideId << DWORD(0x77000000) << DWORD(99) << 0 << 0 << BYTE(0) << 7
                 << std::string("<b>Start</b>") << std::string("2.4") << std::string("") << std::string("")
                 << DWORD(9) << QRVTIME(11) << WORD(120) << DWORD(1) << gate << squelch << photocell1
                 << DWORD(40) << sync << BYTE(0) << BYTE(1) << BYTE(1) << DWORD(0) << DWORD(0) << DWORD(0)
                 << dns << BYTE(0) << BYTE(0);
        message->Reset();
        return message;
    };

    // Only the sync value changed: stored and told, nothing sent to the decoder.
    m_list.ProcessMessage(*record(1, 0, 240, 40, 0, 0));
    EXPECT_EQ(decoder->GetSync(), 20u);
    EXPECT_TRUE(m_owner.TakeCommands().empty());
    EXPECT_EQ(decoder->GetKey(), kKey);
    EXPECT_EQ(decoder->GetPortID(), kPort);
    EXPECT_TRUE(decoder->GetActive());
    EXPECT_EQ(decoder->GetName(), "<b>Start</b>");

    m_list.ProcessMessage(*record(3, 250, 50, 15000, 0, 0x08080808));
    EXPECT_EQ(decoder->GetSquelch(), 200);
    EXPECT_EQ(decoder->GetGate(), 100u);
    EXPECT_EQ(decoder->GetPhotocell1(), 10000u);
    EXPECT_EQ(decoder->GetKey(), 0x030012ABu);
    std::vector<Broadcast> commands = m_owner.TakeCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].code, DM_DEC_NET_SETTINGS);
    EXPECT_EQ(commands[1],
              (Broadcast{DM_DEC_TIMING_SETTINGS,
                         decodertest::Concat({decodertest::Le(kPort), decodertest::Le(kDecoder),
                                              decodertest::Le(WORD(200)), decodertest::Le(DWORD(100)),
                                              decodertest::Le(DWORD(10000)), decodertest::Le(DWORD(40)),
                                              decodertest::Le(DWORD(20))})}));
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{kPrefix + "ID changed 1-->3",
                                        "Decoder (3, 02-5A-3C-00-12-AB): network settings changed.",
                                        "Decoder (3, 02-5A-3C-00-12-AB): timing settings changed."}));

    // A short record changes nothing.
    CMessage shortRecord(DM_DECODER_MODIFY, 0, 0, 0);
    shortRecord << kDecoder << DWORD(5) << DWORD(0);
    shortRecord.Reset();
    bool refused = false;
    try {
        m_list.ProcessMessage(shortRecord);
    } catch (CQRVException* e) {
        delete e;
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(decoder->GetOverrideID(), 3u);
}

TEST_F(DecoderListTest, StatusReportsTellGPSAndLoopChanges) {
    TimebaseElsewhere();
    m_list.OnData(Version(kPort, kDecoder).Get());
    CDecoder* decoder = m_list.FindDecoder(kDecoder);
    m_owner.TakeWarnings();
    struct Step {
        BYTE gps;
        const char* warning;
    };
    for (const Step& step :
         {Step{1, "GPS attached"}, Step{3, "GPS synchronization OK"}, Step{1, "GPS synchronization lost"},
          Step{0, "GPS detached"}, Step{0, nullptr}, Step{2, nullptr}}) {
        SCOPED_TRACE(step.gps);
        m_list.OnStatus(Status(kDecoder, 300, step.gps).Get());
        std::vector<std::string> warnings = m_owner.TakeWarnings();
        EXPECT_EQ(warnings, step.warning ? std::vector<std::string>{kPrefix + step.warning}
                                         : std::vector<std::string>{});
        EXPECT_EQ(decoder->GetNoise(), 255);
    }
    EXPECT_EQ(decoder->GetUTC(), 1);

    // Expected loop triggers 2: losing one warns and asks for the ping box.
    CMessage expect(DM_DECODER_MODIFY, 0, 0, 0);
    decoder->DecoderToMessage(expect);
    expect.SetPosition(expect.GetDataLength() - 2);
    expect << BYTE(2) << BYTE(0);
    expect.Reset();
    m_list.ProcessMessage(expect);
    m_owner.TakeCommands();
    m_list.OnStatus(Status(kDecoder, 1, 2, 1).Get());
    m_list.OnStatus(Status(kDecoder, 1, 2, 2).Get());
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{kPrefix + "Loop Trigger(s) lost. Loop(s) may be faulty!",
                                        kPrefix + "Loop Trigger(s) OK"}));
    EXPECT_EQ(m_owner.TakeCommandCodes(), (std::vector<WORD>{DM_DEC_PING_BOX, DM_DEC_PING_BOX}));
}

// Numbers go to decoders as they first report through a port; a neighbour heard only on the
// network moves none of them, gets its own when it is connected, and a flood of neighbours keeps
// no decoder of a port out.
TEST_F(DecoderListTest, OnlyDecodersThatReportThroughAPortTakeNumbersInTheOrderTheyDo) {
    TimebaseElsewhere();
    m_list.OnData(Version(kUDPServicePortID, kOther).Get());
    m_list.OnData(Version(kPort, kDecoder).Get());
    EXPECT_EQ(m_list.FindDecoder(kOther)->GetOverrideID(), 0u);
    EXPECT_EQ(m_list.FindDecoder(kOther)->GetKey(), kOther);
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetKey(), kKey);

    // Connected later, the neighbour is the second decoder, and the consoles hear of it.
    m_owner.TakeBroadcasts();
    m_list.OnStatus(Status(kOther, 10, 0).Get());
    EXPECT_EQ(m_list.FindDecoder(kOther)->GetKey(), 0x02000000u | kOther);
    EXPECT_FALSE(OfCode(m_owner.TakeBroadcasts(), DM_DECODER_MODIFY).empty());
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetKey(), kKey);

    for (DWORD id = 1; id <= CDecoderList::kMaxDecoders + 10; ++id)
        m_list.OnData(Version(kUDPServicePortID, 0x500000 + id).Get());
    m_list.OnData(Version(kPort + 1, 0x0056EF).Get());
    ASSERT_NE(m_list.FindDecoder(0x0056EF), nullptr);
    EXPECT_EQ(m_list.FindDecoder(0x0056EF)->GetOverrideID(), 3u);
    EXPECT_EQ(m_list.FindDecoder(0x500000 + CDecoderList::kMaxDecoders + 1), nullptr);

    // An id wider than 24 bits would share its key's low 24 bits with kDecoder's.
    m_owner.TakeWarnings();
    m_list.OnData(Version(kPort + 2, 0x01000000 | kDecoder).Get());
    m_list.OnData(Version(kPort + 2, 0x02000000 | kDecoder).Get());
    EXPECT_EQ(m_list.FindDecoder(0x01000000 | kDecoder), nullptr);
    EXPECT_EQ(m_owner.TakeWarnings(),
              std::vector<std::string>{"A decoder id of more than 24 bits (010012AB) ignored."});
}

// Passings that wait for their clock are bounded for all decoders together; the decoder that
// fills the bound loses its own, never the passing of a neighbour that sends one now and then.
TEST_F(DecoderListTest, ADecoderThatFillsTheWaitingBoundLosesItsOwnPassingsNotANeighbours) {
    TimebaseElsewhere();
    m_list.OnData(Version(kPort, kDecoder).Get());
    m_list.OnData(Version(kPort + 1, kOther).Get());
    for (DWORD n = 1; n <= CDecoderList::kMaxWaitingPassings + 1; ++n)
        m_list.OnPassing(Passing(kDecoder, n, kClock + n).Get());
    m_list.OnPassing(Passing(kOther, 1, kClock, 0, 0, 4712, kPort + 1).Get());
    EXPECT_EQ(m_list.GetWaitingPassingCount(), CDecoderList::kMaxWaitingPassings);

    m_owner.TakeBroadcasts();
    m_list.OnData(PassingsInfo(kOther, 0xBEEF, 1, 1, 0).Get());
    m_list.OnStatus(Status(kOther, 10, 3).Get());
    std::vector<DWORD> timed;
    const std::vector<Broadcast> broadcasts = m_owner.TakeBroadcasts();
    for (const Broadcast* added : OfCode(broadcasts, DM_PASSINGS_ADD))
        for (const CBasePassing& passing : Passings(added->body))
            timed.push_back(passing.GetTransponderNr());
    EXPECT_EQ(timed, std::vector<DWORD>{4712});
}

// Told by the data manager that the run being timed takes none of a decoder's passings, the list
// warns with the decoder and the number the track's line must name.
TEST_F(DecoderListTest, ADecoderWhosePassingsNoLineTakesIsNamedWithItsNumber) {
    TimebaseElsewhere();
    m_list.OnData(Version(kPort, kDecoder).Get());
    m_owner.TakeWarnings();
    CMessage told(DM_DATA_PASSINGS_NOT_IN_RUN, 0, 0, 0);
    told << kKey << std::string("Oval") << std::string("Final");
    told.Reset();
    m_list.OnPassingsNotInRun(told);
    ASSERT_EQ(m_owner.warnings.size(), 1u);
    EXPECT_EQ(m_owner.warnings[0].decoderId, kDecoder);
    EXPECT_EQ(m_owner.warnings[0].text,
              kPrefix +
                  "its passings are stored but not counted in run \"Final\": no line of "
                  "track \"Oval\" takes decoder 1. Set the decoder of the track's line to 1 "
                  "to count them.");
}

TEST_F(DecoderListTest, SilentDecodersAreLostAndTheirPortClosesWhenNoOtherUsesIt) {
    m_list.OnData(Version(kPort, kDecoder).Get());
    m_list.OnData(Version(kPort, kOther).Get());
    m_list.OnData(Version(8, 0x000777).Get());
    EXPECT_EQ(m_list.FindDecoder(0x000777)->GetOverrideID(), 3u);
    for (int check = 1; check <= 4; ++check) {
        m_list.CheckDecoders();
        m_list.OnData(Record(DM_DEC_BEEP, kPort, kOther).Get());
    }
    EXPECT_TRUE(m_list.FindDecoder(kDecoder)->GetActive());
    m_list.CheckDecoders();
    EXPECT_FALSE(m_list.FindDecoder(kDecoder)->GetActive());
    EXPECT_TRUE(m_list.FindDecoder(kOther)->GetActive());
    EXPECT_EQ(m_owner.closed, (std::vector<DWORD>{8}));
}

TEST_F(DecoderListTest, TheVersionIsToldOncePerConnectionWithoutAnEmptyOptionsField) {
    TimebaseElsewhere();
    m_list.OnData(VersionWithoutOptions(kPort, kDecoder).Get());
    // The answers to the version requests of the same connection.
    m_list.OnData(VersionWithoutOptions(kPort, kDecoder).Get());
    m_list.OnData(VersionWithoutOptions(kPort, kDecoder).Get());
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{kPrefix + "on port 3, connected.",
                                                                kPrefix + "ZEVrc (v2.4, build 120)"}));
    for (int check = 1; check <= 5; ++check)
        m_list.CheckDecoders();
    ASSERT_FALSE(m_list.FindDecoder(kDecoder)->GetActive());
    m_owner.TakeWarnings();
    m_list.OnData(Version(kPort, kDecoder).Get());
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{kPrefix + "on port 3, connected.",
                                                                kPrefix + "ZEVrc (v2.4, build 120, gps)"}));
}

TEST_F(DecoderListTest, PingBoxesAreKeptPerCodeAndDecoder) {
    m_list.OnData(Version(kPort, kDecoder).Get());
    m_list.OnData(Version(kPort, kOther).Get());
    m_owner.TakeBroadcasts();
    m_owner.TakeWarnings();
    auto pingBox = [&](DWORD decoderId, WORD strength) {
        Record record(DM_DEC_PING_BOX, kPort, decoderId);
        record << std::string("PB1") << kClock << QRVTIME(0) << WORD(0) << strength << WORD(215) << BYTE(1)
               << DWORD(4) << BYTE(2) << BYTE(3);
        m_list.OnPingBox(record.Get());
    };
    pingBox(kDecoder, 80);
    pingBox(kDecoder, 81);
    pingBox(kOther, 82);
    EXPECT_EQ(m_owner.TakeBroadcastCodes(),
              (std::vector<WORD>{DM_PINGBOX_ADD, DM_PINGBOX_MODIFY, DM_PINGBOX_ADD}));
    std::vector<std::string> warnings = m_owner.TakeWarnings();
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].rfind(kPrefix + "Loop: C=PB1, ", 0), 0u) << warnings[0];
    CMessage all(DM_PINGBOXES_ALL, 0, 0, 0);
    m_list.AllPingBoxesToMessage(all);
    all.Reset();
    DWORD count = 0;
    all >> count;
    EXPECT_EQ(count, 2u);

    // A decoder that is not connected reports no ping boxes.
    m_list.OnData(Version(kUDPServicePortID, 0x000999).Get());
    m_owner.TakeBroadcasts();
    pingBox(0x000999, 1);
    EXPECT_TRUE(m_owner.TakeBroadcasts().empty());
}

TEST_F(DecoderListTest, TheSavedTimebaseIsTakenWhenItsDecoderIsHeardAndAChangeIsSavedAtOnce) {
    TempFolder folder;
    const std::filesystem::path ini = folder.Path() / "DecoderManager.ini";
    std::ofstream(ini, std::ios::binary)
        << "[Timebase]\r\nMACAddress=" << kDecoder << "\r\nOffset=3600\r\nTimezoneIndex=15\r\n";
    CIniFile settings(ini.string());
    settings.Load();
    m_list.ReadSettings(settings);
    // Another decoder first: not the timebase.
    m_list.OnData(Version(kPort, kOther).Get());
    EXPECT_EQ(m_list.GetTimebaseDecoder(), nullptr);
    m_owner.TakeWarnings();
    m_owner.synchronizations = 0;
    m_list.OnData(Version(kPort, kDecoder).Get());
    EXPECT_EQ(m_list.GetTimebaseDecoder(), m_list.FindDecoder(kDecoder));
    EXPECT_EQ(m_list.GetUTCOffset(), 3600);
    const std::vector<std::string> warnings = m_owner.TakeWarnings();
    ASSERT_GE(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "Decoder (2, 02-5A-3C-00-12-AB): Enabled as timebase.");
    EXPECT_EQ(warnings[1], "Sync reset because of change of timebase");
    // Connected after it was taken: its synchronisation is asked for.
    EXPECT_EQ(m_owner.synchronizations, 2);
    EXPECT_EQ(m_owner.settingsSaved, 0);

    // A console's choice is saved when it changes something, and only then.
    m_list.SetTimebase(kDecoder, 3600, 15);
    EXPECT_EQ(m_owner.settingsSaved, 0);
    m_list.SetTimebase(kDecoder, 3600, 16);
    EXPECT_EQ(m_owner.settingsSaved, 1);
    m_list.SetTimebase(kOther, 3600, 16);
    EXPECT_EQ(m_owner.settingsSaved, 2);
    m_list.WriteSettings(settings);
    DWORD saved = 0;
    settings.Read(CDecoderList::kTimebaseSection, "MACAddress", saved, 0);
    EXPECT_EQ(saved, kOther);
}

TEST_F(DecoderListTest, AGPSDecodersMissedPassingsAreAskedForOnceItsClockIsOnUTC) {
    // No timebase and no synchronisation: the decoder's GPS alone makes its clock known.
    TimebaseElsewhere();
    m_list.OnData(Version(kPort, kDecoder).Get());
    m_list.OnData(PassingsInfo(kDecoder, m_owner.sessionKey, 1, 1, 140).Get());
    CMessage last(DM_DATA_LAST_PASSING_ID, 0, 0, 0);
    last << kDecoder << 129;
    last.Reset();
    m_list.OnGetLastPassingID(last);
    m_owner.TakeCommands();
    m_list.OnStatus(Status(kDecoder, 10, 1).Get());
    EXPECT_TRUE(m_owner.TakeCommands().empty());
    m_list.OnStatus(Status(kDecoder, 10, 3).Get());
    std::vector<Broadcast> commands = m_owner.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0],
              (Broadcast{DM_DEC_RESEND_PASSINGS,
                         decodertest::Concat({decodertest::Le(kPort), decodertest::Le(kDecoder),
                                              decodertest::Le(DWORD(130)), decodertest::Le(DWORD(140))})}));
    // The resent passings are timed by their UTC time and held for the operator.
    for (DWORD number = 130; number <= 140; ++number)
        m_list.OnPassing(Passing(kDecoder, number, kClock, 0x12, kClock).Get());
    EXPECT_EQ(m_list.GetRestoredPassingCount(), 11u);
    EXPECT_EQ(m_list.GetWaitingPassingCount(), 0u);
}

TEST_F(DecoderListTest, HeldBackPassingsAreKeptInTheirFileAndOfferedAgainAfterAStart) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "Data" / "RestoredPassings.data";
    m_list.SetRestoredFile(file);
    ReadyTimebase();
    for (DWORD number : {3u, 1u, 2u})
        m_list.OnPassing(Passing(kDecoder, number, kClock + number, 0x02, 0, 4700 + number).Get());
    ASSERT_EQ(m_list.GetRestoredPassingCount(), 3u);
    ASSERT_TRUE(std::filesystem::exists(file));

    // The next start offers them, complete, before their decoder is heard; the operator
    // restores one, which the file then no longer holds.
    {
        RecordingListOwner owner;
        CDecoderList next(owner);
        next.SetRestoredFile(file);
        EXPECT_EQ(next.GetRestoredPassingCount(), 3u);
        EXPECT_EQ(owner.TakeWarnings(),
                  (std::vector<std::string>{"3 held-back passings to restore from the last run."}));
        const CBasePassing* second = next.FindPassing(kDecoder, 2, 1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetTransponderNr(), 4702u);
        EXPECT_EQ(second->GetDecoderID(), kKey);
        EXPECT_EQ(second->GetTimebaseOffset(), kSyncAt - kClock);
        CMessage request(DM_RESTORE_PASSINGS, 0, 0, 0);
        request << DWORD(1) << kDecoder << DWORD(2);
        request.Reset();
        next.OnRestorePassings(request);
        std::vector<const Broadcast*> restored = OfCode(owner.broadcasts, DM_PASSINGS_ADD);
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(Passings(restored[0]->body).size(), 1u);
        AnswerStored(next, owner, 1);
    }
    CDecoderList after(m_owner);
    after.SetRestoredFile(file);
    EXPECT_EQ(after.GetRestoredPassingCount(), 2u);
    EXPECT_EQ(after.FindPassing(kDecoder, 2, 1), nullptr);

    // A damaged file costs only what it lost; another version's is left alone.
    const std::string whole = ReadText(file);
    struct Case {
        const char* name;
        std::string bytes;
        size_t offered;
        std::string warning;
    };
    std::string otherVersion = whole;
    otherVersion[0] = 9;
    const Case cases[] = {
        {"cut in the second passing", whole.substr(0, whole.size() - 10), 1,
         file.string() + " holds 1 of the 2 passings it announces."},
        {"too short", whole.substr(0, 5), 0,
         file.string() + " is too short: the passings held back before are not offered."},
        {"another version", otherVersion, 0, file.string() + " has version 9: left as it is."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        RecordingListOwner owner;
        CDecoderList damaged(owner);
        damaged.SetRestoredFile(file);
        EXPECT_EQ(damaged.GetRestoredPassingCount(), c.offered);
        EXPECT_EQ(owner.TakeWarnings().front(), c.warning);
    }
    // Left alone also when the table changes.
    {
        RecordingListOwner owner;
        CDecoderList list(owner);
        list.SetRestoredFile(file);
        list.OnData(Version(kPort, kDecoder).Get());
        list.OnData(PassingsInfo(kDecoder, 0xBEEF, 1, 1, 0).Get());
        list.OnStatus(Status(kDecoder, 1, 3).Get());
        list.OnPassing(Passing(kDecoder, 5, kClock, 0x12, kClock).Get());
        EXPECT_EQ(list.GetRestoredPassingCount(), 1u);
    }
    EXPECT_EQ(ReadText(file), otherVersion);
}

TEST(DecoderListTimebaseTest, TheFirstDecoderOnAPortIsTheTimebaseOnlyWhenNoneWasSavedOrChosen) {
    constexpr DWORD kThird = 0x000777;
    constexpr DWORD kNotHeard = 0x999999;
    struct Case {
        const char* name;
        // What happened before the decoders report: settings read, a console's choice.
        std::function<void(CDecoderList&, RecordingListOwner&)> before;
        DWORD timebase;  // after kOther (only through the UDP service), kDecoder and kThird
        int utcOffset;
        DWORD timeZone;
    };
    auto readSettings = [](const std::string& text) {
        return [text](CDecoderList& list, RecordingListOwner&) {
            TempFolder folder;
            const std::filesystem::path ini = folder.Path() / "DecoderManager.ini";
            std::ofstream(ini, std::ios::binary) << text;
            CIniFile settings(ini.string());
            settings.Load();
            list.ReadSettings(settings);
        };
    };
    const Case cases[] = {
        {"nothing saved or chosen", [](CDecoderList&, RecordingListOwner&) {}, kDecoder, 0, 0xFFFFFFFF},
        // A settings file a stop wrote without a timebase names none.
        {"saved without a timebase", readSettings("[Timebase]\r\nMACAddress=-1\r\nOffset=3600\r\n"), kDecoder,
         3600, 0xFFFFFFFF},
        // The wizard's time zone names no decoder: the zone stays with the decoder taken.
        {"only a time zone chosen",
         [](CDecoderList& list, RecordingListOwner&) { list.SetTimebase(kAllDecoders, 7200, 16); }, kDecoder,
         7200, 16},
        {"saved timebase not heard",
         readSettings("[Timebase]\r\nMACAddress=" + std::to_string(kNotHeard) + "\r\n"), kNotHeard, 0,
         0xFFFFFFFF},
        {"chosen timebase not heard",
         [](CDecoderList& list, RecordingListOwner&) { list.SetTimebase(kNotHeard, 0, 15); }, kNotHeard, 0,
         15},
        // A console that removes the timebase wants none.
        {"removed by a console",
         [](CDecoderList& list, RecordingListOwner&) {
             list.OnData(Version(kPort, kThird).Get());
             list.SetTimebase(kAllDecoders, 0, 15);
         },
         kAllDecoders, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListOwner owner;
        CDecoderList list(owner);
        c.before(list, owner);
        const int savedBefore = owner.settingsSaved;
        owner.TakeWarnings();
        owner.TakeBroadcasts();
        // Heard only through the UDP service, its clock cannot be synchronised: not taken.
        list.OnData(Version(kUDPServicePortID, kOther).Get());
        list.OnData(Version(kPort, kDecoder).Get());
        list.OnData(Version(8, kThird).Get());
        list.OnData(Version(kPort, kDecoder).Get());
        EXPECT_EQ(list.GetTimebaseDecoderID(), c.timebase);
        EXPECT_EQ(list.GetUTCOffset(), c.utcOffset);
        EXPECT_EQ(list.GetTimeZoneIndex(), c.timeZone);
        const bool taken = c.timebase == kDecoder;
        EXPECT_EQ(list.GetTimebaseDecoder(), taken ? list.FindDecoder(kDecoder) : nullptr);
        // Taken, it is saved at once and told to every console, as a console's choice is.
        EXPECT_EQ(owner.settingsSaved - savedBefore, taken ? 1 : 0);
        // The decoder heard on the network before it takes no number: kDecoder is the first.
        const std::vector<std::string> warnings = owner.TakeWarnings();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                             "Decoder (1, 02-5A-3C-00-12-AB): Enabled as timebase."),
                  taken ? 1 : 0);
        const std::vector<Broadcast> broadcasts = owner.TakeBroadcasts();
        const std::vector<const Broadcast*> told = OfCode(broadcasts, DM_TIMEBASE);
        ASSERT_EQ(told.size(), taken ? 1u : 0u);
        if (taken) {
            EXPECT_EQ(told[0]->body,
                      decodertest::Concat({decodertest::Le(kDecoder), decodertest::Le(c.utcOffset),
                                           decodertest::Le(c.timeZone)}));
        }
    }
}

TEST_F(DecoderListTest, ALivePassingBelowTheLastStartsANewNumberingThatTheDataManagerIsToldOfFirst) {
    ReadyTimebase();
    m_list.OnPassing(Passing(kDecoder, 5, kClock).Get());
    m_list.OnPassing(Passing(kDecoder, 6, kClock + 1).Get());
    // Resent from the memory, or the same number again: the numbering goes on.
    m_list.OnPassing(Passing(kDecoder, 4, kClock - 1, 0x02).Get());
    m_list.OnPassing(Passing(kDecoder, 6, kClock + 1).Get());
    EXPECT_TRUE(m_owner.toDataManager.empty());
    m_owner.TakeWarnings();
    m_owner.TakeCommands();
    m_owner.toDataManagerInOrder.clear();

    // Cleared between two heats: 1, 2, 3 again. The data manager hears of it before the passing.
    for (DWORD number : {1u, 2u, 3u})
        m_list.OnPassing(Passing(kDecoder, number, kClock + 10 + number).Get());
    EXPECT_EQ(m_owner.toDataManagerInOrder,
              (std::vector<WORD>{DM_DATA_DECODER_RENUMBERED, DM_DATA_ADD_PASSINGS, DM_DATA_ADD_PASSINGS,
                                 DM_DATA_ADD_PASSINGS}));
    // With the numbering it numbers in from now on.
    const DWORD numbering = m_list.FindDecoder(kDecoder)->GetNumbering();
    ASSERT_EQ(m_owner.toDataManager.size(), 1u);
    EXPECT_EQ(m_owner.toDataManager[0].body,
              decodertest::Concat({decodertest::Le(kDecoder), decodertest::Le(numbering)}));
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{kPrefix + "passing numbers start again at 1."}));
    EXPECT_EQ(OfCode(m_owner.TakeBroadcasts(), DM_PASSINGS_ADD).size(), 6u);
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetLastPassingID(), 3u);
    // Switched off and on unnoticed, the decoder is given this session at once: a later start
    // would otherwise take it for a power cycle and its whole memory, stored too, for missed.
    const std::vector<Broadcast> commands = m_owner.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, DM_DEC_PASSINGS_INFO);
    ASSERT_GE(commands[0].body.size(), 4u);
    EXPECT_GT(numbering, 1u) << "a session of its own, neither a switched-on decoder's nor the last";
    EXPECT_EQ(std::vector<BYTE>(commands[0].body.end() - 4, commands[0].body.end()),
              decodertest::Le(numbering));
    // The new numbering has its gaps asked for as the old one had.
    m_list.OnPassing(Passing(kDecoder, 6, kClock + 20).Get());
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{kPrefix + "passing with IDs 4 - 5 missed.",
                                                                kPrefix + "trying to recover passing 4-5"}));
}

// A decoder that comes back (a start, a reconnection) is asked for what follows its last stored
// passing and for the gaps below it that the data manager names for its numbering, as far as its
// memory holds them and leaving out what is held back here already. A memory that ends below the
// last stored number was cleared: it numbers afresh, and all of it is asked for.
TEST_F(DecoderListTest, TheGapsTheDataManagerNamesAreAskedForAsFarAsTheMemoryHoldsThem) {
    ReadyTimebase();
    const auto comeBack = [&](DWORD first, DWORD last) {
        m_list.OnData(PassingsInfo(kDecoder, m_owner.sessionKey, 4, first, last).Get());
        std::vector<Broadcast> asked = std::exchange(m_owner.toDataManager, {});
        EXPECT_EQ(asked,
                  (std::vector<Broadcast>{{DM_DATA_LAST_PASSING_ID,
                                           decodertest::Concat({decodertest::Le(kDecoder), decodertest::Le(0),
                                                                decodertest::Le(DWORD(4))})}}))
            << "the question names the decoder's numbering";
    };
    const auto answer = [&](DWORD last, const std::vector<std::pair<DWORD, DWORD>>& gaps) {
        CMessage reply(DM_DATA_LAST_PASSING_ID, 0, 0, 0);
        reply << kDecoder << static_cast<int>(last) << static_cast<DWORD>(gaps.size());
        for (const auto& [first, end] : gaps)
            reply << first << end;
        reply.Reset();
        m_list.OnGetLastPassingID(reply);
    };
    const auto resends = [&] {
        std::vector<std::pair<DWORD, DWORD>> ranges;
        for (const Broadcast& command : m_owner.TakeCommands())
            if (command.code == DM_DEC_RESEND_PASSINGS)
                ranges.emplace_back(platform::LoadDword(command.body.data() + 8),
                                    platform::LoadDword(command.body.data() + 12));
        return ranges;
    };
    comeBack(1, 20);
    answer(20, {});
    EXPECT_TRUE(resends().empty());
    // The decoder resent 6 (a gap while it ran): it waits for the operator.
    HoldResent({6});
    m_owner.TakeBroadcasts();
    m_owner.TakeWarnings();

    // Back with 3 to 25 in its memory: 1 and 2 are gone from it, 6 is held back here.
    comeBack(3, 25);
    answer(20, {{1, 2}, {5, 7}, {10, 10}});
    EXPECT_EQ(resends(), (std::vector<std::pair<DWORD, DWORD>>{{5, 5}, {7, 7}, {10, 10}, {21, 25}}));
    EXPECT_EQ(m_list.FindDecoder(kDecoder)->GetRestoreTotal(), 8u);
    EXPECT_EQ(m_owner.TakeWarnings(),
              (std::vector<std::string>{
                  kPrefix + "trying to recover passing 5-5", kPrefix + "trying to recover passing 7-7",
                  kPrefix + "trying to recover passing 10-10", kPrefix + "trying to recover passing 21-25"}));
    // Nothing missing but a gap: only the gap is asked for.
    comeBack(1, 25);
    answer(25, {{12, 13}});
    EXPECT_EQ(resends(), (std::vector<std::pair<DWORD, DWORD>>{{12, 13}}));
    m_owner.TakeWarnings();

    // Cleared under the same session: 1 to 8 are new passings, not the numbers stored before.
    comeBack(1, 8);
    answer(25, {{2, 3}});
    const DWORD numbering = m_list.FindDecoder(kDecoder)->GetNumbering();
    EXPECT_NE(numbering, 4u);
    EXPECT_EQ(m_owner.toDataManager,
              (std::vector<Broadcast>{
                  {DM_DATA_DECODER_RENUMBERED,
                   decodertest::Concat({decodertest::Le(kDecoder), decodertest::Le(numbering)})}}));
    EXPECT_EQ(resends(), (std::vector<std::pair<DWORD, DWORD>>{{1, 8}}));
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{kPrefix + "passing numbers start again at 1.",
                                                                kPrefix + "trying to recover passing 1-8"}));
    // Its next live passing follows the memory: no gap, no new numbering.
    m_owner.toDataManager.clear();
    m_list.OnPassing(Passing(kDecoder, 9, kClock + 50).Get());
    EXPECT_TRUE(m_owner.toDataManager.empty());
    EXPECT_TRUE(m_owner.TakeWarnings().empty());
}

// The chosen passings, each with its numbering; without numberings, as older consoles ask.
std::unique_ptr<CMessage> Chosen(WORD code, const std::vector<std::pair<DWORD, DWORD>>& numbersAndNumberings,
                                 bool withNumberings = true) {
    auto request = std::make_unique<CMessage>(code, 0, 0, 0);
    *request << static_cast<DWORD>(numbersAndNumberings.size());
    for (const auto& [number, numbering] : numbersAndNumberings)
        *request << kDecoder << number;
    if (withNumberings)
        for (const auto& [number, numbering] : numbersAndNumberings)
            *request << numbering;
    request->Reset();
    return request;
}

// The numberings DM_RESTORED_PASSINGS_ALL gives after its records.
std::vector<DWORD> Numberings(const Bytes& body) {
    CKXBuffer buffer(static_cast<DWORD>(body.size()));
    buffer.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
    buffer.Reset();
    DWORD count = 0;
    buffer >> count;
    buffer.SetPosition(static_cast<DWORD>(4 + count * CBasePassing::kMessageSize));
    std::vector<DWORD> numberings(count);
    for (DWORD& numbering : numberings)
        buffer >> numbering;
    return numberings;
}

// A leave-out the offer file cannot take is not made: a start would offer the passings again, so
// the consoles are shown them still on offer, and no word says they were left out.
TEST_F(DecoderListTest, ALeaveOutTheOfferFileCannotTakeLeavesThePassingsOnOffer) {
    TempFolder folder;
    m_list.SetRestoredFile(folder.Path() / "Data" / "RestoredPassings.data");
    ReadyTimebase();
    HoldResent({2, 3, 4});
    m_list.SaveRestoredPassings();
    ASSERT_TRUE(std::filesystem::exists(folder.Path() / "Data" / "RestoredPassings.data"));
    // The folder gone, a file in its place: no write reaches it.
    std::filesystem::rename(folder.Path() / "Data", folder.Path() / "Gone");
    std::ofstream(folder.Path() / "Data") << "a file where the data folder was";
    m_owner.TakeBroadcasts();
    m_owner.TakeWarnings();

    m_list.OnDiscardRestoredPassings(*Chosen(DM_DISCARD_RESTORED_PASSINGS, {{2, 1}, {3, 1}}));
    for (const std::string& warning : m_owner.TakeWarnings())
        EXPECT_EQ(warning.find("left out"), std::string::npos) << warning;
    const std::vector<Broadcast> told = m_owner.TakeBroadcasts();
    std::vector<const Broadcast*> offers = OfCode(told, DM_RESTORED_PASSINGS_ALL);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(Passings(offers[0]->body, false).size(), 3u);
    EXPECT_EQ(m_list.GetRestoredPassingCount(), 3u);
    EXPECT_EQ(m_list.GetLeftOutPassingCount(), 0u);
    EXPECT_NE(m_list.FindPassing(kDecoder, 2, 1), nullptr);
}

TEST_F(DecoderListTest, PassingsLeftOutAreNeverOfferedAgainAndTwoNumberingsAreHeldApart) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "Data" / "RestoredPassings.data";
    m_list.SetRestoredFile(file);
    ReadyTimebase();
    ASSERT_EQ(m_list.FindDecoder(kDecoder)->GetNumbering(), 1u);
    HoldResent({2, 3, 4});
    m_owner.TakeBroadcasts();

    // Left out: gone from the offer and the file, and dropped when the decoder sends it again,
    // also after a start; a passing not held is no passing left out.
    std::unique_ptr<CMessage> discard =
        Chosen(DM_DISCARD_RESTORED_PASSINGS, {{2, 1}, {2, 1}, {9, 1}, {4, 7}});
    m_list.OnDiscardRestoredPassings(*discard);
    EXPECT_EQ(m_owner.TakeWarnings(), (std::vector<std::string>{"Passings left out for good: 1"}));
    const std::vector<Broadcast> told = m_owner.TakeBroadcasts();
    std::vector<const Broadcast*> offers = OfCode(told, DM_RESTORED_PASSINGS_ALL);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(Passings(offers[0]->body, false).size(), 2u);
    EXPECT_EQ(m_list.FindPassing(kDecoder, 2, 1), nullptr);
    HoldResent({2});
    EXPECT_EQ(m_list.GetRestoredPassingCount(), 2u);
    {
        RecordingListOwner owner;
        CDecoderList next(owner);
        next.SetRestoredFile(file);
        EXPECT_EQ(next.GetRestoredPassingCount(), 2u);
        EXPECT_EQ(next.GetLeftOutPassingCount(), 1u);
        EXPECT_EQ(next.FindPassing(kDecoder, 2, 1), nullptr);
    }

    // Cleared, the decoder numbers afresh; its new 3 is held beside the old 3, each offered with
    // its numbering.
    m_list.OnPassing(Passing(kDecoder, 8, kClock + 8).Get());
    m_list.OnPassing(Passing(kDecoder, 1, kClock + 20).Get());
    const DWORD fresh = m_list.FindDecoder(kDecoder)->GetNumbering();
    ASSERT_NE(fresh, 1u);
    m_owner.TakeBroadcasts();
    m_list.OnPassing(Passing(kDecoder, 3, kClock + 22, 0x02, 0, 5703).Get());
    m_list.OnPassing(Passing(kDecoder, 2, kClock + 21, 0x02, 0, 5702).Get());
    EXPECT_EQ(m_list.GetRestoredPassingCount(), 4u) << "the new 2 is not the 2 left out";
    ASSERT_NE(m_list.FindPassing(kDecoder, 3, fresh), nullptr);
    EXPECT_EQ(m_list.FindPassing(kDecoder, 3, fresh)->GetTransponderNr(), 5703u);
    EXPECT_EQ(m_list.FindPassing(kDecoder, 3, 1)->GetTransponderNr(), 4703u);
    std::unique_ptr<CMessage> all = m_list.OnAllRestoredPassings(*discard);
    const Bytes body = decodertest::BodyOf(*all);
    EXPECT_EQ(Numberings(body), (std::vector<DWORD>{1, 1, fresh, fresh}));
    std::vector<DWORD> transponders;
    for (const CBasePassing& passing : Passings(body, false))
        transponders.push_back(passing.GetTransponderNr());
    EXPECT_EQ(transponders, (std::vector<DWORD>{4703, 4704, 5702, 5703}));

    // Restoring one never takes the other: by its numbering, or the earliest without one.
    struct Case {
        const char* name;
        std::unique_ptr<CMessage> request;
        DWORD transponder;
    };
    Case cases[] = {
        {"the new numbering's", Chosen(DM_RESTORE_PASSINGS, {{3, fresh}}), 5703},
        {"without numberings", Chosen(DM_RESTORE_PASSINGS, {{4, 0}}, false), 4704},
        {"the old numbering's", Chosen(DM_RESTORE_PASSINGS, {{3, 1}}), 4703},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_list.OnRestorePassings(*c.request);
        const std::vector<Broadcast> broadcasts = m_owner.TakeBroadcasts();
        std::vector<const Broadcast*> out = OfCode(broadcasts, DM_PASSINGS_ADD);
        ASSERT_EQ(out.size(), 1u);
        const std::vector<CBasePassing> sent = Passings(out[0]->body);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].GetTransponderNr(), c.transponder);
    }
    EXPECT_EQ(m_list.GetRestoredPassingCount(), 1u);
    EXPECT_NE(m_list.FindPassing(kDecoder, 2, fresh), nullptr);
}

TEST_F(DecoderListTest, AFileOfTheFirstVersionIsOfferedAsTheFirstNumberingAndWrittenAnew) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "Data" / "RestoredPassings.data";
    std::filesystem::create_directories(file.parent_path());
    CModifyPassing passing;
    passing.SetTransponderNr(4712);
    passing.SetDecoderID(kDecoder);
    passing.SetDecoderPassingNr(12);
    CKXBuffer bytes(1000);
    bytes << DWORD{1} << DWORD{1} << kDecoder << DWORD{12};
    passing.PassingToMessage(bytes);
    ASSERT_TRUE(platform::ReplaceFileAtomically(
        file, std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetDataLength())));
    m_list.SetRestoredFile(file);
    ASSERT_NE(m_list.FindPassing(kDecoder, 12, 1), nullptr);
    EXPECT_EQ(m_list.FindPassing(kDecoder, 12, 1)->GetTransponderNr(), 4712u);
    m_list.SaveRestoredPassings();
    EXPECT_EQ(ReadText(file)[0], static_cast<char>(CDecoderList::kRestoredFileVersion))
        << "written in the present version";
    EXPECT_EQ(OfferedAfterACrash(file), 1u);
}

TEST_F(DecoderListTest, RestoredPassingsLeaveTheFileOnlyOnceTheDataManagerHasStoredThem) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "Data" / "RestoredPassings.data";
    struct Case {
        const char* name;
        bool dataManagerRuns;
        // After the restore: the answer (1 stored, 0 not), or -1 for none but the data manager
        // stopping, or -2 for an answer to another question.
        int answer;
        size_t heldAfter;
        size_t inFileAfter;
        const char* warning;
    };
    const Case cases[] = {
        {"stored", true, 1, 1, 1, nullptr},
        {"not stored", true, 0, 3, 3, "Restored passings could not all be stored: they are held back again."},
        {"data manager stopped before it answered", true, -1, 1, 1, nullptr},
        {"another question's answer", true, -2, 1, 1, nullptr},
        {"data manager not running", false, 0, 3, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        RecordingListOwner owner;
        CDecoderList list(owner);
        HoldThreeResent(list, file);
        ASSERT_EQ(list.GetRestoredPassingCount(), 3u);
        owner.dataManagerAvailable = c.dataManagerRuns;
        owner.TakeWarnings();
        owner.TakeBroadcasts();

        CMessage request(DM_RESTORE_PASSINGS, 0, 0, 0);
        request << DWORD(2) << kDecoder << DWORD(1) << kDecoder << DWORD(3);
        request.Reset();
        list.OnRestorePassings(request);
        const std::vector<Broadcast> broadcasts = owner.TakeBroadcasts();
        const std::vector<const Broadcast*> sent = OfCode(broadcasts, DM_PASSINGS_ADD);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Passings(sent[0]->body).size(), c.dataManagerRuns ? 2u : 0u);
        if (c.dataManagerRuns) {
            // Sent and asked about; a kill now sends them again at the next start, it does not
            // offer them; nor are the consoles told that the offer changed.
            EXPECT_EQ(owner.toDataManagerInOrder.back(), DM_DATA_PASSINGS_STORED);
            EXPECT_EQ(list.GetRestoredPassingCount(), 1u);
            EXPECT_EQ(list.GetUnconfirmedPassingCount(), 2u);
            EXPECT_EQ(OfferedAfterACrash(file), 1u);
            EXPECT_TRUE(OfCode(broadcasts, DM_RESTORED_PASSINGS_ALL).empty());
            EXPECT_EQ(owner.TakeWarnings(), (std::vector<std::string>{"Manually restored passings: 2"}));
        } else {
            EXPECT_TRUE(owner.toDataManager.empty());
            EXPECT_EQ(owner.TakeWarnings(),
                      (std::vector<std::string>{"The data manager does not run: the passings stay held back.",
                                                "Manually restored passings: 0 (2 asked for)"}));
        }
        if (c.answer == -1) {
            list.OnDataManagerLost();
            // The next data manager gets them, and the question.
            owner.TakeBroadcasts();
            list.OnDataManagerFound();
            const std::vector<Broadcast> again = owner.TakeBroadcasts();
            ASSERT_EQ(OfCode(again, DM_PASSINGS_ADD).size(), 1u);
            EXPECT_EQ(Passings(OfCode(again, DM_PASSINGS_ADD)[0]->body).size(), 2u);
            EXPECT_EQ(owner.toDataManagerInOrder.back(), DM_DATA_PASSINGS_STORED);
        } else if (c.answer == -2) {
            CMessage other(DM_DATA_PASSINGS_STORED, 0, 0, 0);
            other << DWORD(0x7777) << 1;
            other.Reset();
            list.OnPassingsStored(other);
        } else if (c.dataManagerRuns) {
            AnswerStored(list, owner, c.answer);
        }
        EXPECT_EQ(list.GetRestoredPassingCount(), c.heldAfter);
        EXPECT_EQ(OfferedAfterACrash(file), c.inFileAfter);
        const std::vector<std::string> warnings = owner.TakeWarnings();
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        // Whatever is held back again can be restored again.
        if (c.heldAfter == 3 && c.dataManagerRuns) {
            EXPECT_NE(list.FindPassing(kDecoder, 1, 1), nullptr);
            EXPECT_EQ(OfCode(owner.TakeBroadcasts(), DM_RESTORED_PASSINGS_ALL).size(), 1u);
        }
    }
}

// The restore list's file is read as the journals are: a link or a FIFO is never opened, a file
// is read no further than the table could ever fill, every entry is checked against its CRC and
// its key against its passing; whatever is dropped is kept aside and told, and the file written
// anew holds what was offered.
TEST_F(DecoderListTest, TheRestoreListsFileIsAPlainFileOfCheckedEntriesAndWhatIsDroppedIsKeptAside) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "Data" / "RestoredPassings.data";
    const std::filesystem::path refused = folder.Path() / "Data" / "RestoredPassings.data.refused";
    {
        RecordingListOwner owner;
        CDecoderList list(owner);
        HoldThreeResent(list, file);
        list.SaveRestoredPassings();
    }
    constexpr size_t kEntry = 16 + CBasePassing::kMessageSize + 4;
    const std::string sound = ReadText(file);
    ASSERT_EQ(sound.size(), 8 + 3 * kEntry);
    const auto entry = [](size_t i) { return 8 + i * kEntry; };
    const auto fixCrc = [&](std::string& bytes, size_t i) {
        const DWORD crc = CalculateCRC32(0, reinterpret_cast<const BYTE*>(bytes.data() + entry(i)),
                                         static_cast<DWORD>(kEntry - 4));
        platform::StoreDword(reinterpret_cast<BYTE*>(bytes.data() + entry(i) + kEntry - 4), crc);
    };
    const auto write = [&](const std::string& bytes) {
        ASSERT_TRUE(platform::ReplaceFileAtomically(file, bytes));
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        size_t offered;
        const char* told;  // a part of the warning
    };
    const Case cases[] = {
        {"sound", [&] { write(sound); }, 3, nullptr},
        {"a byte of a passing flipped",
         [&] {
             std::string bytes = sound;
             bytes[entry(1) + 16 + 20] ^= 0x01;
             write(bytes);
         },
         2, "1 damaged"},
        {"a key that is not its passing's, its CRC made to fit",
         [&] {
             std::string bytes = sound;
             platform::StoreDword(reinterpret_cast<BYTE*>(bytes.data() + entry(1) + 8), 3);
             fixCrc(bytes, 1);
             write(bytes);
         },
         2, "1 not of the passing they hold"},
        {"one entry twice",
         [&] {
             std::string bytes = sound;
             bytes.replace(entry(2), kEntry, sound.substr(entry(0), kEntry));
             write(bytes);
         },
         2, "1 held twice"},
        {"larger than the table could fill", [&] { write(sound + std::string(9 * 1024 * 1024, '\0')); }, 3,
         "past"},
        {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", file); }, 0,
         "not a plain file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, 0, "not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        c.make();
        RecordingListOwner owner;
        CDecoderList list(owner);
        list.SetRestoredFile(file);
        EXPECT_EQ(list.GetRestoredPassingCount(), c.offered);
        const std::vector<std::string> warnings = owner.TakeWarnings();
        std::error_code ec;
        const bool kept =
            std::filesystem::symlink_status(refused, ec).type() != std::filesystem::file_type::not_found;
        if (c.told == nullptr) {
            EXPECT_FALSE(kept);
            continue;
        }
        EXPECT_TRUE(kept) << "nothing kept aside";
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& text) {
            return text.find(c.told) != std::string::npos;
        })) << (warnings.empty() ? std::string("no warning") : warnings.front());
        // The file is a sound one now, of what was offered; the next start drops nothing.
        list.SaveRestoredPassings();
        RecordingListOwner next;
        CDecoderList again(next);
        again.SetRestoredFile(file);
        EXPECT_EQ(again.GetRestoredPassingCount(), c.offered);
        for (const std::string& text : next.TakeWarnings())
            EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
    }
}

TEST_F(DecoderListTest, EveryHeldBackPassingIsInTheFileAtOnceHoweverManyThereAre) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "Data" / "RestoredPassings.data";
    m_list.SetRestoredFile(file);
    ReadyTimebase();
    // Far more than a rewrite per passing could keep up with; no timer tick in between.
    constexpr DWORD kHeld = 3000;
    for (DWORD number = 1; number <= kHeld; ++number)
        m_list.OnPassing(Passing(kDecoder, number, kClock + number, 0x02).Get());
    ASSERT_EQ(m_list.GetRestoredPassingCount(), kHeld);
    EXPECT_EQ(OfferedAfterACrash(file), kHeld);
    constexpr size_t kEntry = 16 + CBasePassing::kMessageSize + 4;
    EXPECT_EQ(std::filesystem::file_size(file), 8 + kHeld * kEntry);

    // Killed between a passing's entry and the count: the whole entry after the count is read,
    // and the next passing is still found after a start.
    std::string bytes = ReadText(file);
    platform::StoreDword(reinterpret_cast<BYTE*>(bytes.data()) + 4, kHeld - 1);
    // A half-written entry after it is what the kill cut.
    bytes += std::string(kEntry / 2, '\x55');
    ASSERT_TRUE(platform::ReplaceFileAtomically(file, bytes));
    {
        RecordingListOwner owner;
        CDecoderList next(owner);
        next.SetRestoredFile(file);
        EXPECT_EQ(next.GetRestoredPassingCount(), kHeld);
        next.OnData(Version(kPort, kDecoder).Get());
        next.OnData(PassingsInfo(kDecoder, 0xBEEF, 1, 1, 0).Get());
        next.OnStatus(Status(kDecoder, 1, 3).Get());
        next.OnPassing(Passing(kDecoder, kHeld + 1, kClock, 0x12, kClock).Get());
        EXPECT_EQ(next.GetRestoredPassingCount(), kHeld + 1);
    }
    EXPECT_EQ(OfferedAfterACrash(file), kHeld + 1);
    EXPECT_EQ(std::filesystem::file_size(file), 8 + (kHeld + 1) * kEntry);
}

TEST(DecoderTest, IdentityAndTheWebRowEscapeWhatDecodersSay) {
    RecordingListOwner owner;
    CDecoder decoder(CDecoder::kNone, kDecoder, owner);
    decoder.SetOverrideID(2);
    EXPECT_EQ(decoder.GetKey(), 0x020012ABu);
    EXPECT_EQ(decoder.GetMACAddressAsString(), "02-5A-3C-00-12-AB");
    EXPECT_EQ(decoder.DecoderToString(), "Decoder (2, 02-5A-3C-00-12-AB): ");
    EXPECT_EQ(decoder.GetName(), "Unknown");
    // Without a port nothing changes and nothing is sent.
    decoder.SetActive(true);
    EXPECT_FALSE(decoder.GetActive());
    EXPECT_TRUE(owner.commands.empty());

    struct Row {
        WORD build;
        const char* cell;
    };
    for (const Row& row :
         {Row{109, " BGCOLOR=orange onmouseover=\"showTip2('old', 350);\" onmouseout=\"hideTip()\">"},
          Row{110, " BGCOLOR=white>"}, Row{255, " BGCOLOR=white>"},
          Row{256, " BGCOLOR=red onmouseover=\"showTip2('new', 350);\" onmouseout=\"hideTip()\">"}}) {
        SCOPED_TRACE(row.build);
        Record version(DM_DEC_VERSION, CDecoder::kNone, kDecoder);
        version << 7 << std::string("<script>alert('x')</script>") << std::string("1.0 \"beta\"") << DWORD(0)
                << QRVTIME(0) << row.build << DWORD(0) << DWORD(0);
        CMessage& message = version.Get();
        DWORD skip = 0;
        message >> skip >> skip;
        decoder.ProcessMessage(message);
        EXPECT_EQ(
            decoder.ToHTML("old", "new"),
            std::string("<TR><TD BGCOLOR=white>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</TD><TD") +
                row.cell +
                "1.0 &quot;beta&quot;</TD><TD BGCOLOR=white>0.0.0.0</TD><TD BGCOLOR=white>"
                "02-5A-3C-00-12-AB</TD></TR>\n");
    }
    EXPECT_EQ(CShowDecodersPage::TipText("Line 1\r\nIt's \"new\" \\o/"),
              "Line 1<BR>It\\'s &quot;new&quot; \\\\o/");
}

}  // namespace decoder_list_test
