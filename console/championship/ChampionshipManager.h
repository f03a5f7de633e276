// CChampionshipManager: what the championship manager decides, free of any display: the
// championship list of one manager and what it shows of it (the selector's lines, the rounds of
// the selected championship, the HTML page, the states of the ten tasks), the selection, the
// commands of the task panel and the action links of the pages.
//
// The view shows two states: the list of all championships (no championship selected) and the
// standings of the selected one. Every announcement of the list recalculates and redraws: the
// selected championship stays selected when the announcement is about it, any other announcement
// returns to the list page. A new championship is selected when the server announces the next
// added one. Stored changes reach the view only through the server's announcement.
//
// The selection and every line the controls show hold list numbers and round places, never
// objects, so a disconnect (which empties the list) leaves nothing that points into it: the
// controls are emptied and the tasks return to their start states.
//
// Dialogs are opened by name through the dialog factory (ChampionshipDialogs.h); a name not
// registered opens nothing and changes nothing. Questions go through the prompter, the export's
// file through the file chooser.
//
// Ownership: the manager owns its list; the client, the factory, the prompter, the chooser and
// the view are lent and outlive it. Threads: the user-interface thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/championship/ChampionshipList.h"
#include "console/launch/LauncherServices.h"

class CChampionship;
class CRound;
class CFileServices;
struct SChampionshipLaunch;

// What the manager's window shows; the manager calls it after every change of its state.
class CChampionshipManagerView {
public:
    virtual ~CChampionshipManagerView() = default;
    // The selector's lines, the rounds, the task states or the ties box changed.
    virtual void OnControlsChanged() = 0;
    // The page text to show (empty: no page).
    virtual void OnPageChanged(const std::string& page) = 0;
};

class CChampionshipManager : public CChampionshipListObserver {
public:
    // The task panel's items, in the order they are added.
    enum ETask {
        kNew,
        kEdit,
        kDelete,
        kNewRound,
        kEditRound,
        kDeleteRound,
        kDisplay,
        kPublish,
        kExport,
        kPrint
    };
    static constexpr int kTaskCount = 10;
    struct STask {
        int group;
        const char* key;
        DWORD command;
        int picture;
        bool enabledAtStart;
    };
    static const std::array<STask, kTaskCount> kTasks;
    // The four groups' titles.
    static const std::array<const char*, 4> kGroups;
    // Commands beside the tasks'.
    static constexpr DWORD kCommandNew = 33000;
    static constexpr DWORD kCommandEdit = 33001;
    static constexpr DWORD kCommandDelete = 33002;
    static constexpr DWORD kCommandNewRound = 33003;
    static constexpr DWORD kCommandEditRound = 33004;
    static constexpr DWORD kCommandDeleteRound = 33005;
    static constexpr DWORD kCommandDisplay = 33006;
    static constexpr DWORD kCommandPrint = 33007;
    static constexpr DWORD kCommandExport = 33008;
    static constexpr DWORD kCommandUpload = 33009;
    // Pictures of the selector's lines.
    static constexpr int kSeasonPicture = 10;
    static constexpr int kChampionshipPicture = 3;

    // One line of the championship selector: a season line (number 0) or a championship.
    struct SSelectorLine {
        std::string text;
        int picture = 0;
        int indent = 0;
        int listNumber = 0;
    };
    struct SRoundRow {
        std::string number;
        std::string name;
        std::string date;
    };

    CChampionshipManager();
    ~CChampionshipManager() override;
    CChampionshipManager(const CChampionshipManager&) = delete;
    CChampionshipManager& operator=(const CChampionshipManager&) = delete;

    // `request` carries the client, the look and the launchers every dialog gets. `factory`,
    // `prompter` and `chooser` default to the program's.
    void Initialize(const CLaunchRequest& request, CChampionshipManagerView* view,
                    CDialogFactory* factory = nullptr, CLauncherPrompter* prompter = nullptr,
                    CFileChooser* chooser = nullptr, CFileServices* files = nullptr);

    void OnConnect();
    void OnDisconnect();
    // The page selector's event (-1 for none); it preselects the new round's event.
    void SelectEvent(long long eventId) { m_eventId = eventId; }

    void OnNotify(ENotifyKind kind, CChampionship* championship) override;

    void SelectChampionship(CChampionship* championship);
    void SelectChampionshipByNumber(int listNumber);
    // Recalculates and shows the selected championship, stored first when `save`.
    void ShowChampionship(bool save);
    // A round place of the selected championship (0-based), -1 for none.
    void SelectRound(int index);
    void FillChampionshipList(const CChampionship* select);
    void FillRoundList();

    // A task's or the context menu's command; false for one the manager does not know.
    bool OnCommand(DWORD command);
    void OnTieCheck(bool showTies);
    // The selector's line (-1 for none) chosen.
    void OnSelectorChanged(int line);
    // A link of the page: true when it was an action link (done; the view follows nothing),
    // false for any other address.
    bool OnLink(const std::string& address);
    // Reads "?action=%d&id=%d" from the text after "?action="; false without it. Missing numbers
    // stay -1.
    static bool ParseAction(const std::string& address, int* action, int* id);

    CChampionshipList& GetList() { return m_list; }
    CChampionship* GetSelectedChampionship() const;
    CRound* GetSelectedRound() const;
    int GetSelectedRoundIndex() const { return m_roundIndex; }
    const std::vector<SSelectorLine>& GetSelectorLines() const { return m_lines; }
    // The selector's current line, -1 for none.
    int GetSelectorSelection() const { return m_lineSelection; }
    const std::vector<SRoundRow>& GetRoundRows() const { return m_rounds; }
    bool IsTaskEnabled(ETask task) const { return m_taskEnabled[task]; }
    bool IsTiesBoxEnabled() const { return m_tiesBoxEnabled; }
    bool GetShowTies() const { return m_showTies; }
    const std::string& GetPage() const { return m_page; }
    bool IsSelectingAdded() const { return m_selectAdded; }

private:
    // Opens a championship dialog by name; nothing when no such dialog is registered.
    std::optional<int> OpenDialog(const char* name, SChampionshipLaunch& launch);
    // The commands on a championship (and on a round of it) act on the selected ones: fills the
    // launch with them, false when none is selected.
    bool LaunchForSelected(SChampionshipLaunch& launch, bool withRound = false) const;
    void OnNewChampionship();
    void OnEditChampionship();
    void OnDeleteChampionship();
    void OnNewRound();
    void OnEditRound();
    void OnDeleteRound();
    void OnDisplayOptions();
    void OnPrint();
    void OnExport();
    void OnUpload();
    void SetPage(const std::string& page);
    void ControlsChanged();

    CChampionshipList m_list;
    CLaunchRequest m_request;
    CChampionshipManagerView* m_view = nullptr;
    CDialogFactory* m_factory = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CFileChooser* m_chooser = nullptr;
    int m_selectedNumber = 0;
    int m_roundIndex = -1;
    long long m_eventId = -1;
    bool m_selectAdded = false;
    bool m_showTies = false;
    bool m_tiesBoxEnabled = false;
    std::array<bool, kTaskCount> m_taskEnabled{};
    std::vector<SSelectorLine> m_lines;
    int m_lineSelection = -1;
    std::vector<SRoundRow> m_rounds;
    std::string m_page;
};
