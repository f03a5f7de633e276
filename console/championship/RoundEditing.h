// The decisions of the round dialog and the result editor (RoundDialogs.h), kept apart from their
// windows: the rows of the round's competitor list, the editor's form of one competitor and how a
// form is written back into the round, and the classes the editor offers.
//
// Nothing is checked: numbers and positions that are no numbers read as 0, texts are kept as
// typed. The editor reaches the first kEditorRows results of a round; rows of later results stay
// as they are.
//
// Threads: the user-interface thread.
#pragma once

#include <array>
#include <string>
#include <vector>

class CCompetitor;
class CRMComm;
class CRound;

namespace RoundEditing {

inline constexpr int kEditorRows = 6;
// The language keys of the list's fixed columns; a column per result follows.
inline constexpr std::array<const char*, 5> kFixedColumns = {
    "lgHeader_Pos", "lgHeader_No", "lgHeader_First_Name", "lgHeader_Last_Name", "lgHeader_Class"};

struct SListRow {
    CCompetitor* competitor = nullptr;
    std::vector<std::string> cells;
};

// The names of the round's results, in round order.
std::vector<std::string> ResultColumns(const CRound& round);
// One row per competitor in round order: position ("?" for 0), number, names, class, then the
// points of each result ("--" without a row).
std::vector<SListRow> ListRows(const CRound& round);

// The editor's boxes for one competitor (none: all empty).
struct SForm {
    std::string no;
    std::string firstName;
    std::string lastName;
    std::string className;
    // The labels of the shown result rows (at most kEditorRows).
    std::vector<std::string> labels;
    std::array<std::string, kEditorRows> points;
    std::array<std::string, kEditorRows> positions;
    bool previous = false;
    bool next = false;
};

SForm ReadCompetitor(const CRound& round, const CCompetitor* competitor);
// Writes the form into `competitor`, or into a new competitor appended to the round when it is
// none; returns the competitor written.
CCompetitor* ApplyCompetitor(CRound& round, CCompetitor* competitor, const SForm& form);

// The distinct non-empty classes of the competitor database's undeleted competitors, in byte
// order.
std::vector<std::string> ClassChoices(CRMComm& client);

}  // namespace RoundEditing
