// The import wizard's column format page: sixteen column choices, the preview of the first four
// rows as they would be read, and the template menu.
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/importexport/ImportWizardPages.h"
#include "console/importexport/ImportWizardWidgets.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "console/importexport/model/ImportFormat.h"
#include "console/importexport/model/ImportWizardChoices.h"
#include "controls/Profile.h"
#include "controls/QRVColor.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVMenu.h"
#include "datamodel/BaseField.h"
#include "kernel/QRVException.h"

using importwizard::Place;
using importwizard::Tr;

namespace {

// The field list that CustomFieldName() and OnInitDialog() ask the client for; both must use the
// same one, or the labels and the preview's captions would name different fields.
constexpr int kCustomFieldList = 3;
// Splits the sixteen fields in two halves: 0-7 have fixed captions from ImportFormat::Fields(),
// 8-15 are the custom fields 0-7. Column 10, for example, is custom field 10 - 8 = 2. The
// constructor also breaks the page's two columns of controls at this number.
constexpr int kFirstAdditional = 8;

// Indexed by field, in the order of ImportFormat::Fields(), like kLabelIds below. The numbers have
// gaps (the last two are 22163 and 22166), so an id cannot be computed from the field; a field
// that moves in Fields() must move in both tables.
const int kComboIds[ImportFormat::kFieldCount] = {22128, 22130, 22131, 22132, 22134, 22136, 22137, 22138,
                                                  22139, 22140, 22141, 22142, 22143, 22144, 22163, 22166};
const int kLabelIds[ImportFormat::kFieldCount] = {22153, 22154, 22155, 22156, 22157, 22158, 22159, 22160,
                                                  22147, 22148, 22149, 22150, 22151, 22152, 22161, 22164};

// The name of custom competitor field `index` (0-7), empty when there is none.
std::string CustomFieldName(CRMComm* client, int index) {
    // Without a client there are no custom fields to ask for, and the captions of columns 8-15
    // stay empty.
    if (client == nullptr)
        return {};
    const CBaseField* field = client->FieldGetHead(kCustomFieldList, index);
    return field != nullptr ? field->GetName() : std::string();
}

QString HeaderText(CRMComm* client, int column) {
    if (column >= kFirstAdditional)
        return ToQString(CustomFieldName(client, column - kFirstAdditional));
    return Tr(ImportFormat::Fields()[static_cast<size_t>(column)].header);
}

// An invalid QVariant lets the view draw with its own palette, so rows without a colour of their
// own follow the program's look.
QVariant Colour(DWORD colour) {
    return colour == ImportColours::kDefaultColour ? QVariant() : QVariant(ToQColor(colour));
}

}  // namespace

// The preview of the first rows: each column shows the source column its choice binds.
class CImportCompetitorFormatPage::CPreviewModel : public QAbstractTableModel {
public:
    // The page is the model's parent and so deletes it. The model copies nothing: it reads the
    // page's combo boxes and job whenever the view asks, which is why a changed choice needs just
    // a redraw.
    explicit CPreviewModel(CImportCompetitorFormatPage& page) : QAbstractTableModel(&page), m_page(page) {}

    // The change of the file row's cell the column shows (the skipped header row has none).
    const SImportCellChange* ChangeOf(const CImportCompetitor& job, const QModelIndex& index) const {
        // A negative binding means that the column shows no column of the file.
        const int binding = m_page.Binding(index.column());
        // The row count is checked first because rowCount() reports kPreviewRows even for a
        // shorter file: with two rows in the file, rows 2 and 3 of the preview must not reach
        // GetRow().
        if (index.row() >= job.GetRowCount() || binding < 0 || (index.row() == 0 && job.GetHeaderLine() != 0))
            return nullptr;
        return job.GetRow(index.row())->GetChange(binding);
    }

