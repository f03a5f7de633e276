/*
 * Writes the single top row of the results package: facts about the program and computer, followed
 * by nested tables for competitor fields, decoders, mirror counts, tracks and, if there is one, an
 * error report. PrepareUpload builds the sub-tables, WriteHeader declares the columns and
 * WriteData fills the cells in the same order. Each table keeps the number OpenTable gave it in
 * its WriteHeader and closes that table at the end of its WriteData, so the two calls belong
 * together as a pair. Whether m_errorTable exists decides the number of columns and must not
 * change between them.
 */
#include "console/upload/model/PackageRow.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/upload/model/EventTables.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/BaseField.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// The competitor database: the event of the event-kind id alone.
constexpr DWORD kCompetitorDatabaseID = 0x80000000;
// The list of the competitor field definitions.
constexpr int kCompetitorFieldList = 3;

}  // namespace

// ---- counts of the mirror ----------------------------------------------------------------------

void CDataTable::PrepareData(CRMComm* client) {
    // A null client is refused here because WriteData uses it without another check.
    QRV_TRY {
        if (client == nullptr)
            throw std::invalid_argument("the data table needs the result-manager client");
        m_client = client;
    }
    QRV_CATCH("CDataTable::PrepareData()")
}

// One row of five int columns; WriteData has to stream the counts in the order of these names.
void CDataTable::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        m_tableNumber = block.OpenTable(5, 1);
        for (const char* name : {"CompetitorCount", "TrackCount", "EventCount", "RunCount", "MergeCount"})
            block.AddColumn(1, name);
    }
    QRV_CATCH("CDataTable::WriteHeader()")
}

void CDataTable::WriteData(CUploadblock& block) {
    QRV_TRY {
        // Without the competitor database in the mirror there are no competitors to count.
        const int competitors = m_client->EventFind(kCompetitorDatabaseID) != nullptr
                                    ? m_client->CompetitorGetCount(kCompetitorDatabaseID)
                                    : 0;
        block << competitors << m_client->TrackGetCount() << m_client->EventGetCount()
              << m_client->RunGetCount() << m_client->MergeGetCount();
        block.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CDataTable::WriteData()")
}

// ---- the error report --------------------------------------------------------------------------

bool CErrorTable::PrepareErrorTable(CRMComm* client, const std::filesystem::path& programFolder) {
    // Returns false when there is no regular file or it cannot be opened, and the caller then
    // leaves the whole column out. The error_code overload makes a missing file a plain false
    // instead of an exception. The file is only probed here; its text is read in WriteData.
    QRV_TRY {
        m_client = client;
        m_reportPath = programFolder / "ErrorReport.txt";
        std::error_code error;
        if (!std::filesystem::is_regular_file(m_reportPath, error))
            return false;
        return std::ifstream(m_reportPath, std::ios::binary).is_open();
    }
    QRV_CATCH("CErrorTable::PrepareErrorTable()")
}

void CErrorTable::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        m_tableNumber = block.OpenTable(1, 1);
        block.AddColumn(3, "Report");
    }
    QRV_CATCH("CErrorTable::WriteHeader()")
}

// If the file can no longer be opened by now, the cell is written as an empty string, since the
// header has already promised one row.
void CErrorTable::WriteData(CUploadblock& block) {
    QRV_TRY {
        std::string report;
        if (std::ifstream in{m_reportPath, std::ios::binary}) {
            std::ostringstream text;
            // Copies the whole file byte for byte. An empty file sets the fail bit on the string
            // stream, which does no harm because str() still returns an empty string.
            text << in.rdbuf();
            report = text.str();
        }
        block << report;
        block.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CErrorTable::WriteData()")
}

// ---- decoders and their ports ------------------------------------------------------------------

void CDecoderTable::PrepareDecoderTable(CDMComm* decoderClient) {
    QRV_TRY {
        if (decoderClient == nullptr)
            throw std::invalid_argument("the decoder table needs the decoder-manager client");
        m_decoderClient = decoderClient;
    }
    QRV_CATCH("CDecoderTable::PrepareDecoderTable()")
}

// OpenTable wants the row count first, so the decoders are walked once just to count them and
// again in WriteData. The list must not change between the two walks. The ten columns are the id,
// the type, seven texts and the nested port table.
void CDecoderTable::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        DWORD count = 0;
        for (CDMDecoder* decoder = m_decoderClient->DecoderGetHead(); decoder != nullptr;
             decoder = m_decoderClient->DecoderGetNext())
            ++count;
        m_tableNumber = block.OpenTable(10, count);
        block.AddColumn(0, "DecoderID");
        block.AddColumn(1, "DecoderType");
        for (const char* name :
             {"DecoderName", "DecoderFirmwareVersion", "DecoderFirmwareDate", "DecoderFirmwareTime",
              "DecoderIPAddress", "DecoderSubnetmask", "DecoderMac"})
            block.AddColumn(3, name);
        block.AddColumn(CUploadblock::kTypeTable, "TablePort");
    }
    QRV_CATCH("CDecoderTable::WriteHeader()")
}

