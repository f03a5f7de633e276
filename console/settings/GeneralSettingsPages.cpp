/*
 * Fills the five option pages from the client's data and hands their entries back when the dialog
 * is confirmed. A page is built hidden, gets its client and look through Initialize, loads its
 * controls in OnInitDialog and writes in ApplySettings. That order matters, because ApplySettings
 * relies on what loading left in the controls or in a state member. The General page works on the
 * client's field definitions; the other four read the default run and write into an editable copy
 * passed in by the caller.
 */
#include "console/settings/GeneralSettingsPages.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/championship/ChampionshipLaunch.h"
#include "console/setup/SetupLaunch.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTimeCtrl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Data.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

using namespace DefaultRunSettings;

namespace {

using dialogform::Place;
using dialogform::Units;

// Callers may drop the returned pointer: the group box belongs to `parent`, which deletes it. The
// controls drawn inside the frame are children of the page, not of the box, so their positions
// count from the page's corner.
QGroupBox* MakeGroup(QWidget* parent, const char* text, const QRect& units) {
    return Place(new QGroupBox(QString::fromLatin1(text), parent), 0, units);
}

// Makes a caption that no other code needs to find, hence the id 0.
QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& units,
                  Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = Place(new QLabel(QString::fromLatin1(text), parent), 0, units);
    // Vertical centring is added here, so callers pass the horizontal part alone. A label that
    // needs top alignment has to set it afterwards, as the lineup note does.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// Unlike the captions, a button gets a real id from its caller.
QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& units) {
    auto* button = Place(new QPushButton(QString::fromLatin1(text), parent), id, units);
    // Return belongs to the dialog's OK, not to a button of the page.
    button->setAutoDefault(false);
    return button;
}

// A drop-down list's closed height: the template's height includes the open list.
QRect DropDown(int x, int y, int width) {
    // Every list on these pages gets the same height of 14 units; callers choose position and
    // width.
    return Units(x, y, width, 14);
}

using dialogform::Tr;

}  // namespace

// ---- the page base -------------------------------------------------------------------------------

CSettingsPage::CSettingsPage(DWORD templateId, QWidget* parent, int widthUnits, int heightUnits)
    : CQRVDialog(templateId, parent) {
    // A dialog is a window of its own by default; the plain widget flag embeds it in its parent
    // instead. The explicit hide keeps Qt from showing all pages together with the parent. The
    // size set here is provisional, as the options dialog later gives each page the rectangle of
    // its page area.
    QRV_TRY {
        setWindowFlags(Qt::Widget);
        resize(Units(0, 0, widthUnits, heightUnits).size());
        hide();
    }
    QRV_CATCH("CSettingsPage::CSettingsPage()")
}

// Stores what the page's OnInitDialog will read. The client may be null, and the pages check for
// that before using it.
void CSettingsPage::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
    }
    QRV_CATCH("CSettingsPage::Initialize()")
}

// QDialog's own handling of Escape would close just the embedded page and leave an empty area in
// the options dialog. Ignoring the event lets Qt pass it on to the parent, where Return and Escape
// act on the whole dialog.
void CSettingsPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // The dialog around the page decides.
            event->ignore();
            return;
        default:
            CQRVDialog::keyPressEvent(event);
    }
}

// ---- General ---------------------------------------------------------------------------------------

