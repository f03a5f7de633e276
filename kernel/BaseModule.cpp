#include "kernel/BaseModule.h"

#include "kernel/FileServerCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"
#include "kernel/WebServerPage.h"

CBaseModule::CBaseModule()
    : m_connectedType(kNoModuleType),
      m_connectedProcess(kNoModuleProcess),
      m_connectedComputer(kNoModuleComputer) {}

CBaseModule::~CBaseModule() = default;

void CBaseModule::SetContainer(CModuleContainerOperations* operations, const platform::SharedLibrary* library,
                               BOOL grantRequest, BOOL grantDockableWindow) {
    m_container = operations;
    m_library = library;
    m_grantRequest = grantRequest;
    m_grantDockableWindow = grantDockableWindow;
}

void CBaseModule::Send(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (m_container != nullptr && message)
            m_container->KernelSendMessage(std::move(message));
    }
    QRV_CATCH("CBaseModule::Send()")
}

void CBaseModule::Send(WORD code) {
    QRV_TRY {
        Send(std::make_unique<CMessage>(code, this));
    }
    QRV_CATCH("CBaseModule::Send()")
}

void CBaseModule::Send(WORD code, WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        Send(std::make_unique<CMessage>(code, moduleType, processId, computerAddress));
    }
    QRV_CATCH("CBaseModule::Send()")
}

void CBaseModule::SendThreadMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (m_container != nullptr && message)
            m_container->ThreadSendMessage(std::move(message));
    }
    QRV_CATCH("CBaseModule::SendThreadMessage()")
}

void CBaseModule::SendModifyModule(WORD moduleType, int start) {
    QRV_TRY {
        if (m_container != nullptr)
            m_container->StartStopModule(moduleType, start);
    }
    QRV_CATCH("CBaseModule::SendModifyModule()")
}

void CBaseModule::SetConnected(WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        m_connectedType = moduleType;
        m_connectedProcess = processId;
        m_connectedComputer = computerAddress;
    }
    QRV_CATCH("CBaseModule::SetConnected()")
}

void CBaseModule::GetAllModules() {
    QRV_TRY {
        Send(KernelMessage::AllModules, kKernelModuleType, 0, 0);
        SetConnected(kNoModuleType, kNoModuleProcess, kNoModuleComputer);
        m_moduleList = 0;
    }
    QRV_CATCH("CBaseModule::GetAllModules()")
}

void CBaseModule::EnableWaiting(int enable) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::EnableWaiting, kKernelModuleType, 0, 0);
        *message << enable;
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::EnableWaiting()")
}

void CBaseModule::SetKeyboadHook(DWORD virtualKey, int add) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::KeyboardHook, kKernelModuleType, 0, 0);
        *message << add << virtualKey;
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::SetKeyboadHook()")
}

void CBaseModule::SetTimerInterval(int milliseconds) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::SetTimerInterval, kKernelModuleType, 0, 0);
        *message << milliseconds;
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::SetTimerInterval()")
}

std::unique_ptr<CMessage> CBaseModule::KernelRequestMessage(std::unique_ptr<CMessage> request) {
    if (m_container == nullptr || !m_grantRequest)
        return nullptr;
    return m_container->KernelRequestMessage(std::move(request));
}

void* CBaseModule::KernelCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2,
                                              DWORD value3, DWORD value4, DWORD value5) {
    if (m_container == nullptr || !m_grantDockableWindow)
        return nullptr;
    return m_container->KernelCreateDockableWindow(title, value1, value2, value3, value4, value5);
}

void CBaseModule::ProcessKernelMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case KernelMessage::AllModules:
                OnAllModules(message);
                break;
            case KernelMessage::ModifyModule:
                OnModifyModule(message);
                break;
            case KernelMessage::ModuleRecord:
                OnInitialize(message);
                break;
            case KernelMessage::TimerEvent:
                OnTimerEvent(message);
                break;
            case KernelMessage::KeyboardEvent:
                OnKeyboardEvent(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CBaseModule::ProcessKernelMessage()")
}

void CBaseModule::OnInitialize(CMessage& message) {
    QRV_TRY {
        // The kernel sends the record once per start; a module object is started once. A second
        // record would set a running module up again over itself (a second listener, lost edits).
        if (m_initialized)
            return;
        WORD moduleType = 0;
        std::string name;
        DWORD kernelVersion = 0;
        DWORD moduleVersion = 0;
        DWORD programType = 0;
        int userInterface = 0;
        int running = 0;
        DWORD flags = 0;
        message >> moduleType >> name >> kernelVersion >> moduleVersion >> programType >> userInterface >>
            running >> flags;
        m_moduleType = moduleType;
        m_name = std::move(name);
        m_kernelVersion = kernelVersion;
        m_moduleVersion = moduleVersion;
        m_programType = programType;
        m_userInterface = userInterface;
        m_flags = flags;
        m_initialized = 1;

        OnInitialize();
        GetAllModules();
        Send(KernelMessage::ModuleInitialized, kKernelModuleType, 0, 0);
    }
    QRV_CATCH("CBaseModule::OnInitialize()")
}

