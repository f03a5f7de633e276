#include "console/print/editor/ChartProperties.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <tuple>

#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/print/editor/PropertyForms.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/StartingGrid.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/QRVButton.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

constexpr DWORD kTreePictures = 1069;
constexpr DWORD kTreePicturesShared = 10087;

void PrepareTree(CRMTreeCtrl& tree, CRMComm* client, bool merges) {
    tree.SetRMComm(client);
    if (!tree.SetTreeImages(kTreePictures))
        tree.SetTreeImages(kTreePicturesShared);
    tree.Initialize(true, false, true, true);
    tree.Show(merges, true);
    tree.Connect(true);
}

void StyleButtons(CQRVInterface* look, CQRVButton& ok, CQRVButton& cancel) {
    if (look == nullptr)
        return;
    look->SetButtonStyle(ok, QString(), 0, 0);
    look->SetButtonStyle(cancel, QString(), 0, 0);
}

QHBoxLayout* ButtonRow(CQRVButton* ok, CQRVButton* cancel) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    ok->setDefault(true);
    return row;
}

}  // namespace

CLapchartProperties::CLapchartProperties(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_tree(new CRMTreeCtrl(this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)) {
    setWindowTitle(QStringLiteral("lgTitle_Lapchart"));
    m_tree->setObjectName(QStringLiteral("1047"));
    m_tree->setMinimumSize(340, 260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(ButtonRow(m_ok, m_cancel));
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CLapchartProperties::~CLapchartProperties() = default;

void CLapchartProperties::Initialize(CRMComm* client, CQRVInterface* look, CDrawObject* chart) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_chart = chart;
}

BOOL CLapchartProperties::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        StyleButtons(GetInterface(), *m_ok, *m_cancel);
        PrepareTree(*m_tree, m_client, false);
        return 1;
    }
    QRV_CATCH("CLapchartProperties::OnInitDialog()")
}

void CLapchartProperties::OnOK() {
    QRV_TRY {
        if (auto* chart = dynamic_cast<CLapchart*>(m_chart))
            chart->ChooseRun(m_tree->GetSelectedRun());
        m_tree->Disconnect();
        accept();
    }
    QRV_CATCH("CLapchartProperties::OnOK()")
}

void CLapchartProperties::OnCancel() {
    m_tree->Disconnect();
    QDialog::reject();
}

