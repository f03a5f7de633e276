#include "console/print/layout/TableCopies.h"

#include <algorithm>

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
