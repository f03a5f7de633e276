#include "console/importexport/model/ImportCompetitor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "client/RMComm.h"
#include "common/Crc16.h"
#include "common/SpreadsheetText.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/Subjects.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

const char* const kKeys[kImportKeyCount] = {
    "No",           "Class",        "FirstName",    "LastName",     "CarRegistration", "DriverRegistration",
    "Transponder1", "Transponder2", "Transponder3", "Transponder4", "Transponder5",    "Transponder6",
    "Additional1",  "Additional2",  "Additional3",  "Additional4",  "Additional5",     "Additional6",
    "Additional7",  "Additional8",  "Driver1",      "Driver2",      "Driver3",         "Driver4",
    "Driver5",      "Driver6"};

constexpr char kNoChar = ' ';

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The decimal digits of a cell without leading zeros; compared by length first, so numbers of any
// length order correctly without overflowing.
std::string DigitsOf(const std::string& cell) {
    std::string digits;
    for (char c : cell)
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
            digits += c;
    return digits;
}

int CompareNumbers(const std::string& a, const std::string& b) {
    std::string da = DigitsOf(a), db = DigitsOf(b);
    if (da.size() != db.size())
        return da.size() < db.size() ? -1 : 1;
    return da.compare(db) < 0 ? -1 : (da == db ? 0 : 1);
}

std::string FirstLine(const std::string& text) {
    size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string TrimSpaces(const std::string& text) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const char* ImportColumnKey(int index) {
    return index >= 0 && index < kImportKeyCount ? kKeys[index] : "";
}

const SImportCellChange* CImportRow::GetChange(int index) const {
    for (const SImportCellChange& change : m_changes)
        if (change.cell == index)
            return &change;
    return nullptr;
}

std::string CImportRow::GetCell(int index) const {
    if (index < 0 || index >= static_cast<int>(m_cells.size()))
        return {};
    return m_cells[static_cast<size_t>(index)];
}

// Hears the server's broadcasts of the target's competitors, as the mirror applies them, for the
// job; leaves the target when the job says so or when the target goes.
class CImportAnswerWatch : public CCompetitorsObserver {
public:
    explicit CImportAnswerWatch(CImportCompetitor& job) : m_job(job) {}
    ~CImportAnswerWatch() override { Stop(); }

    void Watch(CCompetitorsSubject* subject) {
        if (subject == m_subject)
            return;
        Stop();
        m_subject = subject;
        Attach(subject);
    }
    void Stop() {
        if (m_subject != nullptr)
            Detach(m_subject);
        m_subject = nullptr;
    }
    bool IsWatching() const { return m_subject != nullptr; }
    bool Watches(const CCompetitorsSubject* subject) const {
        return subject != nullptr && subject == m_subject;
    }

    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override {
        if (kind != ENotifyKind::Add && kind != ENotifyKind::Modify)
            return;
        const CCompetitorContainer* container = nullptr;
        if (const auto* event = dynamic_cast<const CBaseEvent*>(subject))
            container = event->GetCompetitorContainer();
        else if (const auto* run = dynamic_cast<const CBaseRun*>(subject))
            container = run->GetCompetitorContainer();
        if (container != nullptr)
            m_job.OnAnswer(kind == ENotifyKind::Add, container->GetChangedCompetitors());
    }
    void OnSubjectRemoved(CCompetitorsSubject* subject) override {
        if (subject != m_subject)
            return;
        m_subject = nullptr;
        m_job.OnTargetGone();
    }

private:
    CImportCompetitor& m_job;
    CCompetitorsSubject* m_subject = nullptr;
};

CImportCompetitor::CImportCompetitor()
    : m_watch(std::make_unique<CImportAnswerWatch>(*this)), m_random(std::random_device{}()) {}

CImportCompetitor::~CImportCompetitor() = default;

void CImportCompetitor::ClearAll() {
    // Given back, not only emptied: a large file's rows are most of the console's memory.
    std::vector<std::unique_ptr<CImportRow>>().swap(m_rows);
    std::set<std::string>().swap(m_used);
    m_utf8 = false;
    m_fileCells = -1;
}

int CImportCompetitor::ImportFromFile(const std::string& path) {
    ClearAll();
    m_lastError.clear();
    std::string text;
    m_tooManyColumns = false;
    try {
        // Only a regular file, opened without waiting: a device or pipe would never end (or never
        // answer) and has no size to bound.
        switch (platform::ReadRegularFile(path, kMaxFileSize, text)) {
            case platform::ReadFileResult::kRead:
                break;
            case platform::ReadFileResult::kCannotOpen:
            case platform::ReadFileResult::kNotRegularFile:
                m_lastError = "lgMsgGenaral_Unable_to_Open_File";
                return 0;
            case platform::ReadFileResult::kTooLarge:
                m_lastError = "lgMsgGeneral_Import_File_Too_Large";
                return 0;
            case platform::ReadFileResult::kCannotRead:
                m_lastError = "lgMsgGeneral_Error_Importing_File";
                return 0;
        }
        if (text.empty())
            return 0;
        // What follows a NUL byte is not text.
        size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        // The cells of a UTF-8 file are read as bytes first (separators and quotes are ASCII in
        // both) and turned into code page text one by one.
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        const bool marked = text.starts_with(kByteOrderMark);
        if (marked)
            text.erase(0, kByteOrderMark.size());
        m_utf8 = CCodePageText::IsUTF8(text) &&
                 (marked || std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }));
        if (marked && text.empty())
            return 0;
        text += '\r';

        char separator = GetSeparator(text);
        char quote = GetQuote(text, separator);
        if (separator == kNoChar) {
            m_lastError = "lgMsgGenaral_Invalid_File_Format";
            return 0;
        }
        size_t start = 0;
        while (start < text.size()) {
            // A line break inside a quoted field belongs to the field, as spreadsheets write it.
            size_t end = quote == '\'' ? text.find('\n', start) : RecordEnd(text, start, separator);
            std::string line;
            if (end == std::string::npos || end >= text.size()) {
                // The final part loses the CR appended above.
                end = text.size();
                line = text.substr(start, end - start - 1);
            } else {
                line = text.substr(start, end - start);
            }
            CreateOneImportRow(std::move(line), quote, separator);
            if (m_tooManyColumns) {
                ClearAll();
                m_lastError = "lgMsgGeneral_Error_Importing_File";
                return 0;
            }
            start = end + 1;
        }
    } catch (...) {
        // A half-read file is never offered for import.
        ClearAll();
        m_lastError = "lgMsgGeneral_Error_Importing_File";
        return 0;
    }
    // The first row read, which a sort may move.
    m_fileCells = m_rows.empty() ? -1 : m_rows.front()->GetCellCount();
    AnalyzeColumns();
    return 1;
}

