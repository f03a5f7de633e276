// CPoints: gives the results of one run or one merge their points. It is told which scheme
// applies to which class key (class names joined by TAB; every class, each followed by a TAB,
// for one scheme over all classes), connects a private result view of the run or merge, ranks
// each group's rows in finishing order, asks the group's scheme for each row's points, writes
// them onto the run's competitors or the merge's rows (one synchronisation per group), and
// records the choice as the run's or merge's parameter "PointsScheme":
//   <ASSIGN PERCLASS="0">
//   <POINTS CLASS="A&#9;B&#9;" SCHEME="Standard"/>
//   </ASSIGN>
// PERCLASS is 0 for exactly one key, else 1. A points merge also gets "UseBestCellPoints" 1.
//
// Every row of a group takes the next rank. A merge row that failed the merge's qualification
// (kept in the result, marked not qualified) gets the scheme's "NOT_CLASSIFIED" rule; a run's
// rows are classified, and their competitor states pick the scheme's special rules.
//
// The assignment runs once per connection, inside the first row notification; the notices the
// written points cause change nothing. Written points are never taken back.
//
// Ownership: the client and the schemes are lent (the schemes belong to the wizard's scheme
// list, which outlives the assigner); the client keeps the views. Threads: the user-interface
// thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "platform/Types.h"

class CPointsScheme;
class CRMComm;

class CPoints : public CRMViewObserver {
public:
    static constexpr DWORD kRunBit = 0x40000000;
    static constexpr DWORD kMergeBit = 0x20000000;
    static constexpr const char* kPointsScheme = "PointsScheme";
    static constexpr const char* kUseBestCellPoints = "UseBestCellPoints";
    // The merge kind ranked by points.
    static constexpr BYTE kPointsMerge = 3;

    CPoints() = default;
    ~CPoints() override;

    void Initialize(CRMComm* client) { m_client = client; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetID() const { return m_id; }
    void SetPointsScheme(const std::string& classKey, CPointsScheme* scheme);
    void SetPointsScheme() { m_schemes.clear(); }
    const std::map<std::string, CPointsScheme*>& GetSchemes() const { return m_schemes; }

    // Connects a new view; the points follow when its rows arrive.
    void AssignPoints();
    bool IsAssigned() const { return m_assigned; }

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // The recorded choice of the current map.
    std::string UsedPointsSchemeText() const;
    // The class names of a key.
    static std::vector<std::string> SplitClassKey(const std::string& classKey);

private:
    void AssignPoints(CRMView* view, const std::string& classKey, CPointsScheme* scheme);
    void SetPoints(const CRMViewRow* row, double points);
    void SaveUsedPointsScheme();

    CRMComm* m_client = nullptr;
    CRMView* m_view = nullptr;
    DWORD m_id = 0;
    int m_classColumn = -1;
    std::map<std::string, CPointsScheme*> m_schemes;
    bool m_assigned = false;
};
