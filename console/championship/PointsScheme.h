// CPointsScheme: how many points one result earns. A scheme has a table of points per finishing
// position, or one of two built-in rules (ascending: the position itself; descending: the number
// of competitors ranked together less the position plus one), and a rule for each special state:
// "DNF", "DNS", "DQ" and "NOT_CLASSIFIED" (no points, fixed points, or what the position gives).
//
// A scheme file in the server's "Points" folder is an XML document, one element a line ended by
// CR LF, no declaration:
//   <POINTS name="Sprint" assigntype="0">
//   <POS pos="1" points="25"/>            one per table entry, positions 1 to kMaxPosition
//   <OTHER>
//   <DNF method="2" points="0"/>          then DNS, DQ, NOT_CLASSIFIED, in key order
//   </OTHER>
//   </POINTS>
// Older schemes are text: the name on the first line, then one points value a line, lines ended
// by CR LF; they are read only to be converted.
//
// Numbers are written with a decimal point whatever the computer's regional settings, and read
// with a point or a comma, so a file written on one computer reads the same on every other.
// Readers never fail: what they read before a fault stays, the rest is ignored.
//
// Ownership: plain value; the scheme list owns the schemes it reads. Threads: the user-interface
// thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

class CPointsScheme {
public:
    // Assign types.
    static constexpr int kTable = 0;
    static constexpr int kAscending = 1;
    static constexpr int kDescending = 2;
    // Method codes, the index in the editor's drop-down lists.
    static constexpr int kNoPoints = 0;
    static constexpr int kFixedPoints = 1;
    static constexpr int kBasedOnPosition = 2;
    // Result state codes of the competitor record.
    static constexpr BYTE kStateActive = 0;
    static constexpr BYTE kStateDNF = 3;
    static constexpr BYTE kStateDNS = 4;
    static constexpr BYTE kStateDQ = 5;
    static constexpr const char* kNotClassified = "NOT_CLASSIFIED";
    // The highest position a scheme file addresses.
    static constexpr int kMaxPosition = 2000;

    CPointsScheme();

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    std::string GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    int GetAssignType() const { return m_assignType; }
    void SetAssignType(int type) { m_assignType = type; }
    const std::vector<double>& GetPoints() const { return m_points; }
    std::vector<double>& Points() { return m_points; }

    // The text form; `text` ends with the CR the caller appends.
    void LoadTextScheme(const std::string& fileName, const std::string& text);
    void LoadXmlScheme(const std::string& fileName, const std::string& text);
    // The XML document, without a terminating zero.
    std::vector<BYTE> SaveScheme() const;

    // -1 for a state without a rule (codes 0 and 6 and above).
    int StateGetMethod(BYTE code) const;
    int StateGetMethod(const std::string& key) const;
    double StateGetPoints(BYTE code) const;
    double StateGetPoints(const std::string& key) const;
    void StateSetMethod(BYTE code, int method);
    void StateSetMethod(const std::string& key, int method);
    void StateSetPoints(BYTE code, double points);
    void StateSetPoints(const std::string& key, double points);
    const std::map<std::string, int>& GetStateMethods() const { return m_stateMethods; }

    // The points of one result: `position` from 1, `state` the competitor's state code,
    // `competitorCount` the number ranked together (the descending rule uses it), `classified`
    // false for an active result that is not classified. A position below 1 earns 0.
    double PointsGetAt(int position, BYTE state, int competitorCount, bool classified) const;

    // The state key of a code: 1 and 3 "DNF", 2 and 5 "DQ", 4 "DNS", any other the empty text.
    static std::string StateToString(BYTE code);

    // The leading number of a text (blanks, sign, digits with "." or "," and an exponent); 0 when
    // the text does not start with one.
    static double ReadNumber(const std::string& text);
    // The leading decimal integer (blanks, sign, digits), saturated; 0 without digits.
    static long long ReadInteger(const std::string& text);
    // Points as a scheme file keeps them: "%g" with a decimal point, "0" for magnitudes of 0.0001
    // or less.
    static std::string PointsText(double points);
    // The same as the lists and fields show them: with the decimal separator of the program's
    // language ("12,5" in German).
    static std::string ShownPointsText(double points);

private:
    void ReadXml(const std::string& text);

    std::string m_name;
    std::string m_fileName;
    int m_assignType = kTable;
    std::map<std::string, int> m_stateMethods;
    std::map<std::string, double> m_statePoints;
    std::vector<double> m_points;
};
