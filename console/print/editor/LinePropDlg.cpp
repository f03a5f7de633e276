/*
 * Lets the operator set a line's thickness through a number box. Initialize lends the line,
 * showEvent loads its thickness into the box, and OnOK reads the box's text back through
 * Thickness. The line is untouched until OK, so cancelling just closes the dialog.
 */
#include "console/print/editor/LinePropDlg.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "common/ProgramContext.h"
#include "console/print/layout/Line.h"
#include "controls/QRVButton.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

CLinePropDlg::CLinePropDlg(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_spin(new QSpinBox(this)),
      m_group(new CQRVGroupCtrl(this)) {
    setWindowTitle(QStringLiteral("lgTitle_Line_Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* inside = new QVBoxLayout(m_group);
    inside->setContentsMargins(12, 28, 12, 12);
    // The box is made before the group exists, as a child of the dialog, and moves into the group
    // here.
    m_spin->setParent(m_group);
    m_spin->setRange(kThinnest, kThickest);
    m_spin->setMinimumWidth(120);
    inside->addWidget(m_spin);
    layout->addWidget(m_group);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CLinePropDlg::~CLinePropDlg() = default;

void CLinePropDlg::Initialize(CRMComm* client, CQRVInterface* look, CLine* line) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_line = line;
}

BOOL CLinePropDlg::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (CQRVInterface* look = GetInterface()) {
            look->SetButtonStyle(*m_ok, QString(), 0, 0);
            look->SetButtonStyle(*m_cancel, QString(), 0, 0);
        }
        m_group->Initialize(GetInterface(), ToQString(CProgramContext::Translate("lgLabel_Linesize")));
        return 1;
    }
    QRV_CATCH("CLinePropDlg::OnInitDialog()")
}

void CLinePropDlg::showEvent(QShowEvent* event) {
    CQRVDialog::showEvent(event);
    // Shown when the dialog opens only: a repaint while the operator types must not undo it.
    if (m_line != nullptr)
        m_spin->setValue(std::clamp(m_line->GetThickness(), kThinnest, kThickest));
}

// Reads digits up to the first other character: "7 mm" gives 7, "99" gives 13, and "" or "-5" give
// 1. Holding the running value at 1000 keeps long input from overflowing and, being above the
// thickest, does not change the result.
int CLinePropDlg::Thickness(const std::string& text) {
    long value = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            break;
        value = std::min<long>(value * 10 + (c - '0'), 1000);
    }
    return static_cast<int>(std::clamp<long>(value, kThinnest, kThickest));
}

void CLinePropDlg::OnOK() {
    QRV_TRY {
        if (m_line != nullptr) {
            // Takes the text rather than the box's value, so what was typed goes through
            // Thickness. The repaint is asked for after the new thickness is set.
            m_line->SetThickness(Thickness(FromQString(m_spin->text())));
            m_line->InvalidateObject();
        }
        accept();
    }
    QRV_CATCH("CLinePropDlg::OnOK()")
}

void CLinePropDlg::OnCancel() {
    QDialog::reject();
}
