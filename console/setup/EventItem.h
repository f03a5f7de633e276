// CEventItem: the new-event wizard's model. The pages collect the event's values into it; the
// finish page has it send the event (once); it learns the new event's id from the server's add
// message, and it keeps the operator's follow-up choice for the launcher.
//
// A console learns the id of a record it creates only from the add that comes back. The item
// takes as its own the first add of an event whose id it did not know before sending, that is a
// top-level event and that carries the name, track and dates it sent: an add of the same name
// from another console (already known, a group, or another track or date) is not mistaken for it.
//
// Until its add arrives the item waits; past kConfirmTimeout after sending it tells the operator
// once (through the prompter) that the server has not confirmed the event, so the wizard can end
// without its id instead of waiting for ever or ending silently without one.
//
// Ownership: the client, the launcher and the prompter are lent and must outlive the item; the
// item detaches from the events subject when it is destroyed. Threads: the user-interface thread;
// the add arrives through the data model's subject on that thread.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CBaseEvent;
class CLauncher;
class CLauncherPrompter;
class CRMComm;

class CEventItem : public CEventsObserver {
public:
    static constexpr std::chrono::seconds kConfirmTimeout{15};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    enum class Confirmation { NotSent, Waiting, Found, TimedOut };

    CEventItem();
    ~CEventItem() override;
    CEventItem(const CEventItem&) = delete;
    CEventItem& operator=(const CEventItem&) = delete;

    void Initialize(CRMComm* client, CLauncher* owner);
    CRMComm* GetClient() const { return m_client; }
    CLauncher* GetOwner() const { return m_owner; }
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter);
    // Tests move time on without waiting.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Sends the event with the collected values and starts watching for its add. Only the first
    // call sends.
    void CreateEvent();
    bool IsSent() const { return m_sent; }
    // What CreateEvent does after sending: from now on an add of an event not in `knownBefore`
    // may be the item's own.
    void WatchFor(std::set<DWORD> knownBefore);

    void OnNotify(ENotifyKind kind, CBaseEvent* event) override { OnAddEvent(kind, event); }
    void OnAddEvent(ENotifyKind kind, CBaseEvent* event);

    // Where the wait for the add stands; the first call past the time-out tells the operator.
    Confirmation CheckConfirmation();
    bool IsFound() const { return m_found; }
    // -1 until the add arrived.
    int GetCreatedEventID() const { return m_createdEventID; }

    // What the pages collect.
    int trackID = -1;
    std::string name;
    std::array<std::string, 4> footers;
    std::string description;
    DWORD beginDate = 0;
    DWORD endDate = 0;
    int sportCode = 0;
    bool startGroupWizard = false;
    bool startCopyGroupWizard = false;

private:
    CRMComm* m_client = nullptr;
    CLauncher* m_owner = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    Clock m_clock;
    bool m_sent = false;
    bool m_watching = false;
    bool m_found = false;
    bool m_timedOut = false;
    int m_createdEventID = -1;
    std::set<DWORD> m_knownBefore;
    std::chrono::steady_clock::time_point m_sentAt;
};
