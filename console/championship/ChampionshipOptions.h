// What the championship's options and display dialogs decide, free of any display: the entries of
// their drop-down lists (each list's entries in code order, so an entry's place is its code),
// what the forms show for a new or an existing championship, and how OK writes them back.
//
// Both dialogs change championship objects in memory only; the manager stores them.
// Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CChampionship;
class CChampionshipList;

namespace ChampionshipOptions {

// Language keys of the lists' entries, in code order.
const std::vector<const char*>& SortKeys();
const std::vector<const char*>& TieKeys();
const std::vector<const char*>& ValidKeys();
const std::vector<const char*>& ViewKeys();
const std::vector<const char*>& DuplicateKeys();

inline constexpr int kNameLimit = 80;
inline constexpr int kFooterLimit = 100;
inline constexpr int kCountMinimum = 1;
inline constexpr int kCountMaximum = 100;

// The options form. Codes are list places; -1 for a list without selection.
struct SDetails {
    std::string name;
    std::string season;
    int sort = 0;
    int tie = 0;
    int validmethod = 0;
    int viewmode = 0;
    int duplicate = 0;
    // The count as typed.
    std::string count;
};

// The form for `championship`, or for a new one (none): the translated "a new championship"
// name, the current year as season, unique identifier by number and class, the layout with
// round and result totals, everything else the first entry, and no count.
SDetails DetailsFor(const CChampionship* championship, int currentYear);
// Whether the count (its label, edit and arrows) shows for that valid-results code.
bool CountShown(int validmethod);
// OK of the options form: false (nothing written, the dialog stays) for an empty name or a list
// without selection. Without a championship a new one is made by the list and handed back in
// `created`. The count is read as a leading decimal number (0 without one), shown or not.
bool ApplyDetails(const SDetails& form, CChampionshipList& list, CChampionship* championship,
                  std::unique_ptr<CChampionship>* created);

// The display form.
struct SDisplay {
    int viewmode = 0;
    std::string footer1, footer2, footer3;
};
SDisplay DisplayFor(const CChampionship& championship);
// OK of the display form: the layout and footers go to `championship`, or with `all` to every
// championship of the list. False (the dialog stays) when the layout has no selection.
bool ApplyDisplay(const SDisplay& form, bool all, CChampionshipList& list, CChampionship& championship);

}  // namespace ChampionshipOptions
