/*
 * Turns facts about the selected rows into a context menu, translates commands and keys, and
 * writes the operator's changes to the client's competitors. Menu works from the SState its caller
 * fills and sends nothing; a chosen status entry comes back as a command, which StatusOfCommand
 * turns into the number that SetStatus stores. The changing methods follow one course: ask the
 * client for a modifiable copy by run id and competitor id, alter it, and call Synchronize once
 * after the loop. No state is kept here between calls, so ids may have gone stale since the menu
 * was built, and the loops pass over those the client no longer finds.
 */
#include "console/timing/ResultMenuModel.h"

#include <QtCore/Qt>

#include <string>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"

namespace timingmenu_detail {

// The command 0 is used for headings that merely open a sub-menu; a default-constructed entry,
// made without this helper, marks the break between groups. A picture of -1 means none.
CResultMenuEntry Entry(const std::string& text, DWORD command, int picture = -1) {
    CResultMenuEntry entry;
    entry.text = text;
    entry.command = command;
    entry.picture = picture;
    return entry;
}

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

// Places 1 to 10 and the past champion (11): each names its holder; with one row selected the
// selected competitor's place is ticked and places held by others are greyed.
CResultMenuEntry ProvisionalSubMenu(const CResultMenuModel::SState& state) {
    CResultMenuEntry sub = Entry(Tr("lgMenu_Provisional_PastChampion"), 0);
    // Null unless exactly one row is selected, which greys all eleven entries below: a place has
    // one holder, so it cannot be given to several competitors at once.
    const CBaseCompetitor* selected = state.selected == 1 ? state.first : nullptr;
    for (int i = 0; i <= 10; ++i) {
        // Statuses 6 to 16 belong to these entries: i = 0 is place 1 with status 6, i = 9 is place
        // 10 with status 15, i = 10 is the past champion with status 16. StatusOfCommand must
        // arrive at the same numbers from the commands.
        const auto status = static_cast<BYTE>(i + 6);
        // An empty holder function is allowed and counts as nobody holding the place; calling it
        // unchecked would throw std::bad_function_call.
        const CBaseCompetitor* holder = state.holder ? state.holder(status) : nullptr;
        const std::string label = Tr(i < 10 ? "lgMenu_Provisional" : "lgMenu_Past_Champion");
        std::string text = label + " " + std::to_string(i + 1);
        if (holder != nullptr)
            text += ": " + MenuName(holder->GetNumber()) + " " + MenuName(holder->GetCombinedName());
        if (i == 10)
            sub.sub.push_back(CResultMenuEntry{});
        CResultMenuEntry entry = Entry(text, TimingResultCommand::kProvisionalFirst + static_cast<DWORD>(i));
        // The order of the tests matters: the selected competitor's own place has to be recognised
        // by id before the last branch greys places that have a holder. A free place passes all
        // three and stays selectable without a tick.
        if (selected == nullptr)
            entry.grayed = true;
        else if (holder != nullptr && holder->GetID() == selected->GetID())
            entry.checked = true;
        else if (holder != nullptr)
            entry.grayed = true;
        sub.sub.push_back(entry);
    }
    return sub;
}

}  // namespace timingmenu_detail