void CBaseModule::OnAllModules(CMessage& message) {
    QRV_TRY {
        m_moduleList = 1;
        DWORD computers = 0;
        message >> computers;
        for (DWORD c = 0; c < computers; ++c) {
            DWORD computerAddress = 0;
            DWORD processes = 0;
            message >> computerAddress >> processes;
            for (DWORD p = 0; p < processes; ++p) {
                DWORD processId = 0;
                DWORD modules = 0;
                message >> processId >> modules;
                for (DWORD m = 0; m < modules; ++m)
                    ModifyModule(computerAddress, processId, message);
            }
        }
    }
    QRV_CATCH("CBaseModule::OnAllModules()")
}

void CBaseModule::OnModifyModule(CMessage& message) {
    QRV_TRY {
        DWORD computerAddress = 0;
        DWORD processId = 0;
        message >> computerAddress >> processId;
        ModifyModule(computerAddress, processId, message);
    }
    QRV_CATCH("CBaseModule::OnModifyModule()")
}

void CBaseModule::ModifyModule(DWORD computerAddress, DWORD processId, CMessage& message) {
    QRV_TRY {
        if (!m_moduleList)
            return;  // the list that is on its way carries this module's state
        WORD moduleType = 0;
        std::string name;
        DWORD kernelVersion = 0;
        DWORD moduleVersion = 0;
        DWORD programType = 0;
        int userInterface = 0;
        int running = 0;
        message >> moduleType >> name >> kernelVersion >> moduleVersion >> programType >> userInterface >>
            running;
        // Every (re)start of a web-server module gets the module's pages registered there.
        if (moduleType == kWebServerModuleType && running != 0 && !m_webFolder.empty() &&
            m_moduleType != kWebServerModuleType)
            WebServerRegisterModule(processId, computerAddress);
        OnModifyModule(moduleType, processId, computerAddress, running);
    }
    QRV_CATCH("CBaseModule::ModifyModule()")
}

void CBaseModule::OnTimerEvent(CMessage& /*message*/) {
    QRV_TRY {
        OnTimer();
    }
    QRV_CATCH("CBaseModule::OnTimerEvent()")
}

void CBaseModule::OnKeyboardEvent(CMessage& message) {
    QRV_TRY {
        QRVTIME time = 0;
        DWORD virtualKey = 0;
        message >> time >> virtualKey;
        OnKeyboard(virtualKey, time);
    }
    QRV_CATCH("CBaseModule::OnKeyboardEvent()")
}

// ---- Module log ---------------------------------------------------------------------------------

int CBaseModule::OpenLog(const char* name, int truncate) {
    QRV_TRY {
        return m_log.Open(name != nullptr ? name : "", m_moduleVersion, truncate);
    }
    QRV_CATCH("CBaseModule::OpenLog()")
}

void CBaseModule::WriteLog(const std::string& text, int withTime) {
    QRV_TRY {
        m_log.Write(text, withTime);
    }
    QRV_CATCH("CBaseModule::WriteLog()")
}

void CBaseModule::CloseLog(const char* name) {
    QRV_TRY {
        m_log.Close(name != nullptr ? name : "");
    }
    QRV_CATCH("CBaseModule::CloseLog()")
}

// ---- Remote files -------------------------------------------------------------------------------

DWORD CBaseModule::SendFileRequest(std::unique_ptr<CMessage> request, DWORD requestId,
                                   CFileServerCallback* receiver, bool answered) {
    Send(std::move(request));
    ++m_fileRequestCounter;
    if (answered && receiver != nullptr)
        m_fileRequests[requestId] = receiver;
    return requestId;
}

DWORD CBaseModule::FileGetDirectory(const std::string& path, CFileServerCallback* receiver) {
    QRV_TRY {
        DWORD requestId = m_fileRequestCounter;
        auto request =
            std::make_unique<CMessage>(FileServerMessage::GetDirectoryStructure, kFileServerModuleType, 0, 0);
        *request << requestId << path;
        return SendFileRequest(std::move(request), requestId, receiver, true);
    }
    QRV_CATCH("CBaseModule::FileGetDirectory()")
}

DWORD CBaseModule::FileRead(const std::string& path, CFileServerCallback* receiver) {
    QRV_TRY {
        DWORD requestId = m_fileRequestCounter;
        auto request = std::make_unique<CMessage>(FileServerMessage::ReadFile, kFileServerModuleType, 0, 0);
        *request << requestId << path;
        return SendFileRequest(std::move(request), requestId, receiver, true);
    }
    QRV_CATCH("CBaseModule::FileRead()")
}