    // Nothing changes between the two calls, as the model holds no data. The reset is there to
    // make the view forget what it has shown and ask for cells and captions again.
    void Reload() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a cell, and cells have no rows below them. The top level has a fixed
        // number of rows whatever the file holds.
        return parent.isValid() ? 0 : ImportFormat::kPreviewRows;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ImportFormat::kFieldCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The view may ask before the page has been given a job; it then gets blank cells.
        if (!index.isValid() || m_page.m_job == nullptr)
            return {};
        const CImportCompetitor& job = *m_page.m_job;
        switch (role) {
            case Qt::DisplayRole:
                return ToQString(ImportFormat::PreviewCell(job, index.row(), m_page.Binding(index.column())));
            case Qt::ForegroundRole:
                return Colour(ImportWizardChoices::FormatColours(job, index.row()).text);
            case Qt::BackgroundRole:
                // The warning for letters that cannot be stored goes before the row's own colour,
                // which would otherwise hide it.
                if (ChangeOf(job, index) != nullptr)
                    return UnstorableTextBackground();
                return Colour(ImportWizardChoices::FormatColours(job, index.row()).background);
            case Qt::ToolTipRole:
                // Asks the same ChangeOf() as the background, so a coloured cell and its
                // explanation go together.
                if (const SImportCellChange* change = ChangeOf(job, index))
                    return importwizard::ChangeHint(*change);
                return {};
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return HeaderText(m_page.m_client, section);
    }

private:
    CImportCompetitorFormatPage& m_page;
};

// Builds the controls without touching the job or the client; the choices are filled in by
// ShowPage() and the names of the custom fields by OnInitDialog().
CImportCompetitorFormatPage::CImportCompetitorFormatPage(CWizardDialog* wizard)
    : CImportWizardPage(kTemplateID, wizard) {
    QRV_TRY {
        m_heading = Place(new QLabel(QStringLiteral("lgLabel_Specify_Column_Setup"), this), 22146,
                          QRect(4, 2, 200, 10));
        auto* line = Place(new QFrame(this), 0, QRect(4, 13, 362, 1));
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        for (int field = 0; field < ImportFormat::kFieldCount; ++field) {
            // Fields 0-7 go down the left side and 8-15 down the right, 14 units apart. Field 10
            // gives column 1, top 17 + 2 * 14 = 45 and left 186, so its label is placed at (186,
            // 47) and its combo box at (272, 45).
            const int column = field < kFirstAdditional ? 0 : 1;
            const int top = 17 + (field % kFirstAdditional) * 14;
            const int left = column == 0 ? 4 : 186;
            const auto index = static_cast<size_t>(field);
            m_labels[index] =
                Place(new QLabel(QString::fromLatin1(ImportFormat::Fields()[index].label), this),
                      kLabelIds[index], QRect(left, top + 2, 84, 10));
            m_combos[index] = Place(new CQRVComboBox(this), kComboIds[index],
                                    QRect(left + 86, top, column == 0 ? 90 : 92, 12));
            // UpdateItems() uses the preview and its model, which are made further down. The combo
            // boxes are still empty here, and they are not filled before ShowPage(), when both
            // exist.
            connect(m_combos[index], &QComboBox::currentIndexChanged, this, [this](int) { UpdateItems(); });
        }
        m_skipFirstRow = Place(new QCheckBox(QStringLiteral("lgButton_Skip_First_Row"), this), 22162,
                               QRect(4, 132, 200, 12));
        connect(m_skipFirstRow, &QCheckBox::clicked, this, [this] { OnSkipFirstRowCheck(); });
        m_templateButton =
            Place(new QPushButton(QStringLiteral("lgButton_Template"), this), 22165, QRect(300, 130, 64, 14));
        connect(m_templateButton, &QPushButton::clicked, this, [this] { OnTemplateButton(); });
        m_preview = Place(new CQRVListCtrl(this), 22145, QRect(4, 148, 362, 56));
        m_previewModel = new CPreviewModel(*this);
        m_preview->setModel(m_previewModel);
        m_preview->setRootIsDecorated(false);
        m_preview->setSelectionMode(QAbstractItemView::SingleSelection);
        m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_preview->header()->setSectionsClickable(false);
    }
    QRV_CATCH("CImportCompetitorFormatPage::CImportCompetitorFormatPage()")
}

CImportCompetitorFormatPage::~CImportCompetitorFormatPage() = default;

