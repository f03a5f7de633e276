/*
 * Adds a round to a championship, edits an existing round, and edits a single competitor within
 * it. The adding dialog is a face for CNewRoundFlow: it gathers the input of the current page,
 * hands it to the flow and then shows the page the flow has moved to, or closes. The round dialog
 * lists the competitors and opens the competitor editor for adding and changing. Editor and
 * deletion work directly on the shared CRound, so the list is filled again after each of them,
 * while the round's name and date are written on OK. Each dialog needs its Initialize calls before
 * it opens.
 */
#include "console/championship/RoundDialogs.h"

#include <QtGui/QPixmap>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>
#include <ctime>

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipPictures.h"
#include "console/championship/DialogPlacing.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/Round.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "controls/TypedNumber.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

using DialogPlacing::Button;
using DialogPlacing::Label;
using DialogPlacing::Place;
using DialogPlacing::Tr;
using DialogPlacing::Units;

using RoundWizard::CNewRoundFlow;
using RoundWizard::ESource;

// Without a look the widget keeps the font it has.
void Bold(QWidget* widget, CQRVInterface* look) {
    if (look != nullptr && widget != nullptr)
        widget->setFont(look->GetBoldFont().GetFont());
}

// The white header band with title, subtitle and trophy over the dialog's width, a rule below.
void HeaderBand(QWidget* dialog, int widthUnits, CQRVStatic*& title, CQRVStatic*& subtitle,
                const char* titleKey, const char* subtitleKey, int titleId, int subtitleId) {
    // The band is placed first and the other parts after it, since Qt stacks later siblings above
    // earlier ones and the texts would otherwise lie behind it.
    dialogform::PlaceHeaderBand(dialog, Units(0, 0, widthUnits, 40));
    Place(new QFrame(dialog), 0, Units(0, 40, widthUnits, 1))->setFrameShape(QFrame::HLine);
    title = Place(new CQRVStatic(QString::fromLatin1(titleKey), dialog), titleId, Units(10, 10, 191, 9));
    subtitle =
        Place(new CQRVStatic(QString::fromLatin1(subtitleKey), dialog), subtitleId, Units(16, 21, 226, 9));
    // The labels sit on the band, so they must not paint a background of their own over its white.
    for (CQRVStatic* text : {title, subtitle}) {
        text->setAutoFillBackground(false);
        text->setAttribute(Qt::WA_TranslucentBackground);
    }
    // The picture keeps 5 units from the right edge: at a width of 390 it runs from 265 to 385.
    // The trophy is drawn for the pixel size of this rectangle, so it needs no scaling.
    const QRect pictureRect = Units(widthUnits - 125, 5, 120, 30);
    auto* picture = Place(new QLabel(dialog), 0, pictureRect);
    picture->setPixmap(
        QPixmap::fromImage(ChampionshipPicture::Trophy(pictureRect.width(), pictureRect.height())));
}

// Adapter that opens the adding dialog for one launch.
class CLaunchedNewRoundDialog : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        // The flow works on a championship, so a launch without one counts as cancelled and no
        // dialog appears.
        if (launch.championship == nullptr)
            return kIDCANCEL;
        CNewRoundDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, request.services.launcher,
                          launch.championship);
        // Set before exec(), because OnInitDialog uses the event to fill the tree and to choose
        // the entry of the event combo.
        dialog.SetEventID(launch.eventId);
        dialog.SetFileChooser(launch.chooser);
        dialog.SetPrompter(request.services.prompter);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

// Adapter that opens an existing round. Both the round and its championship must be given,
// otherwise the launch counts as cancelled.
class CLaunchedRoundDialog : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        if (launch.championship == nullptr || launch.round == nullptr)
            return kIDCANCEL;
        CRoundDialog dialog;
        dialog.Initialize(request.services.look, request.services.client);
        // The second overload supplies the data, the first one the look and the client. Both are
        // needed before exec().
        dialog.Initialize(launch.round, launch.championship);
        dialog.SetPrompter(request.services.prompter);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Registers two kinds of launch. Each call of a registered function creates a new adapter, so
// launches share no state.
void RegisterRoundDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(championshiplaunch::kNewRound,
                         [] { return std::make_unique<CLaunchedNewRoundDialog>(); });
        factory.Register(championshiplaunch::kRound, [] { return std::make_unique<CLaunchedRoundDialog>(); });
    }
    QRV_CATCH("RegisterRoundDialogs()")
}

// ---- CNewRoundDialog ----------------------------------------------------------------------------

