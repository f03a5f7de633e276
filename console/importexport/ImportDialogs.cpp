// The import wizard's frame, its page maker and its entry in the dialog factory.
#include "console/importexport/ImportDialogs.h"
#include "console/importexport/ImportExportArea.h"

#include "console/importexport/ExportWizardPages.h"

#include "client/FileServices.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleCommands.h"
#include "kernel/QRVException.h"
#include "platform/Memory.h"

namespace {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The class names are plain strings that must match the comparisons in
// MakeImportCompetitorPage exactly: a row renamed here alone would get a null page from it.
const CWizardFrameInfo& ImportCompetitorFrame() {
    static const CWizardFrameInfo frame = {importexportlaunch::kImportCompetitor,
                                           22041,
                                           "lgTitle_Import_Competitor_Wizard",
                                           {{"CImportCompetitorGeneralPage", 22029, true},
                                            {"CImportCompetitorFilePage", 22043, true},
                                            {"CImportCompetitorGroupRunPage", 22044, true},
                                            {"CImportCompetitorFormatPage", 22042, true},
                                            {"CImportCompetitorCreatePage", 22031, true},
                                            {"CImportCompetitorFinishPage", 22030, true}}};
    return frame;
}

}  // namespace

// Turns a row's class name into a page object, comparing the names one by one; an unknown name
// gives nullptr before anything is initialized. Every page made for one frame receives the same
// `job` pointer, which is how a choice made on one page reaches the next.
CWizardPageCallback* MakeImportCompetitorPage(const std::string& pageClass, CWizardDialog* frame,
                                              CRMComm* client, CQRVInterface* look, CImportCompetitor* job,
                                              const CImportWizardServices& services) {
    QRV_TRY {
        CImportWizardPage* page = nullptr;
        if (pageClass == "CImportCompetitorGeneralPage")
            page = new CImportCompetitorGeneralPage(frame);
        else if (pageClass == "CImportCompetitorFilePage")
            page = new CImportCompetitorFilePage(frame);
        else if (pageClass == "CImportCompetitorGroupRunPage")
            page = new CImportCompetitorGroupRunPage(frame);
        else if (pageClass == "CImportCompetitorFormatPage")
            page = new CImportCompetitorFormatPage(frame);
        else if (pageClass == "CImportCompetitorCreatePage")
            page = new CImportCompetitorCreatePage(frame);
        else if (pageClass == "CImportCompetitorFinishPage")
            page = new CImportCompetitorFinishPage(frame);
        if (page == nullptr)
            return nullptr;
        page->Initialize(client, look, job);
        page->SetServices(services);
        return page;
    }
    QRV_CATCH("MakeImportCompetitorPage()")
}

// The page maker captures `this` and reads the client, the look, the job and the services when it
// is called, not when it is built here. It must not run before the body below has assigned the
// services, or a page would get unset ones.
CImportCompetitorDialog::CImportCompetitorDialog(CRMComm* client, CQRVInterface* look,
                                                 const CImportWizardServices& services)
    : CTableWizardDialog(ImportCompetitorFrame(), [this](const CWizardPageInfo& info, CWizardDialog* frame) {
          return MakeImportCompetitorPage(info.pageClass, frame, GetClient(), GetInterface(), &m_job,
                                          m_services);
      }) {
    // The services and the job's client are in place before Initialize, so a page made from then
    // on finds both ready.
    m_services = services;
    m_job.Initialize(client);
    Initialize(client, look);
}

CImportCompetitorDialog::~CImportCompetitorDialog() = default;

namespace {

// Adapts the wizard to the factory's launch interface. It has no fields of its own: each DoModal
// builds a new frame and job, so no choice carries over from an earlier run.
class CLaunchedImportCompetitorWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        // Declared outside the inner block because the wizard uses it through a plain pointer and
        // must be destroyed first. Without a client it stays empty, and `services.files` is then
        // null.
        std::unique_ptr<CRMCommFileServices> files;
        if (request.services.client != nullptr)
            files = std::make_unique<CRMCommFileServices>(*request.services.client);
        CImportWizardServices services;
        services.prompter = request.services.prompter;
        services.chooser = &CFileDialogChooser::GetProgramChooser();
        services.files = files.get();
        // Lives outside the block so that it can be returned after the wizard is gone.
        int result = kIDCANCEL;
        {
            // The frame, with its pages and their template requests, goes before the services.
            CImportCompetitorDialog wizard(request.services.client, request.services.look, services);
            // Zero or a negative strip leaves the frame's picture as it is.
            if (request.pictureStrip > 0)
                wizard.SetPictureStrip(request.pictureStrip);
            // The target is preset only when the request has this value enabled; otherwise
            // SetTarget is not called and the job keeps its initial target.
            if (request.values.IsEnabled(importexportlaunch::detail::kDestinationID))
                wizard.GetJob().SetTarget(
                    static_cast<DWORD>(request.values.GetValue(importexportlaunch::detail::kDestinationID)));
            // Blocks in the dialog's own event loop until the wizard closes. Any outcome but
            // Accepted is reported as a cancel.
            result = wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        }
        // The rows of the file went with the job; the heap would keep their pages.
        platform::ReleaseFreedMemory();
        return result;
    }
};

}  // namespace

// The factory gets a function instead of an object, so each launch creates its own dialog. The
// import is registered under the same constant that its frame table uses.
void RegisterImportExportArea(const SConsoleAreaRegistry& registry) {
    CDialogFactory& factory = registry.dialogs;
    QRV_TRY {
        factory.Register(importexportlaunch::kImportCompetitor,
                         [] { return std::make_unique<CLaunchedImportCompetitorWizard>(); });
        RegisterExportDialogs(factory);
    }
    QRV_CATCH("RegisterImportExportArea()")
}
