// The points export job: turns the result of a run or merge into a championship round, an XML
// text with the event as the round, the results it is made of and every competitor with its
// position and, per result, its position, points and qualification. It opens the run's or merge's
// results view, sorts it on position and builds the round once, when the first rows are there;
// then writes it to the file, or keeps it for the caller in text-only mode.
//
// A merge's round has one result ("M1") when the merge counts the best cell's points
// ("UseBestCellPoints" 1), else one result per source: the run's short name or "R<n>", "M<n>" for
// a merge, and "deleted" for a source the mirror no longer has.
//
// Display-free. Ownership: the client is lent; the view is the client's. Threads: the
// user-interface thread (the view's notifications come there).
#pragma once

#include <string>

#include "client/RMView.h"
#include "platform/Types.h"

class CBaseEvent;
class CMerge;
class CRMComm;
class CRun;
class CXmlDocument;

class CExportPoints : public CRMViewObserver {
public:
    ~CExportPoints() override;

    CExportPoints& Initialize(CRMComm* client) {
        m_client = client;
        return *this;
    }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetID() const { return m_id; }
    void SetTextOnly(bool textOnly) { m_textOnly = textOnly; }
    bool IsTextOnly() const { return m_textOnly; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    const std::string& GetFileName() const { return m_fileName; }
    std::string GetXML() const { return m_xml; }
    // The round is built (and, with a file, written).
    bool IsDone() const { return m_done; }
    // The target could not be written (or the run or merge is gone): the wizard says so.
    bool HasFailed() const { return m_failed; }

    // Opens the results view of the run or merge; the round follows with its rows.
    void DoExport();
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    // The round of the job's run or merge, kept as the job's text; the text stays as it was for
    // an id the mirror lacks.
    std::string ToXML();
    std::string ToXML(CRun& run, CRMView* view);
    std::string ToXML(CMerge& merge);
    void SaveEvent(CXmlDocument& document, CBaseEvent* event);

    // The event's date as the round names it: the user's locale's date ("%x").
    static std::string RoundDate(DWORD localSeconds);

private:
    bool Exists() const;
    void Vanished();

    CRMComm* m_client = nullptr;
    DWORD m_id = QRV_NO_ID;
    std::string m_fileName;
    bool m_textOnly = false;
    bool m_done = false;
    bool m_failed = false;
    std::string m_xml;
    CRMView* m_view = nullptr;
};