char CImportCompetitor::GetSeparator(const std::string& text) {
    std::string line = FirstLine(text);
    char answer = kNoChar;
    long best = 0;
    for (char candidate : {'\t', ',', '/', ';', '\\'}) {
        long count = std::count(line.begin(), line.end(), candidate);
        if (count > best) {
            best = count;
            answer = candidate;
        }
    }
    return answer;
}

char CImportCompetitor::GetQuote(const std::string& text, char separator) {
    std::string line = FirstLine(text);
    long single = std::count(line.begin(), line.end(), '\'');
    long dbl = std::count(line.begin(), line.end(), '"');
    long separators = std::count(line.begin(), line.end(), separator);
    if (single > dbl && single > separators)
        return '\'';
    if (dbl > single && dbl > separators)
        return '"';
    return kNoChar;
}

namespace {

// A field as spreadsheets quote it: one whose first character (after blanks) is a double quote
// runs to the next quote that is not doubled, and holds separators and line breaks; a doubled
// quote inside stands for one. What follows the closing quote up to the separator is taken as it
// is; a quote that never closes is taken as a character. Every other field runs to the separator
// and keeps its quotes. `at` is where the field starts; the field's text (the quotes resolved, a
// line break or tab inside one blank) goes to `cell` when given, and the answer is where the field
// ends (at its separator, at the record's LF or at the end of the text). At most one field of a
// text leaves its quote open: every quote after it is doubled, so a later field's quote closes at
// the end of its run of quotes, and a file is read in time linear in its size.
size_t ReadField(const std::string& text, size_t at, char separator, std::string* cell) {
    size_t open = at;
    while (open < text.size() && text[open] == ' ')
        ++open;
    if (open < text.size() && text[open] == '"') {
        std::string inside;
        size_t i = open + 1;
        bool closed = false;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    if (cell != nullptr)
                        inside += '"';
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                continue;  // the LF makes the one blank
            }
            if (cell != nullptr)
                inside += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
            ++i;
        }
        if (closed) {
            size_t end = i;
            while (end < text.size() && text[end] != separator && text[end] != '\n')
                ++end;
            if (cell != nullptr)
                *cell = inside + text.substr(i, end - i);
            return end;
        }
    }
    size_t end = at;
    while (end < text.size() && text[end] != separator && text[end] != '\n')
        ++end;
    if (cell != nullptr)
        *cell = text.substr(at, end - at);
    return end;
}

}  // namespace

