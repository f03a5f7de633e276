/*
 * Turns a championship's settings into plain form values and writes accepted forms back, without
 * touching a window. The key lists define which codes exist, and both directions check against
 * them: a stored code outside its list reaches the form as -1, and a form that still holds -1 is
 * refused. DetailsFor pairs with ApplyDetails, DisplayFor with ApplyDisplay. Each apply function
 * finishes its checks before the first write, so a refusal leaves the championships as they were.
 */
#include "console/championship/ChampionshipOptions.h"

#include "common/ProgramContext.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/ModelText.h"
#include "kernel/QRVException.h"

namespace ChampionshipOptions {

// The place of a key is the code kept in the championship, so a new key belongs at the end: one
// put in the middle would give existing codes another meaning. This holds for the other four lists
// too. The vector is built on the first call and lives until the program ends, so the reference
// stays valid.
const std::vector<const char*>& SortKeys() {
    static const std::vector<const char*> keys = {"lgCombo_MostPoints", "lgCombo_LessPoints"};
    return keys;
}

const std::vector<const char*>& TieKeys() {
    static const std::vector<const char*> keys = {"lgCombo_Most_Runs_Won", "lgCombo_Most_Rounds_Won",
                                                  "lgCombo_Result_of_Last_Run",
                                                  "lgCombo_Result_of_Last_Round"};
    return keys;
}

const std::vector<const char*>& ValidKeys() {
    static const std::vector<const char*> keys = {"lgCombo_AllValid", "lgCombo_Valid_Runs",
                                                  "lgCombo_Valid_Events"};
    return keys;
}

const std::vector<const char*>& ViewKeys() {
    static const std::vector<const char*> keys = {"lgCombo_EventTotals", "lgCombo_RunTotals",
                                                  "lgCombo_EventRunTotals"};
    return keys;
}

const std::vector<const char*>& DuplicateKeys() {
    static const std::vector<const char*> keys = {"lgCombo_GroupCar", "lgCombo_GroupCarClass",
                                                  "lgCombo_GroupDriverRegistration", "lgCombo_Name"};
    return keys;
}

namespace {

// With three keys the codes 0 to 2 pass, while -1 and 3 fail. The size is cast to int so that a
// negative code is compared as a signed number.
bool InList(int code, const std::vector<const char*>& keys) {
    return code >= 0 && code < static_cast<int>(keys.size());
}

}  // namespace

SDetails DetailsFor(const CChampionship* championship, int currentYear) {
    QRV_TRY {
        SDetails form;
        if (championship == nullptr) {
            form.name = CProgramContext::Translate("lgLabel_a_New_Championship");
            form.season = std::to_string(currentYear);
            form.duplicate = CChampionship::kDuplicateNoClass;
            form.viewmode = CChampionship::kViewRunEvent;
            return form;
        }
        form.name = championship->GetName();
        form.season = championship->GetSeason();
        // A code no list holds shows no selection.
        const auto code = [](int value, const std::vector<const char*>& keys) {
            // The -1 leads to an empty selection in the dialog, which ApplyDetails refuses, so an
            // unknown code is never silently replaced by the first entry.
            return InList(value, keys) ? value : -1;
        };
        form.sort = code(championship->GetSort(), SortKeys());
        form.tie = code(championship->GetTie(), TieKeys());
        form.validmethod = code(championship->GetValidMethod(), ValidKeys());
        form.viewmode = code(championship->GetViewMode(), ViewKeys());
        form.duplicate = code(championship->GetDuplicate(), DuplicateKeys());
        form.count = std::to_string(championship->GetValidCount());
        return form;
    }
    QRV_CATCH("DetailsFor()")
}

bool CountShown(int validmethod) {
    // Code 0 counts all results and needs no number. An empty selection (-1) hides the count as
    // well.
    return validmethod > 0;
}

bool ApplyDetails(const SDetails& form, CChampionshipList& list, CChampionship* championship,
                  std::unique_ptr<CChampionship>* created) {
    QRV_TRY {
        if (form.name.empty() || !InList(form.sort, SortKeys()) || !InList(form.tie, TieKeys()) ||
            !InList(form.validmethod, ValidKeys()) || !InList(form.viewmode, ViewKeys()) ||
            !InList(form.duplicate, DuplicateKeys()))
            return false;
        if (championship == nullptr) {
            // Checked before the list is asked for a new championship, because without `created`
            // nobody would own it.
            if (created == nullptr)
                return false;
            *created = list.ChampionshipGetNew();
            // A borrowed pointer: `created` keeps the ownership while the setters below serve the
            // new and the existing championship alike.
            championship = created->get();
        }
        championship->SetName(form.name);
        championship->SetSeason(form.season);
        championship->SetSort(form.sort);
        championship->SetTie(form.tie);
        championship->SetValidMethod(form.validmethod);
        championship->SetValidCount(championship::ReadNumber(form.count));
        championship->SetViewMode(form.viewmode);
        championship->SetDuplicate(form.duplicate);
        return true;
    }
    QRV_CATCH("ApplyDetails()")
}

SDisplay DisplayFor(const CChampionship& championship) {
    SDisplay form;
    form.viewmode = InList(championship.GetViewMode(), ViewKeys()) ? championship.GetViewMode() : -1;
    form.footer1 = championship.GetFooter1();
    form.footer2 = championship.GetFooter2();
    form.footer3 = championship.GetFooter3();
    return form;
}

// The walk keeps its position inside the list (GetNext takes no argument), so nothing called from
// the loop may start another walk over the same list.
bool ApplyDisplay(const SDisplay& form, bool all, CChampionshipList& list, CChampionship& championship) {
    QRV_TRY {
        if (!InList(form.viewmode, ViewKeys()))
            return false;
        const auto apply = [&](CChampionship& each) {
            each.SetFooter1(form.footer1);
            each.SetFooter2(form.footer2);
            each.SetFooter3(form.footer3);
            each.SetViewMode(form.viewmode);
        };
        bool reached = false;
        for (CChampionship* each = list.GetHead(); each != nullptr; each = list.GetNext()) {
            if (all || each == &championship) {
                apply(*each);
                // Compared by address, so an equal copy in the list does not count as the
                // championship itself.
                reached = reached || each == &championship;
            }
        }
        // The manager's championship is always one of the list; one that is not still gets them.
        if (!reached)
            apply(championship);
        return true;
    }
    QRV_CATCH("ApplyDisplay()")
}

}  // namespace ChampionshipOptions