DWORD CBaseModule::FileWrite(const std::string& path, CFileServerCallback* receiver, int reserved,
                             int overwrite, const std::vector<BYTE>* data) {
    QRV_TRY {
        DWORD requestId = m_fileRequestCounter;
        auto request = std::make_unique<CMessage>(FileServerMessage::WriteFile, kFileServerModuleType, 0, 0);
        *request << requestId << path << reserved << overwrite
                 << (data != nullptr ? *data : std::vector<BYTE>());
        return SendFileRequest(std::move(request), requestId, receiver, true);
    }
    QRV_CATCH("CBaseModule::FileWrite()")
}

DWORD CBaseModule::FileRemove(const std::string& path, CFileServerCallback* receiver) {
    QRV_TRY {
        DWORD requestId = m_fileRequestCounter;
        auto request = std::make_unique<CMessage>(FileServerMessage::RemoveFile, kFileServerModuleType, 0, 0);
        *request << requestId << path;
        // Its reply reaches no receiver, so none is kept (it could be gone by then).
        return SendFileRequest(std::move(request), requestId, receiver, false);
    }
    QRV_CATCH("CBaseModule::FileRemove()")
}

DWORD CBaseModule::DirectoryMake(const std::string& path, CFileServerCallback* receiver) {
    QRV_TRY {
        DWORD requestId = m_fileRequestCounter;
        auto request =
            std::make_unique<CMessage>(FileServerMessage::MakeDirectory, kFileServerModuleType, 0, 0);
        *request << requestId << path;
        return SendFileRequest(std::move(request), requestId, receiver, false);
    }
    QRV_CATCH("CBaseModule::DirectoryMake()")
}

void CBaseModule::FileCancelRequests(CFileServerCallback* receiver) {
    QRV_TRY {
        std::erase_if(m_fileRequests, [receiver](const auto& entry) { return entry.second == receiver; });
    }
    QRV_CATCH("CBaseModule::FileCancelRequests()")
}

CFileServerCallback* CBaseModule::TakeFileReceiver(DWORD requestId) {
    auto it = m_fileRequests.find(requestId);
    if (it == m_fileRequests.end())
        return nullptr;
    CFileServerCallback* receiver = it->second;
    // Each request is answered once; a receiver deleted after its reply is never called again.
    m_fileRequests.erase(it);
    return receiver;
}

