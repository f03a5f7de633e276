// What the timing page's result list offers on its selected rows, decided without a window: the
// context menu (show or hide, modify and remove by name, make unrelated, the race status with its
// did-not-finish and disqualified sub-menus, provisional places and past champion in single-car
// qualifying, the passings, the corrections with a lap more or less in a race, clearing individual
// starts, the columns), what a key does, and the competitor changes behind the commands, each
// sent in one synchronisation.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <functional>
#include <vector>

#include "console/lists/ResultListRules.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CBaseRun;
class CRMComm;

namespace TimingResultCommand {
inline constexpr DWORD kShow = 34000;
inline constexpr DWORD kHide = 34001;
inline constexpr DWORD kAdd = 34002;
inline constexpr DWORD kEdit = 34003;
inline constexpr DWORD kRemove = 34004;
inline constexpr DWORD kActive = 34005;
inline constexpr DWORD kDNS = 34006;
inline constexpr DWORD kDNFTitle = 34007;
inline constexpr DWORD kDNFYes = 34008;
inline constexpr DWORD kDNFNo = 34009;
inline constexpr DWORD kDQTitle = 34010;
inline constexpr DWORD kDQYes = 34011;
inline constexpr DWORD kDQNo = 34012;
inline constexpr DWORD kMakeUnrelated = 34013;
inline constexpr DWORD kShowPassings = 34014;
inline constexpr DWORD kCorrections = 34015;
inline constexpr DWORD kColumns = 34016;
inline constexpr DWORD kClearStart = 34017;
// Provisional places 1 to 10 and past champion: the status is the command less 34014.
inline constexpr DWORD kProvisionalFirst = 34020;
inline constexpr DWORD kPastChampion = 34030;
inline constexpr DWORD kAddLap = 34032;
inline constexpr DWORD kDeleteLap = 34033;
// The list's keys.
inline constexpr DWORD kKeySelectAll = 10688;
inline constexpr DWORD kKeyRemove = 10598;
inline constexpr DWORD kKeyAdd = 10556;
inline constexpr DWORD kKeyEdit = 10601;
}  // namespace TimingResultCommand

class CResultMenuModel {
public:
    // What the menu is built from.
    struct SState {
        bool hasRun = false;
        BYTE runType = 0;
        bool singleCar = false;
        int selected = 0;
        // The run's competitor of the first selected row; null when the run no longer holds it
        // (then there is no menu at all while rows are selected).
        const CBaseCompetitor* first = nullptr;
        // Some competitor of the run has an individual start.
        bool anyStart = false;
        // The result view shows its hidden results (no column choice then).
        bool showingHidden = false;
        // The competitor holding a status (provisional places), null for none.
        std::function<const CBaseCompetitor*(BYTE status)> holder;
    };

    // Empty for no menu.
    static std::vector<CResultMenuEntry> Menu(const SState& state);
    // The status a command sets (0 to 16), -1 for the other commands.
    static int StatusOfCommand(DWORD command);
    // The command of a key with its modifiers (Qt key codes), 0 for a key the list leaves alone.
    static DWORD KeyCommand(int key, unsigned modifiers);

    static bool HasIndividualStart(const CBaseCompetitor& competitor);
    // The first competitor of the run, in container order, with that status.
    static const CBaseCompetitor* FindStatus(const CBaseRun* run, BYTE status);

    // ---- the changes, one synchronisation each ----
    static void SetHidden(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids, bool hidden);
    static void SetStatus(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids, BYTE status);
    static void AddLaps(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids, int laps);
    // Every competitor of the run loses its individual start (not only the selected ones).
    static void ClearStarts(CRMComm& client, DWORD runId);
    // Each competitor with a registration and a first transponder leaves its passings to a
    // placeholder: a new competitor takes its identity, the old record is blanked. The number of
    // competitors split.
    static int MakeUnrelated(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids);

    // Who an edit of the selected rows goes to: placeholders to the unrelated-transponder window,
    // the others to the competitor editor; competitors the run no longer holds to neither.
    struct SEditPlan {
        std::vector<DWORD> editor;
        std::vector<DWORD> unrelated;
    };
    static SEditPlan PlanEdit(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids);
};
