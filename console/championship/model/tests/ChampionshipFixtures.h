// Small championships written as documents by hand, independent of the model's own writer, for
// the model's tests and for the tests of the windows and print-outs built on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/XmlDocument.h"
#include "console/championship/model/Championship.h"
#include "kernel/Format.h"  // fmt::sprintf

namespace championship_fixture {

// One result row of an entry: result id, points, place; qualified 1 unless given.
struct Row {
    int id;
    double points;
    int position;
    int qualified = 1;
};

struct Entry {
    std::string no;
    std::string className;
    int position;  // the place in the round
    std::vector<Row> rows;
    std::string firstname = "";
    std::string lastname = "";
    std::string driverregistration = "";
    int tiesolver = 0;
};

struct Round {
    std::string name;
    int results;  // results with ids 1 .. results, named "Race n", short names "Rn"
    std::vector<Entry> entries;
    std::string date = "";
};

inline std::string Quote(const std::string& value) {
    return "\"" + value + "\"";
}

// The document text; `options` are attributes of "championship" as written
// (for example R"(sort="lesspoints" tie="lastround")").
inline std::string Document(const std::string& options, const std::vector<Round>& rounds) {
    std::string text =
        "<championship id=\"C1\" name=\"Cup\" season=\"2026\" class=\"Open\" " + options + ">\r\n";
    text += "<footer1>Footer one</footer1>\r\n<footer2/>\r\n<footer3/>\r\n";
    for (const auto& round : rounds) {
        text += "<round name=" + Quote(round.name) + " date=" + Quote(round.date) + ">\r\n";
        for (int id = 1; id <= round.results; ++id) {
            text += "<result name=\"Race " + std::to_string(id) + "\" shortname=\"R" + std::to_string(id) +
                    "\" id=\"" + std::to_string(id) + "\"/>\r\n";
        }
        for (const auto& entry : round.entries) {
            text += "<competitor firstname=" + Quote(entry.firstname) + " lastname=" + Quote(entry.lastname) +
                    " driverregistration=" + Quote(entry.driverregistration) + " no=" + Quote(entry.no) +
                    " class=" + Quote(entry.className) + " position=\"" + std::to_string(entry.position) +
                    "\"" +
                    (entry.tiesolver != 0 ? " tiesolver=\"" + std::to_string(entry.tiesolver) + "\"" : "") +
                    ">\r\n";
            for (const auto& row : entry.rows) {
                text += "<resultrow id=\"" + std::to_string(row.id) + "\" points=\"" +
                        fmt::sprintf("%.12g", row.points) + "\" position=\"" + std::to_string(row.position) +
                        "\" qualified=\"" + std::to_string(row.qualified) + "\"/>\r\n";
            }
            text += "</competitor>\r\n";
        }
        text += "</round>\r\n";
    }
    return text + "</championship>\r\n";
}

// Parsed and loaded (with its calculation); null when the text does not load.
inline std::unique_ptr<CChampionship> Load(const std::string& text) {
    CXmlDocument document;
    document.DocumentParse(text);
    auto championship = std::make_unique<CChampionship>(1, 100);
    if (!championship->Load(document))
        return nullptr;
    return championship;
}

// The trace's last entry of the CQRVException that `body` throws; empty when it throws none.
template <class Body>
std::string OuterTraceOfThrow(Body&& body) {
    try {
        body();
    } catch (CQRVException* e) {
        std::unique_ptr<CQRVException> owned(e);
        return e->GetTrace().empty() ? std::string("(no trace)") : e->GetTrace().back();
    }
    return std::string();
}

// The model's text as Save writes it.
inline std::string SaveText(const CChampionship& championship) {
    CXmlDocument document;
    championship.Save(document);
    return document.DocumentGet();
}

// Three rounds (one, two and one result), four competitors, one of whom misses the second round:
// all valid, the standings are B 83, A 70, C 47, D 40.
//   round 1 (R1):     A 25/1  B 20/2  C 18/3  D 15/4
//   round 2 (R1, R2): A 25/1 20/2,  B 20/2 25/1,  C 12/3 (no R2)
//   round 3 (R1):     B 18/2  A 0/6 (not classified)  D 25/1  C 17/3
inline std::vector<Round> ThreeRounds() {
    return {
        {"Spring",
         1,
         {{"1", "A", 1, {{1, 25, 1}}, "Anna", "Berg"},
          {"2", "A", 2, {{1, 20, 2}}, "Bo", "Dahl"},
          {"3", "A", 3, {{1, 18, 3}}, "Cy", "Eng"},
          {"4", "A", 4, {{1, 15, 4}}, "Di", "Falk"}},
         "12.04.2026"},
        {"Summer",
         2,
         {{"1", "A", 1, {{1, 25, 1}, {2, 20, 2}}, "Anna", "Berg"},
          {"2", "A", 2, {{1, 20, 2}, {2, 25, 1}}, "Bo", "Dahl"},
          {"3", "A", 3, {{1, 12, 3}}, "Cy", "Eng"}},
         "20.06.2026"},
        {"Autumn",
         1,
         {{"4", "A", 1, {{1, 25, 1}}, "Di", "Falk"},
          {"2", "A", 2, {{1, 18, 2}}, "Bo", "Dahl"},
          {"3", "A", 3, {{1, 17, 3}}, "Cy", "Eng"},
          {"1", "A", 6, {{1, 0, 6}}, "Anna", "Berg"}},
         "03.10.2026"},
    };
}

}  // namespace championship_fixture
