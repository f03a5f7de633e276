// A module with a container that keeps what the module sends, so tests see the messages that
// record containers hand to their module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/BaseModule.h"

class FakeContainerOperations : public CModuleContainerOperations {
public:
    void KernelSendMessage(std::unique_ptr<CMessage> message) override { sent.push_back(std::move(message)); }
    void ThreadSendMessage(std::unique_ptr<CMessage> message) override { sent.push_back(std::move(message)); }
    std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage>) override { return nullptr; }
    void StartStopModule(WORD, int) override {}
    void* KernelCreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }
    std::vector<std::unique_ptr<CMessage>> sent;
};

class FakeModule : public CBaseModule {
public:
    FakeModule() {
        SetContainer(&operations, nullptr, 0, 0);
        SetConnected(3, 0x1234, 0);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    FakeContainerOperations operations;
};

// A module with a recording container and no connected destination: the host of a client that
// binds itself.
class FakeHostModule : public CBaseModule {
public:
    FakeHostModule() { SetContainer(&operations, nullptr, 0, 0); }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    FakeContainerOperations operations;
};
