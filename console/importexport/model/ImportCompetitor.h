// The competitor import job: reads competitors from a delimited text file, the competitor
// database or an event, group or run of the mirror into rows of code page texts, binds the 26 column keys to
// source columns, and turns the marked rows into new or modified competitors of the target, sent
// with one synchronisation. Display-free: a failure leaves the language key of its message in
// GetLastError for the wizard to show.
//
// A file that is well-formed UTF-8 (with or without a byte order mark) is read as UTF-8, what
// most programs write; every other file as code page 1252. A cell of a UTF-8 file with letters
// the code page cannot hold keeps the nearest letters (CCodePageText) and, as its row's change,
// the file's text and the letters that changed, so that the wizard can show them before import.
//
// What the server made of the rows sent is read from its broadcasts, which the mirror applies:
// a row counts as added or modified once the target's competitor comes back as the row made it;
// an answer mark sent after the rows (CRMComm::CompetitorAskAnswer) tells when the server has
// dealt with every row, so a row not back by then was refused, with the reason the mirror shows
// (its transponder held by another competitor of the target, its competitor removed meanwhile).
//
// Fields are read as spreadsheets write them, whatever the first line holds: a field that starts
// with a double quote may hold separators and line breaks, and a doubled quote inside stands for
// one (a first line quoted with apostrophes keeps the older reading, every apostrophe a quote).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/CodePageText.h"
#include "platform/Types.h"

class CRMComm;
class CBaseCompetitor;
class CImportAnswerWatch;

// The column keys, in the order of the competitor fields (and of the columns mirror rows have).
inline constexpr int kImportKeyCount = 26;
const char* ImportColumnKey(int index);

// A cell whose text in the file held letters the code page cannot store.
struct SImportCellChange {
    int cell = 0;
    std::u32string text;
    std::vector<SUnstorableLetter> letters;
};

// One row sent by ImportNow and what the server made of it.
struct SImportAnswer {
    enum class EState { kWaiting, kConfirmed, kRefused };
    enum class EReason {
        kNone,
        kTransponderHeld,  // another competitor of the target holds its transponder (`holder`)
        kRemoved,          // the competitor it modified was removed meanwhile
        kTargetGone,       // the group or run left the mirror before the answer (removed, or the link lost)
        kNoReason,         // the server took it without a reason the mirror shows
    };
    bool add = true;  // a new competitor; else a modification of competitor `id`
    DWORD id = 0;
    std::string number, firstName, lastName, className, car, driver;
    DWORD transponder = 0;  // the first transponder the row gave (29 bits), 0 for none
    EState state = EState::kWaiting;
    EReason reason = EReason::kNone;
    std::string holder;  // kTransponderHeld: the holder's number and name
};

class CImportRow {
public:
    std::string GetCell(int index) const;
    // The change of cell `index`, null when the cell holds the file's text as it was.
    const SImportCellChange* GetChange(int index) const;
    bool HasChanges() const { return !m_changes.empty(); }
    void AddCell(const std::string& text) { m_cells.push_back(text); }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    void SetRegistration(const std::string& text) { m_registration = text; }
    const std::string& GetRegistration() const { return m_registration; }
    void SetImport(int import) { m_import = import; }
    int GetImport() const { return m_import; }
    // Creation order, which keeps an ascending sort's equal rows in their first order.
    unsigned long GetSerial() const { return m_serial; }

private:
    friend class CImportCompetitor;
    std::vector<std::string> m_cells;
    std::vector<SImportCellChange> m_changes;
    int m_import = 1;
    // The line ended with a separator, which starts no empty last cell.
    bool m_endsWithSeparator = false;
    std::string m_registration;
    unsigned long m_serial = 0;
};

class CImportCompetitor {
public:
    static constexpr DWORD kDatabase = 0x80000000;
    // Larger files are refused before anything is read: the whole file is held in memory.
    static constexpr std::uintmax_t kMaxFileSize = 64ull * 1024 * 1024;
    // A line with more cells than this is no competitor line: the read fails before the format
    // page lists every cell of the first row in each of its choices.
    static constexpr int kMaxColumns = 1000;
    // The message of an import whose group or run was removed (by another console, or in another
    // window) since the wizard opened.
    static constexpr const char* kTargetRemoved = "lgMsgGeneral_Import_Target_Removed";

    CImportCompetitor();
    ~CImportCompetitor();
    CImportCompetitor(const CImportCompetitor&) = delete;
    CImportCompetitor& operator=(const CImportCompetitor&) = delete;

    void Initialize(CRMComm* client) { m_client = client; }
    void SetTarget(DWORD target) { m_target = target; }
    DWORD GetTarget() const { return m_target; }
    void SetSource(BYTE source) { m_source = source; }
    BYTE GetSource() const { return m_source; }
    void SetHeaderLine(int flag) { m_headerLine = flag; }
    int GetHeaderLine() const { return m_headerLine; }
    void SetColumnsKnown(int flag) { m_columnsKnown = flag; }
    int GetColumnsKnown() const { return m_columnsKnown; }
    // The last file read was UTF-8 (not code page 1252).
    bool IsUTF8File() const { return m_utf8; }
    // Rows the server confirmed as new competitors and as modified ones.
    int GetAddedCount() const { return m_added; }
    int GetModifiedCount() const { return m_modified; }
    // Rows ImportNow sent as new competitors and as modifications.
    int GetSentAddCount() const { return m_sentAdds; }
    int GetSentModifyCount() const { return m_sentModifies; }
    // Rows the server refused, and rows whose answer is still to come.
    int GetRefusedCount() const { return m_refused; }
    int GetWaitingCount() const { return m_sentAdds + m_sentModifies - m_added - m_modified - m_refused; }
    // Every row sent, in the order sent, with what became of it.
    const std::vector<SImportAnswer>& GetAnswers() const { return m_answers; }
    // Called after every change of the counts above (on the thread that runs the client).
    void SetAnswerCallback(std::function<void()> callback) { m_answerCallback = std::move(callback); }
    // Rows passed over because the target left the mirror during the import.
    int GetSkippedCount() const { return m_skipped; }
    // The language key of the last failure's message, empty when the last operation succeeded.
    const std::string& GetLastError() const { return m_lastError; }
    // Generated registrations come from this generator; tests fix it.
    void SeedGenerator(unsigned seed) { m_random.seed(seed); }

