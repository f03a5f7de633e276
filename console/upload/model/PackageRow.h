// The package table of the results package: one row that describes the console, followed by the
// nested tables of the competitor field definitions, the decoders with their ports, the counts of
// the mirrored data, the tracks with their events, runs and merges and, when one exists, the error
// report. The upload job writes the outer table (member and package) around it.
//
// "TablePackage", 13 columns (14 with an error report) and 1 row:
//   "PackageName", "PackageState" (3)   the package object's product name and release label
//   "PackageID" (0)                     its package number
//   "PackageQRVVersion", "PackagePlatformVersion" (0)   product and kernel versions, packed
//   "OS" (3)                            "Linux version  : <release>" (GetWindowsVersion)
//   "Path" (3)                          the program folder, with its trailing separator
//   "TimeZoneOffset" (0)                the time-zone correction in seconds, signed
//   "ACP" (0)                           the code page the texts are stored in: 1252
//   "TableField" (100)                  "FieldID" (1, from 1), "FieldName" (3), "ShowOnVexola"
//                                       (1: bit 0 of the field's flags), per competitor field
//   "TableDecoder" (100)                CDecoderTable
//   "TableData" (100)                   CDataTable
//   "TableTrack" (100)                  the track tree (console/upload/model/EventTables.h)
//   "TableErrorReport" (100)            CErrorTable, only when "ErrorReport.txt" exists
//
// CDecoderTable: 10 columns, one row per decoder of the decoder-manager client: "DecoderID" (0),
// "DecoderType" (1), "DecoderName", "DecoderFirmwareVersion", "DecoderFirmwareDate",
// "DecoderFirmwareTime", "DecoderIPAddress", "DecoderSubnetmask", "DecoderMac" (3) and
// "TablePort" (100): "PortType" (1), "PortRS232Port" (1), "PortBaudrate" (0), "PortTCPIP" (3),
// "PortTCPIPPort" (1), one row; an empty table for a decoder whose port the client lacks.
// CDataTable: "CompetitorCount" (the competitor database's), "TrackCount", "EventCount",
// "RunCount", "MergeCount" (1), one row, of the whole mirror, not of the upload's selection.
// CErrorTable: "Report" (3), one row: the whole report file; empty when it cannot be read.
//
// Each table: prepare, WriteHeader (opens the table, declares its columns), WriteData (rows, then
// closed). Ownership: the package row owns its tables and destroys each once written; the clients
// are borrowed. Threads: the user-interface thread, where the client mirrors change.
#pragma once

#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "platform/Types.h"

class CDMComm;
class CMergeRow;
class CRMComm;
class CRunRow;
class CTrackTable;
class CUploadblock;

class CDataTable {
public:
    void PrepareData(CRMComm* client);
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

private:
    CRMComm* m_client = nullptr;
    DWORD m_tableNumber = 0;
};

class CErrorTable {
public:
    // True when "ErrorReport.txt" exists in `programFolder` and can be opened for reading.
    bool PrepareErrorTable(CRMComm* client, const std::filesystem::path& programFolder);
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

private:
    CRMComm* m_client = nullptr;
    DWORD m_tableNumber = 0;
    std::filesystem::path m_reportPath;
};

class CDecoderTable {
public:
    void PrepareDecoderTable(CDMComm* decoderClient);
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

private:
    CDMComm* m_decoderClient = nullptr;
    DWORD m_tableNumber = 0;
};

class CPackageRow {
public:
    // The code page the package's texts are stored in.
    static constexpr DWORD kCodePage = 1252;

    // The program folder is the program context's.
    CPackageRow();
    ~CPackageRow();
    CPackageRow(const CPackageRow&) = delete;
    CPackageRow& operator=(const CPackageRow&) = delete;

    // Where "Path" points and the error report is looked for; the program context's by default.
    void SetProgramFolder(const std::filesystem::path& folder) { m_programFolder = folder; }

    // Prepares the four tables. The run and merge rows are the job's; the track tree takes those
    // that find their place in it, the others stay in the lists.
    void PrepareUpload(CRMComm* client, CDMComm* decoderClient, std::list<CRunRow*>& runRows,
                       std::list<CMergeRow*>& mergeRows);
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

    bool HasErrorTable() const { return m_errorTable != nullptr; }

    // "Linux version  : <release>" of the running kernel.
    static std::string GetWindowsVersion();

private:
    void WriteFieldTable(CUploadblock& block);

    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    std::unique_ptr<CTrackTable> m_trackTable;
    std::unique_ptr<CDecoderTable> m_decoderTable;
    std::unique_ptr<CDataTable> m_dataTable;
    std::unique_ptr<CErrorTable> m_errorTable;
    DWORD m_packageTableNumber = 0;
    std::filesystem::path m_programFolder;
};
