// CDMTrackList: the data manager's stored tracks, with their timelines, sections and track records.
// It loads "Tracks.data" (or converts "TrackSetup.dat", or falls back to "TracksOld.data" in the
// backup folder, see DMRecordList.h), makes sure the default track "Def@ult Track Properties"
// exists after every load, saves the tracks when one changed (deleted tracks are left out of the
// file), hands out track ids counted from 0, and applies the track data messages 33 to 43.
//
// Messages: 33 adds a track (a provisional id the server discards, then the track's record form),
// 34 modifies one (its id, then the record form; a modify that sets the deleted flag deletes it and
// the events that use it). Both are answered to the sender with the stored track and sent to every
// other subscriber. 35 to 43 (the track id first) go to the track itself, which sends the change
// to every subscriber. Unknown ids are ignored.
//
// The list keeps one changed flag for all its tracks. A save that could not write the file keeps
// the flag so that the next save writes again.
//
// Ownership: the list owns its tracks and its track field list (kind 0); the data manager
// (CDMListServices) is borrowed and outlives the list. Threads: the data manager's module thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>

#include "datamodel/Data.h"
#include "platform/Types.h"
#include "server/datamanager/DMRecordList.h"

class CDMFieldList;
class CDMTrack;
class CKXBuffer;
class CMessage;

class CDMTrackList {
public:
    static constexpr const char* kDefaultTrackName = "Def@ult Track Properties";
    static constexpr const char* kWarningName = "Tracks";
    static const DMListFileNames kFileNames;

    explicit CDMTrackList(CDMListServices& dataManager);
    ~CDMTrackList();
    CDMTrackList(const CDMTrackList&) = delete;
    CDMTrackList& operator=(const CDMTrackList&) = delete;

    void RemoveAllTracks();
    void Load();
    // Writes the file; with `changedOnly` only when a track changed since the last save.
    void SaveTracks(int changedOnly);
    void AddTrackToList(std::unique_ptr<CDMTrack> track);
    CDMTrack* CreateDefaultTrack();
    // An empty track under the next id, stored and marked changed.
    CDMTrack* CreateTrack();

    // Count of all tracks (deleted ones included), then each track with its timelines, sections
    // and track records, in ascending id order.
    void TracksToMessage(CKXBuffer& message) const;

    // Codes 33 to 43; returns the reply to the sender, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    void ProcessTrackMessage(CMessage& message);
    std::unique_ptr<CMessage> OnAddTrack(CMessage& message);
    std::unique_ptr<CMessage> OnModifyTrack(CMessage& message);
    CDMTrack* AddTrack(CMessage& message);
    CDMTrack* ModifyTrack(CMessage& message);

    // Field messages 16, 17, 18 of the track kind, the body positioned after the kind. Returns 1
    // when the tracks' values were realigned, so that the caller sends the whole list (code 32).
    int ProcessFieldMessage(CMessage& message);
    int OnAddField(CMessage& message);
    int OnRemoveField(CMessage& message);
    void OnModifyField(CMessage& message);
    void FieldsToMessage(CKXBuffer& message) const;
    // Replaces the track field definitions by the default "Units" field (see DMField.h).
    void SetDefaultFields();

    CDMTrack* FindTrack(DWORD id) const;
    DWORD GetCount() const { return static_cast<DWORD>(m_tracks.size()); }
    DWORD GetNextID() const { return m_nextId; }
    bool IsChanged() const { return m_changed != 0; }
    CDMFieldList& GetFieldList() const { return *m_fields; }

private:
    std::unique_ptr<CMessage> ReplyAndBroadcast(WORD code, const CDMTrack& track, const CMessage& request);

    DWORD m_nextId = 0;
    // The load refused the current file: the next save must not rotate it into the old file.
    bool m_currentRefused = false;
    int m_changed = 0;
    CDMListServices& m_dataManager;
    std::unique_ptr<CDMFieldList> m_fields;
    std::map<DWORD, std::unique_ptr<CDMTrack>> m_tracks;
};
