// The export wizards' pages, the result export job and the frames with their registration.
#include <QtCore/QCoreApplication>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <filesystem>
#include <vector>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/importexport/ExportWizardPages.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/importexport/ImportWizardWidgets.h"
#include "console/importexport/model/ExportColumns.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/FileFolder.h"
#include "controls/Profile.h"
#include "kernel/QRVException.h"

namespace {

// Holds the page table as a function-local static, built on the first call and kept until the
// program ends, so the reference handed out stays valid for every dialog that uses it. The page
// class names are matched as text in the page lambda of CExportCompetitorDialog: a name changed
// here must be changed there too, or that lambda returns nullptr for the page.
const CWizardFrameInfo& ExportCompetitorFrame() {
    static const CWizardFrameInfo frame = {importexportlaunch::kExportCompetitor,
                                           22051,
                                           "lgTitle_Export_Competitor_Wizard",
                                           {{"CExportCompetitorGeneralPage", 22051, true},
                                            {"CExportCompetitorCreatePage", 22050, true},
                                            {"CExportCompetitorFinishPage", 22049, true}}};
    return frame;
}

const CWizardFrameInfo& ExportResultFrame() {
    static const CWizardFrameInfo frame = {
        importexportlaunch::kExport,
        22051,
        "lgTitle_Export_Result_Wizard",
        {{"CExportGeneralPage", 22062, true}, {"CExportFinishPage", 22061, true}}};
    return frame;
}

// This table also serves as the pattern for the shorter frame that PointsFrame() derives. Renaming
// CExportPointsGeneralPage here without doing so there would leave the file page in the text-only
// wizard.
const CWizardFrameInfo& ExportPointsFrame() {
    static const CWizardFrameInfo frame = {
        importexportlaunch::kExportPoints,
        22021,
        "lgTitle_ExportPoints_Wizard",
        {{"CExportPointsGeneralPage", 22070, true}, {"CExportPointsFinishPage", 22071, true}}};
    return frame;
}

}  // namespace

using importwizard::MakeBold;
using importwizard::Place;
using importwizard::Tr;

