// What the console module's tests share: complete data sets of chosen tracks and events, and a
// result manager that feeds a client message by message.
#pragma once

#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/DataCodes.h"
#include "datamodel/ViewWire.h"

namespace tarvextest {

using clienttest::Written;

constexpr WORD kResultManager = 5;
constexpr DWORD kResultManagerProcess = 0x4242;

struct TrackFields {
    DWORD id;
    std::string name;
};

struct EventFields {
    DWORD id;
    std::string name;
    DWORD date = 0;
    DWORD parent = QRV_NO_ID;
    BYTE flags = 0;
    DWORD track = 1;
    std::string sport = {};
};

inline Bytes EventRecord(const EventFields& fields) {
    CModifyEvent event;
    event.SetID(fields.id);
    event.SetName(fields.name);
    event.SetStartDate(fields.date);
    event.SetEndDate(fields.date);
    event.SetParentEventID(fields.parent);
    event.SetFlags(fields.flags);
    event.SetTrackID(fields.track);
    if (!fields.sport.empty())
        event.SetAddData(3, fields.sport);
    return Written([&](CKXBuffer& buffer) { event.EventToMessage(buffer); });
}

// Field lists, tracks (no timelines, sections or records), events (no competitors), and no runs,
// merges, translations or championships.
inline Bytes DataSetOf(const std::vector<TrackFields>& tracks, const std::vector<EventFields>& events) {
    Bytes all = Concat({Le32(0), Le32(0), Le32(0), Le32(0), Le32(static_cast<DWORD>(tracks.size()))});
    for (const TrackFields& track : tracks)
        all = Concat({all, datatest::Track(track.id, track.name), Le32(0), Le32(0), Le32(0)});
    all = Concat({all, Le32(static_cast<DWORD>(events.size()))});
    for (const EventFields& event : events)
        all = Concat({all, EventRecord(event), Le32(0)});
    return Concat({all, Le32(0), Le32(0), Le32(0), Le32(0)});
}

// Messages of one result manager to a client.
class ResultManager {
public:
    explicit ResultManager(CRMComm& client) : m_client(client) {}

    void Send(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        m_client.ProcessMessage(*message);
    }
    // The server appears, accepts, sends the data set and the view names.
    void Connect(const std::vector<TrackFields>& tracks, const std::vector<EventFields>& events) {
        m_client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        Send(DataMessage::kConnect, Le32(0));
        Send(DataMessage::kGetAll, DataSetOf(tracks, events));
        Send(ViewMessage::kViewsAll, clienttest::ViewNames({}));
    }
    void Disconnect() { Send(DataMessage::kDisconnect); }

private:
    CRMComm& m_client;
};

}  // namespace tarvextest