void CBaseModule::ProcessFileServerMessage(CMessage& reply) {
    QRV_TRY {
        switch (reply.GetCode()) {
            case FileServerMessage::GetDirectoryStructure:
                OnGetDirectoryStructure(reply);
                break;
            case FileServerMessage::GetFileAttributes:
                OnGetFileAttributes(reply);
                break;
            case FileServerMessage::ReadFile:
                OnReadFile(reply);
                break;
            case FileServerMessage::WriteFile:
                OnWriteFile(reply);
                break;
            case FileServerMessage::RenameFile:
                OnRenameFile(reply);
                break;
            case FileServerMessage::RemoveFile:
                OnRemoveFile(reply);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CBaseModule::ProcessFileServerMessage()")
}

void CBaseModule::OnGetDirectoryStructure(CMessage& reply) {
    QRV_TRY {
        DWORD requestId = 0;
        int count = 0;
        reply >> requestId >> count;
        CFileServerCallback* receiver = TakeFileReceiver(requestId);
        if (receiver == nullptr)
            return;
        // Entries are read one by one: a count larger than the reply fails at the first missing
        // byte, before anything is allocated for it.
        std::vector<CDirectoryEntry> entries;
        for (int i = 0; i < count; ++i) {
            CDirectoryEntry entry;
            ReadDirectoryEntry(reply, entry);
            entries.push_back(std::move(entry));
        }
        receiver->OnFileGetDirectory(requestId, &entries);
    }
    QRV_CATCH("CBaseModule::OnGetDirectoryStructure()")
}

void CBaseModule::OnGetFileAttributes(CMessage& /*reply*/) {
    QRV_TRY {
    }
    QRV_CATCH("CBaseModule::OnGetFileAttributes()")
}

void CBaseModule::OnReadFile(CMessage& reply) {
    QRV_TRY {
        DWORD requestId = 0;
        int ok = 0;
        reply >> requestId >> ok;
        CFileServerCallback* receiver = TakeFileReceiver(requestId);
        if (receiver == nullptr)
            return;
        std::vector<BYTE> contents;
        std::string text;
        if (ok == 0) {
            reply >> text;
            receiver->OnFileRead(requestId, &contents, 0, text);
        } else {
            reply >> text >> contents;
            receiver->OnFileRead(requestId, &contents, 1, text);
        }
    }
    QRV_CATCH("CBaseModule::OnReadFile()")
}

void CBaseModule::OnWriteFile(CMessage& reply) {
    QRV_TRY {
        DWORD requestId = 0;
        int ok = 0;
        std::string text;
        reply >> requestId >> ok >> text;
        CFileServerCallback* receiver = TakeFileReceiver(requestId);
        if (receiver != nullptr)
            receiver->OnFileWrite(requestId, ok, text);
    }
    QRV_CATCH("CBaseModule::OnWriteFile()")
}

void CBaseModule::OnRenameFile(CMessage& /*reply*/) {
    QRV_TRY {
    }
    QRV_CATCH("CBaseModule::OnRenameFile()")
}

void CBaseModule::OnRemoveFile(CMessage& /*reply*/) {
    QRV_TRY {
    }
    QRV_CATCH("CBaseModule::OnRemoveFile()")
}

// ---- Web pages ----------------------------------------------------------------------------------

void CBaseModule::SetWebServerModule(const std::string& title, const std::string& folder,
                                     const std::string& homePage) {
    QRV_TRY {
        m_webTitle = title;
        m_webFolder = folder;
        m_webHomePage = homePage;
    }
    QRV_CATCH("CBaseModule::SetWebServerModule()")
}

void CBaseModule::WebServerAddPage(std::unique_ptr<CWebServerPage> page) {
    QRV_TRY {
        if (!page)
            return;
        std::string path = page->GetPath();
        m_pages[path] = std::move(page);
    }
    QRV_CATCH("CBaseModule::WebServerAddPage()")
}

CWebServerPage* CBaseModule::WebServerFindPage(const std::string& path) const {
    auto it = m_pages.find(path);
    return it == m_pages.end() ? nullptr : it->second.get();
}

void CBaseModule::WebServerRemovePage(const std::string& path) {
    QRV_TRY {
        m_pages.erase(path);
    }
    QRV_CATCH("CBaseModule::WebServerRemovePage()")
}

void CBaseModule::WebServerRegisterModule(DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        m_webServerProcess = processId;
        m_webServerComputer = computerAddress;
        auto message = std::make_unique<CMessage>(WebServerMessage::RegisterModule, kWebServerModuleType,
                                                  processId, computerAddress);
        *message << m_webTitle << m_webFolder << m_webHomePage;
        int listed = 0;
        for (const auto& [path, page] : m_pages)
            listed += page->GetListed() != 0 ? 1 : 0;
        *message << listed;
        for (const auto& [path, page] : m_pages) {
            if (page->GetListed() != 0)
                *message << path << page->GetTitle();
        }
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::WebServerRegisterModule()")
}

void CBaseModule::WebServerProcessMessage(CMessage& message) {
    QRV_TRY {
        if (message.GetCode() == WebServerMessage::Request)
            WebServerOnHandleRequest(message);
    }
    QRV_CATCH("CBaseModule::WebServerProcessMessage()")
}

void CBaseModule::WebServerOnHandleRequest(CMessage& message) {
    QRV_TRY {
        DWORD requestId = 0;
        message >> requestId;
        CQRVHttpRequest request(requestId);
        request.MessageToRequest(message);
        DWORD responseId = 0;
        message >> responseId;
        auto response = std::make_unique<CQRVHttpResponse>(responseId);
        response->MessageToResponse(message);

        auto it = m_pages.find(request.GetPath());
        if (it != m_pages.end()) {
            if (it->second->HandleRequest(&request, response.get()) == 0) {
                // The page completes it later through WebServerSendResponse.
                m_pendingResponses[responseId] = std::move(response);
                return;
            }
        } else if (auto fallback = m_pages.find(kWebServerFallbackPage); fallback != m_pages.end()) {
            fallback->second->HandleRequest(&request, response.get());
        } else {
            response->SetBody("404 Page not Found");
            response->SetStatus(404);
        }
        WebServerSendResponse(response.release());
    }
    QRV_CATCH("CBaseModule::WebServerOnHandleRequest()")
}

void CBaseModule::WebServerSendResponse(CQRVHttpResponse* response) {
    QRV_TRY {
        if (response == nullptr)
            return;
        std::unique_ptr<CQRVHttpResponse> owned;
        auto it = m_pendingResponses.find(response->GetResponseId());
        if (it != m_pendingResponses.end() && it->second.get() == response) {
            owned = std::move(it->second);
            m_pendingResponses.erase(it);
        } else {
            owned.reset(response);
        }
        auto message = std::make_unique<CMessage>(WebServerMessage::Response, kWebServerModuleType,
                                                  m_webServerProcess, m_webServerComputer);
        owned->ResponseToMessage(*message);
        Send(std::move(message));
    }
    QRV_CATCH("CBaseModule::WebServerSendResponse()")
}