// The base class takes the services first, then the templates are loaded through the file service.
// ShowPage() and the template menu walk this same list, so the call belongs before the page is
// first shown.
void CImportCompetitorFormatPage::SetServices(const CImportWizardServices& services) {
    QRV_TRY {
        CImportWizardPage::SetServices(services);
        m_templates.Initialize(services.files);
        m_templates.LoadImportTemplates();
    }
    QRV_CATCH("CImportCompetitorFormatPage::SetServices()")
}

void CImportCompetitorFormatPage::Prepare() {
    // Both OnInitDialog() and ShowPage() call this, and whichever comes first does the work. The
    // flag is set before the work, so a second call does not start it again.
    if (m_prepared)
        return;
    m_prepared = true;
    for (CQRVComboBox* combo : m_combos)
        combo->Initialize(GetInterface());
    importwizard::MakeBold(m_heading, GetInterface());
}

BOOL CImportCompetitorFormatPage::OnInitDialog() {
    QRV_TRY {
        CImportWizardPage::OnInitDialog();
        Prepare();
        // The custom fields that exist name their labels.
        const int count = m_client != nullptr ? m_client->FieldGetCount(kCustomFieldList) : 0;
        for (int number = 1; number <= 8 && number <= count; ++number) {
            // Custom fields count from 0 and the loop from 1: number 3 reads custom field 2 and
            // names label 10. A field with an empty name blanks its label, without a lone colon;
            // labels past the client's count keep the text from ImportFormat::Fields().
            const std::string name = CustomFieldName(m_client, number - 1);
            m_labels[static_cast<size_t>(kFirstAdditional + number - 1)]->setText(
                name.empty() ? QString() : ToQString(name + ":"));
        }
        return 1;
    }
    QRV_CATCH("CImportCompetitorFormatPage::OnInitDialog()")
}

// Nonzero when the job already knows its columns, so there is nothing to choose here. Without a
// job the page is not skipped.
int CImportCompetitorFormatPage::SkipPage() {
    return m_job != nullptr ? m_job->GetColumnsKnown() : 0;
}

// The order matters. The combo boxes are filled from the job first, because a template's selection
// depends on their item count; the last template may then replace those choices. Both steps keep
// the combo boxes silent, so the preview is reloaded and updated at the end. The lists are rebuilt
// at each showing, since the job's columns may have changed on an earlier page. Hiding the page
// does nothing: the bindings are stored by OnNext().
void CImportCompetitorFormatPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || m_job == nullptr)
            return;
        Prepare();
        FillComboBoxes();
        if (ImportWizardChoices::ShouldApplyLastTemplate(*m_job))
            LoadLastTemplate();
        m_skipFirstRow->setChecked(m_job->GetHeaderLine() != 0);
        m_previewModel->Reload();
        for (int column = 0; column < ImportFormat::kFieldCount; ++column)
            m_preview->setColumnWidth(column, 80);
        UpdateItems();
    }
    QRV_CATCH("CImportCompetitorFormatPage::ShowPage()")
}

void CImportCompetitorFormatPage::FillComboBoxes() {
    // The same items serve all sixteen combo boxes. The job is used unchecked here; ShowPage(),
    // the caller, has made sure of it.
    const std::vector<std::string> items =
        ImportFormat::ComboItems(*m_job, CProgramContext::Translate("lgCombo_None"));
    for (int field = 0; field < ImportFormat::kFieldCount; ++field) {
        CQRVComboBox* combo = m_combos[static_cast<size_t>(field)];
        // Clearing, adding the first item and selecting would each signal a changed index and
        // redraw the preview with half of the combo boxes filled.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const std::string& item : items)
            combo->addItem(ToQString(item));
        // Bindings are looked up by the field's key, not by its position. The items must be in by
        // now, as their count goes into the selection.
        const int binding = m_job->GetImportColumn(ImportFormat::Fields()[static_cast<size_t>(field)].key);
        combo->setCurrentIndex(ImportFormat::SelectionOf(binding, combo->count()));
    }
}

// The choice as a binding, read from the combo box itself. A field outside 0-15 gives -2, which,
// like any negative value, ChangeOf() takes as no column.
int CImportCompetitorFormatPage::Binding(int field) const {
    if (field < 0 || field >= ImportFormat::kFieldCount)
        return -2;
    return ImportFormat::BindingOf(m_combos[static_cast<size_t>(field)]->currentIndex());
}

