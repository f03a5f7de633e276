/*
 * Moves one index, m_current, over the pages by asking them. Start, Cancel and CheckAutoNext can
 * each hand on to ShowNextPage, the one place that finishes the wizard. Pages are added before
 * Start, since the last page is treated differently from the others.
 */
#include "console/shell/WizardNavigation.h"

CWizardPageAnswers* CWizardNavigation::GetCurrentPage() const {
    if (m_current < 0 || m_current >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(m_current)];
}

CWizardNavigation::End CWizardNavigation::Start() {
    if (m_startPolicy == StartPolicy::FirstPage) {
        m_current = m_pages.empty() ? -1 : 0;
        return End::None;
    }
    m_current = -1;
    return ShowNextPage(false);
}

CWizardNavigation::End CWizardNavigation::ShowNextPage(bool force) {
    if (m_pages.empty())
        return End::None;
    const int last = GetPageCount() - 1;
    CWizardPageAnswers* page = GetCurrentPage();
    if (page != nullptr && (force || m_current == last)) {
        // OnNext runs before IsNextEnabled, so a page can do its work in OnNext and still refuse
        // by its second answer.
        if (!page->OnNext() || !page->IsNextEnabled())
            return End::Refused;
        if (page->IsFinished())
            return End::Finished;
    }
    // The last page is never asked to skip. With four pages, the current one 0 and pages 1 and 2
    // skipping, the search ends at 3 whatever page 3 says.
    int index = m_current + 1;
    while (index < last && m_pages[static_cast<size_t>(index)]->SkipPage())
        ++index;
    // The last page stays current rather than stepping past the end.
    m_current = index > last ? last : index;
    return End::None;
}

void CWizardNavigation::ShowPreviousPage() {
    if (m_current <= 0)
        return;
    // Page 0 is not asked either, so Back can land on a page that Start skipped.
    int index = m_current - 1;
    while (index > 0 && m_pages[static_cast<size_t>(index)]->SkipPage())
        --index;
    m_current = index;
}

CWizardNavigation::End CWizardNavigation::Cancel() {
    if (m_cancelPolicy == CancelPolicy::LastPageActsAsNext) {
        // This can return Finished or Refused, so a cancel on the last page may end as Accepted or
        // not end the wizard at all.
        if (!m_pages.empty() && m_current == GetPageCount() - 1)
            return ShowNextPage(true);
        return End::Cancelled;
    }
    CWizardPageAnswers* page = GetCurrentPage();
    if (page != nullptr && !page->CancelPage())
        return End::Refused;
    return End::Cancelled;
}

CWizardNavigation::End CWizardNavigation::CheckAutoNext() {
    CWizardPageAnswers* page = GetCurrentPage();
    if (page == nullptr || !page->AutoNavigateToNextPage())
        return End::Refused;
    return ShowNextPage(false);
}

CWizardNavigation::Buttons CWizardNavigation::GetButtons() const {
    Buttons buttons;
    CWizardPageAnswers* page = GetCurrentPage();
    if (page == nullptr)
        return buttons;
    buttons.back = m_current != 0 && page->IsPreviousEnabled();
    buttons.next = page->IsNextEnabled() != 0;
    buttons.cancel = page->IsCancelEnabled() != 0;
    buttons.finish = page->IsFinished() != 0;
    return buttons;
}
