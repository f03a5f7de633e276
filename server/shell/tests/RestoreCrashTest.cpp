// A restore of held-back passings stopped at every data-folder call, by a crash and by a power
// failure, the real decoder list and data manager at both ends: each decoder passing is, after
// the start on what was left, once in the passing file or once in the offer, never both and
// never lost; and restoring what is offered then stores each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BasePassing.h"
#include "datamodel/DataCodes.h"
#include "kernel/KXBuffer.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMBackup.h"
#include "server/datamanager/DataManager.h"
#include "server/datamanager/tests/DMCrashSupport.h"
#include "server/decoder/DecoderList.h"
#include "server/decoder/DecoderManager.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/tests/DecoderManagerTestSupport.h"

namespace restorecrash_test {

using dmcrash::DataManagerRig;
using faultyfiles::FaultyFileCalls;
using faultyfiles::FileCall;

// Count masks the stored decoder ID down to its low 24 bits before comparing, so this value has to
// fit in 24 bits or no stored passing would match it.
constexpr DWORD kDecoder = 0x0012AB;
constexpr DWORD kPort = 3;
// Base of the passing times: passing 7 gets 5000000007, so times are distinct and rise with the
// passing number.
constexpr QRVTIME kClock = 5000000000LL;
// One key for both ends: RoutedOwner reports it as the session key and DecoderSide sends the same
// one in the decoder's passings info.
constexpr DWORD kSessionKey = 0x1234;
// Flags of a passing: resent from the decoder's memory, GPS synchronised.
constexpr WORD kResent = 0x02;
constexpr WORD kGps = 0x10;
// Passings up to the scenario's last live one come live, the rest up to 12 are resent and held
// back until restored.
constexpr DWORD kLast = 12;

// Each message starts with port and decoder; the callback then adds the fields of its kind. Reset
// comes last, after the final write and before the list reads the message.
std::unique_ptr<CMessage> Record(WORD code, const std::function<void(CMessage&)>& fields) {
    auto message = std::make_unique<CMessage>(code, 0, 0, 0);
    *message << kPort << kDecoder;
    fields(*message);
    message->Reset();
    return message;
}

// The decoder list's owner that is the decoder manager of a data manager in this process: what
// the list sends the data manager is handled there at once, and its answers come back.
class RoutedOwner : public managertest::RecordingListOwner {
public:
    explicit RoutedOwner(DataManagerRig& rig) : m_rig(rig) { sessionKey = kSessionKey; }
    void BroadcastMessage(const CMessage& message) override {
        // Recorded before it is routed, so the recorded order is the order in which the list sent
        // its broadcasts, whatever the data manager does in response.
        RecordingListOwner::BroadcastMessage(message);
        if (message.GetCode() == DM_PASSINGS_ADD)
            m_rig.Send(DataMessage::kPassingsAdd, Body(message), kDecoderManagerModuleType);
    }
    void SendToDataManager(std::unique_ptr<CMessage> message) override {
        // The base class takes ownership of what it records, so it gets a copy; the original is
        // still needed for the call to the data manager below.
        auto copy = std::make_unique<CMessage>(message->GetCode(), 0, 0, 0);
        copy->WriteBytes(message->GetData(), message->GetDataLength());
        RecordingListOwner::SendToDataManager(std::move(copy));
        // The data manager works inside this call, and its answer goes into the list before
        // SendToDataManager returns. The list is thus re-entered while it is still sending. A
        // missing reply, or an owner with no list attached yet, ends here.
        std::unique_ptr<CMessage> reply =
            m_rig.Send(message->GetCode(), Body(*message), kDecoderManagerModuleType);
        if (reply == nullptr || list == nullptr)
            return;
        reply->Reset();
        if (reply->GetCode() == DM_DATA_LAST_PASSING_ID)
            list->OnGetLastPassingID(*reply);
        else if (reply->GetCode() == DM_DATA_PASSINGS_STORED)
            list->OnPassingsStored(*reply);
    }
    CDecoderList* list = nullptr;

private:
    // The bytes without the message code; the callers pass the code to the rig separately.
    static std::vector<BYTE> Body(const CMessage& message) {
        return std::vector<BYTE>(message.GetData(), message.GetData() + message.GetDataLength());
    }
    DataManagerRig& m_rig;
};

// A decoder list on the data folder's restore list, its decoder known and synchronised.
struct DecoderSide {
    // Not `heard`: the list has read its file, as the decoder manager does at its start before the
    // data manager runs, and heard of no decoder yet.
    DecoderSide(DataManagerRig& rig, DWORD live, bool heard = true)
        : owner(rig), list(owner), lastLive(live) {
        // The owner is built before the list, so it can only learn of the list here. It keeps a
        // pointer to this object's own member, so a copied DecoderSide would answer into the wrong
        // list.
        owner.list = &list;
        list.SetRestoredFile(rig.Data() / CDecoderManager::kRestoredFileName);
        if (!heard)
            return;
        list.OnData(*Record(DM_DEC_VERSION, [](CMessage& m) {
            m << 7 << std::string("ZEVrc") << std::string("2.4") << DWORD(9) << QRVTIME(11) << WORD(120)
              << DWORD(1) << DWORD(0);
        }));
        // Carries the same session key as the owner reports.
        list.OnData(*Record(DM_DEC_PASSINGS_INFO,
                            [](CMessage& m) { m << kSessionKey << DWORD(1) << DWORD(1) << DWORD(0); }));
        list.OnStatus(*Record(DM_DEC_STATUS, [](CMessage& m) {
            m << WORD(1) << BYTE(3) << BYTE(20) << BYTE(1) << BYTE(120) << BYTE(5) << BYTE(0);
        }));
    }
    // The time is derived from the number, so sending a number again repeats the same passing
    // field for field, apart from the flags given.
    void Pass(DWORD number, WORD flags) {
        list.OnPassing(*Record(DM_DEC_PASSING, [&](CMessage& m) {
            m << number << BYTE(0) << DWORD(4711) << (kClock + number) << (kClock + number) << WORD(3)
              << WORD(90) << WORD(flags | kGps) << DWORD(0);
        }));
    }
    // The request is a count followed by that many pairs of decoder and number: {7, 9, 10} gives 3
    // and then three pairs.
    void LeaveOut(const std::vector<DWORD>& numbers) {
        CMessage request(DM_DISCARD_RESTORED_PASSINGS, 0, 0, 0);
        request << static_cast<DWORD>(numbers.size());
        for (const DWORD number : numbers)
            request << kDecoder << number;
        request.Reset();
        list.OnDiscardRestoredPassings(request);
    }
    // Names every number after the last live one, whether or not it is still on offer: with
    // lastLive 5 the count is 7 for numbers 6 to 12, with lastLive 0 it is 12 for 1 to 12. After a
    // crash in mid-restore the request can therefore name passings that are already stored.
    void RestoreAll() {
        CMessage request(DM_RESTORE_PASSINGS, 0, 0, 0);
        request << (kLast - lastLive);
        for (DWORD number = lastLive + 1; number <= kLast; ++number)
            request << kDecoder << number;
        request.Reset();
        list.OnRestorePassings(request);
    }
    // Must stay declared before the list: members are initialised in this order, and the list's
    // constructor is given the owner.
    RoutedOwner owner;
    CDecoderList list;
    const DWORD lastLive;
};

// How often each of the decoder's numbers is in the passing file and in the offer.
std::map<DWORD, int> Count(DataManagerRig& rig, const CDecoderList& list) {
    // File and offer add into the same counter. A passing in both shows as 2, one that is lost has
    // no entry at all, and a stored number outside 1 to kLast adds an extra entry; each of these
    // makes the map differ from EachOnce.
    std::map<DWORD, int> count;
    for (const std::string& body : rig.Read().passings) {
        CKXBuffer buffer(static_cast<DWORD>(body.size()) + 1);
        buffer.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        buffer.Reset();
        // The ID stands first in the stored body and is needed to construct the passing;
        // MessageToPassing then reads on from behind it.
        DWORD id = 0;
        buffer >> id;
        CBasePassing passing(id);
        passing.MessageToPassing(buffer);
        // Only the low 24 bits identify the decoder here; passings of other decoders are left out
        // of the count.
        if ((passing.GetDecoderID() & 0x00FFFFFF) == kDecoder)
            ++count[passing.GetDecoderPassingNr()];
    }
    for (DWORD number = 1; number <= kLast; ++number)
        if (list.FindPassing(kDecoder, number, 1) != nullptr)
            ++count[number];
    return count;
}

std::map<DWORD, int> EachOnce() {
    std::map<DWORD, int> once;
    for (DWORD number = 1; number <= kLast; ++number)
        once[number] = 1;
    return once;
}

// Gives for example " 6x1 7x2": 6 found once, 7 found twice. A lost number is recognised by its
// absence from the text.
std::string Describe(const std::map<DWORD, int>& count) {
    std::string text;
    for (const auto& [number, times] : count)
        text += " " + std::to_string(number) + "x" + std::to_string(times);
    return text;
}

// The decoder's numbers on offer.
std::vector<DWORD> Offered(const CDecoderList& list) {
    // Filled in ascending order, so the tests can compare it directly with their expected lists.
    std::vector<DWORD> offered;
    for (DWORD number = 1; number <= kLast; ++number)
        if (list.FindPassing(kDecoder, number, 1) != nullptr)
            offered.push_back(number);
    return offered;
}

class OfferFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before it is replaced, because the program folder is global to the process and
        // TearDown has to put it back for the tests that follow.
        m_programFolder = platform::ProgramFolder::Get();
        platform::ProgramFolder::Set(m_temp.Path() / "home");
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        // The global pointer is cleared while m_package still exists; the member is destroyed only
        // after TearDown.
        CPackage::SetProgramPackage(nullptr);
        platform::ProgramFolder::Set(m_programFolder);
    }
    TempFolder m_temp;
    kerneltest::TestPackage m_package;
    std::filesystem::path m_programFolder;
};

