// Helpers of the scoreboard monitor tests: a host that keeps every record the monitors send, and
// the kernel side every result-manager client needs.
#pragma once

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "datamodel/tests/FakeModule.h"
#include "server/datafeed/KelsantHost.h"

namespace kelsanttest {

// The datafeed module as the monitors see it: records with their classes, holds and ties in the
// order they came.
class RecordingHost : public CKelsantHost {
public:
    struct Record {
        int recordClass;
        std::string text;
        bool operator==(const Record&) const = default;
    };

    void SendKSString(int recordClass, const std::string& text) override {
        records.push_back({recordClass, text});
    }
    void HoldOutputStream() override { events.push_back("hold"); }
    void TieDetected() override { events.push_back("tie"); }

    // The texts alone, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Record& record : records)
            texts.push_back(record.text);
        return texts;
    }

    std::vector<Record> records;
    std::vector<std::string> events;
};

// A result-manager client on a module whose container keeps what the client sends.
struct ClientFixture {
    FakeHostModule module;
    CRMComm client{&module};
};

}  // namespace kelsanttest