namespace {

// Each wizard keeps its remembered settings in a profile section of its own, so the folder last
// used for points does not change the one proposed for results.
constexpr const char* kExportSection = "Export";
constexpr const char* kPointsSection = "ExportPoints";
constexpr const char* kCompetitorSection = "ExportCompetitor";
// Ask before overwriting, the path must exist, ask before creating.
constexpr DWORD kSaveFlags = 0x0002 | 0x0800 | 0x2000;

// May be null. Each caller tests the pointer, so without a program profile the wizards run on
// their defaults and store nothing.
CProfile* Profile() {
    return CProfile::GetProgramProfile();
}

std::string ProfileString(const char* section, const char* key, const std::string& fallback) {
    return Profile() != nullptr ? Profile()->GetProfileString(section, key, fallback) : fallback;
}

int ProfileInt(const char* section, const char* key, int fallback) {
    return Profile() != nullptr ? Profile()->GetProfileInt(section, key, fallback) : fallback;
}

// The folder part of a path; the path itself when it has none.
std::string FolderOf(const std::string& path) {
    // With "/res/run.csv" the last slash is at index 4 and the result is "/res". A file directly
    // under the root, "/run.csv", gives an empty string because the slash at index 0 is cut off as
    // well.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// The name without its extension, as the save dialog starts with it.
std::string WithoutExtension(const std::string& path) {
    // A dot counts as the start of an extension only when it lies behind the last slash.
    // "/res/run.csv" becomes "/res/run", whereas "/a.b/run" has its dot at 2 and its slash at 4
    // and comes back whole; without the comparison it would be cut down to "/a".
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// The default file name "<holder> - <name><type>" in `folder`, with the characters a file name
// cannot hold made blanks.
std::string DefaultPath(const std::string& folder, const std::string& holder, const std::string& name,
                        const std::string& type) {
    // Holder "Cup", name "Heat 1" and type ".txt" give "Cup - Heat 1.txt". CheckFilename changes
    // the string in place and has to run before the folder is joined on: given the whole path, it
    // would treat the folder's separators as characters to blank out.
    std::string file = holder + " - " + name + type;
    CQRVListCtrl::CheckFilename(file);
    return (std::filesystem::path(folder) / file).string();
}

// The note is a child of the page, so Qt deletes it together with the page. Wrapping and top
// alignment let a translation longer than one line grow downwards from the top of its rectangle.
QLabel* AddNote(QWidget* page, const char* key, const QRect& units) {
    auto* label = Place(new QLabel(Tr(key), page), 0, units);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

// Builds the services for a real run, as opposed to a set with other choosers or openers. The
// prompter and the chooser are stored as plain pointers and are not owned here, so both have to
// outlive every page that gets a copy of these services.
CExportWizardServices CExportWizardServices::Program(CLauncherPrompter* prompter) {
    CExportWizardServices services;
    services.prompter = prompter;
    services.chooser = &CFileDialogChooser::GetProgramChooser();
    services.openFile = [](const std::string& path) {
        // fromLocalFile turns the plain path into a file URL; a bare path passed as URL text could
        // be misread, for instance at a '#' or a '%'. The result of openUrl is dropped, so a file
        // that no application opens does not hold up the wizard.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    return services;
}

// ---- CListRowSource ------------------------------------------------------------------------------

int CListRowSource::GetRowCount() const {
    // A source without a list behaves as an empty one: no rows here, QRV_NO_ID for any row and
    // nothing selected. The export job can therefore ask without testing for a list first.
    return m_list != nullptr ? m_list->GetItemCount() : 0;
}

DWORD CListRowSource::GetRowID(int row) const {
    return m_list != nullptr ? m_list->RowGetID(row) : QRV_NO_ID;
}

bool CListRowSource::IsRowSelected(int row) const {
    // The empty QModelIndex stands for the root, which is the parent of the rows in a flat list.
    // Qt reports a row as selected only if all of its items are, so a single selected cell does
    // not count.
    return m_list != nullptr && m_list->selectionModel() != nullptr &&
           m_list->selectionModel()->isRowSelected(row, QModelIndex());
}

// ---- CExportResult -------------------------------------------------------------------------------

bool CExportResult::DoExport() {
    // Exports with the columns on screen, or swaps in the standard set for the time of the
    // writing. It returns false before touching the list if the list, the client or the file name
    // is missing or the names for the ID cannot be found. With m_currentColumns the list is
    // written as it stands, and the class and points options have no effect.
    QRV_TRY {
        std::string holder;
        std::string name;
        int kind = 0;
        if (m_list == nullptr || m_client == nullptr || m_fileName.empty() ||
            !ExportColumns::Names(*m_client, m_id, holder, name, kind))
            return false;
        if (m_currentColumns)
            return Write(holder, name);
        m_list->SaveColumns(kTempColumns);
        m_list->SaveHeaderSetup(kTempColumns);
        // The operator's columns come back whatever happens to the export.
        struct Restore {
            // The destructor runs once the return value of Write() has been computed, so the file
            // gets the standard columns and the operator gets the old ones back. It also runs if
            // building the standard set throws. The columns must have been saved under
            // kTempColumns before this object exists, since its first step is to delete those now
            // in the list.
            CRMListCtrl* list;
            ~Restore() {
                list->DeleteSelectedColumns();
                list->LoadColumns(kTempColumns, true);
                list->LoadHeaderSetup(kTempColumns);
            }
        } restore{m_list};
        m_list->DeleteSelectedColumns();
        for (const CExportColumn& column :
             ExportColumns::StandardSet(*m_client, m_id, m_classColumns, m_pointsColumn))
            m_list->AddColumnIndex(column.key, column.rebuild);
        return Write(holder, name);
    }
    QRV_CATCH("CExportResult::DoExport()")
}

// The file name alone decides the format. Holder and name go into the HTML heading, while CSV and
// TXT take just the path. The list's exporters report success as a nonzero number, which is turned
// into a bool here.
bool CExportResult::Write(const std::string& holder, const std::string& name) {
    switch (ExportColumns::FormatOf(m_fileName)) {
        case ExportFileFormat::CSV:
            return m_list->ExportToCSV(m_fileName) != 0;
        case ExportFileFormat::TXT:
            return m_list->ExportToTXT(m_fileName) != 0;
        case ExportFileFormat::HTML:
            // HTML leaves the switch for the return below it, which also gives the function a
            // result on every path.
            break;
    }
    return m_list->ExportToHTML(m_fileName, CProgramContext::Translate("lgLabel_Results"), holder, name) != 0;
}

// ---- CExportWizardPage ---------------------------------------------------------------------------

CExportWizardPage::CExportWizardPage(DWORD templateId, CWizardDialog* wizard, const char* titleKey,
                                     const char* extraKey)
    : CWizardPageCallback(templateId, wizard), m_titleKey(titleKey), m_extraKey(extraKey) {}

std::string CExportWizardPage::GetTitle() {
    return CProgramContext::Translate(m_titleKey);
}

std::string CExportWizardPage::GetExtraInfo() {
    return CProgramContext::Translate(m_extraKey);
}

// MakePage calls this right after the constructor. Until then a page has no client, look or
// services, which is why the page constructors only create widgets and leave fonts and remembered
// settings to Prepare().
void CExportWizardPage::Initialize(CRMComm* client, CQRVInterface* look,
                                   const CExportWizardServices& services) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_services = services;
    }
    QRV_CATCH("CExportWizardPage::Initialize()")
}

// Without a prompter the message is dropped and the caller carries on with its failure result, so
// a page still refuses to move on even when it cannot say why.
void CExportWizardPage::Tell(const char* captionKey, const char* textKey) {
    if (m_services.prompter != nullptr)
        m_services.prompter->Tell(CProgramContext::Translate(captionKey),
                                  CProgramContext::Translate(textKey));
}

// Runs the save dialog and reports the outcome through its reference parameters. If there is no
// chooser or the operator cancels, it returns false with chosen and filterIndex unchanged, so a
// caller can simply return and keep the path it shows.
bool CExportWizardPage::ChooseTarget(const char* titleKey, const std::string& filter,
                                     const std::string& fileName, DWORD flags, std::string& chosen,
                                     int* filterIndex) {
    if (m_services.chooser == nullptr)
        return false;
    CFileChoice choice;
    choice.open = false;
    choice.title = CProgramContext::Translate(titleKey);
    choice.filter = filter;
    choice.fileName = fileName;
    choice.flags = flags;
    // filterIndex works both ways: it preselects a filter on entry and holds the one the dialog
    // was closed with afterwards. A caller with a single filter may pass null, and the dialog then
    // starts with 0.
    choice.filterIndex = filterIndex != nullptr ? *filterIndex : 0;
    std::filesystem::path path;
    int closedWith = 0;
    if (!m_services.chooser->ChooseWithFilter(choice, path, closedWith))
        return false;
    chosen = path.string();
    if (filterIndex != nullptr)
        *filterIndex = closedWith;
    return true;
}

// The edit is disabled, so its text comes from a page's proposal or from the browse button. It can
// still be empty, for example when no names were found for the ID; the operator is then told, and
// the pages' OnNext() returns 0.
bool CExportWizardPage::ReadTarget(const QLineEdit* edit, std::string& path) {
    path = FromQString(edit->text());
    if (!path.empty())
        return true;
    Tell("lgTitle_Select_File", "lgMsgGeneral_Please_Select_File");
    return false;
}

bool CExportWizardPage::MayReplace(const char* titleKey, const std::string& path) {
    // The proposed name is the same for every export of a run: an earlier export is replaced
    // only on the operator's word, asked as the save dialog asks it.
    std::error_code error;
    // The path the operator has already confirmed is not asked about twice. The overload of
    // exists() that takes an error code does not throw: a path that cannot be examined counts as
    // not existing, so no question is asked. Without a prompter there is nobody to ask, and the
    // answer is yes.
    if (path == m_confirmed || !std::filesystem::exists(path, error) || m_services.prompter == nullptr)
        return true;
    // The text is looked up in Qt's own QFileDialog context, so it has to match Qt's source string
    // to the letter for an installed Qt translation to be found. The question names the file
    // without its folder.
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(ToQString(std::filesystem::path(path).filename().string()));
    return m_services.prompter->AskYesNo(CProgramContext::Translate(titleKey), FromQString(question), true);
}

// Returns 1 whatever happens, because the export is finished by now and opening the file is an
// extra. An empty openFile function is skipped, as calling it would throw.
int CExportWizardPage::FinishOpening(const QCheckBox* box, const std::string& path) {
    if (box->isChecked() && m_services.openFile)
        m_services.openFile(path);
    return 1;
}

QLineEdit* CExportWizardPage::AddFileRow(const char* labelKey, int editId, int browseId) {
    Place(new QLabel(QString::fromLatin1(labelKey), this), 0, QRect(10, 10, 340, 10));
    auto* path = Place(new QLineEdit(this), editId, QRect(10, 24, 290, 14));
    // The path can be changed through the browse button but not typed, so the text in the edit has
    // passed through the page's own handling of folder and extension.
    path->setEnabled(false);
    auto* browse =
        Place(new QPushButton(QStringLiteral("lgButton_Browse"), this), browseId, QRect(306, 24, 56, 14));
    // The page's real class is looked up at the click, and the button does nothing on a page that
    // is none of these three. A new page that uses AddFileRow needs a branch of its own here.
    connect(browse, &QPushButton::clicked, this, [this] {
        if (auto* competitor = dynamic_cast<CExportCompetitorGeneralPage*>(this))
            competitor->OnBrowseButton();
        else if (auto* result = dynamic_cast<CExportGeneralPage*>(this))
            result->OnBrowseButton();
        else if (auto* points = dynamic_cast<CExportPointsGeneralPage*>(this))
            points->OnBrowseButton();
    });
    return path;
}

// ---- CExportCompetitorGeneralPage ----------------------------------------------------------------

CExportCompetitorGeneralPage::CExportCompetitorGeneralPage(CWizardDialog* wizard, CExportCompetitor* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_Export_Competitor_General_Page",
                        "lgLabel_Export_Competitor_General_Page_Special"),
      m_job(job) {
    m_path = AddFileRow("lgLabel_Select_File_To_Export:", 22174, 22175);
}

// The two filters are numbered in the order they have in this string, and ChosenCompetitorPath
// gets that number to settle the final name, so the order must not change on its own. The flags
// leave out the one that asks before creating a file.
void CExportCompetitorGeneralPage::OnBrowseButton() {
    QRV_TRY {
        const std::string filter = CProgramContext::Translate("lgLabel_TXT_Files") + " (*.txt)|*.txt|" +
                                   CProgramContext::Translate("lgLabel_CSV_Files") + " (*.csv)|*.csv||";
        std::string path;
        int chosenFilter = 0;
        if (!ChooseTarget("lgTitle_Export_Competitors", filter,
                          FromQString(CFileFolder::InProposed(kCompetitorSection, m_path->text())),
                          0x0002 | 0x0800, path, &chosenFilter))
            return;
        m_path->setText(ToQString(ExportColumns::ChosenCompetitorPath(path, chosenFilter)));
    }
    QRV_CATCH("CExportCompetitorGeneralPage::OnBrowseButton()")
}

// Passes the path to the job that all pages of this wizard share; the next page starts the export
// from it. The folder is remembered here and not while browsing, so a path that was picked and
// then abandoned leaves the stored one alone.
int CExportCompetitorGeneralPage::OnNext() {
    QRV_TRY {
        std::string path;
        if (!ReadTarget(m_path, path))
            return 0;
        m_job->SetFileName(path);
        CFileFolder::Remember(kCompetitorSection, m_path->text());
        return 1;
    }
    QRV_CATCH("CExportCompetitorGeneralPage::OnNext()")
}

// ---- CExportCompetitorCreatePage -----------------------------------------------------------------

CExportCompetitorCreatePage::CExportCompetitorCreatePage(CWizardDialog* wizard, CExportCompetitor* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_Export_Competitor_Create_Page",
                        "lgLabel_Export_Competitor_Create_Page_Special"),
      m_job(job) {
    QRV_TRY {
        struct Choice {
            // Pointers to the page's own member pointers, so that one loop can create the widgets
            // and also fill in the members that ShowPage() and OnNext() use later. The rows are 44
            // units apart: the first button starts at 8, its label covers 21 to 41, and the next
            // button starts at 52.
            QRadioButton** button;
            QLabel** label;
            int id;
            int labelId;
            const char* key;
            const char* details;
            int top;
        };
        const Choice choices[] = {
            {&m_selected, &m_selectedLabel, 22247, 22250, "lgButton_Export_Selected_Competitors",
             "lgLabel_Export_Selected_Competitors", 8},
            {&m_all, &m_allLabel, 22248, 22251, "lgButton_Export_All_Competitors",
             "lgLabel_Export_All_Competitors", 52},
            {&m_database, &m_databaseLabel, 22249, 22252, "lgButton_Export_Database_Competitors",
             "lgLabel_Export_Database_Competitors", 96},
        };
        for (const Choice& choice : choices) {
            *choice.button =
                Place(new QRadioButton(Tr(choice.key), this), choice.id, QRect(10, choice.top, 340, 12));
            *choice.label = Place(new QLabel(Tr(choice.details), this), choice.labelId,
                                  QRect(22, choice.top + 13, 330, 20));
            (*choice.label)->setWordWrap(true);
            (*choice.label)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
    QRV_CATCH("CExportCompetitorCreatePage::CExportCompetitorCreatePage()")
}

BOOL CExportCompetitorCreatePage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        EnsurePrepared();
        return 1;
    }
    QRV_CATCH("CExportCompetitorCreatePage::OnInitDialog()")
}

// Needs the look that Initialize() supplies, and so cannot be done in the constructor.
void CExportCompetitorCreatePage::Prepare() {
    for (QRadioButton* button : {m_selected, m_all, m_database})
        MakeBold(button, GetInterface());
}

// Sets the page up for the job's present selection each time it is shown. With nothing selected,
// the first choice is disabled and "all" is ticked. With one row it is enabled but "all" is still
// proposed, and from two rows on the selection itself is proposed. Coming back to the page
// therefore resets an earlier choice.
void CExportCompetitorCreatePage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        EnsurePrepared();
        const int selected = m_job->GetSelectedCount();
        m_selected->setEnabled(selected > 0);
        m_selectedLabel->setEnabled(selected > 0);
        (selected >= 2 ? m_selected : m_all)->setChecked(true);
        if (m_job->GetOwnerID() == CExportCompetitor::kDatabase) {
            // When the list is the database itself, "all" is relabelled as the visible
            // competitors, which sets it apart from the third choice, the whole database. For any
            // other owner the third choice is hidden, and as "selected" or "all" has just been
            // ticked, the hidden button cannot be the active one.
            m_all->setText(Tr("lgButton_Export_Visible_Competitors"));
            m_allLabel->setText(Tr("lgLabel_Export_Visible_Competitors"));
        } else {
            m_database->hide();
            m_databaseLabel->hide();
        }
    }
    QRV_CATCH("CExportCompetitorCreatePage::ShowPage()")
}

// Return, the keypad's Enter and Escape end here. Accepting the event keeps it from the parent
// widgets, and returning early keeps it from the base class; a Qt dialog would otherwise take
// these keys for its default button or for closing.
void CExportCompetitorCreatePage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CExportWizardPage::keyPressEvent(event);
}

