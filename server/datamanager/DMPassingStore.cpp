#include "server/datamanager/DMPassingStore.h"

#include <string>
#include <vector>

#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMServices.h"

namespace {

constexpr DWORD kDecoderIdMask = 0x00FFFFFF;
constexpr DWORD kNone = 0xFFFFFFFF;
// Decoder ids have 24 bits, so no sound file holds more entries than this.
constexpr std::uintmax_t kIdFileMaxSize = 12 + 8ull * (kDecoderIdMask + 1ull);

// True when the rest of a 113 or 114 body holds the passings its count announces.
bool HoldsPassings(const CMessage& message, DWORD count) {
    return static_cast<UINT64>(count) * CBasePassing::kMessageSize <= message.GetBytesLeft();
}

// The passings of a 113 body, read after its run id and count (checked with HoldsPassings).
std::vector<CDMPassing> ReadBodyPassings(CMessage& message, DWORD count) {
    std::vector<CDMPassing> passings;
    passings.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = 0;
        message >> id;
        CDMPassing passing(id);
        passing.MessageToPassing(message);
        passings.push_back(passing);
    }
    return passings;
}

}  // namespace

CDMPassingStore::CDMPassingStore(CDMServices& services, CDMPassingList& passings,
                                 const std::filesystem::path& dataFolder,
                                 const std::filesystem::path& backupFolder)
    : m_services(services),
      m_passings(passings),
      m_dataFolder(dataFolder),
      m_backupFolder(backupFolder),
      m_sessionKey(GetTimeOfDay()) {}

CDMPassingStore::~CDMPassingStore() {
    try {
        WritePassingIDMap();
    } catch (CQRVException* e) {
        delete e;
    } catch (...) {
    }
}

std::unique_ptr<CMessage> CDMPassingStore::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case kAddPassings:
                OnAddPassing(message);
                return nullptr;
            case kModifyPassings:
                OnModifyPassings(message);
                return nullptr;
            case kLastPassingID:
                return OnGetLastPassingID(message);
            case kSessionKey:
                return OnGetSessionKey(message);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMPassingStore::ProcessMessage()")
}

void CDMPassingStore::OnAddPassing(CMessage& message) {
    QRV_TRY {
        DWORD runId = 0;
        DWORD count = 0;
        message >> runId >> count;
        if (!HoldsPassings(message, count)) {
            m_services.WriteLog("Passings: a message of new passings is shorter than its count; dropped.");
            return;
        }
        std::vector<CDMPassing> passings = ReadBodyPassings(message, count);
        if (!m_passings.IsOpen()) {
            m_services.WriteLog("Passings: " + std::to_string(count) +
                                " passings not stored: the passing store is closed.");
            return;
        }
        CDMRun* run = nullptr;
        if (m_runs != nullptr)
            run = runId == kCurrentRun ? m_runs->GetCurrentRun() : m_runs->FindRun(runId);
        DWORD next = m_passings.GetNextPassingID();
        std::vector<const CDMPassing*> batch;
        batch.reserve(passings.size());
        for (CDMPassing& passing : passings) {
            CheckPassing(passing, run);
            passing.SetPassingID(next++);
            // The run places the passing; what it made of it is stored and broadcast.
            if (run != nullptr)
                run->OnAddPassing(passing);
            else
                passing.SetCalculatedBits();
            batch.push_back(&passing);
        }
        if (run != nullptr)
            runId = run->GetID();
        // Refused batches are logged by the passing file and never broadcast.
        if (!m_passings.WritePassings(batch))
            return;
        for (const CDMPassing& passing : passings)
            AddPassingIDToMap(passing);
        WritePassingIDMap();

        CMessage broadcast(kAddPassings, 0, 0, 0);
        broadcast << runId << count;
        for (const CDMPassing& passing : passings)
            passing.PassingToMessage(broadcast);
        m_services.BroadcastMessage(broadcast);
    }
    QRV_CATCH("CDMPassingStore::OnAddPassing()")
}

void CDMPassingStore::OnModifyPassings(CMessage& message) {
    QRV_TRY {
        DWORD runId = 0;
        DWORD count = 0;
        message >> runId >> count;
        if (!HoldsPassings(message, count)) {
            m_services.WriteLog(
                "Passings: a message of modified passings is shorter than its count; dropped.");
            return;
        }
        if (!m_passings.IsOpen()) {
            m_services.WriteLog("Passings: " + std::to_string(count) +
                                " modified passings not stored: the passing store is closed.");
            return;
        }
        CDMRun* run = nullptr;
        if (m_runs != nullptr)
            run = runId == kCurrentRun ? m_runs->GetCurrentRun() : m_runs->FindRun(runId);
        std::vector<CDMPassing> kept;
        for (DWORD i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            // The first run found serves the later passings of the message.
            if (run == nullptr && m_runs != nullptr)
                run = m_runs->FindRunWithPassing(id);
            CDMPassing passing(id);
            bool stored = m_passings.ReadPassing(id, passing);
            passing.SetPassingID(id);
            passing.MessageToPassing(message);
            passing.SetPassingID(id);
            CheckPassing(passing, run);
            if (stored) {
                if (run != nullptr)
                    run->OnModifyPassing(passing);
                kept.push_back(passing);
            }
        }
        std::vector<const CDMPassing*> batch;
        for (const CDMPassing& passing : kept)
            batch.push_back(&passing);
        if (!batch.empty() && !m_passings.WritePassings(batch))
            return;

        CMessage broadcast(kModifyPassings, 0, 0, 0);
        broadcast << runId << static_cast<int>(kept.size());
        for (const CDMPassing& passing : kept)
            passing.PassingToMessage(broadcast);
        m_services.BroadcastMessage(broadcast);
    }
    QRV_CATCH("CDMPassingStore::OnModifyPassings()")
}

