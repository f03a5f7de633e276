#include "kernel/ModuleContainer.h"

#include <fmt/format.h>

#include "common/Package.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/QRVException.h"

CModuleContainer::CModuleContainer(WORD moduleType, DWORD processId, DWORD computerAddress, DWORD programType,
                                   CKernelThread* kernel, CKernelCallback* callback)
    : CQRVModule(moduleType, processId, computerAddress, programType),
      m_kernel(kernel),
      m_callback(callback),
      m_failures(CLogThrottle::WriteErrorOutput),
      m_awaitedType(kNoModuleType),
      m_awaitedProcess(kNoModuleProcess),
      m_awaitedComputer(kNoModuleComputer) {}

CModuleContainer::~CModuleContainer() {
    QRVRunOutermost(
        "CModuleContainer::~CModuleContainer()",
        [this] {
            Stop();
            StopModule();
        },
        ReportTo("Module not stopped cleanly"));
    if (m_callback != nullptr)
        m_callback->RemoveModule(this);
    m_module.reset();
    m_library.Unload();
}

void CModuleContainer::SetModuleInfo(const ModuleInformation& record, const std::string& libraryPath) {
    QRV_TRY {
        m_moduleType = record.moduleType;
        m_name = ModuleInformationName(record);
        m_kernelVersion = record.kernelVersion;
        m_moduleVersion = record.moduleVersion;
        m_userInterface = record.userInterface != 0 ? 1 : 0;
        m_creator = record.creator;
        m_libraryPath = libraryPath;
        if (!m_userInterface)
            Start();
    }
    QRV_CATCH("CModuleContainer::SetModuleInfo()")
}

void CModuleContainer::Start() {
    QRV_TRY {
        StartThread();
    }
    QRV_CATCH("CModuleContainer::Start()")
}

void CModuleContainer::Stop() {
    QRV_TRY {
        auto marker = std::make_unique<CMessage>(0, 0, 0, 0);
        marker->SetQueueCommand(CMessage::kQueueStop);
        bool wasRunning = BeginStop(std::move(marker));
        if (wasRunning) {
            platform::MutexLock lock(m_replyMutex);
            m_reply.reset();
            m_replyDone = true;
        }
        m_replyArrived.notify_all();
        JoinThread();
        if (wasRunning)
            StopModule();
    }
    QRV_CATCH("CModuleContainer::Stop()")
}

BOOL CModuleContainer::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (!message)
            return 0;
        message->SetQueueCommand(CMessage::kQueueProcess);

        if (m_userInterface && m_callback != nullptr) {
            AddMessageToQueue(std::move(message));
            m_callback->PushModule(this);
            return 1;
        }
        if (!IsRunning())
            return 0;  // deleted here

        if (message->GetSynchronous() != 0) {
            platform::MutexLock lock(m_replyMutex);
            if (m_awaiting && !m_replyDone && message->GetSourceType() == m_awaitedType &&
                message->GetSourceProcess() == m_awaitedProcess &&
                message->GetSourceComputer() == m_awaitedComputer) {
                if (message->GetEmptyReply() == 0) {
                    message->Reset();
                    m_reply = std::move(message);
                }
                m_replyDone = true;
                lock.Unlock();
                m_replyArrived.notify_all();
                return 1;  // an empty reply is deleted here
            }
            // An empty reply that nobody awaits (its request gave up) means nothing to the module;
            // passed on, it would be answered and bounce between two modules for ever.
            if (message->GetEmptyReply() != 0)
                return 0;
        }
        AddMessageToQueue(std::move(message));
        return 1;
    }
    QRV_CATCH("CModuleContainer::PushMessage()")
}

void CModuleContainer::ThreadMainLoop() {
    QRV_TRY {
        WaitForMessage();
        ProcessWaitingMessage();
    }
    QRV_CATCH("CModuleContainer::ThreadMainLoop()")
}