CGeneralPage::CGeneralPage(QWidget* parent) : CSettingsPage(kTemplateId, parent, 283, 211) {
    // Lays out one row per additional field: caption, name entry and a hidden check box. Control
    // ids follow the row index, kIdFirstEdit + i and kIdFirstCheck + i, so inserting a row shifts
    // the ids after it.
    QRV_TRY {
        MakeGroup(this, "lgHeader_Additional_DataFieldName", Units(0, 0, 260, 165));
        m_showHeading = Place(new CQRVStatic(this), kIdShowHeading, Units(7, 14, 245, 8));
        m_showHeading->setText(QStringLiteral("lgLabel_Show_on_Vexola"));
        m_showHeading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_showHeading->setAutoFillBackground(false);
        // Nothing shows whether a field goes to the online service; the boxes only carry the bit.
        m_showHeading->hide();
        for (int i = 0; i < kFieldCount; ++i) {
            // Rows are 17 units apart. The third field has i = 2, so its entry sits at 25 + 34 =
            // 59 units from the top.
            const int row = 17 * i;
            // Captions count from 1 while the arrays count from 0: m_edits[0] belongs to
            // "lgHeader_Additional_1:".
            const std::string label = "lgHeader_Additional_" + std::to_string(i + 1) + ":";
            MakeLabel(this, label.c_str(), Units(11, 28 + row, 70, 8));
            m_edits[static_cast<size_t>(i)] =
                Place(new QLineEdit(this), kIdFirstEdit + i, Units(90, 25 + row, 90, 14));
            // Every second row, beginning with the first, carries this extra caption.
            if (i % 2 == 0)
                MakeLabel(this, "lgLabel_DrowDown", Units(185, 28 + row, 45, 8));
            QCheckBox* check = Place(new QCheckBox(this), kIdFirstCheck + i, Units(235, 28 + row, 16, 8));
            // The box is out of sight but still in use: OnInitDialog loads the stored bit into it
            // and ApplySettings reads it back. Removing it would lose that bit on OK.
            check->hide();
            m_checks[static_cast<size_t>(i)] = check;
        }
        MakeGroup(this, "lgLabel_Points_Default", Units(0, 170, 260, 40));
        m_editSchemes =
            MakeButton(this, kIdEditSchemes, "lgButton_Edit_Point_Schemes", Units(130, 190, 120, 14));
        connect(m_editSchemes, &QPushButton::clicked, this, [this] { OnEditSchemesButton(); });
    }
    QRV_CATCH("CGeneralPage::CGeneralPage()")
}

// Adds the launcher to the base's client and look; the button for the points schemes needs it.
void CGeneralPage::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher) {
    QRV_TRY {
        CSettingsPage::Initialize(client, look);
        m_launcher = launcher;
    }
    QRV_CATCH("CGeneralPage::Initialize()")
}

// Loads names and bits from the client's field definitions. Having no client and getting an empty
// list are treated alike: the entries are cleared and disabled.
BOOL CGeneralPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        const std::vector<FieldEntry> fields =
            m_client != nullptr ? ReadFields(*m_client) : std::vector<FieldEntry>{};
        for (int i = 0; i < kFieldCount; ++i) {
            QLineEdit* edit = m_edits[static_cast<size_t>(i)];
            // The test does not depend on i, so either all entries are disabled or none is.
            // ApplySettings builds on this when it looks at the first entry alone. A list that is
            // not empty must hold at least kFieldCount entries, because the lines below index it
            // by row.
            if (fields.empty()) {
                edit->clear();
                edit->setEnabled(false);
                continue;
            }
            edit->setText(ToQString(fields[static_cast<size_t>(i)].name));
            m_checks[static_cast<size_t>(i)]->setChecked(fields[static_cast<size_t>(i)].shown);
        }
        if (CQRVInterface* look = GetInterface())
            m_showHeading->SetCustomFont(&look->GetBoldFont());
        return 1;
    }
    QRV_CATCH("CGeneralPage::OnInitDialog()")
}

// Collects all rows in field order, changed or not, and leaves it to ApplyFields to work out what
// to write. The position in the list identifies the field, so a row with an empty name has to stay
// in the list.
void CGeneralPage::ApplySettings() {
    QRV_TRY {
        // Disabled edits were never filled: their empty texts are no names.
        if (m_client == nullptr || !m_edits[0]->isEnabled())
            return;
        std::vector<FieldEntry> entered;
        for (int i = 0; i < kFieldCount; ++i)
            entered.push_back({FromQString(m_edits[static_cast<size_t>(i)]->text()),
                               m_checks[static_cast<size_t>(i)]->isChecked()});
        ApplyFields(*m_client, entered);
    }
    QRV_CATCH("CGeneralPage::ApplySettings()")
}

