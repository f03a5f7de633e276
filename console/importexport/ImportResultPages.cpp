// The import wizard's preview page, where the rows to import are marked, and its finish page.
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <algorithm>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/importexport/ImportWizardPages.h"
#include "console/importexport/ImportWizardWidgets.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "console/importexport/model/ImportFormat.h"
#include "console/importexport/model/ImportWizardChoices.h"
#include "console/launch/LauncherServices.h"
#include "controls/QRVColor.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVMenu.h"
#include "controls/StorableTexts.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseField.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using importwizard::Place;
using importwizard::Tr;

namespace {

// The field list that headerData() reads the captions of the custom fields from.
constexpr int kCustomFieldList = 3;
// The first of the custom fields among the sixteen columns: column 8 shows custom field 0 and
// column 15 custom field 7.
constexpr int kFirstAdditional = 8;
// Commands of the list's context menu. OnMenuCommand() ignores other values, so a menu closed
// without a choice changes no mark.
constexpr DWORD kSelectCommand = 10000;
constexpr DWORD kDeselectCommand = 10001;

// The two pictures of the mark: an empty box and a ticked one, 16 by 16.
QPixmap MarkPicture(bool ticked) {
    QPixmap picture(16, 16);
    // A new pixmap has undefined contents; filling it with transparency also lets the row's colour
    // show around the box.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 1));
    painter.setBrush(Qt::white);
    // The half coordinates put the one-pixel line on whole pixels: the left edge at 2.5 covers 2
    // to 3 and the right edge at 2.5 + 11 = 13.5 covers 13 to 14. With whole numbers, antialiasing
    // would smear each edge over two pixels.
    painter.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (ticked) {
        painter.setPen(QPen(QColor(0x10, 0x60, 0x10), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{4.5, 8.0}, {7.0, 10.5}, {11.5, 5.0}};
        painter.drawPolyline(tick, 3);
    }
    return picture;
}

// Rows the file may not hold as its writer meant them: a light orange, apart from the yellow of
// letters that cannot be stored.
QColor DoubtfulBackground() {
    return QColor(0xFF, 0xD8, 0xB0);
}

// An invalid QVariant leaves the colour to the view's palette.
QVariant Colour(DWORD colour) {
    return colour == ImportColours::kDefaultColour ? QVariant() : QVariant(ToQColor(colour));
}

}  // namespace

// ---- CImportCompetitorCreatePage ---------------------------------------------------------------

// Every import row with the cells its bindings give, the mark as the first column's picture.
class CImportCompetitorCreatePage::CRowsModel : public QAbstractTableModel {
public:
    // The pictures are drawn once and shared by all rows. Their order counts: data() takes index 0
    // for an unmarked row and 1 for a marked one.
    explicit CRowsModel(CImportCompetitorCreatePage& page)
        : QAbstractTableModel(&page), m_page(page), m_pictures{MarkPicture(false), MarkPicture(true)} {}