CNewRoundDialog::CNewRoundDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The controls of all pages lie on top of each other in one window, most of them starting at
    // (25, 65), and UpdateControls decides which are seen. A new control therefore also needs its
    // line there, or it shows on every page. The combo's activated signal reports choices of the
    // operator, not index changes made by code. A double click in the tree counts as Next.
    QRV_TRY {
        constexpr int kWidth = 390;
        setWindowTitle(QStringLiteral("lgTitle_New_Event_Result"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidth, 284).size());
        HeaderBand(this, kWidth, m_title, m_subtitle, "lgLabel_Add_Round_General_Page",
                   "lgLabel_Add_Round_General_Page_Special", 22029, 22030);

        m_sources[0] = Place(new QRadioButton(QStringLiteral("lgLabel_Pickup_Result"), this), kIdFromResult,
                             Units(25, 70, 240, 10));
        m_explanations[0] = Label(this, "lgLabel_Pickup_Results_Special", Units(35, 85, 325, 35), 11324);
        m_sources[1] = Place(new QRadioButton(QStringLiteral("lgLabel_Load_Results_From_File"), this),
                             kIdFromFile, Units(25, 140, 240, 10));
        m_explanations[1] =
            Label(this, "lgLabel_Load_Results_From_File_Message", Units(35, 155, 325, 40), 11325);
        m_sources[2] = Place(new QRadioButton(QStringLiteral("lgLabel_Manually_Edit"), this), kIdManually,
                             Units(25, 195, 240, 10));
        for (QLabel* explanation : m_explanations) {
            // The explanations have a fixed height of several text lines, so they wrap and start
            // at the top, close to their radio button.
            explanation->setWordWrap(true);
            explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }

        m_caption = Place(new CQRVStatic(QString(), this), kIdCaption, Units(25, 53, 340, 10));
        m_events = Place(new CQRVComboBox(this), kIdEventCombo, Units(25, 65, 340, 14));
        m_tree = Place(new CRMTreeCtrl(this), kIdTree, Units(25, 82, 340, 153));
        m_file = Place(new QLineEdit(this), kIdFile, Units(25, 65, 230, 14));
        m_browse = Button(this, kIdBrowse, "lgButton_Browse", Units(260, 65, 70, 14));
        m_name = Place(new QLineEdit(this), kIdName, Units(25, 65, 235, 14));
        m_classes = Place(new QTreeWidget(this), kIdClasses, Units(25, 65, 340, 170));
        m_classes->setRootIsDecorated(false);
        m_classes->setColumnCount(2);
        m_classes->setHeaderLabels(
            {QStringLiteral("lgHeader_Class"), QStringLiteral("lgHeader_Competitor_Count")});
        m_classes->header()->resizeSection(0, 250);
        m_classes->header()->resizeSection(1, 150);

        Place(new QFrame(this), 0, Units(0, 255, kWidth, 1))->setFrameShape(QFrame::HLine);
        m_back = Button(this, kIdBack, "lgButton_Wiz_Back", Units(195, 265, 60, 14));
        m_next = Button(this, kIdNext, "lgButton_Wiz_Next", Units(255, 265, 60, 14));
        m_next->setDefault(true);
        m_cancel = Button(this, 2, "lgButton_Cancel", Units(320, 265, 60, 14));

        connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
        connect(m_back, &QPushButton::clicked, this, [this] { OnPreviousButton(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseButton(); });
        connect(m_events, &QComboBox::activated, this, [this] { OnSelchangeEventCombo(); });
        connect(m_tree, &QAbstractItemView::doubleClicked, this, [this] { OnNextButton(); });
    }
    QRV_CATCH("CNewRoundDialog::CNewRoundDialog()")
}

CNewRoundDialog::~CNewRoundDialog() = default;

void CNewRoundDialog::Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher,
                                 CChampionship* championship) {
    // Creates a new flow for the championship. This has to happen before the dialog opens, since
    // UpdateControls, Next, Back and Cancel use m_flow without a null check.
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_launcher = launcher;
        m_championship = championship;
        m_flow = std::make_unique<CNewRoundFlow>(championship);
    }
    QRV_CATCH("CNewRoundDialog::Initialize()")
}

BOOL CNewRoundDialog::OnInitDialog() {
    // The tree gets its client before it is told which event to show. The first source is checked
    // before the first page appears, so Next has a choice to work with even if the operator
    // touches nothing.
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        Bold(m_title, GetInterface());
        for (QRadioButton* source : m_sources)
            Bold(source, GetInterface());
        m_events->Initialize(GetInterface());
        m_classes->setHeaderLabels({Tr("lgHeader_Class"), Tr("lgHeader_Competitor_Count")});
        m_classes->header()->resizeSection(0, 250);
        m_classes->header()->resizeSection(1, 150);
        m_tree->SetRMComm(m_client);
        // The run pictures belong to the event setup; the tree's own strip does as well.
        if (!m_tree->SetTreeImages(11014))
            m_tree->SetTreeImages(10086);
        m_tree->Initialize(false, false, false, true);
        m_tree->Show(true, true);
        m_tree->SetEventID(static_cast<DWORD>(m_eventId), true);
        UpdateEvents();
        m_sources[0]->setChecked(true);
        UpdateControls(RoundWizard::kPageSource);
        return 1;
    }
    QRV_CATCH("CNewRoundDialog::OnInitDialog()")
}

// The enum value is the index, so the enum's order must follow m_sources: result, points file,
// manual entry. CheckedSource relies on the same positions.
QRadioButton* CNewRoundDialog::GetSourceButton(ESource source) const {
    return m_sources[static_cast<std::size_t>(source)];
}

QComboBox* CNewRoundDialog::GetEventCombo() const {
    return m_events;
}

// Manual entry is the fallback: it is returned when neither of the first two buttons is checked,
// without asking the third.
ESource CNewRoundDialog::CheckedSource() const {
    if (m_sources[1]->isChecked())
        return ESource::kPointsFile;
    if (m_sources[0]->isChecked())
        return ESource::kResult;
    return ESource::kManual;
}