// Opens the schemes editor through the launcher; without a launcher the click does nothing.
// Nothing on this page depends on the outcome, so there is nothing to reload.
void CGeneralPage::OnEditSchemesButton() {
    QRV_TRY {
        if (m_launcher != nullptr)
            championshiplaunch::EditPointsSchemes(*m_launcher);
    }
    QRV_CATCH("CGeneralPage::OnEditSchemesButton()")
}

// ---- Run defaults --------------------------------------------------------------------------------

CRunDefaultsPage::CRunDefaultsPage(QWidget* parent) : CSettingsPage(kTemplateId, parent, 280, 210) {
    // The summary is a read-only tree used as a two-column table. It starts with no columns and
    // gets them in OnInitDialog once a default run is found, so without a run it stays blank.
    QRV_TRY {
        MakeGroup(this, "lgLabel_Default_Run_Settings", Units(0, 0, 260, 200));
        m_summary = Place(new QTreeWidget(this), kIdSummary, Units(10, 20, 235, 110));
        m_summary->setHeaderHidden(true);
        m_summary->setRootIsDecorated(false);
        m_summary->setSelectionMode(QAbstractItemView::SingleSelection);
        m_summary->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_summary->setColumnCount(0);
        m_edit = MakeButton(this, kIdEdit, "lgButton_Edit", Units(10, 131, 60, 14));
        MakeLabel(this, "lgLabel_Qualification_Requirements_Print:", Units(10, 155, 235, 8));
        m_classified = Place(new CQRVComboBox(this), kIdClassified, DropDown(10, 165, 235));
        m_classified->setEditable(true);
        // Typed text is read back at OK, never added to the list.
        m_classified->setInsertPolicy(QComboBox::NoInsert);
        connect(m_edit, &QPushButton::clicked, this, [this] { OnEditButton(); });
    }
    QRV_CATCH("CRunDefaultsPage::CRunDefaultsPage()")
}

CRunDefaultsPage::~CRunDefaultsPage() = default;

// Keeps the launcher for the Edit button, next to what the base stores.
void CRunDefaultsPage::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher) {
    QRV_TRY {
        CSettingsPage::Initialize(client, look);
        m_launcher = launcher;
    }
    QRV_CATCH("CRunDefaultsPage::Initialize()")
}

// Returns 0 early without a default run; the tree then has no rows and the list no entries, which
// UpdateRun checks for. With a run, the rows must exist before UpdateRun writes into them, and the
// observer is attached last, so a notification finds a finished page.
BOOL CRunDefaultsPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CRun* run = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
        if (run == nullptr)
            return 0;
        m_defaultRunId = run->GetID();

        m_summary->setColumnCount(2);
        m_summary->setHeaderLabels({QStringLiteral("FieldName"), QStringLiteral("Value")});
        m_summary->setColumnWidth(0, kColumnWidth);
        m_summary->setColumnWidth(1, kColumnWidth);
        static constexpr const char* kRows[kSummaryRows] = {"lgLabel_Timing_and_Scoring",
                                                            "lgLabel_Start_Method",
                                                            "lgLabel_Count_First",
                                                            "",
                                                            "lgLabel_Minimum_Laptime",
                                                            "",
                                                            "lgLabel_Finish",
                                                            "lgLabel_Auto_Finish"};
        CQRVInterface* look = GetInterface();
        for (int row = 0; row < kSummaryRows; ++row) {
            // Giving the tree as parent appends the item, so its position equals `row`. UpdateRun
            // addresses the rows by these positions: moving a caption in kRows means changing the
            // numbers there too.
            auto* item = new QTreeWidgetItem(m_summary);
            // Rows 3 and 5 have empty captions and act as spacers. They skip the translation but
            // still need an item, or the rows below would move up.
            if (kRows[row][0] != '\0')
                item->setText(0, Tr(kRows[row]));
            // The two headings.
            if (look != nullptr && (row == 0 || row == 6))
                item->setFont(0, look->GetBoldFont().GetFont());
        }

        m_classified->Initialize(look);
        m_classified->addItem(Tr(kNotClassified));
        m_classified->addItem(Tr(kNotQualified));
        const Classified classified = ReadClassified(*run);
        if (classified.selection == 2)
            m_classified->addItem(ToQString(classified.custom));
        m_classified->setCurrentIndex(classified.selection);

        UpdateRun();
        CRunsObserver::Attach(m_client->GetBaseDataComm());
        return 1;
    }
    QRV_CATCH("CRunDefaultsPage::OnInitDialog()")
}

