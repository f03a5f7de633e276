/*
 * Shows the results of one run and turns menu choices, keys and double clicks into commands on the
 * selected competitors. ConnectRun() picks the run with its sorting and column setup; the
 * structure and row count that follow supply the column indexes and lap bands, which the cell
 * functions read for colours and pictures. All input meets in OnCommand(), which sets result
 * states and removes competitors through the client and opens other windows through the launcher.
 * The list keeps the run's id and no pointer to the run or its competitors, so each use looks them
 * up again and must cope with null.
 */
#include "console/lists/RunResultListCtrl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/admin/AdminLaunch.h"
#include "console/importexport/ImportExportLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/CorrectionPictureDelegate.h"
#include "console/lists/ListPictures.h"
#include "console/lists/ResultBands.h"
#include "console/print/output/PrintLaunch.h"
#include "console/registration/RegistrationLaunch.h"
#include "console/resultcontrols/ResultPictures.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// Calls itself for sub-menus, so the popup gets the same tree as the entries. A parent entry
// contributes its text only: its command, picture, ticks and greying are not used. If no popup can
// be made for it, its sub-entries are left out with it.
void FillMenu(CQRVMenu& menu, const std::vector<CResultMenuEntry>& entries, const CQRVImageList& pictures) {
    for (const CResultMenuEntry& entry : entries) {
        if (entry.IsSeparator()) {
            menu.AppendItem(QString(), 0, 0);
            continue;
        }
        if (!entry.sub.empty()) {
            if (CQRVMenu* sub = menu.AppendPopup(ToQString(entry.text)))
                FillMenu(*sub, entry.sub, pictures);
            continue;
        }
        const DWORD flags = (entry.grayed ? MF_GRAYED : MF_STRING) | (entry.checked ? MF_CHECKED : 0);
        if (entry.picture >= 0)
            menu.AppendItem(ToQString(entry.text), flags, entry.command, &pictures, entry.picture);
        else
            menu.AppendItem(ToQString(entry.text), flags, entry.command);
        // The item just appended is the last one, so after the fifth item its action is at index
        // 4. This lookup has to stay behind the append and before the next one.
        QAction* added = menu.GetItemAction(menu.GetMenuItemCount() - 1);
        if (entry.data != 0 && added != nullptr)
            added->setData(static_cast<uint>(entry.data));
        // Each popup has a default action of its own. In the DNF and DQ sub-menus this is the
        // greyed heading, while the outer menu keeps its edit entry.
        if (entry.isDefault)
            menu.GetPopup()->setDefaultAction(added);
    }
}

}  // namespace

// `data` is zeroed before the first return, so the caller reads 0 after an empty menu or one
// closed without a choice. exec() runs its own event loop until the menu closes, so the list can
// change meanwhile. The chosen action is read while the local menu still exists; it must not be
// kept beyond this call.
DWORD TrackResultMenu(const std::vector<CResultMenuEntry>& entries, const CQRVImageList& pictures, QPoint at,
                      DWORD* data) {
    QRV_TRY {
        if (data != nullptr)
            *data = 0;
        if (entries.empty())
            return 0;
        CQRVMenu menu;
        menu.CreatePopupMenu();
        FillMenu(menu, entries, pictures);
        const QAction* chosen = menu.GetPopup()->exec(at);
        if (data != nullptr && chosen != nullptr)
            *data = chosen->data().toUInt();
        return CQRVMenu::GetActionCommand(chosen);
    }
    QRV_CATCH("TrackResultMenu()")
}

CRunResultListCtrl::CRunResultListCtrl(QWidget* parent) : CResultListBase(parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("RunResultList"));
        // Rows are dragged out (to the event tree and the copy dialogs); nothing is dropped here.
        m_dragSource = true;
        setItemDelegate(
            new CCorrectionPictureDelegate<CRunResultListCtrl>(this, CResultBands::kCorrectionPicture));
    }
    QRV_CATCH("CRunResultListCtrl::CRunResultListCtrl()")
}

CRunResultListCtrl::~CRunResultListCtrl() = default;

// Both pointers are only stored and the list deletes neither, so the objects must outlive their
// use here.
void CRunResultListCtrl::Initialize(CQRVInterface* look, const SConsoleServices* services) {
    m_look = look;
    m_services = services;
}