void CDecoderTable::WriteData(CUploadblock& block) {
    // DecoderGetNext takes no argument, so the position of the walk is kept in the client. Nothing
    // inside this loop may start another walk over the decoders.
    QRV_TRY {
        for (CDMDecoder* decoder = m_decoderClient->DecoderGetHead(); decoder != nullptr;
             decoder = m_decoderClient->DecoderGetNext()) {
            block << decoder->GetDecoderID() << decoder->GetDecoderType() << decoder->GetName()
                  << decoder->GetFirmwareVersion() << decoder->GetFirmwareDate() << decoder->GetFirmwareTime()
                  << decoder->GetIPAddressAsString() << decoder->GetSubnetMaskAsString()
                  << decoder->GetMACAddressAsString();
            const CDMPort* port = m_decoderClient->PortFind(decoder->GetPortID());
            if (port == nullptr) {
                // The port table is the tenth cell of the row. A decoder without a known port
                // still has to fill it, or the next decoder's id would land in this column.
                block.WriteEmptyTable();
                continue;
            }
            // The number is kept in a local variable because m_tableNumber still identifies the
            // outer decoder table, which stays open meanwhile.
            const DWORD number = block.OpenTable(5, 1);
            block.AddColumn(1, "PortType");
            block.AddColumn(1, "PortRS232Port");
            block.AddColumn(0, "PortBaudrate");
            block.AddColumn(3, "PortTCPIP");
            block.AddColumn(1, "PortTCPIPPort");
            block << static_cast<int>(port->GetType()) << static_cast<int>(port->GetSerialPort())
                  << static_cast<DWORD>(port->GetBaudrate()) << port->GetHostname() << port->GetTcpPort();
            // The port table is closed before the loop goes on, so that the next decoder's cells
            // go to the outer table again.
            block.CloseTable(number);
        }
        block.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CDecoderTable::WriteData()")
}

// ---- the package row ---------------------------------------------------------------------------

CPackageRow::CPackageRow() : m_programFolder(CProgramContext::GetProgramFolder()) {}

CPackageRow::~CPackageRow() = default;

// Must run before WriteHeader and WriteData, which rely on the sub-tables made here. The error
// table is dropped again when no report can be read, and the null pointer then tells both of them
// to leave that column out.
void CPackageRow::PrepareUpload(CRMComm* client, CDMComm* decoderClient, std::list<CRunRow*>& runRows,
                                std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        m_client = client;
        m_decoderClient = decoderClient;
        m_decoderTable = std::make_unique<CDecoderTable>();
        m_decoderTable->PrepareDecoderTable(decoderClient);
        m_dataTable = std::make_unique<CDataTable>();
        m_dataTable->PrepareData(client);
        m_trackTable = std::make_unique<CTrackTable>();
        m_trackTable->PrepareTrackTable(client, runRows, mergeRows);
        m_errorTable = std::make_unique<CErrorTable>();
        if (!m_errorTable->PrepareErrorTable(client, m_programFolder))
            m_errorTable.reset();
    }
    QRV_CATCH("CPackageRow::PrepareUpload()")
}

