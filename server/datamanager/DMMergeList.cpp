/*
 * Keeps the merges in a map sorted by id, loads and saves them as one rotating file, and applies
 * the merge messages clients send. ProcessMessage is the entry for those: adds and modifies are
 * read and checked by CheckIDs before a stored merge changes, then ReplyAndBroadcast sends the
 * result, while row and announcement messages go on to the merge itself. Every new merge passes
 * through AddMergeToMap, which also keeps m_nextId ahead of the stored ids. Load remembers in
 * m_currentRefused whether the current file was refused, and Save hands that on. Deleted merges
 * stay in the map under their flag and drop out only from the written file.
 */
#include "server/datamanager/DMMergeList.h"

#include <system_error>

#include "common/ProgramContext.h"
#include "datamodel/Data.h"
#include "datamodel/RecordIDs.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/Datablock.h"

// Merges have no file of an older program generation.
const DMListFileNames CDMMergeList::kFileNames{"", "Merges.data", "MergesOld.data", kWarningName};

namespace {

constexpr const char* kMergeNameKey = "lgLabel_Merge";

// Looked up on each call rather than kept in a static, so a new merge gets the translation in
// force when it is created.
std::string DefaultMergeName() {
    return CProgramContext::Translate(kMergeNameKey);
}

}  // namespace

CDMMergeList::CDMMergeList(CDMListServices& services, const CDMFieldList& /*competitorFields*/)
    : m_dataManager(services) {}

// Defaulted here, not in the header, because the map's unique_ptr needs the complete CDMMerge to
// destroy it and the header only declares that class.
CDMMergeList::~CDMMergeList() = default;

// Destroys the objects, so every pointer obtained from FindMerge, GetMerges or CreateMerge dangles
// afterwards. Nothing is sent to clients and no file is touched.
void CDMMergeList::RemoveAllMerges() {
    QRV_TRY {
        m_merges.clear();
        m_nextId = kFirstMergeID;
    }
    QRV_CATCH("CDMMergeList::RemoveAllMerges()")
}

void CDMMergeList::Load() {
    QRV_TRY {
        RemoveAllMerges();
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        const std::filesystem::path backup = m_dataManager.GetBackupFolder();
        const DMListLoadOutcome outcome = DMLoadRotatingList(
            data, backup, kFileNames, CDMMerge::kDiskMinimumSize, m_dataManager,
            [&](CDatablock& block, DWORD version) {
                // Read comes before AddMergeToMap because the map key is taken from the merge's
                // own id. If Read throws, the unique_ptr frees the half-read merge and the map has
                // not seen it. Storing also moves the next id: a file with 0x20000000 and
                // 0x20000005 leaves it at 0x20000006.
                auto merge = std::make_unique<CDMMerge>(&m_dataManager);
                merge->Read(block, version);
                AddMergeToMap(std::move(merge));
            },
            [&] { RemoveAllMerges(); });
        m_currentRefused = outcome.currentRefused;
    }
    QRV_CATCH("CDMMergeList::Load()")
}

// The count stands before the records, so the merges are walked twice and both loops must apply
// the same deleted test; with three merges, one of them deleted, the block holds the count 2 and
// two records. True also means that there was nothing to write.
bool CDMMergeList::Save(int changedOnly) {
    QRV_TRY {
        if (changedOnly != 0 && !IsChanged())
            return true;
        CDatablock block(4096);
        DWORD count = 0;
        for (const auto& [id, merge] : m_merges)
            if (!merge->IsDeleted())
                ++count;
        block << kDataManagerVersion << count;
        for (const auto& [id, merge] : m_merges)
            if (!merge->IsDeleted())
                merge->Write(block);
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        if (!DMSaveRotatingList(data, m_dataManager.GetBackupFolder(), kFileNames, block, m_dataManager,
                                m_currentRefused)) {
            // The marks stay so that the next save tries again.
            m_dataManager.ShowWarning(data / kFileNames.currentFile, kWarningName,
                                      CDMListServices::kWarningNothingWritten);
            return false;
        }
        // Deleted merges are cleared too: they are now gone from the file.
        for (const auto& [id, merge] : m_merges)
            merge->SetChanged(0);
        return true;
    }
    QRV_CATCH("CDMMergeList::Save()")
}

