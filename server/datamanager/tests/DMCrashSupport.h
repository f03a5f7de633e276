// The crash tests of the data folder: a data manager module on a program folder of its own, driven
// the way its container drives it, and the check that stops it at every data-folder call of a
// change and starts it again on what a crash or a power failure at that call leaves.
//
// A change is a list of steps, each one message of a console or several that count as one (a
// take-over: its four messages), then the save timer's calls. While it runs, the
// test file calls (platform/tests/FaultyFileCalls.h) take, before every counted call, an image of
// the data folder as a crash there leaves it (the folder as it is: a killed process loses nothing
// it wrote) and, before every sync, as a power failure there leaves it (only what was synced).
// Each image is then loaded by a new data manager, whose state is held against what the console
// had been told: once the console heard anything of a step, the step's whole outcome must load;
// before that, the state before it or the state after it, nothing between (but passings
// stored that no run counts: they change no result and nobody heard of them). And no start takes
// what a crash left for damage: no file is kept aside as refused.
//
// The state is what a console reads of the runs, events and competitors, and every stored passing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Package.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseRun.h"
#include "datamodel/DataCodes.h"
#include "kernel/BaseModule.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/ServerWarnings.h"
#include "platform/Path.h"
#include "platform/tests/FaultyFileCalls.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DataManager.h"

namespace dmcrash {

using faultyfiles::CallKind;
using faultyfiles::FaultyFileCalls;
using faultyfiles::FileCall;

inline constexpr WORD kConsoleType = 0x30;

// What the module sends; what it queues for itself waits for the pump.
class RecordingContainer : public CModuleContainerOperations {
public:
    void KernelSendMessage(std::unique_ptr<CMessage> message) override {
        if (!reading && message->GetDestinationType() == kConsoleType)
            CountTold();
        sent.push_back(std::move(message));
    }
    void ThreadSendMessage(std::unique_ptr<CMessage> message) override {
        queued.push_back(std::move(message));
    }
    std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage>) override { return nullptr; }
    // Messages of a burst still queued behind the one being handled (see DataManagerRig::Burst).
    bool HasWaitingMessages() const override { return waiting > 0; }
    void StartStopModule(WORD, int) override {}
    void* KernelCreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

    std::vector<std::unique_ptr<CMessage>> sent;
    std::deque<std::unique_ptr<CMessage>> queued;
    // Messages to the console so far, the test's own reads left out.
    std::size_t told = 0;
    // Set by a test that fails writes: true while a write has failed; what is told then counts in
    // toldWhileFailing too.
    std::function<bool()> failing;
    std::size_t toldWhileFailing = 0;
    void CountTold() {
        ++told;
        if (failing && failing())
            ++toldWhileFailing;
    }
    bool reading = false;
    std::size_t waiting = 0;
};

// What a console reads of the data manager: its runs, events and competitors as lines of text
// (a deleted record is gone, as the next start has it), and every stored passing.
struct State {
    std::string summary;
    // Each stored passing as the range answer carries it.
    std::vector<std::string> passings;
    // Whether a run's range is open (it takes the next passing), and the last passing id a closed
    // range holds (none: -1).
    bool openRange = false;
    long long lastCounted = -1;
    bool operator==(const State& other) const {
        return summary == other.summary && passings == other.passings;
    }
    // For a failure's message.
    std::string Describe() const {
        return summary + std::to_string(passings.size()) + " passings, the last one counted " +
               std::to_string(lastCounted) + (openRange ? ", a range open\n" : "\n");
    }
    // `before` with passings stored after it that no run holds: what a crash leaves when the
    // passings of a change reached the disk and the ranges that would count them did not. No
    // result changes, and the console was told of neither.
    bool ExtendsWithUncountedPassings(const State& before) const {
        if (summary != before.summary || openRange || passings.size() <= before.passings.size() ||
            !std::equal(before.passings.begin(), before.passings.end(), passings.begin()))
            return false;
        return static_cast<long long>(before.passings.size()) > lastCounted;
    }
};

