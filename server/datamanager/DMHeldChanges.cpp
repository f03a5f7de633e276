#include "server/datamanager/DMHeldChanges.h"

#include "kernel/Message.h"
#include "kernel/QRVException.h"

std::string CDMHeldChanges::FailedFile(const std::string& failure) {
    return failure.substr(0, failure.find(':'));
}

std::unique_ptr<CMessage> CDMHeldChanges::Leave(std::unique_ptr<CMessage> reply, bool mayWait,
                                                bool timerPass) {
    QRV_TRY {
        if (--m_depth > 0)
            return reply;
        // A change that later messages complete: nothing of it, nor of what came after it, is
        // stored or told before them.
        if (m_owner.IsChangeWaiting()) {
            m_waitedMessages = 0;
            if (reply)
                m_held.push_back(Held{std::move(reply), Held::Kind::Reply});
            return nullptr;
        }
        // More messages wait: their changes share the store of this one, at the end of the burst,
        // and this answer waits for it with the broadcasts.
        if (mayWait && !m_storeFailing && m_waitedMessages < kMaxWaitedMessages &&
            m_owner.MoreMessagesWaiting()) {
            ++m_waitedMessages;
            if (reply)
                m_held.push_back(Held{std::move(reply), Held::Kind::Reply});
            return nullptr;
        }
        const bool released = Release(!m_storeFailing || timerPass);
        // While the disk refuses, the answer waits behind what was held before it.
        if (reply && !released) {
            m_held.push_back(Held{std::move(reply), Held::Kind::Reply});
            return nullptr;
        }
        return reply;
    }
    QRV_CATCH("CDMHeldChanges::Leave()")
}

void CDMHeldChanges::LeaveAfterFault() {
    QRV_TRY {
        if (--m_depth == 0)
            Release(!m_storeFailing);
    }
    QRV_CATCH("CDMHeldChanges::LeaveAfterFault()")
}

void CDMHeldChanges::ReleaseNow() {
    QRV_TRY {
        if (m_depth > 0)
            Release(true);
    }
    QRV_CATCH("CDMHeldChanges::ReleaseNow()")
}

void CDMHeldChanges::Hold(const CMessage& message) {
    QRV_TRY {
        auto copy = std::make_unique<CMessage>(message.GetCode(), 0, 0, 0);
        *copy = message;
        m_held.push_back(Held{std::move(copy), Held::Kind::All});
    }
    QRV_CATCH("CDMHeldChanges::Hold()")
}

void CDMHeldChanges::HoldExcept(const CMessage& message, const CMessage& request) {
    QRV_TRY {
        auto copy = std::make_unique<CMessage>(message.GetCode(), 0, 0, 0);
        *copy = message;
        m_held.push_back(Held{std::move(copy), Held::Kind::AllBut, request.GetSourceType(),
                              request.GetSourceProcess(), request.GetSourceComputer()});
    }
    QRV_CATCH("CDMHeldChanges::HoldExcept()")
}

bool CDMHeldChanges::Release(bool tryStore) {
    QRV_TRY {
        m_waitedMessages = 0;
        // While the disk refuses, only a timer pass tries again (see the header).
        if (!tryStore)
            return false;
        // What the stores broadcast meanwhile joins the held messages in its order.
        ++m_depth;
        bool stored = false;
        try {
            stored = m_owner.StoreChanges();
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
        if (!stored) {
            TellFailing();
            return false;
        }
        TellWorking();
        if (!m_lastWriteFailure.empty())
            TellWriteFailed();
        std::vector<Held> held;
        held.swap(m_held);
        for (Held& broadcast : held) {
            if (broadcast.kind == Held::Kind::Reply)
                m_owner.SendReply(std::move(broadcast.message));
            else if (broadcast.kind == Held::Kind::AllBut)
                m_owner.SendToAllBut(*broadcast.message, broadcast.sourceType, broadcast.sourceProcess,
                                     broadcast.sourceComputer);
            else
                m_owner.SendToAll(*broadcast.message);
        }
        return true;
    }
    QRV_CATCH("CDMHeldChanges::Release()")
}

void CDMHeldChanges::TellFailing() {
    QRV_TRY {
        // Once for each reason, and again every minute while it lasts, so that the warning list
        // shows it to a console that subscribed meanwhile.
        const DWORD now = m_owner.GetSeconds();
        if (m_storeFailing && m_toldFailure == FailedFile(m_lastWriteFailure) &&
            now - m_failureToldAt < kRemindSeconds)
            return;
        m_storeFailing = true;
        m_toldFailure = FailedFile(m_lastWriteFailure);
        m_failureToldAt = now;
        const std::string reason = m_lastWriteFailure.empty() ? std::string("?") : m_lastWriteFailure;
        m_owner.WriteLog("The data folder cannot be written (" + reason +
                         "): " + std::to_string(m_held.size()) + " message(s) and " +
                         std::to_string(m_owner.GetWaitingPassingCount()) +
                         " passing(s) wait until they are on the disk.");
        m_owner.TellOperator(kFailingKey, reason);
        m_owner.TellDataFolderState(true, m_owner.GetWaitingPassingCount(), reason);
    }
    QRV_CATCH("CDMHeldChanges::TellFailing()")
}

void CDMHeldChanges::TellWriteFailed() {
    QRV_TRY {
        // Another way (the whole file) took the change, or a write that nothing waits for (the
        // save timer's) failed: nothing waits, but the disk is failing and the operator should
        // see to it before a change has no way left.
        const std::string reason = m_lastWriteFailure;
        m_lastWriteFailure.clear();
        const DWORD now = m_owner.GetSeconds();
        if (m_toldFailure == FailedFile(reason) && now - m_failureToldAt < kRemindSeconds)
            return;
        m_toldFailure = FailedFile(reason);
        m_failureToldAt = now;
        m_owner.WriteLog("A write to the data folder failed (" + reason +
                         "); nothing waits for it: every change and passing told is on the disk.");
        m_owner.TellOperator(kWriteFailedKey, reason);
    }
    QRV_CATCH("CDMHeldChanges::TellWriteFailed()")
}

void CDMHeldChanges::TellWorking() {
    QRV_TRY {
        if (!m_storeFailing)
            return;
        m_storeFailing = false;
        m_toldFailure.clear();
        // What failed meanwhile was told with the wait.
        m_lastWriteFailure.clear();
        m_owner.WriteLog(
            "The data folder takes the changes again: every change and passing that waited is "
            "on the disk; " +
            std::to_string(m_held.size()) + " held message(s) go out.");
        m_owner.TellOperator(kWorkingKey, {});
        m_owner.TellDataFolderState(false, 0, {});
    }
    QRV_CATCH("CDMHeldChanges::TellWorking()")
}
