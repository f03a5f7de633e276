// The import wizard's base page and its three source pages.
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/importexport/ImportWizardPages.h"
#include "console/importexport/ImportWizardWidgets.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "console/importexport/model/ImportWizardChoices.h"
#include "console/launch/LauncherServices.h"
#include "console/resultcontrols/RMTreeCtrl.h"
#include "controls/FileFolder.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

using importwizard::Place;
using importwizard::Tr;

namespace {

// The profile section that keeps the folder of the last file imported.
constexpr const char* kImportSection = "ImportCompetitor";

}  // namespace

// ---- CImportWizardPage -------------------------------------------------------------------------

CImportWizardPage::CImportWizardPage(DWORD templateId, CWizardDialog* wizard)
    : CWizardPageCallback(templateId, wizard) {}

// Has to run before the page is shown or left: the OnNext() methods of the pages below use m_job
// directly, and the client and look are first needed when a page prepares its controls.
void CImportWizardPage::Initialize(CRMComm* client, CQRVInterface* look, CImportCompetitor* job) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_job = job;
    }
    QRV_CATCH("CImportWizardPage::Initialize()")
}

// Takes translation keys, not finished texts. Without a prompter the message is dropped, but the
// caller's own result still decides whether the wizard moves on.
void CImportWizardPage::Tell(const char* captionKey, const char* textKey) {
    if (m_services.prompter != nullptr)
        m_services.prompter->Tell(CProgramContext::Translate(captionKey),
                                  CProgramContext::Translate(textKey));
}

// The job's error is itself a translation key, as it goes through Tell() like any other. An empty
// error shows nothing.
void CImportWizardPage::TellJobError() {
    if (m_job != nullptr && !m_job->GetLastError().empty())
        Tell("lgTitle_Import_Competitor_Wizard", m_job->GetLastError().c_str());
}

// ---- CImportCompetitorGeneralPage --------------------------------------------------------------