// The raw pointer is taken before the move, which empties the unique_ptr. Replacing a held id
// destroys the old merge and any pointer to it. An id below the next one leaves that unchanged:
// with next id 0x20000008, storing 0x20000003 changes nothing, storing 0x20000008 raises it to
// 0x20000009.
CDMMerge* CDMMergeList::AddMergeToMap(std::unique_ptr<CDMMerge> merge) {
    QRV_TRY {
        const DWORD id = merge->GetID();
        CDMMerge* stored = merge.get();
        m_merges[id] = std::move(merge);
        // The last id cannot raise the next one: it would wrap onto id 0.
        if (id >= m_nextId && id != 0xFFFFFFFF)
            m_nextId = id + 1;
        return stored;
    }
    QRV_CATCH("CDMMergeList::AddMergeToMap()")
}

// Deleted merges are sent too, so the map size is the count. A filter in this loop would need a
// counting pass first, as Save has.
void CDMMergeList::MergesToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<int>(m_merges.size());
        for (const auto& [id, merge] : m_merges) {
            merge->MergeToMessage(message);
            merge->MergeRowsToMessage(message);
            merge->AnnouncementsToMessage(message);
        }
    }
    QRV_CATCH("CDMMergeList::MergesToMessage()")
}

std::unique_ptr<CMessage> CDMMergeList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kMergeAdd:
                return OnAddMerge(message);
            case DataMessage::kMergeModify:
                return OnModifyMerge(message);
            case DataMessage::kMergeRowsAdd:
            case DataMessage::kMergeRowsModify:
            case DataMessage::kMergeRowsRemove:
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove: {
                DWORD id = 0;
                // Taking the id off here moves the read position, so the merge's own
                // ProcessMessage starts at the data behind it.
                message >> id;
                if (CDMMerge* merge = FindMerge(id)) {
                    merge->ProcessMessage(message);
                    // Rows edited by hand and announcements exist nowhere else: they go to the
                    // file with the next save, not only when the server stops.
                    merge->SetChanged(1);
                }
                return nullptr;
            }
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMMergeList::ProcessMessage()")
}

// Expects a merge already filled from the message but not yet in the list: the new object in
// OnAddMerge, the scratch one in OnModifyMerge. The code serves only the log line.
bool CDMMergeList::CheckIDs(const CDMMerge& merge, WORD code) {
    QRV_TRY {
        // Sources are not checked: the merge calculation keeps every id its document names, one
        // it could not read as 0, and they mean the same after a restart.
        if (IsParentEventID(merge.GetEventID()))
            return true;
        DMLogRefusedID(m_dataManager, code, "event", merge.GetEventID());
        return false;
    }
    QRV_CATCH("CDMMergeList::CheckIDs()")
}

// The provisional id is read only to move past it. The real id must be set before AddMergeToMap,
// which files the merge under GetID, and the reply is built last so that it carries that id to the
// sender.
std::unique_ptr<CMessage> CDMMergeList::OnAddMerge(CMessage& message) {
    QRV_TRY {
        DWORD provisional = 0;
        message >> provisional;
        auto merge = std::make_unique<CDMMerge>(&m_dataManager);
        // A damaged message throws here, before the merge is stored or an id is used.
        merge->MessageToMerge(message);
        if (!CheckIDs(*merge, DataMessage::kMergeAdd))
            return nullptr;
        if (FindMerge(m_nextId) != nullptr) {
            // AddMergeToMap would overwrite the merge held under a taken id. A stored 0xFFFFFFFF
            // alone does not block adds; it does so once the next id has itself counted up to
            // 0xFFFFFFFF.
            m_dataManager.WriteLog("Merge not added: every merge id is in use.");
            return nullptr;
        }
        merge->SetID(m_nextId);
        merge->SetChanged(1);
        merge->SetTimeStamp(GetTimeOfDay());
        CDMMerge* stored = AddMergeToMap(std::move(merge));
        return ReplyAndBroadcast(DataMessage::kMergeAdd, *stored, message);
    }
    QRV_CATCH("CDMMergeList::OnAddMerge()")
}

// The message is read twice, first into a scratch merge and then into the stored one, so a refused
// or damaged modify leaves the stored merge as it was. The old flag has to be fetched before the
// second read overwrites it: Clear runs only when the flag goes from set to clear, not when it was
// clear already.
std::unique_ptr<CMessage> CDMMergeList::OnModifyMerge(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMMerge* merge = FindMerge(id);
        if (merge == nullptr)
            return nullptr;
        bool sound = false;
        DMTrialRead(message, [&](CKXBuffer& trial) {
            // Built without the data manager and gone when the lambda ends; it exists only so that
            // the content can be checked before the stored merge is touched.
            CDMMerge scratch(nullptr);
            scratch.MessageToMerge(trial);
            sound = CheckIDs(scratch, DataMessage::kMergeModify);
        });
        if (!sound)
            return nullptr;
        const bool hadKeepRows = (merge->GetFlags() & kMergeFlagEditorClears) != 0;
        merge->MessageToMerge(message);
        merge->SetChanged(1);
        if (hadKeepRows && (merge->GetFlags() & kMergeFlagEditorClears) == 0)
            merge->Clear(true);
        return ReplyAndBroadcast(DataMessage::kMergeModify, *merge, message);
    }
    QRV_CATCH("CDMMergeList::OnModifyMerge()")
}

