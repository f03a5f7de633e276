/*
 * Builds the context menus as plain trees of entries and carries out competitor changes through
 * the client, keeping no state between calls. A menu builder turns the selection and a few flags
 * into entries; for a run, the chosen number can then be turned into a result state and applied
 * with SetResultState(). The functions that change a run go through all the ids first and
 * synchronise once after the loop.
 */
#include "console/lists/ResultListRules.h"

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/lists/CompetitorListRules.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// Sets only the four common members. Ticks, the default mark, data and sub-entries keep the
// struct's defaults until the caller sets them.
CResultMenuEntry Entry(const std::string& text, DWORD command, int picture = -1, bool grayed = false) {
    CResultMenuEntry entry;
    entry.text = text;
    entry.command = command;
    entry.picture = picture;
    entry.grayed = grayed;
    return entry;
}

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

// Edit and remove of the selected competitors, by name for one of them.
void AddCompetitorEntries(std::vector<CResultMenuEntry>& menu, int selected, const CBaseCompetitor* first,
                          DWORD edit, DWORD remove) {
    // A single row whose competitor is null takes this branch too; MenuName() then gets an empty
    // string along with the general competitor key.
    if (selected == 1) {
        const std::string name =
            MenuName(first != nullptr ? first->GetCombinedName() : std::string(), "lgHeader_Competitor");
        menu.push_back(
            Entry(CProgramContext::Translate("lgMenu_Modify", name), edit, ListPicture::kMenuModify));
        menu.push_back(Entry(CProgramContext::Translate("lgMenu_Remove_Competitor", name), remove,
                             ListPicture::kMenuDelete));
    } else {
        menu.push_back(Entry(Tr("lgMenu_Modify_Competitors"), edit, ListPicture::kMenuModify));
        menu.push_back(Entry(Tr("lgMenu_Remove_Competitors"), remove, ListPicture::kMenuDelete));
    }
    // The first entry is the edit entry only because the callers pass a menu that is still empty.
    // Anything pushed before this call would become the default instead.
    menu.front().isDefault = true;
}

}  // namespace

// Without a selection the menu has four entries, counting the separator: print, export, separator
// and columns. A selection puts ten more in front of them, from edit down to the separator after
// the corrections.
std::vector<CResultMenuEntry> ResultListRules::RunMenu(int selected, const CBaseCompetitor* first) {
    QRV_TRY {
        using namespace RunResultCommand;
        std::vector<CResultMenuEntry> menu;
        if (selected > 0) {
            AddCompetitorEntries(menu, selected, first, kEdit, kRemove);
            menu.push_back(CResultMenuEntry{});
            // With several rows, or a competitor the run no longer holds, nothing is ticked.
            const int state = selected == 1 && first != nullptr ? first->GetStatus() : -1;
            CResultMenuEntry active = Entry(Tr("lgMenu_Active"), kActive);
            active.checked = state == kCompetitorActive;
            menu.push_back(active);
            CResultMenuEntry dns = Entry(Tr("lgMenu_DNS"), kDNS);
            dns.checked = state == kCompetitorDns;
            menu.push_back(dns);
            // Both sub-menus get the same state as the entries above, so the tick may sit inside a
            // sub-menu while Active and DNS show none.
            menu.push_back(StateSubMenu("lgMenu_DNF", kDNFTitle, kDNFYes, kDNFNo, state, kCompetitorDnfYes,
                                        kCompetitorDnfNo));
            menu.push_back(
                StateSubMenu("lgMenu_DQ", kDQTitle, kDQYes, kDQNo, state, kCompetitorDqYes, kCompetitorDqNo));
            menu.push_back(CResultMenuEntry{});
            menu.push_back(Entry(Tr("lgMenu_Penalties_Corrections"), kCorrections));
            menu.push_back(CResultMenuEntry{});
        }
        menu.push_back(Entry(Tr("lgMenu_Print_Results"), kPrint, ListPicture::kMenuPrint));
        menu.push_back(Entry(Tr("lgMenu_Export_Results"), kExport, ListPicture::kMenuExport));
        menu.push_back(CResultMenuEntry{});
        menu.push_back(Entry(Tr("lgMenu_Change_Column_Settings"), kColumns));
        return menu;
    }
    QRV_CATCH("ResultListRules::RunMenu()")
}

