/*
 * Shows the championships of a list with a tick each, takes a layout and a paper orientation, and
 * prints the ticked ones through a chart. CLaunchedPrintDialog builds one dialog per launch and
 * passes in the pointers that OnInitDialog turns into the opening state of the controls. From then
 * on CChampionshipCheckModel holds the ticks and the radio buttons hold the rest, and OnOK reads
 * it all back. The model gets its clicks and keys through the dialog's event filter. It keeps
 * borrowed championship pointers, so the list must not lose a championship while the dialog is
 * open.
 */
#include "console/championship/PrintChampionshipDialog.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/DialogPlacing.h"
#include "console/championship/model/Championship.h"
#include "console/print/output/ChampionshipChart.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

constexpr int kWidthUnits = 322;
constexpr int kHeightUnits = 271;
// Shared with the model, so that the drawn picture, the list's icon size and the clickable area
// stay the same size.
constexpr int kTickSize = CChampionshipCheckModel::kTickSize;

using dialogform::Place;
using dialogform::Units;

// The explicit group matters because the five radio buttons share the dialog as parent: without
// groups Qt would treat them as one exclusive set, and choosing an orientation would clear the
// layout.
QRadioButton* Radio(QWidget* parent, int id, const char* key, const QRect& units, QButtonGroup& group) {
    auto* button = Place(new QRadioButton(QString::fromLatin1(key), parent), id, units);
    group.addButton(button);
    return button;
}

// A tick box of the list: a white box with a grey frame, with a dark tick when checked.
QPixmap TickPicture(bool ticked) {
    QPixmap picture(kTickSize, kTickSize);
    // A new QPixmap has undefined content, so it is cleared before anything is drawn on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.setBrush(Qt::white);
    // The half-pixel offset centres the one-pixel pen on whole pixels: with a size of 13 the lines
    // run at 0.5 and 12.5 and fill pixels 0 and 12, so the frame stays sharp despite antialiasing.
    painter.drawRect(QRectF(0.5, 0.5, kTickSize - 1, kTickSize - 1));
    if (ticked) {
        painter.setPen(QPen(QColor(32, 32, 32), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 6.5);
        tick.lineTo(5.5, 9);
        tick.lineTo(10, 3.5);
        painter.drawPath(tick);
    }
    return picture;
}

// The header band's podium: three blocks, the winner's the highest, on a transparent ground.
QPixmap Podium(int width, int height) {
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each block is a quarter of the width at most, so three of them and the margin of 4 fit. For
    // 125 by 40 the block is 31 wide and the first one starts at 125 - 93 - 4 = 28.
    const int block = std::min(width / 4, height);
    const int left = width - 3 * block - 4;
    const struct {
        int column;
        double share;
        QColor colour;
        const char* place;
    } steps[] = {{0, 0.55, QColor(192, 192, 192), "2"},
                 {1, 0.85, QColor(230, 184, 40), "1"},
                 {2, 0.40, QColor(205, 127, 50), "3"}};
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(8, block / 2));
    painter.setFont(font);
    for (const auto& step : steps) {
        // The share gives the height and the block stands on the lower edge. At height 40 the
        // shares give 22, 34 and 16, so the blocks start at 18, 6 and 24 from the top.
        const int h = static_cast<int>(height * step.share);
        const QRect rect(left + step.column * block, height - h, block - 1, h - 1);
        painter.setPen(step.colour.darker(140));
        painter.setBrush(step.colour);
        painter.drawRect(rect);
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(step.place));
    }
    return picture;
}

// Adapter between the launcher and the dialog. The dialog lives for one call, so no ticks carry
// over from one launch to the next.
class CLaunchedPrintDialog : public CChampionshipLaunchedDialog {
public:
    int DoChampionshipModal(const CLaunchRequest& request, SChampionshipLaunch& launch) override {
        if (launch.championship == nullptr || launch.list == nullptr)
            return kIDCANCEL;
        CPrintChampionshipDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, launch.list);
        // Has to come before exec(), because OnInitDialog takes both the first tick and the layout
        // from this championship.
        dialog.SetChampionship(launch.championship);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// The factory gets a function that makes a new adapter per call, not a shared object.
void RegisterPrintChampionshipDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(championshiplaunch::kPrint, [] { return std::make_unique<CLaunchedPrintDialog>(); });
    }
    QRV_CATCH("RegisterPrintChampionshipDialog()")
}

