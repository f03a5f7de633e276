/*
 * Holds the tracks in a map keyed by id and keeps that map in step with the track file and with
 * client messages. Load and the add and create methods all store through AddTrackToList, which
 * also moves m_nextId forward, so a new track takes m_nextId as its id before it is handed over.
 * ProcessMessage routes track messages and ProcessFieldMessage routes changes to the field
 * definitions in m_fields, whose count sets how each track's custom values are aligned. Edits to
 * tracks raise m_changed, and a successful SaveTracks clears it.
 */
#include "server/datamanager/DMTrackList.h"

#include "common/Package.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/Datablock.h"

const DMListFileNames CDMTrackList::kFileNames{"TrackSetup.dat", "Tracks.data", "TracksOld.data",
                                               kWarningName};

CDMTrackList::CDMTrackList(CDMListServices& dataManager) : m_dataManager(dataManager) {
    QRV_TRY {
        m_fields = std::make_unique<CDMFieldList>(0, &dataManager);
    }
    QRV_CATCH("CDMTrackList::CDMTrackList()")
}

// Defined here because destroying the unique_ptr members needs the complete CDMTrack and
// CDMFieldList, which the header only forward declares.
CDMTrackList::~CDMTrackList() = default;

// Restarts the ids at 0 together with the empty map. The field definitions and m_changed stay as
// they are, and pointers obtained from FindTrack are dangling afterwards.
void CDMTrackList::RemoveAllTracks() {
    QRV_TRY {
        m_tracks.clear();
        m_nextId = 0;
    }
    QRV_CATCH("CDMTrackList::RemoveAllTracks()")
}

// Raises m_changed when the tracks came from the setup file or from a file older than 2.0.0, so
// that a changed-only save rewrites them in the current layout: 1.5.0 raises it, 2.0.0 from
// another source leaves it as it was. m_currentRefused is kept for SaveTracks.
void CDMTrackList::Load() {
    QRV_TRY {
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        const std::filesystem::path backup = m_dataManager.GetBackupFolder();
        bool hasDefault = false;
        DMListLoadOutcome outcome = DMLoadRotatingList(
            data, backup, kFileNames, CDMTrack::kDiskMinimumSize, m_dataManager,
            [&](CDatablock& block, DWORD version) {
                auto track = std::make_unique<CDMTrack>(&m_dataManager);
                // The field count is passed to each record, so the field definitions have to be in
                // place before Load runs.
                track->Read(block, version, m_fields->GetCount());
                // The default track is recognised by its exact name, not by an id, since it may
                // have been stored under any id.
                if (track->GetName() == kDefaultTrackName)
                    hasDefault = true;
                AddTrackToList(std::move(track));
            },
            [&] {
                // Undoes what the record callback did so far. hasDefault must fall with the
                // tracks, or a default track seen in the dropped data would stop
                // CreateDefaultTrack from running below.
                RemoveAllTracks();
                hasDefault = false;
            });
        m_currentRefused = outcome.currentRefused;
        if (outcome.source != DMListSource::None && outcome.version < MakeVersion(2, 0, 0))
            m_changed = 1;
        if (outcome.source == DMListSource::Setup)
            m_changed = 1;
        if (!hasDefault)
            CreateDefaultTrack();
    }
    QRV_CATCH("CDMTrackList::Load()")
}

// The count goes in front of the records, so the tracks are walked twice with the same IsDeleted
// test; if the two tests differed, the count would not match the records. Three tracks with one
// deleted give a count of 2 and two records. The deleted track stays in memory. With changedOnly 0
// the file is written whatever m_changed says.
void CDMTrackList::SaveTracks(int changedOnly) {
    QRV_TRY {
        if (changedOnly != 0 && m_changed == 0)
            return;
        CDatablock block(4096);
        DWORD count = 0;
        for (const auto& [id, track] : m_tracks)
            if (!track->IsDeleted())
                ++count;
        block << kDataManagerVersion << count;
        for (const auto& [id, track] : m_tracks)
            if (!track->IsDeleted())
                track->Write(block);
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        if (DMSaveRotatingList(data, m_dataManager.GetBackupFolder(), kFileNames, block, m_dataManager,
                               m_currentRefused))
            m_changed = 0;
        else
            m_dataManager.ShowWarning(data / kFileNames.currentFile, kWarningName,
                                      CDMListServices::kWarningNothingWritten);
    }
    QRV_CATCH("CDMTrackList::SaveTracks()")
}