    void ClearAll();
    int ImportFromFile(const std::string& path);
    int ImportFromDatabase() { return ImportFromGroupRunMerge(kDatabase); }
    int ImportFromGroupRunMerge(DWORD id);
    void AnalyzeColumns();
    void AddCompetitor(const CBaseCompetitor& competitor);
    void AddImportRow(std::unique_ptr<CImportRow> row);
    void CreateOneImportRow(std::string line, char quote, char separator);
    static char GetSeparator(const std::string& text);
    static char GetQuote(const std::string& text, char separator);
    // Where the record that starts at `start` ends: at the first LF outside a field quoted as
    // spreadsheets quote (CreateOneImportRow), or at the end of the text.
    static size_t RecordEnd(const std::string& text, size_t start, char separator);
    // The cell without its quote characters and outer blanks, and without the apostrophe that
    // marks a formula-like text as text (SpreadsheetField).
    static std::string RemoveQuotes(const std::string& cell, char quote);

    void BindColumnToImportColumn(const std::string& key, int column) { m_bindings[key] = column; }
    int GetImportColumn(const std::string& key) const;
    void SortRowsOn(const std::string& key, int ascending);
    CImportRow* FindRegistration(const std::string& text) const;
    // 0 without bindings, and with the message kTargetRemoved (nothing sent) when the target is
    // no longer there or marked deleted.
    int ImportNow();
    // The target is in the mirror and not deleted (a run: nor its group).
    bool IsTargetThere() const;

    // Row `row` has another number of cells than the file's first row: a file whose quotes or
    // line breaks the reader took otherwise than the program that wrote it. A row one cell short
    // whose line ended with a separator has its empty last cell (a spreadsheet writes it so).
    // Rows of the mirror never.
    bool HasOtherCellCount(int row) const;
    int GetFileCellCount() const { return m_fileCells; }
    // A car registration as a spreadsheet writes back the number it read it as, in its exponent
    // form ("5.9256E+47" for 59256e43): the registration itself is lost. The import matches such a
    // row to the target's competitor that holds that very text (an earlier import of the file),
    // else to the only one whose registration reads as that number, else by class and number as a
    // row without registration; a competitor found keeps its registration.
    static bool IsRegistrationAsNumber(const std::string& cell);
    bool HasRegistrationAsNumber(int row) const;

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CImportRow* GetRow(int index) const { return m_rows.at(static_cast<size_t>(index)).get(); }

private:
    std::string Cell(const CImportRow& row, const char* key) const;
    std::string NewRegistration(const std::string& number, const std::string& className);
    CBaseCompetitor* FindRegistrationNumber(const std::string& cell) const;
    // The one competitor of the target whose registration is `car` (all digits) behind leading
    // zeros that a spreadsheet dropped ("0815" read back as 815), when no competitor holds `car`
    // itself; none when none or several do.
    CBaseCompetitor* FindLostZeros(const std::string& car) const;
    // True when it queued the row's competitor.
    bool ImportRow(CImportRow& row, bool& targetReported);
    friend class CImportAnswerWatch;
    // The target's competitors changed as the server told (a broadcast applied to the mirror).
    void OnAnswer(bool added, const std::vector<CBaseCompetitor*>& changed);
    // The target left the mirror: what waits gets no answer.
    void OnTargetGone();
    // Every row still waiting was refused; its reason from the mirror.
    void RefuseWaiting();
    void Confirm(SImportAnswer& answer);
    void TellAnswer();

    CRMComm* m_client = nullptr;
    DWORD m_target = 0;
    BYTE m_source = 0;
    int m_headerLine = 0;
    int m_columnsKnown = 0;
    int m_added = 0;
    int m_modified = 0;
    int m_skipped = 0;
    int m_sentAdds = 0;
    int m_sentModifies = 0;
    int m_refused = 0;
    std::vector<SImportAnswer> m_answers;
    // The rows waiting for their answer: new ones by car registration, modifications by id.
    std::multimap<std::string, size_t> m_waitingAdds;
    std::map<DWORD, size_t> m_waitingModifies;
    std::set<DWORD> m_addedIds;  // the competitors that confirmed a new row
    // Where the answers stand: the server's answer to the rows added first (when some were), then
    // the answer mark.
    enum class EAnswerPhase { kIdle, kAddAnswer, kMark };
    EAnswerPhase m_phase = EAnswerPhase::kIdle;
    // Adds the server still owes an earlier import (its rows' add, its mark) when another began:
    // their answers come first and must not end the later import's phases.
    int m_earlierAddAnswers = 0;
    std::unique_ptr<CImportAnswerWatch> m_watch;
    std::function<void()> m_answerCallback;
    std::vector<std::unique_ptr<CImportRow>> m_rows;
    std::map<std::string, int> m_bindings;
    std::string m_lastError;
    bool m_tooManyColumns = false;  // a line of the file being read passed kMaxColumns
    bool m_utf8 = false;            // the file being read is UTF-8
    int m_fileCells = -1;           // the cells of the file's first row; -1: not from a file
    std::set<std::string> m_used;
    std::mt19937 m_random;
    unsigned long m_nextSerial = 0;
};