// ---- CChampionshipCheckModel ------------------------------------------------------------------

CChampionshipCheckModel::CChampionshipCheckModel(QObject* parent)
    : QAbstractTableModel(parent), m_ticked(TickPicture(true)), m_unticked(TickPicture(false)) {}

// Replaces the rows, so earlier ticks and status texts are lost. The walk goes through the list's
// own GetHead and GetNext position, so nothing else may walk the same list meanwhile. A null
// `preselected` matches no championship and leaves every row unticked.
void CChampionshipCheckModel::Fill(CChampionshipList& list, const CChampionship* preselected) {
    QRV_TRY {
        beginResetModel();
        m_entries.clear();
        for (CChampionship* championship = list.GetHead(); championship != nullptr;
             championship = list.GetNext())
            m_entries.push_back({championship, championship == preselected, {}});
        endResetModel();
    }
    QRV_CATCH("CChampionshipCheckModel::Fill()")
}

// Null for a row outside the table. The pointer still belongs to the championship list.
CChampionship* CChampionshipCheckModel::GetChampionship(int row) const {
    return row >= 0 && row < rowCount() ? m_entries[static_cast<std::size_t>(row)].championship : nullptr;
}

bool CChampionshipCheckModel::IsChecked(int row) const {
    return row >= 0 && row < rowCount() && m_entries[static_cast<std::size_t>(row)].checked;
}

// Rows outside the table are ignored, which also makes Toggle harmless for them: IsChecked answers
// false and the following call returns here.
void CChampionshipCheckModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount())
        return;
    m_entries[static_cast<std::size_t>(row)].checked = checked;
    const QModelIndex cell = index(row, 0);
    // The tick is purely a picture, so the decoration of the first column is the one thing that
    // views need to fetch again.
    emit dataChanged(cell, cell, {Qt::DecorationRole});
}

// The order follows m_entries, not the order in which the operator ticked, and so decides the
// order in the print-out.
std::vector<CChampionship*> CChampionshipCheckModel::Checked() const {
    std::vector<CChampionship*> checked;
    for (const SEntry& entry : m_entries)
        if (entry.checked)
            checked.push_back(entry.championship);
    return checked;
}

// The number of columns changes, which a plain dataChanged cannot tell a view, hence the reset.
// The reset drops the selection and current row of an attached view, while ticks and status texts
// stay in m_entries.
void CChampionshipCheckModel::ShowStatusColumn(bool show) {
    beginResetModel();
    m_statusColumn = show;
    endResetModel();
}

void CChampionshipCheckModel::SetStatus(int row, const std::string& text) {
    if (row < 0 || row >= rowCount())
        return;
    m_entries[static_cast<std::size_t>(row)].status = text;
    // The text is kept even while the column is hidden and appears when it is shown. With two
    // columns there is no index for column 2, so no change is signalled then.
    if (m_statusColumn) {
        const QModelIndex cell = index(row, 2);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

std::string CChampionshipCheckModel::GetStatus(int row) const {
    return row >= 0 && row < rowCount() ? m_entries[static_cast<std::size_t>(row)].status : std::string();
}

// Qt sends mouse events of an item view to its viewport but keys to the view itself, so both must
// be watched for clicks and the space bar to work.
bool CChampionshipCheckModel::ToggleOnEvent(CQRVListCtrl& list, QObject* watched, QEvent* event) {
    if (watched == list.viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = list.indexAt(at);
        // The clickable strip starts at the cell's left edge and is 13 + 8 = 21 pixels wide: with
        // the cell at 0, x = 20 turns the tick and x = 21 does not. A double click brings two
        // releases and so turns it twice.
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == 0 &&
            at.x() < list.visualRect(index).left() + kTickSize + 8)
            Toggle(index.row());
        // The release is not used up, so the list still finishes its own mouse handling.
        return false;
    }
    if (watched == &list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = list.currentIndex();
        if (current.isValid()) {
            Toggle(current.row());
            // Using up the key keeps the view from also applying its own meaning of the space bar
            // to the row.
            return true;
        }
    }
    return false;
}

int CChampionshipCheckModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a view asks for children of a row; a flat table has to answer 0.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int CChampionshipCheckModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (m_statusColumn ? 3 : 2);
}

