/*
 * Puts off building the preview window until something needs it, then passes every request to that
 * one window.
 */
#include "console/print/output/PrintPreview.h"

#include "console/print/output/PrintPreviewDialog.h"
#include "kernel/QRVException.h"

CPrintPreview::CPrintPreview() = default;

CPrintPreview::~CPrintPreview() = default;

void CPrintPreview::SetPrompter(CPrintPrompter* prompter) {
    m_prompter = prompter;
    if (m_dialog != nullptr)
        m_dialog->SetPrompter(prompter);
}

// The client, look, owner and printers are read once, when the window is built; changing them
// later does not reach it. The prompter alone is passed on afterwards by SetPrompter.
CPrintPreviewDialog& CPrintPreview::GetDialog() {
    QRV_TRY {
        if (m_dialog == nullptr) {
            m_dialog = std::make_unique<CPrintPreviewDialog>(m_client, m_look, m_owner, m_printers);
            if (m_prompter != nullptr)
                m_dialog->SetPrompter(m_prompter);
            m_dialog->hide();
        }
        return *m_dialog;
    }
    QRV_CATCH("CPrintPreview::GetDialog()")
}

CPrintFlow& CPrintPreview::GetFlow() {
    return GetDialog().GetFlow();
}

void CPrintPreview::Print(const CPrintJob& job, BOOL preview) {
    QRV_TRY {
        GetDialog().Print(job, preview != 0);
    }
    QRV_CATCH("CPrintPreview::Print()")
}
