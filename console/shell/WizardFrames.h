// The wizard frames the console's launcher opens: for each, its header picture, its caption and its
// pages in order (class name, dialog template, whether the page gets the frame's picture strip),
// and CTableWizardDialog, the frame that builds itself from such an entry.
//
// The entries, the pages and the job they share belong to the areas that own each wizard
// (merges, import and export, points, upload, decoders). Such an area registers its frame with
// the dialog factory and makes it as a CTableWizardDialog from its own entry, with a page maker
// that constructs its pages around its job.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/shell/WizardDialog.h"

struct CWizardPageInfo {
    const char* pageClass;
    DWORD templateId;
    bool pictureStrip;
};

struct CWizardFrameInfo {
    const char* frameClass;
    DWORD picture;
    const char* captionKey;
    std::vector<CWizardPageInfo> pages;
};

class CTableWizardDialog : public CWizardDialog {
    Q_OBJECT

public:
    // Makes one page as a child of the frame; null when the page cannot be made (the frame logs
    // it and goes on without).
    using PageMaker = std::function<CWizardPageCallback*(const CWizardPageInfo& page, CWizardDialog* frame)>;

    CTableWizardDialog(const CWizardFrameInfo& frame, PageMaker maker);
    ~CTableWizardDialog() override;

protected:
    void InitializePages() override;

private:
    const CWizardFrameInfo& m_frame;
    PageMaker m_maker;
};
