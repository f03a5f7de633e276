// Shared pieces of the result-manager tests: recorded relays, mirror objects that write their
// seam calls into a journal, and messages as the data manager and clients send them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "datamodel/tests/DataTestSupport.h"
#include "datamodel/tests/FakeModule.h"
#include "server/results/RMDataComm.h"
#include "server/results/RMMerge.h"
#include "server/results/RMRun.h"
#include "server/results/RMServices.h"

namespace rmtest {

using datatest::Journal;

inline constexpr WORD kDataManager = 4;
inline constexpr DWORD kDataManagerProcess = 0x1234;

// One relayed message: its code, its clients (onlyFull) and its body.
struct Relay {
    WORD code;
    int onlyFull;
    Bytes body;
    bool operator==(const Relay& other) const = default;
};

inline void PrintTo(const Relay& relay, std::ostream* out) {
    *out << "{" << relay.code << (relay.onlyFull ? " full" : " all") << ", " << relay.body.size()
         << " bytes:";
    for (BYTE b : relay.body)
        *out << " " << std::hex << int(b) << std::dec;
    *out << "}";
}

inline Bytes BodyOf(const CMessage& message) {
    return Bytes(message.GetData(), message.GetData() + message.GetDataLength());
}

// The services of the mirror objects, with a module connected to the data manager.
class RecordingServices : public CRMServices {
public:
    RecordingServices() { module.SetConnected(kDataManager, kDataManagerProcess, 0); }
    void BroadcastMessage(const CMessage& message, int onlyFull) override {
        relays.push_back({message.GetCode(), onlyFull, BodyOf(message)});
    }
    CBaseModule* GetModule() override { return &module; }
    // A clock that stands until the test moves it.
    Clock::time_point Now() const override { return now; }
    std::vector<Relay> TakeRelays() { return std::exchange(relays, {}); }

    FakeModule module;
    Clock::time_point now{};
    std::vector<Relay> relays;
};

// A run and a merge that journal the calls the result computation would take over.
class JournalRun : public CRMRun {
public:
    JournalRun(CRMServices& services, Journal* journal) : CRMRun(services), m_journal(journal) {}
    void TriggerRecalculate() override { Log("recalculate"); }
    void OnTimer() override { Log("timer"); }
    void ProcessLapRowMessage(CMessage& message) override {
        Log("lap rows " + std::to_string(message.GetCode()) + " with " +
            std::to_string(message.GetBytesLeft()) + " bytes");
    }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD) override {
        Log("module " + std::to_string(moduleType) + "/" + datatest::Hex(processId) + " stopped");
    }

private:
    void Log(const std::string& what) { m_journal->push_back(what + " " + datatest::Hex(GetID())); }
    Journal* m_journal;
};

class JournalMerge : public CRMMerge {
public:
    JournalMerge(CRMServices& services, Journal* journal) : CRMMerge(services), m_journal(journal) {}
    void GenerateMerge() override { Log("generate"); }
    void OnContinueMerge(CMessage& message) override {
        Log("continue with " + std::to_string(message.GetBytesLeft()) + " bytes");
    }

private:
    void Log(const std::string& what) { m_journal->push_back(what + " " + datatest::Hex(GetID())); }
    Journal* m_journal;
};

class JournalDataComm : public CRMDataComm {
public:
    JournalDataComm(CRMServices& services, CDataCallback* callback, Journal* journal)
        : CRMDataComm(services, callback), m_journal(journal) {}
    std::unique_ptr<CRun> CreateRun() override {
        return std::make_unique<JournalRun>(GetServices(), m_journal);
    }
    std::unique_ptr<CMerge> CreateMerge() override {
        return std::make_unique<JournalMerge>(GetServices(), m_journal);
    }

private:
    Journal* m_journal;
};

// A message of `code` with `body` from the given sender, positioned for reading.
inline std::unique_ptr<CMessage> MessageFrom(WORD code, const Bytes& body, WORD sourceType,
                                             DWORD sourceProcess, DWORD sourceComputer = 0) {
    auto message = MessageOf(body, code);
    message->SetSpecial(sourceType, sourceProcess, sourceComputer, 0, 0, 0);
    return message;
}

inline std::unique_ptr<CMessage> FromDataManager(WORD code, const Bytes& body = {}) {
    return MessageFrom(code, body, kDataManager, kDataManagerProcess);
}

// The bytes a writer puts into an empty buffer.
template <class Write>
Bytes Written(Write write) {
    CKXGrowBuffer buffer(256);
    write(static_cast<CKXBuffer&>(buffer));
    return WrittenBytes(buffer);
}

}  // namespace rmtest
