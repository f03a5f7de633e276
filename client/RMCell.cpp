/*
 * Turns the typed values of a result view into display texts, with one cell class for each column
 * type. A value arrives either as wire bytes through MessageToCell and ReadCell or already decoded
 * through SetCell. Most kinds override ReadCell to take their bytes straight from the buffer, and
 * both ways then meet in a shared step that stores the value and makes the text. That step is
 * skipped for an unchanged value in most kinds, because rows are sent again in full, while the
 * flags are taken over each time. Date texts depend on one locale shared by all cells of the
 * process.
 */
#include "client/RMCell.h"

#include <fmt/format.h>
#include <locale.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "client/RMData.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/RecordIO.h"
#include "datamodel/ViewWire.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"
#include "platform/Coding.h"

// The view's pool aligns its cells for 8 bytes.
static_assert(alignof(CRMDWordCell) <= 8 && alignof(CRMIntegerCell) <= 8 && alignof(CRMDoubleCell) <= 8 &&
              alignof(CRMStringCell) <= 8 && alignof(CRMQRVTimeCell) <= 8 && alignof(CRMQRVDiffCell) <= 8 &&
              alignof(CRMDateCell) <= 8 && alignof(CRMTransponderCell) <= 8);

namespace {

// The locale object of date texts, made on first use from the user's time settings. Cells of
// several client threads (a console's, the datafeed's) format with it, so it is handed out under a
// lock and kept alive by each formatting that holds it.
class DateLocale {
public:
    static DateLocale& Get() {
        static DateLocale instance;
        return instance;
    }

    // Tries the user's own settings first and the plain "C" locale second, and throws only if
    // neither can be made. The caller gets a shared pointer, so a later Set can replace the locale
    // while a formatting on another thread finishes with the old one.
    std::shared_ptr<std::remove_pointer_t<locale_t>> Current() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_locale == nullptr && !Replace("") && !Replace("C"))
            throw std::runtime_error("no locale for dates");
        return m_locale;
    }

    bool Set(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Replace(name);
    }

private:
    // Requires m_mutex.
    bool Replace(const std::string& name) {
        locale_t made = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr))
            return false;
        // The deleter frees the locale when its last holder lets go, which may be a formatting
        // thread and not this object.
        m_locale.reset(made, [](locale_t locale) { freelocale(locale); });
        return true;
    }

    std::mutex m_mutex;
    // Guarded by m_mutex.
    std::shared_ptr<std::remove_pointer_t<locale_t>> m_locale;
};

std::string FormatLocalTime(DWORD seconds, const char* format) {
    // The local pointer keeps the locale alive until Format returns; passing a bare pointer out of
    // a temporary would lose that hold.
    auto locale = DateLocale::Get().Current();
    return recordtime::Format(seconds, format, locale.get());
}

void CheckType(const CViewCell& cell, BYTE type) {
    if (cell.type != type)
        throw std::invalid_argument("cell of another column type");
}

}  // namespace

// ---- CRMCell ---------------------------------------------------------------------------------------

CRMCell::~CRMCell() = default;

