/*
 * Drives the championship window: it holds the selection, the lines of the selector, the round
 * list, the enabled tasks and the current page, and tells a view when they change. Commands, page
 * links and selector changes end in a few shared steps: SelectChampionship() switches the whole
 * state, ShowChampionship() stores, recalculates and renders, and the two Fill methods rebuild the
 * lists. Dialogs change the championship objects, and the manager then saves them through m_list.
 * Announcements come back through OnNotify(), which selects and draws again. Initialize() must run
 * before commands, and OnConnect() once the client's records can be read.
 */
#include "console/championship/ChampionshipManager.h"

#include <cstdio>

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/Round.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// The place of a row is its task number: m_taskEnabled is indexed both by the rows here and by
// ETask values, so the rows must stay in the order of ETask. The leading number runs from 0 to 3,
// as the indexes of kGroups do.
const std::array<CChampionshipManager::STask, CChampionshipManager::kTaskCount> CChampionshipManager::kTasks =
    {{
        {0, "lgLabel_New_Championship", kCommandNew, 3, true},
        {0, "lgLabel_Edit_Championship", kCommandEdit, 26, false},
        {0, "lgLabel_Delete_Championship", kCommandDelete, 14, false},
        {1, "lgLabel_New_Event_Result", kCommandNewRound, 23, false},
        {1, "lgLabel_Edit_Event_Result", kCommandEditRound, 27, false},
        {1, "lgLabel_Delete_Event_Result", kCommandDeleteRound, 14, false},
        {2, "lgLabel_Championship_Display_Options", kCommandDisplay, 4, true},
        {3, "lgLabel_Publish_Championship_on_Vexola", kCommandUpload, 23, true},
        {3, "lgButton_Export_Championship", kCommandExport, 1, false},
        {3, "lgLabel_Print", kCommandPrint, 0, false},
    }};

const std::array<const char*, 4> CChampionshipManager::kGroups = {
    "lgLabel_Championship_Tasks", "lgLabel_Event_Result_Task", "lgLabel_Display_Tasks",
    "lgLabel_Publish_Tasks"};

CChampionshipManager::CChampionshipManager() {
    for (int task = 0; task < kTaskCount; ++task)
        m_taskEnabled[task] = kTasks[task].enabledAtStart;
    m_list.Attach(this);
}

// Detaching comes first, while the manager is still whole. The list is a member and is destroyed
// only after this body, so it no longer reaches the manager as an observer.
CChampionshipManager::~CChampionshipManager() {
    m_list.Detach(this);
}

// A null factory, prompter or chooser is replaced by the program's own, while a null view is kept
// and simply not told. The list is connected last, so an announcement finds the view and the
// helpers in place.
void CChampionshipManager::Initialize(const CLaunchRequest& request, CChampionshipManagerView* view,
                                      CDialogFactory* factory, CLauncherPrompter* prompter,
                                      CFileChooser* chooser, CFileServices* files) {
    QRV_TRY {
        m_request = request;
        m_view = view;
        m_factory = factory != nullptr ? factory : &CDialogFactory::GetProgramFactory();
        m_prompter = prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter();
        m_chooser = chooser != nullptr ? chooser : &CFileDialogChooser::GetProgramChooser();
        m_list.Initialize(request.services.client, files);
    }
    QRV_CATCH("CChampionshipManager::Initialize()")
}

// Passing All through the list also reaches OnNotify() below, as the manager observes its own
// list. That call fills the selector and shows the list page, even when the client has no records.
void CChampionshipManager::OnConnect() {
    QRV_TRY {
        // The records the client holds already (a manager made after the data arrived).
        m_list.OnNotify(ENotifyKind::All, nullptr);
        m_list.LoadChampionships();
    }
    QRV_CATCH("CChampionshipManager::OnConnect()")
}

// The list tells no observers when it is emptied, so the manager clears everything it derived from
// the list itself: the selection, the lines and the rounds. The tasks return to their state at the
// start, and the page becomes blank.
void CChampionshipManager::OnDisconnect() {
    QRV_TRY {
        m_eventId = -1;
        m_selectedNumber = 0;
        m_roundIndex = -1;
        m_list.Initialize();
        m_lines.clear();
        m_lineSelection = -1;
        m_rounds.clear();
        for (int task = 0; task < kTaskCount; ++task)
            m_taskEnabled[task] = kTasks[task].enabledAtStart;
        m_tiesBoxEnabled = false;
        SetPage({});
        ControlsChanged();
    }
    QRV_CATCH("CChampionshipManager::OnDisconnect()")
}