// Fetches the default run afresh on each call, so it serves both the first fill and later changes.
// It writes the value column of rows 1, 2, 4 and 7; the others are headings or spacers. The row
// count check covers a page whose OnInitDialog stopped early.
void CRunDefaultsPage::UpdateRun() {
    QRV_TRY {
        CRun* run = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
        if (run == nullptr || m_summary->topLevelItemCount() < kSummaryRows)
            return;
        const Summary summary = Summarise(*run);
        auto value = [this](int row, const std::string& key) {
            // These values are text keys and get translated, with an empty key clearing the cell.
            // The minimum lap time in row 4 is a finished text and bypasses this helper.
            m_summary->topLevelItem(row)->setText(1, key.empty() ? QString() : Tr(key.c_str()));
        };
        value(1, summary.startMethod);
        value(2, summary.countFirst);
        m_summary->topLevelItem(4)->setText(1, ToQString(summary.minimumLapTime));
        value(7, summary.autoFinish);
    }
    QRV_CATCH("CRunDefaultsPage::UpdateRun()")
}

// Changes to other runs arrive here as well, so the id remembered in OnInitDialog picks out the
// default run. Only the summary is refreshed; the classified text the operator may be typing stays
// as it is.
void CRunDefaultsPage::OnNotify(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        if (kind == ENotifyKind::Modify && run != nullptr && run->GetID() == m_defaultRunId)
            UpdateRun();
    }
    QRV_CATCH("CRunDefaultsPage::OnNotify()")
}

// Does not refresh the summary itself: if the run is changed, OnNotify brings the new values in
// when the modification is reported.
void CRunDefaultsPage::OnEditButton() {
    QRV_TRY {
        if (m_launcher != nullptr)
            setuplaunch::EditDefaultRun(*m_launcher);
    }
    QRV_CATCH("CRunDefaultsPage::OnEditButton()")
}

// Writes the classified text; the summary is display only and contributes nothing. Qt keeps the
// current index while the operator types, so the text is compared with the entry. With entry 1
// selected and "Top 10" typed over it, the texts differ, selection becomes -1 and "Top 10" is
// passed on as typed. Retyping the entry's exact text keeps selection 1.
void CRunDefaultsPage::ApplySettings(CModifyRun& copy) {
    QRV_TRY {
        // Text typed over the list is no selection, as in a drop-down combo whose edit changed.
        int selection = m_classified->currentIndex();
        const QString text = m_classified->currentText();
        if (selection >= 0 && text != m_classified->itemText(selection))
            selection = -1;
        copy.SetParameterString(kClassifiedText, ClassifiedToWrite(selection, FromQString(text)));
    }
    QRV_CATCH("CRunDefaultsPage::ApplySettings()")
}

// ---- Starting grid -------------------------------------------------------------------------------