    // The count is taken between the two calls, so the view never sees it change outside a reset.
    // Needed whenever the job may have other rows; for changed marks or a new order RowsChanged()
    // is enough.
    void Reload() {
        beginResetModel();
        m_rows = m_page.m_job != nullptr ? m_page.m_job->GetRowCount() : 0;
        endResetModel();
    }
    // Announces all cells as changed without a reset, which would drop the selection that the
    // marking commands work on. With 5 rows the range runs from (0, 0) to (4, 15); with none there
    // is no valid last index, hence the test.
    void RowsChanged() {
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, ImportFormat::kFieldCount - 1));
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ImportFormat::kFieldCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const CImportCompetitor* job = m_page.m_job;
        // The row is checked against the job itself, because m_rows is the count of the last
        // Reload() and the job may have fewer rows by now.
        if (!index.isValid() || job == nullptr || index.row() >= job->GetRowCount())
            return {};
        switch (role) {
            case Qt::DisplayRole:
                return ToQString(ImportWizardChoices::PreviewText(*job, index.row(), index.column()));
            case Qt::DecorationRole:
                if (index.column() != 0)
                    return {};
                // The mark is a picture in the first column, not an item check box, so clicks
                // reach the marks through the page's handlers.
                return m_pictures[ImportWizardChoices::PreviewTicked(*job, index.row()) ? 1 : 0];
            case Qt::ForegroundRole:
                return Colour(ImportWizardChoices::PreviewColours(*job, index.row()).text);
            case Qt::BackgroundRole:
                // The order decides which warning wins: a doubtful cell is orange even if it also
                // holds letters that cannot be stored, and the tooltip still tells about those
                // letters. The row's own colour comes last.
                if (ImportWizardChoices::PreviewDoubtful(*job, index.row(), index.column()))
                    return DoubtfulBackground();
                // The first row gets no letter warning while it is skipped as the header, since
                // its texts are not imported.
                if (index.row() != 0 || job->GetHeaderLine() == 0)
                    if (ImportWizardChoices::PreviewChange(*job, index.row(), index.column()) != nullptr)
                        return UnstorableTextBackground();
                return Colour(ImportWizardChoices::PreviewColours(*job, index.row()).background);
            case Qt::ToolTipRole:
                if (const SImportCellChange* change =
                        ImportWizardChoices::PreviewChange(*job, index.row(), index.column()))
                    return importwizard::ChangeHint(*change);
                return {};
            default:
                return {};
        }
    }
    // The section is tested against both ends because it indexes the table of fields below.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
            section >= ImportFormat::kFieldCount)
            return {};
        if (section < kFirstAdditional)
            return Tr(ImportFormat::Fields()[static_cast<size_t>(section)].header);
        // Column 10, for example, asks for custom field 10 - 8 = 2. A missing client or field
        // gives an empty caption; the column itself stays, so the column numbers keep matching the
        // fields.
        const CBaseField* field =
            m_page.m_client != nullptr
                ? m_page.m_client->FieldGetHead(kCustomFieldList, section - kFirstAdditional)
                : nullptr;
        return field != nullptr ? ToQString(field->GetName()) : QString();
    }

private:
    CImportCompetitorCreatePage& m_page;
    QPixmap m_pictures[2];
    // The row count the view was last told, 0 until the page is first shown. It changes in
    // Reload() alone, inside a reset.
    int m_rows = 0;
};

// Builds the list, the two notes and the buttons, and leads each user action to a handler that
// changes the job's marks or order and then calls Refresh(). The notes start hidden in the same
// place; ShowUnstorable() gives them their real positions. A double click runs the same handler as
// a click, so that a quick second click also counts.
CImportCompetitorCreatePage::CImportCompetitorCreatePage(CWizardDialog* wizard)
    : CImportWizardPage(kTemplateID, wizard) {
    QRV_TRY {
        Place(new QLabel(QStringLiteral("lgLabel_Select_Competitors:"), this), 0, QRect(4, 4, 200, 10));
        m_list = Place(new CQRVListCtrl(this), 22145, QRect(4, 16, 362, 166));
        // Shown, with the list shortened, while marked rows hold letters that cannot be stored.
        m_letters = Place(new QLabel(this), 0, QRect(4, 152, 362, 30));
        m_letters->setWordWrap(true);
        m_letters->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_letters->hide();
        // Shown likewise while marked rows have another number of cells or a registration a
        // spreadsheet turned into a number.
        m_doubtful = Place(new QLabel(this), 0, QRect(4, 152, 362, 30));
        m_doubtful->setWordWrap(true);
        m_doubtful->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_doubtful->hide();
        m_model = new CRowsModel(*this);
        m_list->setModel(m_model);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        m_list->header()->setSectionsClickable(true);
        for (int column = 0; column < ImportFormat::kFieldCount; ++column)
            m_list->setColumnWidth(column, 80);
        m_selectAll =
            Place(new QPushButton(QStringLiteral("lgButton_Select_All"), this), 22163, QRect(4, 188, 70, 14));
        m_deselectAll = Place(new QPushButton(QStringLiteral("lgButton_Deselect_All"), this), 22164,
                              QRect(80, 188, 70, 14));
        connect(m_list->header(), &QHeaderView::sectionClicked, this,
                [this](int column) { OnColumnClickPreviewList(column); });
        connect(m_list, &QAbstractItemView::clicked, this, [this] { OnClickPreviewList(); });
        connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnClickPreviewList(); });
        connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
            // The commands apply to the selected rows, not to the row under the pointer. The point
            // is relative to the viewport, hence the mapping through it rather than through the
            // list.
            CQRVMenu menu;
            menu.CreatePopupMenu();
            menu.AppendItem(Tr("lgMenu_Select"), MF_STRING, kSelectCommand);
            menu.AppendItem(Tr("lgMenu_Deselect"), MF_STRING, kDeselectCommand);
            const DWORD command = menu.TrackPopupMenu(m_list->viewport()->mapToGlobal(point));
            menu.DestroyMenu();
            OnMenuCommand(command);
        });
        connect(m_selectAll, &QPushButton::clicked, this, [this] { OnSelectButton(); });
        connect(m_deselectAll, &QPushButton::clicked, this, [this] { OnDeselectButton(); });
    }
    QRV_CATCH("CImportCompetitorCreatePage::CImportCompetitorCreatePage()")
}