CStartingGridPropertiesDialog::CStartingGridPropertiesDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_oddRows(new QComboBox(this)),
      m_evenRows(new QComboBox(this)),
      m_compact(new QCheckBox(QStringLiteral("Compact mode"), this)),
      m_setBack(new QSpinBox(this)),
      m_rowDistance(new QSpinBox(this)),
      m_info(new QLineEdit(this)),
      m_rowNumbers(new QCheckBox(QStringLiteral("Show row numbers"), this)),
      m_tree(new CRMTreeCtrl(this)),
      m_poleLeft(new QRadioButton(QStringLiteral("Pole left"), this)),
      m_poleRight(new QRadioButton(QStringLiteral("Pole right"), this)),
      m_poleTop(new QRadioButton(QStringLiteral("Pole top"), this)),
      m_poleBottom(new QRadioButton(QStringLiteral("Pole bottom"), this)),
      m_ok(new CQRVButton(QStringLiteral("lgButton_OK"), this)),
      m_cancel(new CQRVButton(QStringLiteral("lgButton_Cancel"), this)),
      m_gridGroup(new CQRVGroupCtrl(this)),
      m_optionsGroup(new CQRVGroupCtrl(this)),
      m_horizontalGroup(new CQRVGroupCtrl(this)),
      m_verticalGroup(new CQRVGroupCtrl(this)) {
    setWindowTitle(QStringLiteral("lgLabel_StartingGrid"));
    m_tree->setObjectName(QStringLiteral("996"));
    m_tree->setMinimumSize(300, 200);
    for (QComboBox* rows : {m_oddRows, m_evenRows}) {
        rows->addItems({QStringLiteral("1 Competitor"), QStringLiteral("2 Competitors"),
                        QStringLiteral("3 Competitors"), QStringLiteral("4 Competitors")});
    }
    for (QSpinBox* spin : {m_setBack, m_rowDistance}) {
        spin->setRange(kSpinLowest, kSpinHighest);
        spin->setMinimumWidth(70);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selected Qualifying Run"), this));
    layout->addWidget(m_tree, 1);

    auto* grid = new QGridLayout(m_gridGroup);
    grid->setContentsMargins(12, 28, 12, 12);
    auto label = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };
    grid->addWidget(label("lgLabel_OddRows"), 0, 0);
    grid->addWidget(m_oddRows, 0, 1);
    grid->addWidget(label("lgLabel_EvenRows"), 1, 0);
    grid->addWidget(m_evenRows, 1, 1);
    grid->addWidget(label("Set back percentage"), 2, 0);
    grid->addWidget(m_setBack, 2, 1);
    grid->addWidget(label("New row percentage"), 3, 0);
    grid->addWidget(m_rowDistance, 3, 1);
    // Each pole side beside its opposite, one of the two ticked: a lone radio, once ticked, could
    // never be unticked, and the pole could never go right or to the bottom.
    auto* horizontal = new QVBoxLayout(m_horizontalGroup);
    horizontal->setContentsMargins(12, 28, 12, 12);
    auto* vertical = new QVBoxLayout(m_verticalGroup);
    vertical->setContentsMargins(12, 28, 12, 12);
    for (auto [group, layout, first, second] :
         {std::tuple{m_horizontalGroup, horizontal, m_poleLeft, m_poleRight},
          std::tuple{m_verticalGroup, vertical, m_poleTop, m_poleBottom}}) {
        auto* pair = new QButtonGroup(this);
        pair->setExclusive(true);
        for (QRadioButton* pole : {first, second}) {
            pole->setParent(group);
            layout->addWidget(pole);
            pair->addButton(pole);
        }
    }
    auto* poles = new QHBoxLayout();
    poles->addWidget(m_horizontalGroup);
    poles->addWidget(m_verticalGroup);
    grid->addLayout(poles, 4, 0, 1, 2);

    auto* options = new QGridLayout(m_optionsGroup);
    options->setContentsMargins(12, 28, 12, 12);
    options->addWidget(label("lgLabel_Additional_Data"), 0, 0);
    options->addWidget(m_info, 0, 1);
    options->addWidget(m_rowNumbers, 1, 0, 1, 2);
    options->addWidget(m_compact, 2, 0, 1, 2);
    options->setRowStretch(3, 1);

    auto* groups = new QHBoxLayout();
    groups->addWidget(m_gridGroup);
    groups->addWidget(m_optionsGroup, 1);
    layout->addLayout(groups);
    layout->addLayout(ButtonRow(m_ok, m_cancel));
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CStartingGridPropertiesDialog::~CStartingGridPropertiesDialog() = default;

void CStartingGridPropertiesDialog::Initialize(CRMComm* client, CQRVInterface* look, CStartingGrid* grid) {
    CQRVDialog::Initialize(look);
    m_client = client;
    m_grid = grid;
}

BOOL CStartingGridPropertiesDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        StyleButtons(look, *m_ok, *m_cancel);
        m_gridGroup->Initialize(look, ToQString(CProgramContext::Translate("lgLabel_GridLayout")));
        m_optionsGroup->Initialize(look, ToQString(CProgramContext::Translate("lgLabel_Options")));
        m_horizontalGroup->Initialize(look, QStringLiteral("Pole horizontal"));
        m_verticalGroup->Initialize(look, QStringLiteral("Pole vertical"));
        if (m_grid != nullptr) {
            const propertyforms::SGridForm form = propertyforms::GridFormOf(*m_grid);
            m_rowDistance->setValue(propertyforms::LeadingNumber(form.rowDistance));
            m_setBack->setValue(propertyforms::LeadingNumber(form.setBack));
            m_rowNumbers->setChecked(form.rowNumbers);
            m_compact->setChecked(form.numbersOnly);
            m_info->setText(ToQString(form.infoText));
            m_evenRows->setCurrentIndex(form.evenEntry);
            m_oddRows->setCurrentIndex(form.oddEntry);
            (form.poleLeft ? m_poleLeft : m_poleRight)->setChecked(true);
            (form.poleTop ? m_poleTop : m_poleBottom)->setChecked(true);
        }
        PrepareTree(*m_tree, m_client, true);
        return 1;
    }
    QRV_CATCH("CStartingGridPropertiesDialog::OnInitDialog()")
}

void CStartingGridPropertiesDialog::OnOK() {
    QRV_TRY {
        if (m_grid != nullptr) {
            propertyforms::SGridForm form;
            form.rowNumbers = m_rowNumbers->isChecked();
            form.numbersOnly = m_compact->isChecked();
            form.poleLeft = m_poleLeft->isChecked();
            form.poleTop = m_poleTop->isChecked();
            form.oddEntry = m_oddRows->currentIndex();
            form.evenEntry = m_evenRows->currentIndex();
            form.setBack = FromQString(m_setBack->text());
            form.rowDistance = FromQString(m_rowDistance->text());
            form.infoText = FromQString(m_info->text());
            propertyforms::ApplyGridForm(*m_grid, form);
            m_grid->ChooseRun(m_tree->GetSelectedRun());
        }
        m_tree->Disconnect();
        accept();
    }
    QRV_CATCH("CStartingGridPropertiesDialog::OnOK()")
}

void CStartingGridPropertiesDialog::OnCancel() {
    m_tree->Disconnect();
    QDialog::reject();
}