// Only the transponder cell uses `data`, for its translations. An unknown type gives null and no
// exception, so the caller has to test the result.
std::unique_ptr<CRMCell> CRMCell::Create(BYTE type, CRMData* data) {
    QRV_TRY {
        switch (type) {
            case kColumnDWord:
                return std::make_unique<CRMDWordCell>();
            case kColumnInteger:
                return std::make_unique<CRMIntegerCell>();
            case kColumnDouble:
                return std::make_unique<CRMDoubleCell>();
            case kColumnText:
                return std::make_unique<CRMStringCell>();
            case kColumnTime:
                return std::make_unique<CRMQRVTimeCell>();
            case kColumnDifference:
                return std::make_unique<CRMQRVDiffCell>();
            case kColumnDate:
                return std::make_unique<CRMDateCell>();
            case kColumnDateTime:
                return std::make_unique<CRMDateTimeCell>();
            case kColumnTransponders:
                return std::make_unique<CRMTransponderCell>(data);
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CRMCell::Create()")
}

// The shared empty list is static, so the returned reference stays valid after the call and even
// after the cell is gone.
const std::vector<DWORD>& CRMCell::GetTransponders() const {
    static const std::vector<DWORD> none;
    return none;
}

void CRMCell::MessageToCell(CKXBuffer& message) {
    QRV_TRY {
        ReadCell(message);
    }
    QRV_CATCH("CRMCell::MessageToCell()")
}

// The general route, used by kinds without a reader of their own, such as the date cell: decode
// into a CViewCell, then go through SetCell with its type check.
void CRMCell::ReadCell(CKXBuffer& message) {
    SetCell(ViewCell::Read(message, GetType()));
}

// The type is checked before anything changes, and the flags follow the value, so a cell of the
// wrong type leaves this one as it was.
void CRMCell::SetCell(const CViewCell& cell) {
    QRV_TRY {
        CheckType(cell, GetType());
        SetValue(cell);
        m_flags = cell.flags;
    }
    QRV_CATCH("CRMCell::SetCell()")
}

// A name the system does not know returns false and keeps the locale in use. Texts already made
// stay until their cells are set again.
bool CRMCell::SetDateLocale(const std::string& name) {
    QRV_TRY {
        return DateLocale::Get().Set(name);
    }
    QRV_CATCH("CRMCell::SetDateLocale()")
}

// ---- numbers and texts -------------------------------------------------------------------------------

std::unique_ptr<CRMCell> CRMDWordCell::Clone() const {
    // Only the kind is carried over: the new cell starts without this one's value, text and flags.
    // The other number and text cells do the same.
    return std::make_unique<CRMDWordCell>();
}

BYTE CRMDWordCell::GetType() const {
    return kColumnDWord;
}

void CRMDWordCell::SetValue(const CViewCell& cell) {
    Apply(cell.number);
}

void CRMDWordCell::ReadCell(CKXBuffer& message) {
    // One read takes the four value bytes and the flags byte behind them, so both have been
    // fetched before the cell changes.
    const BYTE* bytes = message.ReadRecord(4 + 1);
    Apply(platform::LoadDword(bytes));
    SetFlags(bytes[4]);
}

// All bits set shows as "-", while 0xFFFFFFFE shows as "-2".
void CRMDWordCell::Apply(DWORD value) {
    // A modified row brings every cell again, most of them as they were: their texts stay. A
    // cell that was never set has no text yet.
    if (value == m_value && !GetText().empty())
        return;
    m_value = value;
    // The value shows as a signed 32-bit number: that is how the system has always shown it.
    SetText(m_value == 0xFFFFFFFF ? std::string("-") : std::to_string(static_cast<int>(m_value)));
}

std::unique_ptr<CRMCell> CRMIntegerCell::Clone() const {
    return std::make_unique<CRMIntegerCell>();
}

BYTE CRMIntegerCell::GetType() const {
    return kColumnInteger;
}

void CRMIntegerCell::SetValue(const CViewCell& cell) {
    Apply(cell.GetInteger());
}

void CRMIntegerCell::ReadCell(CKXBuffer& message) {
    const BYTE* bytes = message.ReadRecord(4 + 1);
    Apply(platform::LoadLittleEndian<int>(bytes));
    SetFlags(bytes[4]);
}

// Unlike the DWORD cell there is no value that stands for none: -1 shows as "-1". The test for an
// empty text lets a first value that equals the initial one still get its text.
void CRMIntegerCell::Apply(int value) {
    if (value == m_value && !GetText().empty())
        return;
    m_value = value;
    SetText(std::to_string(m_value));
}

std::unique_ptr<CRMCell> CRMDoubleCell::Clone() const {
    return std::make_unique<CRMDoubleCell>();
}

BYTE CRMDoubleCell::GetType() const {
    return kColumnDouble;
}

void CRMDoubleCell::SetValue(const CViewCell& cell) {
    Apply(cell.real);
}

void CRMDoubleCell::ReadCell(CKXBuffer& message) {
    const BYTE* bytes = message.ReadRecord(8 + 1);
    Apply(platform::LoadLittleEndian<double>(bytes));
    SetFlags(bytes[8]);
}

// Only an exact zero shows as "-". A value of 1.23456 gives "1.235", and 0.0001 gives "0.000".
void CRMDoubleCell::Apply(double value) {
    if (value == m_value && !GetText().empty())
        return;
    m_value = value;
    SetText(m_value == 0.0 ? std::string("-") : fmt::format("{:.3f}", m_value));
}

std::unique_ptr<CRMCell> CRMStringCell::Clone() const {
    return std::make_unique<CRMStringCell>();
}

BYTE CRMStringCell::GetType() const {
    return kColumnText;
}

void CRMStringCell::SetValue(const CViewCell& cell) {
    // Cuts at the first zero byte; without one, find returns npos and substr keeps the whole text.
    SetText(cell.text.substr(0, cell.text.find('\0')));
}

void CRMStringCell::ReadCell(CKXBuffer& message) {
    DWORD length = 0;
    message >> length;
    // The length comes from the message, so it is compared with what is left before it is used to
    // read. A length that is too large throws while the cell still has its old text and flags.
    if (length > message.GetBytesLeft())
        throw std::out_of_range("count past the data");
    const char* text = reinterpret_cast<const char*>(message.ReadRecord(length));
    const BYTE flags = *message.ReadRecord(1);
    // The text up to its first zero byte, compared in place: most texts come again unchanged.
    const std::string_view shown(text, std::find(text, text + length, '\0') - text);
    if (shown != GetText())
        SetText(std::string(shown));
    SetFlags(flags);
}

// ---- times ---------------------------------------------------------------------------------------------

CRMQRVTimeCell::CRMQRVTimeCell() {
    // The text for the initial value is made here because Apply returns at once for an equal value
    // and does not test for an empty text. Without this, a first message carrying the initial
    // value would leave the cell blank.
    SetText(TimeToString(m_value, true, 3));
}

std::unique_ptr<CRMCell> CRMQRVTimeCell::Clone() const {
    return std::make_unique<CRMQRVTimeCell>();
}

BYTE CRMQRVTimeCell::GetType() const {
    return kColumnTime;
}

void CRMQRVTimeCell::SetValue(const CViewCell& cell) {
    Apply(cell.time);
}

void CRMQRVTimeCell::ReadCell(CKXBuffer& message) {
    const BYTE* bytes = message.ReadRecord(8 + 1);
    Apply(platform::LoadLittleEndian<INT64>(bytes));
    SetFlags(bytes[8]);
}

void CRMQRVTimeCell::Apply(INT64 value) {
    if (value == m_value)
        return;
    m_value = value;
    SetText(TimeToString(m_value, true, 3));
}

CRMQRVDiffCell::CRMQRVDiffCell() {
    // Needed for the same reason as in the time cell: the matching Apply skips an equal value even
    // when no text exists yet.
    SetText(GapToString(m_value, true, true, 3));
}

std::unique_ptr<CRMCell> CRMQRVDiffCell::Clone() const {
    return std::make_unique<CRMQRVDiffCell>();
}

BYTE CRMQRVDiffCell::GetType() const {
    return kColumnDifference;
}

void CRMQRVDiffCell::SetValue(const CViewCell& cell) {
    Apply(cell.time);
}

void CRMQRVDiffCell::ReadCell(CKXBuffer& message) {
    const BYTE* bytes = message.ReadRecord(8 + 1);
    Apply(platform::LoadLittleEndian<INT64>(bytes));
    SetFlags(bytes[8]);
}

void CRMQRVDiffCell::Apply(INT64 value) {
    if (value == m_value)
        return;
    m_value = value;
    SetText(GapToString(m_value, true, true, 3));
}

std::unique_ptr<CRMCell> CRMDateCell::Clone() const {
    return std::make_unique<CRMDateCell>();
}

BYTE CRMDateCell::GetType() const {
    return kColumnDate;
}

// There is no shortcut for an equal value here, so setting the same date again picks up a locale
// changed by SetDateLocale in the meantime.
void CRMDateCell::SetValue(const CViewCell& cell) {
    m_value = cell.number;
    SetText(FormatLocalTime(m_value, GetFormat()));
}

std::unique_ptr<CRMCell> CRMDateTimeCell::Clone() const {
    return std::make_unique<CRMDateTimeCell>();
}

BYTE CRMDateTimeCell::GetType() const {
    return kColumnDateTime;
}

// ---- transponders --------------------------------------------------------------------------------------

std::unique_ptr<CRMCell> CRMTransponderCell::Clone() const {
    // The data root pointer has to go along, since the new cell looks up its translations through
    // it; the transponder list starts empty.
    return std::make_unique<CRMTransponderCell>(m_data);
}

BYTE CRMTransponderCell::GetType() const {
    return kColumnTransponders;
}

void CRMTransponderCell::SetValue(const CViewCell& cell) {
    if (cell.transponders == m_transponders)
        return;
    Apply(cell.transponders);
}

void CRMTransponderCell::ReadCell(CKXBuffer& message) {
    // The wire form of ViewCell::Read: the count and the cell's flags, then each number with a
    // flags byte that is dropped.
    constexpr DWORD kNumberSize = 4 + 1;
    int count = 0;
    BYTE flags = 0;
    message >> count >> flags;
    // The count is checked before it is cast and multiplied, so the size of the following read
    // rests on a checked number. Three transponders take 15 bytes.
    RecordCheckCount(message, count, kNumberSize);
    const BYTE* bytes = message.ReadRecord(static_cast<DWORD>(count) * kNumberSize);
    const size_t numbers = static_cast<size_t>(count);
    // The numbers are compared directly in the buffer, in order and including duplicates, so an
    // unchanged list costs no allocation and no translation lookups. The same numbers in another
    // order count as a change.
    bool same = numbers == m_transponders.size();
    for (size_t i = 0; i < numbers && same; ++i)
        same = platform::LoadDword(bytes + i * kNumberSize) == m_transponders[i];
    if (!same) {
        std::vector<DWORD> transponders(numbers);
        for (size_t i = 0; i < numbers; ++i)
            transponders[i] = platform::LoadDword(bytes + i * kNumberSize);
        Apply(std::move(transponders));
    }
    SetFlags(flags);
}

// Keeps the full list but shows each number once, in order of first appearance. For 5, 5, 7 the
// second 5 fails to insert and is skipped, and the 7 makes the set two large, which puts ", " in
// front of it. A number without a translation, or a cell without a data root, shows the number's
// own text.
void CRMTransponderCell::Apply(std::vector<DWORD> transponders) {
    m_transponders = std::move(transponders);
    std::string text;
    std::set<DWORD> shown;
    for (DWORD number : m_transponders) {
        if (!shown.insert(number).second)
            continue;
        if (shown.size() > 1)
            text += ", ";
        const CBaseTxTranslation* translation =
            m_data != nullptr ? m_data->TxTranslationFind(number) : nullptr;
        text += translation != nullptr ? translation->GetShortNumber() : TransponderToString(number);
    }
    SetText(std::move(text));
}
