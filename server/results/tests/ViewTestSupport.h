// Shared pieces of the view tests: the result-manager module with a recording container and a
// complete mirror, clients that connect to views, and a test client that keeps its copy of each
// view by decoding the structure and rows messages the way every client must.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Package.h"
#include "common/Parameters.h"
#include "datamodel/ViewWire.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/results/ResultManager.h"
#include "server/results/ViewGenerator.h"
#include "server/results/tests/RMTestSupport.h"

namespace viewtest {

using namespace rmtest;
using namespace datatest;

inline constexpr WORD kConsole = 0x30;
inline constexpr WORD kFeed = 0x31;
inline constexpr DWORD kClientProcess = 0x5555;
inline constexpr DWORD kClientComputer = 0x0200007F;

// One client's copy of one view, as the messages made it.
struct ViewCopy {
    std::vector<CVGColumn> columns;
    std::vector<CViewRowRecord> rows;
    std::map<DWORD, std::string> groups;
    // The codes that reached this copy, in order.
    std::vector<WORD> codes;
    // Rows per rows message, in order.
    std::vector<size_t> rowCounts;
    bool gone = false;

    // The column with that key; -1 when none.
    int Column(const std::string& key) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].GetKey() == key)
                return static_cast<int>(i);
        return -1;
    }
    const CViewRowRecord* Row(DWORD id) const {
        for (const CViewRowRecord& row : rows)
            if (row.rowId == id)
                return &row;
        return nullptr;
    }
    // The cell of that row under the column with that key (a failure and an empty cell when
    // either is missing).
    CViewCell Cell(DWORD id, const std::string& key) const {
        const CViewRowRecord* row = Row(id);
        const int column = Column(key);
        EXPECT_NE(row, nullptr) << "no row " << std::hex << id;
        EXPECT_GE(column, 0) << "no column " << key;
        if (row == nullptr || column < 0)
            return {};
        return row->cells[static_cast<size_t>(column)];
    }
    std::vector<DWORD> RowIds() const {
        std::vector<DWORD> ids;
        for (const CViewRowRecord& row : rows)
            ids.push_back(row.rowId);
        return ids;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const CVGColumn& column : columns)
            keys.push_back(column.GetKey());
        return keys;
    }
};

// The copies of every view of every client, keyed by client module type and client view id.
class ViewClients {
public:
    // Applies one message the module sent to a client; a message of another kind is ignored.
    void Apply(const CMessage& sent) {
        CMessage message(sent.GetCode(), 0, 0, 0);
        message = sent;
        const WORD client = sent.GetDestinationType();
        if (sent.GetCode() == ViewMessage::kViewDetach) {
            std::string name;
            DWORD id = 0;
            message >> name >> id;
            ViewCopy& copy = m_copies[{client, id}];
            copy.codes.push_back(sent.GetCode());
            copy.gone = true;
            detached.push_back({client, name, id});
            return;
        }
        if (sent.GetCode() == ViewMessage::kViewAttach) {
            CViewStructure structure = MessageToViewStructure(message);
            ViewCopy& copy = m_copies[{client, structure.clientViewId}];
            copy.codes.push_back(sent.GetCode());
            copy.columns = structure.columns;
            copy.rows.clear();
            copy.gone = false;
            EXPECT_EQ(message.GetBytesLeft(), 0u);
            return;
        }
        const std::optional<ENotifyKind> kind = ViewMessage::RowsKind(sent.GetCode());
        if (!kind)
            return;
        DWORD id = 0;
        message >> id;
        message.Reset();
        ViewCopy& copy = m_copies[{client, id}];
        CViewRows rows = MessageToViewRows(message, copy.columns);
        EXPECT_EQ(message.GetBytesLeft(), 0u) << "bytes after the last row";
        copy.codes.push_back(sent.GetCode());
        copy.rowCounts.push_back(rows.rows.size());
        copy.groups = rows.groups;
        auto find = [&](DWORD rowId) {
            return std::find_if(copy.rows.begin(), copy.rows.end(),
                                [&](const CViewRowRecord& held) { return held.rowId == rowId; });
        };
        if (kind == ENotifyKind::All)
            copy.rows.clear();
        for (CViewRowRecord& row : rows.rows) {
            auto held = find(row.rowId);
            if (kind == ENotifyKind::Remove) {
                EXPECT_NE(held, copy.rows.end()) << "removal of a row the client does not hold";
                if (held != copy.rows.end())
                    copy.rows.erase(held);
            } else if (kind == ENotifyKind::Modify) {
                EXPECT_NE(held, copy.rows.end()) << "change of a row the client does not hold";
                if (held != copy.rows.end())
                    *held = std::move(row);
            } else {
                EXPECT_EQ(held, copy.rows.end()) << "a second row with one id";
                copy.rows.push_back(std::move(row));
            }
        }
    }