// Yields an empty menu without a run, and also when no row is selected while hidden results are
// showing. With no selection otherwise, the column choice is the single entry.
std::vector<CResultMenuEntry> CResultMenuModel::Menu(const SState& state) {
    QRV_TRY {
        using namespace TimingResultCommand;
        using timingmenu_detail::Entry;
        using timingmenu_detail::Tr;
        std::vector<CResultMenuEntry> menu;
        if (!state.hasRun)
            return menu;
        if (state.selected > 0) {
            const CBaseCompetitor* first = state.first;
            // The row can outlast its competitor, and what follows reads the flags, name and
            // status through this pointer.
            if (first == nullptr)
                return menu;
            const bool hidden = (first->GetFlags() & kCompetitorHidden) != 0;
            menu.push_back(hidden ? Entry(Tr("lgMenu_Show_Result"), kShow)
                                  : Entry(Tr("lgMenu_Hide_Result"), kHide));
            menu.push_back(CResultMenuEntry{});
            CResultMenuEntry modify;
            if (state.selected == 1) {
                const std::string name = MenuName(first->GetCombinedName(), "lgHeader_Competitor");
                modify =
                    Entry(CProgramContext::Translate("lgMenu_Modify", name), kEdit, ListPicture::kMenuModify);
                menu.push_back(modify);
                menu.push_back(Entry(CProgramContext::Translate("lgMenu_Remove_Competitor", name), kRemove,
                                     ListPicture::kMenuDelete));
            } else {
                modify = Entry(Tr("lgMenu_Modify_Competitors"), kEdit, ListPicture::kMenuModify);
                menu.push_back(modify);
                menu.push_back(Entry(Tr("lgMenu_Remove_Competitors"), kRemove, ListPicture::kMenuDelete));
            }
            // Both branches above end by adding modify and then remove, so the second entry from
            // the end is modify. With one row the menu holds show or hide, a break, modify and
            // remove: size 4, index 2. An entry added after remove in either branch would move the
            // default to the wrong command.
            menu[menu.size() - 2].isDefault = true;
            menu.push_back(CResultMenuEntry{});
            menu.push_back(Entry(Tr("lgMenu_Make_Unrelated"), kMakeUnrelated));
            menu.push_back(CResultMenuEntry{});
            // With several rows nothing is ticked.
            const int status = state.selected == 1 ? first->GetStatus() : -1;
            CResultMenuEntry active = Entry(Tr("lgMenu_Active"), kActive);
            // The status is held as an int so that -1, used for several rows, matches none of the
            // competitor states here or in the two sub-menus.
            active.checked = status == kCompetitorActive;
            menu.push_back(active);
            CResultMenuEntry dns = Entry(Tr("lgMenu_DNS"), kDNS);
            dns.checked = status == kCompetitorDns;
            menu.push_back(dns);
            menu.push_back(ResultListRules::StateSubMenu("lgMenu_DNF", kDNFTitle, kDNFYes, kDNFNo, status,
                                                         kCompetitorDnfYes, kCompetitorDnfNo));
            menu.push_back(ResultListRules::StateSubMenu("lgMenu_DQ", kDQTitle, kDQYes, kDQNo, status,
                                                         kCompetitorDqYes, kCompetitorDqNo));
            if (state.singleCar)
                menu.push_back(timingmenu_detail::ProvisionalSubMenu(state));
            menu.push_back(CResultMenuEntry{});
            menu.push_back(Entry(Tr("lgMenu_Show_All_Passings"), kShowPassings));
            menu.push_back(CResultMenuEntry{});
            // A hidden result has nothing to correct.
            if (state.runType == kRunTypeRace) {
                CResultMenuEntry corrections = Entry(Tr("lgMenu_Penalties_Corrections"), 0);
                CResultMenuEntry edit = Entry(Tr("lgMenu_Edit"), kCorrections);
                CResultMenuEntry addLap = Entry(Tr("lgMenu_Add_Lap"), kAddLap);
                CResultMenuEntry deleteLap = Entry(Tr("lgMenu_Delete_Lap"), kDeleteLap);
                // Has to come before the entries are put into corrections.sub, because that list
                // takes copies and later changes to these locals would not show.
                edit.grayed = addLap.grayed = deleteLap.grayed = hidden;
                corrections.sub = {edit, CResultMenuEntry{}, addLap, deleteLap};
                menu.push_back(corrections);
            } else {
                // Outside a race there is no lap to add or take, so the corrections command sits
                // directly in the menu instead of under a heading.
                CResultMenuEntry corrections = Entry(Tr("lgMenu_Penalties_Corrections"), kCorrections);
                corrections.grayed = hidden;
                menu.push_back(corrections);
            }
            // Depends on the whole run, not on the selected rows, in keeping with ClearStarts,
            // which takes no list of ids.
            if (state.anyStart) {
                menu.push_back(CResultMenuEntry{});
                menu.push_back(Entry(Tr("lgMenu_Clear_Start"), kClearStart));
            }
            // The break is added under the same condition as the column entry after it, so the
            // menu does not end in a break.
            if (!state.showingHidden)
                menu.push_back(CResultMenuEntry{});
        }
        if (!state.showingHidden)
            menu.push_back(Entry(Tr("lgMenu_Change_Column_Settings"), kColumns));
        return menu;
    }
    QRV_CATCH("CResultMenuModel::Menu()")
}

