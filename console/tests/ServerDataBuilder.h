// Race data that the console's server tests build on a real timing server: events, groups and
// runs added through a connected client, each waited for until the server has sent it back, and
// the records found again by name. A fixture makes one for the client it drives (its own module's
// or a console window's) whenever it needs it; the builder holds no data of its own.
//
// Threads: the test's thread, which is also the console kernel's user-interface thread (the
// waits pump the kernel's messages).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/RMComm.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/Track.h"
#include "platform/Types.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace consoletest {

// The first record from `head` on (`next` gives the following ones) named `name`; nullptr when
// none is.
template <class Record, class Next>
Record* FindByName(const std::string& name, Record* head, Next next) {
    for (Record* record = head; record != nullptr; record = next())
        if (record->GetName() == name)
            return record;
    return nullptr;
}

class ServerDataBuilder {
public:
    // `client` and `console` outlive the builder; `console` is the kernel that brings the
    // server's answers to `client`.
    ServerDataBuilder(CRMComm& client, servertest::TestConsole& console)
        : m_client(client), m_console(console) {}

    Cevent* FindEvent(const std::string& name) {
        return FindByName(name, m_client.EventGetHead(), [this] { return m_client.EventGetNext(); });
    }
    CRun* FindRun(const std::string& name) {
        return FindByName(name, m_client.RunGetHead(), [this] { return m_client.RunGetNext(); });
    }
    CMerge* FindMerge(const std::string& name) {
        return FindByName(name, m_client.MergeGetHead(), [this] { return m_client.MergeGetNext(); });
    }
    CTrack* FindTrack(const std::string& name) {
        return FindByName(name, m_client.TrackGetHead(), [this] { return m_client.TrackGetNext(); });
    }

    // An event on the default track below `parent` (QRV_NO_ID: a meeting), with what `more` sets
    // besides; its id once the server has sent it back (a fatal failure and QRV_NO_ID when it did
    // not come back).
    DWORD AddEvent(const std::string& name, DWORD parent,
                   const std::function<void(CModifyEvent&)>& more = {}) {
        CModifyEvent* event = m_client.EventGetNew();
        event->SetName(name);
        event->SetTrackID(m_client.GetDefaultTrack()->GetID());
        event->SetParentEventID(parent);
        if (more)
            more(*event);
        m_client.Synchronize();
        WaitFor([&] { return FindEvent(name) != nullptr; }, name + " did not come back");
        return FindEvent(name) != nullptr ? FindEvent(name)->GetID() : QRV_NO_ID;
    }
    // A run of `owner` (a group or a meeting), with what `more` sets besides; its id as AddEvent.
    DWORD AddRun(const std::string& name, DWORD owner, const std::function<void(CModifyRun&)>& more = {}) {
        CModifyRun* run = m_client.RunGetNew();
        run->SetName(name);
        run->SetEventID(owner);
        if (more)
            more(*run);
        m_client.Synchronize();
        WaitFor([&] { return FindRun(name) != nullptr; }, name + " did not come back");
        return FindRun(name) != nullptr ? FindRun(name)->GetID() : QRV_NO_ID;
    }

    // Pumps the console's kernel until `done` holds; a fatal failure saying `what` otherwise.
    void WaitFor(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what;
    }

private:
    CRMComm& m_client;
    servertest::TestConsole& m_console;
};

}  // namespace consoletest
