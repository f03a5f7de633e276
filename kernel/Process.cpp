/*
 * Keeps the modules of one program in a map ordered by module type and routes messages to them or
 * to the program's connection. Built-in modules, plug-ins and the placeholders read from a message
 * all take the same path: the container is filled first, then InsertModule swaps it into the map
 * under m_modulesMutex and returns the one it displaced. That one is destroyed after the lock is
 * released, because its destructor waits for a thread that may itself want the lock.
 * ProcessToMessage writes the module list that MessageToProcess reads on the other side.
 */
#include "kernel/Process.h"

#include <algorithm>
#include <system_error>

#include "common/Package.h"
#include "kernel/ErrorReporter.h"
#include "kernel/ModuleContainer.h"
#include "kernel/QRVException.h"
#include "platform/Mutex.h"
#include "platform/Path.h"
#include "platform/SharedLibrary.h"

namespace {

constexpr std::string_view kPlugInSuffix = ".plugin.so";

platform::Mutex g_plugInFolderMutex;
std::filesystem::path g_plugInFolder GUARDED_BY(g_plugInFolderMutex);  // empty: the executable's

// The name must be longer than the suffix: "a.plugin.so" counts, ".plugin.so" alone does not. The
// size test also keeps the subtraction in the next operand from wrapping below zero.
bool IsPlugInName(const std::string& name) {
    return name.size() > kPlugInSuffix.size() &&
           name.compare(name.size() - kPlugInSuffix.size(), kPlugInSuffix.size(), kPlugInSuffix) == 0;
}

}  // namespace

void CProcess::SetPlugInFolder(const std::filesystem::path& folder) {
    platform::MutexLock lock(g_plugInFolderMutex);
    g_plugInFolder = folder;
}

// Returns a copy made under the lock, so a later SetPlugInFolder does not affect a caller already
// using the path.
std::filesystem::path CProcess::GetPlugInFolder() {
    {
        platform::MutexLock lock(g_plugInFolderMutex);
        if (!g_plugInFolder.empty())
            return g_plugInFolder;
    }
    return platform::GetExecutableFolder();
}

CProcess::CProcess(DWORD processId, CKernelThread* kernel, CKernelCallback* callback,
                   std::unique_ptr<CProcessConnection> connection)
    : m_kernel(kernel), m_callback(callback), m_processId(processId), m_connection(std::move(connection)) {}

CProcess::~CProcess() {
    QRVRunOutermost(
        "CProcess::~CProcess()",
        [this] {
            if (m_connection)
                m_connection->CloseConnection();
        },
        ReportTo("Connection not closed cleanly"));
    // Destroyed here explicitly, because by member order the connection would outlive the
    // containers.
    m_connection.reset();
    std::map<WORD, std::unique_ptr<CModuleContainer>> doomed;
    {
        // The swap leaves an empty map behind, so a container thread that still asks for modules
        // while it ends finds none instead of one being destroyed.
        platform::MutexLock lock(m_modulesMutex);
        doomed.swap(m_modules);
    }
    // Destroyed outside the lock: a container waits for its thread, which may be reading the
    // module list through the kernel interface.
    doomed.clear();
}

// The cursor is left unset when there are no modules, so it may be used only after a non-null
// result.
CModuleContainer* CProcess::ModuleGetHead(ModuleCursor& cursor) const {
    QRV_TRY {
        platform::MutexLock lock(m_modulesMutex);
        auto it = m_modules.begin();
        if (it == m_modules.end())
            return nullptr;
        cursor = it->first;
        return it->second.get();
    }
    QRV_CATCH("CProcess::ModuleGetHead()")
}

// Searches for the first type above the cursor instead of keeping an iterator, so modules may be
// added or replaced between calls. With types 3 and 7, cursor 3 gives 7, and the next call gives
// null.
CModuleContainer* CProcess::ModuleGetNext(ModuleCursor& cursor) const {
    QRV_TRY {
        platform::MutexLock lock(m_modulesMutex);
        if (cursor > 0xFFFF)
            return nullptr;
        auto it = m_modules.upper_bound(static_cast<WORD>(cursor));
        if (it == m_modules.end()) {
            // One above the largest WORD. The range test above must catch it, because the cast to
            // WORD would make it 0 and start the walk over.
            cursor = 0x10000;  // past the end: stays there
            return nullptr;
        }
        cursor = it->first;
        return it->second.get();
    }
    QRV_CATCH("CProcess::ModuleGetNext()")
}