// Left out, passings are never offered again, not even when the decoder sends them once more; the
// consoles hear of it (the offer or the warning) only once the offer file holds it.
TEST_F(OfferFileTest, ALeaveOutIsToldOnlyOnceTheOfferFileHoldsItAtACrashOrAPowerLossAtEveryCall) {
    constexpr DWORD kLive = 5;
    const std::vector<DWORD> leftOut = {7, 9, 10};
    // With these numbers `before` is 6 to 12 and `after` is 6, 8, 11, 12.
    std::vector<DWORD> before;
    std::vector<DWORD> after;
    for (DWORD number = kLive + 1; number <= kLast; ++number) {
        before.push_back(number);
        if (std::find(leftOut.begin(), leftOut.end(), number) == leftOut.end())
            after.push_back(number);
    }
    DataManagerRig live(m_temp.Path() / "home");
    live.Start();
    // One state of the data folder to start from later. `told` notes whether the consoles had
    // already heard of the leave-out at that moment, which decides whether the old offer is still
    // acceptable.
    struct Image {
        std::filesystem::path folder;
        std::string call;
        bool powerLoss = false;
        bool told = false;
    };
    std::vector<Image> images;
    {
        DecoderSide side(live, kLive);
        for (DWORD number = 1; number <= kLast; ++number)
            side.Pass(number, number <= kLive ? 0 : kResent);
        side.list.SaveRestoredPassings();
        live.Timer();
        ASSERT_EQ(Offered(side.list), before);
        // Emptied here because `told` below takes any recorded broadcast or warning as news of the
        // leave-out; leftovers from the setup would mark every image as told.
        side.owner.TakeBroadcasts();
        side.owner.TakeWarnings();

        const std::filesystem::path scratch = m_temp.Path() / "images";
        FaultyFileCalls calls(live.Data());
        calls.diskSyncs = false;
        const auto told = [&] { return !side.owner.broadcasts.empty() || !side.owner.warnings.empty(); };
        // Runs ahead of each watched call, so an image holds the effect of all earlier calls but
        // not of this one. The call's index keeps the folder names apart.
        calls.before = [&](const FileCall& call) {
            Image crash{scratch / ("crash" + std::to_string(call.index)), call.Describe(), false, told()};
            std::filesystem::create_directories(crash.folder);
            calls.CrashImage(crash.folder / "Data");
            images.push_back(crash);
            // What survives a power loss moves forward at a sync, so the moment just before one is
            // taken, when the writes since the last sync are still at risk.
            if (faultyfiles::IsSync(call.kind)) {
                Image lost{scratch / ("power" + std::to_string(call.index)), call.Describe(), true, told()};
                calls.PowerLossImage(lost.folder / "Data");
                images.push_back(lost);
            }
        };
        calls.Install();
        side.LeaveOut(leftOut);
        side.list.SaveRestoredPassings();
        // The hook fires only before a call, so the state after the last one has to be taken by
        // hand. By then the consoles have been told, so these two images must show the new offer.
        for (const bool powerLoss : {false, true}) {
            Image end{scratch / (powerLoss ? "power-end" : "crash-end"), "(after the last call)", powerLoss,
                      true};
            std::filesystem::create_directories(end.folder);
            if (powerLoss)
                calls.PowerLossImage(end.folder / "Data");
            else
                calls.CrashImage(end.folder / "Data");
            images.push_back(end);
        }
        calls.Uninstall();
        // The 3 is the number of passings in leftOut.
        EXPECT_EQ(side.owner.TakeWarnings(), (std::vector<std::string>{"Passings left out for good: 3"}));
        EXPECT_EQ(side.owner.TakeBroadcastCodes(), (std::vector<WORD>{DM_RESTORED_PASSINGS_ALL}));
        EXPECT_EQ(Offered(side.list), after);
        std::printf("[ crash points ] leave-out: %zu calls\n", calls.Count());
    }
    faultyfiles::UnsyncedFileCalls unsynced;
    // Stays in use for the stop and all the restarts below. The pointer is to a local object, so
    // it has to be reset before the test returns.
    platform::SetFileCalls(&unsynced);
    live.Stop();

    // Index 0 counts crashes, index 1 power losses.
    size_t checked[2] = {0, 0};
    size_t failed[2] = {0, 0};
    std::string firstFailure[2];
    for (Image& image : images) {
        std::error_code ignored;
        // The old folder must go first, as a rename does not replace a folder that has content.
        // The image is moved, not copied, so each can be used only once.
        std::filesystem::remove_all(live.Data(), ignored);
        std::filesystem::rename(image.folder / "Data", live.Data());
        std::filesystem::remove_all(image.folder, ignored);
        live.Start();
        std::vector<DWORD> started;
        std::vector<DWORD> sentAgain;
        {
            // A new list, which knows only what the image's offer file holds. The left-out
            // passings are then resent to see whether the list still remembers that they were
            // discarded.
            DecoderSide side(live, kLive);
            started = Offered(side.list);
            for (const DWORD number : leftOut)
                side.Pass(number, kResent);
            sentAgain = Offered(side.list);
        }
        live.Stop();
        const int model = image.powerLoss ? 1 : 0;
        ++checked[model];
        // Only two outcomes pass: the whole leave-out took hold, or, if nobody was told yet, none
        // of it did. A mixture such as 6, 8, 9, 10, 11, 12 (only 7 gone) fails either way, and so
        // does an offer that changes when the passings are sent again.
        const bool good = (started == after && sentAgain == after) ||
                          (!image.told && started == before && sentAgain == before);
        if (!good) {
            ++failed[model];
            // Only the first failure of each kind is kept for the message; the counters hold the
            // rest.
            if (firstFailure[model].empty()) {
                std::string text = std::string(image.powerLoss ? "power loss" : "crash") + " before call " +
                                   image.call + (image.told ? " (told)" : " (not told)") + ": offered";
                for (const DWORD number : started)
                    text += " " + std::to_string(number);
                text += "; once sent again";
                for (const DWORD number : sentAgain)
                    text += " " + std::to_string(number);
                firstFailure[model] = text;
            }
        }
    }
    // Done before `unsynced` goes out of scope, or later file calls would go through a dangling
    // pointer.
    platform::SetFileCalls(nullptr);
    std::printf(
        "[ crash points ] leave-out: crash: %zu checked, %zu failed; power loss: %zu checked, %zu failed\n",
        checked[0], failed[0], checked[1], failed[1]);
    EXPECT_GT(checked[1], 0u);
    EXPECT_EQ(failed[0], 0u) << firstFailure[0];
    EXPECT_EQ(failed[1], 0u) << firstFailure[1];
}