// The two flags describe three choices: if neither "all" nor "database" is ticked, the selected
// competitors are meant. The file name must already be in the job, which the previous page sees
// to. A failed export is told and returns 0, so the operator can pick another choice and try
// again.
int CExportCompetitorCreatePage::OnNext() {
    QRV_TRY {
        if (m_job->DoExport(m_all->isChecked(), m_database->isChecked()))
            return 1;
        Tell("lgTitle_Unable_to_Export", "lgMsgGeneral_Unable_to_export_competitors");
        return 0;
    }
    QRV_CATCH("CExportCompetitorCreatePage::OnNext()")
}

// ---- CExportCompetitorFinishPage -----------------------------------------------------------------

CExportCompetitorFinishPage::CExportCompetitorFinishPage(CWizardDialog* wizard, CExportCompetitor* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_Export_Competitor_Finish_Page",
                        "lgLabel_Export_Competitor_Finish_Page_Special"),
      m_job(job) {
    AddNote(this, "lgLabel_Competitors_Succesfully_Exported", QRect(10, 10, 340, 20));
    m_open = Place(new QCheckBox(Tr("lgButton_Open_File"), this), 22253, QRect(10, 40, 200, 12));
}

// Takes the path from the job, since the edit that held it belongs to another page.
int CExportCompetitorFinishPage::OnNext() {
    QRV_TRY {
        return FinishOpening(m_open, m_job->GetFileName());
    }
    QRV_CATCH("CExportCompetitorFinishPage::OnNext()")
}

