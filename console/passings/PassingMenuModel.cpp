/*
 * Turns the selection of a passing list into menu entries, and the chosen command into edits on
 * the client's data. Menu decides from the SState it is handed, whose switch entries the caller
 * fills beforehand with SwitchMenu. The changing methods follow one path: check the row or
 * competitor, ask the client for an editable copy, set the new values on it, then synchronise once
 * so that the edits go out together. RouteModify and RouteEdit change nothing and name the dialog
 * for a row. The methods are static and keep no state between calls, so client, run id and rows
 * come in with the call.
 */
#include "console/passings/PassingMenuModel.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <map>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/CompetitorContainer.h"
#include "kernel/QRVException.h"

namespace passingmenu_detail {

// Fills the plain fields of an entry. Its data and its sub-menu stay at their defaults, and
// SwitchMenu and Menu set those afterwards where they are needed.
CResultMenuEntry Entry(const std::string& text, DWORD command, bool grayed = false, int picture = -1) {
    CResultMenuEntry entry;
    entry.text = text;
    entry.command = command;
    entry.grayed = grayed;
    entry.picture = picture;
    return entry;
}

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}

bool IsFlag(const CRMLapViewRow& row) {
    return row.GetRowKind() == SLapRowWire::kRowFlag;
}

// The row kinds whose competitor can be set by hand. Menu greys Assign and Unassign by this test
// and Unassign refuses by it, so a kind added here changes the menu and the action together.
bool IsManualOrPhotocell(const CRMLapViewRow& row) {
    const int kind = row.GetRowKind();
    return kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2 ||
           kind == SLapRowWire::kRowManual;
}

// Used for routing only, and narrower than IsManualOrPhotocell: a kRowPhotocell2 row does not
// match and falls through to the later tests of RouteModify and RouteEdit.
bool GoesToAssignDialog(const CRMLapViewRow& row) {
    return row.GetRowKind() == SLapRowWire::kRowManual || row.GetRowKind() == SLapRowWire::kRowPhotocell;
}

// The menu pictures of the lists (ListPictures.h).
constexpr int kUndeletePicture = 0;
constexpr int kModifyPicture = 1;
constexpr int kDeletePicture = 2;

}  // namespace passingmenu_detail

using passingmenu_detail::Entry;
using passingmenu_detail::Tr;