size_t CImportCompetitor::RecordEnd(const std::string& text, size_t start, char separator) {
    size_t at = start;
    for (;;) {
        const size_t end = ReadField(text, at, separator, nullptr);
        if (end >= text.size() || text[end] == '\n')
            return end;
        at = end + 1;
    }
}

std::string CImportCompetitor::RemoveQuotes(const std::string& cell, char quote) {
    std::string text = cell;
    if (quote != kNoChar)
        text.erase(std::remove(text.begin(), text.end(), quote), text.end());
    // The apostrophe an export puts before a formula-like text is a spreadsheet's text mark, not
    // part of the name; the blanks it kept inside are outer blanks again.
    return TrimSpaces(FromSpreadsheetField(TrimSpaces(text)));
}

void CImportCompetitor::CreateOneImportRow(std::string line, char quote, char separator) {
    while (line.size() >= 2 && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    if (line.empty())
        return;
    auto row = std::make_unique<CImportRow>();
    // False when the line has too many cells.
    auto add = [&](std::string cell) {
        if (row->GetCellCount() >= kMaxColumns) {
            m_tooManyColumns = true;
            return false;
        }
        if (m_utf8) {
            std::u32string read = CCodePageText::DecodeUTF8(cell);
            SCodePageText fitted = CCodePageText::Fit(read);
            cell = std::move(fitted.stored);
            if (!fitted.IsExact())
                row->m_changes.push_back({row->GetCellCount(), std::move(read), std::move(fitted.letters)});
        }
        row->AddCell(cell);
        return true;
    };
    if (quote == '\'') {
        // Quoted with apostrophes: each one switches the quoted state and is taken off.
        bool quoted = false;
        size_t start = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || (line[i] == separator && !quoted)) {
                if (i == line.size() && start == i && i > 0 && line[i - 1] == separator) {
                    row->m_endsWithSeparator = true;
                    break;
                }
                if (!add(RemoveQuotes(line.substr(start, i - start), quote)))
                    return;
                start = i + 1;
                quoted = false;
            } else if (line[i] == quote) {
                quoted = !quoted;
            }
        }
    } else {
        // Double quotes as spreadsheets write them, whether the first line has them or not.
        size_t at = 0;
        for (;;) {
            std::string cell;
            const size_t end = ReadField(line, at, separator, &cell);
            if (!add(RemoveQuotes(cell, kNoChar)))
                return;
            // A separator that ends the line starts no further cell.
            if (end >= line.size())
                break;
            if (end + 1 >= line.size()) {
                row->m_endsWithSeparator = true;
                break;
            }
            at = end + 1;
        }
    }
    bool allEmpty = std::all_of(row->m_cells.begin(), row->m_cells.end(),
                                [](const std::string& cell) { return cell.empty(); });
    if (!allEmpty)
        AddImportRow(std::move(row));
}

void CImportCompetitor::AddImportRow(std::unique_ptr<CImportRow> row) {
    // A row's cells grew one by one; hundreds of thousands of rows should not keep the spare room.
    row->m_cells.shrink_to_fit();
    row->m_changes.shrink_to_fit();
    row->m_serial = m_nextSerial++;
    m_rows.push_back(std::move(row));
}

void CImportCompetitor::AnalyzeColumns() {
    QRV_TRY {
        if (m_rows.empty())
            return;
        m_bindings.clear();
        const CImportRow& first = *m_rows.front();
        bool allKeys = true;
        for (int i = 0; i < first.GetCellCount(); ++i) {
            const std::string cell = first.GetCell(i);
            int key = 0;
            while (key < kImportKeyCount && !EqualsNoCase(cell, kKeys[key]))
                ++key;
            if (key < kImportKeyCount)
                BindColumnToImportColumn(kKeys[key], i);
            else
                allKeys = false;
        }
        if (allKeys) {
            m_headerLine = 1;
            m_columnsKnown = 1;
        }
    }
    QRV_CATCH("CImportCompetitor::AnalyzeColumns()")
}