CModuleContainer* CProcess::ModuleFind(WORD moduleType) const {
    platform::MutexLock lock(m_modulesMutex);
    auto it = m_modules.find(moduleType);
    return it == m_modules.end() ? nullptr : it->second.get();
}

// Copies the values under one lock, so the list is consistent in itself and the caller holds no
// container pointer, but it can be out of date once the lock is released.
std::vector<CProcess::ModuleState> CProcess::GetModuleStates() const {
    platform::MutexLock lock(m_modulesMutex);
    std::vector<ModuleState> states;
    states.reserve(m_modules.size());
    for (const auto& [type, container] : m_modules)
        states.push_back({type, container->GetRunning(), container->GetName()});
    return states;
}

BOOL CProcess::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (!message)
            return 0;
        if (m_connection) {
            // A process with a connection never consults its own containers. The result 0 is the
            // same as for a dropped message, so callers cannot tell the two apart.
            m_connection->PushMessage(std::move(message));
            return 0;
        }
        // The lock is held while the container takes the message, so that the container cannot
        // be replaced under it; taking a message never waits for anything but queue locks.
        platform::MutexLock lock(m_modulesMutex);
        auto it = m_modules.find(message->GetDestinationType());
        if (it == m_modules.end())
            return 0;  // deleted here
        return it->second->PushMessage(std::move(message));
    }
    QRV_CATCH("CProcess::PushMessage()")
}

// The process id that ProcessToMessage writes first must already have been read from the message.
// Types that the message does not name keep their containers, and if a type occurs twice the later
// record wins.
void CProcess::MessageToProcess(DWORD computerAddress, CMessage& message) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        for (DWORD i = 0; i < count; ++i) {
            WORD moduleType = 0;
            message >> moduleType;
            auto container = std::make_unique<CModuleContainer>(moduleType, m_processId, computerAddress, 0,
                                                                nullptr, nullptr);
            // Filled before it is inserted, so other threads never find a half-read placeholder.
            // If this throws, the records inserted so far stay.
            container->MessageToModule(message);
            std::unique_ptr<CModuleContainer> replaced = InsertModule(std::move(container));
        }
    }
    QRV_CATCH("CProcess::MessageToProcess()")
}

// One lock spans the count and the records, so the count is right for the reader: two modules give
// the id, 2 and two records.
void CProcess::ProcessToMessage(CMessage& message, int markStopped) {
    QRV_TRY {
        platform::MutexLock lock(m_modulesMutex);
        message << m_processId << static_cast<DWORD>(m_modules.size());
        for (auto& [type, container] : m_modules) {
            // This changes the container itself, not just what is written, so the mark remains
            // after the call.
            if (markStopped)
                container->SetRunning(0);
            container->ContainerToMessage(message);
        }
    }
    QRV_CATCH("CProcess::ProcessToMessage()")
}

std::unique_ptr<CModuleContainer> CProcess::InsertModule(std::unique_ptr<CModuleContainer> container) {
    platform::MutexLock lock(m_modulesMutex);
    // The key is whatever GetModuleType returns now, so containers built with type 0 need
    // SetModuleInfo before they get here. A new type creates an empty slot, and the caller then
    // receives null.
    std::unique_ptr<CModuleContainer>& slot = m_modules[container->GetModuleType()];
    std::unique_ptr<CModuleContainer> replaced = std::move(slot);
    slot = std::move(container);
    return replaced;
}

CModuleContainer* CProcess::CreateModule(const ModuleInformation& record, DWORD programType) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        DWORD localAddress = package ? package->GetLocalAddress() : 0;
        auto container = std::make_unique<CModuleContainer>(0, m_processId, localAddress, programType,
                                                            m_kernel, m_callback);
        container->SetModuleInfo(record, std::string());
        CModuleContainer* result = container.get();
        std::unique_ptr<CModuleContainer> replaced = InsertModule(std::move(container));
        return result;
    }
    QRV_CATCH("CProcess::CreateModule()")
}