CImportCompetitorGeneralPage::CImportCompetitorGeneralPage(CWizardDialog* wizard)
    : CImportWizardPage(kTemplateID, wizard) {
    // The three choices are laid out from one table, each a radio button with an explaining label
    // below it.
    QRV_TRY {
        struct Choice {
            // Address of the page's member, so that the loop can store the new button in it.
            QRadioButton** button;
            int id;
            const char* key;
            const char* details;
            // Top edge of the button; the label starts 14 lower, so the first choice has its
            // button at 8 and its text at 22.
            int top;
        };
        const Choice choices[] = {
            {&m_database, 22129, "lgLabel_Copy_From_Database", "lgLabel_Copy_From_Database_Details", 8},
            {&m_groupRun, 22127, "lgLabel_Copy_From_Group_Run", "lgLabel_Copy_From_Group_Run_Details", 52},
            {&m_file, 22125, "lgLabel_Import_From_File", "lgLabel_Import_From_File_Details", 96},
        };
        for (const Choice& choice : choices) {
            *choice.button = Place(new QRadioButton(QString::fromLatin1(choice.key), this), choice.id,
                                   QRect(10, choice.top, 340, 12));
            auto* details = Place(new QLabel(QString::fromLatin1(choice.details), this), 0,
                                  QRect(24, choice.top + 14, 330, 24));
            details->setWordWrap(true);
            details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
    QRV_CATCH("CImportCompetitorGeneralPage::CImportCompetitorGeneralPage()")
}

// Sets the initial choice once, so coming back to the page keeps what the operator picked. While
// there is no job it returns before setting m_prepared, which lets a later call from ShowPage() or
// OnNext() still do the work.
void CImportCompetitorGeneralPage::Prepare() {
    if (m_prepared || m_job == nullptr)
        return;
    m_prepared = true;
    // When the target is the database itself, the file is the only source left to choose.
    if (m_job->GetTarget() == CImportCompetitor::kDatabase) {
        m_database->setEnabled(false);
        m_groupRun->setEnabled(false);
        m_file->setChecked(true);
    } else {
        m_database->setChecked(true);
    }
}

BOOL CImportCompetitorGeneralPage::OnInitDialog() {
    QRV_TRY {
        CImportWizardPage::OnInitDialog();
        for (QRadioButton* button : {m_database, m_groupRun, m_file})
            importwizard::MakeBold(button, GetInterface());
        Prepare();
        return 1;
    }
    QRV_CATCH("CImportCompetitorGeneralPage::OnInitDialog()")
}

// A result of 1 passes over the page: with the database as target there is no choice to make.
int CImportCompetitorGeneralPage::SkipPage() {
    return m_job != nullptr && m_job->GetTarget() == CImportCompetitor::kDatabase ? 1 : 0;
}

void CImportCompetitorGeneralPage::ShowPage(bool shown) {
    QRV_TRY {
        if (shown)
            Prepare();
    }
    QRV_CATCH("CImportCompetitorGeneralPage::ShowPage()")
}

// Records the source as a number that the following pages read in SkipPage(): 0 for the file, 1
// for the database, 2 for a group or run. Prepare() goes first so that a button is checked even if
// the page has not been prepared before.
int CImportCompetitorGeneralPage::OnNext() {
    QRV_TRY {
        Prepare();
        if (m_groupRun->isChecked()) {
            m_job->SetSource(2);
        } else if (m_file->isChecked()) {
            m_job->SetSource(0);
        } else if (m_database->isChecked()) {
            // With source 1 both the file page and the group page skip themselves, so no later
            // OnNext() of theirs would start an import; it has to start here.
            m_job->SetSource(1);
            m_job->ImportFromDatabase();
        }
        return 1;
    }
    QRV_CATCH("CImportCompetitorGeneralPage::OnNext()")
}

std::string CImportCompetitorGeneralPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_General_Page");
}

std::string CImportCompetitorGeneralPage::GetExtraInfo() {
    return CProgramContext::Translate(m_job != nullptr && m_job->GetTarget() == CImportCompetitor::kDatabase
                                          ? "lgLabel_Import_Competitor_General_Page_Database"
                                          : "lgLabel_Import_Competitor_General_Page_Group_Run");
}

// ---- CImportCompetitorFilePage -----------------------------------------------------------------

CImportCompetitorFilePage::CImportCompetitorFilePage(CWizardDialog* wizard)
    : CImportWizardPage(kTemplateID, wizard) {
    // The path edit is disabled, so the operator cannot type into it and fills it through the
    // Browse button.
    QRV_TRY {
        Place(new QLabel(QStringLiteral("lgLabel_Select_File_To_Import:"), this), 0, QRect(10, 10, 340, 10));
        m_path = Place(new QLineEdit(this), 22089, QRect(10, 24, 290, 14));
        m_path->setEnabled(false);
        auto* browse =
            Place(new QPushButton(QStringLiteral("lgButton_Browse"), this), 22090, QRect(306, 24, 56, 14));
        connect(browse, &QPushButton::clicked, this, [this] { OnBrowseButton(); });
    }
    QRV_CATCH("CImportCompetitorFilePage::CImportCompetitorFilePage()")
}

// Shown only for source 0, the file; without a job the page is not skipped.
int CImportCompetitorFilePage::SkipPage() {
    return m_job != nullptr && m_job->GetSource() != 0 ? 1 : 0;
}

// Proposes a file name based on the current path and the folder kept under kImportSection. If the
// chooser is cancelled, the path chosen earlier stays.
void CImportCompetitorFilePage::OnBrowseButton() {
    QRV_TRY {
        if (m_services.chooser == nullptr)
            return;
        CFileChoice choice;
        choice.open = true;
        choice.title = CProgramContext::Translate("lgTitle_Import_Competitors");
        choice.filter =
            CProgramContext::Translate("lgLabel_Competitor_Files") + " (*.txt;*.csv)|*.txt;*.csv||";
        choice.fileName = FromQString(CFileFolder::InProposed(kImportSection, m_path->text()));
        choice.flags = 0x1800;
        std::filesystem::path chosen;
        if (m_services.chooser->Choose(choice, chosen))
            m_path->setText(QString::fromStdString(chosen.string()));
    }
    QRV_CATCH("CImportCompetitorFilePage::OnBrowseButton()")
}

// Reads the file before the wizard moves on; a result of 0 keeps the operator on this page. The
// folder is remembered only after a successful import, so a file that failed does not change the
// next proposal.
int CImportCompetitorFilePage::OnNext() {
    QRV_TRY {
        const std::string path = m_path->text().toStdString();
        if (path.empty()) {
            Tell("lgTitle_Select_File", "lgMsgGeneral_Please_Select_File");
            return 0;
        }
        if (m_job->ImportFromFile(path) == 0) {
            TellJobError();
            return 0;
        }
        CFileFolder::Remember(kImportSection, m_path->text());
        return 1;
    }
    QRV_CATCH("CImportCompetitorFilePage::OnNext()")
}

std::string CImportCompetitorFilePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_File");
}

std::string CImportCompetitorFilePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_File_Special");
}

// ---- CImportCompetitorGroupRunPage -------------------------------------------------------------

CImportCompetitorGroupRunPage::CImportCompetitorGroupRunPage(CWizardDialog* wizard)
    : CImportWizardPage(kTemplateID, wizard) {
    // currentIndexChanged is also emitted when code changes the index, not just the operator.
    // ShowPage() relies on that to fill the tree, and UpdateEvents() has to block it.
    QRV_TRY {
        m_events = Place(new CQRVComboBox(this), 22307, QRect(10, 8, 350, 14));
        Place(new QLabel(QStringLiteral("lgLabel_Select_a_Group_or_Run:"), this), 22132,
              QRect(10, 28, 350, 10));
        m_tree = Place(new CRMTreeCtrl(this), 22135, QRect(10, 40, 350, 160));
        connect(m_events, &QComboBox::currentIndexChanged, this, [this](int) { OnSelchangeEventCombo(); });
    }
    QRV_CATCH("CImportCompetitorGroupRunPage::CImportCompetitorGroupRunPage()")
}