void CModuleContainer::ProcessWaitingMessage() {
    std::unique_ptr<CMessage> message = PopMessage();
    if (!message)
        return;
    if (message->GetQueueCommand() != CMessage::kQueueProcess)
        return;  // the stop marker
    ProcessOne(std::move(message));
    // The record has just arrived: what came before it goes now, in its order.
    while (m_recordHandled && !m_held.empty() && m_module && GetRunning()) {
        std::unique_ptr<CMessage> held = std::move(m_held.front());
        m_held.pop_front();
        ProcessOne(std::move(held));
    }
    // The module finishes what it gathered once nothing more waits; its failure there costs
    // what it gathered, not the thread.
    if (!m_module || !GetRunning() || HasQueuedMessages())
        return;
    if (!(m_userInterface && m_callback != nullptr)) {
        try {
            m_module->OnQueueDrained();
        } catch (CQRVException* e) {
            CQRVExceptionPtr exception(e);
            m_failures.Write("drained", fmt::format("Module type {} failed after its queue ran dry:\n{}",
                                                    GetModuleType(), exception->ReportText()));
        }
        return;
    }
    try {
        m_module->OnQueueDrained();
    } catch (CQRVException* e) {
        CQRVExceptionPtr exception(e);
        m_callback->ShowError(*exception);
    }
}

void CModuleContainer::ProcessOne(std::unique_ptr<CMessage> message) {
    if (!(m_userInterface && m_callback != nullptr)) {
        // A message that is short or damaged costs that message, not the module: its thread goes
        // on with the next one (the failure is reported on the standard error output).
        const WORD code = message->GetCode();
        const WORD source = message->GetSourceType();
        try {
            ProcessMessage(std::move(message));
        } catch (CQRVException* e) {
            CQRVExceptionPtr exception(e);
            m_failures.Write(
                "damaged", fmt::format("Message {} from module type {} dropped by module type {}:\n{}", code,
                                       source, GetModuleType(), exception->ReportText()));
        }
        return;
    }
    // The user-interface thread shows a module's failure and goes on with the next message.
    try {
        ProcessMessage(std::move(message));
    } catch (CQRVException* e) {
        CQRVExceptionPtr exception(e);
        m_callback->ShowError(*exception);
    }
}

void CModuleContainer::ProcessMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (message->GetSourceType() != kKernelModuleType && m_module && GetRunning() && !m_recordHandled &&
            m_kernel != nullptr) {
            m_held.push_back(std::move(message));
            return;
        }
        bool handled = false;
        switch (message->GetSourceType()) {
            case kKernelModuleType:
                // Starting, stopping, initialising and the module list are the own kernel's
                // word alone (the connections let no peer's kernel message through to a module;
                // this holds whatever routes a message here).
                if (!IsFromOwnKernel(*message)) {
                    // The one word a peer's kernel has for a module: the answer to the password
                    // check the module asked of that kernel, once (the connection lets nothing
                    // else through).
                    if (TakePasswordAnswer(*message))
                        break;
                    return;
                }
                if (message->GetCode() == KernelMessage::StartModule) {
                    OnStartModule(*message);
                } else if (message->GetCode() == KernelMessage::StopModule) {
                    OnStopModule(*message);
                } else if (m_module) {
                    // Set before the module reads it: a damaged record must not hold the
                    // module's messages for ever.
                    if (message->GetCode() == KernelMessage::ModuleRecord)
                        m_recordHandled = true;
                    m_module->ProcessKernelMessage(*message);
                }
                handled = true;
                break;
            case kFileServerModuleType:
                // Replies to the module's file requests; the file server's own container passes
                // messages on to its module.
                if (m_moduleType == kFileServerModuleType)
                    break;
                if (m_module && GetRunning())
                    m_module->ProcessFileServerMessage(*message);
                handled = true;
                break;
            case kWebServerModuleType:
                // Requests for the module's pages; the web server's own container passes
                // messages on to its module.
                if (m_moduleType == kWebServerModuleType)
                    break;
                if (m_module && GetRunning())
                    m_module->WebServerProcessMessage(*message);
                handled = true;
                break;
            default:
                break;
        }
        if (handled || !m_module || !GetRunning())
            return;  // the message is deleted here

        std::unique_ptr<CMessage> reply = m_module->ProcessMessage(*message);
        if (!reply && message->GetSynchronous() != 0 && message->GetEmptyReply() == 0) {
            // The requester waits: answer for the module. An empty reply itself is never
            // answered, or two modules would bounce empty replies for ever.
            reply = std::make_unique<CMessage>(message->GetCode(), message->GetSourceType(),
                                               message->GetSourceProcess(), message->GetSourceComputer());
            reply->SetSpecial(m_moduleType, m_processId, m_computerAddress, 1, 1, 0);
        } else if (reply) {
            reply->SetSpecial(m_moduleType, m_processId, m_computerAddress, message->GetSynchronous(), 0, 0);
        }
        if (reply && m_kernel != nullptr)
            m_kernel->PushMessage(std::move(reply));
    }
    QRV_CATCH("CModuleContainer::ProcessMessage()")
}

