// CRMView: the client's copy of one named server view (a table of typed cells that the result
// manager computes), addressed by the client view id that the result-manager client gives it.
//
// The client (CRMComm) creates and owns its views, shares equal ones among its callers and routes
// the server's view messages to them by client view id.
//
// FIXME: only what the client needs to share, address and delete views is here; the structure
// and rows, the cells, sorting, groups and filters and the view observers that ask the server
// for the view are not built yet, so the view handlers below read nothing.
//
// Ownership: the result-manager client owns its views; the data root and the module are not owned
// and outlive them.
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include <string>

#include "common/Parameters.h"
#include "platform/Types.h"

class CBaseModule;
class CMessage;
class CRMData;

class CRMView {
public:
    CRMView(const std::string& name, DWORD id, int privateFlag, int groupRows, const CParameters& parameters,
            CRMData* data, CBaseModule* module);
    virtual ~CRMView();
    CRMView(const CRMView&) = delete;
    CRMView& operator=(const CRMView&) = delete;

    // True when the view's parameters equal the given ones (same names with the same texts).
    bool CompareParameters(const CParameters& parameters) const;

    // The server's messages for this view, read on from behind the client view id.
    void MessageToViewStructure(CMessage& message);
    void OnAllRows(CMessage& message);
    void OnAddRows(CMessage& message);
    void OnModifyRows(CMessage& message);
    void OnRemoveRows(CMessage& message);

    // Nonzero while the view waits for its structure or rows.
    int IsWaitingForData() const { return m_waitingForData; }

    const std::string& GetName() const { return m_name; }
    DWORD GetID() const { return m_id; }
    int GetPrivate() const { return m_private; }
    int GetGroupRows() const { return m_groupRows; }
    const CParameters& GetParameters() const { return m_parameters; }
    CRMData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }

private:
    std::string m_name;
    DWORD m_id;
    int m_private;
    int m_groupRows;
    CParameters m_parameters;
    CRMData* m_data;
    CBaseModule* m_module;
    int m_waitingForData = 0;
};
