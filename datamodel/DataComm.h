// The data dispatcher: the first reader of every data message that a module receives from its
// server module. It owns the data root, reads the complete data set and the group and
// single-add messages of tracks, events, runs and merges through the data root's readers,
// creating the live objects of the owner's own kind (CreateTrack, CreateEvent, CreateRun,
// CreateMerge), and hands every other message of the connected server to
// CData::ProcessDataManagerMessage. Messages from any other module (a server that was left, a
// stray sender) are dropped.
//
// The owner's kind: a module that needs live objects of its own kind (the consoles' client
// kinds, the result manager's result tables) derives from CDataComm and overrides the
// factories; CDataComm itself makes plain CTrack, Cevent, CRun and CMerge objects.
//
// Ownership: the hosting module owns the dispatcher, the dispatcher owns the data root. The
// module and the callback are not owned and outlive it.
// Threads: the hosting module's thread; no locks.
#pragma once

#include <memory>
#include <string>

#include "datamodel/Data.h"

class CBaseModule;
class CMessage;

class CDataComm : public CLiveObjectFactory {
public:
    // Builds the data root with the module and the callback.
    CDataComm(CBaseModule* module, CDataCallback* callback);
    virtual ~CDataComm();
    CDataComm(const CDataComm&) = delete;
    CDataComm& operator=(const CDataComm&) = delete;

    // Every data message the hosting module receives from its server.
    void ProcessMessage(CMessage& message);

    // Code 2: sets the all-data flag, then reads the whole set (ends with OnAllData).
    void OnGetAllData(CMessage& message);
    // Codes 32, 48, 64, 80 (and the parts of the complete data set).
    void OnGetAllTracks(CMessage& message);
    void OnGetAllEvents(CMessage& message);
    void OnGetAllRuns(CMessage& message);
    void OnGetAllMerges(CMessage& message);

    CBaseTxTranslation* TxTranslationFind(const std::string& text) const;

    CData* GetData() const { return m_data.get(); }
    CBaseModule* GetModule() const { return m_module; }
    CDataCallback* GetCallback() const { return m_callback; }
    // 1 from the first complete data set on, for the life of the dispatcher.
    int GetAllDataFlag() const { return m_allData; }

    std::unique_ptr<CTrack> CreateTrack() override;
    std::unique_ptr<Cevent> CreateEvent() override;
    std::unique_ptr<CRun> CreateRun() override;
    std::unique_ptr<CMerge> CreateMerge() override;

private:
    CBaseModule* m_module;
    CDataCallback* m_callback;
    std::unique_ptr<CData> m_data;
    int m_allData = 0;
};
