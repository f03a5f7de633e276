/*
 * Builds the two modal forms for a championship's options and display settings and makes them
 * available by name in the dialog factory. A launcher creates the dialog, hands it the list and
 * championship through Initialize and runs it; OnInitDialog then fills the controls from the form
 * that ChampionshipOptions supplies. OK reads the controls back into such a form, and the dialog
 * closes as accepted only when the apply function takes it. Initialize has to come before
 * OnInitDialog, which reads the championship pointer it stores. Cancel writes nothing, since the
 * championship is changed only from OnOK.
 */
#include "console/championship/ChampionshipOptionsDialogs.h"
#include "console/championship/ChampionshipArea.h"
#include "console/championship/DialogPlacing.h"
#include "console/championship/PointsDialogs.h"

#include <QtCore/QDate>
#include <QtGui/QIntValidator>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <algorithm>

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipDialog.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPictures.h"
#include "console/championship/PrintChampionshipDialog.h"
#include "console/championship/RoundDialogs.h"
#include "console/championship/UploadChampionshipDialog.h"
#include "console/championship/model/Championship.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

using DialogPlacing::Button;
using DialogPlacing::Label;
using DialogPlacing::Place;
using DialogPlacing::Units;

// Size of both dialogs, in the units that Units() turns into rectangles. The header band and the
// rules span this width, so they follow a change of it; the other controls have fixed places.
constexpr int kWidthUnits = 390;
constexpr int kHeightUnits = 284;

// The white header band with its title, subtitle and trophy, and the rule below it.
CQRVStatic* HeaderBand(QWidget* dialog, const char* title, const char* subtitle) {
    // Qt stacks later siblings above earlier ones, so the band comes first and the texts and the
    // picture after it.
    dialogform::PlaceHeaderBand(dialog, Units(0, 0, kWidthUnits, 40));
    Place(new QFrame(dialog), 0, Units(0, 40, kWidthUnits, 1))->setFrameShape(QFrame::HLine);
    auto* header = Place(new CQRVStatic(QString::fromLatin1(title), dialog), 11333, Units(10, 10, 191, 9));
    auto* sub = Place(new CQRVStatic(QString::fromLatin1(subtitle), dialog), 11393, Units(16, 21, 226, 9));
    // Without their own background the two texts let the white band show through instead of
    // covering it with grey boxes.
    for (CQRVStatic* text : {header, sub}) {
        text->setAutoFillBackground(false);
        text->setAttribute(Qt::WA_TranslucentBackground);
    }
    // The picture is drawn at the size of its label, so it needs no scaling afterwards.
    const QRect pictureRect = Units(265, 5, 120, 30);
    auto* picture = Place(new QLabel(dialog), 11313, pictureRect);
    picture->setPixmap(
        QPixmap::fromImage(ChampionshipPicture::Trophy(pictureRect.width(), pictureRect.height())));
    // Handed back because the title turns bold only later, in OnInitDialog, when the interface
    // with the fonts is known.
    return header;
}

// With `codes` each entry carries its code as item data, otherwise its place alone stands for the
// code. Both give the same number, as the keys are in code order. Adding the first entry to an
// empty combo box makes Qt select it, so a filled list starts at entry 0 and signals that change.
void Fill(CQRVComboBox* combo, const std::vector<const char*>& keys, bool codes) {
    combo->clear();
    for (std::size_t code = 0; code < keys.size(); ++code) {
        const QString text = ToQString(CProgramContext::Translate(keys[code]));
        if (codes)
            combo->addItem(text, static_cast<int>(code));
        else
            combo->addItem(text);
    }
}

// The selected entry's code (its item data), -1 without a selection.
int Code(const CQRVComboBox* combo) {
    const int index = combo->currentIndex();
    // Entries filled without codes have no valid item data, so their place is returned: the third
    // entry gives 2 either way.
    return index < 0 ? -1 : combo->itemData(index).isValid() ? combo->itemData(index).toInt() : index;
}

