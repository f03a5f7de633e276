/*
 * Builds and paints the small frameless window that follows a print-out page by page. The
 * constructor lays out the window with starting texts; OnInitDialog then puts in the product's
 * name, if there is one, and the translated label. While a document prints, SetPages gives the bar
 * its range and SetPage moves it, both painting through Repaint. The bar alone holds the figures,
 * and GetPages and GetPage read them back from it.
 */
#include "console/print/output/PrintingDialog.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

CPrintingDialog::CPrintingDialog(CQRVInterface* look, QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_title(new QLabel("Tarvex", this)),
      m_printing(new QLabel("lgLabel_Printing", this)),
      m_progress(new CQRVProgressBar(this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The window appears without taking the keyboard focus from the one the operator works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    m_title->setMinimumWidth(280);
    layout->addWidget(m_title);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* row = new QHBoxLayout();
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(":/PNG/12087.png"));
    picture->setFixedSize(52, 40);
    row->addWidget(picture);
    auto* column = new QVBoxLayout();
    column->addWidget(m_printing);
    m_progress->setFixedHeight(20);
    column->addWidget(m_progress);
    row->addLayout(column, 1);
    layout->addLayout(row);
    // Without a look neither the bar nor the dialog is given one, which is why OnInitDialog checks
    // GetInterface() before it takes the bold font for the title.
    if (look != nullptr) {
        m_progress->SetQRVInterface(look);
        Initialize(look);
    }
}

BOOL CPrintingDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (GetInterface() != nullptr)
            m_title->setFont(GetInterface()->GetBoldFont().GetFont());
        if (const CPackage* package = CProgramContext::GetPackage(); package != nullptr)
            if (!package->GetProductName().empty())
                m_title->setText(ToQString(package->GetProductName()));
        m_printing->setText(ToQString(CProgramContext::Translate("lgLabel_Printing")));
        return 1;
    }
    QRV_CATCH("CPrintingDialog::OnInitDialog()")
}

// Comes before a document's first SetPage, since it also drops the position the previous document
// left. Three pages in two copies make a count of 6.
void CPrintingDialog::SetPages(int count) {
    QRV_TRY {
        m_progress->SetRange(0, count);
        m_progress->SetPos(0);
        Repaint();
    }
    QRV_CATCH("CPrintingDialog::SetPages()")
}

void CPrintingDialog::SetPage(int page) {
    QRV_TRY {
        m_progress->SetPos(page);
        Repaint();
    }
    QRV_CATCH("CPrintingDialog::SetPage()")
}

int CPrintingDialog::GetPages() const {
    return m_progress->GetMaximum();
}

int CPrintingDialog::GetPage() const {
    return m_progress->GetPos();
}

void CPrintingDialog::Repaint() {
    // Printing holds the user-interface thread: the window is painted now or not at all.
    if (isVisible())
        repaint();
}
