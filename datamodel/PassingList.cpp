#include "datamodel/PassingList.h"

#include "datamodel/Data.h"
#include "datamodel/RecordIO.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

CPassingList::CPassingList(CBaseModule* module, CPassingListObserver* observer)
    : m_module(module), m_observer(observer) {}

CPassingList::~CPassingList() {
    m_passings.Clear();
    m_new.clear();
    m_modify.clear();
}

void CPassingList::Clear() {
    QRV_TRY {
        // Out of the list before the first one goes, so nothing finds a half-destroyed passing.
        Storage passings = std::move(m_passings);
        m_passings.Clear();
        passings.Clear();
    }
    QRV_CATCH("CPassingList::Clear()")
}

CBasePassing* CPassingList::PassingFind(DWORD passingId) const {
    QRV_TRY {
        return m_passings.Find(passingId);
    }
    QRV_CATCH("CPassingList::PassingFind()")
}

CBasePassing* CPassingList::ReadPassing(CMessage& message, bool* added) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBasePassing passing(id);
        passing.MessageToPassing(message);
        passing.CalculateTimeOfDay(m_observer->GetPassingTimeChoice() != 0);
        // Insert finds a held id itself, and takes an id above the last one held without a
        // search: a run's passings arrive in that order.
        auto [held, isNew] = m_passings.Insert(std::move(passing));
        if (!isNew)
            *held = passing;
        *added = isNew;
        return held;
    }
    QRV_CATCH("CPassingList::ReadPassing()")
}

void CPassingList::AddPassings(CMessage& message) {
    QRV_TRY {
        if (m_observer == nullptr)
            return;
        // Passing records have one fixed size, so once the count fits the bytes left no record
        // of the batch can fail half-way and the observer always hears of what was applied.
        const DWORD count = RecordReadCountDword(message, CBasePassing::kMessageSize);
        const bool all = message.GetCode() == DataMessage::kPassingsAll;
        if (all) {
            const auto [records, size] = m_passings.Reserve(count);
            m_observer->OnAllPassingsComing(count, records, size);
        }
        CPassingBatch batch;
        if (!all)
            batch.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            bool added = false;
            CBasePassing* passing = ReadPassing(message, &added);
            if (!all)
                batch.push_back(passing);
        }
        if (all)
            m_observer->OnAllPassings();
        else
            m_observer->OnAddPassings(batch);
    }
    QRV_CATCH("CPassingList::AddPassings()")
}

void CPassingList::ModifyPassings(CMessage& message) {
    QRV_TRY {
        if (m_observer == nullptr)
            return;
        int count = 0;
        message >> count;
        if (count <= 0)
            return;
        RecordCheckCount(message, count, CBasePassing::kMessageSize);
        CPassingBatch modified;
        CPassingBatch added;
        for (int i = 0; i < count; ++i) {
            bool isNew = false;
            CBasePassing* passing = ReadPassing(message, &isNew);
            (isNew ? added : modified).push_back(passing);
        }
        if (!added.empty())
            m_observer->OnAddPassings(added);
        if (!modified.empty())
            m_observer->OnModifyPassings(modified);
    }
    QRV_CATCH("CPassingList::ModifyPassings()")
}

void CPassingList::SendQueue(WORD code, Queue& queue) {
    QRV_TRY {
        if (queue.empty())
            return;
        auto message = std::make_unique<CMessage>(code, m_module);
        *message << m_observer->GetObserverRunID() << static_cast<DWORD>(queue.size());
        for (const auto& copy : queue)
            copy->PassingToMessage(*message);
        m_module->Send(std::move(message));
        queue.clear();
    }
    QRV_CATCH("CPassingList::SendQueue()")
}

void CPassingList::Synchronize() {
    QRV_TRY {
        // Without an observer there is no run id to send them under; without a module no way to
        // send them. Either way the copies wait.
        if (m_observer == nullptr || m_module == nullptr)
            return;
        SendQueue(DataMessage::kPassingsAdd, m_new);
        SendQueue(DataMessage::kPassingsModify, m_modify);
    }
    QRV_CATCH("CPassingList::Synchronize()")
}

void CPassingList::FillPassingVector(std::vector<CBasePassing*>& passings, int competitorId) const {
    QRV_TRY {
        passings.clear();
        if (competitorId == -1)
            passings.reserve(m_passings.size());
        for (CBasePassing* passing : m_passings.InIdOrder())
            if (competitorId == -1 || passing->GetCompetitorID() == competitorId)
                passings.push_back(passing);
    }
    QRV_CATCH("CPassingList::FillPassingVector()")
}

CModifyPassing* CPassingList::PassingGetNew() {
    QRV_TRY {
        m_new.push_back(std::make_unique<CModifyPassing>());
        return m_new.back().get();
    }
    QRV_CATCH("CPassingList::PassingGetNew()")
}

CModifyPassing* CPassingList::PassingGetModify(DWORD passingId) {
    QRV_TRY {
        CBasePassing* passing = PassingFind(passingId);
        if (passing == nullptr)
            return nullptr;
        auto copy = std::make_unique<CModifyPassing>();
        *copy = *passing;
        m_modify.push_back(std::move(copy));
        return m_modify.back().get();
    }
    QRV_CATCH("CPassingList::PassingGetModify()")
}