// ---- CExportGeneralPage --------------------------------------------------------------------------

CExportGeneralPage::CExportGeneralPage(CWizardDialog* wizard, CExportResult* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_Export_General_Page",
                        "lgLabel_Export_General_Page_Special"),
      m_job(job) {
    // Creates the widgets but sets no states; the remembered ones are applied in Prepare(). The
    // two radio buttons have the same parent, so Qt lets just one of them be ticked at a time.
    QRV_TRY {
        m_path = AddFileRow("lgTitle_Select_a_File", 22310, 22311);
        m_current =
            Place(new QRadioButton(Tr("lgButton_Current_Columns"), this), 12318, QRect(10, 52, 340, 12));
        m_standard =
            Place(new QRadioButton(Tr("lgButton_Qualify_Columns"), this), 12319, QRect(10, 72, 340, 12));
        m_class = Place(new QCheckBox(Tr("lgButton_Show_Class_Column"), this), 22313, QRect(24, 90, 320, 12));
        m_points =
            Place(new QCheckBox(Tr("lgButton_Show_Points_Column"), this), 22314, QRect(24, 106, 320, 12));
        connect(m_current, &QRadioButton::clicked, this, [this] { OnCurrentButton(); });
        connect(m_standard, &QRadioButton::clicked, this, [this] { OnStandardButton(); });
    }
    QRV_CATCH("CExportGeneralPage::CExportGeneralPage()")
}

