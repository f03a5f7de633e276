#include "console/shell/WizardLib.h"

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/DecoderSettingsDlg.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/Merge.h"
#include "kernel/QRVException.h"

namespace {

// Bit 2 of a merge's flags: the merge holds calculated results.
constexpr BYTE kMergeHoldsResults = 0x04;

bool Replied(const CParameters& reply, const char* name) {
    return reply.IsEnabled(name) && reply.GetValue(name) != 0;
}

}  // namespace

CWizardLib::CWizardLib(QWidget* owner, CDialogFactory* factory, CLauncherPrompter* prompter)
    : m_owner(owner),
      m_factory(factory != nullptr ? factory : &CDialogFactory::GetProgramFactory()),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {}

CWizardLib::~CWizardLib() = default;

void CWizardLib::Initialize(const SConsoleServices& services) {
    m_services = services;
}

CLaunchRequest CWizardLib::MakeRequest(bool withPictureStrip) {
    CLaunchRequest request;
    request.services = m_services;
    request.services.wizardLib = this;
    request.services.prompter = m_prompter;
    request.pictureStrip = withPictureStrip ? m_pictureStrip : -1;
    return request;
}

int CWizardLib::Run(ELaunchedDialog which, const CLaunchRequest& request, CParameters& reply) {
    std::unique_ptr<CLaunchedDialog> dialog = m_factory->Create(LaunchedDialogName(which));
    if (!dialog) {
        TellNotRegistered(*m_prompter, LaunchedDialogName(which));
        return -1;
    }
    return dialog->DoModal(request, reply);
}

int CWizardLib::Open(ELaunchedDialog which, bool withPictureStrip, LaunchValues values) {
    CLaunchRequest request = MakeRequest(withPictureStrip);
    for (const auto& [key, value] : values)
        request.values.Add(key, value);
    CParameters reply;
    return Run(which, request, reply);
}

int CWizardLib::MergeNew(int eventID, int simple) {
    QRV_TRY {
        // A fresh frame every time: each run starts from a new merge definition.
        for (;;) {
            CLaunchRequest request = MakeRequest(true);
            request.values.Add(LaunchValue::kEasyMerge, simple);
            request.values.Add(LaunchValue::kMergeID, -1);
            request.values.Add(LaunchValue::kEventID, eventID);
            CParameters reply;
            if (Run(ELaunchedDialog::kMergeDialog, request, reply) < 0 ||
                !Replied(reply, LaunchValue::kStartNewMergeWizard))
                break;
        }
        return 1;
    }
    QRV_CATCH("CWizardLib::MergeNew()")
}

void CWizardLib::MergeEdit(int mergeID) {
    QRV_TRY {
        CLaunchRequest request = MakeRequest(true);
        request.values.Add(LaunchValue::kEasyMerge, 0);
        request.values.Add(LaunchValue::kMergeID, mergeID);
        request.values.Add(LaunchValue::kEventID, -1);
        CParameters reply;
        if (Run(ELaunchedDialog::kMergeDialog, request, reply) < 0 ||
            !Replied(reply, LaunchValue::kStartNewMergeWizard))
            return;
        // The merge may have gone while it was edited.
        CMerge* merge = m_services.client != nullptr
                            ? m_services.client->MergeFind(static_cast<DWORD>(mergeID))
                            : nullptr;
        if (merge != nullptr)
            MergeNew(static_cast<int>(merge->GetEventID()), 1);
    }
    QRV_CATCH("CWizardLib::MergeEdit()")
}

void CWizardLib::MergeDelete(int mergeID) {
    QRV_TRY {
        if (m_services.client == nullptr)
            return;
        CMerge* merge = m_services.client->MergeFind(static_cast<DWORD>(mergeID));
        if (merge == nullptr)
            return;
        const std::string title = CProgramContext::Translate("lgTitle_Confirm_Merge_Delete");
        std::string text = CProgramContext::Translate("lgMsgGeneral_Delete_Merge", merge->GetName());
        if ((merge->GetFlags() & kMergeHoldsResults) != 0)
            text += "\r\n\r\n" + CProgramContext::Translate("lgMsgWarning_This_Delete_the_Results");
        if (!m_prompter->AskYesNo(title, text, true))
            return;
        // The merge leaves the console only when the server's removal arrives.
        CModifyMerge* modify = m_services.client->MergeGetModify(merge);
        if (modify != nullptr)
            modify->SetFlags(static_cast<BYTE>(modify->GetFlags() | kMergeFlagDeleted));
        m_services.client->Synchronize();
    }
    QRV_CATCH("CWizardLib::MergeDelete()")
}