CImportCompetitorCreatePage::~CImportCompetitorCreatePage() = default;

// The rows are read again at each showing, because the column choices on an earlier page decide
// what they contain. The list's bottom edge is remembered once, before ShowUnstorable() first
// shortens the list; taken later, it would already be the shortened edge and the list could not
// grow back.
void CImportCompetitorCreatePage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        m_model->Reload();
        if (m_listBottom < 0)
            m_listBottom = m_list->geometry().bottom();
        ShowUnstorable();
        // 80 wide, or as wide as a caption needs in the program's font.
        for (int column = 0; column < ImportFormat::kFieldCount; ++column)
            m_list->setColumnWidth(column, std::max(80, m_list->header()->sectionSizeHint(column)));
    }
    QRV_CATCH("CImportCompetitorCreatePage::ShowPage()")
}

// The selected rows in ascending order. The model shows the job's rows one to one, so these
// numbers are the job's own row indexes and can go straight to the marking functions.
std::vector<int> CImportCompetitorCreatePage::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection lists its rows in no dependable order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Called after each change of marks or order. The notes count marked rows only, so they may have
// to appear, change or vanish with a single click, and the list's height with them. The number of
// rows is not read again.
void CImportCompetitorCreatePage::Refresh() {
    m_model->RowsChanged();
    ShowUnstorable();
    m_list->viewport()->repaint();
}

QString CImportCompetitorCreatePage::UnstorableText(const ImportUnstorable& found) {
    return ToQString(CProgramContext::Translate("lgLabel_Import_Letters_Cannot_Be_Stored", found.cells)) +
           QStringLiteral(" ") + UnstorableLettersText(found.letters);
}

// One line for each kind of doubt found, so none, one or two. The note on the page and the
// question in OnNext() both use this text and therefore tell the operator the same thing.
QString CImportCompetitorCreatePage::DoubtfulText(const ImportDoubtful& found) {
    QStringList lines;
    if (found.otherCellCount > 0)
        lines << ToQString(CProgramContext::Translate("lgLabel_Import_Rows_Other_Cell_Count",
                                                      found.otherCellCount, found.cells));
    if (found.registrationAsNumber > 0)
        lines << ToQString(CProgramContext::Translate("lgLabel_Import_Registrations_As_Numbers",
                                                      found.registrationAsNumber,
                                                      found.registrationExample.c_str()));
    return lines.join(QStringLiteral("\n"));
}

QString CImportCompetitorCreatePage::QuestionText(const ImportUnstorable& found) {
    // Each changing text by name, as the editors' question shows them, then the letters.
    std::vector<std::pair<QString, QString>> texts;
    // The text as read is UTF-32 and can hold letters the code page lacks, so it is converted on
    // its own path; the stored text goes the usual way.
    for (const auto& [read, stored] : found.texts)
        texts.emplace_back(QString::fromStdU32String(read), ToQString(stored));
    return ToQString(CProgramContext::Translate("lgLabel_Import_Texts_Cannot_Be_Stored", found.cells)) +
           QStringLiteral("\n\n") + UnstorableTextsList(texts) + QStringLiteral("\n") +
           Tr("lgLabel_Letters_Stored_Instead") + QStringLiteral(" ") + UnstorableLettersText(found.letters) +
           QStringLiteral("\n\n") + Tr("lgMsgWarning_Import_Nearest_Letters");
}

