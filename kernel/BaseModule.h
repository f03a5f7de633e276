// CBaseModule: the base of every module (the console module, the server's modules, plug-ins).
//
// A module never calls another module or the kernel: it sends messages through its container,
// which stamps the module's address as their source. The container creates the module, calls
// its hooks and ProcessMessage, and deletes it, all on one thread: the container's own thread,
// or the user-interface thread for a module with the user-interface flag. So a module's fields
// need no lock, and every operation below is called on that thread.
//
// A plug-in builds this class into its own library; its module object reaches the host's
// container only through CModuleContainerOperations, whose implementation lives in the host.
//
// Ownership: the container owns the module. Messages handed to the Send operations belong to the
// container from then on; ProcessMessage borrows the request and returns an owned reply or null.
// The module owns its log, its web pages and the responses its pages keep; it does not own the
// receivers of its file requests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "kernel/ModuleLog.h"
#include "platform/Types.h"

namespace platform {
class SharedLibrary;
}
class CFileServerCallback;
class CWebServerPage;
class CQRVHttpResponse;

// What a module may ask of its container. Implemented by CModuleContainer in the host program.
class CModuleContainerOperations {
public:
    // Stamps the module's address as source and hands the message to the kernel for routing.
    virtual void KernelSendMessage(std::unique_ptr<CMessage> message) = 0;
    // Stamps the source and queues the message for this module's own ProcessMessage, later, on
    // its thread, whatever its destination.
    virtual void ThreadSendMessage(std::unique_ptr<CMessage> message) = 0;
    // Sends a synchronous request and blocks until its reply (returned), an empty reply, the
    // container's stop or the request time-out (null in the last three cases).
    virtual std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage> request) = 0;
    // Asks the kernel to start (start != 0) or stop the module of that type in the own process.
    virtual void StartStopModule(WORD moduleType, int start) = 0;
    // Asks the program for a dockable window (modules on the user-interface thread only).
    virtual void* KernelCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2,
                                             DWORD value3, DWORD value4, DWORD value5) = 0;
    // Whether more messages wait in the module's queue (OnQueueDrained follows once none does).
    // A container without a queue of its own has none waiting.
    virtual bool HasWaitingMessages() const { return false; }

protected:
    ~CModuleContainerOperations() = default;
};

class CBaseModule {
public:
    CBaseModule();
    // Deleted by its container through this destructor, also when the module lives in a plug-in.
    virtual ~CBaseModule();

    CBaseModule(const CBaseModule&) = delete;
    CBaseModule& operator=(const CBaseModule&) = delete;

    // Handles one message from another module and returns the reply (addressed by the module,
    // usually with CMessage(code, request)) or null. The request stays with the container.
    virtual std::unique_ptr<CMessage> ProcessMessage(CMessage& message) = 0;
    // Called once the kernel has sent the module its record (type, name, Flags setting, ...);
    // never a second time for the same module object.
    virtual void OnInitialize() {}
    // For modules that serve clients (the data manager): drops every client connection. The base
    // never calls it.
    virtual void DisconnectAllClients() {}
    // Called for every module of the system the module learns about, and whenever one of them
    // starts or stops.
    virtual void OnModifyModule(WORD /*moduleType*/, DWORD /*processId*/, DWORD /*computerAddress*/,
                                int /*running*/) {}
    // Called on every TimerEvent of the module's timer.
    virtual void OnTimer() {}
    // Called after a message when no further one waits in the module's queue: work that a
    // module gathers over several queued messages (one disk sync for a burst of them) is
    // finished here, so it never waits for a later message or a timer.
    virtual void OnQueueDrained() {}
    // Called on every press of a key the module hooked.
    virtual void OnKeyboard(DWORD /*virtualKey*/, QRVTIME /*time*/) {}

