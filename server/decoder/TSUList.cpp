#include "server/decoder/TSUList.h"

#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/decoder/DecoderManagerServices.h"
#include "server/decoder/DecoderMessageId.h"

void CTSU::TSUToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_value1 << m_value2 << m_value3 << m_value4;
    }
    QRV_CATCH("CTSU::TSUToMessage()")
}

void CTSU::MessageToTSU(CKXBuffer& message) {
    QRV_TRY {
        message >> m_value1 >> m_value2 >> m_value3 >> m_value4;
    }
    QRV_CATCH("CTSU::MessageToTSU()")
}

CTSUList::CTSUList(CDecoderManagerServices& owner) : m_owner(owner) {}

CTSUList::~CTSUList() {
    ClearTSUList();
}

void CTSUList::ClearTSUList() {
    QRV_TRY {
        m_tsus.clear();
    }
    QRV_CATCH("CTSUList::ClearTSUList()")
}

std::unique_ptr<CMessage> CTSUList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DM_TSUS_ALL:
                return OnAllTSUs(message);
            case DM_TSU_ADD:
                OnAddTSU(message);
                return nullptr;
            case DM_TSU_MODIFY:
                OnModifyTSU(message);
                return nullptr;
            case DM_TSU_REMOVE:
                OnRemoveTSU(message);
                return nullptr;
            case DM_TRACK_PICTURE_GET:
                return OnGetTrackPicture(message);
            case DM_TRACK_PICTURE_MODIFY:
                OnModifyTrackPicture(message);
                return nullptr;
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CTSUList::ProcessMessage()")
}

std::unique_ptr<CMessage> CTSUList::OnAllTSUs(CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_TSUS_ALL, request);
        *reply << static_cast<int>(m_tsus.size());
        for (const auto& [id, tsu] : m_tsus)
            tsu->TSUToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CTSUList::OnAllTSUs()")
}

void CTSUList::OnAddTSU(CMessage& request) {
    QRV_TRY {
        DWORD id = 0;
        request >> id;
        if (m_tsus.count(id) != 0)
            return;
        auto tsu = std::make_unique<CTSU>();
        tsu->MessageToTSU(request);
        tsu->SetID(id);
        CMessage added(DM_TSU_ADD, 0, 0, 0);
        tsu->TSUToMessage(added);
        m_tsus[id] = std::move(tsu);
        m_owner.BroadcastMessage(added);
    }
    QRV_CATCH("CTSUList::OnAddTSU()")
}

void CTSUList::OnModifyTSU(CMessage& request) {
    QRV_TRY {
        DWORD id = 0;
        request >> id;
        auto found = m_tsus.find(id);
        if (found == m_tsus.end())
            return;
        // Read into a copy: a short record changes nothing.
        CTSU changed = *found->second;
        changed.MessageToTSU(request);
        *found->second = changed;
        CMessage modified(DM_TSU_MODIFY, 0, 0, 0);
        changed.TSUToMessage(modified);
        m_owner.BroadcastMessage(modified);
    }
    QRV_CATCH("CTSUList::OnModifyTSU()")
}

void CTSUList::OnRemoveTSU(CMessage& request) {
    QRV_TRY {
        DWORD id = 0;
        request >> id;
        if (m_tsus.erase(id) == 0)
            return;
        CMessage removed(DM_TSU_REMOVE, 0, 0, 0);
        removed << id;
        m_owner.BroadcastMessage(removed);
    }
    QRV_CATCH("CTSUList::OnRemoveTSU()")
}

std::unique_ptr<CMessage> CTSUList::OnGetTrackPicture(CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(DM_TRACK_PICTURE_GET, request);
        *reply << m_trackPicture;
        return reply;
    }
    QRV_CATCH("CTSUList::OnGetTrackPicture()")
}

void CTSUList::OnModifyTrackPicture(CMessage& request) {
    QRV_TRY {
        // Read first: a damaged request leaves the picture as it was.
        std::vector<BYTE> picture;
        request >> picture;
        m_trackPicture = std::move(picture);
        CMessage modified(DM_TRACK_PICTURE_MODIFY, 0, 0, 0);
        modified << m_trackPicture;
        m_owner.BroadcastMessage(modified);
    }
    QRV_CATCH("CTSUList::OnModifyTrackPicture()")
}
