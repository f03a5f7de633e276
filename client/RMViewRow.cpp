#include "client/RMViewRow.h"

#include <cstring>
#include <stdexcept>

#include "datamodel/ViewWire.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/ScopeGuard.h"

// The view's pool aligns its objects for 8 bytes.
static_assert(alignof(CRMViewRow) <= 8);

CRMViewRow::CRMViewRow(DWORD rowId) : m_rowId(rowId) {}

CRMViewRow::~CRMViewRow() = default;

CRMViewRow& CRMViewRow::operator=(const CRMViewRow& other) {
    QRV_TRY {
        if (&other == this)
            return *this;
        m_cells.reserve(m_cells.size() + other.m_cells.size());
        for (const auto& cell : other.m_cells)
            m_cells.push_back(cell->Clone());
        return *this;
    }
    QRV_CATCH("CRMViewRow::operator=()")
}

void CRMViewRow::MessageToViewRow(CKXBuffer& message) {
    QRV_TRY {
        message >> m_groupId >> m_position;
        for (const auto& cell : m_cells)
            cell->MessageToCell(message);
    }
    QRV_CATCH("CRMViewRow::MessageToViewRow()")
}

void CRMViewRow::MessageToViewRow(CKXBuffer& message, DWORD length, const std::vector<BYTE>& types) {
    QRV_TRY {
        const DWORD start = message.GetOffset();
        const BYTE* bytes = message.ReadRecord(length);
        message.SetPosition(start);
        constexpr DWORD kHead = 4 + 2;
        // A row left half read forgets the bytes it kept: they no longer say what its cells hold.
        platform::ScopeGuard forget([this] {
            m_record.reset();
            m_recordLength = 0;
        });
        if (m_record == nullptr || types.size() != m_cells.size() || length < kHead) {
            MessageToViewRow(message);
            if (message.GetOffset() != start + length)
                throw std::invalid_argument("row record of another length than its cells");
        } else {
            m_groupId = platform::LoadDword(bytes);
            m_position = platform::LoadWord(bytes + 4);
            // Walked beside the bytes read last; a date cell is read again whatever its bytes, as
            // its text follows the date locale of the moment.
            DWORD at = kHead;
            DWORD was = kHead;
            const BYTE* kept = m_record.get();
            for (size_t i = 0; i < m_cells.size(); ++i) {
                // Checked whole by the caller; a record that was not stops here, not past its end.
                if (length - at < 4 + 1)
                    throw std::out_of_range("row record shorter than its cells");
                const BYTE* now = bytes + at;
                const BYTE* then = kept + was;
                DWORD size = 4 + 1;
                DWORD before = 4 + 1;
                bool same = false;
                // Compared in place by the cell's form: a row brings dozens of cells, most as
                // they were.
                switch (types[i]) {
                    case kColumnDWord:
                    case kColumnInteger:
                        same = platform::LoadDword(now) == platform::LoadDword(then) && now[4] == then[4];
                        break;
                    case kColumnDouble:
                    case kColumnTime:
                    case kColumnDifference:
                        size = before = 8 + 1;
                        same = platform::LoadQword(now) == platform::LoadQword(then) && now[8] == then[8];
                        break;
                    case kColumnDate:
                    case kColumnDateTime:
                        // Read again whatever its bytes: its text follows the date locale of the moment.
                        break;
                    default:
                        size = ViewCell::CheckedLength(types[i], now);
                        before = ViewCell::CheckedLength(types[i], then);
                        same = size == before && size <= length - at && std::memcmp(now, then, size) == 0;
                        break;
                }
                if (size > length - at)
                    throw std::out_of_range("row record shorter than its cells");
                if (!same) {
                    message.SetPosition(start + at);
                    m_cells[i]->MessageToCell(message);
                }
                at += size;
                was += before;
            }
            if (at != length)
                throw std::invalid_argument("row record of another length than its cells");
        }
        forget.Cancel();
        message.SetPosition(start + length);
        if (m_record == nullptr || m_recordLength != length)
            m_record = std::make_unique_for_overwrite<BYTE[]>(length == 0 ? 1 : length);
        std::memcpy(m_record.get(), bytes, length);
        m_recordLength = length;
    }
    QRV_CATCH("CRMViewRow::MessageToViewRow()")
}

void CRMViewRow::SetRow(const CViewRowRecord& record) {
    QRV_TRY {
        // Cells set otherwise than from the bytes kept: the next record is read whole.
        m_record.reset();
        m_recordLength = 0;
        if (record.cells.size() != m_cells.size())
            throw std::invalid_argument("row record of another cell count");
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (record.cells[i].type != m_cells[i]->GetType())
                throw std::invalid_argument("row record of another cell type");
        m_groupId = record.groupId;
        m_position = record.mark;
        for (size_t i = 0; i < m_cells.size(); ++i)
            m_cells[i]->SetCell(record.cells[i]);
    }
    QRV_CATCH("CRMViewRow::SetRow()")
}

CRMCell* CRMViewRow::GetCell(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_cells.size())
        return nullptr;
    return m_cells[static_cast<size_t>(index)].get();
}

void CRMViewRow::AddCell(std::unique_ptr<CRMCell> cell) {
    QRV_TRY {
        m_cells.push_back(std::move(cell));
    }
    QRV_CATCH("CRMViewRow::AddCell()")
}

const CRMCell* CRMViewRow::StatusInPlaceOfPosition(int statusColumn, const std::string& activeText) const {
    const CRMCell* status = GetCell(statusColumn);
    return status != nullptr && status->GetText() != activeText ? status : nullptr;
}