BOOL CExportGeneralPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        EnsurePrepared();
        return 1;
    }
    QRV_CATCH("CExportGeneralPage::OnInitDialog()")
}

// Restores the settings that OnNext() stored after the last successful export. On a first run
// these are a ".txt" file and the standard columns with class and points shown. m_folder and
// m_type are kept because ShowPage() builds the proposed name from them.
void CExportGeneralPage::Prepare() {
    QRV_TRY {
        MakeBold(m_current, GetInterface());
        MakeBold(m_standard, GetInterface());
        m_folder = FromQString(CFileFolder::Proposed(kExportSection));
        m_type = ProfileString(kExportSection, "LastType", ".txt");
        m_class->setChecked(ProfileInt(kExportSection, "Class", 1) != 0);
        m_points->setChecked(ProfileInt(kExportSection, "Points", 1) != 0);
        if (ProfileInt(kExportSection, "Current", 0) != 0) {
            m_current->setChecked(true);
            // setChecked() does not emit clicked(), the signal the handlers are connected to. The
            // handler is therefore called directly, or the two check boxes would not match the
            // restored choice.
            OnCurrentButton();
        } else {
            m_standard->setChecked(true);
            OnStandardButton();
        }
    }
    QRV_CATCH("CExportGeneralPage::Prepare()")
}

// The check boxes are disabled but keep their ticks: the options apply to the standard set alone,
// and the operator finds them as they were on switching back.
void CExportGeneralPage::OnCurrentButton() {
    m_class->setEnabled(false);
    m_points->setEnabled(false);
}

void CExportGeneralPage::OnStandardButton() {
    m_class->setEnabled(true);
    m_points->setEnabled(true);
}

// Proposes a fresh name on every showing, so a file name picked earlier gives way to the default
// when the page is shown again, while a folder picked by browsing is kept in m_folder. If the
// names cannot be found, the path and the label stay as they are. EnsurePrepared() has to come
// first, because the proposal uses the folder and type that Prepare() loads.
void CExportGeneralPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_client == nullptr)
            return;
        EnsurePrepared();
        std::string holder;
        std::string name;
        int kind = 0;
        if (!ExportColumns::Names(*m_client, m_job->GetID(), holder, name, kind))
            return;
        // A run's kind is race (2) or qualifying (1); a merge's other kinds keep the label.
        if (kind == 2)
            m_standard->setText(Tr("lgButton_Race_Columns"));
        else if (kind == 1)
            m_standard->setText(Tr("lgButton_Qualify_Columns"));
        else if (kind == 3)
            m_standard->setText(Tr("lgButton_Point_Columns"));
        m_path->setText(ToQString(DefaultPath(m_folder, holder, name, m_type)));
    }
    QRV_CATCH("CExportGeneralPage::ShowPage()")
}

// The dialog starts with the shown name stripped of its extension and with the filter that fits
// it. If "/res/run.csv" is shown, the name offered is "/res/run" and the type comes from the
// filter, so changing the filter does not leave an old ".csv" in the name.
void CExportGeneralPage::OnBrowseButton() {
    QRV_TRY {
        const std::string filter = CProgramContext::Translate("lgLabel_CSV_Files") + " (*.csv)|*.csv|" +
                                   CProgramContext::Translate("lgLabel_TXT_Files") + " (*.txt)|*.txt|" +
                                   CProgramContext::Translate("lgLabel_HTML_Files") + " (*.html)|*.html||";
        const std::string shown = FromQString(m_path->text());
        std::string path;
        int chosenFilter = ExportColumns::FilterOfName(shown);
        if (!ChooseTarget("lgTitle_Export", filter, WithoutExtension(shown), kSaveFlags, path, &chosenFilter))
            return;
        SetConfirmed(path);
        // The type is the filter's the operator left selected, not the previous export's.
        path = ExportColumns::ChosenPath(path, chosenFilter, m_type);
        m_path->setText(ToQString(path));
        m_folder = FolderOf(path);
    }
    QRV_CATCH("CExportGeneralPage::OnBrowseButton()")
}