// A backup restore takes the data manager's files back; the offer stays the decoder manager's,
// which writes its file from what it holds: what was left out after the backup stays left out,
// also after a start, and after a restore cut short that the start finishes once the decoder
// manager has read its file (it starts first).
TEST_F(OfferFileTest, ABackupRestoreLeavesTheOfferToTheDecoderManagerAlsoWhenAStartFinishesIt) {
    // Each manager has its own constant for this file name. They have to agree, or the data
    // manager would not recognise the file it must leave alone.
    EXPECT_STREQ(CDataManager::kDecoderOfferFile, CDecoderManager::kRestoredFileName);
    constexpr DWORD kLive = 5;
    const std::vector<DWORD> leftOut = {7, 9};
    const std::vector<DWORD> offered = {6, 8, 10, 11, 12};
    const std::filesystem::path offerFile =
        m_temp.Path() / "home" / "Data" / CDecoderManager::kRestoredFileName;
    const std::filesystem::path committed = m_temp.Path() / "committed";
    CKXBuffer monday(64);
    monday << std::string("Monday");
    std::string offerBytes;
    {
        // Rig and list live only in this block, so they are gone before `restart` opens the same
        // home folder with a rig of its own.
        DataManagerRig live(m_temp.Path() / "home");
        live.Start();
        DecoderSide side(live, kLive);
        for (DWORD number = 1; number <= kLast; ++number)
            side.Pass(number, number <= kLive ? 0 : kResent);
        side.list.SaveRestoredPassings();
        live.Timer();
        std::filesystem::create_directories(live.Home() / "Backups" / "Monday");
        // The backup is taken while 6 to 12 are all on offer. If a restore brought the old offer
        // back, 7 and 9 would reappear.
        ASSERT_TRUE(live.Send(DataMessage::kBackup, DataManagerRig::Body(monday)));
        side.LeaveOut(leftOut);
        ASSERT_EQ(Offered(side.list), offered);
        // Read directly after the leave-out, with no save call in between, so the comparisons
        // below are against what the leave-out itself put on disk.
        offerBytes = platform::ReadWholeFile(offerFile).value_or("");
        // value_or turns a missing file into an empty string; without this check two missing files
        // would compare as equal.
        ASSERT_FALSE(offerBytes.empty());
        // Twice: from a copy of the backup cut short at its first move (the commit mark written),
        // then whole.
        std::filesystem::copy(live.Home() / "Backups" / "Monday", live.Home() / "Backups" / "Monday2");
        CKXBuffer monday2(64);
        monday2 << std::string("Monday2");
        {
            FaultyFileCalls calls(live.Data());
            calls.diskSyncs = false;
            calls.before = [&](const FileCall& call) {
                // Picks the first rename that takes a file from inside the staging folder to a
                // place outside it. Taking the image creates `committed`, whose existence then
                // keeps later renames from taking another.
                const std::string staging = std::string(CDMBackups::kStagingFolder) + "/";
                if (call.kind == faultyfiles::CallKind::Rename && call.path.rfind(staging, 0) == 0 &&
                    call.to.rfind(staging, 0) != 0 && !std::filesystem::exists(committed))
                    calls.CrashImage(committed);
            };
            calls.Install();
            // This restore runs to its end; only the image taken on the way represents the one cut
            // short.
            live.Send(DataMessage::kRestore, DataManagerRig::Body(monday2));
            calls.Uninstall();
        }
        // Makes sure the image really was taken between commit and completion; otherwise the
        // second restart would have no restore to finish.
        ASSERT_TRUE(
            std::filesystem::exists(committed / CDMBackups::kStagingFolder / CDMBackups::kCommitMark));
        live.Send(DataMessage::kRestore, DataManagerRig::Body(monday));
        EXPECT_EQ(Offered(side.list), offered);
        // The list writes its file again from memory, and the bytes must come out the same as
        // before the restores.
        side.list.SaveRestoredPassings();
        EXPECT_TRUE(platform::ReadWholeFile(offerFile).value_or("") == offerBytes)
            << "the offer file changed";
    }
    const auto restart = [&](const char* what) {
        DataManagerRig live(m_temp.Path() / "home");
        {
            // The decoder manager reads its file first, then the data manager starts.
            DecoderSide early(live, kLive, false);
            // Started only after `early` has read the offer file, the reverse of the other tests.
            // When the folder holds an unfinished restore, this start completes it with the offer
            // already in the list's memory.
            live.Start();
            EXPECT_EQ(Offered(early.list), offered) << what;
            early.list.SaveRestoredPassings();
            live.Timer();
            EXPECT_TRUE(platform::ReadWholeFile(offerFile).value_or("") == offerBytes)
                << "the offer file changed " << what;
        }
        // Sent again, the passings left out are not offered.
        DecoderSide side(live, kLive);
        // The second list has heard of its decoder, so it can take passings; 7 and 9 come once
        // more and must not return to the offer.
        for (const DWORD number : leftOut)
            side.Pass(number, kResent);
        EXPECT_EQ(Offered(side.list), offered) << what;
    };
    restart("after the restore");
    std::error_code ignored;
    // No rig is running at this point, since the one in `restart` ended with the call, so the
    // folder can be exchanged for the image of the interrupted restore.
    std::filesystem::remove_all(m_temp.Path() / "home" / "Data", ignored);
    std::filesystem::rename(committed, m_temp.Path() / "home" / "Data");
    restart("after a start that finished a restore cut short");
    // The staging folder being gone shows that the start did finish the restore and did not merely
    // ignore it.
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "home" / "Data" / CDMBackups::kStagingFolder));
}