int CImportCompetitor::ImportFromGroupRunMerge(DWORD id) {
    QRV_TRY {
        ClearAll();
        for (CBaseCompetitor* competitor = m_client->CompetitorGetHead(id); competitor != nullptr;
             competitor = m_client->CompetitorGetNext(id)) {
            if ((competitor->GetFlags() & 0x01) != 0 || competitor->GetLastName() == "ClassCompetitor")
                continue;
            AddCompetitor(*competitor);
        }
        for (int key = 0; key < kImportKeyCount; ++key)
            BindColumnToImportColumn(kKeys[key], key);
        m_columnsKnown = 1;
        return 1;
    }
    QRV_CATCH("CImportCompetitor::ImportFromGroupRunMerge()")
}

void CImportCompetitor::AddCompetitor(const CBaseCompetitor& competitor) {
    QRV_TRY {
        auto row = std::make_unique<CImportRow>();
        row->AddCell(competitor.GetNumber());
        row->AddCell(competitor.GetClass());
        row->AddCell(competitor.GetFirstName());
        row->AddCell(competitor.GetLastName());
        row->AddCell(competitor.GetCarRegistration());
        row->AddCell(competitor.GetDriverRegistration());
        const int transponders = competitor.GetTransponderCount();
        for (int i = 0; i < 6; ++i)
            row->AddCell(i < transponders
                             ? TransponderToString(competitor.GetTransponder(i, true) & kTransponderMask)
                             : std::string());
        for (int i = 0; i < 8; ++i)
            row->AddCell(competitor.GetAdditionalField(i));
        for (int i = 0; i < 6; ++i)
            row->AddCell(i < transponders ? competitor.GetDriverName(competitor.GetTransponder(i, true))
                                          : std::string());
        AddImportRow(std::move(row));
    }
    QRV_CATCH("CImportCompetitor::AddCompetitor()")
}

int CImportCompetitor::GetImportColumn(const std::string& key) const {
    auto found = m_bindings.find(key);
    return found == m_bindings.end() ? -1 : found->second;
}

void CImportCompetitor::SortRowsOn(const std::string& key, int ascending) {
    QRV_TRY {
        auto found = m_bindings.find(key);
        if (found == m_bindings.end())
            return;
        const int column = found->second;
        const bool numeric = key == "No";
        auto first = m_rows.begin();
        if (m_headerLine != 0 && m_rows.size() >= 2)
            ++first;
        std::stable_sort(first, m_rows.end(),
                         [&](const std::unique_ptr<CImportRow>& a, const std::unique_ptr<CImportRow>& b) {
                             std::string ca = a->GetCell(column), cb = b->GetCell(column);
                             int order = numeric ? CompareNumbers(ca, cb) : CompareNoCase(ca, cb);
                             if (order == 0)
                                 return ascending != 0 && a->m_serial < b->m_serial;
                             return ascending != 0 ? order < 0 : order > 0;
                         });
    }
    QRV_CATCH("CImportCompetitor::SortRowsOn()")
}

bool CImportCompetitor::HasOtherCellCount(int row) const {
    if (row < 0 || row >= GetRowCount() || m_fileCells < 0)
        return false;
    const CImportRow& one = *m_rows[static_cast<size_t>(row)];
    return one.GetCellCount() != m_fileCells &&
           !(one.m_endsWithSeparator && one.GetCellCount() + 1 == m_fileCells);
}

bool CImportCompetitor::IsRegistrationAsNumber(const std::string& cell) {
    // A digit, further digits after a decimal point or comma, "E" and a signed exponent: the
    // form spreadsheets give a number too large or small for its column. A registration that
    // people type has no sign in it.
    const std::string text = TrimSpaces(cell);
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (!digits())
        return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        if (!digits())
            return false;
    }
    if (i + 1 >= text.size() || (text[i] != 'E' && text[i] != 'e') ||
        (text[i + 1] != '+' && text[i + 1] != '-'))
        return false;
    i += 2;
    return digits() && i == text.size();
}

bool CImportCompetitor::HasRegistrationAsNumber(int row) const {
    if (row < 0 || row >= GetRowCount() || (row == 0 && m_headerLine != 0))
        return false;
    return IsRegistrationAsNumber(Cell(*m_rows[static_cast<size_t>(row)], "CarRegistration"));
}