void CRunResultListCtrl::SetLaunchers(CLauncher* launcher) {
    m_launcher = launcher;
}

// Null goes back to the list's own pictures. A given image list is kept by pointer, so it must
// stay alive as long as it is shown.
void CRunResultListCtrl::SetResultImages(const CQRVImageList* images) {
    m_shownImages = images != nullptr ? images : &m_images;
    SetImageList(m_shownImages);
}

// A launcher set through SetLaunchers() wins over the one in the services. With neither the result
// is null, and the commands that need a launcher then do nothing.
CLauncher* CRunResultListCtrl::Launcher() const {
    return m_launcher != nullptr ? m_launcher : m_services != nullptr ? m_services->launcher : nullptr;
}

// Gives null without a client, without a connected run, or when the client no longer holds the
// run. A non-null result therefore also proves that there is a client, and the commands rely on
// this when they dereference GetRMComm() after testing GetRun().
CBaseRun* CRunResultListCtrl::GetRun() const {
    CRMComm* client = GetRMComm();
    return client != nullptr && m_runId != QRV_NO_ID ? client->RunFind(m_runId) : nullptr;
}

std::string CRunResultListCtrl::SetupName() const {
    const CBaseRun* run = GetRun();
    return run != nullptr && run->GetRunType() == kRunTypeRace ? kRaceSetup : kQualifySetup;
}

// The vectors are built once and returned by reference, so a caller may hold on to the result. A
// race has ten columns, with laps and total time ahead of the gaps; the other runs have nine, led
// by the best time and without a total time.
const std::vector<std::string>& CRunResultListCtrl::DefaultColumns(bool race) {
    // The places, the competitor, what decided the order, and the points the page assigns.
    static const std::vector<std::string> races = {
        "lgHeader_Pos",     "lgHeader_No",   "lgHeader_Name", "lgHeader_Class",  "lgHeader_Laps",
        "lgHeader_TotalTm", "lgHeader_Diff", "lgHeader_Gap",  "lgHeader_BestTm", "lgHeader_Points"};
    static const std::vector<std::string> others = {"lgHeader_Pos",   "lgHeader_No",     "lgHeader_Name",
                                                    "lgHeader_Class", "lgHeader_BestTm", "lgHeader_Diff",
                                                    "lgHeader_Gap",   "lgHeader_Laps",   "lgHeader_Points"};
    return race ? races : others;
}

// The run is looked up before any member changes, so an unknown id leaves the list as it was. One
// race flag decides everything that must agree: a race gets SortType 0, the race setup and the
// race columns, any other run SortType 1 and the qualify counterparts. The columns of a run
// already shown are not saved here; DisconnectRun() does that and belongs before connecting
// another run.
void CRunResultListCtrl::ConnectRun(DWORD runId) {
    QRV_TRY {
        CRMComm* client = GetRMComm();
        const CBaseRun* run = client != nullptr ? client->RunFind(runId) : nullptr;
        if (run == nullptr)
            return;
        m_runId = runId;
        const bool race = run->GetRunType() == kRunTypeRace;
        // Known before the first rows can arrive, so that they are banded (or not) at once.
        m_notRace = !race;
        m_bands.clear();
        CParameters parameters;
        parameters.Add("UniqueID", runId);
        parameters.Add("ExtraColumns", 1);
        parameters.Add("SortType", race ? 0 : 1);
        Connect(kViewName, 1, parameters, 0);
        SetSortColumn("lgHeader_Pos", 1);
        LoadColumns(race ? kRaceSetup : kQualifySetup, true, DefaultColumns(race));
    }
    QRV_CATCH("CRunResultListCtrl::ConnectRun()")
}

// The columns are saved first, while m_runId still names the run, because SetupName() looks the
// run up to choose the setup. With the id cleared earlier, a race's columns would be stored under
// the qualify setup. Without a run the saving is skipped and the rest still happens.
void CRunResultListCtrl::DisconnectRun() {
    QRV_TRY {
        if (m_runId != QRV_NO_ID)
            SaveColumns(SetupName());
        m_bands.clear();
        Disconnect();
        m_runId = QRV_NO_ID;
    }
    QRV_CATCH("CRunResultListCtrl::DisconnectRun()")
}

