/*
 * Removes the rows of a merged result that break one rule, or marks them as not qualified, with
 * the rule read from the attributes of a definition. Filter picks the rule by its name; a rule
 * works out its limits first and then hands a test to Disqualify, the one place that changes the
 * vector. The rows must already be sorted and numbered, because the position rule reads the stored
 * positions and the percentage rules measure from the front row. The position and qualification
 * rules also return a text that describes the limit, for the caller to show.
 */
#include "server/results/MergeFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "datamodel/Data.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/results/MergeCollector.h"

namespace {

constexpr DWORD kDefaultRunID = 0x40000000;
// Bounds the attributes read by the field rule to value0 up to value31.
constexpr int kMaxFieldValues = 32;

// Texts go into the description as arguments only, never as its format; a longer description
// is cut.
__attribute__((format(printf, 1, 2))) std::string Describe(const char* format, ...) {
    char buffer[CMergeFilter::kMaxDescription + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a cut text still gives a
    // positive number and only a negative one means failure. The buffer is terminated in both
    // cases.
    return written < 0 ? std::string() : std::string(buffer);
}

// A lap time as the merge editor writes it: "[[h:]m:]s[.fraction]", the fraction a decimal part
// of a second; 0 when nothing can be read.
INT64 LapTimeFromText(const std::string& text) {
    INT64 whole = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        INT64 part = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0 && part < 1000000)
            part = part * 10 + (text[at++] - '0');
        // A part without digits voids the whole text, so ".5" gives 0 and not half a second. The
        // caller takes 0 as no limit.
        if (at == start)
            return 0;
        whole = whole * 60 + part;
        if (at < text.size() && text[at] == ':') {
            ++at;
            continue;
        }
        break;
    }
    INT64 fraction = 0;
    if (at < text.size() && text[at] == '.') {
        INT64 scale = 100000;
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
            fraction += (text[at] - '0') * scale;
            // After six digits the scale is 0, so further digits are read but add nothing.
            scale /= 10;
        }
    }
    return whole * 1000000 + fraction;
}

}  // namespace

std::string CMergeFilter::Attribute(const char* name) const {
    return m_definition->AttributeGet(name);
}