void CWizardLib::PointsSchemesEdit() {
    QRV_TRY {
        Open(ELaunchedDialog::kPointSchemesDialog, false, {});
    }
    QRV_CATCH("CWizardLib::PointsSchemesEdit()")
}

void CWizardLib::PointsWizard(int id) {
    QRV_TRY {
        Open(ELaunchedDialog::kPointsDialog, false, {{LaunchValue::kID, id}});
    }
    QRV_CATCH("CWizardLib::PointsWizard()")
}

void CWizardLib::ImportCompetitorWizard(int destinationID) {
    QRV_TRY {
        Open(ELaunchedDialog::kImportCompetitorDialog, true, {{LaunchValue::kDestinationID, destinationID}});
    }
    QRV_CATCH("CWizardLib::ImportCompetitorWizard()")
}

void CWizardLib::ExportCompetitorWizard(int sourceID, CRMListCtrl* list) {
    QRV_TRY {
        CLaunchRequest request = MakeRequest(true);
        request.values.Add(LaunchValue::kSourceID, sourceID);
        request.list = list;
        CParameters reply;
        Run(ELaunchedDialog::kExportCompetitorDialog, request, reply);
    }
    QRV_CATCH("CWizardLib::ExportCompetitorWizard()")
}

void CWizardLib::ExportResult(int id, CRMListCtrl* list) {
    QRV_TRY {
        CLaunchRequest request = MakeRequest(false);
        request.values.Add(LaunchValue::kID, id);
        request.list = list;
        CParameters reply;
        Run(ELaunchedDialog::kExportDialog, request, reply);
    }
    QRV_CATCH("CWizardLib::ExportResult()")
}

void CWizardLib::ExportPoints(int id) {
    QRV_TRY {
        Open(ELaunchedDialog::kExportPointsDialog, false, {{LaunchValue::kID, id}});
    }
    QRV_CATCH("CWizardLib::ExportPoints()")
}

std::string CWizardLib::GetPointsXML(int id) {
    QRV_TRY {
        CLaunchRequest request = MakeRequest(false);
        request.values.Add(LaunchValue::kID, id);
        request.values.Add(LaunchValue::kXMLOnly, 1);
        CParameters reply;
        Run(ELaunchedDialog::kExportPointsDialog, request, reply);
        return reply.GetString(LaunchValue::kXML);
    }
    QRV_CATCH("CWizardLib::GetPointsXML()")
}

void CWizardLib::DecoderConnect() {
    QRV_TRY {
        Open(ELaunchedDialog::kConnectDecoderDialog, false, {});
    }
    QRV_CATCH("CWizardLib::DecoderConnect()")
}

void CWizardLib::DecoderSettings(int decoderID) {
    QRV_TRY {
        if (m_services.decoderClient == nullptr)
            return;
        const CDMDecoder* decoder = m_services.decoderClient->DecoderFind(static_cast<DWORD>(decoderID));
        if (decoder == nullptr)
            return;
        CDecoderSettingsDialog dialog(m_owner, m_prompter);
        dialog.Initialize(m_services.client, m_services.decoderClient, m_services.look);
        dialog.SetDecoder(decoder);
        dialog.exec();
    }
    QRV_CATCH("CWizardLib::DecoderSettings()")
}

void CWizardLib::ShowUpload(int eventID) {
    QRV_TRY {
        Open(ELaunchedDialog::kUploadDialog, true, {{LaunchValue::kEventID, eventID}});
    }
    QRV_CATCH("CWizardLib::ShowUpload()")
}

void CWizardLib::ShowUploadSettings() {
    QRV_TRY {
        Open(ELaunchedDialog::kUploadSettingsDialog, false, {});
    }
    QRV_CATCH("CWizardLib::ShowUploadSettings()")
}

bool CWizardLib::ShowLiveUpload() {
    QRV_TRY {
        if (!m_liveUpload)
            m_liveUpload = m_factory->Create(LaunchedDialogName(ELaunchedDialog::kLiveUploadDialog));
        if (!m_liveUpload) {
            TellNotRegistered(*m_prompter, LaunchedDialogName(ELaunchedDialog::kLiveUploadDialog));
            return false;
        }
        return m_liveUpload->ShowModeless(MakeRequest(false));
    }
    QRV_CATCH("CWizardLib::ShowLiveUpload()")
}