void CNewRoundDialog::UpdateEvents() {
    // Each entry carries its event id as item data, which OnSelchangeEventCombo reads back. The
    // indent is two spaces per level, so level 2 gets four. The entry chosen at the start belongs
    // to the top-level event above m_eventId, while the tree itself was given m_eventId. Without a
    // client the combo stays empty.
    QRV_TRY {
        m_events->clear();
        if (m_client == nullptr)
            return;
        const std::vector<RoundWizard::SEvent> events = RoundWizard::ReadEvents(*m_client);
        const std::vector<RoundWizard::SEventItem> items = RoundWizard::EventItems(events, m_locale);
        for (const RoundWizard::SEventItem& item : items) {
            // The combo shows the indent as leading spaces.
            m_events->addItem(QString(item.indent * 2, QLatin1Char(' ')) + ToQString(item.text),
                              QVariant::fromValue(item.data));
        }
        const QSignalBlocker quiet(m_events);
        m_events->setCurrentIndex(
            RoundWizard::FindEventItem(items, RoundWizard::TopLevelEvent(events, m_eventId)));
    }
    QRV_CATCH("CNewRoundDialog::UpdateEvents()")
}

void CNewRoundDialog::OnSelchangeEventCombo() {
    // Entries with the id -1 stand for no event, so choosing one leaves the tree as it was, as
    // does an empty combo.
    QRV_TRY {
        const int index = m_events->currentIndex();
        if (index < 0)
            return;
        const long long id = m_events->itemData(index).toLongLong();
        if (id == -1)
            return;
        m_tree->SetEventID(static_cast<DWORD>(id), true);
    }
    QRV_CATCH("CNewRoundDialog::OnSelchangeEventCombo()")
}

void CNewRoundDialog::UpdateControls(int page) {
    // Visibility follows from the page number alone and not from the page before, so the pages can
    // be entered in any order, forwards or back.
    QRV_TRY {
        const bool classes = page == RoundWizard::kPageClasses;
        m_tree->setVisible(page == RoundWizard::kPageRunOrMerge);
        m_events->setVisible(page == RoundWizard::kPageRunOrMerge);
        m_file->setVisible(page == RoundWizard::kPagePointsFile);
        m_browse->setVisible(page == RoundWizard::kPagePointsFile);
        m_name->setVisible(page == RoundWizard::kPageManual);
        for (QRadioButton* source : m_sources)
            source->setVisible(page == RoundWizard::kPageSource);
        for (QLabel* explanation : m_explanations)
            explanation->setVisible(page == RoundWizard::kPageSource);
        m_caption->setVisible(page != RoundWizard::kPageSource);
        m_classes->setVisible(classes);
        const char* caption = nullptr;
        switch (page) {
            case RoundWizard::kPageRunOrMerge:
                caption = "lgLabel_Select_a_Run_Merge";
                break;
            case RoundWizard::kPagePointsFile:
                caption = "lgLabel_Points_Files";
                break;
            case RoundWizard::kPageManual:
                caption = "lgLabel_Event_Name";
                break;
            // The class list is rebuilt on every arrival, so classes the operator had unticked are
            // ticked again after going back and returning.
            case RoundWizard::kPageClasses:
                caption = "lgLabel_Select_Classes";
                FillClassList();
                break;
            // The source page has no caption: the label is hidden there and keeps its old text.
            default:
                break;
        }
        if (caption != nullptr)
            m_caption->setText(Tr(caption) + QLatin1Char(':'));
        m_back->setEnabled(m_flow->IsBackEnabled());
    }
    QRV_CATCH("CNewRoundDialog::UpdateControls()")
}

void CNewRoundDialog::FillClassList() {
    QRV_TRY {
        m_classes->clear();
        for (const auto& [className, count] : m_flow->GetClassRows()) {
            // Passing the tree as parent appends the row and makes the tree its owner, so there is
            // no separate insert or delete.
            auto* row = new QTreeWidgetItem(m_classes, {ToQString(className), QString::number(count)});
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // A tree item shows a check box once it has a check state, so the flag alone would not
            // be enough. All classes start ticked.
            row->setCheckState(0, Qt::Checked);
            // The class exactly as the round holds it, whatever the display makes of it.
            row->setData(0, Qt::UserRole, QByteArray::fromStdString(className));
        }
    }
    QRV_CATCH("CNewRoundDialog::FillClassList()")
}

// Carries out the flow's answer. Finish closes the dialog as accepted, a page answer shows the
// flow's current page, and any other answer leaves everything as it is, so the operator can
// correct the input.
void CNewRoundDialog::Step(CNewRoundFlow::EStep step) {
    if (step == CNewRoundFlow::EStep::kFinish)
        accept();
    else if (step == CNewRoundFlow::EStep::kPage)
        UpdateControls(m_flow->GetPage());
}