namespace {

// The number a spreadsheet reads `text` as when it holds only digits and at most one exponent
// ("59256e43"); a value too large becomes the largest, as the spreadsheet shows it.
std::optional<double> ReadAsNumber(const std::string& text) {
    size_t exponent = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'e' || c == 'E') {
            if (exponent != 0 || i == 0 || i + 1 == text.size())
                return std::nullopt;
            exponent = i;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    if (text.empty())
        return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isinf(value) ? std::numeric_limits<double>::max() : value;
}

}  // namespace

CBaseCompetitor* CImportCompetitor::FindRegistrationNumber(const std::string& cell) const {
    std::string text = TrimSpaces(cell);
    std::replace(text.begin(), text.end(), ',', '.');
    const double shown = std::strtod(text.c_str(), nullptr);
    // The digits the spreadsheet kept: a registration matches when the number shown is it rounded
    // to them, within half of one in the last of them ("815" is "0815", never "816"; "5.9256E+47"
    // is "59256e43").
    const size_t mark = text.find_first_of("eE");
    int kept = 0;
    for (size_t i = 0; i < mark; ++i)
        kept += text[i] >= '0' && text[i] <= '9' ? 1 : 0;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(shown))) - (kept - 1));
    CBaseCompetitor* found = nullptr;
    for (CBaseCompetitor* c = m_client->CompetitorGetHead(m_target); c != nullptr;
         c = m_client->CompetitorGetNext(m_target)) {
        const std::optional<double> value = ReadAsNumber(c->GetCarRegistration());
        if (!value || std::fabs(*value - std::fabs(shown)) > unit / 2)
            continue;
        if (found != nullptr)
            return nullptr;  // more than one: none is the row's for certain
        found = c;
    }
    return found;
}

CBaseCompetitor* CImportCompetitor::FindLostZeros(const std::string& car) const {
    const auto digitsOnly = [](const std::string& text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digitsOnly(car) || car[0] == '0' || m_client->CompetitorFind(m_target, car) != nullptr)
        return nullptr;
    CBaseCompetitor* found = nullptr;
    for (CBaseCompetitor* c = m_client->CompetitorGetHead(m_target); c != nullptr;
         c = m_client->CompetitorGetNext(m_target)) {
        const std::string& registration = c->GetCarRegistration();
        const size_t first = registration.find_first_not_of('0');
        if (first == 0 || first == std::string::npos || !digitsOnly(registration) ||
            registration.compare(first, std::string::npos, car) != 0)
            continue;
        if (found != nullptr)
            return nullptr;  // "0815" and "00815": none is the row's for certain
        found = c;
    }
    return found;
}

CImportRow* CImportCompetitor::FindRegistration(const std::string& text) const {
    for (const auto& row : m_rows)
        if (row->GetRegistration() == text)
            return row.get();
    return nullptr;
}

std::string CImportCompetitor::Cell(const CImportRow& row, const char* key) const {
    return row.GetCell(GetImportColumn(key));
}

bool CImportCompetitor::IsTargetThere() const {
    QRV_TRY {
        if (m_client == nullptr)
            return false;
        // A deleted group or run stays in the mirror with its deleted flag until the server forgets
        // it; competitors sent to it would never show.
        if ((m_target & kDatabase) != 0) {
            const Cevent* event = m_client->EventFind(m_target);
            return event != nullptr && !event->IsDeleted();
        }
        const CRun* run = m_client->RunFind(m_target);
        if (run == nullptr || run->IsDeleted())
            return false;
        const Cevent* group = m_client->EventFind(run->GetEventID());
        return group == nullptr || !group->IsDeleted();
    }
    QRV_CATCH("CImportCompetitor::IsTargetThere()")
}