// Text without a leading number gives 0. The value is reduced to its low 32 bits instead of being
// clamped, so "4294967295" becomes -1.
int CMergeFilter::Integer(const char* name) const {
    const long long value = std::strtoll(Attribute(name).c_str(), nullptr, 10);
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

double CMergeFilter::Number(const char* name) const {
    std::string text = Attribute(name);
    // The console keeps a percentage as the operator typed it, so a definition made on a German
    // desktop holds "106,5": without a point in it, the comma is its decimal sign.
    if (const size_t comma = text.find(',');
        comma != std::string::npos && text.find('.') == std::string::npos)
        text[comma] = '.';
    return StringToDouble(text);
}

// The translated default stands in whenever there is no data, no such run or no stored text.
std::string CMergeFilter::ClassifiedText() const {
    std::string text;
    if (m_data != nullptr)
        if (const CRun* run = m_data->GetRuns().Find(kDefaultRunID)) {
            const std::string stored = run->GetParameterString("ClassifiedText");
            // A stored text is looked up as a key, never formatted.
            if (!stored.empty())
                text = CProgramContext::TranslateArgs(stored.c_str(), {});
        }
    if (text.empty())
        text = CProgramContext::Translate("lgLabel_NotClassified");
    return text;
}

// Tests each row once, in order, and keeps the order of those that stay. With keep set, a failing
// row stays in the list with qualification 0; otherwise it goes. Positions are not renumbered
// here, so gaps can remain.
template <class Fails>
void CMergeFilter::Disqualify(Rows& rows, bool keep, Fails fails) {
    Rows kept;
    kept.reserve(rows.size());
    for (auto& row : rows) {
        if (fails(*row)) {
            if (!keep)
                continue;  // the row is destroyed with the old vector
            row->SetQualification(0);
        }
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
}

// An unknown name leaves the rows untouched and returns an empty text, as the points and field
// rules do after filtering.
std::string CMergeFilter::Filter(Rows& rows) {
    QRV_TRY {
        const std::string name = Attribute("name");
        if (name == "pos")
            return FilterOnPos(rows);
        if (name == "points")
            FilterOnPoints(rows);
        else if (name == "qualified")
            return FilterOnQualified(rows);
        else if (name == "field")
            FilterOnField(rows);
        return {};
    }
    QRV_CATCH("CMergeFilter::Filter()")
}

std::string CMergeFilter::FilterOnPos(Rows& rows) {
    QRV_TRY {
        WORD from = static_cast<WORD>(Integer("min"));
        if (from == 0)
            from = 1;
        const auto to = static_cast<WORD>(Integer("max"));
        const bool keep = Integer("keep_not_qualified") != 0;
        const std::string text = Describe("%s (%s %d)", ClassifiedText().c_str(),
                                          CProgramContext::Translate("lgLabel_From_Pos").c_str(), int{to});
        Disqualify(rows, keep, [&](const CModifyMergeRow& row) {
            // Both ends belong to the range: with min 0, read as 1, and max 10, position 10 passes
            // and 11 fails.
            return row.GetPosition() < from || row.GetPosition() > to;
        });
        return text;
    }
    QRV_CATCH("CMergeFilter::FilterOnPos()")
}

void CMergeFilter::FilterOnPoints(Rows& rows) {
    QRV_TRY {
        const double minimum = Number("min");
        const double maximum = Number("max");
        Disqualify(rows, false, [&](CModifyMergeRow& row) {
            const double points = row.GetModifyTotalsCell().GetMergePoints();
            // Points equal to either limit pass. This rule has no keep option, so failing rows are
            // always removed.
            return points < minimum || points > maximum;
        });
    }
    QRV_CATCH("CMergeFilter::FilterOnPoints()")
}

std::string CMergeFilter::FilterOnQualified(Rows& rows) {
    QRV_TRY {
        if (rows.empty())
            return {};
        const std::string classified = ClassifiedText();
        const char* c = classified.c_str();
        const std::string type = Attribute("type");
        const double p = Number("percentage");
        const bool keep = Integer("keep_not_qualified") != 0;
        const CModifyMergeCell& leader = rows.front()->GetModifyTotalsCell();
        const std::string lapsText = CProgramContext::Translate("lgHeader_Laps");

        if (type == "laps" || type == "lapsdown" || type == "minlaps") {
            // The limit is a plain number before Disqualify starts, so the test never reads the
            // leader, whose row may itself be removed.
            int n = 0;
            std::string text;
            if (type == "minlaps") {
                // The merge editor writes the number as "laps", the run settings as "minlaps".
                n = Attribute("minlaps").empty() ? Integer("laps") : Integer("minlaps");
                text = Describe("%s (%d %s)", c, n, lapsText.c_str());
            } else {
                const double x = leader.GetLaps() / 100.0 * p;
                // The two types differ only in rounding. With 50 laps for the leader and 75
                // percent, x is 37.5: "laps" demands 38 and "lapsdown" 37.
                n = static_cast<int>(type == "laps" ? std::ceil(x) : std::trunc(x));
                text = Describe("%s (%0.0f%% = %d %s)", c, p, n, lapsText.c_str());
            }
            Disqualify(rows, keep,
                       [&](CModifyMergeRow& row) { return row.GetModifyTotalsCell().GetLaps() < n; });
            return text;
        }

        INT64 t = 0;
        std::string text;
        auto timeText = [&] { return TimeToString(t, true, 3); };
        if (type == "bestlaptime") {
            const QRVTIME best = leader.GetBestTime() == QRVTIME_NONE ? 0 : leader.GetBestTime();
            // Dividing by 100 first applies the percentage and drops the last two digits of the
            // time: 90123456 at 107 percent is 901234 * 107 = 96432038. The time must be set
            // before timeText runs, since that lambda reads it by reference.
            t = static_cast<INT64>(static_cast<double>(best / 100) * p);
            if (t > 0)
                text = Describe("%s (%0.0f%% = %s)", c, p, timeText().c_str());
        } else if (type == "bestlaptime_topx") {
            int x = Integer("topx");
            // At least one row exists here, so the clamp always leaves a count that stays inside
            // the vector.
            x = std::max(1, std::min<int>(x, static_cast<int>(rows.size())));
            const int first = x;
            INT64 sum = 0;
            // The loop bound stays fixed while x drops for each row without a time; no later row
            // takes its place. With topx 3 and times of 90 s, none and 92 s, x ends at 2 and the
            // average is 91 s.
            for (int i = 0; i < first; ++i) {
                const QRVTIME best = rows[static_cast<size_t>(i)]->GetModifyTotalsCell().GetBestTime();
                if (best == QRVTIME_NONE)
                    --x;
                else
                    sum += best;
            }
            // When none of these rows has a time the average is 0, and with it no row is filtered
            // and the text stays empty.
            const INT64 b = x > 0 ? sum / x : 0;
            t = static_cast<INT64>(static_cast<double>(b / 100) * p);
            if (t > 0)
                text = Describe("%s (%0.0f%% %s %d = %s)", c, p,
                                CProgramContext::Translate("lgLabel_Top_X").c_str(), x, timeText().c_str());
        } else if (type == "minbestlaptime" || type == "minlaptime") {
            // The run settings give microseconds in "time", the merge editor a time text in
            // "laptime".
            t = type == "minbestlaptime" ? static_cast<INT64>(Integer("time"))
                                         : LapTimeFromText(Attribute("laptime"));
            if (t > 0)
                text = Describe("%s (%s)", c, timeText().c_str());
        } else {
            return {};
        }
        if (t > 0)
            Disqualify(rows, keep,
                       [&](CModifyMergeRow& row) { return row.GetModifyTotalsCell().GetBestTime() > t; });
        return text;
    }
    QRV_CATCH("CMergeFilter::FilterOnQualified()")
}

void CMergeFilter::FilterOnField(Rows& rows) {
    QRV_TRY {
        const std::string key = Attribute("field");
        if (key != "class" && key != "firstname" && key != "lastname" &&
            key.find("additional") == std::string::npos)
            return;
        std::vector<std::string> values;
        for (int i = 0; i < kMaxFieldValues; ++i) {
            const std::string value = Attribute(("value" + std::to_string(i)).c_str());
            // The list ends at the first gap: value0 and value2 without value1 give one value.
            if (value.empty())
                break;
            values.push_back(value);
        }
        if (values.empty())
            return;
        Disqualify(rows, false, [&](CModifyMergeRow& row) {
            const std::string mine = MergeCellValue(row.GetModifyTotalsCell(), key);
            // The match is exact, including case. Empty values never enter the list, so a row
            // whose field is empty is always removed.
            return std::find(values.begin(), values.end(), mine) == values.end();
        });
    }
    QRV_CATCH("CMergeFilter::FilterOnField()")
}