// Placeholders get neither kernel nor callback, unlike the containers of the program's own
// modules.
CModuleContainer* CProcess::CreateModule(DWORD computerAddress, WORD moduleType) {
    QRV_TRY {
        auto container =
            std::make_unique<CModuleContainer>(moduleType, m_processId, computerAddress, 0, nullptr, nullptr);
        CModuleContainer* result = container.get();
        std::unique_ptr<CModuleContainer> replaced = InsertModule(std::move(container));
        return result;
    }
    QRV_CATCH("CProcess::CreateModule()")
}

// The connection object stays in place: HasConnection remains true, PushMessage still hands
// messages to it, and the destructor calls its CloseConnection a second time.
void CProcess::CloseConnection() {
    QRV_TRY {
        if (m_connection)
            m_connection->CloseConnection();
    }
    QRV_CATCH("CProcess::CloseConnection()")
}

// Names are collected and sorted before anything is loaded. The order matters when two plug-ins
// have the same module type: the later name replaces the earlier, so b.plugin.so wins over
// a.plugin.so. An unreadable folder yields no candidates and no error.
void CProcess::LoadAllDLLs(DWORD programType) {
    QRV_TRY {
        std::filesystem::path folder = GetPlugInFolder();
        std::error_code ec;
        std::vector<std::filesystem::path> candidates;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::filesystem::directory_entry& entry = *it;
            // Separate from `ec`, so an entry whose status cannot be read is skipped without
            // ending the walk.
            std::error_code entryError;
            // Only plain files of this folder: a link could lead to code elsewhere.
            if (entry.is_symlink(entryError) || !entry.is_regular_file(entryError))
                continue;
            if (IsPlugInName(entry.path().filename().string()))
                candidates.push_back(entry.path());
        }
        // Name order, so that the result does not depend on how the file system lists them.
        std::sort(candidates.begin(), candidates.end());
        for (const auto& path : candidates) {
            // A plug-in that does not fit is skipped without a word; one that fails is told, and
            // the others still load.
            QRVRunOutermost(
                "CProcess::LoadAllDLLs()", [&] { LoadDLL(std::filesystem::absolute(path), programType); },
                ReportTo("Plug-in " + path.string() + " not loaded"));
        }
    }
    QRV_CATCH("CProcess::LoadAllDLLs()")
}

// False means that the plug-in does not fit, and LoadAllDLLs ignores it; only an exception leads
// to a report. The path must be absolute, since it is stored in the container for loading the
// library again later.
bool CProcess::LoadDLL(const std::filesystem::path& path, DWORD programType) {
    CPackage* package = CPackage::GetProgramPackage();
    if (package == nullptr)
        return false;
    platform::SharedLibrary library;
    if (!library.Load(path))
        return false;
    auto getModuleInformation =
        library.FindFunction<GetModuleInformationFunction>(kGetModuleInformationExport);
    if (getModuleInformation == nullptr)
        return false;
    ModuleInformation record = getModuleInformation();
    // Only the presence of this export is tested; it is not called here.
    if (library.FindSymbol(kSetPackageExport) == nullptr)
        return false;
    // Package number 0 fits every package, while any other must equal the host's. The kernel
    // version below has no such wildcard.
    if (record.packageNumber != 0 && record.packageNumber != package->GetPackageNumber())
        return false;
    if (record.kernelVersion != package->GetKernelVersion())
        return false;
    // The creator points into the library, which is unloaded below: the container loads the
    // library again and asks it for a fresh record when the module starts.
    record.creator = nullptr;
    auto container = std::make_unique<CModuleContainer>(0, m_processId, package->GetLocalAddress(),
                                                        programType, m_kernel, m_callback);
    container->SetModuleInfo(record, path.string());
    std::unique_ptr<CModuleContainer> replaced = InsertModule(std::move(container));
    return true;
}
