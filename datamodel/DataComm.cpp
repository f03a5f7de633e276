/*
 * Drops a message whose sender is not the connected server, then sorts the rest by code. Codes
 * that create tracks, events, runs or merges need the object factories: a single add makes its
 * object here and hands it over, while a group reader gets this dispatcher as the factory and asks
 * it for objects as it reads. The remaining codes change what the mirror already holds, so the
 * data root handles them alone.
 */
#include "datamodel/DataComm.h"

#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

CDataComm::CDataComm(CBaseModule* module, CDataCallback* callback)
    : m_module(module), m_callback(callback), m_data(std::make_unique<CData>(module, callback)) {}

CDataComm::~CDataComm() = default;

// The sender check comes first, before any part of the body is read, so a late message from a
// server that was left cannot alter the mirror.
void CDataComm::ProcessMessage(CMessage& message) {
    QRV_TRY {
        if (!m_data->IsFromServer(message))
            return;
        switch (message.GetCode()) {
            case DataMessage::kGetAll:
                OnGetAllData(message);
                break;
            case DataMessage::kTracksAll:
                OnGetAllTracks(message);
                break;
            case DataMessage::kTrackAdd:
                // The factory call is virtual, so a derived dispatcher's own kind is filed.
                // Ownership moves into the data root, which reads the id and the record from the
                // message.
                m_data->OnAddTrack(CreateTrack(), message);
                break;
            case DataMessage::kEventsAll:
                OnGetAllEvents(message);
                break;
            case DataMessage::kEventAdd:
                m_data->OnAddEvent(CreateEvent(), message);
                break;
            case DataMessage::kRunsAll:
                OnGetAllRuns(message);
                break;
            case DataMessage::kMergesAll:
                OnGetAllMerges(message);
                break;
            case DataMessage::kRunAdd:
                m_data->OnAddRun(CreateRun(), message);
                break;
            case DataMessage::kMergeAdd:
                m_data->OnAddMerge(CreateMerge(), message);
                break;
            default:
                // Connection codes land here too: code 0 passes through to the data root, which
                // then asks for the complete data set.
                m_data->ProcessDataManagerMessage(message);
                break;
        }
    }
    QRV_CATCH("CDataComm::ProcessMessage()")
}

void CDataComm::OnGetAllData(CMessage& message) {
    // The flag goes up before the read, so callbacks made during it, OnAllData included, already
    // see 1. A set that throws part-way leaves it at 1 as well.
    QRV_TRY {
        m_allData = 1;
        m_data->OnGetAllData(message, *this);
    }
    QRV_CATCH("CDataComm::OnGetAllData()")
}

void CDataComm::OnGetAllTracks(CMessage& message) {
    QRV_TRY {
        m_data->OnGetAllTracks(message, *this);
    }
    QRV_CATCH("CDataComm::OnGetAllTracks()")
}

void CDataComm::OnGetAllEvents(CMessage& message) {
    QRV_TRY {
        m_data->OnGetAllEvents(message, *this);
    }
    QRV_CATCH("CDataComm::OnGetAllEvents()")
}

void CDataComm::OnGetAllRuns(CMessage& message) {
    QRV_TRY {
        m_data->OnGetAllRuns(message, *this);
    }
    QRV_CATCH("CDataComm::OnGetAllRuns()")
}

void CDataComm::OnGetAllMerges(CMessage& message) {
    QRV_TRY {
        m_data->OnGetAllMerges(message, *this);
    }
    QRV_CATCH("CDataComm::OnGetAllMerges()")
}

// The result still belongs to the data root. Do not keep it across messages, since a later add
// with the same id destroys the held translation.
CBaseTxTranslation* CDataComm::TxTranslationFind(const std::string& text) const {
    QRV_TRY {
        return m_data->TxTranslationFind(text);
    }
    QRV_CATCH("CDataComm::TxTranslationFind()")
}

// The new object knows its module but has no id or content yet; OnAddTrack supplies both.
std::unique_ptr<CTrack> CDataComm::CreateTrack() {
    QRV_TRY {
        return std::make_unique<CTrack>(m_module);
    }
    QRV_CATCH("CDataComm::CreateTrack()")
}

std::unique_ptr<Cevent> CDataComm::CreateEvent() {
    QRV_TRY {
        return std::make_unique<Cevent>(m_module);
    }
    QRV_CATCH("CDataComm::CreateEvent()")
}

std::unique_ptr<CRun> CDataComm::CreateRun() {
    QRV_TRY {
        return std::make_unique<CRun>(m_module);
    }
    QRV_CATCH("CDataComm::CreateRun()")
}

std::unique_ptr<CMerge> CDataComm::CreateMerge() {
    QRV_TRY {
        return std::make_unique<CMerge>(m_module);
    }
    QRV_CATCH("CDataComm::CreateMerge()")
}
