#include "console/print/layout/TableCopies.h"

#include <algorithm>

#include "console/print/layout/DrawObjectServices.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/TableRecord.h"
#include "kernel/QRVException.h"

CTableCopies::~CTableCopies() {
    // Copies outlive their parent only until the document deletes them too; they then draw no
    // rows instead of reading a parent that is gone.
    for (CTableCopies* copy : m_linked)
        copy->m_parent = nullptr;
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_linked;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void CTableCopies::Link(CTableCopies& copy) {
    m_linked.push_back(&copy);
    copy.m_parent = this;
    copy.m_number = static_cast<int>(m_linked.size());
}

void CTableCopies::Leave() {
    if (m_parent == nullptr)
        return;
    auto& siblings = m_parent->m_linked;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) {
        for (auto later = it + 1; later != siblings.end(); ++later)
            (*later)->m_number -= 1;
        siblings.erase(it);
    }
    m_parent = nullptr;
}

std::vector<CTable*> CTableCopies::Release() {
    std::vector<CTable*> tables;
    for (CTableCopies* copy : m_linked) {
        copy->m_parent = nullptr;
        tables.push_back(&copy->m_table);
    }
    m_linked.clear();
    return tables;
}

void CTableCopies::PlaceStored(CTableRecord& record) {
    QRV_TRY {
        CDrawObjectServices* window = m_table.GetWindow();
        if (window == nullptr || IsCopy())
            return;
        std::vector<QPoint> left;
        for (const QPoint& at : record.GetUnplacedCopies()) {
            if (window->CreateChild(&m_table, at) == nullptr)
                left.push_back(at);
        }
        record.SetUnplacedCopies(std::move(left));
        FollowLayout();
    }
    QRV_CATCH("CTableCopies::PlaceStored()")
}

void CTableCopies::FollowLayout() {
    QRV_TRY {
        for (CTableCopies* part : m_linked) {
            CTable& copy = part->m_table;
            copy.InvalidateObject();
            const QPoint at(copy.GetLeft(), copy.GetTop());
            copy.TakeLayoutOf(m_table);
            copy.SetBox(QRect(at, QSize(copy.GetWidth(), copy.GetHeight())));
            copy.InvalidateObject();
        }
    }
    QRV_CATCH("CTableCopies::FollowLayout()")
}