// The selection is kept as a list number and looked up on each call, so a championship that has
// gone gives null instead of a stale pointer. Zero is free to mean none because list numbers start
// at 1.
CChampionship* CChampionshipManager::GetSelectedChampionship() const {
    return m_selectedNumber != 0 ? m_list.FindByNumber(m_selectedNumber) : nullptr;
}

CRound* CChampionshipManager::GetSelectedRound() const {
    CChampionship* championship = GetSelectedChampionship();
    return championship != nullptr && m_roundIndex >= 0 ? championship->RoundGetAt(m_roundIndex) : nullptr;
}

// All and Remove carry no championship, so they clear the selection and lead back to the list
// page. The selector is filled last, from the selection that has come out of this.
void CChampionshipManager::OnNotify(ENotifyKind kind, CChampionship* championship) {
    QRV_TRY {
        if (m_selectAdded && kind == ENotifyKind::Add) {
            // OnNewChampionship() sets the flag, and the next Add is taken for the championship it
            // saved. The flag is cleared at once, so later additions are not selected in this way.
            SelectChampionship(championship);
            m_selectAdded = false;
        }
        CChampionship* selected = GetSelectedChampionship();
        if (selected != nullptr && selected == championship)
            SelectChampionship(selected);
        else
            SelectChampionship(nullptr);
        FillChampionshipList(GetSelectedChampionship());
    }
    QRV_CATCH("CChampionshipManager::OnNotify()")
}

// The number is set first because SelectRound(), FillRoundList() and ShowChampionship() all look
// the selection up through it. Contains() only compares pointers, so a championship that has left
// the list counts as none without being touched. The page is shown with save false: this also runs
// for announced changes, and saving here would answer each announcement with another change.
void CChampionshipManager::SelectChampionship(CChampionship* championship) {
    QRV_TRY {
        if (championship != nullptr && !m_list.Contains(championship))
            championship = nullptr;
        m_selectedNumber = championship != nullptr ? championship->GetListNumber() : 0;
        const bool enable = championship != nullptr;
        for (ETask task : {kEdit, kDelete, kNewRound, kDisplay, kPrint, kExport, kPublish})
            m_taskEnabled[task] = enable;
        m_tiesBoxEnabled = enable;
        SelectRound(-1);
        FillRoundList();
        if (championship != nullptr)
            ShowChampionship(false);
        else
            SetPage(m_list.ToHTML());
        ControlsChanged();
    }
    QRV_CATCH("CChampionshipManager::SelectChampionship()")
}

// An unknown number leaves the selection and the page as they are, for example when a link names a
// championship deleted since.
void CChampionshipManager::SelectChampionshipByNumber(int listNumber) {
    QRV_TRY {
        if (CChampionship* championship = m_list.FindByNumber(listNumber)) {
            FillChampionshipList(championship);
            SelectChampionship(championship);
        }
    }
    QRV_CATCH("CChampionshipManager::SelectChampionshipByNumber()")
}

// The order is store, recalculate, render. Without a selected championship nothing happens and the
// page stays.
void CChampionshipManager::ShowChampionship(bool save) {
    QRV_TRY {
        CChampionship* championship = GetSelectedChampionship();
        if (championship == nullptr)
            return;
        if (save)
            m_list.ChampionshipSave(*championship);
        championship->CalculateChampionship();
        SetPage(championship->ToHTML(true, m_showTies));
    }
    QRV_CATCH("CChampionshipManager::ShowChampionship()")
}

// An index without a round becomes -1, which stands for none. When the index is unchanged the
// method returns early, so callers may pass -1 freely without another notice to the view.
void CChampionshipManager::SelectRound(int index) {
    QRV_TRY {
        if (GetSelectedChampionship() == nullptr || index < 0 ||
            GetSelectedChampionship()->RoundGetAt(index) == nullptr)
            index = -1;
        if (index == m_roundIndex)
            return;
        m_roundIndex = index;
        m_taskEnabled[kEditRound] = index >= 0;
        m_taskEnabled[kDeleteRound] = index >= 0;
        ControlsChanged();
    }
    QRV_CATCH("CChampionshipManager::SelectRound()")
}