int CImportCompetitor::ImportNow() {
    QRV_TRY {
        m_lastError.clear();
        if (m_bindings.empty())
            return 0;
        if (!IsTargetThere()) {
            m_lastError = kTargetRemoved;
            return 0;
        }
        // Every car registration this import gives or reads, so that a generated one is unique
        // among them as well as in the target.
        m_used.clear();
        size_t begin = m_headerLine != 0 && !m_rows.empty() ? 1 : 0;
        for (size_t i = begin; i < m_rows.size(); ++i)
            if (m_rows[i]->GetImport() != 0) {
                std::string car = TrimSpaces(Cell(*m_rows[i], "CarRegistration"));
                if (!car.empty())
                    m_used.insert(car);
            }
        bool targetReported = false;
        const int addsBefore = m_sentAdds;
        bool sent = false;
        for (size_t i = begin; i < m_rows.size(); ++i)
            if (m_rows[i]->GetImport() != 0)
                sent = ImportRow(*m_rows[i], targetReported) || sent;
        m_client->Synchronize();
        if (sent) {
            // The mark goes after the rows: once its answer is back, every row has its answer.
            CCompetitorsSubject* subject = nullptr;
            if ((m_target & kDatabase) != 0)
                subject = m_client->EventFind(m_target);
            else
                subject = m_client->RunFind(m_target);
            if (subject != nullptr) {
                // An earlier import's answers still to come reach this watch only when it stays on
                // the same target.
                if (!m_watch->Watches(subject))
                    m_earlierAddAnswers = 0;
                else if (m_phase == EAnswerPhase::kAddAnswer)
                    m_earlierAddAnswers += 2;
                else if (m_phase == EAnswerPhase::kMark)
                    m_earlierAddAnswers += 1;
                m_watch->Watch(subject);
                m_phase = m_sentAdds != addsBefore ? EAnswerPhase::kAddAnswer : EAnswerPhase::kMark;
                m_client->CompetitorAskAnswer(m_target);
            } else {
                OnTargetGone();
            }
        }
        TellAnswer();
        return 1;
    }
    QRV_CATCH("CImportCompetitor::ImportNow()")
}

std::string CImportCompetitor::NewRegistration(const std::string& number, const std::string& className) {
    static const CCrc16 crc16;
    const WORD crc = crc16.CalculateString((number + className).c_str());
    const DWORD m = crc != 0 ? crc : 1;
    DWORD r = static_cast<DWORD>((static_cast<unsigned long long>(m_random() & 0x7FFF) * m) % 65536);
    for (int attempt = 0;; ++attempt) {
        char text[32];
        std::snprintf(text, sizeof text, "%x%x", static_cast<unsigned>(crc), static_cast<unsigned>(r));
        std::string registration = text;
        if (m_used.count(registration) == 0 && m_client->CompetitorFind(m_target, registration) == nullptr)
            return registration;
        // A multiplier with many factors of two leaves few values; later tries draw freely, and
        // very crowded prefixes widen the random part.
        r = attempt < 256 ? static_cast<DWORD>(m_random() & 0xFFFF) : static_cast<DWORD>(m_random());
    }
}