// Nine plain columns and four tables make 13; the error report adds the fourteenth. The number
// given to OpenTable has to match the AddColumn calls below it.
void CPackageRow::WriteHeader(CUploadblock& block) {
    QRV_TRY {
        m_packageTableNumber = block.OpenTable(m_errorTable != nullptr ? 14 : 13, 1);
        block.AddColumn(3, "PackageName");
        block.AddColumn(3, "PackageState");
        block.AddColumn(0, "PackageID");
        block.AddColumn(0, "PackageQRVVersion");
        block.AddColumn(0, "PackagePlatformVersion");
        block.AddColumn(3, "OS");
        block.AddColumn(3, "Path");
        block.AddColumn(0, "TimeZoneOffset");
        block.AddColumn(0, "ACP");
        for (const char* name : {"TableField", "TableDecoder", "TableData", "TableTrack"})
            block.AddColumn(CUploadblock::kTypeTable, name);
        if (m_errorTable != nullptr)
            block.AddColumn(CUploadblock::kTypeTable, "TableErrorReport");
    }
    QRV_CATCH("CPackageRow::WriteHeader()")
}

void CPackageRow::WriteFieldTable(CUploadblock& block) {
    const int count = m_client->FieldGetCount(kCompetitorFieldList);
    const DWORD number = block.OpenTable(3, static_cast<DWORD>(count));
    block.AddColumn(1, "FieldID");
    block.AddColumn(3, "FieldName");
    block.AddColumn(1, "ShowOnVexola");
    for (int i = 0; i < count; ++i) {
        const CBaseField* field = m_client->FieldGetHead(kCompetitorFieldList, i);
        // A missing definition cannot simply be skipped, because the table was opened for exactly
        // count rows and would end up one short.
        if (field == nullptr)
            throw std::logic_error("a competitor field definition went missing while it was written");
        // "FieldID" is the position in the list counted from 1, so the first field gets 1, and not
        // an id taken from the field. Only the lowest flag bit is passed on: flags 5 give 1, flags
        // 4 give 0.
        block << (i + 1) << field->GetName() << static_cast<int>(field->GetFlags() & 0x01);
    }
    block.CloseTable(number);
}

// The cells follow the column order of WriteHeader. The folder is given exactly one closing slash
// if it has none, so "/opt/app" becomes "/opt/app/" while "/" stays as it is. The time-zone
// correction is cast to an unsigned type, so a negative one such as -60 is stored as 4294967236,
// and a reader has to take it as signed again.
void CPackageRow::WriteData(CUploadblock& block) {
    QRV_TRY {
        const CPackage* package = CProgramContext::GetPackage();
        if (package == nullptr)
            throw std::logic_error("the results package needs the program's package object");
        std::string folder = m_programFolder.string();
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        block << package->GetProductName() << package->GetReleaseLabel()
              << static_cast<DWORD>(package->GetPackageNumber()) << package->GetProductVersion()
              << package->GetKernelVersion() << GetWindowsVersion() << folder
              << static_cast<DWORD>(GetTimezoneCorrection()) << kCodePage;
        WriteFieldTable(block);
        WriteSubTable(block, m_decoderTable);
        WriteSubTable(block, m_dataTable);
        WriteSubTable(block, m_trackTable);
        if (m_errorTable != nullptr) {
            // The report is written under the same condition that added its column in WriteHeader.
            // Dropping the table afterwards means another upload needs PrepareUpload first, or its
            // header would have 13 columns.
            m_errorTable->WriteHeader(block);
            m_errorTable->WriteData(block);
            m_errorTable.reset();
        }
        block.CloseTable(m_packageTableNumber);
    }
    QRV_CATCH("CPackageRow::WriteData()")
}

// Takes the kernel release from uname, so a release of "6.1.0" gives "Linux version  : 6.1.0". If
// the call fails, a fixed text is returned, so that the "OS" cell is still filled.
std::string CPackageRow::GetWindowsVersion() {
    QRV_TRY {
        utsname name{};
        if (::uname(&name) != 0)
            return "Linux version  : unknown";
        return std::string("Linux version  : ") + name.release;
    }
    QRV_CATCH("CPackageRow::GetWindowsVersion()")
}