CStartingGridPage::CStartingGridPage(QWidget* parent) : CSettingsPage(kTemplateId, parent, 281, 186) {
    // The four picture buttons form two either-or pairs, ascend/descend and left/right. Their
    // clicks change m_grid, while the three lists are left alone until ApplySettings reads them.
    QRV_TRY {
        MakeGroup(this, "lgLabel_Ordering", Units(0, 0, 135, 80));
        MakeLabel(this, "lgLabel_Ascend", Units(15, 15, 52, 8));
        MakeLabel(this, "lgLabel_Descend", Units(62, 15, 52, 8), Qt::AlignRight);
        m_ascend = Place(new CQRVButton(this), kIdAscend, Units(15, 25, 45, 35));
        m_descend = Place(new CQRVButton(this), kIdDescend, Units(69, 25, 45, 35));
        // The right-hand frames end at the page area (265 units) rather than past it, where they would
        // be cut off.
        MakeGroup(this, "lgLabel_PolePosition", Units(146, 0, 119, 80));
        MakeLabel(this, "lgLabel_Left", Units(155, 15, 40, 8));
        MakeLabel(this, "lgLabel_Right", Units(214, 15, 41, 8), Qt::AlignRight);
        m_left = Place(new CQRVButton(this), kIdLeft, Units(155, 25, 45, 35));
        m_right = Place(new CQRVButton(this), kIdRight, Units(210, 25, 45, 35));
        MakeGroup(this, "lgLabel_GridLayout", Units(0, 85, 265, 90));
        MakeLabel(this, "lgLabel_OddRows:", Units(10, 108, 61, 8));
        m_oddRows = Place(new CQRVComboBox(this), kIdOddRows, DropDown(85, 105, 130));
        MakeLabel(this, "lgLabel_EvenRows:", Units(10, 128, 68, 8));
        m_evenRows = Place(new CQRVComboBox(this), kIdEvenRows, DropDown(85, 125, 130));
        MakeLabel(this, "lgLabel_Start_Positions:", Units(10, 158, 80, 8));
        m_startPositions = Place(new CQRVComboBox(this), kIdStartPositions, DropDown(85, 155, 130));
        for (CQRVButton* button : {m_ascend, m_descend, m_left, m_right})
            button->setAutoDefault(false);
        connect(m_ascend, &QPushButton::clicked, this, [this] { OnAscendButton(); });
        connect(m_descend, &QPushButton::clicked, this, [this] { OnDescendButton(); });
        connect(m_left, &QPushButton::clicked, this, [this] { OnLeftButton(); });
        connect(m_right, &QPushButton::clicked, this, [this] { OnRightButton(); });
    }
    QRV_CATCH("CStartingGridPage::CStartingGridPage()")
}

// Fills the lists before selecting in them, because Qt selects nothing when the index has no entry
// yet. A missing run is passed to ReadGrid as null, so the page is filled in that case too.
BOOL CStartingGridPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CQRVInterface* look = GetInterface();
        for (CQRVComboBox* combo : {m_evenRows, m_oddRows, m_startPositions})
            combo->Initialize(look);
        for (int n = 1; n <= kMaxRows; ++n) {
            // Entry 0 reads "1 ..." with the singular word, entry 1 reads "2 ..." with the plural.
            // The list index is therefore one less than the number of competitors. Both lists get
            // identical texts.
            const std::string text =
                std::to_string(n) + " " +
                CProgramContext::Translate(n == 1 ? "lgLabel_Competitor" : "lgLabel_Competitors");
            m_evenRows->addItem(ToQString(text));
            m_oddRows->addItem(ToQString(text));
        }
        m_startPositions->addItem(Tr("lgLabel_Numeric"));
        m_startPositions->addItem(Tr("lgLabel_AlphaNumeric"));

        m_grid = ReadGrid(m_client != nullptr ? m_client->GetDefaultRun() : nullptr);
        ShowPressed();
        m_evenRows->setCurrentIndex(RowIndex(m_grid.evenRows));
        m_oddRows->setCurrentIndex(RowIndex(m_grid.oddRows));
        if (look != nullptr) {
            // Without a look the buttons keep their plain style and still work.
            look->SetButtonStyle(*m_ascend, kAscendPicture, 0);
            look->SetButtonStyle(*m_descend, kDescendPicture, 0);
            look->SetButtonStyle(*m_left, kLeftPicture, 0);
            look->SetButtonStyle(*m_right, kRightPicture, 0);
        }
        m_startPositions->setCurrentIndex(AlphaNumericIndex(m_grid.alphaNumeric));
        for (CQRVButton* button : {m_ascend, m_descend, m_left, m_right})
            button->DrawTransparent(false);
        return 1;
    }
    QRV_CATCH("CStartingGridPage::OnInitDialog()")
}