// Championships come sorted by season, so a heading is needed only where the season changes. With
// A and B in 2024 and C in 2023, the lines are 2024, A, B, 2023, C. Headings carry list number 0,
// by which OnSelectorChanged() tells them apart.
void CChampionshipManager::FillChampionshipList(const CChampionship* select) {
    QRV_TRY {
        m_lines.clear();
        m_lineSelection = -1;
        std::string previousSeason;
        for (CChampionship* championship = m_list.GetHead(); championship != nullptr;
             championship = m_list.GetNext()) {
            const std::string season = championship->GetSeason();
            if (season != previousSeason)
                m_lines.push_back({season, kSeasonPicture, 0, 0});
            // The size before the line is added is the index the line will get. In the example
            // above, selecting B gives 2.
            if (championship == select)
                m_lineSelection = static_cast<int>(m_lines.size());
            m_lines.push_back(
                {championship->GetName(), kChampionshipPicture, 3, championship->GetListNumber()});
            previousSeason = season;
        }
        ControlsChanged();
    }
    QRV_CATCH("CChampionshipManager::FillChampionshipList()")
}

// Rounds are numbered from 1 for display, while m_roundIndex counts from 0. If the list has become
// too short for the selected index, the round selection is dropped: index 2 is not kept when only
// two rounds are left.
void CChampionshipManager::FillRoundList() {
    QRV_TRY {
        m_rounds.clear();
        CChampionship* championship = GetSelectedChampionship();
        if (championship != nullptr) {
            for (int index = 0; index < championship->RoundGetCount(); ++index) {
                const CRound* round = championship->RoundGetAt(index);
                m_rounds.push_back({std::to_string(index + 1), round->GetName(), round->GetDate()});
            }
        }
        if (m_roundIndex >= static_cast<int>(m_rounds.size()))
            SelectRound(-1);
        ControlsChanged();
    }
    QRV_CATCH("CChampionshipManager::FillRoundList()")
}

// True means that the command belongs to this window, not that it did something; a handler may
// return without effect when nothing is selected.
bool CChampionshipManager::OnCommand(DWORD command) {
    QRV_TRY {
        switch (command) {
            case kCommandNew:
                OnNewChampionship();
                return true;
            case kCommandEdit:
                OnEditChampionship();
                return true;
            case kCommandDelete:
                OnDeleteChampionship();
                return true;
            case kCommandNewRound:
                OnNewRound();
                return true;
            case kCommandEditRound:
                OnEditRound();
                return true;
            case kCommandDeleteRound:
                OnDeleteRound();
                return true;
            case kCommandDisplay:
                OnDisplayOptions();
                return true;
            case kCommandPrint:
                OnPrint();
                return true;
            case kCommandExport:
                OnExport();
                return true;
            case kCommandUpload:
                OnUpload();
                return true;
            default:
                return false;
        }
    }
    QRV_CATCH("CChampionshipManager::OnCommand()")
}

// An empty result means that no dialog ran, which differs from a dialog that was cancelled. The
// list, the event and the chooser are filled in here, so callers set only the championship and the
// round. The request is a copy, so putting in the manager's prompter leaves m_request unchanged.
std::optional<int> CChampionshipManager::OpenDialog(const char* name, SChampionshipLaunch& launch) {
    QRV_TRY {
        if (m_factory == nullptr || !m_factory->IsRegistered(name)) {
            if (m_prompter != nullptr)
                TellNotRegistered(*m_prompter, name);
            return std::nullopt;
        }
        std::unique_ptr<CLaunchedDialog> dialog = m_factory->Create(name);
        auto* championshipDialog = dynamic_cast<CChampionshipLaunchedDialog*>(dialog.get());
        if (championshipDialog == nullptr)
            return std::nullopt;
        launch.list = &m_list;
        launch.eventId = m_eventId;
        launch.chooser = m_chooser;
        CLaunchRequest request = m_request;
        request.services.prompter = m_prompter;
        return championshipDialog->DoChampionshipModal(request, launch);
    }
    QRV_CATCH("CChampionshipManager::OpenDialog()")
}

// The result is false when the championship, or a wanted round, is not selected. Callers test it
// before OpenDialog(), so that a dialog needing these objects is not opened without them.
bool CChampionshipManager::LaunchForSelected(SChampionshipLaunch& launch, bool withRound) const {
    QRV_TRY {
        launch.championship = GetSelectedChampionship();
        if (withRound)
            launch.round = GetSelectedRound();
        return launch.championship != nullptr && (!withRound || launch.round != nullptr);
    }
    QRV_CATCH("CChampionshipManager::LaunchForSelected()")
}

