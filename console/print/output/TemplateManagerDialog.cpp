/*
 * Builds the dialog once and keeps the two template names nowhere but in its line edits: the
 * setters fill them, a chooser button overwrites one, and OK reads them back. Both chooser buttons
 * go through Choose, which asks m_chooser for a path and lets KeptPart shorten it; a cancelled or
 * unusable choice leaves the edit as it was. No name reaches the workspace before OnOK, and each
 * use of the workspace first checks that the window and the workspace exist.
 */
#include "console/print/output/TemplateManagerDialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "console/print/editor/MainWnd.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/Workspace.h"
#include "kernel/QRVException.h"

namespace {
constexpr const char* kDocuments = "Documents";
}

CTemplateManagerDialog::CTemplateManagerDialog(CMainWnd* window, CQRVInterface* look, QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_window(window),
      m_header(new QLineEdit(this)),
      m_footer(new QLineEdit(this)),
      m_headerButton(new QPushButton("...", this)),
      m_footerButton(new QPushButton("...", this)),
      m_printer(new QPushButton("Printer Settings", this)) {
    setWindowTitle("Dialog");
    auto* layout = new QGridLayout(this);
    auto* headerLabel = new QLabel("Header", this);
    auto* footerLabel = new QLabel("Footer", this);
    headerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_header->setMinimumWidth(360);
    layout->addWidget(headerLabel, 0, 0);
    layout->addWidget(m_header, 0, 1);
    layout->addWidget(m_headerButton, 0, 2);
    layout->addWidget(footerLabel, 1, 0);
    layout->addWidget(m_footer, 1, 1);
    layout->addWidget(m_footerButton, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // With ActionRole the box emits neither accepted nor rejected for this button, so it needs its
    // own clicked connection and leaves the dialog open.
    buttons->addButton(m_printer, QDialogButtonBox::ActionRole);
    // Enter pressed in an edit triggers the default button, so there it hides the dialog and hands
    // no names over.
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    layout->addWidget(buttons, 2, 0, 1, 3);
    connect(m_headerButton, &QPushButton::clicked, this, [this] { OnButtonHeader(); });
    connect(m_footerButton, &QPushButton::clicked, this, [this] { OnButtonFooter(); });
    connect(m_printer, &QPushButton::clicked, this, [this] { OnButtonPrinterSettings(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    // The templates are kept under the program folder's "Documents".
    m_chooser = [this] {
        // The folder is asked for at each click, so it follows the workspace of the moment.
        // Nothing is put before "Documents", so the local folder has to end in a separator.
        QString start;
        if (m_window != nullptr && m_window->GetWorkspace() != nullptr)
            start = QString::fromStdString(m_window->GetWorkspace()->GetLocalFolder()) + kDocuments;
        return QFileDialog::getOpenFileName(this, QString(), start).toStdString();
    };
    Initialize(look);
}

void CTemplateManagerDialog::SetHeader(const std::string& name) {
    m_header->setText(QString::fromStdString(name));
}

void CTemplateManagerDialog::SetFooter(const std::string& name) {
    m_footer->setText(QString::fromStdString(name));
}

std::string CTemplateManagerDialog::GetHeader() const {
    return m_header->text().toStdString();
}

std::string CTemplateManagerDialog::GetFooter() const {
    return m_footer->text().toStdString();
}

std::string CTemplateManagerDialog::KeptPart(const std::string& chosen) {
    const std::size_t at = chosen.rfind(kDocuments);
    // At 0 there is no separator to keep, and at - 1 would wrap round and make substr throw.
    if (at == std::string::npos || at == 0)
        return {};
    // For "C:/App/Documents/head.txt" the match is at 7, so the copy starts at 6 and ends up as
    // "\Documents\head.txt".
    std::string kept = chosen.substr(at - 1);
    // The document keeps its names with backslashes, whatever the chooser gave.
    for (char& c : kept)
        if (c == '/')
            c = '\\';
    return kept;
}

void CTemplateManagerDialog::Choose(QLineEdit* edit) {
    // An empty function set through SetChooser counts as Cancel; calling it would throw.
    const std::string chosen = m_chooser ? m_chooser() : std::string();
    if (chosen.empty())
        return;
    // A file outside a "Documents" folder cannot be named the way the document keeps it.
    const std::string kept = KeptPart(chosen);
    if (!kept.empty())
        edit->setText(QString::fromStdString(kept));
}

void CTemplateManagerDialog::OnButtonHeader() {
    QRV_TRY {
        Choose(m_header);
    }
    QRV_CATCH("CTemplateManagerDialog::OnButtonHeader()")
}

void CTemplateManagerDialog::OnButtonFooter() {
    QRV_TRY {
        Choose(m_footer);
    }
    QRV_CATCH("CTemplateManagerDialog::OnButtonFooter()")
}

void CTemplateManagerDialog::OnButtonPrinterSettings() {
    QRV_TRY {
        if (m_window != nullptr && m_window->GetWorkspace() != nullptr)
            m_window->GetWorkspace()->GetPaper().PrinterSetup(this);
    }
    QRV_CATCH("CTemplateManagerDialog::OnButtonPrinterSettings()")
}

// The dialog hides before it emits, so slots run with the window already out of view. If
// ReplaceHeaderFooter throws, both steps are skipped.
void CTemplateManagerDialog::OnOK() {
    QRV_TRY {
        if (m_window != nullptr && m_window->GetWorkspace() != nullptr)
            m_window->GetWorkspace()->ReplaceHeaderFooter(GetHeader(), GetFooter());
        hide();
        emit templatesChanged();
    }
    QRV_CATCH("CTemplateManagerDialog::OnOK()")
}