// The indexes belong to the view's present structure, so they are looked up again each time it is
// reported. Without a view they become -1, and the code that reads them takes a negative index as
// a column that is not there.
void CRunResultListCtrl::OnListStructure(const std::string& pendingLayout) {
    QRV_TRY {
        CRMListCtrl::OnListStructure(pendingLayout);
        const CRMView* view = GetView();
        auto find = [view](const char* name) { return view != nullptr ? view->ColumnFind(name) : -1; };
        m_penaltiesColumn = find("lgHeader_HasPenalties");
        m_markerColumn = find("lgHeader_Marker");
        m_lapsColumn = find("lgHeader_Laps");
        m_totalTimeColumn = find("lgHeader_TotalTm");
        m_bestTimeColumn = find("lgHeader_BestTm");
        m_pointsColumn = find("lgHeader_Points");
    }
    QRV_CATCH("CRunResultListCtrl::OnListStructure()")
}

// The bands depend on the laps of all rows, so they are rebuilt once the base class has dealt with
// the new count.
void CRunResultListCtrl::OnListCount(int before, int after) {
    QRV_TRY {
        CRMListCtrl::OnListCount(before, after);
        UpdateResultColors();
    }
    QRV_CATCH("CRunResultListCtrl::OnListCount()")
}

// The bands are cleared before the view and the laps column are tested, so if either is missing
// the rows have no bands rather than outdated ones. A run that is not a race returns earlier, its
// bands having been cleared in ConnectRun().
void CRunResultListCtrl::UpdateResultColors() {
    QRV_TRY {
        // Once per change of the rows, so that painting a cell only looks its band up.
        if (m_notRace)
            return;
        m_bands.clear();
        const CRMView* view = GetView();
        if (view == nullptr || m_lapsColumn < 0)
            return;
        m_bands = CResultBands::Build(CResultBands::LapsOf(*view, m_lapsColumn), m_backgroundColour);
    }
    QRV_CATCH("CRunResultListCtrl::UpdateResultColors()")
}

// Null covers a missing client, run or id as well as a competitor the run does not hold. Callers
// treat these cases alike, since a row can still be on screen when its competitor has gone.
CBaseCompetitor* CRunResultListCtrl::CompetitorOf(DWORD id) const {
    CRMComm* client = GetRMComm();
    if (client == nullptr || m_runId == QRV_NO_ID || id == QRV_NO_ID)
        return nullptr;
    return client->CompetitorFind(m_runId, id);
}

// The column plays no part, so a whole row gets the same colours. A missing row counts as group 1.
// Only a competitor that was found and has an empty car registration is marked as unregistered; an
// unknown one is not.
void CRunResultListCtrl::GetCellColor(int rowIndex, int /*column*/, const CRMViewRow* row,
                                      COLORREF& background, COLORREF& text) {
    QRV_TRY {
        const CBaseCompetitor* competitor = row != nullptr ? CompetitorOf(row->GetRowID()) : nullptr;
        const bool noRegistration = competitor != nullptr && competitor->GetCarRegistration().empty();
        static const std::vector<COLORREF> kNoBands;
        CResultBands::RowColours(m_notRace ? kNoBands : m_bands, rowIndex,
                                 row != nullptr ? row->GetGroupID() : 1, noRegistration, m_backgroundColour,
                                 m_textColour, background, text);
    }
    QRV_CATCH("CRunResultListCtrl::GetCellColor()")
}

// Whether the marker column exists is passed apart from its value, so a missing column can be told
// from a marker of 0. A missing cell counts as 0, and a penalty counts only when the cell's text
// is exactly "1". A negative picture number becomes the model's value for no image.
int CRunResultListCtrl::GetImageData(int /*rowIndex*/, int /*column*/, const CRMViewRow* row) {
    QRV_TRY {
        if (row == nullptr)
            return CRMListModel::kNoImage;
        const CRMCell* marker = m_markerColumn >= 0 ? row->GetCell(m_markerColumn) : nullptr;
        const CRMCell* penalty = m_penaltiesColumn >= 0 ? row->GetCell(m_penaltiesColumn) : nullptr;
        const CBaseCompetitor* competitor = CompetitorOf(row->GetRowID());
        const int picture =
            CResultBands::RowPicture(m_markerColumn >= 0, marker != nullptr ? marker->GetInteger() : 0,
                                     penalty != nullptr && penalty->GetText() == "1",
                                     competitor != nullptr && competitor->GetPositionCorrection() != 0);
        return picture < 0 ? CRMListModel::kNoImage : picture;
    }
    QRV_CATCH("CRunResultListCtrl::GetImageData()")
}

