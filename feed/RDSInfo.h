// CRDSInfo: a label item, one rds_label tag of a feed page. A label names a value of the run
// being timed (an item of the run-information view: laps, leader, race time, flag ...) or a fixed
// value of the page's event or merge (the track's length, the merge's legend). The page renders
// the label through RDSExport: the tag as the template wrote it with the current value, escaped,
// as its content. A run label shows "-" until its view's columns are known and while the view has
// no rows. A run label that follows no run (its page has none and no run is timed) shows its
// event's name and its track's for "eventname" and "trackname", and "-" for anything else. Each
// data notification of the view renders the label again and tells the pages only when its
// element changed.
//
// CRDSInfoObserver is the page's side. Label and observer know each other; whichever goes first
// unhooks itself from the other.
//
// Ownership: the page owns its labels; the view belongs to the module's result-manager client.
// Threads: the module's thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "common/Parameters.h"

class CRDSInfo;
class CRMComm;

class CRDSInfoObserver {
public:
    CRDSInfoObserver() = default;
    CRDSInfoObserver(const CRDSInfoObserver&) = delete;
    CRDSInfoObserver& operator=(const CRDSInfoObserver&) = delete;
    // Detaches from every label it is attached to.
    virtual ~CRDSInfoObserver();

    virtual void OnInfoUpdated(CRDSInfo* label) = 0;
    // Both sides learn of each other, once.
    void Attach(CRDSInfo* label);
    void Detach(CRDSInfo* label);
    const std::vector<CRDSInfo*>& GetLabels() const { return m_labels; }

private:
    friend class CRDSInfo;
    void ForgetLabel(CRDSInfo* label);

    std::vector<CRDSInfo*> m_labels;  // attach order; not owned
};

class CRDSInfo : public CRMViewObserver {
public:
    static constexpr const char* kViewName = "lgView_RunInfo";

    // The fixed values of the event (its name, its track's name and length) are there only when
    // the client knows the event and its track.
    CRDSInfo(long number, DWORD eventId, CRMComm* client);
    // Unhooks every page and leaves the view.
    ~CRDSInfo() override;

    // Reads the tag: 1 for a run-information item, a fixed value or a tag without rds_label; 0
    // for a type that names neither (the page drops the label).
    int RDSImport(const std::string& tagText);
    // Follows the run's information view (-1: nothing changes); a run page has no merge legend.
    void Import(DWORD runId);
    // Sets the merge's legend as the fixed value "MERGEINFO".
    void MergeConnect(DWORD mergeId);
    // A small HTML table of the merge's sources, "R<n>:" for runs and "M<n>:" for merges; empty
    // for a merge the client does not know.
    std::string GetMergeLegenda(DWORD mergeId) const;

    // The label's element with its current value; empty for a tag without rds_label.
    std::string RDSExport() const;
    // The text for the label in a page's HTML form: the site's clock text of the label's type
    // (timeofday, racetime, timetogo, flag), the label's current value for any other.
    std::string HTMLExport(const CParameters& clockParameters) const;

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    long GetNumber() const { return m_number; }
    const std::string& GetHeaderKey() const { return m_headerKey; }
    CRMView* GetView() const { return m_view; }
    const std::vector<CRDSInfoObserver*>& GetObservers() const { return m_observers; }

    // The run-information item names and the header keys they show.
    static const std::map<std::string, std::string>& Items();

private:
    friend class CRDSInfoObserver;
    void AttachObserver(CRDSInfoObserver* observer);
    void DetachObserver(CRDSInfoObserver* observer);
    void NotifyDataAvailable();
    std::string CurrentValue() const;

    std::string m_storedText;  // a fixed value, or a tag without rds_label
    std::string m_type;        // the tag's type attribute
    std::string m_tagText;
    std::string m_lastText;
    std::string m_headerKey;
    int m_column = -1;
    int m_flagColumn = -1;
    int m_flagKindColumn = -1;
    long m_number;
    CRMComm* m_client;
    CRMView* m_view = nullptr;
    std::vector<CRDSInfoObserver*> m_observers;  // attach order; not owned
    std::map<std::string, std::string> m_fixedValues;
};
