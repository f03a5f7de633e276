// A data manager for list tests: folders in a temp folder, and every call recorded.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/tests/DMTestSupport.h"

// Plugs into a list under test and adds to the recording base what the list tests check. Nothing
// is carried out: a deletion passed on to another list is just noted by its id.
class ListServices : public RecordingServicesOf<CDMListServices> {
public:
    std::filesystem::path GetDataFolder() const override { return data; }
    std::filesystem::path GetBackupFolder() const override { return backup; }
    // Keeps the code but not the body or the sender's message; the order of the codes is the order
    // of the calls.
    void BroadcastMessageExcept(const CMessage& message, const CMessage&) override {
        exceptCodes.push_back(message.GetCode());
    }
    // Keeps the bare file name, since the temp folder's path is of no use in a comparison: a
    // failed save of the merges reads "Merges.data write".
    void ShowWarning(const std::filesystem::path& path, const std::string&, int write) override {
        warnings.push_back(path.filename().string() + (write ? " write" : " open"));
    }
    void CheckFilePermissions(const std::filesystem::path&) override {}
    void DeleteEvents(DWORD trackId) override { deletedEventsOf.push_back(trackId); }
    void DeleteRuns(DWORD eventId) override { deletedRunsOf.push_back(eventId); }
    void DeleteMerges(DWORD eventId) override { deletedMergesOf.push_back(eventId); }
    DWORD GetPassingCount() const override { return passingCount; }
    // No events, tracks or passings unless a test sets them.
    CDMEvent* FindEvent(DWORD) override { return nullptr; }
    CDMTrack* FindTrack(DWORD) override { return nullptr; }
    DWORD ReadPassings(DWORD, DWORD, CKXBuffer&) override { return 0; }
    DWORD GetOldEventIDOffset() const override { return 0; }

    // Both paths are empty until the fixture's SetUp fills them, which must happen before a list
    // loads.
    std::filesystem::path data;
    std::filesystem::path backup;
    std::vector<WORD> exceptCodes;
    std::vector<std::string> warnings;
    std::vector<DWORD> deletedEventsOf;
    std::vector<DWORD> deletedRunsOf;
    std::vector<DWORD> deletedMergesOf;
    DWORD passingCount = 0;
};
