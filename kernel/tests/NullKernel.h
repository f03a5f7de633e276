// A kernel interface that does nothing: every operation answers "nothing there" (0, false,
// null, empty). Tests derive from it and override what the code under test asks of its kernel.
#pragma once

#include <string>

#include "kernel/KernelInterface.h"

class CNullKernel : public CKernelInterface {
public:
    void StartServices(int) override {}
    BOOL RequestShutdown() override { return 0; }
    BOOL OpenConnection(DWORD) override { return 0; }
    BOOL CloseAllConnections() override { return 0; }
    int IsConnected() override { return 0; }
    CModuleContainer* RegisterModule(ModuleInformation) override { return nullptr; }
    BOOL StartStopModule(WORD, int) override { return 0; }
    BOOL StartAllModules() override { return 0; }
    int GetLocalConnectionCount() override { return 0; }
    int GetRemoteConnectionCount() override { return 0; }
    std::string GetHostInformation(int) override { return {}; }
    bool FileExists(const std::string&) override { return false; }
    std::string FormatMessage(const std::string& text, int) override { return text; }
    BOOL ModifyLanguage(DWORD) override { return 0; }
    BOOL ModifyPassword(const std::string&) override { return 0; }
    CModuleContainer* ModuleGetHead(ModuleCursor&) override { return nullptr; }
    CModuleContainer* ModuleGetNext(ModuleCursor&) override { return nullptr; }
    CModuleContainer* ModuleFind(WORD) override { return nullptr; }
    void ScanNetwork() override {}
    CAvailableServer* AvailableServerGetHead() override { return nullptr; }
    CAvailableServer* AvailableServerGetNext() override { return nullptr; }
    CAvailableServer* AvailableServerFind(DWORD) override { return nullptr; }
};
