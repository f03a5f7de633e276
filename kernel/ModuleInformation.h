// ModuleInformation: the description of a module that a built-in module's information function
// fills and a plug-in library returns by value from its `GetModuleInformation` export.
//
// The fields keep the order and offsets of the system's 84-byte record; only the creator differs:
// it is a native function pointer, so on a 64-bit host it takes 8 bytes and the record 88. Host
// and plug-ins are built by the same compiler from this header, so they agree on the layout.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/Types.h"

class CBaseModule;
class CPackage;

// Allocates a new module object; null on failure. The caller (the module container) owns it and
// deletes it through CBaseModule's virtual destructor.
using ModuleCreator = CBaseModule* (*)();

struct ModuleInformation {
    BYTE packageNumber;     // package the module was built for; 0 = any (checked for plug-ins)
    BYTE reserved;          // not written by the modules; ignored
    WORD moduleType;        // the module's type
    char name[64];          // zero-terminated, the rest of the field zero
    DWORD kernelVersion;    // packed version of the kernel the module was built with
    DWORD moduleVersion;    // packed version of the module
    DWORD userInterface;    // not 0: the module runs on its program's user-interface thread
    ModuleCreator creator;  // makes the module object; lies in the plug-in for a plug-in
};

static_assert(offsetof(ModuleInformation, moduleType) == 2);
static_assert(offsetof(ModuleInformation, name) == 4);
static_assert(offsetof(ModuleInformation, kernelVersion) == 68);
static_assert(offsetof(ModuleInformation, moduleVersion) == 72);
static_assert(offsetof(ModuleInformation, userInterface) == 76);
static_assert(offsetof(ModuleInformation, creator) == 80);

// A record with every field zero and the given values; the name is cut to 63 bytes.
inline ModuleInformation MakeModuleInformation(BYTE packageNumber, WORD moduleType, const std::string& name,
                                               DWORD kernelVersion, DWORD moduleVersion, DWORD userInterface,
                                               ModuleCreator creator) {
    ModuleInformation info;
    std::memset(&info, 0, sizeof info);
    info.packageNumber = packageNumber;
    info.moduleType = moduleType;
    std::memcpy(info.name, name.data(), name.size() < sizeof info.name ? name.size() : sizeof info.name - 1);
    info.kernelVersion = kernelVersion;
    info.moduleVersion = moduleVersion;
    info.userInterface = userInterface;
    info.creator = creator;
    return info;
}

// The name field as text, up to its first zero byte (never past the field).
inline std::string ModuleInformationName(const ModuleInformation& info) {
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

// The two exports of a plug-in library, looked up by these names.
using GetModuleInformationFunction = ModuleInformation (*)();
using SetPackageFunction = void (*)(CPackage*);
inline constexpr const char* kGetModuleInformationExport = "GetModuleInformation";
inline constexpr const char* kSetPackageExport = "SetPackage";