// An empty result from OpenDialog() also differs from kIDOK, so one comparison covers cancelling
// and a dialog that did not open. The object made by the dialog is handed over and not shown; the
// one that appears later is made from the announced record and selected by OnNotify().
void CChampionshipManager::OnNewChampionship() {
    QRV_TRY {
        SChampionshipLaunch launch;
        if (OpenDialog(championshiplaunch::kDetails, launch) != CLaunchedDialog::kIDOK ||
            launch.created == nullptr)
            return;
        m_list.ChampionshipSave(std::move(launch.created));
        m_selectAdded = true;
    }
    QRV_CATCH("CChampionshipManager::OnNewChampionship()")
}

// The dialog changes the selected object in place. A new name or season can move its line, so the
// selector is rebuilt before the championship is selected again. Selecting it also drops the round
// selection.
void CChampionshipManager::OnEditChampionship() {
    QRV_TRY {
        SChampionshipLaunch launch;
        if (!LaunchForSelected(launch) ||
            OpenDialog(championshiplaunch::kDetails, launch) != CLaunchedDialog::kIDOK)
            return;
        ShowChampionship(true);
        FillChampionshipList(launch.championship);
        SelectChampionship(launch.championship);
    }
    QRV_CATCH("CChampionshipManager::OnEditChampionship()")
}

// ChampionshipDelete() takes the championship out of the list at once, so the selector and the
// list page lose it without waiting for the server. Answering no leaves everything unchanged.
void CChampionshipManager::OnDeleteChampionship() {
    QRV_TRY {
        CChampionship* selected = GetSelectedChampionship();
        if (selected == nullptr)
            return;
        if (!m_prompter->AskYesNo(
                CProgramContext::Translate("lgTitle_Confirm_Championship_Delete"),
                CProgramContext::Translate("lgMsgGeneral_Delete_Championship", selected->GetName()), true))
            return;
        m_list.ChampionshipDelete(selected);
        FillChampionshipList(nullptr);
        SelectChampionship(nullptr);
    }
    QRV_CATCH("CChampionshipManager::OnDeleteChampionship()")
}

// The dialog adds the round to the selected championship. Only after OK is the championship stored
// and drawn again, followed by the round list.
void CChampionshipManager::OnNewRound() {
    QRV_TRY {
        SChampionshipLaunch launch;
        if (!LaunchForSelected(launch) ||
            OpenDialog(championshiplaunch::kNewRound, launch) != CLaunchedDialog::kIDOK)
            return;
        ShowChampionship(true);
        FillRoundList();
    }
    QRV_CATCH("CChampionshipManager::OnNewRound()")
}

void CChampionshipManager::OnEditRound() {
    QRV_TRY {
        SChampionshipLaunch launch;
        if (!LaunchForSelected(launch, true) || !OpenDialog(championshiplaunch::kRound, launch))
            return;
        ShowChampionship(true);
        FillRoundList();
    }
    QRV_CATCH("CChampionshipManager::OnEditRound()")
}

// The selection is dropped right after the deletion because the index would then name another
// round. With three rounds and index 1 deleted, index 1 is the former third round. The
// championship is stored afterwards, so the record no longer holds the round.
void CChampionshipManager::OnDeleteRound() {
    QRV_TRY {
        CChampionship* selected = GetSelectedChampionship();
        CRound* round = GetSelectedRound();
        if (selected == nullptr || round == nullptr)
            return;
        if (!m_prompter->AskYesNo(
                CProgramContext::Translate("lgTitle_Confirm_Event_Delete"),
                CProgramContext::Translate("lgMsgGeneral_Delete_Event_from_Championship", ""), true))
            return;
        selected->RoundDelete(round);
        SelectRound(-1);
        ShowChampionship(true);
        FillRoundList();
    }
    QRV_CATCH("CChampionshipManager::OnDeleteRound()")
}

void CChampionshipManager::OnDisplayOptions() {
    QRV_TRY {
        SChampionshipLaunch launch;
        if (!LaunchForSelected(launch) || !OpenDialog(championshiplaunch::kDisplay, launch))
            return;
        ShowChampionship(true);
    }
    QRV_CATCH("CChampionshipManager::OnDisplayOptions()")
}

// The dialog's answer is not used, and nothing is stored or drawn again.
void CChampionshipManager::OnPrint() {
    QRV_TRY {
        SChampionshipLaunch launch;
        if (LaunchForSelected(launch))
            OpenDialog(championshiplaunch::kPrint, launch);
    }
    QRV_CATCH("CChampionshipManager::OnPrint()")
}