// Builds one of three menus. Several rows get the group commands, a single row gets the full set
// greyed by its own state, and no selection (or a count of one with a null row) gets just the
// closing entries. Print and Export end the menu in each case.
std::vector<CResultMenuEntry> CPassingMenuModel::Menu(const SState& state) {
    QRV_TRY {
        using namespace PassingCommand;
        using namespace passingmenu_detail;
        std::vector<CResultMenuEntry> menu;
        const CResultMenuEntry separator;
        if (state.selected > 1) {
            // With several rows their states can be mixed, so nothing is greyed here. Setting a
            // state that a row already has is harmless to the choice, and SetInvalid passes over
            // flag rows itself.
            menu.push_back(Entry(Tr("lgMenu_Delete_Passings"), kDelete, false, kDeletePicture));
            menu.push_back(Entry(Tr("lgMenu_Undelete_Passings"), kUndelete, false, kUndeletePicture));
            menu.push_back(separator);
            menu.push_back(Entry(Tr("lgMenu_Invalidate_Passing"), kInvalidate));
            menu.push_back(Entry(Tr("lgMenu_Validate_Passing"), kValidate));
            menu.push_back(separator);
        } else if (state.selected == 1 && state.row != nullptr) {
            const CRMLapViewRow& row = *state.row;
            const bool deleted = row.IsDeleted();
            // Delete and Undelete are greyed by opposite tests, so exactly one of them can be
            // chosen for a single row.
            menu.push_back(Entry(Tr("lgMenu_Delete_Passing"), kDelete, deleted, kDeletePicture));
            menu.push_back(Entry(Tr("lgMenu_Undelete_Passing"), kUndelete, !deleted, kUndeletePicture));
            menu.push_back(separator);
            const bool flag = IsFlag(row);
            // A flag row greys both entries, in line with SetInvalid, which skips such rows. For
            // other rows exactly one of the two is live.
            menu.push_back(Entry(Tr("lgMenu_Invalidate_Passing"), kInvalidate, flag || row.IsInvalid()));
            menu.push_back(Entry(Tr("lgMenu_Validate_Passing"), kValidate, flag || !row.IsInvalid()));
            menu.push_back(separator);
            menu.push_back(Entry(Tr("lgMenu_Insert_Manual"), kInsertManual, !state.runActive));
            // Taken from the row's own id and not from state.competitor, which can be null
            // although the row names a competitor that the run does not hold.
            const bool hasCompetitor = row.GetCompetitorID() != QRV_NO_ID;
            const bool assignable = IsManualOrPhotocell(row);
            // A photocell row without a competitor offers Assign and greys Unassign; once it has a
            // competitor the two change places. A row of another kind greys both.
            menu.push_back(Entry(Tr("lgMenu_Assign_Passing"), kAssign, !assignable || hasCompetitor));
            menu.push_back(Entry(Tr("lgMenu_Unassign_Passing"), kUnassign, !assignable || !hasCompetitor));
            // A competitor with an empty registration counts as a placeholder, the same test by
            // which the two routes give kUnrelated. A null competitor is not a placeholder, which
            // is why the entries below also test hasCompetitor.
            const bool placeholder =
                state.competitor != nullptr && state.competitor->GetCarRegistration().empty();
            menu.push_back(separator);
            // A flag row's Modify opens the flag time dialog, as Enter does.
            menu.push_back(Entry(
                CProgramContext::Translate("lgMenu_Modify", MenuName(row.GetName(), "lgHeader_Passing")),
                kModify, !flag && (placeholder || !hasCompetitor), kModifyPicture));
            menu.push_back(Entry(Tr("lgMenu_Make_Unrelated"), kMakeUnrelated, placeholder || !hasCompetitor));
            // The row's competitor is normally one of those counted, so a switch needs a count of
            // at least two to have a partner.
            if (hasCompetitor && state.hasRun && state.runCompetitors > 1) {
                menu.push_back(separator);
                // The parent carries command 0 because the choice is made in its sub-menu, where
                // the entries carry kSwitch and the partner's id.
                CResultMenuEntry sub = Entry(Tr("lgMenu_Switch_Transponder_With"), 0);
                sub.sub = state.switches;
                // A sub-menu without entries would vanish: it shows greyed instead.
                if (sub.sub.empty()) {
                    sub.grayed = true;
                    sub.command = kSwitch;
                }
                menu.push_back(sub);
            }
            menu.push_back(separator);
            // The single-row menu keeps this entry in place and greys it while the list is
            // unfiltered. The other menus leave it out in that case.
            menu.push_back(Entry(Tr("lgMenu_Show_All_Passings"), kShowAll, !state.filtered));
            menu.push_back(separator);
        }
        // Whatever is selected, a filtered list offers every passing back.
        if (state.filtered && !(state.selected == 1 && state.row != nullptr)) {
            // The condition above excludes the single-row menu, which has added this entry
            // already, so it appears at most once.
            menu.push_back(Entry(Tr("lgMenu_Show_All_Passings"), kShowAll));
            menu.push_back(separator);
        }
        menu.push_back(Entry(Tr("lgMenu_Print_Passings"), kPrint));
        menu.push_back(Entry(Tr("lgMenu_Export_Passings"), kExport));
        return menu;
    }
    QRV_CATCH("CPassingMenuModel::Menu()")
}

// Reads blanks, one optional sign and then digits up to the first other character: "12A" gives 12,
// " -7" gives -7, and "A1" or an empty text gives 0.
INT64 CPassingMenuModel::LeadingNumber(const std::string& number) {
    constexpr INT64 kLargest = std::numeric_limits<INT64>::max();
    std::size_t at = 0;
    // The cast is needed because isspace is undefined for negative values, which a plain char can
    // hold for characters outside ASCII.
    while (at < number.size() && std::isspace(static_cast<unsigned char>(number[at])) != 0)
        ++at;
    bool negative = false;
    if (at < number.size() && (number[at] == '+' || number[at] == '-'))
        negative = number[at++] == '-';
    INT64 value = 0;
    for (; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at) {
        const int digit = number[at] - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 still fits and gives exactly the largest value, while an 8
        // fails the test and is held there.
        if (value > (kLargest - digit) / 10) {
            value = kLargest;
            break;
        }
        value = value * 10 + digit;
    }
    // The digits are gathered as a positive value, so a negative number is held at minus the
    // largest value, one above the smallest INT64.
    return negative ? -value : value;
}