// Works out both notes anew from the marked rows and fits the list above them. Starting from the
// remembered bottom edge and not from the present one makes repeated calls give the same layout,
// and without notes the list gets its full height back.
void CImportCompetitorCreatePage::ShowUnstorable() {
    QRV_TRY {
        const ImportUnstorable found =
            m_job != nullptr ? ImportWizardChoices::MarkedUnstorable(*m_job) : ImportUnstorable{};
        const ImportDoubtful doubtful =
            m_job != nullptr ? ImportWizardChoices::MarkedDoubtful(*m_job) : ImportDoubtful{};
        const bool letters = found.cells > 0;
        if (letters)
            m_letters->setText(UnstorableText(found));
        if (doubtful.Any())
            m_doubtful->setText(DoubtfulText(doubtful));
        // The notes stack up from the list's own bottom edge, each as high as its text needs.
        int bottom = m_listBottom;
        for (QLabel* label : {m_letters, m_doubtful}) {
            const bool shown = label == m_letters ? letters : doubtful.Any();
            label->setVisible(shown);
            if (!shown)
                continue;
            // The height of the wrapped text at the list's width, and at least one line of the
            // font.
            const int height =
                std::max(label->heightForWidth(m_list->width()), label->fontMetrics().height());
            // With the list's bottom at 300 and a letters note 30 high, the note covers 271 to 300
            // and the next bottom is 300 - 34 = 266. A doubtful note 15 high then covers 252 to
            // 266, and the list ends at 247. The 4 is the gap between them.
            label->setGeometry(m_list->x(), bottom - height + 1, m_list->width(), height);
            bottom -= height + 4;
        }
        QRect list = m_list->geometry();
        list.setBottom(bottom);
        m_list->setGeometry(list);
    }
    QRV_CATCH("CImportCompetitorCreatePage::ShowUnstorable()")
}

// Sorts the job's rows themselves and not a view of them, so that a row number in the list stays
// the job's row index, as SelectedRows() needs. The list keeps the column and direction, from
// which the next click works out its own direction.
void CImportCompetitorCreatePage::OnColumnClickPreviewList(int column) {
    QRV_TRY {
        if (column < 0 || column >= ImportFormat::kFieldCount)
            return;
        int direction = 0;
        const int sortColumn = m_list->GetSortColumn(&direction);
        const int next = ImportWizardChoices::NextSortDirection(sortColumn, direction, column);
        m_list->SetSortColumn(column, next);
        m_job->SortRowsOn(ImportFormat::Fields()[static_cast<size_t>(column)].key, next);
        Refresh();
    }
    QRV_CATCH("CImportCompetitorCreatePage::OnColumnClickPreviewList()")
}

// Acts on the whole selection, which the click has already changed: after a shift-click over rows
// 2 to 4 all three are passed on, not just the clicked one.
void CImportCompetitorCreatePage::OnClickPreviewList() {
    QRV_TRY {
        ImportWizardChoices::FlipMarks(*m_job, SelectedRows());
        Refresh();
    }
    QRV_CATCH("CImportCompetitorCreatePage::OnClickPreviewList()")
}

// Sets the selected rows to one given state, where a click flips them; rows already in that state
// are not turned round.
void CImportCompetitorCreatePage::OnMenuCommand(DWORD command) {
    QRV_TRY {
        if (command != kSelectCommand && command != kDeselectCommand)
            return;
        ImportWizardChoices::SetMarks(*m_job, SelectedRows(), command == kSelectCommand ? 1 : 0);
        Refresh();
    }
    QRV_CATCH("CImportCompetitorCreatePage::OnMenuCommand()")
}

// Marks all rows, whatever is selected. The notes can grow by this, since more rows are counted.
void CImportCompetitorCreatePage::OnSelectButton() {
    QRV_TRY {
        ImportWizardChoices::SetAllMarks(*m_job, 1);
        Refresh();
    }
    QRV_CATCH("CImportCompetitorCreatePage::OnSelectButton()")
}