void SelectCode(CQRVComboBox* combo, int code) {
    // The code is used directly as a place, so the list must be filled first: with a count of 0
    // every code would end as -1, which clears the selection.
    combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
}

// Without an interface the title keeps its normal font.
void BoldTitle(CQRVStatic* title, CQRVInterface* look) {
    if (look != nullptr)
        title->setFont(look->GetBoldFont().GetFont());
}

// Adapts the options dialog to the factory's launch call. An existing championship is changed in
// place by the dialog, so only a new one has to travel back through `launch.created`.
class CLaunchedDetailsDialog : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        CChampionshipDetailsDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, launch.list, launch.championship);
        const int result = dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // The new championship has to be taken here, because the dialog is a local object and
        // would destroy it on return.
        if (result == kIDOK && launch.championship == nullptr)
            launch.created = dialog.TakeCreated();
        return result;
    }
};

class CLaunchedDisplayDialog : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        // Unlike the options dialog, this one cannot make a championship, so without one it
        // reports a cancel and no window appears.
        if (launch.championship == nullptr)
            return kIDCANCEL;
        CChampionshipDisplayDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, launch.list, launch.championship);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// The factory receives functions, not dialogs: a fresh launcher is made for each call of such a
// function, so no state passes from one opening to the next. The round, print, upload and points
// dialogs join through their own registration functions.
void RegisterChampionshipDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(championshiplaunch::kDetails,
                         [] { return std::make_unique<CLaunchedDetailsDialog>(); });
        factory.Register(championshiplaunch::kDisplay,
                         [] { return std::make_unique<CLaunchedDisplayDialog>(); });
        RegisterRoundDialogs(factory);
        RegisterPrintChampionshipDialog(factory);
        RegisterUploadChampionshipDialog(factory);
        RegisterPointsDialogs(factory);
    }
    QRV_CATCH("RegisterChampionshipDialogs()")
}

// ---- CChampionshipDetailsDialog -------------------------------------------------------------------