void CNewRoundDialog::OnNextButton() {
    // The source is passed on at every Next, before the flow is asked to move. What is read after
    // that depends on the flow's current page. The three content pages all end in NextWithText,
    // because a record, a file and a typed name are each first turned into the same kind of text.
    QRV_TRY {
        m_flow->SetSource(CheckedSource());
        switch (m_flow->GetPage()) {
            case RoundWizard::kPageSource:
                Step(m_flow->NextFromSource());
                return;
            case RoundWizard::kPageClasses: {
                // Collected in display order. The name comes from the stored bytes and not from
                // the visible text, so it matches the round's class exactly. With nothing ticked
                // the flow gets an empty list and decides what happens.
                std::vector<std::string> checked;
                for (int row = 0; row < m_classes->topLevelItemCount(); ++row) {
                    QTreeWidgetItem* item = m_classes->topLevelItem(row);
                    if (item->checkState(0) == Qt::Checked)
                        checked.push_back(item->data(0, Qt::UserRole).toByteArray().toStdString());
                }
                Step(m_flow->NextWithClasses(checked));
                return;
            }
            case RoundWizard::kPageRunOrMerge: {
                const DWORD run = m_tree->GetSelectedRun();
                // A selected run goes before a selected merge.
                const DWORD id = run != QRV_NO_ID ? run : m_tree->GetSelectedMerge();
                // DWORD is unsigned, so a plain cast could not produce the negative number that
                // marks a missing record. The marker is translated to -1 by hand.
                const long long record = id == QRV_NO_ID ? -1 : static_cast<long long>(id);
                // The text can be missing, and the flow is then given the empty optional. The
                // question below appears when there is a text, a client, a record without assigned
                // points and nothing but zeros in the text. Answering No returns before the flow
                // is touched, so the page and the selection stay.
                const std::optional<std::string> text = RoundWizard::ResultText(record, m_launcher);
                // The round would keep these zeros when points are assigned later.
                if (text && m_client != nullptr && !RoundWizard::HasPointsAssigned(*m_client, record) &&
                    RoundWizard::HoldsOnlyZeroPoints(*text) &&
                    !Prompter().AskYesNo(
                        CProgramContext::Translate("lgTitle_No_Points_Assigned"),
                        CProgramContext::Translate("lgMsgGeneral_Round_Without_Points",
                                                   RoundWizard::RecordName(*m_client, record)),
                        true))
                    return;
                // The current time goes along with the text, as on the other two content pages.
                Step(m_flow->NextWithText(text, std::time(nullptr)));
                return;
            }
            case RoundWizard::kPagePointsFile:
                // The file is read at this point and not when it is picked, so a path typed by
                // hand works like one from the Browse button.
                Step(m_flow->NextWithText(RoundWizard::PointsFileText(m_file->text().toStdString()),
                                          std::time(nullptr)));
                return;
            // The manual page is handled here: a round text is made from nothing more than the
            // typed name.
            default:
                Step(m_flow->NextWithText(RoundWizard::ManualRoundText(FromQString(m_name->text())),
                                          std::time(nullptr)));
                return;
        }
    }
    QRV_CATCH("CNewRoundDialog::OnNextButton()")
}

// Uses the prompter that was set, or the program's message boxes if there is none. A set prompter
// must outlive the dialog, because just the pointer is kept.
CLauncherPrompter& CNewRoundDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

void CNewRoundDialog::OnPreviousButton() {
    // The radio buttons are merely hidden on later pages and still hold the choice, so the source
    // can be read from them on any page. The controls follow after Back(), since the flow decides
    // which page comes before.
    QRV_TRY {
        m_flow->SetSource(CheckedSource());
        m_flow->Back();
        UpdateControls(m_flow->GetPage());
    }
    QRV_CATCH("CNewRoundDialog::OnPreviousButton()")
}

void CNewRoundDialog::OnBrowseButton() {
    // Cancelling the chooser leaves the field as it was. The chosen file is not opened here; that
    // happens on Next.
    QRV_TRY {
        CFileChoice choice;
        choice.open = true;
        choice.title = CProgramContext::Translate("lgTitle_Select_Points_File");
        choice.filter = "Tarvex 2 Points File |*.xml; *.xml||";
        choice.defaultExtension = "xml";
        CFileChooser* chooser = m_chooser != nullptr ? m_chooser : &CFileDialogChooser::GetProgramChooser();
        std::filesystem::path chosen;
        if (chooser->Choose(choice, chosen))
            m_file->setText(QString::fromStdString(chosen.string()));
    }
    QRV_CATCH("CNewRoundDialog::OnBrowseButton()")
}

void CNewRoundDialog::OnCancel() {
    // The flow is told first, then the window closes. The base class's reject() is named
    // explicitly because this class's own reject() calls OnCancel, and a plain call would go round
    // without end.
    QRV_TRY {
        m_flow->Cancel();
        QDialog::reject();
    }
    QRV_CATCH("CNewRoundDialog::OnCancel()")
}

// Qt sends the Escape key and the window's close button through reject(), so this makes them
// cancel the flow just as the Cancel button does.
void CNewRoundDialog::reject() {
    OnCancel();
}

// ---- CEditResultDialog --------------------------------------------------------------------------