// Ends the connection that ShowPage() opens. The tree is a child widget, deleted by the base
// class's destructor after this body, so the pointer is still valid here.
CImportCompetitorGroupRunPage::~CImportCompetitorGroupRunPage() {
    m_tree->Disconnect();
}

// Runs at the first showing rather than in the constructor, because the look and the client arrive
// only through Initialize(). UpdateEvents() comes last, as it already works on the tree set up
// before it.
void CImportCompetitorGroupRunPage::Prepare() {
    if (m_prepared)
        return;
    m_prepared = true;
    m_events->Initialize(GetInterface());
    if (GetPictureStrip() > 0)
        m_tree->SetTreeImages(static_cast<DWORD>(GetPictureStrip()));
    m_tree->SetRMComm(m_client);
    m_tree->Initialize(false, false, false, true);
    m_tree->Show(false, true);
    UpdateEvents();
}

// Shown only for source 2, a group or run.
int CImportCompetitorGroupRunPage::SkipPage() {
    return m_job != nullptr && m_job->GetSource() != 2 ? 1 : 0;
}

// Refills the combo with its signals blocked. Otherwise clearing it, and adding the first item,
// which Qt then makes current, would run OnSelchangeEventCombo() on a half-filled list. The tree
// is emptied first, so without a client both stay empty. The index ends at -1, which tells
// ShowPage() to pick a first entry.
void CImportCompetitorGroupRunPage::UpdateEvents() {
    QRV_TRY {
        const QSignalBlocker quiet(m_events);
        m_events->clear();
        m_tree->SetEventID(QRV_NO_ID, true);
        if (m_client == nullptr)
            return;
        for (const ImportEventEntry& entry : ImportWizardChoices::EventEntries(*m_client)) {
            // Events sit indented under their year.
            const QString indent = entry.value == -1 ? QString() : QStringLiteral("      ");
            // The entry's value travels as item data. An event with value 12 appears indented and
            // carries 12; a year heading carries -1, which OnSelchangeEventCombo() recognises.
            m_events->addItem(indent + ToQString(ImportWizardChoices::EventText(entry)), entry.value);
        }
        m_events->setCurrentIndex(-1);
    }
    QRV_CATCH("CImportCompetitorGroupRunPage::UpdateEvents()")
}

// Setting the first index emits the change signal, and that loads the tree. When the page is shown
// again the index is already set and no signal would come, so the handler is called directly to
// load the event anew.
void CImportCompetitorGroupRunPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        Prepare();
        m_tree->Connect(false);
        if (m_events->currentIndex() < 0) {
            // A negative result means there is nothing to select, and the combo stays without a
            // current item.
            const int first = ImportWizardChoices::FirstSelection(m_events->count());
            if (first >= 0)
                m_events->setCurrentIndex(first);
        } else {
            OnSelchangeEventCombo();
        }
    }
    QRV_CATCH("CImportCompetitorGroupRunPage::ShowPage()")
}

// Selecting a year heading (-1) leaves the tree on the event it showed before; an index below 0 is
// ignored as well.
void CImportCompetitorGroupRunPage::OnSelchangeEventCombo() {
    QRV_TRY {
        const int index = m_events->currentIndex();
        if (index < 0)
            return;
        const int value = m_events->itemData(index).toInt();
        if (value != -1)
            m_tree->SetEventID(static_cast<DWORD>(value), true);
    }
    QRV_CATCH("CImportCompetitorGroupRunPage::OnSelchangeEventCombo()")
}

// Takes the first id that is set, in the order run, event, merge. If the tree reported both run 7
// and event 3, run 7 would be imported. QRV_NO_ID marks an empty selection; if all three hold it,
// the operator is told to select something and the page stays.
int CImportCompetitorGroupRunPage::OnNext() {
    QRV_TRY {
        for (DWORD id : {m_tree->GetSelectedRun(), m_tree->GetSelectedEvent(), m_tree->GetSelectedMerge()})
            if (id != QRV_NO_ID) {
                m_job->ImportFromGroupRunMerge(id);
                return 1;
            }
        Tell("lgTitle_Please_Select_Group_Run", "lgMsgGeneral_Please_Select_Group_Run");
        return 0;
    }
    QRV_CATCH("CImportCompetitorGroupRunPage::OnNext()")
}

std::string CImportCompetitorGroupRunPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Import_Group_Run");
}

std::string CImportCompetitorGroupRunPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Import_Group_Run_Special");
}