bool CModuleContainer::TakePasswordAnswer(const CMessage& message) {
    const WORD code = message.GetCode();
    if (!m_passwordAnswerAwaited ||
        (code != KernelMessage::PasswordChallenge && code != KernelMessage::PasswordResult) ||
        message.GetSourceProcess() != m_passwordAnswerFrom.first ||
        message.GetSourceComputer() != m_passwordAnswerFrom.second)
        return false;
    m_passwordAnswerAwaited = false;
    return true;
}

bool CModuleContainer::IsFromOwnKernel(const CMessage& message) const {
    // The kernel stamps itself as process 0 on computer 0, or with its real address.
    DWORD process = message.GetSourceProcess();
    DWORD computer = message.GetSourceComputer();
    return (process == 0 || process == m_processId) && (computer == 0 || computer == m_computerAddress);
}

void CModuleContainer::OnStartModule(CMessage& /*message*/) {
    QRV_TRY {
        if (m_module)
            return;
        ClearMessageQueue();

        std::unique_ptr<CBaseModule> module;
        if (m_libraryPath.empty()) {
            if (m_creator != nullptr)
                module.reset(m_creator());
        } else {
            module = CreatePlugInModule();
        }
        if (!module)
            return;

        m_module = std::move(module);
        m_recordHandled = false;
        m_held.clear();
        m_module->SetContainer(this, m_libraryPath.empty() ? nullptr : &m_library, m_userInterface ? 0 : 1,
                               m_userInterface ? 1 : 0);
        SetRunning(1);
        ReportLocalModule(1);
    }
    QRV_CATCH("CModuleContainer::OnStartModule()")
}

std::unique_ptr<CBaseModule> CModuleContainer::CreatePlugInModule() {
    if (!m_library.IsLoaded() && !m_library.Load(m_libraryPath))
        return nullptr;
    auto setPackage = m_library.FindFunction<SetPackageFunction>(kSetPackageExport);
    auto getModuleInformation =
        m_library.FindFunction<GetModuleInformationFunction>(kGetModuleInformationExport);
    std::unique_ptr<CBaseModule> module;
    if (setPackage != nullptr && getModuleInformation != nullptr) {  // else "Function does not exist."
        setPackage(CPackage::GetProgramPackage());
        ModuleInformation record = getModuleInformation();
        if (record.creator != nullptr)
            module.reset(record.creator());  // null: "Cannot create module."
    }
    if (!module)
        m_library.Unload();
    return module;
}

void CModuleContainer::OnStopModule(CMessage& /*message*/) {
    QRV_TRY {
        StopModule();
        ReportLocalModule(0);
    }
    QRV_CATCH("CModuleContainer::OnStopModule()")
}

