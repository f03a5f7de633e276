// CDMHeldChanges: the data manager's rule that nothing of a change is told before it is on the
// disk, and what happens while the disk refuses.
//
// What it holds: every broadcast made while a unit of the data manager's work runs (a message, a
// timer call, a module change; Enter to Leave, nested units hold until the outermost ends), and
// the answer of that unit, in the order they were made. At the end of the outermost unit the
// owner brings every change to the disk (CDMHeldChangesOwner::StoreChanges: the passings the
// lists name first, then the lists in their order); only when that succeeded does what was held
// go out, in its order: the broadcasts to the subscribers, the answers to their senders. While
// more messages wait in the queue (at most kMaxWaitedMessages), a message's store and its answer
// wait for the end of the burst, so that one sync serves every change of it; while a change waits
// for the messages that complete it (CDMHeldChangesOwner::IsChangeWaiting), every unit's store and
// answer wait for them, so that the change reaches the disk whole or not at all.
//
// While the disk refuses (StoreChanges false): everything held stays held, and everything of
// later units joins it behind, answers included, so that no console hears of a change that is not
// on the disk and no edit is applied before what came earlier is there. The store is tried again
// only on a timer pass (the save timer's, once a second), never for each message: each try writes
// all that waits, and at hundreds of passings a second a try for each would keep the disk and the
// log busy with nothing but failures. Once a try succeeds, everything held goes out in its order.
//
// What it tells (the operator through the server's warning list, which every console shows, and
// the log): when the disk starts refusing, the file and the system's reason, with how many
// messages and passings wait; again every minute while it lasts (a console that subscribed
// meanwhile sees it too) or when another file fails; when every waiting change and passing is on
// the disk; and a write that failed although another way took the change (nothing waits). Each
// text says only what happened.
//
// Ownership: the data manager owns it and outlives it; the owner's services are borrowed.
// Threads: the data manager's module thread only; no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CMessage;

// What the held changes need of the data manager.
class CDMHeldChangesOwner {
public:
    // Brings every change to the disk, each list only once those before it are there; false when
    // something stays unwritten (it keeps its marks for the next try). Broadcasts made meanwhile
    // come back through CDMHeldChanges::Hold.
    virtual bool StoreChanges() = 0;
    // Whether more messages wait in the module's queue.
    virtual bool MoreMessagesWaiting() = 0;
    // Sends a held answer to its sender, a held broadcast to every subscriber, or to every one but
    // the sender of a request.
    virtual void SendReply(std::unique_ptr<CMessage> reply) = 0;
    virtual void SendToAll(const CMessage& message) = 0;
    virtual void SendToAllBut(const CMessage& message, WORD type, DWORD process, DWORD computer) = 0;
    // The number of passings that wait for the passing file.
    virtual size_t GetWaitingPassingCount() = 0;
    virtual void WriteLog(const std::string& line) = 0;
    // The operator's warning (the server's warning list); `key` a language key, `argument` its one
    // argument or empty.
    virtual void TellOperator(const char* key, const std::string& argument) = 0;
    // The time of day in seconds, for the reminders.
    virtual DWORD GetSeconds() = 0;
    // Whether a change waits for the messages that complete it (a take-over for its rows, see
    // CDMAwaitedRows): its store, and everything told after it, wait with it.
    virtual bool IsChangeWaiting() { return false; }
    // Where the operator works (the timing page): whether changes and passings wait for the disk
    // (with how many passings and why), or that everything that waited is on it. Sent at once,
    // never held.
    virtual void TellDataFolderState(bool waiting, size_t passings, const std::string& reason) = 0;

protected:
    ~CDMHeldChangesOwner() = default;
};

class CDMHeldChanges {
public:
    // The most messages of a burst whose store waits for its end.
    static constexpr int kMaxWaitedMessages = 64;
    // Seconds between two reminders while the disk refuses.
    static constexpr DWORD kRemindSeconds = 60;
    static constexpr const char* kFailingKey = "lgMsgGeneral_Data_Folder_Not_Writable";
    static constexpr const char* kWorkingKey = "lgMsgGeneral_Data_Folder_Writable_Again";
    static constexpr const char* kWriteFailedKey = "lgMsgGeneral_Data_Folder_Write_Failed";

    explicit CDMHeldChanges(CDMHeldChangesOwner& owner) : m_owner(owner) {}
    CDMHeldChanges(const CDMHeldChanges&) = delete;
    CDMHeldChanges& operator=(const CDMHeldChanges&) = delete;

    // A unit of work starts: its broadcasts are held.
    void Enter() { ++m_depth; }
    // The unit ends with its answer (or none). At the end of the outermost unit the changes are
    // stored and what was held goes out (see above); returns the answer to send now, or null when
    // it is held (it goes out later as a message of its own). `mayWait`: a message's work, whose
    // store may wait for the end of its burst. `timerPass`: the save timer's unit, which tries the
    // store again while the disk refuses.
    std::unique_ptr<CMessage> Leave(std::unique_ptr<CMessage> reply, bool mayWait = false,
                                    bool timerPass = false);
    // The unit ended with an exception: what was accepted before it stays accepted, and is stored
    // and told like the rest.
    void LeaveAfterFault();
    // Whether a unit runs, so that a broadcast must be held.
    bool IsHolding() const { return m_depth > 0; }
    // Holds a copy of a broadcast to every subscriber, or to all but the sender of `request`.
    void Hold(const CMessage& message);
    void HoldExcept(const CMessage& message, const CMessage& request);
    // Within a unit: stores and sends what is held now, before the unit's end (the subscribers are
    // about to be let go); while the disk refuses it stays held.
    void ReleaseNow();
    // A write of the data folder failed: `what` is the file and the system's reason.
    void NoteWriteFailure(const std::string& what) { m_lastWriteFailure = what; }

    // The file a noted write failure names: what a warning is told once for, whatever temporary
    // name the failed write had.
    static std::string FailedFile(const std::string& failure);

    // The disk refuses: changes and passings wait for it.
    bool IsStoreFailing() const { return m_storeFailing; }
    // Broadcasts and answers held.
    size_t GetHeldCount() const { return m_held.size(); }

private:
    struct Held {
        // To every subscriber, to all but the sender of a request, or an answer to its sender.
        enum class Kind { All, AllBut, Reply };
        std::unique_ptr<CMessage> message;
        Kind kind = Kind::All;
        WORD sourceType = 0;
        DWORD sourceProcess = 0;
        DWORD sourceComputer = 0;
    };
    // The store, then what is held; false when it stays held.
    bool Release(bool tryStore);
    void TellFailing();
    void TellWorking();
    void TellWriteFailed();

    CDMHeldChangesOwner& m_owner;
    std::vector<Held> m_held;
    int m_depth = 0;
    int m_waitedMessages = 0;
    bool m_storeFailing = false;
    // The last write that failed (file and system reason), the file told, and when.
    std::string m_lastWriteFailure;
    std::string m_toldFailure;
    DWORD m_failureToldAt = 0;
};