CEditResultDialog::CEditResultDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The dialog has a fixed set of result rows, made here whatever the round contains;
    // FillResults later hides those without a result. The class box accepts typed text, and
    // NoInsert keeps such text from being added to its choices. WatchStorableTexts is given the
    // whole dialog and therefore comes last, when the fields exist.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Edit_Competitor_Result"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 335, 186).size());
        m_title = Label(this, "lgLabel_Edit_Points", Units(10, 10, 180, 9), 11394);
        m_boldLabels.push_back(Label(this, "lgLabel_Competitor", Units(10, 45, 61, 9), 11362));
        Label(this, "lgHeader_Number:", Units(10, 63, 60, 8));
        m_number = Place(new QLineEdit(this), kIdNumber, Units(75, 60, 40, 14));
        Label(this, "lgLabel_Class:", Units(10, 81, 60, 8));
        m_class = Place(new QComboBox(this), kIdClass, Units(75, 78, 100, 14));
        m_class->setEditable(true);
        m_class->setInsertPolicy(QComboBox::NoInsert);
        Label(this, "lgLabel_First_Name:", Units(10, 97, 60, 8));
        m_firstName = Place(new QLineEdit(this), kIdFirstName, Units(75, 95, 100, 14));
        Label(this, "lgLabel_Last_Name:", Units(10, 114, 60, 8));
        m_lastName = Place(new QLineEdit(this), kIdLastName, Units(75, 111, 100, 14));
        m_boldLabels.push_back(Label(this, "lgLabel_Result", Units(185, 45, 70, 9), 11363));
        m_boldLabels.push_back(Label(this, "lgLabel_Points", Units(258, 45, 32, 9), 11348));
        m_boldLabels.push_back(Label(this, "lgHeader_Pos", Units(291, 45, 36, 9), 11355));
        constexpr int kLabelRows[RoundEditing::kEditorRows] = {63, 78, 93, 109, 123, 138};
        constexpr int kBoxRows[RoundEditing::kEditorRows] = {60, 75, 90, 105, 120, 135};
        for (int row = 0; row < RoundEditing::kEditorRows; ++row) {
            // The ids are counted up from three bases, so row 2 has 11351 for the label, 11344 for
            // the points and 11358 for the position. The bases are close together: a seventh row's
            // points field would get 11348, which the points heading already uses.
            const auto slot = static_cast<std::size_t>(row);
            m_labels[slot] = Place(new QLabel(QStringLiteral("Points %1").arg(row + 1), this), 11349 + row,
                                   Units(185, kLabelRows[row], 70, 8));
            m_points[slot] = Place(new QLineEdit(this), 11342 + row, Units(260, kBoxRows[row], 28, 14));
            m_positions[slot] = Place(new QLineEdit(this), 11356 + row, Units(291, kBoxRows[row], 28, 14));
        }
        Place(new QFrame(this), 0, Units(0, 157, 335, 1))->setFrameShape(QFrame::HLine);
        m_previous = Button(this, kIdPrevious, "lgButton_Previous", Units(10, 165, 55, 14));
        m_next = Button(this, kIdNext, "lgButton_Next", Units(70, 165, 55, 14));
        m_next->setDefault(true);
        m_ok = Button(this, 1, "lgButton_OK", Units(210, 165, 55, 14));
        QPushButton* cancel = Button(this, 2, "lgButton_Cancel", Units(270, 165, 55, 14));
        connect(m_previous, &QPushButton::clicked, this, [this] { OnPreviousButton(); });
        connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CEditResultDialog::CEditResultDialog()")
}

CEditResultDialog::~CEditResultDialog() = default;

// Sets the look and the client, from which the class choices are read. The other overload sets the
// data.
void CEditResultDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

// A null competitor is what CRoundDialog passes when one is to be added. Round and competitor stay
// with the caller.
void CEditResultDialog::Initialize(CRound* round, CCompetitor* competitor) {
    m_round = round;
    m_competitor = competitor;
}

BOOL CEditResultDialog::OnInitDialog() {
    // The class box is filled before the competitor is shown, because clearing and filling an
    // editable box changes its text and would overwrite the competitor's class.
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        FillClassCombo();
        for (QLabel* label : m_boldLabels)
            Bold(label, GetInterface());
        UpdateCompetitor();
        FillResults();
        return 1;
    }
    QRV_CATCH("CEditResultDialog::OnInitDialog()")
}

void CEditResultDialog::FillClassCombo() {
    // Old choices are cleared even without a client. The box is then empty, but a class can still
    // be typed.
    QRV_TRY {
        m_class->clear();
        if (m_client == nullptr)
            return;
        for (const std::string& className : RoundEditing::ClassChoices(*m_client))
            m_class->addItem(ToQString(className));
    }
    QRV_CATCH("CEditResultDialog::FillClassCombo()")
}

void CEditResultDialog::FillResults() {
    QRV_TRY {
        for (int row = 0; row < RoundEditing::kEditorRows; ++row) {
            const auto slot = static_cast<std::size_t>(row);
            // The result is null past the round's last one, and its row is hidden. A round with
            // two results shows rows 0 and 1. ApplyCompetitor later uses this hidden state to tell
            // which points fields count.
            const CResult* result = m_round != nullptr ? m_round->ResultGetAt(row) : nullptr;
            m_labels[slot]->setVisible(result != nullptr);
            m_points[slot]->setVisible(result != nullptr);
            m_positions[slot]->setVisible(result != nullptr);
            if (result != nullptr)
                m_labels[slot]->setText(ToQString(result->name));
        }
    }
    QRV_CATCH("CEditResultDialog::FillResults()")
}