    // Hands the message to the container for routing; discarded when the module has none.
    void Send(std::unique_ptr<CMessage> message);
    // Whether more messages wait in the module's queue (see CModuleContainerOperations).
    bool MessagesWaiting() const { return m_container != nullptr && m_container->HasWaitingMessages(); }
    // An empty message with that code to the connected destination.
    void Send(WORD code);
    // An empty message with that code and destination.
    void Send(WORD code, WORD moduleType, DWORD processId, DWORD computerAddress);
    // Queues the message for this module's own ProcessMessage.
    void SendThreadMessage(std::unique_ptr<CMessage> message);
    // Starts (start != 0) or stops the module of that type in the own process.
    void SendModifyModule(WORD moduleType, int start);
    void SetConnected(WORD moduleType, DWORD processId, DWORD computerAddress);
    // Asks the kernel for the complete module list; forgets the connected destination and the
    // module list until the list arrives.
    void GetAllModules();
    void EnableWaiting(int enable);
    // Hooks (add != 0) or releases a key; presses arrive at OnKeyboard.
    void SetKeyboadHook(DWORD virtualKey, int add);
    // Asks for a periodic timer; its events arrive at OnTimer.
    void SetTimerInterval(int milliseconds);

    // Dispatches a message from the kernel by its code; the container keeps and deletes it.
    void ProcessKernelMessage(CMessage& message);

    // ---- Module log (see CModuleLog) ------------------------------------------------------------
    // Opens today's log "Log/<name><MMDDYYYY>.log" with a banner and a start line carrying the
    // module version; truncate not 0 starts the file empty. Returns 1 when open, 0 when not.
    int OpenLog(const char* name, int truncate);
    // One line, with the time of day when withTime is not 0; nothing while the log is closed.
    void WriteLog(const std::string& text, int withTime);
    // The stop line and the closing banner; nothing while the log is closed. CBaseModule's
    // destructor does not write them: a module that opens a log closes it in its own destructor.
    void CloseLog(const char* name);
    // The file of the open log; empty while the log is closed.
    const std::filesystem::path& GetLogPath() const { return m_log.GetPath(); }

    // ---- Remote files ---------------------------------------------------------------------------
    // Each sends one request to the file-server module (type 1, which the kernel finds: the own
    // server's, or the connected server's for a console) and returns its request id at once.
    // Paths are relative to the server's program folder, with backslashes. The reply reaches the
    // receiver later, on this module's thread, once; a request that is never answered (no file
    // server) stays unanswered without notice. The receiver must outlive its requests or cancel
    // them with FileCancelRequests.
    DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver);
    DWORD FileRead(const std::string& path, CFileServerCallback* receiver);
    // `reserved` is 0; `overwrite` 1 lets the write replace an existing file; `data` is the
    // whole new contents (null: an empty file).
    DWORD FileWrite(const std::string& path, CFileServerCallback* receiver, int reserved, int overwrite,
                    const std::vector<BYTE>* data);
    // Removal and folder creation report no result: their replies reach no receiver.
    DWORD FileRemove(const std::string& path, CFileServerCallback* receiver);
    DWORD DirectoryMake(const std::string& path, CFileServerCallback* receiver);
    // Forgets every unanswered request of `receiver`: their replies are dropped.
    void FileCancelRequests(CFileServerCallback* receiver);
    // A reply of the file-server module (called by the container): hands it to its receiver.
    void ProcessFileServerMessage(CMessage& reply);

    // ---- Web pages ------------------------------------------------------------------------------
    // Enters the page under its path, replacing (and deleting) an earlier page of that path.
    void WebServerAddPage(std::unique_ptr<CWebServerPage> page);
    // Deletes the page of that path; nothing when there is none.
    void WebServerRemovePage(const std::string& path);
    // The page of that path, or null.
    CWebServerPage* WebServerFindPage(const std::string& path) const;
    const std::map<std::string, std::unique_ptr<CWebServerPage>>& GetWebPages() const { return m_pages; }
    // Remembers the web-server module's address and sends it this module's registration. Called
    // by the base class whenever it learns that a web-server module runs, for modules that set
    // a web folder (SetWebServerModule).
    void WebServerRegisterModule(DWORD processId, DWORD computerAddress);
    // A message of the web-server module (called by the container): a request goes to the page of
    // its path, else to the page "GET", else it is answered with 404. The "GET" page's response
    // is sent whatever the page returns, so that page never keeps it.
    void WebServerProcessMessage(CMessage& message);
    // Sends the response to the web-server module and deletes it. Takes ownership: a pending
    // response (kept by a page that returned 0) is taken out of the module's pending responses.
    void WebServerSendResponse(CQRVHttpResponse* response);

    // Set by the container when it creates the module. `operations` is the container; the
    // synchronous request is granted to modules with their own thread, the dockable window to
    // modules on the user-interface thread.
    void SetContainer(CModuleContainerOperations* operations, const platform::SharedLibrary* library,
                      BOOL grantRequest, BOOL grantDockableWindow);

    WORD GetModuleType() const { return m_moduleType; }
    const std::string& GetName() const { return m_name; }
    DWORD GetKernelVersion() const { return m_kernelVersion; }
    DWORD GetModuleVersion() const { return m_moduleVersion; }
    BOOL GetUserInterface() const { return m_userInterface; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetProgramType() const { return m_programType; }
    BOOL HasModuleList() const { return m_moduleList; }
    WORD GetConnectedType() const { return m_connectedType; }
    DWORD GetConnectedProcess() const { return m_connectedProcess; }
    DWORD GetConnectedComputer() const { return m_connectedComputer; }
    // The plug-in library holding the module's code; null for a built-in module.
    const platform::SharedLibrary* GetLibrary() const { return m_library; }

protected:
    // The module's title, folder (the first part of its pages' URLs) and home page on the web
    // server. A module with pages sets them in its constructor; an empty folder means the
    // module does not register with the web server.
    void SetWebServerModule(const std::string& title, const std::string& folder, const std::string& homePage);

    // The synchronous request (null when not granted or the module has no container).
    std::unique_ptr<CMessage> KernelRequestMessage(std::unique_ptr<CMessage> request);
    // The dockable window of the program (null when not granted or the module has no container).
    void* KernelCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                                     DWORD value4, DWORD value5);