// The server's warnings for the consoles (kernel/ServerWarnings.h), as the decoder manager would
// take them.
class RecordingWarnings : public CServerWarningSink {
public:
    void AddServerWarning(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Where the operator's warnings stood at a moment: the messages sent and the server warnings.
struct WarningMark {
    std::size_t sent = 0;
    std::size_t warnings = 0;
};

// A data manager module on the program folder `home` (its data in home/Data), which is the
// program folder of this process's package. While the rig lives it takes the server's warnings.
class DataManagerRig {
public:
    explicit DataManagerRig(std::filesystem::path home) : m_home(std::move(home)) {
        std::filesystem::create_directories(m_home / "Data" / "Backup");
        std::filesystem::create_directories(m_home / "Config");
        SetServerWarningSink(&m_warnings);
        // Warnings kept from before (other tests' services) are no business of this rig.
        m_warnings.texts.clear();
    }
    ~DataManagerRig() {
        Stop();
        RemoveServerWarningSink(&m_warnings);
    }

    const std::filesystem::path& Home() const { return m_home; }
    std::filesystem::path Data() const { return m_home / "Data"; }

    // Makes and starts the module and subscribes the console.
    void Start() {
        m_module = std::make_unique<CDataManager>();
        m_module->SetContainer(&m_container, nullptr, 0, 0);
        m_module->OnInitialize();
        Send(DataMessage::kConnect, {});
        m_container.told = 0;
        m_decoderManager = false;
    }
    // The orderly stop: the module saves everything.
    void Stop() { m_module.reset(); }
    CDataManager& Module() { return *m_module; }
    RecordingContainer& Container() { return m_container; }

    // A message from the console; the module's reply (told to the console as well), with the
    // messages it queued for itself handled and the queue's drained call made, as its container
    // would.
    std::unique_ptr<CMessage> Send(WORD code, const std::vector<BYTE>& body, WORD from = kConsoleType) {
        CPackage* package = CPackage::GetProgramPackage();
        CMessage message(code, kDataManagerModuleType, package->GetProcessId(), package->GetLocalAddress());
        message.SetSpecial(from, package->GetProcessId(), package->GetLocalAddress(), 0, 0, 0);
        if (!body.empty())
            message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message.Reset();
        std::unique_ptr<CMessage> reply = m_module->ProcessMessage(message);
        if (reply && !m_container.reading)
            m_container.CountTold();
        Pump();
        return reply;
    }
    void Timer() {
        m_module->OnTimer();
        Pump();
    }
    // Messages from the console that arrive together, the way a burst sits in the module's queue:
    // while each is handled the ones after it wait, and the queue's drained call follows the
    // last. Their replies, in order (null where none).
    struct Queued {
        WORD code;
        std::vector<BYTE> body;
        WORD from = kConsoleType;
    };
    std::vector<std::unique_ptr<CMessage>> Burst(const std::vector<Queued>& messages) {
        std::vector<std::unique_ptr<CMessage>> replies;
        CPackage* package = CPackage::GetProgramPackage();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            CMessage message(messages[i].code, kDataManagerModuleType, package->GetProcessId(),
                             package->GetLocalAddress());
            message.SetSpecial(messages[i].from, package->GetProcessId(), package->GetLocalAddress(), 0, 0,
                               0);
            if (!messages[i].body.empty())
                message.WriteBytes(messages[i].body.data(), static_cast<DWORD>(messages[i].body.size()));
            message.Reset();
            m_container.waiting = messages.size() - 1 - i;
            replies.push_back(m_module->ProcessMessage(message));
            if (replies.back() && !m_container.reading)
                m_container.CountTold();
        }
        m_container.waiting = 0;
        Pump();
        return replies;
    }
    // The decoder manager of this process runs from now on: new passings of a console go through
    // it (it sends them straight back here) and the data manager's warnings reach it.
    void StartDecoderManager() {
        CPackage* package = CPackage::GetProgramPackage();
        m_module->OnModifyModule(kDecoderManagerModuleType, package->GetProcessId(),
                                 package->GetLocalAddress(), 1);
        m_decoderManager = true;
        m_echoed = m_container.sent.size();
    }

    WarningMark Mark() const { return {m_container.sent.size(), m_warnings.texts.size()}; }
    const std::vector<std::string>& Warnings() const { return m_warnings.texts; }

    // Whether the operator was told of something since `mark`: a server warning (which the
    // decoder manager's warning list shows every console), a message to the decoder manager of
    // this process that is not about passings, or a message to the console of a code outside the
    // data messages' (a warning of its own).
    bool OperatorWarned(const WarningMark& mark) const {
        if (m_warnings.texts.size() > mark.warnings)
            return true;
        for (std::size_t i = mark.sent; i < m_container.sent.size(); ++i) {
            const CMessage& sent = *m_container.sent[i];
            const WORD code = sent.GetCode();
            if (sent.GetDestinationType() == kDecoderManagerModuleType &&
                !(code >= DataMessage::kPassingsAdd && code <= DataMessage::kPassingsNotInRun))
                return true;
            if (sent.GetDestinationType() == kConsoleType && code > DataMessage::kChampionshipRemove)
                return true;
        }
        return false;
    }

    // Read from the passing file itself, as the range answer would carry them: a message would
    // be handled as a console's (what it leaves gathered stored first, its answer held while a
    // change is) and change what it reads.
    State Read() {
        State state;
        CKXGrowBuffer block(65536);
        const DWORD count = m_module->ReadPassings(0, 0xFFFFFFFF, block);
        block.SetPosition(0);
        for (DWORD i = 0; i < count; ++i) {
            CDMPassing passing(0);
            passing.Read(block);
            passing.SetCalculatedBits();
            CMessage form(0, 0, 0, 0);
            passing.PassingToMessage(form);
            state.passings.emplace_back(reinterpret_cast<const char*>(form.GetData()), form.GetDataLength());
        }
        state.summary = Summary();
        CDMRunList& runs = m_module->GetRunList();
        for (DWORD id = CDMRunList::kFirstRunID; id < runs.GetNextID(); ++id) {
            const CDMRun* run = runs.FindRun(id);
            for (int i = 0; run != nullptr && !run->IsDeleted() && i < run->GetRangeCount(); ++i) {
                const DWORD end = run->GetRange(i)->GetEnd();
                if (end == 0xFFFFFFFF)
                    state.openRange = true;
                else
                    state.lastCounted = std::max(state.lastCounted, static_cast<long long>(end));
            }
        }
        return state;
    }

    // The runs and events that are not deleted as a line each, each competitor under its owner.
    std::string Summary() const {
        std::string text;
        const auto competitors = [&](const CDMCompetitorContainer& container) {
            for (const CDMCompetitor* c : container.GetCompetitorsByID()) {
                text += "  #" + c->GetNumber() + " " + c->GetLastName() + " status " +
                        std::to_string(c->GetStatus()) + " correction " +
                        std::to_string(c->GetTotalTimeCorrection()) + " transponders";
                for (DWORD transponder : c->GetTransponders())
                    text += " " + std::to_string(transponder);
                text += "\n";
            }
        };
        CDMRunList& runs = m_module->GetRunList();
        for (DWORD id = CDMRunList::kFirstRunID; id < runs.GetNextID(); ++id) {
            const CDMRun* run = runs.FindRun(id);
            if (run == nullptr || run->IsDeleted())
                continue;
            text += "run " + std::to_string(id - CDMRunList::kFirstRunID) + " '" + run->GetName() +
                    "' flags " + std::to_string(run->GetFlags()) + " event " +
                    std::to_string(run->GetEventID()) + " ranges";
            for (int i = 0; i < run->GetRangeCount(); ++i)
                text += " [" + std::to_string(run->GetRange(i)->GetBegin()) + "," +
                        std::to_string(static_cast<int>(run->GetRange(i)->GetEnd())) + "]";
            text += "\n";
            competitors(run->GetCompetitors());
        }
        CDMEventList& events = m_module->GetEventList();
        for (DWORD id = CDMEventList::kFirstEventID; id < events.GetNextID(); ++id) {
            const CDMEvent* event = events.FindEvent(id);
            if (event == nullptr || event->IsDeleted())
                continue;
            text += "event " + std::to_string(id) + " '" + event->GetName() + "' flags " +
                    std::to_string(event->GetFlags()) + "\n";
            competitors(event->GetCompetitors());
        }
        return text;
    }

    static std::vector<BYTE> Body(const CKXBuffer& buffer) {
        return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    }

private:
    void Pump() {
        // What the decoder manager sends back: the new passings it was given.
        while (m_decoderManager && m_echoed < m_container.sent.size()) {
            const CMessage& sent = *m_container.sent[m_echoed++];
            if (sent.GetDestinationType() != kDecoderManagerModuleType ||
                sent.GetCode() != DataMessage::kPassingsAdd)
                continue;
            const std::vector<BYTE> body(sent.GetData(), sent.GetData() + sent.GetDataLength());
            Send(sent.GetCode(), body, kDecoderManagerModuleType);
        }
        while (!m_container.queued.empty()) {
            std::unique_ptr<CMessage> queued = std::move(m_container.queued.front());
            m_container.queued.pop_front();
            queued->Reset();
            std::unique_ptr<CMessage> reply = m_module->ProcessMessage(*queued);
        }
        m_module->OnQueueDrained();
    }

    std::filesystem::path m_home;
    RecordingWarnings m_warnings;
    RecordingContainer m_container;
    bool m_decoderManager = false;
    std::size_t m_echoed = 0;
    std::unique_ptr<CDataManager> m_module;
};

// ---- Message bodies of a console -------------------------------------------------------------

inline std::vector<BYTE> EventBody(const CBaseEvent& event) {
    CKXBuffer buffer(1024);
    event.EventToMessage(buffer);
    return DataManagerRig::Body(buffer);
}
inline std::vector<BYTE> RunBody(const CBaseRun& run) {
    CMessage message(DataMessage::kRunModify, 0, 0, 0);
    run.RunToMessage(message);
    return DataManagerRig::Body(message);
}
inline std::vector<BYTE> CompetitorsBody(DWORD owner, const std::vector<CModifyCompetitor>& competitors) {
    CKXBuffer buffer(4096);
    buffer << owner << static_cast<int>(competitors.size());
    for (const CModifyCompetitor& competitor : competitors)
        competitor.CompetitorToMessage(buffer);
    return DataManagerRig::Body(buffer);
}
inline std::vector<BYTE> RemoveCompetitorsBody(DWORD owner, const std::vector<DWORD>& ids) {
    CKXBuffer buffer(256);
    buffer << owner << static_cast<int>(ids.size());
    for (DWORD id : ids)
        buffer << id;
    return DataManagerRig::Body(buffer);
}
// Passings for the run (0xFFFFFFFF: the run being timed): transponders at times of day, or a flag
// when the transponder is 0.
inline std::vector<BYTE> PassingsBody(DWORD run, const std::vector<std::pair<DWORD, QRVTIME>>& passings,
                                      BYTE flagBits = 0) {
    CKXBuffer buffer(4096);
    buffer << run << static_cast<DWORD>(passings.size());
    for (const auto& [transponder, time] : passings) {
        CModifyPassing passing;
        if (transponder == 0) {
            passing.SetKindByte(static_cast<BYTE>(kPassingKindFlag << kPassingKindShift));
            passing.SetDerivedBits(flagBits);
        } else {
            passing.SetTransponderNr(transponder);
        }
        passing.SetTimeOfDay(time);
        passing.CalculateTimeOfDay(false);
        passing.PassingToMessage(buffer);
    }
    return DataManagerRig::Body(buffer);
}

// ---- The check ---------------------------------------------------------------------------------

// One image: what a crash (or a power failure) before call `call` leaves, and which message was
// being handled then (`message`, 0-based; the count of messages for the timer's calls) and
// whether the console had heard of it.
struct Image {
    std::filesystem::path folder;
    FileCall call;
    std::size_t message = 0;
    bool told = false;
    bool powerLoss = false;
};

struct ModelResult {
    std::size_t checked = 0;
    std::size_t failed = 0;
    std::string firstFailure;
};
struct ChangeResult {
    std::size_t calls = 0;
    ModelResult crash;
    ModelResult powerLoss;
};

// A change: the console's messages, each made by a function of the live module (so that it can
// read the ids and records it edits), and the timer's calls after them.
struct Step {
    std::string name;
    std::function<void(DataManagerRig&)> send;
};

// Runs `steps` on `live` (started, with its folder prepared), taking an image before every
// data-folder call; then loads each image in a data manager of its own and checks it. Prints a
// line with the change's calls and, for each model, the images checked and failed; returns the
// figures, each model's first failure described in `firstFailure`. Without `uncountedAllowed`
// a message not told loads as the state before it, with no passing stored that no run counts.
inline ChangeResult CheckEveryCall(const std::string& name, DataManagerRig& live,
                                   const std::vector<Step>& steps, int timerCalls,
                                   const std::filesystem::path& scratch, bool uncountedAllowed = true) {
    ChangeResult result;
    std::vector<State> states{live.Read()};
    std::vector<Image> images;
    std::size_t current = 0;
    std::size_t toldBefore = live.Container().told;
    bool toldNow = false;
    FaultyFileCalls calls(live.Data());
    calls.diskSyncs = false;
    calls.before = [&](const FileCall& call) {
        toldNow = toldNow || live.Container().told > toldBefore;
        Image crash;
        crash.folder = scratch / ("crash" + std::to_string(call.index));
        crash.call = call;
        crash.message = current;
        crash.told = toldNow;
        std::filesystem::create_directories(crash.folder);
        calls.CrashImage(crash.folder / "Data");
        images.push_back(crash);
        if (faultyfiles::IsSync(call.kind)) {
            Image lost = crash;
            lost.folder = scratch / ("power" + std::to_string(call.index));
            lost.powerLoss = true;
            calls.PowerLossImage(lost.folder / "Data");
            images.push_back(lost);
        }
    };
    calls.Install();
    for (const Step& step : steps) {
        toldBefore = live.Container().told;
        toldNow = false;
        step.send(live);
        calls.Uninstall();
        states.push_back(live.Read());
        calls.Install();
        ++current;
    }
    // The timer's calls belong to the last message: told when it was, or once they tell it (a
    // change that waits for more than its messages goes out with a timer call).
    for (int i = 0; i < timerCalls; ++i)
        live.Timer();
    calls.Uninstall();
    // What the last step comes to once they are through.
    states.back() = live.Read();
    // After the last call: everything was told.
    for (const bool powerLoss : {false, true}) {
        Image end;
        end.folder = scratch / (powerLoss ? "power-end" : "crash-end");
        end.call.index = calls.Count() + 1;
        end.call.path = "(after the last call)";
        end.message = steps.size();
        end.told = true;
        end.powerLoss = powerLoss;
        std::filesystem::create_directories(end.folder);
        if (powerLoss)
            calls.PowerLossImage(end.folder / "Data");
        else
            calls.CrashImage(end.folder / "Data");
        images.push_back(end);
    }
    result.calls = calls.Count();
    // The starts on the images need no disk syncs either.
    faultyfiles::UnsyncedFileCalls unsynced;
    platform::SetFileCalls(&unsynced);
    live.Stop();

    for (Image& image : images) {
        // The image becomes the data folder of the program folder, and a new module starts on it.
        std::error_code ignored;
        std::filesystem::remove_all(live.Data(), ignored);
        std::filesystem::rename(image.folder / "Data", live.Data());
        std::filesystem::remove_all(image.folder, ignored);
        live.Start();
        const State loaded = live.Read();
        // What a crash or a power failure leaves of sound writes is never damage: nothing is
        // kept aside as refused.
        std::string refused;
        for (const auto& entry : std::filesystem::directory_iterator(live.Data(), ignored))
            if (entry.path().filename().string().find(".refused") != std::string::npos)
                refused += " " + entry.path().filename().string();
        live.Stop();
        // The timer's calls belong to the last message, which was told.
        const std::size_t message = std::min(image.message, steps.size() - 1);
        const bool after = image.message >= steps.size() && image.told;
        const State& before = states[message];
        const State& outcome = states[message + 1];
        const bool good =
            refused.empty() &&
            (loaded == outcome ||
             (!image.told && !after &&
              (loaded == before || (uncountedAllowed && loaded.ExtendsWithUncountedPassings(before)))));
        ModelResult& model = image.powerLoss ? result.powerLoss : result.crash;
        ++model.checked;
        if (!good) {
            ++model.failed;
            if (model.firstFailure.empty())
                model.firstFailure =
                    std::string(image.powerLoss ? "power loss" : "crash") + " before call " +
                    image.call.Describe() + " (" +
                    (after ? "after every message" : "message " + steps[message].name) +
                    (image.told ? ", told" : ", not told") + "):\n" +
                    (refused.empty() ? std::string() : "kept aside as damage:" + refused + "\n") +
                    "loaded:\n" + loaded.Describe() +
                    (image.told ? "" : "before the message:\n" + before.Describe()) + "after the message:\n" +
                    outcome.Describe();
        }
    }
    std::printf(
        "[ crash points ] %s: %zu calls; crash: %zu checked, %zu failed; power loss: %zu checked, "
        "%zu failed\n",
        name.c_str(), result.calls, result.crash.checked, result.crash.failed, result.powerLoss.checked,
        result.powerLoss.failed);
    return result;
}

}  // namespace dmcrash
