// CUpload: one upload of an event's results, carried through the pages of the upload wizard. It
// holds the event, the runs and merges selected from it, the service account and the texts the
// pages hand on; it loads the selected runs and merges one row at a time (console/upload/model/RunRow.h,
// MergeRow.h), tells an observer how far it got, builds the package (the member table and the
// package row, console/upload/model/PackageRow.h) and, after an upload that succeeded, stamps the
// runs of the package with the upload time.
//
// Order of use: Initialize(clients), SetEventID (the automatic selection: the finished,
// never-uploaded runs and the finished merges of the event's groups), the page's SelectRunID and
// SelectMergeID, Initialize(observer) (sorted: runs by their group's track, the group's name
// without regard to case, then date; merges by track, group name, then name; all runs before the
// first merge), CreateUploadBlock once the observer heard OnAllDataReceived (outside that
// notification), MarkUploaded after a successful online upload.
//
// Package: one outer table, "TableMember" ("Loginname", "Password") and "TablePackage". The
// password goes into the package because the service reads it there.
//
// Ownership: the job owns the rows it created until a package table takes them; what is left is
// disconnected and freed with the job. Runs, merges and clients are the mirror's.
// Threads: the user-interface thread, where the client notifies.
#pragma once

#include <list>
#include <string>

#include "console/upload/model/MergeRow.h"
#include "console/upload/model/RunRow.h"
#include "console/upload/model/UploadCipher.h"
#include "console/upload/model/Uploadblock.h"
#include "platform/Types.h"

class CDMComm;
class CMerge;
class CRMComm;
class CRun;

// How far the loading got; the prepare page hears it. Every notice does nothing by default.
class CUploadObserver {
public:
    virtual void OnStartUpload(DWORD /*count*/) {}
    virtual void OnUpdateUpload(DWORD /*position*/) {}
    virtual void OnUpdateStatus(std::string /*text*/) {}
    virtual void OnAllDataReceived() {}

protected:
    ~CUploadObserver() = default;
};

class CUpload : public CRunRowObserver, public CMergeRowObserver {
public:
    CUpload();
    ~CUpload();
    CUpload(const CUpload&) = delete;
    CUpload& operator=(const CUpload&) = delete;

    // Keeps both clients and makes the "Upload" folder in the program folder.
    void Initialize(CRMComm* resultClient, CDMComm* decoderClient);
    // The top-level event; selects automatically.
    void SetEventID(DWORD eventId);
    void SetSmartUpload(int flag);

    int FindRun(DWORD runId) const;
    int FindMerge(DWORD mergeId) const;
    // 0 for a run the mirror lacks; else 1.
    int SelectRunID(DWORD runId, int select);
    // 0 for a merge the mirror lacks or one not finished; else 1.
    int SelectMergeID(DWORD mergeId, int select);

    // Sorts the selection, tells `observer` how many rows follow and starts the first.
    void Initialize(CUploadObserver* observer);
    static bool SortRunsFunc(const CRun* a, const CRun* b);
    static bool SortMergesFunc(const CMerge* a, const CMerge* b);
    void SortSelectedRuns();
    void SortSelectedMerges();

    void RunRowFinished(CRunRow* row) override;
    void MergeRowFinished(CMergeRow* row) override;
    void CreateNextRow();

    // Writes the package into the upload block and prepares it for transport with `cipher`, the
    // key and alphabet the service shares (the console's settings: ProgramUploadCipher).
    void CreateUploadBlock(const CUploadCipher& cipher);
    // Stamps every run of the package built last with the time now, sent with one
    // synchronisation; a run left out of the package is not stamped. A run uploaded before is sent
    // without its old time first, since the server clears the time of a stamped run that changes.
    void MarkUploaded();

    const std::string& GetUploadFolder() const { return m_uploadFolder; }
    void SetUploadFile(const std::string& path) { m_uploadFile = path; }
    const std::string& GetUploadFile() const { return m_uploadFile; }
    void SetOfflineLocation(const std::string& path) { m_offlineLocation = path; }
    const std::string& GetOfflineLocation() const { return m_offlineLocation; }
    void SetEventURL(const std::string& url) { m_eventUrl = url; }
    const std::string& GetEventURL() const { return m_eventUrl; }
    void SetLogin(const std::string& name, const std::string& password) {
        m_loginName = name;
        m_password = password;
    }

    // Read and written directly by the wizard's pages.
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CUploadObserver* m_observer = nullptr;
    int m_online = 0;
    int m_succeeded = 1;
    CRunRow* m_currentRunRow = nullptr;
    CRunRow* m_previousRunRow = nullptr;
    CMergeRow* m_currentMergeRow = nullptr;
    CMergeRow* m_previousMergeRow = nullptr;
    DWORD m_eventId = QRV_NO_ID;
    int m_smart = 0;
    CUploadblock m_uploadBlock;
    std::string m_uploadFolder;
    std::string m_uploadFile;
    std::string m_offlineLocation;
    std::string m_eventUrl;
    std::string m_loginName;
    std::string m_password;
    std::list<CRun*> m_runsToLoad;
    std::list<CRunRow*> m_runRows;
    std::list<CRun*> m_loadedRuns;
    // The loaded runs that CreateUploadBlock put into the package.
    std::list<CRun*> m_packageRuns;
    std::list<CMerge*> m_mergesToLoad;
    std::list<CMergeRow*> m_mergeRows;
    std::list<CMerge*> m_loadedMerges;
};