private:
    void OnInitialize(CMessage& message);
    void OnAllModules(CMessage& message);
    void OnModifyModule(CMessage& message);
    void ModifyModule(DWORD computerAddress, DWORD processId, CMessage& message);
    void OnTimerEvent(CMessage& message);
    void OnKeyboardEvent(CMessage& message);
    // A request of the file service to type 1; enters the receiver for the reply when `answered`.
    DWORD SendFileRequest(std::unique_ptr<CMessage> request, DWORD requestId, CFileServerCallback* receiver,
                          bool answered);
    // The receiver of a reply's request id, forgotten from then on; null when there is none.
    CFileServerCallback* TakeFileReceiver(DWORD requestId);
    void OnGetDirectoryStructure(CMessage& reply);
    void OnGetFileAttributes(CMessage& reply);
    void OnReadFile(CMessage& reply);
    void OnWriteFile(CMessage& reply);
    void OnRenameFile(CMessage& reply);
    void OnRemoveFile(CMessage& reply);
    void WebServerOnHandleRequest(CMessage& message);

    CModuleLog m_log;
    std::string m_webTitle;
    std::string m_webFolder;
    std::string m_webHomePage;
    WORD m_moduleType = 0xFFFF;
    std::string m_name = "No description";
    DWORD m_kernelVersion = 0;
    DWORD m_moduleVersion = 0;
    BOOL m_userInterface = 0;
    WORD m_connectedType;
    DWORD m_connectedProcess;
    DWORD m_connectedComputer;
    CModuleContainerOperations* m_container = nullptr;
    BOOL m_grantRequest = 0;
    BOOL m_grantDockableWindow = 0;
    BOOL m_moduleList = 0;
    BOOL m_initialized = 0;  // the record has arrived
    DWORD m_flags = 0;
    DWORD m_programType = 8;
    const platform::SharedLibrary* m_library = nullptr;
    DWORD m_fileRequestCounter = 0;  // id of the next file request; wraps at 2^32
    // The web-server module's address; (0, 0) until a registration: the kernel then routes to
    // the own program's web server (or the one it redirects to).
    DWORD m_webServerProcess = 0;
    DWORD m_webServerComputer = 0;
    std::map<std::string, std::unique_ptr<CWebServerPage>> m_pages;
    std::map<DWORD, std::unique_ptr<CQRVHttpResponse>> m_pendingResponses;
    // Receivers of unanswered requests; not owned.
    std::map<DWORD, CFileServerCallback*> m_fileRequests;
};