void CModuleContainer::ReportLocalModule(int started) {
    if (m_kernel == nullptr)
        return;
    auto report = std::make_unique<CMessage>(KernelMessage::ModifyLocalModule, kKernelModuleType, 0, 0);
    report->SetSpecial(m_moduleType, m_processId, m_computerAddress, 0, 0, 0);
    *report << started;
    m_kernel->PushMessage(std::move(report));
}

void CModuleContainer::StopModule() {
    QRV_TRY {
        if (GetRunning() && m_module) {
            SetRunning(0);
            m_module.reset();
        }
        m_held.clear();
        m_recordHandled = false;
    }
    QRV_CATCH("CModuleContainer::StopModule()")
}

void CModuleContainer::KernelSendMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        message->SetSpecial(m_moduleType, m_processId, m_computerAddress, 0, 0, 0);
        // A password check asked of another program's kernel: its one answer is awaited.
        const WORD code = message->GetCode();
        if (message->GetDestinationType() == kKernelModuleType &&
            (code == KernelMessage::PasswordChallenge || code == KernelMessage::PasswordCheck)) {
            m_passwordAnswerFrom = {message->GetDestinationProcess(), message->GetDestinationComputer()};
            m_passwordAnswerAwaited = true;
        }
        if (m_kernel != nullptr)
            m_kernel->PushMessage(std::move(message));
    }
    QRV_CATCH("CModuleContainer::KernelSendMessage()")
}

void CModuleContainer::ThreadSendMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        message->SetSpecial(m_moduleType, m_processId, m_computerAddress, 0, 0, 0);
        PushMessage(std::move(message));
    }
    QRV_CATCH("CModuleContainer::ThreadSendMessage()")
}

std::unique_ptr<CMessage> CModuleContainer::KernelRequestMessage(std::unique_ptr<CMessage> request) {
    QRV_TRY {
        if (m_userInterface || m_kernel == nullptr || !request)
            return nullptr;
        request->SetSpecial(m_moduleType, m_processId, m_computerAddress, 1, 0, 0);
        {
            platform::MutexLock lock(m_replyMutex);
            m_awaiting = true;
            m_awaitedType = request->GetDestinationType();
            m_awaitedProcess = request->GetDestinationProcess();
            m_awaitedComputer = request->GetDestinationComputer();
            m_replyDone = !IsRunning();  // a stopped container waits for nothing
            m_reply.reset();
        }
        m_kernel->PushMessage(std::move(request));

        // The wait has a deadline: a module whose peer never answers (gone, not running, or
        // addressed without its real process id and computer address) gets null, like an
        // empty reply, instead of blocking its thread for ever.
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_requestTimeoutMs.load());
        platform::MutexLock lock(m_replyMutex);
        while (!m_replyDone) {
            if (m_replyArrived.wait_until(lock.Native(), deadline) == std::cv_status::timeout)
                break;
        }
        m_awaiting = false;
        m_awaitedType = kNoModuleType;
        m_awaitedProcess = kNoModuleProcess;
        m_awaitedComputer = kNoModuleComputer;
        m_replyDone = false;
        return std::move(m_reply);
    }
    QRV_CATCH("CModuleContainer::KernelRequestMessage()")
}

void CModuleContainer::StartStopModule(WORD moduleType, int start) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(
            start != 0 ? KernelMessage::StartModule : KernelMessage::StopModule, moduleType, 0, 0);
        message->SetSpecial(kKernelModuleType, 0, 0, 0, 0, 0);
        if (m_kernel != nullptr)
            m_kernel->PushMessage(std::move(message));
    }
    QRV_CATCH("CModuleContainer::StartStopModule()")
}

void* CModuleContainer::KernelCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2,
                                                   DWORD value3, DWORD value4, DWORD value5) {
    QRV_TRY {
        if (!m_userInterface || m_callback == nullptr)
            return nullptr;
        return m_callback->CreateDockableWindow(title, value1, value2, value3, value4, value5);
    }
    QRV_CATCH("CModuleThread::KernelCreateDockableWindow()")
}
