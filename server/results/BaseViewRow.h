// CBaseViewRow: one row of a server view, kept with its cells already in their wire form (see
// datamodel/ViewWire.h) so that sending it copies one block. Each view class derives a row class
// whose UpdateRow empties the row (ResetRow) and appends one cell per column of its view, in
// column order, from the record the row shows.
//
// A row carries its row id (the id of its record, unique within the view), a group id (0 unless
// the view groups its rows) and a 16-bit mark (0xFFFF unless the view sets one).
//
// The text helpers turn flag colours and kinds, points, competitor states and the current time
// into the texts that cells show, translated through the program's package.
//
// Ownership: the view owns its rows; a row class points at its record without owning it.
// Threads: the result manager's thread, with its view.
#pragma once

#include <string>
#include <vector>

#include "kernel/KXBuffer.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CData;

class CBaseViewRow {
public:
    // The first 1024 bytes hold a typical row; a longer one grows in steps of 32768.
    static constexpr DWORD kGrowthStep = 32768;
    static constexpr WORD kNoMark = 0xFFFF;

    explicit CBaseViewRow(DWORD rowId);
    virtual ~CBaseViewRow();
    CBaseViewRow(const CBaseViewRow&) = delete;
    CBaseViewRow& operator=(const CBaseViewRow&) = delete;

    // Empties the row and appends its cells again from its record.
    virtual void UpdateRow(CData* data) = 0;

    // One cell each: the value, then the flags byte. A row never refuses a cell; it grows.
    void AddData(DWORD value, BYTE flags = 0);
    void AddData(int value, BYTE flags = 0);
    void AddData(double value, BYTE flags = 0);
    void AddData(INT64 value, BYTE flags = 0);
    void AddData(const std::string& value, BYTE flags = 0);
    void AddData(const char* value, BYTE flags = 0);
    void AddTransponders(const std::vector<DWORD>& numbers, BYTE flags = 0);
    // Drops every cell; the buffer keeps its size.
    void ResetRow();

    // The cells of the standard competitor columns (CBaseView::CompetitorToColumns with the same
    // `extended`), `customFields` of them for the custom competitor fields; every cell flags 0.
    void AddCompetitor(const CBaseCompetitor& competitor, int extended, DWORD transponder, int customFields);

    // Appends the row record (id, group id, mark, cells) at the message's position.
    void ViewRowToMessage(CKXBuffer& message) const;

    DWORD GetRowID() const { return m_rowId; }
    DWORD GetGroupID() const { return m_groupId; }
    void SetGroupID(DWORD groupId) { m_groupId = groupId; }
    WORD GetMark() const { return m_mark; }
    void SetMark(WORD mark) { m_mark = mark; }
    // The encoded cells.
    DWORD GetLength() const { return m_cells.GetOffset(); }
    const BYTE* GetCells() const { return m_cells.GetData(); }

    // ---- texts of cells ----
    // "%0.3f".
    static std::string DoubleToString(double value);
    static std::string FlagColorToString(BYTE color);
    static std::string FlagKindToString(BYTE kind);
    // "%g" of the value; "-" and the "%g" of the magnitude below -0.0001; "0" for exactly 0;
    // two minus signs for any other value within 0.0001 of 0.
    static std::string PointsToString(double points);
    // The long (shortForm 0) or short text of a competitor status.
    static std::string StatusToString(BYTE status, BYTE shortForm);
    // The local time of the program's clock: the short date of the program's language and "%H:%M:%S"
    // (at most 127 characters).
    // The locale is taken for this call only; the process locale stays as it is.
    static std::string CurrentTimeToString();

private:
    CKXGrowBuffer m_cells{kGrowthStep};
    DWORD m_rowId;
    DWORD m_groupId = 0;
    WORD m_mark = kNoMark;
};
