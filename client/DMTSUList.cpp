/*
 * Mirrors the decoder manager's TSUs and track picture by turning incoming messages into stored
 * records and telling the client's callback objects after each change. ProcessMessage is the way
 * in and picks a handler by message code; the handlers decode through ReadTSU or ReadTrackPicture,
 * or change a held record in place. Local edits take the other direction: GetNew and GetModify
 * hand out queued objects that the caller fills, and Synchronize turns them into messages.
 */
#include "client/DMTSUList.h"

#include "client/DMComm.h"
#include "datamodel/RecordIO.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

using namespace DMCommMessage;

CDMTSUList::~CDMTSUList() = default;

void CDMTSUList::Clear() {
    QRV_TRY {
        m_records.Clear();
    }
    QRV_CATCH("CDMTSUList::Clear()")
}

// Sends two separate requests and does not wait. The answers arrive later through ProcessMessage,
// the picture under the same code as its request.
void CDMTSUList::GetData() {
    QRV_TRY {
        m_owner.Send(m_owner.NewMessage(kTSUsAll));
        m_owner.Send(m_owner.NewMessage(kTrackPictureGet));
    }
    QRV_CATCH("CDMTSUList::GetData()")
}

// The isNew flag that the queue passes along picks the message code, so one loop body serves both
// new and changed TSUs. The held records are not touched here.
void CDMTSUList::Synchronize() {
    QRV_TRY {
        m_queue.SendAll([this](const CDMTSU& tsu, bool isNew) {
            std::unique_ptr<CMessage> message = m_owner.NewMessage(isNew ? kTSUAdd : kTSUModify);
            tsu.TSUToMessage(*message);
            m_owner.Send(std::move(message));
        });
    }
    QRV_CATCH("CDMTSUList::Synchronize()")
}

void CDMTSUList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case kTSUsAll:
                OnAllTSUs(message);
                break;
            case kTSUAdd:
                OnAddTSU(message);
                break;
            case kTSUModify:
                ModifyTSU(message);
                break;
            case kTSURemove:
                RemoveTSU(message);
                break;
            case kTrackPictureGet:
                OnGetTrackPicture(message);
                break;
            case kTrackPictureModify:
                OnModifyTrackPicture(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDMTSUList::ProcessMessage()")
}

CDMTSU* CDMTSUList::GetNew() {
    QRV_TRY {
        return m_queue.AddNew();
    }
    QRV_CATCH("CDMTSUList::GetNew()")
}

// The edit goes into a queued copy, so filling it in leaves the held record as it is. An unknown
// id returns before AddModified, which keeps an empty entry from being queued and sent.
CDMTSU* CDMTSUList::GetModify(DWORD id) {
    QRV_TRY {
        const CDMTSU* tsu = m_records.Find(id);
        if (tsu == nullptr)
            return nullptr;
        CDMTSU* copy = m_queue.AddModified();
        *copy = *tsu;
        return copy;
    }
    QRV_CATCH("CDMTSUList::GetModify()")
}

// The id stands in front of the record and is set after MessageToTSU, so the id from the message
// is the one that counts. The object is stored only once it is fully decoded; an exception while
// reading leaves the held records as they were.
CDMTSU* CDMTSUList::ReadTSU(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto tsu = std::make_unique<CDMTSU>();
        tsu->MessageToTSU(message);
        tsu->SetID(id);
        return m_records.Store(id, std::move(tsu));
    }
    QRV_CATCH("CDMTSUList::ReadTSU()")
}

// The callbacks are told once, after the last record is stored, so they see the complete set. A
// count of 0 still notifies them.
void CDMTSUList::OnAllTSUs(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, CDMTSU::kMessageSize);
        for (int i = 0; i < count; ++i)
            ReadTSU(message);
        m_owner.ForEachCallback([](CDMCallback& callback) { callback.OnAllTSUs(); });
    }
    QRV_CATCH("CDMTSUList::OnAllTSUs()")
}

void CDMTSUList::OnAddTSU(CMessage& message) {
    QRV_TRY {
        CDMTSU* tsu = ReadTSU(message);
        m_owner.ForEachCallback([tsu](CDMCallback& callback) { callback.OnAddTSU(tsu); });
    }
    QRV_CATCH("CDMTSUList::OnAddTSU()")
}

// Decodes into a copy that starts from the held record and assigns it back at the end. An
// exception halfway through the message therefore leaves the record whole, and the assignment in
// place keeps pointers to it valid. A change for an unknown id is dropped without a callback.
void CDMTSUList::ModifyTSU(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMTSU* tsu = m_records.Find(id);
        if (tsu == nullptr)
            return;
        CDMTSU scratch(*tsu);
        scratch.MessageToTSU(message);
        *tsu = scratch;
        m_owner.ForEachCallback([tsu](CDMCallback& callback) { callback.OnModifyTSU(tsu); });
    }
    QRV_CATCH("CDMTSUList::ModifyTSU()")
}

void CDMTSUList::RemoveTSU(CMessage& message) {
    QRV_TRY {
        m_records.RemoveOnMessage(message, [this](CDMTSU* tsu) {
            m_owner.ForEachCallback([tsu](CDMCallback& c) { c.OnRemoveTSU(tsu); });
        });
    }
    QRV_CATCH("CDMTSUList::RemoveTSU()")
}

// Reads into a local buffer first, so a failed read keeps the previous picture.
void CDMTSUList::ReadTrackPicture(CMessage& message) {
    QRV_TRY {
        std::vector<BYTE> picture;
        message >> picture;
        m_trackPicture = std::move(picture);
    }
    QRV_CATCH("CDMTSUList::ReadTrackPicture()")
}

void CDMTSUList::OnGetTrackPicture(CMessage& message) {
    QRV_TRY {
        ReadTrackPicture(message);
        m_owner.ForEachCallback(
            [this](CDMCallback& callback) { callback.OnGetTrackPicture(m_trackPicture); });
    }
    QRV_CATCH("CDMTSUList::OnGetTrackPicture()")
}

void CDMTSUList::OnModifyTrackPicture(CMessage& message) {
    QRV_TRY {
        ReadTrackPicture(message);
        m_owner.ForEachCallback(
            [this](CDMCallback& callback) { callback.OnModifyTrackPicture(m_trackPicture); });
    }
    QRV_CATCH("CDMTSUList::OnModifyTrackPicture()")
}