// The reverse of OnSelectButton(). With no row marked there is nothing left to warn about, so the
// notes go too.
void CImportCompetitorCreatePage::OnDeselectButton() {
    QRV_TRY {
        ImportWizardChoices::SetAllMarks(*m_job, 0);
        Refresh();
    }
    QRV_CATCH("CImportCompetitorCreatePage::OnDeselectButton()")
}

// Both questions come before ImportNow(), so a refusal returns 0 with nothing imported, and the
// operator can unmark rows and try again; rows that are not marked raise no question. After the
// import the page is left if anything went in, even when TellJobError() had something to report:
// with 10 rows marked and 2 refused, the error is shown and the wizard goes on. With none imported
// the page stays.
int CImportCompetitorCreatePage::OnNext() {
    QRV_TRY {
        // Texts with letters the code page cannot hold go in with the nearest letters only when
        // the operator, told which and what instead, chose so; otherwise the page stays.
        if (const ImportUnstorable found = ImportWizardChoices::MarkedUnstorable(*m_job); found.cells > 0) {
            // The prompter lent with the services answers if there is one; otherwise the program's
            // message box asks.
            CLauncherPrompter& prompter = m_services.prompter != nullptr
                                              ? *m_services.prompter
                                              : CMessageBoxPrompter::GetProgramPrompter();
            if (!prompter.AskStoreAsShown(UnstorableTextsTitle(), QuestionText(found)))
                return 0;
        }
        // Rows the file may not hold as its writer meant them go in only after the operator saw
        // them marked and said so.
        if (const ImportDoubtful doubtful = ImportWizardChoices::MarkedDoubtful(*m_job); doubtful.Any()) {
            // Chosen again in the same way, as this question is independent of the first: either
            // may come up alone, or both in turn.
            CLauncherPrompter& prompter = m_services.prompter != nullptr
                                              ? *m_services.prompter
                                              : CMessageBoxPrompter::GetProgramPrompter();
            if (!prompter.AskYesNo(CProgramContext::Translate("lgTitle_Import_Doubtful_Rows"),
                                   FromQString(DoubtfulText(doubtful)) + "\n\n" +
                                       CProgramContext::Translate("lgMsgWarning_Import_Doubtful_Rows"),
                                   true))
                return 0;
        }
        const int imported = m_job->ImportNow();
        // Rows the target could not take are told about also when others went in.
        TellJobError();
        return imported != 0 ? 1 : 0;
    }
    QRV_CATCH("CImportCompetitorCreatePage::OnNext()")
}

std::string CImportCompetitorCreatePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_Create");
}

std::string CImportCompetitorCreatePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_Create_Special");
}

// ---- CImportCompetitorListCtrl -----------------------------------------------------------------

void CImportCompetitorListCtrl::GetCellColor(int /*rowIndex*/, int /*column*/, const CRMViewRow* row,
                                             COLORREF& /*background*/, COLORREF& text) {
    // Blue marks the competitors whose registration is found among the job's rows. The match is by
    // registration, not by who added the competitor, so one that was there before with the same
    // registration is blue as well. In all other cases the colours are left as they came in.
    QRV_TRY {
        CRMComm* client = GetRMComm();
        if (client == nullptr || m_job == nullptr || row == nullptr)
            return;
        const CBaseCompetitor* competitor = client->CompetitorFind(m_job->GetTarget(), row->GetRowID());
        if (competitor != nullptr && m_job->FindRegistration(competitor->GetCarRegistration()) != nullptr)
            text = ImportColours::kBlue;
    }
    QRV_CATCH("CImportCompetitorListCtrl::GetCellColor()")
}

// ---- CImportCompetitorFinishPage ---------------------------------------------------------------

CImportCompetitorFinishPage::CImportCompetitorFinishPage(CWizardDialog* wizard)
    : CImportWizardPage(kTemplateID, wizard) {
    // Only the controls are made here. The client, the columns and the job reach the list in
    // Prepare(), and its data is connected in ShowPage().
    QRV_TRY {
        Place(new QLabel(QStringLiteral("lgLabel_Competitors:"), this), 0, QRect(4, 4, 200, 10));
        m_list = Place(new CImportCompetitorListCtrl(this), 22145, QRect(4, 16, 362, 166));
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->header()->setSectionsClickable(false);
        // The view's transponder column is narrower than its caption; let it take the rest.
        m_list->header()->setStretchLastSection(true);
        m_counts = Place(new QLabel(QStringLiteral("lgLabel_Added_Competitors"), this), 22245,
                         QRect(4, 188, 362, 12));
    }
    QRV_CATCH("CImportCompetitorFinishPage::CImportCompetitorFinishPage()")
}