// Does the export itself; the finish page that follows only offers to open the result. The job
// must have its file name and column options before DoExport(), which reads them all. Any refusal,
// whether for an empty path, a declined replacement or a failed export, returns 0.
int CExportGeneralPage::OnNext() {
    QRV_TRY {
        std::string path;
        if (!ReadTarget(m_path, path))
            return 0;
        if (!MayReplace("lgTitle_Export", path))
            return 0;
        m_job->SetFileName(path);
        m_job->SetUseCurrentColumns(m_current->isChecked());
        m_job->SetClassColumns(m_class->isChecked());
        m_job->SetPointsColumn(m_points->isChecked());
        if (!m_job->DoExport()) {
            Tell("lgTitle_Export_Error", "lgMsgGeneral_Unable_to_create_export");
            return 0;
        }
        if (CProfile* profile = Profile()) {
            profile->WriteProfileString(kExportSection, "LastPath", m_folder);
            profile->WriteProfileString(kExportSection, "LastType", m_type);
            profile->WriteProfileInt(kExportSection, "Class", m_class->isChecked() ? 1 : 0);
            profile->WriteProfileInt(kExportSection, "Points", m_points->isChecked() ? 1 : 0);
            profile->WriteProfileInt(kExportSection, "Current", m_current->isChecked() ? 1 : 0);
        }
        return 1;
    }
    QRV_CATCH("CExportGeneralPage::OnNext()")
}

// ---- CExportFinishPage ---------------------------------------------------------------------------

CExportFinishPage::CExportFinishPage(CWizardDialog* wizard, CExportResult* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_Export_Finish_Page",
                        "lgLabel_Export_Finish_Page_Special"),
      m_job(job) {
    m_open = Place(new QCheckBox(Tr("lgButton_Open_File"), this), 22312, QRect(10, 10, 200, 12));
}

CExportFinishPage::~CExportFinishPage() {
    // The check box can still be read here: it is a child widget, and Qt deletes children in the
    // base class destructor, which runs after this body. Storing at this point keeps the tick even
    // if the wizard is not ended through OnNext().
    if (CProfile* profile = Profile())
        profile->WriteProfileInt(kExportSection, "OpenFile", m_open->isChecked() ? 1 : 0);
}

BOOL CExportFinishPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        EnsurePrepared();
        return 1;
    }
    QRV_CATCH("CExportFinishPage::OnInitDialog()")
}

// Without a stored value the box starts ticked, so the finished file is opened unless the operator
// clears it.
void CExportFinishPage::Prepare() {
    m_open->setChecked(ProfileInt(kExportSection, "OpenFile", 1) != 0);
}

int CExportFinishPage::OnNext() {
    QRV_TRY {
        return FinishOpening(m_open, m_job->GetFileName());
    }
    QRV_CATCH("CExportFinishPage::OnNext()")
}

// ---- CExportPointsGeneralPage --------------------------------------------------------------------

CExportPointsGeneralPage::CExportPointsGeneralPage(CWizardDialog* wizard, CExportPoints* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_ExportPoints_General_Page",
                        "lgLabel_ExportPoints_General_Page_Special"),
      m_job(job) {
    m_path = AddFileRow("lgTitle_Select_a_File", 22345, 22346);
}

BOOL CExportPointsGeneralPage::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        EnsurePrepared();
        return 1;
    }
    QRV_CATCH("CExportPointsGeneralPage::OnInitDialog()")
}

// Loads the folder that ShowPage() puts in front of the proposed name, which is why ShowPage()
// calls EnsurePrepared() first.
void CExportPointsGeneralPage::Prepare() {
    m_folder = FromQString(CFileFolder::Proposed(kPointsSection));
}

// Does nothing when the page is being hidden. The type is fixed at ".xml", so unlike the result
// export no last type is remembered; holder "Cup" and name "Heat 1" give "Cup - Heat 1.xml" in the
// proposed folder.
void CExportPointsGeneralPage::ShowPage(bool shown) {
    QRV_TRY {
        if (shown)
            EnsurePrepared();
        std::string holder;
        std::string name;
        int kind = 0;
        if (shown && m_client != nullptr &&
            ExportColumns::Names(*m_client, m_job->GetID(), holder, name, kind))
            m_path->setText(ToQString(DefaultPath(m_folder, holder, name, ".xml")));
    }
    QRV_CATCH("CExportPointsGeneralPage::ShowPage()")
}

// There is one filter, so no filter index is passed and the extension is settled here.
void CExportPointsGeneralPage::OnBrowseButton() {
    QRV_TRY {
        const std::string filter = CProgramContext::Translate("lgLabel_Points_Files") + " (*.xml)|*.xml||";
        std::string path;
        if (!ChooseTarget("lgTitle_ExportPoints", filter, WithoutExtension(FromQString(m_path->text())),
                          kSaveFlags, path))
            return;
        SetConfirmed(path);
        if (path.find(".xml") == std::string::npos)
            path += ".xml";
        m_path->setText(ToQString(path));
        m_folder = FolderOf(path);
    }
    QRV_CATCH("CExportPointsGeneralPage::OnBrowseButton()")
}