void CEditResultDialog::UpdateCompetitor() {
    // Fills the fields from the competitor, and the same form says whether there is a neighbour in
    // each direction, so the Previous and Next buttons follow from it. The point and position
    // fields of hidden rows are filled as well.
    QRV_TRY {
        if (m_round == nullptr)
            return;
        const RoundEditing::SForm form = RoundEditing::ReadCompetitor(*m_round, m_competitor);
        m_number->setText(ToQString(form.no));
        m_firstName->setText(ToQString(form.firstName));
        m_lastName->setText(ToQString(form.lastName));
        m_class->setEditText(ToQString(form.className));
        for (std::size_t row = 0; row < form.points.size(); ++row) {
            m_points[row]->setText(ToQString(form.points[row]));
            m_positions[row]->setText(ToQString(form.positions[row]));
        }
        m_next->setEnabled(form.next);
        m_previous->setEnabled(form.previous);
    }
    QRV_CATCH("CEditResultDialog::UpdateCompetitor()")
}

// The reverse of UpdateCompetitor: it takes the texts as typed, hidden rows included, and converts
// or checks nothing. The number check is in ApplyCompetitor.
RoundEditing::SForm CEditResultDialog::ReadForm() const {
    RoundEditing::SForm form;
    form.no = FromQString(m_number->text());
    form.firstName = FromQString(m_firstName->text());
    form.lastName = FromQString(m_lastName->text());
    form.className = FromQString(m_class->currentText());
    for (std::size_t row = 0; row < form.points.size(); ++row) {
        form.points[row] = FromQString(m_points[row]->text());
        form.positions[row] = FromQString(m_positions[row]->text());
    }
    return form;
}

bool CEditResultDialog::ApplyCompetitor() {
    // Checks all the points fields first and writes afterwards, so a refused number leaves the
    // competitor entirely unchanged. False means the operator has to correct something and the
    // caller must stay where it is. Without a round there is nothing to write, which counts as
    // success.
    QRV_TRY {
        if (m_round == nullptr)
            return true;
        const RoundEditing::SForm form = ReadForm();
        for (std::size_t row = 0; row < form.points.size(); ++row) {
            double points = 0;
            const std::string& typed = form.points[row];
            // Hidden rows and fields of blanks and tabs pass unchecked; anything else must read as
            // a number. isHidden() is asked because isVisible() would also be false for a shown
            // row while the dialog itself is not on screen.
            if (m_points[row]->isHidden() || typed.find_first_not_of(" \t") == std::string::npos ||
                TypedToDouble(typed, points))
                continue;
            CMessageBoxPrompter::GetProgramPrompter().Tell(
                CProgramContext::Translate("lgTitle_Edit_Competitor_Result"),
                TypedNumberRefusal("lgLabel_Points", typed));
            // Puts the operator in the refused field with its text selected, so typing replaces
            // it. The first refused field ends the check.
            m_points[row]->setFocus();
            m_points[row]->selectAll();
            return false;
        }
        RoundEditing::ApplyCompetitor(*m_round, m_competitor, form);
        return true;
    }
    QRV_CATCH("CEditResultDialog::ApplyCompetitor()")
}

// Moving to a neighbour stores the current competitor first, so the Cancel button does not take
// back what was changed before a move.
void CEditResultDialog::Step(CCompetitor* to) {
    // No neighbour in that direction: nothing is stored and the form stays.
    if (to == nullptr)
        return;
    if (!ApplyCompetitor())
        return;
    // Changed after a successful store, because ApplyCompetitor writes the fields to m_competitor
    // and would otherwise hit the neighbour.
    m_competitor = to;
    UpdateCompetitor();
}

void CEditResultDialog::OnPreviousButton() {
    // A competitor being added is still null here and has no neighbours to move to. The same holds
    // for Next.
    QRV_TRY {
        if (m_round != nullptr && m_competitor != nullptr)
            Step(m_round->CompetitorGetPrev(m_competitor));
    }
    QRV_CATCH("CEditResultDialog::OnPreviousButton()")
}

void CEditResultDialog::OnNextButton() {
    QRV_TRY {
        if (m_round != nullptr && m_competitor != nullptr)
            Step(m_round->CompetitorGetNext(m_competitor));
    }
    QRV_CATCH("CEditResultDialog::OnNextButton()")
}

void CEditResultDialog::OnOK() {
    // Both checks come before accept(), and either can keep the dialog open. The texts are
    // confirmed before the competitor is written, so declining there stores nothing.
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        if (!ApplyCompetitor())
            return;
        accept();
    }
    QRV_CATCH("CEditResultDialog::OnOK()")
}

// ---- CRoundDialog -------------------------------------------------------------------------------