void CImportCompetitorFormatPage::UpdateItems() {
    // The model reads the choices as it draws.
    m_preview->viewport()->update();
    m_previewModel->Reload();
}

// Reads all sixteen choices, then hands them to the job in one call; until here the job keeps its
// former bindings. The skipped first row is different: OnSkipFirstRowCheck() has stored that
// already.
int CImportCompetitorFormatPage::OnNext() {
    QRV_TRY {
        std::array<int, ImportFormat::kFieldCount> bindings{};
        for (int field = 0; field < ImportFormat::kFieldCount; ++field)
            bindings[static_cast<size_t>(field)] = Binding(field);
        ImportFormat::Apply(*m_job, bindings);
        return 1;
    }
    QRV_CATCH("CImportCompetitorFormatPage::OnNext()")
}

// Stored in the job at once because the preview takes the header row from the job, not from the
// check box. This is tied to the click, so the setChecked() in ShowPage() does not come back here.
void CImportCompetitorFormatPage::OnSkipFirstRowCheck() {
    QRV_TRY {
        m_job->SetHeaderLine(m_skipFirstRow->isChecked() ? 1 : 0);
        m_previewModel->Reload();
        m_preview->repaint();
    }
    QRV_CATCH("CImportCompetitorFormatPage::OnSkipFirstRowCheck()")
}

// Sets the choices and remembers the template's name as the last one used. The preview is not
// updated, because the signals are blocked; a caller has to see to UpdateItems() afterwards, as
// ShowPage() and the Load command do.
void CImportCompetitorFormatPage::TemplateToPage(const CImportTemplate& model) {
    QRV_TRY {
        for (int field = 0; field < ImportFormat::kFieldCount; ++field) {
            CQRVComboBox* combo = m_combos[static_cast<size_t>(field)];
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(ImportFormat::SelectionOf(
                model.ColumnGetIndex(ImportFormat::Fields()[static_cast<size_t>(field)].key),
                combo->count()));
        }
        if (CProfile* profile = CProfile::GetProgramProfile())
            profile->WriteProfileString(kSection, kLastTemplate, model.GetName());
    }
    QRV_CATCH("CImportCompetitorFormatPage::TemplateToPage()")
}

// Writes all sixteen fields, unbound ones too, so nothing of the template's earlier columns
// remains. It changes the template object alone; the callers save it afterwards.
void CImportCompetitorFormatPage::PageToTemplate(CImportTemplate& model) const {
    QRV_TRY {
        for (int field = 0; field < ImportFormat::kFieldCount; ++field)
            model.ColumnSetIndex(ImportFormat::Fields()[static_cast<size_t>(field)].key, Binding(field));
    }
    QRV_CATCH("CImportCompetitorFormatPage::PageToTemplate()")
}

void CImportCompetitorFormatPage::LoadLastTemplate() {
    const CProfile* profile = CProfile::GetProgramProfile();
    if (profile == nullptr)
        return;
    // Names are compared exactly, and the first match is taken. When none matches, for example
    // because the template was deleted, the choices made from the job's bindings stay.
    const std::string last = profile->GetProfileString(kSection, kLastTemplate);
    for (CImportTemplate* model = m_templates.GetHead(); model != nullptr; model = m_templates.GetNext())
        if (model->GetName() == last) {
            TemplateToPage(*model);
            return;
        }
}