// Decides for a single cell, where GetImageData() decides for the row. The column is judged by the
// name the model gives for it, not by the view indexes kept in OnListStructure().
bool CRunResultListCtrl::HasCorrectionPicture(int rowIndex, int column) const {
    QRV_TRY {
        const CRMViewRow* row = GetModel()->GetRow(rowIndex);
        const CColumn* shown = GetModel()->GetListColumn(column);
        if (row == nullptr || shown == nullptr)
            return false;
        const CBaseCompetitor* competitor = CompetitorOf(row->GetRowID());
        return competitor != nullptr && CResultBands::CellCorrected(shown->GetName(), *competitor);
    }
    QRV_CATCH("CRunResultListCtrl::HasCorrectionPicture()")
}

// Rows without an id are left out, so the menu and the commands count only rows they can act on:
// three selected rows, one of them without an id, give two.
std::vector<DWORD> CRunResultListCtrl::GetSelectedIDs() const {
    return SelectedRowIDs(true);
}

// Without a run the menu is empty, and TrackResultMenu() then shows nothing. The ids run from top
// to bottom, so the first one belongs to the topmost selected row that has an id.
std::vector<CResultMenuEntry> CRunResultListCtrl::GetContextMenu() const {
    QRV_TRY {
        if (m_runId == QRV_NO_ID)
            return {};
        const std::vector<DWORD> ids = GetSelectedIDs();
        return ResultListRules::RunMenu(static_cast<int>(ids.size()),
                                        ids.empty() ? nullptr : CompetitorOf(ids.front()));
    }
    QRV_CATCH("CRunResultListCtrl::GetContextMenu()")
}

// State commands are picked out first; the switch then takes both the menu's numbers and the
// accelerator numbers for edit and delete. True means that the command belongs to this list, even
// if an empty selection or a missing run left nothing to do.
bool CRunResultListCtrl::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace RunResultCommand;
        const int state = ResultListRules::StateOfCommand(command);
        if (state >= 0) {
            // The state is known to be non-negative here, which the cast to BYTE depends on: -1
            // would turn into 255.
            const std::vector<DWORD> ids = GetSelectedIDs();
            if (GetRun() != nullptr && !ids.empty())
                ResultListRules::SetResultState(*GetRMComm(), m_runId, ids, static_cast<BYTE>(state));
            return true;
        }
        switch (command) {
            case kEdit:
            case CompetitorCommand::kAccelEdit:
                OnEditCompetitors();
                return true;
            case kRemove:
            case CompetitorCommand::kAccelDelete:
                OnRemoveCompetitors();
                return true;
            case kCorrections:
                OnCorrections();
                return true;
            case kColumns:
                OnChooseColumns();
                return true;
            case kPrint:
                OnPrint();
                return true;
            case kExport:
                OnExport();
                return true;
            // The greyed titles of the two sub-menus would end here as well, as they have neither
            // a state nor a case.
            default:
                return false;
        }
    }
    QRV_CATCH("CRunResultListCtrl::OnCommand()")
}

// Each competitor is queued first and the window is asked for once afterwards, so ten selected
// rows lead to ten queued edits and a single show call. Competitors that have left the run are
// skipped. The last step brings the keyboard focus back to the list.
void CRunResultListCtrl::OnEditCompetitors() {
    QRV_TRY {
        CLauncher* launcher = Launcher();
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (launcher == nullptr || GetRun() == nullptr || ids.empty())
            return;
        for (DWORD id : ResultListRules::HeldCompetitors(*GetRMComm(), m_runId, ids))
            registrationlaunch::EditRunCompetitor(*launcher, m_runId, id, registrationlaunch::EShow::kQueue);
        registrationlaunch::ShowCompetitors(*launcher);
        setFocus();
    }
    QRV_CATCH("CRunResultListCtrl::OnEditCompetitors()")
}

