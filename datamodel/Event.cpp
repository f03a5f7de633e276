/*
 * Applies server messages to one event and its competitors, and passes the operator's competitor
 * edits on to be sent. ProcessMessage keeps the event's own modification here and gives every
 * other code to the competitor container. Changes are reported in a fixed order, hook first and
 * observers second, so an exception from a hook skips the notification. Edits are made on copies
 * queued in the container and go out when Synchronize is called.
 */
#include "datamodel/Event.h"

#include "datamodel/Data.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

Cevent::Cevent(CBaseModule* module)
    : m_module(module), m_container(std::make_unique<CCompetitorContainer>(module, this)) {
    SetCompetitorContainer(m_container.get());
}

// The container is a member and is destroyed before the base class destructor runs, so the base's
// pointer to it is cleared first.
Cevent::~Cevent() {
    SetCompetitorContainer(nullptr);
}

// Until SetData has supplied a data root, changes are applied without notifying anyone.
void Cevent::EventsNotify(ENotifyKind kind) {
    QRV_TRY {
        if (m_data != nullptr)
            m_data->EventsNotify(kind, this);
    }
    QRV_CATCH("Cevent::EventsNotify()")
}

void Cevent::ProcessMessage(CMessage& message) {
    QRV_TRY {
        if (message.GetCode() == DataMessage::kEventModify)
            OnModifyEvent(message);
        else
            m_container->ProcessMessage(message);
    }
    QRV_CATCH("Cevent::ProcessMessage()")
}

bool Cevent::OnAddEvent(CMessage& message) {
    QRV_TRY {
        MessageToEvent(message);
        if (message.GetCode() == DataMessage::kGetAll)
            return false;
        OnAddEvent();
        EventsNotify(ENotifyKind::Add);
        return true;
    }
    QRV_CATCH("Cevent::OnAddEvent()")
}

// The deleted state has to be sampled before MessageToEvent overwrites it, since the kind comes
// from comparing old and new. Deleted before and after counts as Modify; only a flip gives Remove
// or Add. The begin hook still sees the old record, the end hook the new one.
void Cevent::OnModifyEvent(CMessage& message) {
    QRV_TRY {
        OnBeginModifyEvent();
        const bool wasDeleted = IsDeleted();
        MessageToEvent(message);
        OnEndModifyEvent();
        ENotifyKind kind = ENotifyKind::Modify;
        if (!wasDeleted && IsDeleted())
            kind = ENotifyKind::Remove;
        else if (wasDeleted && !IsDeleted())
            kind = ENotifyKind::Add;
        EventsNotify(kind);
    }
    QRV_CATCH("Cevent::OnModifyEvent()")
}

void Cevent::AddCompetitors() {
    QRV_TRY {
        OnAddCompetitors();
        CompetitorsNotify(ENotifyKind::Add);
    }
    QRV_CATCH("Cevent::AddCompetitors()")
}

void Cevent::ModifyCompetitors() {
    QRV_TRY {
        OnModifyCompetitors();
        CompetitorsNotify(ENotifyKind::Modify);
    }
    QRV_CATCH("Cevent::ModifyCompetitors()")
}

void Cevent::RemoveCompetitors() {
    QRV_TRY {
        OnRemoveCompetitors();
        CompetitorsNotify(ENotifyKind::Remove);
    }
    QRV_CATCH("Cevent::RemoveCompetitors()")
}

CModifyCompetitor* Cevent::CompetitorGetNew(const CBaseCompetitor* source) {
    QRV_TRY {
        auto competitor = std::make_unique<CModifyCompetitor>();
        if (source != nullptr)
            *competitor = *source;
        return m_container->AddNew(std::move(competitor));
    }
    QRV_CATCH("Cevent::CompetitorGetNew()")
}

CModifyCompetitor* Cevent::CompetitorGetModify(DWORD competitorId) {
    QRV_TRY {
        return m_container->GetModify(competitorId);
    }
    QRV_CATCH("Cevent::CompetitorGetModify()")
}

void Cevent::CompetitorForwardRemove(DWORD competitorId) {
    QRV_TRY {
        m_container->ForwardRemove(competitorId);
    }
    QRV_CATCH("Cevent::CompetitorForwardRemove()")
}

void Cevent::Synchronize() {
    QRV_TRY {
        m_container->Synchronize(GetID());
    }
    QRV_CATCH("Cevent::Synchronize()")
}