std::unique_ptr<CMessage> CDMPassingStore::OnGetLastPassingID(CMessage& message) {
    QRV_TRY {
        DWORD decoderId = 0;
        int reset = 0;
        message >> decoderId >> reset;
        DWORD answer = kNone;
        auto it = m_decoderMap.find(decoderId);
        if (it != m_decoderMap.end()) {
            if (reset != 0)
                m_decoderMap.erase(it);
            else
                answer = it->second;
        }
        auto reply = std::make_unique<CMessage>(kLastPassingID, message);
        *reply << decoderId << answer;
        return reply;
    }
    QRV_CATCH("CDMPassingStore::OnGetLastPassingID()")
}

std::unique_ptr<CMessage> CDMPassingStore::OnGetSessionKey(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(kSessionKey, message);
        *reply << m_sessionKey;
        return reply;
    }
    QRV_CATCH("CDMPassingStore::OnGetSessionKey()")
}

void CDMPassingStore::CheckPassing(CDMPassing& passing, CDMRun* run) {
    QRV_TRY {
        passing.SetPassingBits();
        if (run == nullptr)
            return;
        const BYTE kind = passing.GetKind();
        if (kind == kPassingKindTransponder || kind == kPassingKindFlag)
            return;
        const DWORD transponder = passing.GetTransponderNr();
        passing.SetCompetitorID(transponder == kNone ? kNone : run->GetCompetitors().FindOnTx(transponder));
    }
    QRV_CATCH("CDMPassingStore::CheckPassing()")
}

void CDMPassingStore::AddPassingIDToMap(const CDMPassing& passing) {
    QRV_TRY {
        m_decoderMap[passing.GetDecoderID() & kDecoderIdMask] = passing.GetDecoderPassingNr();
    }
    QRV_CATCH("CDMPassingStore::AddPassingIDToMap()")
}

void CDMPassingStore::ReadPassingIDMap() {
    QRV_TRY {
        std::filesystem::path path = m_dataFolder / kIdFileName;
        std::error_code error;
        std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size == 0)
            return;
        if (size > kIdFileMaxSize) {
            m_services.WriteLog("Passings: " + path.string() + " is too large; not read.");
            return;
        }
        std::optional<std::string> text = platform::ReadWholeFile(path);
        if (!text)
            return;
        CKXBuffer block(static_cast<DWORD>(text->size()));
        block.WriteBytes(text->data(), static_cast<DWORD>(text->size()));
        block.Reset();
        DWORD version = 0;
        block >> version;
        if (version > kIdFileVersion) {
            m_idFileRefused = true;
            m_services.WriteLog("Passings: " + path.string() + " is newer than this program; left as it is.");
            return;
        }
        DWORD key = 0;
        DWORD count = 0;
        block >> key >> count;
        m_sessionKey = key;
        if (static_cast<UINT64>(count) * 8 > block.GetBytesLeft())
            count = block.GetBytesLeft() / 8;
        for (DWORD i = 0; i < count; ++i) {
            DWORD decoder = 0;
            DWORD number = 0;
            block >> decoder >> number;
            m_decoderMap[decoder] = number;
        }
    }
    QRV_CATCH("CDMPassingStore::ReadPassingIDMap()")
}

void CDMPassingStore::WritePassingIDMap() {
    QRV_TRY {
        if (m_idFileRefused)
            return;
        CKXBuffer block(static_cast<DWORD>(12 + 8 * m_decoderMap.size()));
        block << kIdFileVersion << m_sessionKey << static_cast<DWORD>(m_decoderMap.size());
        for (const auto& [decoder, number] : m_decoderMap)
            block << decoder << number;
        std::string_view data(reinterpret_cast<const char*>(block.GetData()), block.GetDataLength());
        std::filesystem::path path = m_dataFolder / kIdFileName;
        std::string error;
        if (platform::ReplaceFileAtomically(path, data, &error))
            return;
        if (platform::ReplaceFileAtomically(m_backupFolder / kIdFileName, data, nullptr))
            m_services.WriteLog("Failed to write [ " + path.string() +
                                " ]. Data is saved in backup directory.");
        else
            m_services.WriteLog("Passings: " + path.string() + " cannot be written: " + error + ".");
    }
    QRV_CATCH("CDMPassingStore::WritePassingIDMap()")
}