CChampionshipDetailsDialog::CChampionshipDetailsDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // Only builds and connects the controls; the lists and values follow in OnInitDialog. The
    // valid-results signal is connected here already, so filling that list later runs
    // OnSelchangeValidCombo before the stored values are set. The count's validator admits 0 to
    // 100 when typing, while the arrows stay within 1 to 100.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Championship_Details"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());
        m_title = HeaderBand(this, "lgLabel_Championship_Wizard", "lgLabel_Championship_Wizard_Special");

        Place(new QGroupBox(QStringLiteral("lgLabel_General"), this), 0, Units(10, 45, 370, 51));
        Label(this, "lgLabel_Name:", Units(20, 60, 100, 8));
        m_name = Place(new QLineEdit(this), kIdName, Units(130, 58, 220, 14));
        Label(this, "lgLabel_Season:", Units(20, 78, 100, 8));
        m_season = Place(new QLineEdit(this), kIdSeason, Units(130, 75, 140, 14));

        Place(new QGroupBox(QStringLiteral("lgLabel_How_to_Sort_Championship"), this), 0,
              Units(10, 101, 370, 49));
        Label(this, "lgLabel_Sort_Method:", Units(20, 117, 105, 8));
        m_sort = Place(new CQRVComboBox(this), kIdSort, Units(130, 114, 220, 14));
        Label(this, "lgLabel_Tie_Solver:", Units(20, 134, 105, 8));
        m_tie = Place(new CQRVComboBox(this), kIdTie, Units(130, 131, 220, 14));

        Place(new QGroupBox(QStringLiteral("lgLabel_Valid_Results"), this), 0, Units(10, 156, 370, 48));
        Label(this, "lgLabel_Valid_Results:", Units(20, 172, 105, 8));
        m_valid = Place(new CQRVComboBox(this), kIdValid, Units(130, 169, 220, 14));
        m_countLabel = Label(this, "lgLabel_Valid_Count:", Units(20, 188, 285, 8), kIdCountLabel);
        m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_count = Place(new QLineEdit(this), kIdCount, Units(310, 185, 30, 14));
        // A count of results: a typed fraction would be cut at its separator.
        m_count->setValidator(new QIntValidator(0, ChampionshipOptions::kCountMaximum, m_count));
        m_countUp = Place(new QToolButton(this), 0, Units(340, 185, 11, 7));
        m_countUp->setArrowType(Qt::UpArrow);
        m_countDown = Place(new QToolButton(this), 0, Units(340, 192, 11, 7));
        m_countDown->setArrowType(Qt::DownArrow);

        Place(new QGroupBox(QStringLiteral("lgLabel_Advanced"), this), 0, Units(10, 210, 370, 38));
        Label(this, "lgLabel_Unique_Identifier:", Units(20, 227, 105, 8));
        m_duplicate = Place(new CQRVComboBox(this), kIdDuplicate, Units(130, 223, 220, 14));
        // The layout is the display dialog's; it is kept here unseen so that OK writes it back.
        m_layout = Place(new CQRVComboBox(this), kIdLayout, Units(17, 264, 220, 14));
        m_layout->hide();

        Place(new QFrame(this), 0, Units(0, 255, kWidthUnits, 1))->setFrameShape(QFrame::HLine);
        m_ok = Button(this, 1, "lgButton_OK", Units(255, 265, 60, 14));
        m_ok->setDefault(true);
        QPushButton* cancel = Button(this, 2, "lgButton_Cancel", Units(320, 265, 60, 14));

        m_name->setMaxLength(ChampionshipOptions::kNameLimit);
        m_season->setMaxLength(ChampionshipOptions::kNameLimit);
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_valid, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeValidCombo(); });
        connect(m_countUp, &QToolButton::clicked, this, [this] { StepCount(1); });
        connect(m_countDown, &QToolButton::clicked, this, [this] { StepCount(-1); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CChampionshipDetailsDialog::CChampionshipDetailsDialog()")
}

// Defined here, where CChampionship is a complete type, because destroying `m_created` needs it. A
// new championship that was never taken is deleted with the dialog.
CChampionshipDetailsDialog::~CChampionshipDetailsDialog() = default;

// Keeps plain pointers, so the list and the championship must outlive the dialog. A null
// championship is allowed and means that OK creates a new one.
void CChampionshipDetailsDialog::Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list,
                                            CChampionship* championship) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_list = list;
        m_championship = championship;
    }
    QRV_CATCH("CChampionshipDetailsDialog::Initialize()")
}

// The order matters: the lists are filled before SelectCode, which can only choose existing
// entries, and the count's text is set before the last step selects it. That last call to
// OnSelchangeValidCombo is needed because Qt signals only a changed index. For a new championship
// the valid-results code is 0, filling has already chosen entry 0, and selecting it again signals
// nothing.
BOOL CChampionshipDetailsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        BoldTitle(m_title, GetInterface());
        for (CQRVComboBox* combo : {m_sort, m_tie, m_valid, m_duplicate, m_layout})
            combo->Initialize(GetInterface());
        Fill(m_duplicate, ChampionshipOptions::DuplicateKeys(), true);
        Fill(m_sort, ChampionshipOptions::SortKeys(), true);
        Fill(m_tie, ChampionshipOptions::TieKeys(), true);
        Fill(m_valid, ChampionshipOptions::ValidKeys(), true);
        Fill(m_layout, ChampionshipOptions::ViewKeys(), false);
        const ChampionshipOptions::SDetails form =
            ChampionshipOptions::DetailsFor(m_championship, QDate::currentDate().year());
        m_name->setText(ToQString(form.name));
        m_season->setText(ToQString(form.season));
        SelectCode(m_sort, form.sort);
        SelectCode(m_duplicate, form.duplicate);
        SelectCode(m_tie, form.tie);
        SelectCode(m_valid, form.validmethod);
        SelectCode(m_layout, form.viewmode);
        m_count->setText(ToQString(form.count));
        OnSelchangeValidCombo();
        return 1;
    }
    QRV_CATCH("CChampionshipDetailsDialog::OnInitDialog()")
}

