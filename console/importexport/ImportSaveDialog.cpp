// The name dialog of a new import template.
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "console/importexport/ImportWizardPages.h"
#include "console/importexport/ImportWizardWidgets.h"
#include "console/importexport/model/ImportTemplate.h"
#include "console/launch/LauncherServices.h"
#include "controls/StorableTexts.h"
#include "kernel/QRVException.h"

using importwizard::Place;

// Builds the form by hand. The name edit accepts one character more than kMaxNameLength, so a name
// that is one too long can still be typed and reach the check in accept() rather than being cut
// without a word. The refusal label exists from the start but stays hidden until accept() has a
// reason to show it. WatchStorableTexts() comes last, when the edit it has to find among the
// dialog's children already exists.
CImportCompetitorSaveDialog::CImportCompetitorSaveDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Save_Template"));
        setFixedSize(dialogform::Units(0, 0, 220, 78).size());
        Place(new QLabel(QStringLiteral("lgLabel_Name:"), this), 0, QRect(7, 9, 40, 10));
        m_edit = Place(new QLineEdit(this), kIdName, QRect(50, 7, 163, 13));
        m_edit->setMaxLength(static_cast<int>(CImportTemplate::kMaxNameLength) + 1);
        m_refusal = Place(new QLabel(this), 0, QRect(7, 24, 206, 26));
        m_refusal->setWordWrap(true);
        m_refusal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette colours = m_refusal->palette();
        colours.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
        m_refusal->setPalette(colours);
        m_refusal->hide();
        auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), 1, QRect(106, 57, 50, 14));
        ok->setDefault(true);
        auto* cancel =
            Place(new QPushButton(QStringLiteral("lgButton_Cancel"), this), 2, QRect(163, 57, 50, 14));
        connect(ok, &QPushButton::clicked, this, &CImportCompetitorSaveDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &CImportCompetitorSaveDialog::reject);
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CImportCompetitorSaveDialog::CImportCompetitorSaveDialog()")
}

// The client is taken but not used; only the look is passed on to the base class.
void CImportCompetitorSaveDialog::Initialize(CRMComm* /*client*/, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
}

// Returns 0 because the focus has been set here; by the usual MFC convention a nonzero result
// would ask for the default focus instead.
BOOL CImportCompetitorSaveDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_edit->selectAll();
        m_edit->setFocus();
        return 0;
    }
    QRV_CATCH("CImportCompetitorSaveDialog::OnInitDialog()")
}

// Two checks stand before the name is taken, and m_name is written only after both have passed, so
// GetName() stays empty after a cancelled dialog. The edit is read after ConfirmStorableTexts(),
// since that step may have replaced letters in it.
void CImportCompetitorSaveDialog::accept() {
    QRV_TRY {
        // A letter the name cannot hold is asked about before the template is named without it.
        if (!ConfirmStorableTexts(*this, m_prompter))
            return;
        // The name becomes a file of the server's folder: one that could not is refused here.
        const std::string name = FromQString(m_edit->text());
        if (!CImportTemplate::IsValidName(name)) {
            // Leaving without the base class's accept() keeps the dialog open with the typed name
            // still in the edit, ready to be corrected.
            m_refusal->setText(importwizard::Tr("lgMsgGeneral_Template_Name_Refused"));
            m_refusal->show();
            m_edit->setFocus();
            return;
        }
        m_name = name;
        CQRVDialog::accept();
    }
    QRV_CATCH("CImportCompetitorSaveDialog::accept()")
}