// Edit and remove depend on the selection alone, the other commands on the calculation alone. The
// numbers mean something only within this list: 34003 is print here but edit in the run's menu, so
// a chosen command must go back to the list that built the menu.
std::vector<CResultMenuEntry> ResultListRules::MergeMenu(int selected, const CBaseCompetitor* first,
                                                         bool calculated) {
    QRV_TRY {
        using namespace MergeResultCommand;
        std::vector<CResultMenuEntry> menu;
        if (selected > 0) {
            AddCompetitorEntries(menu, selected, first, kEdit, kRemove);
            menu.push_back(CResultMenuEntry{});
        }
        menu.push_back(Entry(Tr("lgMenu_Print_Results"), kPrint, ListPicture::kMenuPrint, !calculated));
        menu.push_back(Entry(Tr("lgMenu_Export_Results"), kExport, ListPicture::kMenuExport, !calculated));
        menu.push_back(CResultMenuEntry{});
        menu.push_back(Entry(Tr("lgMenu_Change_Column_Settings"), kColumns, -1, !calculated));
        return menu;
    }
    QRV_CATCH("ResultListRules::MergeMenu()")
}

// The three entries are present in every state and only their greying changes, so positions stay
// fixed. Modify remains the default entry even while it is greyed.
std::vector<CResultMenuEntry> ResultListRules::AnnouncementsMenu(bool hasContainer, bool rowSelected) {
    QRV_TRY {
        using namespace AnnouncementCommand;
        std::vector<CResultMenuEntry> menu;
        menu.push_back(Entry(Tr("lgMenu_Add_Announcement"), kAdd, ListPicture::kMenuAdd, !hasContainer));
        CResultMenuEntry modify = Entry(Tr("lgMenu_Modify_Announcement"), kModify, ListPicture::kMenuModify,
                                        !hasContainer || !rowSelected);
        modify.isDefault = true;
        menu.push_back(modify);
        menu.push_back(Entry(Tr("lgMenu_Delete_Announcement"), kDelete, ListPicture::kMenuDelete,
                             !hasContainer || !rowSelected));
        return menu;
    }
    QRV_CATCH("ResultListRules::AnnouncementsMenu()")
}

// Searches depth first in menu order and returns the first match. The parent of a sub-menu has
// command 0, so a search for 0 finds such a parent, while separators are skipped. The result
// points into `menu` and is valid only as long as that vector lives unchanged.
const CResultMenuEntry* ResultListRules::FindEntry(const std::vector<CResultMenuEntry>& menu, DWORD command) {
    for (const CResultMenuEntry& entry : menu) {
        if (entry.command == command && !entry.IsSeparator())
            return &entry;
        if (const CResultMenuEntry* inside = FindEntry(entry.sub, command))
            return inside;
    }
    return nullptr;
}

// The parent gets command 0 because it only opens the sub-menu; the commands that set a state sit
// on Yes and No. A state that equals neither yesState nor noState leaves both unticked.
CResultMenuEntry ResultListRules::StateSubMenu(const char* key, DWORD title, DWORD yes, DWORD no, int state,
                                               int yesState, int noState) {
    CResultMenuEntry sub = Entry(Tr(key), 0);
    CResultMenuEntry heading = Entry(Tr("lgMenu_Move_to_Bottom"), title, -1, true);
    heading.isDefault = true;
    sub.sub.push_back(heading);
    sub.sub.push_back(CResultMenuEntry{});
    CResultMenuEntry yesEntry = Entry(Tr("lgCombo_Yes"), yes);
    yesEntry.checked = state == yesState;
    CResultMenuEntry noEntry = Entry(Tr("lgCombo_No"), no);
    noEntry.checked = state == noState;
    sub.sub.push_back(yesEntry);
    sub.sub.push_back(noEntry);
    return sub;
}