// Derives both pairs from m_grid, so exactly one button of each pair is pressed. Any value other
// than 0 counts as ascending or as pole on the left. The handlers below change m_grid first and
// then call this, which keeps the display and the value in step.
void CStartingGridPage::ShowPressed() {
    m_ascend->SetCheck(m_grid.ascending != 0);
    m_descend->SetCheck(m_grid.ascending == 0);
    m_left->SetCheck(m_grid.poleLeft != 0);
    m_right->SetCheck(m_grid.poleLeft == 0);
}

// Clicking the button that is already pressed sets the same value again and restores the pair, so
// a pair cannot end up with both buttons released.
void CStartingGridPage::OnAscendButton() {
    QRV_TRY {
        m_grid.ascending = 1;
        ShowPressed();
    }
    QRV_CATCH("CStartingGridPage::OnAscendButton()")
}

// Descending is stored as 0 in the same field, not in one of its own.
void CStartingGridPage::OnDescendButton() {
    QRV_TRY {
        m_grid.ascending = 0;
        ShowPressed();
    }
    QRV_CATCH("CStartingGridPage::OnDescendButton()")
}

// Touches the pole side alone; the ordering pair is redrawn from its unchanged value.
void CStartingGridPage::OnLeftButton() {
    QRV_TRY {
        m_grid.poleLeft = 1;
        ShowPressed();
    }
    QRV_CATCH("CStartingGridPage::OnLeftButton()")
}

// The right side is the 0 of poleLeft.
void CStartingGridPage::OnRightButton() {
    QRV_TRY {
        m_grid.poleLeft = 0;
        ShowPressed();
    }
    QRV_CATCH("CStartingGridPage::OnRightButton()")
}

// The order and pole side come from m_grid, which the clicks kept up to date. The lists have no
// handlers, so evenRows, oddRows and alphaNumeric in m_grid still hold what was loaded; the
// current choices go along as list indexes instead.
void CStartingGridPage::ApplySettings(CModifyRun& copy) {
    QRV_TRY {
        ApplyGrid(copy, m_grid, m_evenRows->currentIndex(), m_oddRows->currentIndex(),
                  m_startPositions->currentIndex());
    }
    QRV_CATCH("CStartingGridPage::ApplySettings()")
}

// ---- Oval defaults -------------------------------------------------------------------------------