// Takes a non-null track whose id is already set, because the id becomes the map key; it is read
// before the move empties the pointer. A track already stored under that id is destroyed and
// replaced. With m_nextId at 3, adding id 7 moves it to 8, and adding id 2 after that leaves it at
// 8.
void CDMTrackList::AddTrackToList(std::unique_ptr<CDMTrack> track) {
    QRV_TRY {
        const DWORD id = track->GetID();
        m_tracks[id] = std::move(track);
        // The last id cannot raise the next one: it would wrap onto track 0.
        if (id >= m_nextId && id != 0xFFFFFFFF)
            m_nextId = id + 1;
    }
    QRV_CATCH("CDMTrackList::AddTrackToList()")
}

// Uses the next free id: 0 in an empty list, 5 after a load of ids 0 to 4. Unlike CreateTrack it
// does not raise m_changed, so a default track made during Load does not by itself cause a
// changed-only save. The returned pointer is taken before the move and stays owned by the list.
CDMTrack* CDMTrackList::CreateDefaultTrack() {
    QRV_TRY {
        auto track = std::make_unique<CDMTrack>(&m_dataManager);
        track->SetName(kDefaultTrackName);
        track->SetID(m_nextId);
        track->SetTimeStamp(GetTimeOfDay());
        track->CheckFields(m_fields->GetCount());
        CDMTrack* stored = track.get();
        AddTrackToList(std::move(track));
        return stored;
    }
    QRV_CATCH("CDMTrackList::CreateDefaultTrack()")
}

// CheckFields runs before the track is stored, so that its custom values fit the current field
// definitions although no record was read into it.
CDMTrack* CDMTrackList::CreateTrack() {
    QRV_TRY {
        auto track = std::make_unique<CDMTrack>(&m_dataManager);
        track->SetID(m_nextId);
        track->SetTimeStamp(GetTimeOfDay());
        track->CheckFields(m_fields->GetCount());
        CDMTrack* stored = track.get();
        AddTrackToList(std::move(track));
        m_changed = 1;
        return stored;
    }
    QRV_CATCH("CDMTrackList::CreateTrack()")
}

// The count is the plain map size because the loop skips nothing, unlike SaveTracks, which filters
// deleted tracks from both.
void CDMTrackList::TracksToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<int>(m_tracks.size());
        for (const auto& [id, track] : m_tracks) {
            // These four calls fix the layout of one track in the message, so their order cannot
            // change without changing the reader too.
            track->TrackToMessage(message);
            track->TimelinesToMessage(message);
            track->SectionsToMessage(message);
            track->TrackRecordsToMessage(message);
        }
    }
    QRV_CATCH("CDMTrackList::TracksToMessage()")
}

// Add and modify are answered here because they need the list itself: a new id, or the deletion of
// events. ProcessTrackMessage does not report whether it found the track, so m_changed is raised
// for an unknown id as well.
std::unique_ptr<CMessage> CDMTrackList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        if (code == DataMessage::kTrackAdd)
            return OnAddTrack(message);
        if (code == DataMessage::kTrackModify)
            return OnModifyTrack(message);
        if (code >= DataMessage::kTimelineAdd && code <= DataMessage::kTrackRecordRemove) {
            ProcessTrackMessage(message);
            m_changed = 1;
        }
        return nullptr;
    }
    QRV_CATCH("CDMTrackList::ProcessMessage()")
}

// Reading the id leaves the message positioned at the part that the track's own ProcessMessage
// reads.
void CDMTrackList::ProcessTrackMessage(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        if (CDMTrack* track = FindTrack(id))
            track->ProcessMessage(message);
    }
    QRV_CATCH("CDMTrackList::ProcessTrackMessage()")
}

// The photocell check comes before the reply is built, so that the sender and the other
// subscribers get the settings as they stand after it.
std::unique_ptr<CMessage> CDMTrackList::OnAddTrack(CMessage& message) {
    QRV_TRY {
        CDMTrack* track = AddTrack(message);
        track->CheckPhotocellSettings();
        return ReplyAndBroadcast(DataMessage::kTrackAdd, *track, message);
    }
    QRV_CATCH("CDMTrackList::OnAddTrack()")
}

// For an unknown id nothing is sent, neither a reply nor a broadcast. The photocell check has
// already run inside ModifyTrack.
std::unique_ptr<CMessage> CDMTrackList::OnModifyTrack(CMessage& message) {
    QRV_TRY {
        CDMTrack* track = ModifyTrack(message);
        if (track == nullptr)
            return nullptr;
        return ReplyAndBroadcast(DataMessage::kTrackModify, *track, message);
    }
    QRV_CATCH("CDMTrackList::OnModifyTrack()")
}