// LaunchForSelected() is not used here because a missing championship is allowed; the dialog is
// then opened with a null one.
void CChampionshipManager::OnUpload() {
    QRV_TRY {
        SChampionshipLaunch launch;
        launch.championship = GetSelectedChampionship();
        OpenDialog(championshiplaunch::kUpload, launch);
    }
    QRV_CATCH("CChampionshipManager::OnUpload()")
}

// ".html" is added only when the chosen path does not contain it: "results" becomes
// "results.html", while "results.html" stays. A file that could not be written is reported with
// its full path, and cancelling the choice ends quietly.
void CChampionshipManager::OnExport() {
    QRV_TRY {
        CChampionship* selected = GetSelectedChampionship();
        if (selected == nullptr)
            return;
        CFileChoice choice;
        choice.open = false;
        choice.title = CProgramContext::Translate("lgTitle_ExportChampionship");
        choice.filter = CProgramContext::Translate("lgLabel_Championship") + " (*.html)|*.html||";
        std::filesystem::path chosen;
        if (!m_chooser->Choose(choice, chosen))
            return;
        std::string path = chosen.string();
        if (path.find(".html") == std::string::npos)
            path += ".html";
        if (!selected->ExportToHTML(path, false, false))
            m_prompter->Tell(choice.title,
                             CProgramContext::Translate("lgMsgGeneral_Export_Not_Written", path));
    }
    QRV_CATCH("CChampionshipManager::OnExport()")
}

// The choice belongs to the window and not to a championship. It is not stored, holds for the
// championships shown later and is left as it is by OnDisconnect().
void CChampionshipManager::OnTieCheck(bool showTies) {
    QRV_TRY {
        m_showTies = showTies;
        ShowChampionship(false);
    }
    QRV_CATCH("CChampionshipManager::OnTieCheck()")
}

// A line outside the list and a season heading both clear the selection and show the list page. A
// heading still becomes the selected line.
void CChampionshipManager::OnSelectorChanged(int line) {
    QRV_TRY {
        if (line < 0 || line >= static_cast<int>(m_lines.size())) {
            SelectChampionship(nullptr);
            return;
        }
        m_lineSelection = line;
        const int number = m_lines[static_cast<std::size_t>(line)].listNumber;
        SelectChampionship(number != 0 ? m_list.FindByNumber(number) : nullptr);
    }
    QRV_CATCH("CChampionshipManager::OnSelectorChanged()")
}

// Both values start at -1, so a part that is missing or not a number stays -1. "?action=5&id=12"
// gives 5 and 12, and "?action=7" gives 7 and -1. The text may stand behind other parts of the
// address, as the search goes through all of it.
bool CChampionshipManager::ParseAction(const std::string& address, int* action, int* id) {
    const std::size_t start = address.find("?action=");
    *action = -1;
    *id = -1;
    if (start == std::string::npos)
        return false;
    std::sscanf(address.c_str() + start, "?action=%d&id=%d", action, id);
    return true;
}

// False is returned only for an address without "?action=". An unknown action, or one that failed,
// still counts as handled. Actions 5 and 7 are the links that the list page writes.
bool CChampionshipManager::OnLink(const std::string& address) {
    int action = -1, id = -1;
    if (!ParseAction(address, &action, &id))
        return false;
    const bool done = QRVRunOutermost(
        "CChampionshipManager::OnLink()",
        [&] {
            switch (action) {
                case 1:
                    if (id > 0) {
                        // The id is the row to move up here, not a list number. The new order is
                        // stored at once.
                        if (CChampionship* selected = GetSelectedChampionship()) {
                            selected->MoveRowUp(id);
                            ShowChampionship(true);
                        }
                    }
                    break;
                case 3:
                    OnNewRound();
                    break;
                case 5:
                    // A link without an id arrives with -1, which no championship has as its
                    // number, so nothing changes.
                    if (id != 0)
                        SelectChampionshipByNumber(id);
                    break;
                case 7:
                    OnNewChampionship();
                    break;
                case 8:
                    SelectChampionship(nullptr);
                    break;
                default:
                    break;
            }
        },
        ReportTo("Championship link not followed"));
    (void)done;
    return true;
}

// The page is kept in m_page before the view is told, so the view receives the stored text and not
// the caller's temporary one.
void CChampionshipManager::SetPage(const std::string& page) {
    m_page = page;
    if (m_view != nullptr)
        m_view->OnPageChanged(m_page);
}

// The view is told only that something changed and has to read the state itself. One selection can
// call this several times, also before the new page is set, so the view must cope with steps in
// between.
void CChampionshipManager::ControlsChanged() {
    if (m_view != nullptr)
        m_view->OnControlsChanged();
}
