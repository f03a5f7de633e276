// CMergeFilter: one FILTER element of a merge definition applied to the rows of a source or to
// the merged rows. The definition's current element is the FILTER element; its "name" picks the
// rule:
//   "pos"        positions outside min..max (min 0 counts as 1) fail
//   "points"     merged points outside min..max are removed
//   "qualified"  a lap limit ("laps", "lapsdown", "minlaps") or best-lap limit ("bestlaptime",
//                "bestlaptime_topx", "minbestlaptime") from the leader (the first row)
//   "field"      rows whose "field" value (class, first or last name, an additional field) is
//                none of "value0", "value1", ... are removed
// Failing rows of "pos" and "qualified" stay as not qualified when "keep_not_qualified" is set,
// otherwise they are removed. "pos" and "qualified" return a description for the reader of the
// result (the classified text and the rule's numbers), at most kMaxDescription characters.
//
// The merge editor writes the minimum best lap as type "minlaptime" with a time text in
// "laptime" and the minimum laps in "laps"; the run's own settings use "minbestlaptime" with
// microseconds in "time" and "minlaps" in "minlaps". Both forms are read.
//
// Ownership: the rows belong to the caller; removed rows are deleted. The document and the
// data root are not owned. Threads: the result manager's thread; no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"

class CData;
class CXmlDocument;

class CMergeFilter {
public:
    using Rows = std::vector<std::unique_ptr<CModifyMergeRow>>;
    static constexpr size_t kMaxDescription = 127;

    CMergeFilter(CXmlDocument* definition, CData* data) : m_definition(definition), m_data(data) {}
    virtual ~CMergeFilter() = default;

    // The description text of the rule; empty for rules without one.
    std::string Filter(Rows& rows);
    std::string FilterOnPos(Rows& rows);
    void FilterOnPoints(Rows& rows);
    std::string FilterOnQualified(Rows& rows);
    void FilterOnField(Rows& rows);

private:
    std::string Attribute(const char* name) const;
    int Integer(const char* name) const;
    double Number(const char* name) const;
    // The default run's "ClassifiedText" translated, or the text for not classified.
    std::string ClassifiedText() const;
    // Removes the failing rows, or marks them not qualified with `keep`.
    template <class Fails>
    static void Disqualify(Rows& rows, bool keep, Fails fails);

    CXmlDocument* m_definition;
    CData* m_data;
};