// The two sub-menu titles also fall to the default case. Callers must test for a negative result
// before using it as a state: 34008 gives kCompetitorDnfYes, but 34017, print, gives -1.
int ResultListRules::StateOfCommand(DWORD command) {
    using namespace RunResultCommand;
    switch (command) {
        case kActive:
            return kCompetitorActive;
        case kDNS:
            return kCompetitorDns;
        case kDNFYes:
            return kCompetitorDnfYes;
        case kDNFNo:
            return kCompetitorDnfNo;
        case kDQYes:
            return kCompetitorDqYes;
        case kDQNo:
            return kCompetitorDqNo;
        default:
            return -1;
    }
}

// An id for which the client gives no modifiable competitor is passed over and not counted, so
// three ids with one refused return 2. The synchronisation follows even when nothing was changed.
int ResultListRules::SetResultState(CRMComm& client, DWORD runId, const std::vector<DWORD>& competitors,
                                    BYTE state) {
    QRV_TRY {
        int changed = 0;
        for (DWORD id : competitors)
            if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, id)) {
                copy->SetStatus(state);
                ++changed;
            }
        client.Synchronize();
        return changed;
    }
    QRV_CATCH("ResultListRules::SetResultState()")
}

// The ids go to the client in the given order without a lookup first, and the synchronisation
// follows for an empty list as well.
void ResultListRules::RemoveFromRun(CRMComm& client, DWORD runId, const std::vector<DWORD>& competitors) {
    QRV_TRY {
        for (DWORD id : competitors)
            client.CompetitorRemove(runId, id);
        client.Synchronize();
    }
    QRV_CATCH("ResultListRules::RemoveFromRun()")
}

// The answer holds for the moment of the call, so it should be used at once and not stored. Ids 7,
// 9 and 12 with 9 gone from the run give 7 and 12.
std::vector<DWORD> ResultListRules::HeldCompetitors(CRMComm& client, DWORD runId,
                                                    const std::vector<DWORD>& competitors) {
    std::vector<DWORD> held;
    for (DWORD id : competitors)
        if (client.CompetitorFind(runId, id) != nullptr)
            held.push_back(id);
    return held;
}

// The command returned is an accelerator number from CompetitorCommand and not one of the menu's
// numbers, so a list's OnCommand() needs cases for both.
ResultListRules::SResultListKey ResultListRules::KeyAction(int key, unsigned modifiers) {
    const DWORD command = CompetitorListRules::AcceleratorCommand(key, modifiers);
    if (command == CompetitorCommand::kAccelDelete || command == CompetitorCommand::kAccelEdit)
        return {true, command};
    return {command != 0, 0};
}

std::string ResultListRules::PrintFilter(const std::vector<DWORD>& competitors) {
    return CompetitorListRules::JoinIds(competitors);
}

// QRV_NO_ID is tested before the bits, so it is never taken for a run or merge. Bit 30 is tested
// before bit 29, so an id with both counts as a run. 0x40000005 is looked up as a run and
// 0x20000005 as a merge, while 5 matches neither test and leaves `found` true with an empty name.
std::string ResultListRules::ContainerName(CRMComm& client, DWORD id, bool& found) {
    QRV_TRY {
        found = true;
        if (id == QRV_NO_ID)
            found = false;
        else if ((id & 0x40000000) != 0) {
            if (const CRun* run = client.RunFind(id))
                return run->GetName();
            found = false;
        } else if ((id & 0x20000000) != 0) {
            if (const CMerge* merge = client.MergeFind(id))
                return merge->GetName();
            found = false;
        }
        return std::string();
    }
    QRV_CATCH("ResultListRules::ContainerName()")
}

BYTE ResultListRules::PriorityOnOK(const CBaseAnnouncement* stored) {
    // The priority list stays hidden, so nobody chooses: a stored priority is kept as it is, even
    // one the list has no entry for.
    return stored != nullptr ? stored->GetPriority() : kAnnouncementNormal;
}
