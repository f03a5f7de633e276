// The competitor export job: writes competitors of a group, a run or the competitor database to a
// delimited text file whose header names are the competitor import's column keys, so that the
// import reads the file back. Display-free: the list the wizard was opened from is seen through
// CExportRowSource.
//
// File: a TAB separates fields when the path contains ".txt", else a comma; lines end in CR LF;
// the header's names are quoted and joined by the separator; every data field is followed by the
// separator, the last one too. Texts are quoted with their double quotes doubled (as the list
// export's CSV does), so that a name holding a quote does not end its field early, and made safe
// for a spreadsheet as the list export's are (SpreadsheetField: a formula-like text gets an
// apostrophe in front, which the competitor import takes off again; a tab or line break becomes a
// blank); transponders are unquoted. 16 columns, or 26 with driver identification (the default run's
// "DriverID" 1).
//
// Threads: the user-interface thread. Ownership: the client and the source are lent.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseCompetitor;
class CRMComm;

// The rows of the list the export was opened from, in the order it shows them.
class CExportRowSource {
public:
    virtual ~CExportRowSource() = default;
    virtual int GetRowCount() const = 0;
    virtual DWORD GetRowID(int row) const = 0;
    virtual bool IsRowSelected(int row) const = 0;
};

class CExportCompetitor {
public:
    static constexpr DWORD kDatabase = 0x80000000;

    CExportCompetitor& Initialize(CRMComm* client) {
        m_client = client;
        return *this;
    }
    void SetOwnerID(DWORD ownerId) { m_ownerId = ownerId; }
    DWORD GetOwnerID() const { return m_ownerId; }
    void SetSource(const CExportRowSource* source) { m_source = source; }
    const CExportRowSource* GetSource() const { return m_source; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    std::string GetFileName() const { return m_fileName; }

    // Whether a selected row of the source has the competitor's id.
    bool IsCompetitorSelected(DWORD competitorId) const;
    int GetSelectedCount() const;
    // Driver identification: the default run's "DriverID" is 1. Without a default run it is off.
    bool IsDriverIdentification() const;

    // The file's bytes: every database competitor (but hidden ones and class placeholders) when
    // `database`; else every row of the source when `all`, or its selected rows.
    std::string MakeText(bool all, bool database) const;
    // Writes MakeText to the file, replacing it. False when it cannot be written whole and closed.
    bool DoExport(bool all, bool database) const;

    // The 16 or 26 column names of the header.
    static std::vector<std::string> ColumnNames(bool driverIdentification);

private:
    std::vector<const CBaseCompetitor*> Chosen(bool all, bool database) const;

    CRMComm* m_client = nullptr;
    const CExportRowSource* m_source = nullptr;
    std::string m_fileName;
    DWORD m_ownerId = kDatabase;
};