CRoundDialog::CRoundDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The header's title and subtitle pass through locals because HeaderBand returns them by
    // reference; the subtitle is not needed later. The task panel fills the space left of the
    // list, from the top of the list's title to the list's lower edge, with a gap of 10 units. The
    // selection signal is connected after setModel(), since that call gives the view a new
    // selection model and an earlier connection would stay with the old one.
    QRV_TRY {
        constexpr int kWidth = 461;
        setWindowTitle(QStringLiteral("lgLabel_Event_Result"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidth, 342).size());
        CQRVStatic* subtitle = nullptr;
        CQRVStatic* title = nullptr;
        HeaderBand(this, kWidth, title, subtitle, "lgLabel_Event_Results_Info",
                   "lgLabel_Event_Results_Info_Special", 11334, 11335);
        m_title = title;
        Place(new QGroupBox(QStringLiteral("lgLabel_General"), this), 0, Units(10, 48, 440, 52));
        Label(this, "lgLabel_Event_Name:", Units(20, 63, 75, 8));
        m_name = Place(new QLineEdit(this), kIdName, Units(100, 60, 180, 14));
        Label(this, "lgLabel_Date:", Units(20, 82, 75, 8));
        m_date = Place(new QLineEdit(this), kIdDate, Units(100, 79, 60, 14));
        m_listTitle = Label(this, "lgLabel_Event_Result", Units(130, 113, 320, 10), 11363);
        m_list = Place(new CQRVListCtrl(this), kIdList, Units(130, 125, 320, 170));
        m_model = new QStandardItemModel(0, 0, m_list);
        m_list->setModel(m_model);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_importNote = Label(this, "", Units(130, 299, 320, 9), kIdImportNote);
        m_importNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(new QFrame(this), 0, Units(0, 316, kWidth, 1))->setFrameShape(QFrame::HLine);
        m_ok = Button(this, 1, "lgButton_OK", Units(325, 323, 60, 14));
        m_ok->setDefault(true);
        QPushButton* cancel = Button(this, 2, "lgButton_Cancel", Units(390, 323, 60, 14));
        const QRect top = Units(130, 113, 320, 10);
        const QRect list = Units(130, 125, 320, 170);
        m_tasks = Place(new CQRVTasksControl(this), kIdTasks,
                        QRect(QPoint(Units(10, 0, 0, 0).left(), top.top()),
                              QPoint(top.left() - Units(10, 0, 0, 0).left(), list.bottom())));
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) { OnCommand(command); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { OnItemchangedResultList(); });
        connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnDblclkResultList(); });
    }
    QRV_CATCH("CRoundDialog::CRoundDialog()")
}

CRoundDialog::~CRoundDialog() = default;

// Sets the look and the client, which are also passed on to each competitor editor.
void CRoundDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

// The round is edited in place and not copied, so the caller's object shows competitor changes
// while the dialog is still open.
void CRoundDialog::Initialize(CRound* round, CChampionship* championship) {
    m_round = round;
    m_championship = championship;
}

BOOL CRoundDialog::OnInitDialog() {
    // The tasks are added before the list is filled, because filling ends by enabling or disabling
    // them. Their order matters as well: OnItemchangedResultList addresses Edit and Delete as
    // items 1 and 2 of the group.
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        Bold(m_title, GetInterface());
        Bold(m_listTitle, GetInterface());
        m_tasks->SetQRVInterface(GetInterface());
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->SetBkColor(RGB(255, 255, 255));
        m_taskGroup = m_tasks->AddGroup(Tr("lgLabel_Competitor_Tasks"));
        m_tasks->AddItem(m_taskGroup, Tr("lgLabel_Add_a_Competitor"), kCommandAdd, -1, 0, 1);
        m_tasks->AddItem(m_taskGroup, Tr("lgLabel_Edit_a_Competitor"), kCommandEdit, -1, 0, 1);
        m_tasks->AddItem(m_taskGroup, Tr("lgLabel_Delete_a_Competitor"), kCommandDelete, -1, 0, 1);
        m_tasks->WidenDialogToTexts(*this);
        if (m_round != nullptr) {
            m_name->setText(ToQString(m_round->name));
            m_date->setText(ToQString(m_round->date));
            // The stored moment ends with the line feed of its form.
            std::string imported = m_round->importdate;
            // Removes any number of line ends, so "\r\n" goes completely. The empty test has to
            // come first, since back() on an empty string is undefined.
            while (!imported.empty() && (imported.back() == '\n' || imported.back() == '\r'))
                imported.pop_back();
            m_importNote->setText(
                ToQString(CProgramContext::Translate("lgLabel_This_Result_was_added") + ": " + imported));
        }
        FillResultList();
        return 1;
    }
    QRV_CATCH("CRoundDialog::OnInitDialog()")
}