    ViewCopy& Copy(WORD client, DWORD clientViewId) { return m_copies[{client, clientViewId}]; }
    // Forgets what reached every copy so far (codes and row counts), keeping the rows.
    void ClearLogs() {
        for (auto& [key, copy] : m_copies) {
            copy.codes.clear();
            copy.rowCounts.clear();
        }
        detached.clear();
    }

    struct Detach {
        WORD client;
        std::string name;
        DWORD clientViewId;
        bool operator==(const Detach& other) const = default;
    };
    std::vector<Detach> detached;

private:
    std::map<std::pair<WORD, DWORD>, ViewCopy> m_copies;
};

class TestResultManager : public CResultManager {
public:
    explicit TestResultManager(Journal* journal)
        : CResultManager([journal](CRMServices& services, CDataCallback* callback) {
              return std::make_unique<JournalDataComm>(services, callback, journal);
          }) {}
};

// The body of a connect request.
inline Bytes ConnectBody(const std::string& name, DWORD clientViewId, const CParameters& parameters = {}) {
    return Concat({Text(name), Le32(clientViewId),
                   rmtest::Written([&](CKXBuffer& body) { parameters.ParametersToBuffer(body); })});
}

inline CParameters Owner(DWORD id) {
    return CParameters("UniqueID", id);
}

// The result manager with a complete mirror and two full clients, the console and the feed
// (a second console here), and their view copies.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_module = std::make_unique<TestResultManager>(&m_journal);
        m_module->SetContainer(&m_container, nullptr, 0, 0);
        m_module->OnInitialize();
        m_module->OnModifyModule(kDataManager, kDataManagerProcess, 0, 1);
        FromDataManager(DataMessage::kConnect);
        FromDataManager(DataMessage::kGetAll, CompleteDataSet());
        ASSERT_EQ(Module().GetAllDataFlag(), 1);
        for (WORD client : {kConsole, kFeed})
            ASSERT_NE(FromClient(client, DataMessage::kConnect, Le32(1)), nullptr);
        Deliver();
    }
    void TearDown() override {
        m_module.reset();
        CPackage::SetProgramPackage(nullptr);
    }

    CResultManager& Module() { return *m_module; }
    CData& Data() { return *m_module->GetData(); }
    CViewGenerator& Generator() { return m_module->GetViewGenerator(); }

    std::unique_ptr<CMessage> FromClient(WORD client, WORD code, const Bytes& body = {}) {
        return Module().ProcessMessage(*MessageFrom(code, body, client, kClientProcess, kClientComputer));
    }
    void FromDataManager(WORD code, const Bytes& body = {}) {
        EXPECT_EQ(Module().ProcessMessage(*rmtest::FromDataManager(code, body)), nullptr);
        Deliver();
    }
    // Connects the client's view `clientViewId` and delivers what came back.
    void Connect(WORD client, const std::string& name, DWORD clientViewId,
                 const CParameters& parameters = {}) {
        EXPECT_EQ(FromClient(client, ViewMessage::kViewAttach, ConnectBody(name, clientViewId, parameters)),
                  nullptr);
        Deliver();
    }
    void Disconnect(WORD client, const std::string& name, DWORD clientViewId) {
        EXPECT_EQ(FromClient(client, ViewMessage::kViewDetach, Concat({Text(name), Le32(clientViewId)})),
                  nullptr);
        Deliver();
    }
    // Hands every message the module sent to a client to the client copies.
    void Deliver() {
        for (const auto& message : m_container.sent)
            if (message->GetDestinationType() == kConsole || message->GetDestinationType() == kFeed) {
                EXPECT_EQ(message->GetDestinationProcess(), kClientProcess);
                EXPECT_EQ(message->GetDestinationComputer(), kClientComputer);
                m_clients.Apply(*message);
            }
        m_container.sent.clear();
    }
    ViewCopy& Copy(WORD client, DWORD clientViewId) { return m_clients.Copy(client, clientViewId); }

    TempFolder m_folder;
    CPackage m_package;
    FakeContainerOperations m_container;
    Journal m_journal;
    std::unique_ptr<TestResultManager> m_module;
    ViewClients m_clients;
};

}  // namespace viewtest