// Name and season are read from the championship at each request, not copied by Fill, so the
// pointers must stay valid as long as the rows are shown.
QVariant CChampionshipCheckModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SEntry& entry = m_entries[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0:
                return ToQString(entry.championship->GetName());
            case 1:
                return ToQString(entry.championship->GetSeason());
            default:
                return ToQString(entry.status);
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return entry.checked ? m_ticked : m_unticked;
    return {};
}

QVariant CChampionshipCheckModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kHeaders[] = {"lgHeader_Name", "lgLabel_Season", "lgHeader_Status"};
    // Checked against columnCount(), which is 2 or 3, so the lookup stays inside the three headers
    // and the status header is given out just while its column is shown.
    if (section < 0 || section >= columnCount())
        return {};
    return ToQString(CProgramContext::Translate(kHeaders[section]));
}

// ---- CPrintChampionshipDialog -----------------------------------------------------------------

CPrintChampionshipDialog::CPrintChampionshipDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // The model and the list are stored before the event filters go in, because eventFilter uses
    // both without a null check. The widgets and the model have Qt parents, which delete them.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Print_Championship"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, kWidthUnits, kHeightUnits).size());

        m_title = Place(new CQRVStatic(QStringLiteral("lgLabel_Print_Championship_Info"), this), kIdTitle,
                        Units(10, 10, 191, 8));
        m_subtitle = Place(new CQRVStatic(QStringLiteral("lgLabel_Print_Championship_Info_Special"), this),
                           kIdSubtitle, Units(16, 20, 226, 8));
        DialogPlacing::HeaderBand(this, kWidthUnits, 35, {m_title, m_subtitle});
        const QRect pictureRect = Units(195, 3, 120, 30);
        auto* picture = Place(new QLabel(this), kIdPicture, pictureRect);
        picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        picture->setPixmap(Podium(125, 40));

        Place(new QGroupBox(QStringLiteral("lgLabel_Select_Championships"), this), 0, Units(10, 40, 300, 85));
        m_list = Place(new CQRVListCtrl(this), kIdList, Units(20, 55, 280, 60));
        m_model = new CChampionshipCheckModel(m_list);
        m_list->setModel(m_model);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setIconSize(QSize(kTickSize, kTickSize));
        m_list->viewport()->installEventFilter(this);
        m_list->installEventFilter(this);

        auto* layouts = new QButtonGroup(this);
        Place(new QGroupBox(QStringLiteral("lgLabel_Select_Layout"), this), 0, Units(10, 129, 300, 55));
        m_layout[0] = Radio(this, kIdEventTotals, "lgCombo_EventTotals", Units(20, 144, 270, 10), *layouts);
        m_layout[1] = Radio(this, kIdRunTotals, "lgCombo_RunTotals", Units(20, 157, 275, 10), *layouts);
        m_layout[2] =
            Radio(this, kIdEventRunTotals, "lgCombo_EventRunTotals", Units(20, 170, 275, 10), *layouts);

        auto* orientations = new QButtonGroup(this);
        Place(new QGroupBox(QStringLiteral("lgLabel_Orientation"), this), 0, Units(10, 190, 300, 40));
        m_portrait = Radio(this, kIdPortrait, "lgLabel_Portrait", Units(20, 210, 65, 10), *orientations);
        m_landscape = Radio(this, kIdLandscape, "lgLabel_Landscape", Units(110, 210, 78, 10), *orientations);

        Place(new QFrame(this), 0, Units(0, 245, kWidthUnits, 1))->setFrameShape(QFrame::HLine);
        m_print = Place(new QPushButton(QStringLiteral("lgButton_Print"), this), 1, Units(185, 250, 60, 14));
        m_print->setDefault(true);
        m_cancel =
            Place(new QPushButton(QStringLiteral("lgButton_Cancel"), this), 2, Units(250, 250, 60, 14));
        m_cancel->setAutoDefault(false);
        connect(m_print, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
    QRV_CATCH("CPrintChampionshipDialog::CPrintChampionshipDialog()")
}

CPrintChampionshipDialog::~CPrintChampionshipDialog() = default;