int CResultMenuModel::StatusOfCommand(DWORD command) {
    using namespace TimingResultCommand;
    // The state commands are the run result list's, number for number.
    static_assert(kActive == RunResultCommand::kActive && kDNS == RunResultCommand::kDNS &&
                  kDNFYes == RunResultCommand::kDNFYes && kDNFNo == RunResultCommand::kDNFNo &&
                  kDQYes == RunResultCommand::kDQYes && kDQNo == RunResultCommand::kDQNo);
    // Place 1 gives 34020 - 34014 = 6 and the past champion 34030 - 34014 = 16, the statuses
    // ProvisionalSubMenu asks its holders for. The subtraction ties these numbers to
    // kShowPassings: renumbering that command alone would store wrong statuses.
    if (command >= kProvisionalFirst && command <= kPastChampion)
        return static_cast<int>(command - kShowPassings);
    return ResultListRules::StateOfCommand(command);
}

// The modifiers are compared as a whole, not bit by bit, so Ctrl+A selects all but Ctrl+Shift+A
// gives 0.
DWORD CResultMenuModel::KeyCommand(int key, unsigned modifiers) {
    using namespace TimingResultCommand;
    const bool none = modifiers == static_cast<unsigned>(Qt::NoModifier);
    const bool control = modifiers == static_cast<unsigned>(Qt::ControlModifier);
    const bool shift = modifiers == static_cast<unsigned>(Qt::ShiftModifier);
    switch (key) {
        case Qt::Key_A:
            return control ? kKeySelectAll : 0;
        case Qt::Key_Delete:
            return none || control ? kKeyRemove : 0;
        case Qt::Key_Insert:
            return none || shift ? kKeyAdd : 0;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return none ? kKeyEdit : 0;
        default:
            return 0;
    }
}

// Either value alone is enough: a start with a time and no laps counts, and so does one with laps
// and a time of 0.
bool CResultMenuModel::HasIndividualStart(const CBaseCompetitor& competitor) {
    return competitor.GetGridSourceTotalTime() != 0 || competitor.GetGridSourceLaps() != 0;
}

// A null run, or a run without a container, gives null just like a status nobody holds. The walk
// uses the container's own position, so a walk already under way on the same container must not
// call this.
const CBaseCompetitor* CResultMenuModel::FindStatus(const CBaseRun* run, BYTE status) {
    QRV_TRY {
        CCompetitorContainer* container = run != nullptr ? run->GetCompetitorContainer() : nullptr;
        if (container == nullptr)
            return nullptr;
        for (const CBaseCompetitor* competitor = container->CompetitorGetHead(); competitor != nullptr;
             competitor = container->CompetitorGetNext())
            if (competitor->GetStatus() == status)
                return competitor;
        return nullptr;
    }
    QRV_CATCH("CResultMenuModel::FindStatus()")
}

// Changes the one hidden bit and writes the other flags back as they were read. The cast is needed
// because the bit operations yield an int.
void CResultMenuModel::SetHidden(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids, bool hidden) {
    QRV_TRY {
        for (DWORD id : ids)
            if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, id))
                copy->SetFlags(static_cast<BYTE>(hidden ? copy->GetFlags() | kCompetitorHidden
                                                        : copy->GetFlags() & ~kCompetitorHidden));
        client.Synchronize();
    }
    QRV_CATCH("CResultMenuModel::SetHidden()")
}