bool CChampionshipDetailsDialog::IsCountShown() const {
    // Asks for the control's own hidden state. isVisible() would also be false while the dialog
    // itself is not on the screen.
    return !m_count->isHidden();
}

// The label, the edit and both arrows are switched together, so no part of the count stays behind
// alone. Hiding keeps the typed number, which returns when a counting method is chosen again.
void CChampionshipDetailsDialog::OnSelchangeValidCombo() {
    QRV_TRY {
        const bool shown = ChampionshipOptions::CountShown(Code(m_valid));
        for (QWidget* widget : {static_cast<QWidget*>(m_countLabel), static_cast<QWidget*>(m_count),
                                static_cast<QWidget*>(m_countUp), static_cast<QWidget*>(m_countDown)})
            widget->setVisible(shown);
        if (shown) {
            // Comes after setVisible, since a hidden control cannot take the focus.
            m_count->setFocus();
            // With the old number selected, typing replaces it rather than adding digits to it.
            m_count->selectAll();
        }
    }
    QRV_CATCH("CChampionshipDetailsDialog::OnSelchangeValidCombo()")
}

// Text that is no number reads as 0, so an empty count becomes 1 with either arrow: 0 + 1 is 1,
// and 0 - 1 is -1, raised to 1. At the other end 100 + 1 is cut back to 100, and a stored 250
// drops to 100 on the first click.
void CChampionshipDetailsDialog::StepCount(int step) {
    QRV_TRY {
        const int value = std::clamp(m_count->text().toInt() + step, ChampionshipOptions::kCountMinimum,
                                     ChampionshipOptions::kCountMaximum);
        m_count->setText(QString::number(value));
    }
    QRV_CATCH("CChampionshipDetailsDialog::StepCount()")
}

ChampionshipOptions::SDetails CChampionshipDetailsDialog::ReadForm() const {
    ChampionshipOptions::SDetails form;
    form.name = FromQString(m_name->text());
    form.season = FromQString(m_season->text());
    form.sort = Code(m_sort);
    form.tie = Code(m_tie);
    form.validmethod = Code(m_valid);
    // This list was filled without codes, so the place is the code, and -1 for no selection
    // matches what the apply function expects. As the list is hidden, the value is the one
    // OnInitDialog selected.
    form.viewmode = m_layout->currentIndex();
    form.duplicate = Code(m_duplicate);
    // Read even while hidden, so a stored count of 5 survives an edit under the method that counts
    // all results.
    form.count = FromQString(m_count->text());
    return form;
}

// Every early return keeps the dialog open with the entries as typed. The text check runs first,
// so nothing is written before it passes, and done() comes last, so Accepted means that the
// championship holds the form's values. For a new one `m_created` is filled at that point.
void CChampionshipDetailsDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        if (m_list == nullptr)
            return;
        if (!ChampionshipOptions::ApplyDetails(ReadForm(), *m_list, m_championship, &m_created))
            return;
        done(Accepted);
    }
    QRV_CATCH("CChampionshipDetailsDialog::OnOK()")
}

std::unique_ptr<CChampionship> CChampionshipDetailsDialog::TakeCreated() {
    // The move empties the member, so a second call returns null.
    return std::move(m_created);
}

// ---- CChampionshipDisplayDialog -------------------------------------------------------------------