void CRoundDialog::FillResultList() {
    // clear() removes the columns along with the rows, so headers and widths are set again on each
    // call. The first five columns have their own widths and the result columns after them share
    // one. Resetting the model empties the selection without a signal, so the task states are
    // updated by hand at the end.
    QRV_TRY {
        m_model->clear();
        m_rowCompetitors.clear();
        if (m_round == nullptr)
            return;
        QStringList headers;
        for (const char* key : RoundEditing::kFixedColumns)
            headers << Tr(key);
        for (const std::string& name : RoundEditing::ResultColumns(*m_round))
            headers << ToQString(name);
        m_model->setColumnCount(static_cast<int>(headers.size()));
        m_model->setHorizontalHeaderLabels(headers);
        // A result column shows points such as "12.5" in full.
        constexpr int kWidths[] = {25, 40, 100, 100, 100};
        constexpr int kResultWidth = 45;
        for (int column = 0; column < static_cast<int>(headers.size()); ++column)
            m_list->header()->resizeSection(column, column < 5 ? kWidths[column] : kResultWidth);
        for (const RoundEditing::SListRow& row : RoundEditing::ListRows(*m_round)) {
            QList<QStandardItem*> items;
            for (const std::string& cell : row.cells)
                items << new QStandardItem(ToQString(cell));
            m_model->appendRow(items);
            // Added in the same pass as the visible row, so a row number is valid for both the
            // model and this vector. GetSelectedCompetitor depends on that; sorting the model
            // alone would break it.
            m_rowCompetitors.push_back(row.competitor);
        }
        OnItemchangedResultList();
    }
    QRV_CATCH("CRoundDialog::FillResultList()")
}

// Turns the selected row into its competitor, or null if nothing is selected. The pointer belongs
// to the round and must not be used after that competitor has been deleted.
CCompetitor* CRoundDialog::GetSelectedCompetitor() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    const auto row = static_cast<std::size_t>(rows.front().row());
    return row < m_rowCompetitors.size() ? m_rowCompetitors[row] : nullptr;
}

// The old selection goes first, so a row outside the list, such as -1, leaves nothing selected.
void CRoundDialog::SelectRow(int row) {
    m_list->selectionModel()->clearSelection();
    if (row >= 0 && row < m_model->rowCount())
        m_list->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CRoundDialog::OnItemchangedResultList() {
    // Runs on each change of selection and after each refill. Until the task group exists its
    // index is negative and there is nothing to update. Add stays available, since it needs no
    // selected competitor.
    QRV_TRY {
        if (m_taskGroup < 0)
            return;
        const int selected = GetSelectedCompetitor() != nullptr ? 1 : 0;
        m_tasks->EnableItem(m_taskGroup, 1, selected);
        m_tasks->EnableItem(m_taskGroup, 2, selected);
    }
    QRV_CATCH("CRoundDialog::OnItemchangedResultList()")
}

// Commands come from the task panel with the ids given in OnInitDialog; unknown ones are ignored.
void CRoundDialog::OnCommand(DWORD command) {
    switch (command) {
        case kCommandAdd:
            OnAddCompetitor();
            break;
        case kCommandEdit:
            OnEditCompetitor();
            break;
        case kCommandDelete:
            OnDeleteCompetitor();
            break;
        default:
            break;
    }
}

void CRoundDialog::OpenEditor(CCompetitor* competitor) {
    // The list is refilled however the editor was closed, because moving with Previous or Next has
    // already written to the round even if Cancel follows. The editor is a local object, so a
    // replacement m_runEditor must be finished with it on return.
    QRV_TRY {
        CEditResultDialog editor(this);
        editor.Initialize(GetInterface(), m_client);
        editor.Initialize(m_round, competitor);
        if (m_runEditor)
            m_runEditor(editor);
        else
            editor.exec();
        FillResultList();
    }
    QRV_CATCH("CRoundDialog::OpenEditor()")
}

void CRoundDialog::OnAddCompetitor() {
    // The null competitor tells the editor that there is no existing one to show.
    QRV_TRY {
        OpenEditor(nullptr);
    }
    QRV_CATCH("CRoundDialog::OnAddCompetitor()")
}

void CRoundDialog::OnEditCompetitor() {
    // The task is disabled without a selection, but the test is still needed because a null would
    // open the editor for adding.
    QRV_TRY {
        if (CCompetitor* selected = GetSelectedCompetitor())
            OpenEditor(selected);
    }
    QRV_CATCH("CRoundDialog::OnEditCompetitor()")
}

void CRoundDialog::OnDblclkResultList() {
    QRV_TRY {
        OpenEditor(GetSelectedCompetitor());
    }
    QRV_CATCH("CRoundDialog::OnDblclkResultList()")
}

void CRoundDialog::OnDeleteCompetitor() {
    // Deletion takes effect on the round at once, after the operator has agreed. The refill must
    // follow directly, because m_rowCompetitors still holds the pointer of the deleted competitor.
    QRV_TRY {
        CCompetitor* selected = GetSelectedCompetitor();
        if (selected == nullptr || m_round == nullptr)
            return;
        CLauncherPrompter* prompter =
            m_prompter != nullptr ? m_prompter : &CMessageBoxPrompter::GetProgramPrompter();
        if (!prompter->AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Competitor_Delete"),
                                CProgramContext::Translate("lgMsgGeneral_Delete_the_selected_competitors"),
                                false))
            return;
        m_round->CompetitorDelete(selected);
        FillResultList();
    }
    QRV_CATCH("CRoundDialog::OnDeleteCompetitor()")
}

void CRoundDialog::OnOK() {
    // Name and date are copied to the round here and nowhere else in this dialog, so Cancel leaves
    // these two untouched. The date is stored as typed.
    QRV_TRY {
        if (m_round != nullptr) {
            m_round->name = FromQString(m_name->text());
            m_round->date = FromQString(m_date->text());
        }
        accept();
    }
    QRV_CATCH("CRoundDialog::OnOK()")
}