void CImportCompetitorFormatPage::OnTemplateButton() {
    QRV_TRY {
        // Replies that arrive while the menu is open retire templates instead of deleting them,
        // so the templates it lists stay valid until it closes.
        std::vector<CImportTemplate*> shown;
        for (CImportTemplate* model = m_templates.GetHead();
             model != nullptr && static_cast<int>(shown.size()) < ImportTemplateCommand::kMaxOffered;
             model = m_templates.GetNext())
            shown.push_back(model);
        CQRVMenu menu;
        menu.CreatePopupMenu();
        CQRVMenu* load = menu.AppendPopup(Tr("lgMenu_Load"));
        CQRVMenu* save = menu.AppendPopup(Tr("lgMenu_Save"));
        CQRVMenu* remove = menu.AppendPopup(Tr("lgMenu_Delete"));
        for (size_t position = 0; position < shown.size(); ++position) {
            // A template stands under all three submenus at the same offset, and the base number
            // tells the commands apart: the third template is kLoad + 2, kSave + 2 and kDelete +
            // 2. The limit on `shown` bounds that offset.
            const QString name = ToQString(shown[position]->GetName());
            const auto offset = static_cast<DWORD>(position);
            load->AppendItem(name, MF_STRING, ImportTemplateCommand::kLoad + offset);
            save->AppendItem(name, MF_STRING, ImportTemplateCommand::kSave + offset);
            remove->AppendItem(name, MF_STRING, ImportTemplateCommand::kDelete + offset);
        }
        save->AppendItem(QString(), MF_SEPARATOR, 0);
        save->AppendItem(Tr("lgMenu_New"), MF_STRING, ImportTemplateCommand::kNew);
        const DWORD command =
            menu.TrackPopupMenu(m_templateButton->mapToGlobal(QPoint(0, m_templateButton->height())));
        menu.DestroyMenu();
        OnTemplateCommand(command, shown);
    }
    QRV_CATCH("CImportCompetitorFormatPage::OnTemplateButton()")
}

// Takes the position in the command as one in the whole list as it is now, without the menu's
// limit. The menu passes its own list instead, so that a position means the template that was
// displayed.
void CImportCompetitorFormatPage::OnTemplateCommand(DWORD command) {
    std::vector<CImportTemplate*> shown;
    for (CImportTemplate* model = m_templates.GetHead(); model != nullptr; model = m_templates.GetNext())
        shown.push_back(model);
    OnTemplateCommand(command, shown);
}

// A position outside `shown` leaves the model null, and loading, saving and deleting then do
// nothing. A new template needs no model.
void CImportCompetitorFormatPage::OnTemplateCommand(DWORD command,
                                                    const std::vector<CImportTemplate*>& shown) {
    QRV_TRY {
        const ImportTemplateCommand chosen = ImportTemplateCommand::Decode(command);
        CImportTemplate* model = chosen.position >= 0 && chosen.position < static_cast<int>(shown.size())
                                     ? shown[static_cast<size_t>(chosen.position)]
                                     : nullptr;
        switch (chosen.kind) {
            case ImportTemplateCommand::Kind::Load:
                if (model != nullptr) {
                    TemplateToPage(*model);
                    UpdateItems();
                }
                break;
            case ImportTemplateCommand::Kind::Save:
                if (model != nullptr) {
                    // The page's choices must be in the template before it is saved, or the old
                    // columns would be written again.
                    PageToTemplate(*model);
                    m_templates.ImportTemplateSave(model);
                    UpdateItems();
                }
                break;
            case ImportTemplateCommand::Kind::New: {
                // A cancelled name leaves the list as it was, because the template is made after
                // the answer. If the list gives no template for the name, nothing is saved.
                std::string name;
                if (!AskName(name))
                    break;
                if (CImportTemplate* made = m_templates.ImportTemplateGetNew(name)) {
                    PageToTemplate(*made);
                    m_templates.ImportTemplateSave(made);
                }
                break;
            }
            case ImportTemplateCommand::Kind::Delete:
                // The choices on the page stay as they are. The remembered last name stays too,
                // and LoadLastTemplate() then finds no match for it.
                if (model != nullptr)
                    m_templates.ImportTemplateDelete(model);
                break;
            case ImportTemplateCommand::Kind::None:
                break;
        }
    }
    QRV_CATCH("CImportCompetitorFormatPage::OnTemplateCommand()")
}

bool CImportCompetitorFormatPage::AskName(std::string& name) {
    // An answer function, when set, takes the place of the dialog and decides both the name and
    // the result.
    if (m_nameAnswer)
        return m_nameAnswer(name);
    CImportCompetitorSaveDialog dialog(this);
    dialog.Initialize(m_client, GetInterface());
    dialog.SetPrompter(m_services.prompter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written after acceptance only, so `name` is unchanged when the dialog is cancelled.
    name = dialog.GetName();
    return true;
}

std::string CImportCompetitorFormatPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_Format");
}

std::string CImportCompetitorFormatPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_Format_Special");
}
