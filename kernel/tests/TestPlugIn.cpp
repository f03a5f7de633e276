// The plug-in that the kernel tests load. One source, built several times (see
// kernel/CMakeLists.txt): the variants differ in their record or lack an export, so the host
// must skip them.
//
// Its module answers every message with a reply of the same code whose body is the int 1 when the
// host handed it a package (else 0), followed by the string "plug-in" and the program folder the
// plug-in sees.
#include <string>

#include "common/ProgramContext.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"

#ifndef TEST_PLUGIN_PACKAGE
#define TEST_PLUGIN_PACKAGE 4
#endif
#ifndef TEST_PLUGIN_KERNEL_VERSION
#define TEST_PLUGIN_KERNEL_VERSION 0x03010233u  // 3.1 build 563
#endif
#ifndef TEST_PLUGIN_TYPE
#define TEST_PLUGIN_TYPE 0x26
#endif
#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "TestModule"
#endif

namespace test_plug_in_test {

CPackage* g_package = nullptr;

class CTestPlugInModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        auto reply = std::make_unique<CMessage>(message.GetCode(), message);
        *reply << static_cast<int>(g_package != nullptr ? 1 : 0) << std::string("plug-in")
               << CProgramContext::GetProgramFolderText();
        return reply;
    }
};

CBaseModule* CreateTestPlugInModule() {
    return new CTestPlugInModule;
}

extern "C" __attribute__((visibility("default"))) ModuleInformation GetModuleInformation() {
    return MakeModuleInformation(TEST_PLUGIN_PACKAGE, TEST_PLUGIN_TYPE, TEST_PLUGIN_NAME,
                                 TEST_PLUGIN_KERNEL_VERSION, 0x03000233u, 0, &CreateTestPlugInModule);
}

#ifndef TEST_PLUGIN_NO_SET_PACKAGE
extern "C" __attribute__((visibility("default"))) void SetPackage(CPackage* package) {
    g_package = package;
    CPackage::SetProgramPackage(package);
}
#endif

}  // namespace test_plug_in_test