// The provisional id is read only to get past it. Id and time stamp are set after MessageToTrack
// so that the server's values win: a message with provisional id 900 is stored as 12 when m_nextId
// is 12, and the sender learns the 12 from the reply.
CDMTrack* CDMTrackList::AddTrack(CMessage& message) {
    QRV_TRY {
        DWORD provisional = 0;
        message >> provisional;
        auto track = std::make_unique<CDMTrack>(&m_dataManager);
        // A damaged message throws here, before the track is stored.
        track->MessageToTrack(message);
        track->SetID(m_nextId);
        track->SetTimeStamp(GetTimeOfDay());
        track->CheckFields(m_fields->GetCount());
        CDMTrack* stored = track.get();
        AddTrackToList(std::move(track));
        m_changed = 1;
        return stored;
    }
    QRV_CATCH("CDMTrackList::AddTrack()")
}

// The message is first read into a throwaway track, so a damaged one throws while the stored track
// is still whole. wasDeleted must be taken before the real read overwrites the flags: DeleteEvents
// runs only on the step from not deleted to deleted, not when a deleted track is modified again.
// The deleted track stays in the map, so a later modify can still find it.
CDMTrack* CDMTrackList::ModifyTrack(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMTrack* track = FindTrack(id);
        if (track == nullptr)
            return nullptr;
        const bool wasDeleted = track->IsDeleted();
        DMTrialRead(message, [&](CKXBuffer& trial) { CDMTrack(&m_dataManager).MessageToTrack(trial); });
        track->MessageToTrack(message);
        track->CheckFields(m_fields->GetCount());
        track->CheckPhotocellSettings();
        m_changed = 1;
        if (!wasDeleted && track->IsDeleted())
            m_dataManager.DeleteEvents(id);
        return track;
    }
    QRV_CATCH("CDMTrackList::ModifyTrack()")
}

// Finds deleted tracks too, so callers that care must test IsDeleted. The list keeps ownership of
// the result.
CDMTrack* CDMTrackList::FindTrack(DWORD id) const {
    QRV_TRY {
        auto it = m_tracks.find(id);
        return it == m_tracks.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CDMTrackList::FindTrack()")
}

// One message serves both purposes: it is broadcast to everyone but the sender of the request,
// then returned as the sender's reply. It carries the track's record form only, without timelines,
// sections or track records.
std::unique_ptr<CMessage> CDMTrackList::ReplyAndBroadcast(WORD code, const CDMTrack& track,
                                                          const CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(code, request);
        track.TrackToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, request);
        return reply;
    }
    QRV_CATCH("CDMTrackList::ReplyAndBroadcast()")
}

// A modify returns 0 because it changes a definition and leaves the number and order of the
// tracks' values alone, so the whole list need not be sent again.
int CDMTrackList::ProcessFieldMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kFieldAdd:
                return OnAddField(message);
            case DataMessage::kFieldRemove:
                return OnRemoveField(message);
            case DataMessage::kFieldModify:
                OnModifyField(message);
                return 0;
            default:
                return 0;
        }
    }
    QRV_CATCH("CDMTrackList::ProcessFieldMessage()")
}

// Raises m_changed whatever the result, while OnRemoveField raises it only when the result is not
// 0.
int CDMTrackList::OnAddField(CMessage& message) {
    QRV_TRY {
        const int changed = DMAddFieldToRecords(*m_fields, message, m_tracks);
        m_changed = 1;
        return changed;
    }
    QRV_CATCH("CDMTrackList::OnAddField()")
}

int CDMTrackList::OnRemoveField(CMessage& message) {
    QRV_TRY {
        const int changed = DMRemoveFieldFromRecords(*m_fields, message, m_tracks);
        if (changed != 0)
            m_changed = 1;
        return changed;
    }
    QRV_CATCH("CDMTrackList::OnRemoveField()")
}

void CDMTrackList::OnModifyField(CMessage& message) {
    QRV_TRY {
        m_fields->MessageToModifyField(message);
    }
    QRV_CATCH("CDMTrackList::OnModifyField()")
}

void CDMTrackList::FieldsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_fields->FieldsToMessage(message);
    }
    QRV_CATCH("CDMTrackList::FieldsToMessage()")
}

void CDMTrackList::SetDefaultFields() {
    QRV_TRY {
        DMSetDefaultTrackFields(*m_fields, CPackage::GetProgramPackage());
    }
    QRV_CATCH("CDMTrackList::SetDefaultFields()")
}
