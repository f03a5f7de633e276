/*
 * Fills a wizard of the standard frame from a table entry: picture, caption, then the pages in
 * table order, each made by the page maker.
 */
#include "console/shell/WizardFrames.h"

#include "common/ProgramContext.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// The entry is kept by reference, so it must live as long as the wizard.
CTableWizardDialog::CTableWizardDialog(const CWizardFrameInfo& frame, PageMaker maker)
    : m_frame(frame), m_maker(std::move(maker)) {}

CTableWizardDialog::~CTableWizardDialog() = default;

void CTableWizardDialog::InitializePages() {
    QRV_TRY {
        GetPictureControl()->SetPNG(m_frame.picture);
        setWindowTitle(ToQString(CProgramContext::Translate(m_frame.captionKey)));
        for (const CWizardPageInfo& info : m_frame.pages) {
            CWizardPageCallback* page = m_maker ? m_maker(info, this) : nullptr;
            if (page == nullptr) {
                ReportProblem(std::string("CTableWizardDialog::InitializePages(): no page ") +
                              info.pageClass);
                continue;
            }
            // Reads the strip the frame has at this moment; one set on the frame after
            // InitializePages doesn't reach the pages.
            if (info.pictureStrip)
                page->SetPictureStrip(GetPictureStrip());
            AddPage(page);
        }
    }
    QRV_CATCH("CTableWizardDialog::InitializePages()")
}
