/*
 * Runs the print dialog from the printer list to the handing over of the print job. Initialize
 * must come first, as it stores the client, parameters and caller's list from which OnInitDialog
 * decides whether the report choices are shown or a given template is used. OnInitDialog then asks
 * for two folder listings, and OK and Preview stay disabled until both have answered or a timer
 * runs out. Both buttons go through PrintTemplate, which reads the widgets, lets
 * PrintRequestBuilder build the request and passes the job to the preview object. Closing clears
 * the template name and parameters, so another use needs Initialize again.
 */
#include "console/print/output/PrintTemplateDialog.h"

#include <QtGui/QPageSize>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include "client/EventPath.h"
#include "client/FileServices.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/print/layout/Paper.h"
#include "console/print/output/PrintPreview.h"
#include "console/print/output/PrintRequestBuilder.h"
#include "controls/DialogForm.h"
#include "controls/FileFolder.h"
#include "controls/PrintFileProposal.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// The first five values index the heading and column arrays in the constructor, and its loop runs
// from the first to kDriverReports. A new section needs an entry in both arrays, and kHidden must
// stay outside that range.
constexpr int kRaceResults = 0;
constexpr int kQualifyResults = 1;
constexpr int kLapsOfCompetitor = 2;
constexpr int kPassings = 3;
constexpr int kDriverReports = 4;
constexpr int kHidden = 5;

// Which section of the dialog each choice stands in.
int SectionOf(int id) {
    switch (id) {
        case 12124:
        case 12125:
        case 12119:
        case 12120:
            return kRaceResults;
        case 12122:
        case 12123:
        case 12121:
            return kQualifyResults;
        case 12117:
        case 12118:
            return kLapsOfCompetitor;
        case 12115:
        case 12116:
            return kPassings;
        case 12126:
        case 12127:
            return kDriverReports;
        // The two customized choices end up here, so the section loop makes no button for them;
        // they get a row of their own.
        default:
            return kHidden;
    }
}

std::string StateText(QPrinter::PrinterState state) {
    switch (state) {
        case QPrinter::Idle:
            return "Idle";
        case QPrinter::Active:
            return "Printing";
        case QPrinter::Aborted:
            return "Aborted";
        case QPrinter::Error:
            return "Error";
    }
    // Reached only for a value outside the four enumerators; the status line then stays blank.
    return {};
}

}  // namespace