// Collects the candidates in a map, which sorts them by number value and drops repeats in one
// step. The container keeps the place of the walk itself, as CompetitorGetNext takes no position,
// so the loop must not start another walk over the same container.
std::vector<CResultMenuEntry> CPassingMenuModel::SwitchMenu(CBaseCompetitorContainer& competitors,
                                                            DWORD competitorId) {
    QRV_TRY {
        std::map<INT64, const CBaseCompetitor*> byNumber;
        for (const CBaseCompetitor* competitor = competitors.CompetitorGetHead(); competitor != nullptr;
             competitor = competitors.CompetitorGetNext()) {
            if ((competitor->GetFlags() & kCompetitorHidden) != 0 || competitor->GetID() == competitorId)
                continue;
            // emplace leaves an existing key alone, so the first competitor met keeps the number.
            // "12" and "12A" both read as 12 and yield one entry, and numbers without leading
            // digits share the value 0.
            byNumber.emplace(LeadingNumber(competitor->GetNumber()), competitor);
        }
        std::vector<CResultMenuEntry> entries;
        for (const auto& [number, competitor] : byNumber) {
            std::string text =
                "(" + MenuName(competitor->GetNumber()) + ") " + MenuName(competitor->GetCombinedName());
            if (competitor->GetTransponderCount() > 0)
                text += "\t[" + std::to_string(competitor->GetTransponder(0)) + "]";
            CResultMenuEntry entry = Entry(text, PassingCommand::kSwitch);
            entry.data = competitor->GetID();
            entries.push_back(entry);
        }
        return entries;
    }
    QRV_CATCH("CPassingMenuModel::SwitchMenu()")
}

// Null rows and rows for which the client gives no editable copy are skipped and not counted:
// three rows with one null among them give at most 2. The synchronisation follows the loop so that
// the whole selection goes out at once, and it runs even when nothing was queued.
int CPassingMenuModel::SetDeleted(CRMComm& client, DWORD runId, const std::vector<const CRMLapViewRow*>& rows,
                                  bool on) {
    QRV_TRY {
        int queued = 0;
        for (const CRMLapViewRow* row : rows)
            if (CRMModifyLapViewRow* copy =
                    row != nullptr ? client.LapViewRowGetModify(runId, *row) : nullptr) {
                copy->SetDeleted(on);
                ++queued;
            }
        client.Synchronize();
        return queued;
    }
    QRV_CATCH("CPassingMenuModel::SetDeleted()")
}

// Works like SetDeleted but leaves flag rows out, so the result can be smaller than the selection
// even when each copy was granted.
int CPassingMenuModel::SetInvalid(CRMComm& client, DWORD runId, const std::vector<const CRMLapViewRow*>& rows,
                                  bool on) {
    QRV_TRY {
        int queued = 0;
        for (const CRMLapViewRow* row : rows) {
            // The null test must come first, because IsFlag takes the row by reference.
            if (row == nullptr || passingmenu_detail::IsFlag(*row))
                continue;
            if (CRMModifyLapViewRow* copy = client.LapViewRowGetModify(runId, *row)) {
                copy->SetInvalid(on);
                ++queued;
            }
        }
        client.Synchronize();
        return queued;
    }
    QRV_CATCH("CPassingMenuModel::SetInvalid()")
}

