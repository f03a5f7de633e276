#include "console/registration/DriverIDDialog.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "controls/QRVInterface.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseTxTranslation.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using namespace CarDriver;

namespace {

constexpr const char* kRowLabels[kDriverRows] = {
    "lgLabel_Transponder:",    "lgLabel_2ndTransponder:", "lgLabel_3thTransponder:",
    "lgLabel_4thTransponder:", "lgLabel_5thTransponder:", "lgLabel_6thTransponder:",
};

}  // namespace

CDriverIDDialog::CDriverIDDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Driver_ID_Editor"));
        m_title = new QLabel(QStringLiteral("lgTitle_Driver_ID_Editor"), this);
        m_title->setObjectName(QStringLiteral("12332"));
        auto* instruction = new QLabel(QStringLiteral("lgLabel_Specify_Transponders"), this);
        instruction->setObjectName(QStringLiteral("12328"));
        m_check = new QCheckBox(QStringLiteral("lgButton_Driver_ID_Transponder"), this);
        m_check->setObjectName(QString::number(kIdDriverIDCheck));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        constexpr int kTransponderIds[kDriverRows] = {12329, 12330, 12331, 12333, 12334, 12335};
        for (int row = 0; row < kDriverRows; ++row) {
            auto index = static_cast<size_t>(row);
            m_transponderLabels[index] = new QLabel(QString::fromLatin1(kRowLabels[row]), this);
            m_transponderLabels[index]->setObjectName(QString::number(12344 + row));
            m_transponders[index] = new QLineEdit(this);
            m_transponders[index]->setObjectName(QString::number(kTransponderIds[row]));
            m_transponders[index]->setMaxLength(9);
            m_transponders[index]->setFixedWidth(90);
            m_driverLabels[index] = new QLabel(QStringLiteral("lgHeader_Driver"), this);
            m_driverLabels[index]->setObjectName(QString::number(12350 + row));
            m_names[index] = new QLineEdit(this);
            m_names[index]->setObjectName(QString::number(12336 + row));
            m_names[index]->setMaxLength(40);
            m_names[index]->setMinimumWidth(160);
            grid->addWidget(m_transponderLabels[index], row, 0);
            grid->addWidget(m_transponders[index], row, 1);
            grid->addWidget(m_driverLabels[index], row, 2);
            grid->addWidget(m_names[index], row, 3);
        }
        grid->setColumnStretch(3, 1);
        auto* close = new QPushButton(QStringLiteral("lgButton_Close"), this);
        close->setObjectName(QStringLiteral("1"));
        close->setDefault(true);
        close->setMinimumWidth(84);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(close);
        auto* all = new QVBoxLayout(this);
        all->setContentsMargins(12, 12, 12, 12);
        all->addWidget(m_title);
        all->addWidget(instruction);
        all->addLayout(grid);
        all->addWidget(m_check);
        all->addLayout(buttons);
        connect(close, &QPushButton::clicked, this, [this] { accept(); });
        connect(m_check, &QCheckBox::clicked, this, [this](bool checked) { ShowDriverID(checked); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CDriverIDDialog::CDriverIDDialog()")
}

void CDriverIDDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

BOOL CDriverIDDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        FillRows();
        return true;
    }
    QRV_CATCH("CDriverIDDialog::OnInitDialog()")
}

void CDriverIDDialog::showEvent(QShowEvent* event) {
    // The editor keeps this dialog and opens it for one competitor after another: each opening
    // shows the slots as they are now, never the rows the last competitor left behind (they are
    // read back on closing and would overwrite this competitor's transponders).
    const bool again = IsCreated() && !event->spontaneous();
    CQRVDialog::showEvent(event);
    if (again)
        QRVRunOutermost(
            "CDriverIDDialog::showEvent()", [this] { FillRows(); },
            ReportTo("The driver identification dialog did not show its rows"));
}

void CDriverIDDialog::FillRows() {
    QRV_TRY {
        const int shared = m_slots.GetDriverIDFlag();
        const std::string driver = CProgramContext::Translate("lgHeader_Driver");
        for (int row = 0; row < kDriverRows; ++row) {
            auto index = static_cast<size_t>(row);
            m_driverLabels[index]->setText(ToQString(driver + " " + std::to_string(row + 1)));
            if (shared == 0 || row == 0)
                m_transponders[index]->setText(ToQString(m_slots.RowTransponderText(row)));
            else
                m_transponders[index]->clear();
            m_names[index]->setText(ToQString(m_slots.RowName(row)));
        }
        if (CQRVInterface* look = GetInterface(); look != nullptr && look->GetBoldFont().IsCreated())
            m_title->setFont(look->GetBoldFont().GetFont());
        m_check->setChecked(shared != 0);
        ShowDriverID(shared != 0);
    }
    QRV_CATCH("CDriverIDDialog::FillRows()")
}

void CDriverIDDialog::ShowDriverID(bool shared) {
    for (int row = 1; row < kDriverRows; ++row) {
        m_transponders[static_cast<size_t>(row)]->setVisible(!shared);
        m_transponderLabels[static_cast<size_t>(row)]->setVisible(!shared);
    }
}

void CDriverIDDialog::ReadBack() {
    std::array<std::string, kDriverRows> transponders;
    std::array<std::string, kDriverRows> names;
    for (size_t row = 0; row < transponders.size(); ++row) {
        transponders[row] = FromQString(m_transponders[row]->text());
        names[row] = FromQString(m_names[row]->text());
    }
    m_slots.ReadBack(m_check->isChecked(), transponders, names, [this](const std::string& text) -> DWORD {
        if (m_client != nullptr)
            if (const CBaseTxTranslation* translation = m_client->TxTranslationFind(text))
                return translation->GetTransponder();
        return text.empty() ? 0 : StringToTransponder(text);
    });
}

void CDriverIDDialog::done(int result) {
    bool storable = true;
    QRVRunOutermost(
        "CDriverIDDialog::done()", [this, &storable] { storable = ConfirmStorableTexts(*this, m_prompter); },
        ReportTo("The driver identification dialog did not check its names"));
    if (!storable)
        return;
    QRVRunOutermost(
        "CDriverIDDialog::done()", [this] { ReadBack(); },
        ReportTo("The driver identification dialog did not close cleanly"));
    CQRVDialog::done(result);
}