COvalDefaultsPage::COvalDefaultsPage(QWidget* parent) : CSettingsPage(kTemplateId, parent, 262, 221) {
    // Radio buttons with one parent would form a single exclusive set, so two button groups keep
    // method and scheme apart. The check boxes are connected to `clicked`, which Qt emits for the
    // user's clicks but not for setChecked; Show can therefore set them without calling the
    // handlers again. The radio buttons and the time need no handler, as Take reads them.
    QRV_TRY {
        MakeGroup(this, "lgHeader_Oval_Features", Units(0, 0, 260, 40));
        m_oval = Place(new QCheckBox(QStringLiteral("lgButton_Enable_Oval_Features"), this), kIdOval,
                       Units(10, 20, 242, 10));
        MakeGroup(this, "lgLabel_Lineup_Settings", Units(0, 50, 260, 90));
        m_methodLabel = Place(new CQRVStatic(this), kIdMethodLabel, Units(10, 70, 131, 8));
        m_methodLabel->setText(QStringLiteral("lgLabel_Lineup_Method"));
        m_schemeLabel = Place(new CQRVStatic(this), kIdSchemeLabel, Units(145, 70, 110, 8));
        m_schemeLabel->setText(QStringLiteral("lgLabel_Lineup_Scheme"));
        for (CQRVStatic* label : {m_methodLabel, m_schemeLabel})
            label->setAutoFillBackground(false);
        // Texts get the room up to the next column and the time entry: the program's font is wider
        // than the template's.
        m_backToLastLap = Place(new QRadioButton(QStringLiteral("lgLabel_Back_to_Last_Completed_Lap"), this),
                                kIdBackToLastLap, Units(10, 80, 134, 10));
        m_raceUpToYellow = Place(new QRadioButton(QStringLiteral("lgLabel_Race_up_to_Yellow"), this),
                                 kIdRaceUpToYellow, Units(10, 90, 107, 10));
        m_trackOrder = Place(new QRadioButton(QStringLiteral("lgLabel_Current_Track_Order"), this),
                             kIdTrackOrder, Units(145, 80, 109, 10));
        m_currentResult = Place(new QRadioButton(QStringLiteral("lgLabel_Current_Result"), this),
                                kIdCurrentResult, Units(145, 90, 89, 10));
        // Two independent pairs.
        auto* methods = new QButtonGroup(this);
        methods->addButton(m_backToLastLap);
        methods->addButton(m_raceUpToYellow);
        auto* schemes = new QButtonGroup(this);
        schemes->addButton(m_trackOrder);
        schemes->addButton(m_currentResult);
        QLabel* note = MakeLabel(this, "lgLabel_Lineup_Note", Units(10, 110, 243, 20));
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setWordWrap(true);
        MakeGroup(this, "lgLabel_Sand_Bagging", Units(0, 145, 260, 65));
        m_sandbagging = Place(new QCheckBox(QStringLiteral("lgButton_Enable_Sand_Bagging"), this),
                              kIdSandbagging, Units(10, 170, 240, 10));
        MakeLabel(this, "lgLabel_Deduct_From_Qualify_Time:", Units(15, 188, 140, 8));
        m_time = Place(new CQRVTimeCtrl(this), kIdTime, Units(158, 185, 60, 15));
        m_time->setAlignment(Qt::AlignRight);
        connect(m_oval, &QCheckBox::clicked, this, [this] { OnEnableOvalFeaturesCheck(); });
        connect(m_sandbagging, &QCheckBox::clicked, this, [this] { OnEnableSandBaggingCheck(); });
    }
    QRV_CATCH("COvalDefaultsPage::COvalDefaultsPage()")
}

// Reads the settings into m_state, which accepts a null run, and shows them. Without a run it ends
// there, leaving the fonts and the time format as they were.
BOOL COvalDefaultsPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        CRun* run = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
        m_state = COvalDefaults::Read(run);
        Show();
        if (run == nullptr)
            return 1;
        if (CQRVInterface* look = GetInterface()) {
            m_methodLabel->SetCustomFont(&look->GetBoldFont());
            m_schemeLabel->SetCustomFont(&look->GetBoldFont());
        }
        m_time->SetFormat(false, true, true, 3);
        return 1;
    }
    QRV_CATCH("COvalDefaultsPage::OnInitDialog()")
}

