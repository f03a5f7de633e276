#include "console/shell/DialogLib.h"

#include "client/RMComm.h"
#include "console/launch/LauncherServices.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

bool Replied(const CParameters& reply, const char* name) {
    return reply.IsEnabled(name) && reply.GetValue(name) != 0;
}

int ReplyID(const CParameters& reply, const char* name) {
    if (!reply.IsEnabled(name))
        return -1;
    return static_cast<int>(reply.GetValue(name));
}

// Merges carry bit 29 and neither of the event and run bits.
bool IsMergeID(int id) {
    return (static_cast<DWORD>(id) & 0xE0000000u) == 0x20000000u;
}

}  // namespace

CDialogLib::CDialogLib(QWidget* owner, CDialogFactory* factory, CLauncherPrompter* prompter)
    : m_owner(owner),
      m_factory(factory != nullptr ? factory : &CDialogFactory::GetProgramFactory()),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {}

CDialogLib::~CDialogLib() = default;

void CDialogLib::Initialize(const SConsoleServices& services) {
    m_services = services;
}

CLaunchRequest CDialogLib::MakeRequest() {
    CLaunchRequest request;
    request.services = m_services;
    request.services.dialogLib = this;
    request.services.prompter = m_prompter;
    request.pictureStrip = m_pictureStrip;
    return request;
}

bool CDialogLib::HasDialog(ELaunchedDialog which) const {
    return m_factory->IsRegistered(LaunchedDialogName(which));
}

int CDialogLib::Run(ELaunchedDialog which, const CLaunchRequest& request, CParameters& reply) {
    std::unique_ptr<CLaunchedDialog> dialog = m_factory->Create(LaunchedDialogName(which));
    if (!dialog) {
        TellNotRegistered(*m_prompter, LaunchedDialogName(which));
        return -1;
    }
    return dialog->DoModal(request, reply);
}

int CDialogLib::Open(ELaunchedDialog which, LaunchValues values) {
    CLaunchRequest request = MakeRequest();
    for (const auto& [key, value] : values)
        request.values.Add(key, value);
    CParameters reply;
    return Run(which, request, reply);
}

// ---- starting grids -------------------------------------------------------------------------

void CDialogLib::StartingGridWizard(int id) {
    QRV_TRY {
        if (IsMergeID(id)) {
            if (!ShowStartingGridWizard(id))
                return;
            ShowStartingGridEditDialog(id);
            return;
        }
        CRun* run =
            m_services.client != nullptr ? m_services.client->RunFind(static_cast<DWORD>(id)) : nullptr;
        if (run == nullptr) {
            ShowStartingGridEditDialog(id);
            return;
        }
        const CParameters& parameters = run->GetParameters();
        const bool gridCreated =
            parameters.IsEnabled("StartingGridCreated") && parameters.GetValue("StartingGridCreated") != 0;
        const bool hasCompetitors =
            run->GetCompetitorContainer() != nullptr && run->GetCompetitorContainer()->GetCount() > 0;
        if ((!gridCreated || !hasCompetitors) && !ShowStartingGridWizard(id))
            return;
        ShowStartingGridEditDialog(id);
    }
    QRV_CATCH("CDialogLib::StartingGridWizard()")
}

void CDialogLib::EasyStartingGrid(int runID, int sourceID) {
    QRV_TRY {
        Open(ELaunchedDialog::kStartingGridWizardDialog,
             {{LaunchValue::kRunID, runID}, {LaunchValue::kSourceID, sourceID}});
        ShowStartingGridEditDialog(runID);
    }
    QRV_CATCH("CDialogLib::EasyStartingGrid()")
}

bool CDialogLib::ShowStartingGridWizard(int& id) {
    QRV_TRY {
        CLaunchRequest request = MakeRequest();
        request.values.Add(LaunchValue::kRunID, id);
        CParameters reply;
        if (Run(ELaunchedDialog::kStartingGridWizardDialog, request, reply) != CLaunchedDialog::kIDOK)
            return false;
        id = ReplyID(reply, LaunchValue::kRunID);
        return true;
    }
    QRV_CATCH("CDialogLib::ShowStartingGridWizard()")
}

int CDialogLib::ShowStartingGridEditDialog(int& runID) {
    QRV_TRY {
        for (;;) {
            CLaunchRequest request = MakeRequest();
            request.values.Add(LaunchValue::kRunID, runID);
            CParameters reply;
            if (Run(ELaunchedDialog::kStartingGridDialog, request, reply) < 0 ||
                !Replied(reply, LaunchValue::kStartWizard))
                break;
            // The editor closed for its wizard; it comes back whatever the wizard did.
            ShowStartingGridWizard(runID);
        }
        return 1;
    }
    QRV_CATCH("CDialogLib::ShowStartingGridEditDialog()")
}