// Builds the widgets and connections once; nothing here needs the client, the look or the
// printers. The widgets have a Qt parent that deletes them, so the members are plain pointers. The
// texts are language keys. The driver heading stays null until the section loop below creates it.
CPrintTemplateDialog::CPrintTemplateDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_title(new QLabel("lgLabel_Print_Template", this)),
      m_printerList(new QComboBox(this)),
      m_properties(new CQRVButton("lgButton_Properties", this)),
      m_status(new QLabel(this)),
      m_type(new QLabel(this)),
      m_where(new QLabel(this)),
      m_comment(new QLabel(this)),
      m_choices(new QGroupBox("lgLabel_Select_a_Template", this)),
      m_driverSection(nullptr),
      m_selection(new QRadioButton("lgButton_Selection", this)),
      m_all(new QRadioButton("lgButton_All", this)),
      m_portrait(new QRadioButton("lgLabel_Portrait", this)),
      m_landscape(new QRadioButton("lgLabel_Landscape", this)),
      m_sortByClass(new QCheckBox("lgButton_Sort_results_by_Class", this)),
      m_blackHeader(new QCheckBox("lgButton_Use_BlackHeader", this)),
      m_copies(new QSpinBox(this)),
      m_currentColumns(new QCheckBox("lgLabel_UseCurrentColumns", this)),
      m_preview(new CQRVButton("lgButton_Preview", this)),
      m_ok(new CQRVButton("lgButton_OK", this)),
      m_cancel(new CQRVButton("lgButton_Cancel", this)) {
    setWindowTitle("lgTitle_Print");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);

    // The white band with the picture, the title and its subtitle.
    QFrame* band = dialogform::MakeHeaderBand(this);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(6, 4, 6, 4);
    auto* picture = new QLabel(band);
    picture->setPixmap(QPixmap(":/PNG/12087.png"));
    bandLayout->addWidget(picture);
    auto* titles = new QVBoxLayout();
    m_title->setParent(band);
    titles->addWidget(m_title);
    auto* subtitle = new QLabel("lgLabel_Print_Template_Special", band);
    subtitle->setContentsMargins(12, 0, 0, 0);
    titles->addWidget(subtitle);
    bandLayout->addLayout(titles, 1);
    layout->addWidget(band);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(10, 4, 10, 0);
    layout->addLayout(body, 1);

    auto* printerGroup = new QGroupBox("lgLabel_Select_a_Printer", this);
    auto* printerGrid = new QGridLayout(printerGroup);
    printerGrid->addWidget(new QLabel("lgLabel_Name:", printerGroup), 0, 0);
    printerGrid->addWidget(m_printerList, 0, 1, 1, 3);
    printerGrid->addWidget(m_properties, 0, 4);
    printerGrid->addWidget(new QLabel("lgLabel_Status:", printerGroup), 1, 0);
    printerGrid->addWidget(m_status, 1, 1);
    printerGrid->addWidget(new QLabel("lgLabel_Type:", printerGroup), 1, 2);
    printerGrid->addWidget(m_type, 1, 3, 1, 2);
    printerGrid->addWidget(new QLabel("lgLabel_Where:", printerGroup), 2, 0);
    printerGrid->addWidget(m_where, 2, 1);
    printerGrid->addWidget(new QLabel("lgLabel_Comment:", printerGroup), 2, 2);
    printerGrid->addWidget(m_comment, 2, 3, 1, 2);
    printerGrid->setColumnStretch(1, 1);
    printerGrid->setColumnStretch(3, 1);
    m_printerList->setMinimumWidth(300);
    body->addWidget(printerGroup);

    // The report choices: race and qualifying results on the left, laps, passings and the
    // driver reports on the right, the customized print-outs under both.
    auto* choiceGrid = new QGridLayout(m_choices);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    const char* sectionKeys[] = {"lgLabel_Race_Results", "lgLabel_Qualify_Results",
                                 "lgLabel_Laps_of_Competitor", "lgLabel_Passings",
                                 "lgLabel_DriverID_Reports"};
    // Indexed by section: results of races and qualifying go left, the other three right.
    std::vector<QVBoxLayout*> columns = {left, left, right, right, right};
    for (int section = kRaceResults; section <= kDriverReports; ++section) {
        auto* heading = new QLabel(sectionKeys[section], m_choices);
        // The first heading of each column stands at the top and gets no space above it.
        if (section != kRaceResults && section != kLapsOfCompetitor)
            columns[section]->addSpacing(8);
        columns[section]->addWidget(heading);
        // The driver heading is kept apart from the others because ShowRadioButtons shows it on a
        // further condition, that the client identifies drivers.
        if (section == kDriverReports)
            m_driverSection = heading;
        else
            m_sections.push_back(heading);
        // The whole table is scanned for each section, so the buttons keep the table's order
        // within it. A choice added to the table also needs a case in SectionOf, or it gets no
        // button here.
        for (const PrintRequestBuilder::SChoice& choice : PrintRequestBuilder::Choices()) {
            if (SectionOf(choice.id) != section)
                continue;
            // Having the group box as common parent is what makes the buttons exclude one another
            // across both columns and the customized row.
            auto* button = new QRadioButton(choice.key, m_choices);
            button->setContentsMargins(0, 0, 0, 0);
            m_choiceButtons[choice.id] = button;
            columns[section]->addWidget(button);
        }
    }
    left->addStretch(1);
    right->addStretch(1);
    choiceGrid->addLayout(left, 0, 0);
    choiceGrid->addLayout(right, 0, 1);
    auto* customized = new QHBoxLayout();
    for (int id : {12362, 12363}) {
        // Used without a null test, so both ids must stay in the table of choices.
        const PrintRequestBuilder::SChoice* choice = PrintRequestBuilder::FindChoice(id);
        auto* button = new QRadioButton(choice->key, m_choices);
        // Hidden until OnFileGetDirectory finds the matching file in one of the two folders.
        button->hide();
        m_choiceButtons[id] = button;
        customized->addWidget(button);
    }
    choiceGrid->addLayout(customized, 1, 0, 1, 2);
    body->addWidget(m_choices);
    for (auto& [id, button] : m_choiceButtons) {
        const int choice = id;
        // The signal also comes from the button that loses its mark; only the one gaining it may
        // set the template. It comes for setChecked in code as well as for a click.
        connect(button, &QRadioButton::toggled, this, [this, choice](bool on) {
            if (on)
                OnChoice(choice);
        });
    }

    auto* options = new QGroupBox("lgLabel_Options", this);
    auto* optionGrid = new QGridLayout(options);
    optionGrid->addWidget(m_selection, 0, 0);
    optionGrid->addWidget(m_all, 1, 0);
    // Portrait and Landscape share their cells with Selection and All. Only one pair may be
    // visible at a time, and OnInitDialog swaps them for a merge.
    optionGrid->addWidget(m_portrait, 0, 0);
    optionGrid->addWidget(m_landscape, 1, 0);
    m_portrait->hide();
    m_landscape->hide();
    optionGrid->addWidget(m_sortByClass, 2, 0);
    optionGrid->addWidget(m_blackHeader, 3, 0);
    auto* copiesRow = new QHBoxLayout();
    copiesRow->addWidget(new QLabel("lgLabel_Number_of_Copies:", options));
    // The upper end equals the limit in PrintRequestBuilder::ParseCopies; a wider range here would
    // let the operator enter numbers that Build refuses.
    m_copies->setRange(0, 99);
    m_copies->setValue(1);
    m_copies->setMinimumWidth(60);
    copiesRow->addWidget(m_copies);
    copiesRow->addStretch(1);
    optionGrid->addLayout(copiesRow, 0, 1, 2, 1);
    optionGrid->addWidget(m_currentColumns, 3, 1);
    optionGrid->setColumnStretch(1, 1);
    body->addWidget(options);
    // Portrait and Landscape form a group of their own, All and Selection another.
    auto* allOrSelection = new QButtonGroup(this);
    // The four buttons have the same parent, so without explicit groups choosing Landscape would
    // take the mark from All or Selection.
    allOrSelection->addButton(m_selection);
    allOrSelection->addButton(m_all);
    auto* orientation = new QButtonGroup(this);
    orientation->addButton(m_portrait);
    orientation->addButton(m_landscape);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(10, 6, 10, 0);
    m_preview->setMinimumWidth(140);
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    for (CQRVButton* button : {m_ok, m_cancel}) {
        button->setMinimumWidth(90);
        buttons->addWidget(button);
    }
    m_ok->setDefault(true);
    layout->addLayout(buttons);

    // Refilling the list in OnInitDialog fires this too, with -1 when a filled list is cleared, so
    // the handler has to accept an index that has no printer.
    connect(m_printerList, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnPrinterChanged(index); });
    connect(m_properties, &QPushButton::clicked, this, [this] { OnProperties(); });
    // Connected to clicked and not to toggled, so that setting the box from the profile in
    // OnInitDialog does not write the profile again.
    connect(m_blackHeader, &QCheckBox::clicked, this, [this] { OnUseBlackHeader(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { OnPreviewButton(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_listingWait.setSingleShot(true);
    m_listingWait.setInterval(kListingWait);
    // A listing that never answers must not hold the operator's buttons.
    connect(&m_listingWait, &QTimer::timeout, this, [this] {
        // With the count at zero OnOK and OnPreviewButton go ahead. An answer that comes after
        // this can still reveal a customized choice, but no longer touches the count or the
        // buttons.
        m_pending = 0;
        EnableButtons(true);
    });
    // In the folder of the last print into a file, else the user's documents folder, named as the
    // document is titled: not the folder the program happened to start from, with no name.
    m_chooseOutput = [this] {
        // The proposed name is read when the file dialog opens, so PrintTemplate has to set it
        // before the call. Cancelling gives an empty string.
        return QFileDialog::getSaveFileName(this, ToQString(CProgramContext::Translate("lgTitle_Print")),
                                            QString::fromStdString(m_proposedOutput), "PDF (*.pdf)")
            .toStdString();
    };
}

CPrintTemplateDialog::~CPrintTemplateDialog() {
    // Listings may still be under way with this dialog as their receiver, so they are cancelled
    // before it goes. The service made in Initialize is still alive here, because members are
    // destroyed only after this body.
    if (m_files != nullptr)
        m_files->FileCancelRequests(this);
    Clear();
}

// Stores what the dialog works with; the client and the preview object are not owned and must
// outlive their use here. Either may be null, and the methods that use them test for it. An empty
// template name lets the operator choose a report, provided the parameter "UniqueID" names a run.
void CPrintTemplateDialog::Initialize(CRMComm* client, CQRVInterface* look, CPrintPreview* preview,
                                      const std::string& templateName, const CParameters& parameters,
                                      const SPrintList& callerList) {
    QRV_TRY {
        m_client = client;
        m_previewHolder = preview;
        m_templateName = templateName;
        m_parameters = parameters;
        m_callerList = callerList;
        if (m_files == nullptr && client != nullptr) {
            // Made only when no file service is set yet. With neither a service nor a client the
            // listings are skipped and the buttons are never held back.
            m_ownFiles = std::make_unique<CRMCommFileServices>(*client);
            m_files = m_ownFiles.get();
        }
        CQRVDialog::Initialize(look);
    }
    QRV_CATCH("CPrintTemplateDialog::Initialize()")
}

// Puts the default printer first, where the filled list selects it, and the PDF entry last, so the
// result is never empty even on a computer without printers. The order matters beyond looks: a row
// of the list is used directly as the index into this vector.
std::vector<CPrintTemplateDialog::SPrinterEntry> CPrintTemplateDialog::FillPrinterVector() {
    QRV_TRY {
        std::vector<SPrinterEntry> entries;
        const QString defaultName = QPrinterInfo::defaultPrinterName();
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            SPrinterEntry entry;
            entry.printerName = FromQString(info.printerName());
            entry.displayName = entry.printerName;
            // Only the displayed name gets the location of a remote printer added. The plain name
            // stays in printerName, since QPrinter is later set up with it.
            if (info.isRemote() && !info.location().isEmpty())
                entry.displayName +=
                    " " + CProgramContext::Translate("lgLabel_On") + " " + FromQString(info.location());
            entry.type = FromQString(info.makeAndModel());
            entry.location = FromQString(info.location());
            entry.comment = FromQString(info.description());
            entry.status = StateText(info.state());
            entry.paperCode = CPaper::PaperCodeOf(info.defaultPageSize().id());
            // Two tests for the default printer: its name, or the flag of the entry itself.
            if (info.printerName() == defaultName || info.isDefault())
                entries.insert(entries.begin(), entry);
            else
                entries.push_back(entry);
        }
        SPrinterEntry file;
        file.displayName = CProgramContext::Translate("lgButton_Print_to_File");
        file.type = "PDF";
        file.paperCode = CPaper::kA4;
        file.toFile = true;
        entries.push_back(file);
        return entries;
    }
    QRV_CATCH("CPrintTemplateDialog::FillPrinterVector()")
}

// Sets the dialog up from what Initialize stored. The printers are listed only when there are none
// yet, so a paper size chosen in OnProperties is still there on a second opening. The listings are
// requested after ShowRadioButtons, because their answers look at m_choicesShown.
BOOL CPrintTemplateDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (GetInterface() != nullptr) {
            const QFont& bold = GetInterface()->GetBoldFont().GetFont();
            m_title->setFont(bold);
            for (QLabel* heading : m_sections)
                heading->setFont(bold);
            m_driverSection->setFont(bold);
        }
        if (m_printers.empty())
            m_printers = FillPrinterVector();
        m_printerList->clear();
        for (const SPrinterEntry& entry : m_printers)
            m_printerList->addItem(ToQString(entry.displayName));
        ShowPrinter(m_printerList->currentIndex());

        int blackHeader = 1;
        if (const CProfile* profile = CProfile::GetProgramProfile())
            blackHeader = profile->GetProfileInt(kBlackHeaderSection, "BlackHeader", 1);
        m_blackHeader->setChecked(blackHeader != 0);
        m_copies->setValue(1);
        m_selection->setEnabled(false);
        m_all->setEnabled(true);
        m_all->setChecked(true);
        m_currentColumns->setVisible(m_callerList.view != nullptr);

        const DWORD id = static_cast<DWORD>(m_parameters.GetValue("UniqueID"));
        const CRun* run = m_client != nullptr ? m_client->RunFind(id) : nullptr;
        const bool show = run != nullptr && m_templateName.empty();
        ShowRadioButtons(show);
        m_sortByClass->setVisible(show);
        m_isMerge = m_client != nullptr && m_client->MergeFind(id) != nullptr;
        if (m_isMerge) {
            // The hidden pair still counts: PrintTemplate reads the mark on Selection, so the
            // filter of a merge stays or goes by what OnAllOrSelection set. This block must follow
            // the lines that hide the sort box, as it shows the box again.
            m_all->hide();
            m_selection->hide();
            m_portrait->show();
            m_landscape->show();
            m_portrait->setChecked(true);
            m_sortByClass->show();
        }
        if (show) {
            // A run of type 2 gives 12125, so the dialog starts with "RaceReduced.pmt"; other runs
            // start with 12123 and "QualifyReduced.pmt".
            const int choice = PrintRequestBuilder::DefaultChoice(run->GetRunType());
            m_choiceButtons[choice]->setChecked(true);
            // Qt sends no signal when the button is already checked, as on a second opening with
            // the same kind of run. Without this call the template name would then stay empty and
            // nothing could be printed.
            OnChoice(choice);
        }
        LoadCustomizedPrintouts();
        // Without the choices the dialog is shortened by their room.
        if (layout() != nullptr) {
            // Qt puts off the layout work that follows hiding widgets. Doing it now makes the size
            // hint used below leave out the hidden choices.
            layout()->invalidate();
            layout()->activate();
        }
        resize(sizeHint());
        return 1;
    }
    QRV_CATCH("CPrintTemplateDialog::OnInitDialog()")
}

// Shows or hides the choices and keeps the answer in m_choicesShown, which also steers the listing
// answers and the sort parameters of the request.
void CPrintTemplateDialog::ShowRadioButtons(bool show) {
    m_choicesShown = show;
    // No choice will set All and Selection when the buttons are hidden, so they are set from the
    // filter here.
    if (!show)
        OnAllOrSelection();
    m_choices->setVisible(show);
    for (QLabel* heading : m_sections)
        heading->setVisible(show);
    const bool drivers = show && m_client != nullptr && m_client->IsDriverIDEnabled();
    m_driverSection->setVisible(drivers);
    for (auto& [id, button] : m_choiceButtons) {
        // The customized choices are left as they are; only a listing may reveal them.
        if (id == 12362 || id == 12363)
            continue;
        button->setVisible(SectionOf(id) == kDriverReports ? drivers : show);
    }
}

void CPrintTemplateDialog::OnAllOrSelection() {
    const bool filtered = !m_parameters.GetString("FilterCompetitors").empty();
    m_all->setChecked(!filtered);
    m_selection->setEnabled(filtered);
    // Qt ignores unchecking the marked button of an exclusive group. With a filter it is therefore
    // this line that moves the mark from All to Selection; without one, checking All above has
    // already done it.
    m_selection->setChecked(filtered);
}

// Applies the table row of the checked choice: sort box, All or Selection, and the template name
// PrintTemplate will use. For 12117 the sort box is disabled and Selection is checked if there is
// a filter; for 12125 All is checked regardless. An unknown id or a button without the mark
// changes nothing.
void CPrintTemplateDialog::OnChoice(int id) {
    QRV_TRY {
        const PrintRequestBuilder::SChoice* choice = PrintRequestBuilder::FindChoice(id);
        QRadioButton* button = ChoiceButton(id);
        if (choice == nullptr || button == nullptr || !button->isChecked())
            return;
        m_sortByClass->setEnabled(choice->sortByClass);
        const PrintRequestBuilder::SAllOrSelection state =
            PrintRequestBuilder::AllOrSelection(*choice, m_parameters);
        m_selection->setEnabled(state.selectionEnabled);
        m_all->setChecked(state.allChecked);
        m_selection->setChecked(!state.allChecked);
        m_templateName = choice->templateName;
    }
    QRV_CATCH("CPrintTemplateDialog::OnChoice()")
}

QRadioButton* CPrintTemplateDialog::ChoiceButton(int id) const {
    // A lookup with find leaves the map as it is for an unknown id, where the index operator would
    // add an empty entry.
    auto it = m_choiceButtons.find(id);
    return it != m_choiceButtons.end() ? it->second : nullptr;
}

void CPrintTemplateDialog::LoadCustomizedPrintouts() {
    if (m_files == nullptr)
        return;
    // Buttons, count and timer are set before the requests go out. Were the count set afterwards,
    // an answer delivered during the call would not be counted, and the buttons would wait for the
    // timer.
    EnableButtons(false);
    // Must equal the number of listings requested below. Both paper folders are asked for,
    // whatever paper the printer has.
    m_pending = 2;
    m_listingWait.start();
    m_files->FileGetDirectory("Documents\\A4", this);
    m_files->FileGetDirectory("Documents\\Letter", this);
}

// Takes the answer for one folder. Null entries mark an answer without a listing and are counted
// as well, so a failure does not hold the buttons. The count goes from 2 to 1 with the first
// answer and to 0 with the second, which releases them; a customized file in either folder is
// enough to show its choice.
void CPrintTemplateDialog::OnFileGetDirectory(DWORD /*request*/, std::vector<CDirectoryEntry>* entries) {
    QRV_TRY {
        if (entries != nullptr) {
            for (const CDirectoryEntry& entry : *entries) {
                // Only files directly in the folder count; subfolders and what lies deeper are
                // passed over.
                if (entry.folderFlag != 0 || entry.depth != 0)
                    continue;
                const int customized = PrintRequestBuilder::CustomizedOf(entry.name);
                // Below a shortened dialog they stay out of sight, as the choices do.
                if (customized != 0 && m_choicesShown)
                    m_choiceButtons[customized == 1 ? 12362 : 12363]->show();
            }
        }
        if (m_pending > 0 && --m_pending == 0) {
            m_listingWait.stop();
            EnableButtons(true);
        }
    }
    QRV_CATCH("CPrintTemplateDialog::OnFileGetDirectory()")
}

void CPrintTemplateDialog::EnableButtons(bool enable) {
    m_ok->setEnabled(enable);
    m_preview->setEnabled(enable);
    // Cancel always works: it waits for nothing.
    m_cancel->setEnabled(true);
}

void CPrintTemplateDialog::OnPrinterChanged(int index) {
    QRV_TRY {
        ShowPrinter(index);
    }
    QRV_CATCH("CPrintTemplateDialog::OnPrinterChanged()")
}

void CPrintTemplateDialog::ShowPrinter(int index) {
    const bool valid = index >= 0 && index < static_cast<int>(m_printers.size());
    // Declared before the reference, which may bind to it for the rest of the method. An index
    // without a printer thus blanks all four texts.
    const SPrinterEntry empty;
    const SPrinterEntry& entry = valid ? m_printers[static_cast<std::size_t>(index)] : empty;
    m_status->setText(ToQString(entry.status));
    m_type->setText(ToQString(entry.type));
    m_where->setText(ToQString(entry.location));
    m_comment->setText(ToQString(entry.comment));
    m_properties->setEnabled(valid);
}

// Lets the operator choose the paper for the selected printer. Only the paper size is carried
// back, into the entry of m_printers, where the next PrintTemplate picks it up; the QPrinter lives
// just for this call. A paper code that maps to no known page size opens the page setup with A4.
void CPrintTemplateDialog::OnProperties() {
    QRV_TRY {
        const int index = m_printerList->currentIndex();
        if (index < 0 || index >= static_cast<int>(m_printers.size()))
            return;
        SPrinterEntry& entry = m_printers[static_cast<std::size_t>(index)];
        QPrinter printer;
        if (entry.toFile)
            printer.setOutputFormat(QPrinter::PdfFormat);
        else
            printer.setPrinterName(ToQString(entry.printerName));
        const QPageSize::PageSizeId size = CPaper::PageSizeIdOf(entry.paperCode);
        printer.setPageSize(QPageSize(size != QPageSize::Custom ? size : QPageSize::A4));
        QPageSetupDialog setup(&printer, this);
        if (setup.exec() == QDialog::Accepted)
            entry.paperCode = CPaper::PaperCodeOf(printer.pageLayout().pageSize().id());
    }
    QRV_CATCH("CPrintTemplateDialog::OnProperties()")
}

// Saved with each click and not on OK, so the setting stays even if the dialog is then cancelled.
void CPrintTemplateDialog::OnUseBlackHeader() {
    QRV_TRY {
        if (CProfile* profile = CProfile::GetProgramProfile())
            profile->WriteProfileInt(kBlackHeaderSection, "BlackHeader", m_blackHeader->isChecked() ? 1 : 0);
    }
    QRV_CATCH("CPrintTemplateDialog::OnUseBlackHeader()")
}

// Collects the state of the widgets, has the request built and hands the job to the preview
// object, to be shown or printed. False means that nothing was handed over and the dialog should
// stay open: no printer row is selected, Build refused the state, or no output file was chosen. It
// needs the template name and parameters, so it has to run before Clear.
bool CPrintTemplateDialog::PrintTemplate(bool preview) {
    QRV_TRY {
        PrintRequestBuilder::SDialogState state;
        state.templateName = m_templateName;
        state.parameters = m_parameters;
        state.choicesShown = m_choicesShown;
        state.sortByClassEnabled = m_sortByClass->isEnabled();
        state.sortByClassChecked = m_sortByClass->isChecked();
        state.landscapeChecked = m_isMerge && m_landscape->isChecked();
        state.selectionChecked = m_selection->isChecked();
        state.driverIdEnabled = m_client != nullptr && m_client->IsDriverIDEnabled();
        state.copiesText = m_copies->text().toStdString();
        state.blackHeader = m_blackHeader->isChecked() ? 1 : 0;
        state.useCurrentColumnsChecked = m_currentColumns->isVisible() && m_currentColumns->isChecked();
        const int index = m_printerList->currentIndex();
        if (index < 0 || index >= static_cast<int>(m_printers.size()))
            return false;
        const SPrinterEntry& printer = m_printers[static_cast<std::size_t>(index)];
        state.printerName = printer.printerName;
        state.printerSettings.printer = printer.printerName;
        state.printerSettings.paperCode = printer.paperCode;
        std::optional<PrintRequestBuilder::SRequest> request = PrintRequestBuilder::Build(state);
        if (!request)
            return false;
        const std::string subject = GetReportSubject();
        if (!subject.empty())
            request->job.parameters.Add("ReportSubject", subject);
        // A preview needs no file yet: its Print button prints where the request says.
        if (printer.toFile) {
            // "RaceReduced.pmt" gives the race results title, which is then joined with the
            // subject. A template without a title key leaves the subject alone.
            const std::string key = PrintRequestBuilder::ReportTitleKey(request->job.templateName);
            const std::string title = PrintRequestBuilder::DocumentTitle(
                key.empty() ? std::string() : CProgramContext::Translate(key.c_str()), subject);
            // If neither title nor subject is known, the file is named after the template:
            // "Customized1.pmt" proposes "Customized1".
            m_proposedOutput = CPrintFileProposal::Propose(
                                   CFileFolder::Proposed(CFileFolder::kPrintSection),
                                   ToQString(title.empty() ? request->job.templateName.substr(
                                                                 0, request->job.templateName.rfind('.'))
                                                           : title))
                                   .toStdString();
            const std::string output = m_chooseOutput ? m_chooseOutput() : std::string();
            // Leaving here keeps the remembered folder unchanged and the dialog open.
            if (output.empty())
                return false;
            CFileFolder::Remember(CFileFolder::kPrintSection, QString::fromStdString(output));
            request->job.printerSettings.output = output;
        }
        if (request->withCallerList)
            request->job.list = m_callerList;
        if (m_previewHolder != nullptr)
            m_previewHolder->Print(request->job, preview ? 1 : 0);
        return true;
    }
    QRV_CATCH("CPrintTemplateDialog::PrintTemplate()")
}

// Names what is printed, for the document title and the proposed file name. "UniqueID" may belong
// to a run, a merge or an event, so the first two are looked up and any other id is taken as an
// event. The result is empty without a client and for the competitor database, and the report's
// title then stands alone.
std::string CPrintTemplateDialog::GetReportSubject() const {
    if (m_client == nullptr)
        return {};
    const DWORD id = static_cast<DWORD>(m_parameters.GetValue("UniqueID"));
    // The event first, then its group and the run or merge: a print-out of the day's heats is told
    // from last year's by the event's name.
    if (const CRun* run = m_client->RunFind(id))
        return EventPathName(*m_client, run->GetEventID(), run->GetName());
    if (const CMerge* merge = m_client->MergeFind(id))
        return EventPathName(*m_client, merge->GetEventID(), merge->GetName());
    // An event's own reports (its schedule, its competitors); the database has its own title.
    if (id != kCompetitorDatabaseID)
        return EventPathName(*m_client, id);
    return {};
}

// The count is tested as well as the buttons being disabled, so a call that does not come from a
// click cannot get ahead of the listings either. If PrintTemplate returns false the dialog stays
// open with its state intact.
void CPrintTemplateDialog::OnPreviewButton() {
    QRV_TRY {
        if (m_pending > 0 || !PrintTemplate(true))
            return;
        Clear();
        accept();
    }
    QRV_CATCH("CPrintTemplateDialog::OnPreviewButton()")
}

// Follows the same path as the preview button, but asks for the job to be printed at once.
void CPrintTemplateDialog::OnOK() {
    QRV_TRY {
        if (m_pending > 0 || !PrintTemplate(false))
            return;
        Clear();
        accept();
    }
    QRV_CATCH("CPrintTemplateDialog::OnOK()")
}

// Calls the base class's reject by name; calling the override below would lead straight back here
// without end.
void CPrintTemplateDialog::OnCancel() {
    QRV_TRY {
        Clear();
        QDialog::reject();
    }
    QRV_CATCH("CPrintTemplateDialog::OnCancel()")
}

// Qt calls this for the Escape key and when the window is closed, so those ways out clear the
// state just as the Cancel button does.
void CPrintTemplateDialog::reject() {
    OnCancel();
}

// Once the template name is gone Build returns no request, so a further press of OK would send
// nothing. The printers and the caller's list are left as they are.
void CPrintTemplateDialog::Clear() {
    m_templateName.clear();
    m_parameters.Clear();
}