bool CImportCompetitor::ImportRow(CImportRow& row, bool& targetReported) {
    std::string car = TrimSpaces(Cell(row, "CarRegistration"));
    std::string driver = TrimSpaces(Cell(row, "DriverRegistration"));
    const std::string number = Cell(row, "No");
    const std::string className = Cell(row, "Class");

    const std::string first = Cell(row, "Transponder1");
    bool shared = true;
    for (int i = 1; i <= 6; ++i) {
        std::string cell = Cell(row, ("Transponder" + std::to_string(i)).c_str());
        if (cell.empty() || cell != first)
            shared = false;
    }
    DWORD slots[6] = {};
    DWORD sharedNumber = 0;
    std::map<DWORD, std::string> drivers;
    for (int i = 1; i <= 6; ++i) {
        std::string t = Upper(Cell(row, ("Transponder" + std::to_string(i)).c_str()));
        if (t.empty())
            continue;
        DWORD value = 0;
        if (CBaseTxTranslation* translation = m_client->TxTranslationFind(t))
            value = translation->GetTransponder();
        else
            value = StringToTransponder(t);
        // The converter keeps 29 bits, so an explicit -1 is caught by its text.
        if (t == "-1" || value == static_cast<DWORD>(-1) || value == 0)
            continue;
        if (shared) {
            sharedNumber = value;
            value |= static_cast<DWORD>(i) << 29;
        }
        slots[i - 1] = value;
        std::string name = Cell(row, ("Driver" + std::to_string(i)).c_str());
        if (!name.empty())
            drivers[value] = name;
    }

    CBaseCompetitor* existing = nullptr;
    // A competitor that holds the very text (an earlier import of the same file) is the row's.
    const bool asNumber = IsRegistrationAsNumber(car) && m_client->CompetitorFind(m_target, car) == nullptr;
    if (asNumber) {
        existing = FindRegistrationNumber(car);
        car = existing != nullptr ? existing->GetCarRegistration() : std::string();
    } else if (CBaseCompetitor* zeros = FindLostZeros(car)) {
        existing = zeros;
        car = zeros->GetCarRegistration();
    }
    if (!car.empty()) {
        if (existing == nullptr)
            existing = m_client->CompetitorFind(m_target, car);
    } else {
        car = NewRegistration(number, className);
        m_used.insert(car);
        if (!className.empty() && !number.empty())
            for (CBaseCompetitor* c = m_client->CompetitorGetHead(m_target); c != nullptr;
                 c = m_client->CompetitorGetNext(m_target))
                if (c->GetClass() == className && c->GetNumber() == number) {
                    existing = c;
                    break;
                }
        // The registration the spreadsheet lost stays the competitor's.
        if (asNumber && existing != nullptr)
            car = existing->GetCarRegistration();
    }
    CModifyCompetitor* edit = nullptr;
    if (existing != nullptr)
        edit = m_client->CompetitorGetModify(m_target, existing->GetID());
    const bool modify = edit != nullptr;
    if (!modify) {
        edit = m_client->CompetitorGetNew(m_target);
        if (edit == nullptr) {
            // The target left the mirror under the import: nothing to add to.
            ++m_skipped;
            if (!targetReported) {
                targetReported = true;
                m_lastError = kTargetRemoved;
            }
            return false;
        }
    }
    if (driver.empty())
        driver = "D" + car;
    edit->SetNumber(number);
    edit->SetFirstName(Cell(row, "FirstName"));
    edit->SetLastName(Cell(row, "LastName"));
    edit->SetClass(className);
    for (int slot = 0; slot < 6; ++slot) {
        if (slots[slot] == 0)
            continue;
        edit->SetTransponder(slot, slots[slot]);
        auto name = drivers.find(slots[slot]);
        if (name != drivers.end())
            edit->SetDriverName(slots[slot], name->second);
    }
    if (shared && sharedNumber != 0)
        edit->SetTransponder(7, sharedNumber);
    for (int k = 0; k < 8; ++k)
        edit->SetAddData(k, Cell(row, ("Additional" + std::to_string(k + 1)).c_str()));
    edit->SetCarRegistration(car);
    edit->SetDriverRegistration(driver);
    row.SetRegistration(car);

    SImportAnswer answer;
    answer.add = !modify;
    answer.id = modify ? existing->GetID() : 0;
    answer.number = number;
    answer.firstName = edit->GetFirstName();
    answer.lastName = edit->GetLastName();
    answer.className = className;
    answer.car = car;
    answer.driver = driver;
    for (DWORD slot : slots)
        if (slot != 0) {
            answer.transponder = slot & kTransponderMask;
            break;
        }
    if (modify) {
        // Two rows of one competitor edit one copy: the competitor is modified once, as the later
        // row says.
        auto waiting = m_waitingModifies.find(answer.id);
        if (waiting != m_waitingModifies.end()) {
            m_answers[waiting->second] = answer;
            return true;
        }
        m_waitingModifies.emplace(answer.id, m_answers.size());
        ++m_sentModifies;
    } else {
        m_waitingAdds.emplace(car, m_answers.size());
        ++m_sentAdds;
    }
    m_answers.push_back(std::move(answer));
    return true;
}

namespace {

// The competitor is as the row sent it (the fields the import writes that the server keeps as sent).
bool IsAsSent(const SImportAnswer& sent, const CBaseCompetitor& competitor) {
    return competitor.GetCarRegistration() == sent.car && competitor.GetNumber() == sent.number &&
           competitor.GetFirstName() == sent.firstName && competitor.GetLastName() == sent.lastName &&
           competitor.GetClass() == sent.className && competitor.GetDriverRegistration() == sent.driver;
}

std::string NumberAndName(const CBaseCompetitor& competitor) {
    std::string name = competitor.GetFirstName();
    if (!name.empty() && !competitor.GetLastName().empty())
        name += ' ';
    name += competitor.GetLastName();
    if (name.empty())
        name = competitor.GetCarRegistration();
    return competitor.GetNumber().empty() ? name : "(" + competitor.GetNumber() + ") " + name;
}

}  // namespace

void CImportCompetitor::Confirm(SImportAnswer& answer) {
    answer.state = SImportAnswer::EState::kConfirmed;
    answer.reason = SImportAnswer::EReason::kNone;
    ++(answer.add ? m_added : m_modified);
}