// Gives false, with nothing sent, for a row of another kind, a row without a competitor or a
// refused copy. It does not touch the competitor id: it sets the transponder to 0xFFFFFFFF, the
// value for none.
bool CPassingMenuModel::Unassign(CRMComm& client, DWORD runId, const CRMLapViewRow& row) {
    QRV_TRY {
        if (!passingmenu_detail::IsManualOrPhotocell(row) || row.GetCompetitorID() == QRV_NO_ID)
            return false;
        CRMModifyLapViewRow* copy = client.LapViewRowGetModify(runId, row);
        if (copy == nullptr)
            return false;
        copy->SetTransponder(0xFFFFFFFF);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CPassingMenuModel::Unassign()")
}

// Writes to the target only and does not synchronise; the caller does that once its edits are
// complete.
void CPassingMenuModel::CopyIdentity(const CBaseCompetitor& source, CModifyCompetitor& target) {
    target.SetNumber(source.GetNumber());
    target.SetClass(source.GetClass());
    target.SetCarRegistration(source.GetCarRegistration());
    // Runs over the source's count, so additional fields of the target beyond that count keep what
    // they held.
    for (int i = 0; i < source.GetAdditionalCount(); ++i)
        target.SetAddData(i, source.GetAdditionalField(i));
    target.SetFirstName(source.GetFirstName());
    target.SetLastName(source.GetLastName());
    // Each points value into its own field: their sum in the first would count the second twice
    // once the target's own second value is added to it.
    target.SetPoints(source.GetBasePoints());
    target.SetPointsCorrection(source.GetPointsCorrection());
}

// Moves the identities and leaves the transponders with their records, which amounts to switching
// the transponders. If id 7 is number 12 with transponder 111 and id 9 is number 34 with 222,
// afterwards id 7 is number 34 and still has 111. Equal ids or an id the run does not hold give
// false before any edit.
bool CPassingMenuModel::SwitchTransponders(CRMComm& client, DWORD runId, DWORD first, DWORD second) {
    QRV_TRY {
        const CBaseCompetitor* a = client.CompetitorFind(runId, first);
        const CBaseCompetitor* b = client.CompetitorFind(runId, second);
        if (a == nullptr || b == nullptr || first == second)
            return false;
        // Both identities are taken before an editable copy may move the mirror's storage.
        CModifyCompetitor identityA;
        identityA = *a;
        CModifyCompetitor identityB;
        identityB = *b;
        if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, first))
            CopyIdentity(identityB, *copy);
        if (CModifyCompetitor* copy = client.CompetitorGetModify(runId, second))
            CopyIdentity(identityA, *copy);
        client.Synchronize();
        return true;
    }
    QRV_CATCH("CPassingMenuModel::SwitchTransponders()")
}

// Times count in microseconds, so adding 1000 puts the new passing 1 ms later: 5,000,000 becomes
// 5,001,000. The new row is given a time and the manual mark but no competitor, and it goes out
// through the lap view synchronisation, unlike the other changes here.
CPassingMenuModel::EInsert CPassingMenuModel::InsertManual(CRMComm& client, DWORD runId,
                                                           const CRMLapViewRow& row) {
    QRV_TRY {
        // No new time can be reckoned from the no-time value.
        if (!row.HasPassingTime())
            return EInsert::kNoTime;
        const QRVTIME time = row.GetPassingTime() + 1000;
        CRMModifyLapViewRow* added = client.LapViewRowGetNew(runId);
        if (added == nullptr)
            return EInsert::kFailed;
        added->SetManualPassing();
        added->SetPassingTime(time);
        client.SynchronizeLapViews();
        return EInsert::kDone;
    }
    QRV_CATCH("CPassingMenuModel::InsertManual()")
}

// The order of the tests matters: a flag row has no competitor to edit, so it must leave first,
// and the assign dialog is tried before the competitor is looked at. A null competitor that passes
// the first two tests ends at kEditor.
CPassingMenuModel::ERoute CPassingMenuModel::RouteModify(const CRMLapViewRow& row,
                                                         const CBaseCompetitor* competitor,
                                                         bool hasAssignDialog) {
    using passingmenu_detail::GoesToAssignDialog;
    if (passingmenu_detail::IsFlag(row))
        return ERoute::kFlagDialog;
    // Needs a row without a competitor id. A manual row that already has one goes on to kUnrelated
    // or kEditor.
    if (GoesToAssignDialog(row) && row.GetCompetitorID() == QRV_NO_ID && hasAssignDialog)
        return ERoute::kAssignDialog;
    if (competitor != nullptr && competitor->GetCarRegistration().empty())
        return ERoute::kUnrelated;
    return ERoute::kEditor;
}

// Differs from RouteModify in two results: a row without a known competitor can end in kNothing,
// and a manual or photocell row goes to the assign dialog even when its competitor is known and
// registered.
CPassingMenuModel::ERoute CPassingMenuModel::RouteEdit(const CRMLapViewRow& row,
                                                       const CBaseCompetitor* competitor,
                                                       bool hasAssignDialog) {
    using passingmenu_detail::GoesToAssignDialog;
    if (passingmenu_detail::IsFlag(row))
        return ERoute::kFlagDialog;
    // Handled before the registration is read, since the tests below dereference the competitor.
    if (competitor == nullptr)
        return GoesToAssignDialog(row) && hasAssignDialog ? ERoute::kAssignDialog : ERoute::kNothing;
    if (competitor->GetCarRegistration().empty())
        return ERoute::kUnrelated;
    // A manual passing of a registered competitor arrives here and opens the assign dialog, where
    // RouteModify would give kEditor. Without an assign dialog both give kEditor.
    if (GoesToAssignDialog(row) && hasAssignDialog)
        return ERoute::kAssignDialog;
    return ERoute::kEditor;
}
