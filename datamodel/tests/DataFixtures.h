// The ground the data-root and live-object tests share.
#pragma once

#include <gtest/gtest.h>

#include "common/Package.h"
#include "datamodel/tests/DataTestSupport.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/KernelMessageId.h"

namespace datatest {

// A record's body after its DWORD id, as a live object reads it.
inline Bytes AfterID(const Bytes& record) {
    return Bytes(record.begin() + 4, record.end());
}

// A modification of a live object from the deleted bit `before` to `after`, and the kind its
// observers hear of it as.
struct SDeletedBitCase {
    BYTE before;
    BYTE after;
    ENotifyKind kind;
};
inline constexpr SDeletedBitCase kDeletedBitCases[] = {{0, 0, ENotifyKind::Modify},
                                                       {0, 1, ENotifyKind::Remove},
                                                       {1, 0, ENotifyKind::Add},
                                                       {1, 1, ENotifyKind::Modify}};

// A data root on a fake module whose logging callback writes to the journal that the live object
// and the observers a fixture adds write to as well.
class LiveObjectFixture : public ::testing::Test {
protected:
    LiveObjectFixture() : callback(&journal), data(&module, &callback) {}

    // What was logged since the last call.
    Journal TakeJournal() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    FakeModule module;
    Journal journal;
    LogCallback callback;
    CData data;
};

// A data root with the logging owner on a fake module, initialised for the server module type
// `server`; nothing connected at the start and nothing sent.
class DataRootFixture : public ::testing::Test {
protected:
    explicit DataRootFixture(WORD server)
        : callback(&journal), owner(&module, &callback, &journal), observers(&journal) {
        CPackage::SetProgramPackage(&package);
        module.SetConnected(kNoModuleType, 0, kNoModuleComputer);
        data().OnInitialize(server, 1);
        observers.AttachAll(&data());
        module.operations.sent.clear();
    }
    ~DataRootFixture() override { CPackage::SetProgramPackage(nullptr); }

    CData& data() { return *owner.GetData(); }
    // What was logged since the last call.
    Journal TakeJournal() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    CPackage package;
    FakeModule module;
    Journal journal;
    LogCallback callback;
    LogOwner owner;
    LogObservers observers;
};

}  // namespace datatest
