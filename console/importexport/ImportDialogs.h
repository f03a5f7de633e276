// The import and export area's windows as the console opens them: the competitor import wizard's
// frame around its job (registered by RegisterImportExportArea, ImportExportArea.h).
#pragma once

#include "console/importexport/ImportWizardPages.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "console/shell/WizardFrames.h"

// Held before the frame, so that the frame's pages, which use them, go first.
struct CImportWizardParts {
    CImportCompetitor m_job;
    CImportWizardServices m_services;
};

// The import frame with its six pages around one job. The services are lent and outlive it.
class CImportCompetitorDialog : private CImportWizardParts, public CTableWizardDialog {
public:
    CImportCompetitorDialog(CRMComm* client, CQRVInterface* look, const CImportWizardServices& services);
    ~CImportCompetitorDialog() override;

    CImportCompetitor& GetJob() { return m_job; }
};

// The page of the import frame's entry, made around the job; null for a class not of this wizard.
CWizardPageCallback* MakeImportCompetitorPage(const std::string& pageClass, CWizardDialog* frame,
                                              CRMComm* client, CQRVInterface* look, CImportCompetitor* job,
                                              const CImportWizardServices& services);