// Only hands the file name to the job. The export is started by the finish page when it is shown,
// so a 1 from here means that the path was accepted, not that a file has been written.
int CExportPointsGeneralPage::OnNext() {
    QRV_TRY {
        std::string path;
        if (!ReadTarget(m_path, path))
            return 0;
        if (!MayReplace("lgTitle_ExportPoints", path))
            return 0;
        m_job->SetFileName(path);
        if (CProfile* profile = Profile())
            profile->WriteProfileString(kPointsSection, "LastPath", m_folder);
        return 1;
    }
    QRV_CATCH("CExportPointsGeneralPage::OnNext()")
}

// ---- CExportPointsFinishPage ---------------------------------------------------------------------

CExportPointsFinishPage::CExportPointsFinishPage(CWizardDialog* wizard, CExportPoints* job)
    : CExportWizardPage(kTemplateID, wizard, "lgLabel_ExportPoints_Finish_Page",
                        "lgLabel_ExportPoints_Finish_Page_Special"),
      m_job(job) {
    m_note = AddNote(this, "lgLabel_Points_Export_Note", QRect(10, 10, 340, 40));
}

// Showing the page starts the export. The outcome is not taken from this call: the three methods
// below read it from the job's IsDone() and HasFailed() whenever the frame asks. In the text-only
// wizard this is the sole page, so the export starts without any input.
void CExportPointsFinishPage::ShowPage(bool shown) {
    QRV_TRY {
        if (shown)
            m_job->DoExport();
    }
    QRV_CATCH("CExportPointsFinishPage::ShowPage()")
}

int CExportPointsFinishPage::IsNextEnabled() {
    // The frame asks every tick: the first failure is told once, the page stays for Cancel.
    if (m_job->HasFailed() && !m_told) {
        // Set before the note is changed, so the later ticks leave the label alone. Next stays
        // disabled after a failure unless the job also reports itself done.
        m_told = true;
        m_note->setText(Tr("lgMsgGeneral_Unable_to_create_export"));
    }
    return m_job->IsDone() ? 1 : 0;
}

// Cancel is available after a failure alone. While the export is running, and once it has
// succeeded, it stays disabled, so the operator cannot leave in the middle of the job.
int CExportPointsFinishPage::IsCancelEnabled() {
    return m_job->HasFailed() ? 1 : 0;
}

// The text-only run moves on by itself as soon as the job is done, since its caller just wants the
// text. An export to a file waits for the operator to press Next.
int CExportPointsFinishPage::AutoNavigateToNextPage() {
    return m_job->IsTextOnly() && m_job->IsDone() ? 1 : 0;
}

// ---- the frames ----------------------------------------------------------------------------------

namespace {

// Creates a page on the frame's shared job and initializes it before anyone else sees it. Sharing
// the job is what links the pages: the file name set on the first one is read by the later ones
// through the same pointer.
template <typename Page, typename Job>
CWizardPageCallback* MakePage(CWizardDialog* frame, Job* job, CRMComm* client, CQRVInterface* look,
                              const CExportWizardServices& services) {
    auto* page = new Page(frame, job);
    page->Initialize(client, look, services);
    return page;
}

}  // namespace

CExportCompetitorDialog::CExportCompetitorDialog(CRMComm* client, CQRVInterface* look,
                                                 const CExportWizardServices& services, CRMListCtrl* list)
    : CTableWizardDialog(ExportCompetitorFrame(),
                         [this](const CWizardPageInfo& info, CWizardDialog* frame) -> CWizardPageCallback* {
                             // Copied into a std::string so that == compares the characters and
                             // not two pointers. A name that matches no branch gives nullptr. The
                             // lambda captures just this and reads m_job and m_services when it is
                             // called, as neither member exists yet while the base class is being
                             // constructed.
                             const std::string page = info.pageClass;
                             if (page == "CExportCompetitorGeneralPage")
                                 return MakePage<CExportCompetitorGeneralPage>(frame, &m_job, GetClient(),
                                                                               GetInterface(), m_services);
                             if (page == "CExportCompetitorCreatePage")
                                 return MakePage<CExportCompetitorCreatePage>(frame, &m_job, GetClient(),
                                                                              GetInterface(), m_services);
                             if (page == "CExportCompetitorFinishPage")
                                 return MakePage<CExportCompetitorFinishPage>(frame, &m_job, GetClient(),
                                                                              GetInterface(), m_services);
                             return nullptr;
                         }),
      m_rows(std::make_unique<CListRowSource>(list)) {
    // The services, the job's client and its row source are put in place before Initialize(), so
    // that pages created from then on copy complete services. The job gets a plain pointer to the
    // row source, which m_rows owns, so the source has to last as long as the job uses it.
    m_services = services;
    m_job.Initialize(client);
    m_job.SetSource(m_rows.get());
    Initialize(client, look);
}

