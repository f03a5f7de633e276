// The two exports of the feed plug-in library. The host hands over its package first; everything
// of the plug-in then finds the program folder and its texts through it.
#include "common/Package.h"
#include "feed/Feedhost.h"

namespace {

CBaseModule* CreateFeedhost() {
    // Without the host's package the module would read another folder's settings.
    if (CPackage::GetProgramPackage() == nullptr)
        return nullptr;
    return CFeedhost::Create();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ModuleInformation GetModuleInformation() {
    ModuleInformation info = FeedhostModuleInformation();
    info.creator = &CreateFeedhost;
    return info;
}

extern "C" __attribute__((visibility("default"))) void SetPackage(CPackage* package) {
    CPackage::SetProgramPackage(package);
}