CChampionshipDisplayDialog::CChampionshipDisplayDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // Shares its size and header with the options dialog, but shows the layout list that is hidden
    // there. As in that dialog, the texts and selections are set in OnInitDialog, not here.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgLabel_Championship_Display_Options"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());
        m_title = HeaderBand(this, "lgLabel_Championship_Display_Options", "lgLabel_Display_Options");

        Place(new QGroupBox(QStringLiteral("lgLabel_Layout"), this), 0, Units(10, 50, 370, 45));
        Label(this, "lgLabel_Select_Layout:", Units(20, 73, 105, 8));
        m_layout = Place(new CQRVComboBox(this), kIdLayout, Units(130, 70, 220, 14));

        Place(new QGroupBox(QStringLiteral("lgLabel_Footer_Text"), this), 0, Units(10, 105, 370, 80));
        const char* labels[] = {
            "lgLabel_ChampionshipFooter1:", "lgLabel_ChampionshipFooter2:", "lgLabel_ChampionshipFooter3:"};
        const int ids[] = {kIdFooter1, kIdFooter2, kIdFooter3};
        for (int i = 0; i < 3; ++i) {
            // Rows lie 17 units apart, with the label 3 units below the top of its edit to line up
            // the text. The third row (i = 2) has its label at 162 and its edit from 159 to 173,
            // inside the group box that ends at 185. A fourth row would not fit there.
            Label(this, labels[i], Units(20, 128 + 17 * i, 105, 8));
            m_footers[i] = Place(new QLineEdit(this), ids[i], Units(130, 125 + 17 * i, 220, 14));
            m_footers[i]->setMaxLength(ChampionshipOptions::kFooterLimit);
        }
        m_applyToAll = Place(new QCheckBox(QStringLiteral("lgButton_Apply_to_all_championships"), this),
                             kIdApplyToAll, Units(15, 240, 360, 10));

        Place(new QFrame(this), 0, Units(0, 255, kWidthUnits, 1))->setFrameShape(QFrame::HLine);
        m_ok = Button(this, 1, "lgButton_OK", Units(255, 265, 60, 14));
        m_ok->setDefault(true);
        QPushButton* cancel = Button(this, 2, "lgButton_Cancel", Units(320, 265, 60, 14));
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CChampionshipDisplayDialog::CChampionshipDisplayDialog()")
}

CChampionshipDisplayDialog::~CChampionshipDisplayDialog() = default;

// The pointers are borrowed as in the options dialog, but here a null championship does not stand
// for a new one: the footers stay empty and OnOK returns without closing.
void CChampionshipDisplayDialog::Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list,
                                            CChampionship* championship) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_list = list;
        m_championship = championship;
    }
    QRV_CATCH("CChampionshipDisplayDialog::Initialize()")
}

BOOL CChampionshipDisplayDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        BoldTitle(m_title, GetInterface());
        m_layout->Initialize(GetInterface());
        Fill(m_layout, ChampionshipOptions::ViewKeys(), false);
        if (m_championship != nullptr) {
            const ChampionshipOptions::SDisplay form = ChampionshipOptions::DisplayFor(*m_championship);
            // Relies on the list having been filled just before. A layout code outside the list
            // arrives as -1 and leaves nothing selected, so OK is refused until the user picks a
            // layout.
            SelectCode(m_layout, form.viewmode);
            m_footers[0]->setText(ToQString(form.footer1));
            m_footers[1]->setText(ToQString(form.footer2));
            m_footers[2]->setText(ToQString(form.footer3));
        }
        return 1;
    }
    QRV_CATCH("CChampionshipDisplayDialog::OnInitDialog()")
}

// With the box ticked, the layout and all three footers replace those of every championship in the
// list, empty footers included. Otherwise only the dialog's own championship changes. Both
// pointers are checked because ApplyDisplay takes references.
void CChampionshipDisplayDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        if (m_list == nullptr || m_championship == nullptr)
            return;
        ChampionshipOptions::SDisplay form;
        form.viewmode = m_layout->currentIndex();
        form.footer1 = FromQString(m_footers[0]->text());
        form.footer2 = FromQString(m_footers[1]->text());
        form.footer3 = FromQString(m_footers[2]->text());
        if (!ChampionshipOptions::ApplyDisplay(form, m_applyToAll->isChecked(), *m_list, *m_championship))
            return;
        done(Accepted);
    }
    QRV_CATCH("CChampionshipDisplayDialog::OnOK()")
}

// Connects the area to the console: its dialogs go to the registry's dialog factory and its page
// to the page factory. Each call of the page function makes a new page without a parent.
void RegisterChampionshipArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterChampionshipDialogs(registry.dialogs);
        registry.pages.Register(CTarvexPageFactory::kChampionship, [] { return new CChampionshipPage(); });
    }
    QRV_CATCH("RegisterChampionshipArea()")
}