// Takes neither the list nor the ID. The caller has to set both through GetJob() before exec(),
// because CExportResult::DoExport() returns false without a list.
CExportDialog::CExportDialog(CRMComm* client, CQRVInterface* look, const CExportWizardServices& services)
    : CTableWizardDialog(
          ExportResultFrame(),
          [this](const CWizardPageInfo& info, CWizardDialog* frame) -> CWizardPageCallback* {
              const std::string page = info.pageClass;
              if (page == "CExportGeneralPage")
                  return MakePage<CExportGeneralPage>(frame, &m_job, GetClient(), GetInterface(), m_services);
              if (page == "CExportFinishPage")
                  return MakePage<CExportFinishPage>(frame, &m_job, GetClient(), GetInterface(), m_services);
              return nullptr;
          }) {
    m_services = services;
    m_job.Initialize(client);
    Initialize(client, look);
}

namespace {

// The points frame of the text the championship asks for: its note page alone.
const CWizardFrameInfo& PointsFrame(bool textOnly) {
    const CWizardFrameInfo& full = ExportPointsFrame();
    // Built once, on the first call, whichever variant that call asks for. The frame is copied
    // first and the file page is erased from the copy, so the two-page table stays whole and the
    // copy keeps CExportPointsFinishPage alone. The captured reference is used only during this
    // initialization.
    static const CWizardFrameInfo noteOnly = [&full] {
        CWizardFrameInfo frame = full;
        std::erase_if(frame.pages, [](const CWizardPageInfo& page) {
            return std::string(page.pageClass) == "CExportPointsGeneralPage";
        });
        return frame;
    }();
    return textOnly ? noteOnly : full;
}

}  // namespace

CExportPointsDialog::CExportPointsDialog(CRMComm* client, CQRVInterface* look,
                                         const CExportWizardServices& services, DWORD id, bool textOnly)
    : CTableWizardDialog(PointsFrame(textOnly),
                         [this](const CWizardPageInfo& info, CWizardDialog* frame) -> CWizardPageCallback* {
                             const std::string page = info.pageClass;
                             if (page == "CExportPointsGeneralPage")
                                 return MakePage<CExportPointsGeneralPage>(frame, &m_job, GetClient(),
                                                                           GetInterface(), m_services);
                             if (page == "CExportPointsFinishPage")
                                 return MakePage<CExportPointsFinishPage>(frame, &m_job, GetClient(),
                                                                          GetInterface(), m_services);
                             return nullptr;
                         }) {
    // The same textOnly value picks the frame and is passed to the job, and the two must agree:
    // the short frame has no page that would set a file name, so the job has to know that only the
    // text is wanted. The ID is needed before any page is shown, for the proposed name and for the
    // export.
    m_services = services;
    m_job.Initialize(client);
    m_job.SetID(id);
    m_job.SetTextOnly(textOnly);
    Initialize(client, look);
}

namespace {

class CLaunchedExportCompetitorWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CExportCompetitorDialog wizard(request.services.client, request.services.look,
                                       CExportWizardServices::Program(request.services.prompter),
                                       request.list);
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        // The owner is set only if the request carries one; otherwise the job keeps its initial
        // value. It has to happen before exec(), since the create page decides by the owner which
        // choices it offers.
        if (request.values.IsEnabled(importexportlaunch::detail::kSourceID))
            wizard.GetJob().SetOwnerID(
                static_cast<DWORD>(request.values.GetValue(importexportlaunch::detail::kSourceID)));
        return wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedExportResultWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CExportDialog wizard(request.services.client, request.services.look,
                             CExportWizardServices::Program(request.services.prompter));
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        // Completes the job before the wizard runs: the first page asks for the ID to propose a
        // file name, and the export reads the rows and columns from the list.
        wizard.GetJob().SetList(request.list);
        wizard.GetJob().SetID(static_cast<DWORD>(request.values.GetValue(importexportlaunch::detail::kID)));
        return wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedExportPointsWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        // Both tests must hold, so a request that carries the value as 0 gets the normal wizard
        // with its file page, just like one that does not carry it.
        const bool textOnly = request.values.IsEnabled(importexportlaunch::detail::kXMLOnly) &&
                              request.values.GetValue(importexportlaunch::detail::kXMLOnly) != 0;
        CExportPointsDialog wizard(
            request.services.client, request.services.look,
            CExportWizardServices::Program(request.services.prompter),
            static_cast<DWORD>(request.values.GetValue(importexportlaunch::detail::kID)), textOnly);
        const int result = wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // The text goes into the reply after the wizard has closed, whichever way it ended, so a
        // caller should look at the result code before using it. It has to be read here because
        // the job is part of the wizard, which is destroyed when this function returns.
        if (textOnly)
            reply.Add(importexportlaunch::detail::kXML, wizard.GetJob().GetXML());
        return result;
    }
};

}  // namespace

// Ties each launch ID to a function that makes a new dialog object per call, so no state carries
// over from one launch to the next. The lambdas capture nothing and stay usable for as long as the
// factory keeps them. The IDs are the same constants that the frame tables use.
void RegisterExportDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(importexportlaunch::kExportCompetitor,
                         [] { return std::make_unique<CLaunchedExportCompetitorWizard>(); });
        factory.Register(importexportlaunch::kExport,
                         [] { return std::make_unique<CLaunchedExportResultWizard>(); });
        factory.Register(importexportlaunch::kExportPoints,
                         [] { return std::make_unique<CLaunchedExportPointsWizard>(); });
    }
    QRV_CATCH("RegisterExportDialogs()")
}