// The status is a BYTE while StatusOfCommand returns an int: its -1 would become 255 here, so a
// caller has to sort that out first.
void CResultMenuModel::SetStatus(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids, BYTE status) {
    QRV_TRY {
        for (DWORD id : ids)
            if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, id))
                copy->SetStatus(status);
        client.Synchronize();
    }
    QRV_CATCH("CResultMenuModel::SetStatus()")
}

// The laps are added to the correction already there, and may be negative: a correction of 2 with
// laps = -1 becomes 1. Repeating the call therefore adds up, unlike SetHidden and SetStatus.
void CResultMenuModel::AddLaps(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids, int laps) {
    QRV_TRY {
        for (DWORD id : ids)
            if (client.CompetitorFind(runId, id) != nullptr)
                if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, id))
                    copy->SetLapsCorrection(copy->GetLapsCorrection() + laps);
        client.Synchronize();
    }
    QRV_CATCH("CResultMenuModel::AddLaps()")
}

// Works in two passes. The ids are gathered first because the client keeps the position of the
// walk, and asking for modifiable copies in the middle of it could disturb that position.
void CResultMenuModel::ClearStarts(CRMComm& client, DWORD runId) {
    QRV_TRY {
        std::vector<DWORD> started;
        for (CBaseCompetitor* competitor = client.CompetitorGetHead(runId); competitor != nullptr;
             competitor = client.CompetitorGetNext(runId))
            if (HasIndividualStart(*competitor))
                started.push_back(competitor->GetID());
        for (DWORD id : started)
            if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, id)) {
                // Both values are zeroed because HasIndividualStart still reports a start while
                // either one remains.
                copy->SetGridSourceTotalTime(0);
                copy->SetGridSourceLaps(0);
            }
        client.Synchronize();
    }
    QRV_CATCH("CResultMenuModel::ClearStarts()")
}

int CResultMenuModel::MakeUnrelated(CRMComm& client, DWORD runId, const std::vector<DWORD>& ids) {
    QRV_TRY {
        int split = 0;
        for (DWORD id : ids) {
            const CBaseCompetitor* competitor = client.CompetitorFind(runId, id);
            // The count is tested before the first transponder is read, so index 0 is not asked
            // for in an empty list. An empty registration marks a competitor that is a placeholder
            // already, as in PlanEdit, and has no identity to hand over.
            if (competitor == nullptr || competitor->GetCarRegistration().empty() ||
                competitor->GetTransponderCount() == 0 || competitor->GetTransponder(0) == 0)
                continue;
            // The identity is copied before the run gets a new competitor and before the old
            // record is blanked, so neither step can change what the new competitor receives.
            CModifyCompetitor identity;
            identity = *competitor;
            if (CModifyCompetitor* added = client.CompetitorGetNew(runId))
                added->CopyFrom(identity, false);
            if (CModifyCompetitor* old = client.CompetitorGetModify(runId, id))
                old->MakeUnrelated();
            ++split;
        }
        client.Synchronize();
        return split;
    }
    QRV_CATCH("CResultMenuModel::MakeUnrelated()")
}

// Sends nothing; it just sorts the ids, keeping their order within both lists. For ids 5, 7 and 9,
// where 7 has an empty registration and 9 is gone from the run, editor holds 5 and unrelated holds
// 7. Both lists can be filled by one selection, so the caller has to handle both.
CResultMenuModel::SEditPlan CResultMenuModel::PlanEdit(CRMComm& client, DWORD runId,
                                                       const std::vector<DWORD>& ids) {
    QRV_TRY {
        SEditPlan plan;
        for (DWORD id : ids) {
            const CBaseCompetitor* competitor = client.CompetitorFind(runId, id);
            if (competitor == nullptr)
                continue;
            (competitor->GetCarRegistration().empty() ? plan.unrelated : plan.editor).push_back(id);
        }
        return plan;
    }
    QRV_CATCH("CResultMenuModel::PlanEdit()")
}