// The scenarios: some passings live before the outage, or every passing of the decoder resent (the
// server was off; the restore then is the decoder's first batch, whose last number the store
// records at once).
struct Scenario {
    const char* name;
    // Numbers 1 to this one come live, the rest up to kLast are resent; 0 means that all 12 are
    // resent.
    DWORD live;
};

class RestoreCrashTest : public OfferFileTest, public ::testing::WithParamInterface<Scenario> {};

// Runs the restore once while copying the data folder before every call, then starts on each copy
// in turn and counts the passings, before and after restoring again.
TEST_P(RestoreCrashTest, EachDecoderPassingIsOnceInTheStoreOrTheOfferAfterACrashOrAPowerLossAtEveryCall) {
    const DWORD kLive = GetParam().live;
    DataManagerRig live(m_temp.Path() / "home");
    live.Start();
    struct Image {
        std::filesystem::path folder;
        FileCall call;
        bool powerLoss = false;
        bool told = false;
    };
    std::vector<Image> images;
    {
        DecoderSide side(live, kLive);
        for (DWORD number = 1; number <= kLive; ++number)
            side.Pass(number, 0);
        for (DWORD number = kLive + 1; number <= kLast; ++number)
            side.Pass(number, kResent);
        side.list.SaveRestoredPassings();
        live.Timer();
        // The starting point: the live passings are in the file and the others in the offer. With
        // 5 live that is 1 to 5 and 6 to 12.
        ASSERT_EQ(Count(live, side.list), EachOnce());
        side.owner.TakeBroadcasts();

        // The restore, every data-folder call of it watched.
        const std::filesystem::path scratch = m_temp.Path() / "images";
        FaultyFileCalls calls(live.Data());
        calls.diskSyncs = false;
        calls.before = [&](const FileCall& call) {
            // Told: the consoles heard that the offer changed.
            bool told = false;
            for (const managertest::Broadcast& broadcast : side.owner.broadcasts)
                told = told || broadcast.code == DM_RESTORED_PASSINGS_ALL;
            Image crash{scratch / ("crash" + std::to_string(call.index)), call, false, told};
            std::filesystem::create_directories(crash.folder);
            calls.CrashImage(crash.folder / "Data");
            images.push_back(crash);
            if (faultyfiles::IsSync(call.kind)) {
                Image lost{scratch / ("power" + std::to_string(call.index)), call, true, told};
                calls.PowerLossImage(lost.folder / "Data");
                images.push_back(lost);
            }
        };
        calls.Install();
        // The list's DM_PASSINGS_ADD is routed to the data manager within this call, so the
        // watched calls include the writes of both sides. Timer and save follow before Uninstall
        // so that their calls are covered too.
        side.RestoreAll();
        live.Timer();
        side.list.SaveRestoredPassings();
        calls.Uninstall();
        // The order matters: the passings go to the store first, and only then is the smaller
        // offer announced.
        EXPECT_EQ(side.owner.TakeBroadcastCodes(),
                  (std::vector<WORD>{DM_PASSINGS_ADD, DM_RESTORED_PASSINGS_ALL}));
        // The same totals as before the restore, though the passings have moved from the offer to
        // the file.
        EXPECT_EQ(Count(live, side.list), EachOnce());
        std::printf("[ crash points ] restore, %s: %zu calls\n", GetParam().name, calls.Count());
    }
    faultyfiles::UnsyncedFileCalls unsynced;
    platform::SetFileCalls(&unsynced);
    live.Stop();

    size_t checked[2] = {0, 0};
    size_t failed[2] = {0, 0};
    std::string firstFailure[2];
    for (Image& image : images) {
        std::error_code ignored;
        std::filesystem::remove_all(live.Data(), ignored);
        std::filesystem::rename(image.folder / "Data", live.Data());
        std::filesystem::remove_all(image.folder, ignored);
        // The data manager starts before the list is built, because building it already exchanges
        // messages with the decoder side and Count needs the rig's passing file.
        live.Start();
        std::map<DWORD, int> started;
        std::map<DWORD, int> restoredAgain;
        {
            DecoderSide side(live, kLive);
            started = Count(live, side.list);
            // Asks for all the resent numbers again, including those the image already has in its
            // passing file. Those must not be stored a second time, and those still on offer must
            // be stored once.
            side.RestoreAll();
            restoredAgain = Count(live, side.list);
        }
        live.Stop();
        const int model = image.powerLoss ? 1 : 0;
        ++checked[model];
        // Unlike in the leave-out test there is no allowance for images taken before the consoles
        // were told: wherever the restore stopped, file and offer together must hold each passing
        // exactly once.
        if (started != EachOnce() || restoredAgain != EachOnce()) {
            ++failed[model];
            if (firstFailure[model].empty())
                firstFailure[model] = std::string(image.powerLoss ? "power loss" : "crash") +
                                      " before call " + image.call.Describe() +
                                      (image.told ? " (told)" : " (not told)") + ": after the start" +
                                      Describe(started) + "; restored again" + Describe(restoredAgain);
        }
    }
    platform::SetFileCalls(nullptr);
    std::printf(
        "[ crash points ] restore, %s: crash: %zu checked, %zu failed; power loss: %zu checked, %zu "
        "failed\n",
        GetParam().name, checked[0], failed[0], checked[1], failed[1]);
    // Without any image the loop would check nothing and the two expectations below would pass for
    // no reason.
    EXPECT_GT(checked[0], 0u);
    EXPECT_EQ(failed[0], 0u) << firstFailure[0];
    EXPECT_EQ(failed[1], 0u) << firstFailure[1];
}

const Scenario kScenarios[] = {{"after live passings", 5}, {"every passing resent", 0}};
INSTANTIATE_TEST_SUITE_P(Restores, RestoreCrashTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the scenario's own name, which has spaces, cannot be
                             // used.
                             return info.param.live == 0 ? std::string("EveryPassingResent")
                                                         : std::string("AfterLivePassings");
                         });

}  // namespace restorecrash_test
