/*
 * Keeps one entry for each page index and makes a page by calling its maker, then running the
 * set-ups on the result. Makers and set-ups may arrive in either order, since each changes only
 * its own part of the entry. The withdrawn mark tells a page dropped on purpose from one nobody
 * registered, which CreatePage reports.
 */
#include "console/shell/ConsolePages.h"

#include <string>

#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// Checked before m_pages is indexed: the array does not check its range, and -1 cast to size_t
// would be a huge index.
bool IsPageIndex(int index) {
    return index >= 0 && index < CTarvexPageFactory::kPageCount;
}

}  // namespace

void CConsolePageTable::Register(int index, Maker maker) {
    QRV_TRY {
        if (IsPageIndex(index)) {
            SEntry& entry = m_pages[static_cast<size_t>(index)];
            entry.maker = std::move(maker);
            entry.withdrawn = false;
        }
    }
    QRV_CATCH("CConsolePageTable::Register()")
}

void CConsolePageTable::Unregister(int index) {
    // Replaces the whole entry, so earlier set-ups go too; ones added afterwards stay and run if a
    // maker is registered again.
    if (IsPageIndex(index))
        m_pages[static_cast<size_t>(index)] = SEntry{{}, {}, true};
}

bool CConsolePageTable::IsRegistered(int index) const {
    return IsPageIndex(index) && static_cast<bool>(m_pages[static_cast<size_t>(index)].maker);
}

void CConsolePageTable::AddSetUp(int index, SetUp setUp) {
    QRV_TRY {
        if (IsPageIndex(index) && setUp)
            m_pages[static_cast<size_t>(index)].setUps.push_back(std::move(setUp));
    }
    QRV_CATCH("CConsolePageTable::AddSetUp()")
}

CTarvexPage* CConsolePageTable::CreatePage(int index) {
    QRV_TRY {
        if (!IsRegistered(index)) {
            if (IsPageIndex(index) && m_pages[static_cast<size_t>(index)].withdrawn)
                return nullptr;
            ReportProblem("CConsolePageTable::CreatePage(): no page " + std::to_string(index) +
                          " is registered");
            return nullptr;
        }
        const SEntry& entry = m_pages[static_cast<size_t>(index)];
        CTarvexPage* page = entry.maker();
        if (page != nullptr)
            for (const SetUp& setUp : entry.setUps)
                setUp(*page);
        return page;
    }
    QRV_CATCH("CConsolePageTable::CreatePage()")
}