CImportCompetitorFinishPage::~CImportCompetitorFinishPage() {
    // The callback holds a pointer to this page, and the job lives longer than the frame's pages.
    // Left in place, it would call a destroyed page at the next server answer.
    if (m_job != nullptr)
        m_job->SetAnswerCallback({});
    // Ends the connection made in ShowPage() while the list still exists; Qt deletes the child
    // widgets after this destructor has run.
    m_list->Disconnect();
}

// Done once, at the first showing, because it needs the job and the client. It uses the job
// unchecked; ShowPage() has tested it. The list gets its client, columns and job here, before
// ShowPage() connects it, as GetCellColor() needs both client and job to colour a row.
void CImportCompetitorFinishPage::Prepare() {
    if (m_prepared)
        return;
    m_prepared = true;
    m_list->SetRMComm(m_client);
    for (const char* column :
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Car_Transponders"})
        m_list->AddColumnIndex(column, false);
    m_list->SetJob(m_job);
    QPalette colours = m_counts->palette();
    // The same blue as the rows that GetCellColor() picks out, so the counts read as their
    // caption.
    colours.setColor(QPalette::WindowText, ToQColor(ImportColours::kBlue));
    m_counts->setPalette(colours);
    m_counts->setWordWrap(true);
    m_counts->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Remembered before ShowAnswer() first resizes the label, which then grows upwards from this
    // fixed edge.
    m_countsBottom = m_counts->geometry().bottom();
    // The counts follow the server's answers as they come.
    m_job->SetAnswerCallback([this] { OnServerAnswer(); });
}

void CImportCompetitorFinishPage::OnServerAnswer() {
    // Told while the mirror applies a broadcast: a failure here is the page's, not the mirror's.
    QRVRunOutermost(
        "CImportCompetitorFinishPage::OnServerAnswer()", [this] { ShowAnswer(); }, ReportTo("Tarvex: error"));
}

void CImportCompetitorFinishPage::ShowAnswer() {
    QRV_TRY {
        if (!m_prepared || m_job == nullptr)
            return;
        QStringList lines;
        for (const std::string& line : ImportWizardChoices::AnswerLines(*m_job))
            lines << ToQString(line);
        m_counts->setText(lines.join(QStringLiteral("\n")));
        const int height =
            std::max(m_counts->heightForWidth(m_counts->width()), m_counts->fontMetrics().height());
        m_counts->setGeometry(m_counts->x(), m_countsBottom - height + 1, m_counts->width(), height);
        QRect list = m_list->geometry();
        list.setBottom(std::min(m_countsBottom - m_counts->fontMetrics().height() - 6, m_counts->y() - 6));
        m_list->setGeometry(list);
    }
    QRV_CATCH("CImportCompetitorFinishPage::ShowAnswer()")
}

void CImportCompetitorFinishPage::ShowPage(bool shown) {
    // Prepare() must come before Connect(), so that the columns and the client are set when the
    // rows arrive. The list is connected when the target is a merge, an event or a run the client
    // knows; for another target it stays unconnected and the counts alone tell the result.
    // ShowAnswer() at the end catches up with answers that came before the callback was set.
    QRV_TRY {
        if (!shown || m_job == nullptr)
            return;
        Prepare();
        const DWORD target = m_job->GetTarget();
        if (m_client != nullptr &&
            (m_client->MergeFind(target) != nullptr || m_client->EventFind(target) != nullptr ||
             m_client->RunFind(target) != nullptr))
            m_list->Connect("lgView_Competitors", 0, CParameters("UniqueID", target), 0);
        m_list->SetSortColumn("lgHeader_No", 1);
        ShowAnswer();
    }
    QRV_CATCH("CImportCompetitorFinishPage::ShowPage()")
}

std::string CImportCompetitorFinishPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_Finish_Page");
}

std::string CImportCompetitorFinishPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Import_Competitor_Finish_Page_Special");
}