// Call before the dialog opens. The pointers are kept, not owned; without a list the table simply
// stays empty.
void CPrintChampionshipDialog::Initialize(CQRVInterface* look, CRMComm* client, CChampionshipList* list) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_championships = list;
    }
    QRV_CATCH("CPrintChampionshipDialog::Initialize()")
}

// The view mode doubles as the index into m_layout. Any other value gives -1, and OnInitDialog
// then checks no layout.
int CPrintChampionshipDialog::LayoutIndexOf(int viewMode) {
    return viewMode >= CChampionship::kViewEvent && viewMode <= CChampionship::kViewRunEvent ? viewMode : -1;
}

// Turns the buttons into the chart's numbering, which starts at 1: (false, true, false) gives 2.
// The tests run in turn without else, so a later true overrides an earlier one.
int CPrintChampionshipDialog::DisplayModeOf(bool eventTotals, bool runTotals, bool eventRunTotals) {
    int mode = -1;
    if (eventTotals)
        mode = 1;
    if (runTotals)
        mode = 2;
    if (eventRunTotals)
        mode = 3;
    return mode;
}

BOOL CPrintChampionshipDialog::OnInitDialog() {
    // The layout comes from the championship and the orientation from the profile. Any non-zero
    // value means landscape, as does a missing profile or key.
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (GetInterface() != nullptr)
            m_title->setFont(GetInterface()->GetBoldFont().GetFont());
        const int layout = m_championship != nullptr ? LayoutIndexOf(m_championship->GetViewMode()) : -1;
        if (layout >= 0)
            m_layout[layout]->setChecked(true);
        const CProfile* profile = CProfile::GetProgramProfile();
        const int landscape =
            profile != nullptr ? profile->GetProfileInt(kProfileSection, kProfileKey, 1) : 1;
        (landscape != 0 ? m_landscape : m_portrait)->setChecked(true);

        FillPrintList();
        m_list->setColumnWidth(0, 250);
        m_list->setColumnWidth(1, 100);
        m_list->setFocus();
        return 1;
    }
    QRV_CATCH("CPrintChampionshipDialog::OnInitDialog()")
}

// A second call puts the ticks back to the preselected championship and drops the operator's own.
void CPrintChampionshipDialog::FillPrintList() {
    QRV_TRY {
        if (m_championships != nullptr)
            m_model->Fill(*m_championships, m_championship);
    }
    QRV_CATCH("CPrintChampionshipDialog::FillPrintList()")
}

void CPrintChampionshipDialog::OnOK() {
    // The chart is a local object lent to m_printChart by reference, so a replacement printer has
    // to be finished with it on return. accept() stands outside the count test, so an empty choice
    // closes the dialog too.
    QRV_TRY {
        const int mode =
            DisplayModeOf(m_layout[0]->isChecked(), m_layout[1]->isChecked(), m_layout[2]->isChecked());
        CChampionshipChart chart;
        chart.Initialize(GetInterface(), m_client);
        for (CChampionship* championship : m_model->Checked())
            chart.AddChampionship(championship);
        if (chart.ChampionshipGetCount() > 0) {
            // The totals mode may be -1 here when no layout button is checked.
            chart.SetTotalsMode(mode);
            chart.SetLandscape(m_landscape->isChecked() ? 1 : 0);
            if (m_printChart)
                m_printChart(chart);
            else
                chart.Print(m_destination);
        }
        accept();
    }
    QRV_CATCH("CPrintChampionshipDialog::OnOK()")
}

// Both accept() and reject() end in done(), which makes it the one place that catches every way of
// closing.
void CPrintChampionshipDialog::done(int result) {
    QRV_TRY {
        if (!m_written) {
            // Set before writing, so a repeated call to done() does not write the profile again.
            m_written = true;
            if (CProfile* profile = CProfile::GetProgramProfile())
                profile->WriteProfileInt(kProfileSection, kProfileKey, m_landscape->isChecked() ? 1 : 0);
        }
        CQRVDialog::done(result);
    }
    QRV_CATCH("CPrintChampionshipDialog::done()")
}

// Events the model does not use up go on to the base class, among them the mouse release that has
// just turned a tick.
bool CPrintChampionshipDialog::eventFilter(QObject* watched, QEvent* event) {
    if (m_model->ToggleOnEvent(*m_list, watched, event))
        return true;
    return CQRVDialog::eventFilter(watched, event);
}
