#include "client/RMViewRow.h"

#include <stdexcept>

#include "datamodel/ViewWire.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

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

void CRMViewRow::SetRow(const CViewRowRecord& record) {
    QRV_TRY {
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
