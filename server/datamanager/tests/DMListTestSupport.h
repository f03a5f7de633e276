// A data manager for list tests: folders in a temp folder, and every call recorded.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/tests/DMTestSupport.h"

class ListServices : public RecordingServicesOf<CDMListServices> {
public:
    std::filesystem::path GetDataFolder() const override { return data; }
    std::filesystem::path GetBackupFolder() const override { return backup; }
    void BroadcastMessageExcept(const CMessage& message, const CMessage&) override {
        exceptCodes.push_back(message.GetCode());
    }
    void ShowWarning(const std::filesystem::path& path, const std::string&, int write) override {
        warnings.push_back(path.filename().string() + (write ? " write" : " open"));
    }
    void CheckFilePermissions(const std::filesystem::path&) override {}
    void DeleteEvents(DWORD trackId) override { deletedEventsOf.push_back(trackId); }

    std::filesystem::path data;
    std::filesystem::path backup;
    std::vector<WORD> exceptCodes;
    std::vector<std::string> warnings;
    std::vector<DWORD> deletedEventsOf;
};