void CDMMergeList::DeleteMerges(DWORD eventId) {
    QRV_TRY {
        for (const auto& [id, merge] : m_merges) {
            if (merge->GetEventID() != eventId)
                continue;
            // The OR keeps the other flags, and the cast is there because the operation yields an
            // int. The flag has to be set before MergeToMessage, or clients would receive the
            // merge as still alive.
            merge->SetFlags(static_cast<BYTE>(merge->GetFlags() | kMergeFlagDeleted));
            merge->SetChanged(1);
            CMessage announcement(DataMessage::kMergeModify, 0, 0, 0);
            merge->MergeToMessage(announcement);
            // Goes to every subscriber, as there is no requesting client here to leave out and
            // answer separately.
            m_dataManager.BroadcastMessage(announcement);
        }
    }
    QRV_CATCH("CDMMergeList::DeleteMerges()")
}

// AddMergeToMap raises the next id, so two calls on an empty list give 0x20000000 and 0x20000001.
// As the merge is unmarked, it does not by itself make a save with `changedOnly` write the file.
CDMMerge* CDMMergeList::CreateMerge(DWORD eventId) {
    QRV_TRY {
        // Only a file that holds the last id leaves the next one taken.
        if (FindMerge(m_nextId) != nullptr)
            ThrowQRVException("every merge id is in use");
        auto merge = std::make_unique<CDMMerge>(&m_dataManager);
        merge->SetID(m_nextId);
        merge->SetEventID(eventId);
        merge->SetName(DefaultMergeName());
        merge->SetTimeStamp(GetTimeOfDay());
        return AddMergeToMap(std::move(merge));
    }
    QRV_CATCH("CDMMergeList::CreateMerge()")
}

// Deleted merges get the value too, so that one field index means the same field in every merge
// when RemoveCompetitorField is called.
void CDMMergeList::AddCompetitorField(const std::string& value) {
    QRV_TRY {
        for (const auto& [id, merge] : m_merges)
            merge->AddCompetitorField(value);
    }
    QRV_CATCH("CDMMergeList::AddCompetitorField()")
}

void CDMMergeList::RemoveCompetitorField(DWORD index) {
    QRV_TRY {
        for (const auto& [id, merge] : m_merges)
            merge->RemoveCompetitorField(index);
    }
    QRV_CATCH("CDMMergeList::RemoveCompetitorField()")
}

// Finds deleted merges as well, so messages for them are still applied. The list keeps ownership,
// and the pointer holds until the merge is replaced or the list emptied.
CDMMerge* CDMMergeList::FindMerge(DWORD id) const {
    QRV_TRY {
        auto it = m_merges.find(id);
        return it == m_merges.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CDMMergeList::FindMerge()")
}

// The vector is a snapshot: merges added later are not in it, but adding them under new ids does
// not move the ones it points to.
std::vector<CDMMerge*> CDMMergeList::GetMerges() const {
    QRV_TRY {
        std::vector<CDMMerge*> merges;
        merges.reserve(m_merges.size());
        for (const auto& [id, merge] : m_merges)
            merges.push_back(merge.get());
        return merges;
    }
    QRV_CATCH("CDMMergeList::GetMerges()")
}

// Deleted merges count, since their removal must reach the file. An empty list reports false, so
// after RemoveAllMerges a save with `changedOnly` leaves the file alone.
bool CDMMergeList::IsChanged() const {
    QRV_TRY {
        for (const auto& [id, merge] : m_merges)
            if (merge->GetChanged() != 0)
                return true;
        return false;
    }
    QRV_CATCH("CDMMergeList::IsChanged()")
}

// Call it only when the merge is in its final state, as the content is taken from the stored
// object and not from the request. The sender is left out of the broadcast because it gets the
// same message as the returned reply.
std::unique_ptr<CMessage> CDMMergeList::ReplyAndBroadcast(WORD code, const CDMMerge& merge,
                                                          const CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(code, request);
        merge.MergeToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, request);
        return reply;
    }
    QRV_CATCH("CDMMergeList::ReplyAndBroadcast()")
}
