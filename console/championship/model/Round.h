// The rounds of a championship: one round per event that counts, with the results of that event
// that count in it (R1, R2 ...), and the competitors who took part, each with one result row per
// result in which the competitor has a result.
//
// A round is a self-contained copy: nothing ties it to runs, events or competitor records of the
// race data. The new-round wizard fills it (from a points export, a points file or by hand), the
// round dialog and the result editor change it, and the standings (PointsRow.h, Championship.h),
// the standings page and the print-out only read it.
//
// XML form: the element "round" with "result" children first and "competitor" children after
// them, each "competitor" with its "resultrow" children:
//   <round name="" importdate="" date="" description="">
//     <result name="Race 1" shortname="R1" id="1"/>
//     <competitor firstname="" lastname="" registration="" driverregistration="" no="" class=""
//                 transponder="" tiesolver="2" position="1">      (tiesolver only when not 0)
//       <resultrow name="R1" id="1" points="25" position="1" comments="" qualified="1"/>
// Attributes are written in that order; numbers with "%d", points as PointsToString gives them
// (always with "."). Reading is lenient and keeps what stored documents rely on:
//   - an absent attribute reads as empty text, a number as its leading digits (0 without any),
//     points with "." or "," before the fraction;
//   - a "result" without "shortname" takes the first two characters of its name;
//   - a "resultrow" without "qualified", or with -1, counts as qualified;
//   - "tiesolver" is taken only when the attribute has a text;
//   - competitors are looked for after the last "result" only, so a "competitor" placed before
//     a "result" is not read;
//   - other attributes and elements (the points export writes more) are ignored.
// Texts stay in the console's code page; the championship export converts them to UTF-8.
//
// Lists own their elements. Each list has one cursor (the *GetHead / *GetNext walks); two walks of
// the same list must not interleave. Getters answer null at the end of a list or outside it.
// Pointers handed out stay valid until their element is deleted; the standings point into rounds
// and are rebuilt by every calculation, so recalculate after changing a round.
//
// Threads: the user-interface thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CXmlDocument;

// One result row of a competitor entry: the competitor in one result of the round.
class CCompetitorResult {
public:
    // Reads the current element ("resultrow").
    void Load(CXmlDocument& document);
    // Writes the attributes on the current element.
    void Save(CXmlDocument& document) const;

    // A copy of the result's name, for reading only; rows are matched to results by `id`.
    std::string name;
    // The id of the round's CResult this row belongs to.
    int id = 0;
    double points = 0.0;
    // The place in that result, 1 = first; -1 for a row made by ResultGetNew (none yet).
    int position = -1;
    std::string comments;
    // 1 when the competitor counts as qualified in that result, 0 when not.
    int qualified = 1;
};

// One result (run or merge) of a round.
class CResult {
public:
    // Reads the current element ("result").
    void Load(CXmlDocument& document);
    void Save(CXmlDocument& document) const;

    std::string GetName() const { return name; }
    std::string GetShortName() const { return shortname; }

    // Unique within the round: the key of the competitors' result rows.
    int id = -1;
    std::string name;
    // Shown in column headers.
    std::string shortname;
};

// One competitor entry of a round, with the competitor's identity as it stood in that event.
class CCompetitor {
public:
    CCompetitor() = default;
    ~CCompetitor();
    CCompetitor(const CCompetitor&) = delete;
    CCompetitor& operator=(const CCompetitor&) = delete;

    // Reads the current element ("competitor") and appends a row for each "resultrow" child.
    void Load(CXmlDocument& document);
    // Writes the attributes on the current element and one "resultrow" child per row.
    void Save(CXmlDocument& document) const;

    void ClearResults();
    // The row of that result id; without one a new row (defaults as above) is appended. Never
    // null.
    CCompetitorResult* ResultGetNew(int id);
    // The first row of that result id, or null.
    CCompetitorResult* ResultFind(int id) const;
    CCompetitorResult* ResultGetHead();
    CCompetitorResult* ResultGetNext();
    int ResultGetCount() const { return static_cast<int>(m_results.size()); }
    // The row at a 0-based index, or null outside the list.
    CCompetitorResult* ResultGetAt(int index) const;
    // The `qualified` value of the last row; 0 for an entry without rows.
    int IsQualified() const;

    std::string GetNo() const { return no; }
    std::string GetFirstName() const { return firstname; }
    std::string GetLastName() const { return lastname; }
    std::string GetDriverRegistration() const { return driverregistration; }
    std::string GetClass() const { return className; }

    std::string firstname;
    std::string lastname;
    std::string registration;
    // The driver's registration: an identity key of the "driverregistration" duplicate mode.
    std::string driverregistration;
    // The competitor number, a text.
    std::string no;
    // Attribute "class".
    std::string className;
    std::string transponder;
    // The place in the round, 1 = first.
    int position = 0;
    // 0 = none; otherwise the order among standings rows of equal total, set by the row move of
    // the standings and cleared by the calculation once the tie rule settles the tie.
    int tiesolver = 0;

private:
    std::vector<std::unique_ptr<CCompetitorResult>> m_results;
    std::size_t m_resultCursor = 0;
};

class CRound {
public:
    CRound() = default;
    ~CRound();
    CRound(const CRound&) = delete;
    CRound& operator=(const CRound&) = delete;

    // Reads the current element ("round"), appending to the lists (it does not empty them).
    void Load(CXmlDocument& document);
    // Writes the attributes on the current element (the caller adds "round") and its children.
    void Save(CXmlDocument& document) const;

    void ClearCompetitors();
    void ClearResults();

    // Appends an empty entry and returns it.
    CCompetitor* CompetitorGetNew();
    // Removes and deletes the entry; one not in the list is ignored.
    void CompetitorDelete(CCompetitor* competitor);
    CCompetitor* CompetitorGetHead();
    // With null: advances the cursor and returns the entry there. With an entry: the one after it
    // (null for the last or an unknown entry), leaving the cursor alone.
    CCompetitor* CompetitorGetNext(const CCompetitor* after = nullptr);
    // The entry before it; null for the first or an unknown entry.
    CCompetitor* CompetitorGetPrev(const CCompetitor* before) const;
    int CompetitorGetCount() const { return static_cast<int>(m_competitors.size()); }
    // The entry at a 0-based index, or null outside the list.
    CCompetitor* CompetitorGetAt(int index) const;

    CResult* ResultGetHead();
    CResult* ResultGetNext();
    int ResultGetCount() const { return static_cast<int>(m_results.size()); }
    // The result at a 0-based index, or null outside the list.
    CResult* ResultGetAt(int index) const;

    // Keeps the entries whose class is one of `classes` (compared byte for byte). When any entry
    // went, the others are put in order of their round place (equal places keep their order)
    // and numbered 1, 2, 3 ... in that order. Result rows are not touched.
    void FilterClasses(const std::vector<std::string>& classes);

    std::string GetName() const { return name; }
    std::string GetDate() const { return date; }

    std::string name;
    // When the round was added, as the new-round wizard wrote it.
    std::string importdate;
    std::string date;
    std::string description;

private:
    std::vector<std::unique_ptr<CCompetitor>> m_competitors;
    // The entry the walk stands on; -1 before the first (after the first was deleted under it),
    // the list's size or more at the end.
    std::ptrdiff_t m_competitorCursor = PTRDIFF_MAX;
    std::vector<std::unique_ptr<CResult>> m_results;
    std::size_t m_resultCursor = static_cast<std::size_t>(-1);
};

// True when a comes before b in round place; entries of equal place are equivalent (the class
// filter's sort keeps their list order).
bool PositionSortFunc(const CCompetitor* a, const CCompetitor* b);