void CImportCompetitor::OnAnswer(bool added, const std::vector<CBaseCompetitor*>& changed) {
    QRV_TRY {
        bool confirmed = false;
        bool ours = false;
        for (const CBaseCompetitor* competitor : changed) {
            if (!added) {
                auto waiting = m_waitingModifies.find(competitor->GetID());
                if (waiting != m_waitingModifies.end() && IsAsSent(m_answers[waiting->second], *competitor)) {
                    Confirm(m_answers[waiting->second]);
                    m_waitingModifies.erase(waiting);
                    confirmed = ours = true;
                    continue;
                }
            }
            // A new competitor comes back in the add, or in the modify when it took the place of
            // the unrelated competitor that held its transponder; one record confirms one row.
            auto [first, last] = m_waitingAdds.equal_range(competitor->GetCarRegistration());
            for (auto waiting = first; waiting != last; ++waiting) {
                SImportAnswer& answer = m_answers[waiting->second];
                if (!IsAsSent(answer, *competitor) || m_addedIds.count(competitor->GetID()) != 0)
                    continue;
                answer.id = competitor->GetID();
                m_addedIds.insert(answer.id);
                Confirm(answer);
                m_waitingAdds.erase(waiting);
                confirmed = ours = true;
                break;
            }
        }
        if (added && m_earlierAddAnswers > 0) {
            --m_earlierAddAnswers;
        } else if (added) {
            // The server's add of the rows lists those it took, or none; the mark's lists none.
            // Another add between them (an unrelated competitor made for a transponder a
            // modification gave up) lists some, never ours.
            if (m_phase == EAnswerPhase::kAddAnswer && (changed.empty() || ours)) {
                m_phase = EAnswerPhase::kMark;
            } else if (m_phase == EAnswerPhase::kMark && changed.empty()) {
                m_phase = EAnswerPhase::kIdle;
                m_watch->Stop();
                RefuseWaiting();
                confirmed = true;
            }
        }
        if (confirmed)
            TellAnswer();
    }
    QRV_CATCH("CImportCompetitor::OnAnswer()")
}

void CImportCompetitor::RefuseWaiting() {
    QRV_TRY {
        auto refuse = [&](SImportAnswer& answer) {
            answer.state = SImportAnswer::EState::kRefused;
            answer.reason = SImportAnswer::EReason::kNoReason;
            ++m_refused;
            if (answer.add) {
                // The server keeps a new competitor out of a run or group where another one holds
                // its first transponder.
                const DWORD holder = answer.transponder == 0 || m_target == kDatabase
                                         ? QRV_NO_ID
                                         : m_client->CompetitorFindOnTx(m_target, answer.transponder);
                if (const CBaseCompetitor* held =
                        holder == QRV_NO_ID ? nullptr : m_client->CompetitorFind(m_target, holder)) {
                    answer.reason = SImportAnswer::EReason::kTransponderHeld;
                    answer.holder = NumberAndName(*held);
                }
            } else if (m_client->CompetitorFind(m_target, answer.id) == nullptr) {
                answer.reason = SImportAnswer::EReason::kRemoved;
            }
        };
        for (const auto& [car, index] : m_waitingAdds)
            refuse(m_answers[index]);
        for (const auto& [id, index] : m_waitingModifies)
            refuse(m_answers[index]);
        m_waitingAdds.clear();
        m_waitingModifies.clear();
    }
    QRV_CATCH("CImportCompetitor::RefuseWaiting()")
}

void CImportCompetitor::OnTargetGone() {
    QRV_TRY {
        m_phase = EAnswerPhase::kIdle;
        m_earlierAddAnswers = 0;
        const bool any = !m_waitingAdds.empty() || !m_waitingModifies.empty();
        auto gone = [&](SImportAnswer& answer) {
            answer.state = SImportAnswer::EState::kRefused;
            answer.reason = SImportAnswer::EReason::kTargetGone;
            ++m_refused;
        };
        for (const auto& [car, index] : m_waitingAdds)
            gone(m_answers[index]);
        for (const auto& [id, index] : m_waitingModifies)
            gone(m_answers[index]);
        m_waitingAdds.clear();
        m_waitingModifies.clear();
        if (any)
            TellAnswer();
    }
    QRV_CATCH("CImportCompetitor::OnTargetGone()")
}

void CImportCompetitor::TellAnswer() {
    if (m_answerCallback)
        m_answerCallback();
}
