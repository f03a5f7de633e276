/*
 * Runs the merge wizard in its full or quick form on a request from the launcher. The launched
 * wrapper turns the request's values into a CMergeDialog, which picks a fixed page list by its
 * form. While the pages are set up, the dialog first loads its one CMergeInfo, then MakePage hands
 * that object's address to the pages it makes. What a page leaves there is read back for the reply
 * once the dialog has ended.
 */
#include "console/merges/MergeDialog.h"
#include "console/merges/MergesArea.h"

#include <string>

#include "console/launch/LauncherServices.h"
#include "console/merges/MergeEasyPage.h"
#include "console/merges/MergeFinishPage.h"
#include "console/merges/MergeGeneralPage.h"
#include "console/merges/MergeRequirementPage.h"
#include "console/merges/MergeSelectItemPage.h"
#include "console/merges/MergesLaunch.h"
#include "console/merges/StartingGridWizardDialog.h"
#include "console/shell/ConsoleCommands.h"
#include "kernel/QRVException.h"

// Both descriptions are function statics, so the returned reference stays valid after the call. A
// page class named here needs a matching branch in MakePage, which returns null for a name it does
// not know.
const CWizardFrameInfo& MergeWizardFrame(bool easyMerge) {
    static const CWizardFrameInfo full = {mergeslaunch::kMerge,
                                          22020,
                                          "lgTitle_Merge_Wizard",
                                          {{"CMergeGeneralPage", 22002, false},
                                           {"CMergeSelectItemPage", 22003, true},
                                           {"CMergeRequirementPage", 22009, true},
                                           {"CMergeFinishPage", 22020, true}}};
    static const CWizardFrameInfo easy = {
        mergeslaunch::kMerge, 22020, "lgTitle_Merge_Wizard", {{"CMergeEasyPage", 22069, true}}};
    return easyMerge ? easy : full;
}

namespace {

template <class Page>
CWizardPageCallback* Made(CWizardDialog* frame, CRMComm* client, CQRVInterface* look, CMergeInfo* info) {
    // The frame becomes the page's parent and so deletes it. The page gets its client, look and
    // definition before the frame sees it.
    auto* page = new Page(frame);
    page->Initialize(client, look, info);
    return page;
}

class CLaunchedMergeWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        // An absent value becomes QRV_NO_ID, which keeps "not given" apart from a given 0.
        auto value = [&](const char* name) {
            return request.values.IsEnabled(name) ? static_cast<DWORD>(request.values.GetValue(name))
                                                  : QRV_NO_ID;
        };
        const DWORD easy = value(mergeslaunch::detail::kEasyMerge);
        // The quick form needs a value that is present and not 0: 1 opens the quick wizard, while
        // 0 or no value opens the full one.
        CMergeDialog wizard(easy != QRV_NO_ID && easy != 0);
        wizard.Initialize(request.services.client, request.services.look);
        wizard.SetPictureStrip(request.pictureStrip);
        wizard.SetEventID(value(mergeslaunch::detail::kEventID));
        wizard.SetMergeID(value(mergeslaunch::detail::kMergeID));
        const int result = wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // Added after a cancel too, so the caller finds the value in the reply whatever the
        // result.
        reply.Add(mergeslaunch::detail::kStartNewMergeWizard, wizard.GetInfo().m_startNewWizard);
        return result;
    }
};

}  // namespace

// The callback is handed to the base before m_info exists, so it must not be called until
// construction is complete.
CMergeDialog::CMergeDialog(bool easyMerge)
    : CTableWizardDialog(
          MergeWizardFrame(easyMerge),
          [this](const CWizardPageInfo& page, CWizardDialog* frame) { return MakePage(page, frame); }),
      m_easyMerge(easyMerge) {}

CMergeDialog::~CMergeDialog() = default;

// The event and merge ids must be set before this runs, because the definition is loaded from them
// here; a later change would not reach the pages.
void CMergeDialog::InitializePages() {
    QRV_TRY {
        m_info.Initialize(GetClient());
        m_info.SetEventID(m_mergeId, m_eventId);
        CTableWizardDialog::InitializePages();
    }
    QRV_CATCH("CMergeDialog::InitializePages()")
}

CWizardPageCallback* CMergeDialog::MakePage(const CWizardPageInfo& page, CWizardDialog* frame) {
    const std::string name = page.pageClass;
    CRMComm* client = GetClient();
    CQRVInterface* look = GetInterface();
    if (name == "CMergeEasyPage")
        return Made<CMergeEasyPage>(frame, client, look, &m_info);
    if (name == "CMergeGeneralPage")
        return Made<CMergeGeneralPage>(frame, client, look, &m_info);
    if (name == "CMergeSelectItemPage")
        return Made<CMergeSelectItemPage>(frame, client, look, &m_info);
    if (name == "CMergeRequirementPage")
        return Made<CMergeRequirementPage>(frame, client, look, &m_info);
    if (name == "CMergeFinishPage")
        return Made<CMergeFinishPage>(frame, client, look, &m_info);
    return nullptr;
}

// Registers a maker, not a dialog, so an opening gets a new wizard with its own definition.
void RegisterMergeDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(mergeslaunch::kMerge, [] { return std::make_unique<CLaunchedMergeWizard>(); });
    }
    QRV_CATCH("RegisterMergeDialogs()")
}

void RegisterMergesArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterMergeDialogs(registry.dialogs);
        RegisterStartingGridDialogs(registry.dialogs);
    }
    QRV_CATCH("RegisterMergesArea()")
}