// Copies m_state into the controls and overwrites whatever they hold, so entries not yet in
// m_state must be saved with Take first.
void COvalDefaultsPage::Show() {
    m_oval->setChecked(m_state.IsOval());
    // `ticked` is 1 for the first button, 2 for the second and 0 for neither. For 2 the first is
    // cleared and the second ticked.
    auto tick = [](QRadioButton* first, QRadioButton* second, int ticked) {
        // An exclusive group keeps one button ticked; "neither" needs it loosened for a moment.
        QButtonGroup* group = first->group();
        // While the group is exclusive, Qt refuses to untick its checked button, so a change from
        // 1 to 0 would leave the first button ticked.
        group->setExclusive(false);
        first->setChecked(ticked == 1);
        second->setChecked(ticked == 2);
        group->setExclusive(true);
    };
    tick(m_backToLastLap, m_raceUpToYellow, m_state.GetMethod());
    tick(m_trackOrder, m_currentResult, m_state.GetScheme());
    m_sandbagging->setChecked(m_state.IsSandbagging());
    m_time->SetTime(m_state.GetTime());
    // The lineup flag governs both radio pairs, their headings and the sandbagging box. The oval
    // box is not in the list and so remains available to switch the rest on again.
    const bool lineup = m_state.IsLineupEnabled();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_methodLabel, m_schemeLabel, m_backToLastLap, m_raceUpToYellow,
                                         m_trackOrder, m_currentResult, m_sandbagging})
        control->setEnabled(lineup);
    // The time has a rule of its own in m_state and is not tied to the lineup flag here.
    m_time->setEnabled(m_state.IsTimeEnabled());
}

// The counterpart of Show for method, scheme and time, using the same 1, 2 and 0. The two check
// boxes are left out because their click handlers store them.
void COvalDefaultsPage::Take() {
    m_state.SetMethod(m_backToLastLap->isChecked() ? 1 : m_raceUpToYellow->isChecked() ? 2 : 0);
    m_state.SetScheme(m_trackOrder->isChecked() ? 1 : m_currentResult->isChecked() ? 2 : 0);
    m_state.SetTime(m_time->GetTime());
}

// The order matters. Take saves the radio choices and the time, the new tick is then stored, and
// Show redraws everything. Without Take, a method picked just before this click would jump back to
// the older one in m_state.
void COvalDefaultsPage::OnEnableOvalFeaturesCheck() {
    QRV_TRY {
        Take();
        m_state.SetOval(m_oval->isChecked());
        Show();
    }
    QRV_CATCH("COvalDefaultsPage::OnEnableOvalFeaturesCheck()")
}

// Follows the same three steps; Show then enables or disables the time entry as m_state decides.
void COvalDefaultsPage::OnEnableSandBaggingCheck() {
    QRV_TRY {
        Take();
        m_state.SetSandbagging(m_sandbagging->isChecked());
        Show();
    }
    QRV_CATCH("COvalDefaultsPage::OnEnableSandBaggingCheck()")
}

// Take picks up choices made since the last check box click. The oval and sandbagging ticks are in
// m_state already, so Apply has the complete set.
void COvalDefaultsPage::ApplySettings(CModifyRun& copy) {
    QRV_TRY {
        Take();
        m_state.Apply(copy);
    }
    QRV_CATCH("COvalDefaultsPage::ApplySettings()")
}

// ---- Driver ID -----------------------------------------------------------------------------------

CDriverIDPage::CDriverIDPage(QWidget* parent) : CSettingsPage(kTemplateId, parent, 262, 180) {
    // The check box itself holds the state; this page has no separate member for it.
    QRV_TRY {
        MakeGroup(this, "lgLabel_DriverID_Defaults", Units(0, 0, 260, 40));
        m_enable = Place(new QCheckBox(QStringLiteral("lgButton_Enable_DriverID_Features"), this), kIdEnable,
                         Units(10, 20, 242, 10));
    }
    QRV_CATCH("CDriverIDPage::CDriverIDPage()")
}

// Without a client or a default run the box keeps its initial unticked state.
BOOL CDriverIDPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (m_client != nullptr && m_client->GetDefaultRun() != nullptr)
            m_enable->setChecked(ReadDriverID(m_client->GetDefaultRun()));
        return 1;
    }
    QRV_CATCH("CDriverIDPage::OnInitDialog()")
}

// Passes the tick on whether or not it changed, so a page that was never visited hands back the
// value it loaded.
void CDriverIDPage::ApplySettings(CModifyRun& copy) {
    QRV_TRY {
        ApplyDriverID(copy, m_enable->isChecked());
    }
    QRV_CATCH("CDriverIDPage::ApplySettings()")
}
