// CWizardNavigation: what a wizard frame decides, without a window: which page is current,
// where Next, Back, Cancel and the automatic advance lead, which buttons are enabled and whether
// Next reads "Finish". The frame (CWizardDialog, whatever its area's SWizardFrame) only shows
// the outcome.
//
// The frames differ in two rules, chosen by a policy per frame: where the wizard starts (the first
// page that does not ask to be skipped, or the first page whatever it says) and what Cancel does
// (asks the page's CancelPage; or never asks, ends at once, except on the last page, where Escape,
// Cancel and closing the window act as Next so that a wizard whose last page has already done its
// work always records the operator's final choice).
//
// Pages answer through CWizardPageAnswers. The navigation never owns the pages; the frame keeps
// them alive for as long as the navigation lives.
//
// Threads: the user-interface thread.
#pragma once

#include <cstddef>
#include <vector>

// The questions the frame asks a page. CWizardPageCallback answers them; tests answer with plain
// fakes. The defaults are the page base's.
class CWizardPageAnswers {
public:
    virtual ~CWizardPageAnswers() = default;

    virtual int SkipPage() { return 0; }
    virtual void ShowPage(bool shown) = 0;
    virtual int OnNext() { return 1; }
    virtual int IsPreviousEnabled() = 0;
    virtual int IsNextEnabled() = 0;
    virtual int IsCancelEnabled() = 0;
    virtual int IsFinished() { return 0; }
    virtual int CancelPage() { return 1; }
    virtual int AutoNavigateToNextPage() { return 0; }
};

class CWizardNavigation {
public:
    // How a step ends: the wizard stays open (Refused: the page kept it where it was), finishes
    // (OK) or is cancelled.
    enum class End { None, Refused, Finished, Cancelled };

    enum class StartPolicy { SkipLeadingPages, FirstPage };
    enum class CancelPolicy { AskPage, LastPageActsAsNext };

    CWizardNavigation() = default;
    CWizardNavigation(StartPolicy start, CancelPolicy cancel)
        : m_startPolicy(start), m_cancelPolicy(cancel) {}

    struct Buttons {
        bool back = false;
        bool next = false;
        bool cancel = false;
        // Next shows "lgButton_Finish" instead of "lgButton_Wiz_Next".
        bool finish = false;
        bool operator==(const Buttons&) const = default;
    };

    void AddPage(CWizardPageAnswers* page) { m_pages.push_back(page); }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // -1 before Start.
    int GetCurrent() const { return m_current; }
    CWizardPageAnswers* GetCurrentPage() const;

    // Shows the first page that does not ask to be skipped (the last page when all do), or, with
    // StartPolicy::FirstPage, the first page.
    End Start();
    // `force`: from Next or Enter. Without force and before the last page the current page is
    // not asked; with force, or on the last page, the page may refuse (OnNext, IsNextEnabled) or
    // finish the wizard (IsFinished) before anything moves.
    End ShowNextPage(bool force);
    // Back over skipped pages, never before the first page; nothing on the first page.
    void ShowPreviousPage();
    // Escape, Cancel, closing the window. AskPage: ends only when the page agrees.
    // LastPageActsAsNext: on the last page the same as ShowNextPage(true), elsewhere Cancelled
    // without asking the page anything.
    End Cancel();
    // The timer tick's automatic advance: ShowNextPage(false) when the page asks for it, else
    // Refused (nothing moved).
    End CheckAutoNext();
    // The buttons as the current page wants them now.
    Buttons GetButtons() const;

private:
    std::vector<CWizardPageAnswers*> m_pages;
    int m_current = -1;
    StartPolicy m_startPolicy = StartPolicy::SkipLeadingPages;
    CancelPolicy m_cancelPolicy = CancelPolicy::AskPage;
};