void CRunResultListCtrl::OnRemoveCompetitors() {
    QRV_TRY {
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (GetRun() == nullptr || ids.empty())
            return;
        const bool yes = Prompter().AskYesNo(
            CProgramContext::Translate("lgTitle_Confirm_Competitor_Delete"),
            CProgramContext::Translate("lgMsgGeneral_Delete_the_selected_competitors"), false);
        if (yes) {
            // Clearing the selection before the removal means that no selected row disappears from
            // under it. The ids must be read before this step, since the selection is empty
            // afterwards.
            SelectAllRows(false);
            ResultListRules::RemoveFromRun(*GetRMComm(), m_runId, ids);
        }
        setFocus();
    }
    QRV_CATCH("CRunResultListCtrl::OnRemoveCompetitors()")
}

// Queues and then shows once, as editing does, but the show call also names the run and the focus
// is not taken back to the list.
void CRunResultListCtrl::OnCorrections() {
    QRV_TRY {
        CLauncher* launcher = Launcher();
        const std::vector<DWORD> ids = GetSelectedIDs();
        if (launcher == nullptr || GetRun() == nullptr || ids.empty())
            return;
        for (DWORD id : ResultListRules::HeldCompetitors(*GetRMComm(), m_runId, ids))
            adminlaunch::EditPenalty(*launcher, m_runId, id, adminlaunch::EShow::kQueue);
        adminlaunch::ShowPenalty(*launcher, m_runId);
    }
    QRV_CATCH("CRunResultListCtrl::OnCorrections()")
}

void CRunResultListCtrl::OnChooseColumns() {
    QRV_TRY {
        // The choice is saved with the setup when the list lets its run go.
        if (CLauncher* launcher = Launcher())
            printlaunch::EditColumns(*launcher, this, GetView());
    }
    QRV_CATCH("CRunResultListCtrl::OnChooseColumns()")
}

// Only the run's id is needed, so the run is not looked up first. The selection becomes the
// filter, with ids 7 and 12 giving "7,12"; an empty selection does not stop the printing.
void CRunResultListCtrl::OnPrint() {
    QRV_TRY {
        CLauncher* launcher = Launcher();
        if (launcher == nullptr || m_runId == QRV_NO_ID)
            return;
        CParameters parameters;
        parameters.Add("UniqueID", m_runId);
        parameters.Add("FilterCompetitors", ResultListRules::PrintFilter(GetSelectedIDs()));
        printlaunch::Print(*launcher, parameters, std::string());
    }
    QRV_CATCH("CRunResultListCtrl::OnPrint()")
}

// The selection has no influence here: the run is exported by its id. The client must hold the run
// and the run must have an event, otherwise nothing happens.
void CRunResultListCtrl::OnExport() {
    QRV_TRY {
        const CBaseRun* run = GetRun();
        CLauncher* launcher = Launcher();
        if (launcher == nullptr || run == nullptr || run->GetEvent() == nullptr)
            return;
        importexportlaunch::ExportResult(*launcher, m_runId, this);
    }
    QRV_CATCH("CRunResultListCtrl::OnExport()")
}

// The keypad modifier is removed before the lookup, so Delete on the numeric pad acts like the
// main key. A taken key is accepted even when it has no command, which keeps it from the base list
// and from the parent widget.
void CRunResultListCtrl::keyPressEvent(QKeyEvent* event) {
    QRV_TRY {
        const ResultListRules::SResultListKey action = ResultListRules::KeyAction(
            event->key(), static_cast<unsigned>((event->modifiers() & ~Qt::KeypadModifier).toInt()));
        if (!action.taken) {
            CRMListCtrl::keyPressEvent(event);
            return;
        }
        event->accept();
        if (action.command != 0)
            OnCommand(action.command);
    }
    QRV_CATCH("CRunResultListCtrl::keyPressEvent()")
}

// The base class handles the click first, so the selection is up to date when the edit command
// reads it. With no row selected the command finds no ids and returns.
void CRunResultListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CRMListCtrl::mouseDoubleClickEvent(event);
    event->accept();
    OnCommand(RunResultCommand::kEdit);
}
