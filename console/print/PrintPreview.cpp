#include "console/print/PrintPreview.h"

#include "console/print/PrintFlow.h"
#include "kernel/QRVException.h"

CPrintPreview::CPrintPreview() = default;

CPrintPreview::~CPrintPreview() = default;

void CPrintPreview::Print(const CPrintJob& job, BOOL preview) {
    QRV_TRY {
        if (m_flow == nullptr)
            m_flow = std::make_unique<CPrintFlow>(m_client, m_look);
        m_flow->Print(job, preview != 0);
    }
    QRV_CATCH("CPrintPreview::Print()")
}
