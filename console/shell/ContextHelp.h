// The console's context help: a table from window ids to help context ids, and the walk that finds
// the topic of the window the operator asks about, from that window up through its parents.
//
// Window ids: a control's id is its property kControlIdProperty; an in-house dialog or form view
// carries its template id (CQRVDialog::kTemplateIdProperty), which stands in for the "user data"
// of a window. The walk looks the window's own control id up; then, for each parent in turn, the
// parent's control id, or its template id when the control id is 0 or above 32768.
//
// Help is a folder of HTML pages: "<context id>.html" for a topic, "index.html" for the default
// topic (and for a topic that has no page).
//
// Threads: the user-interface thread (the walk reads widgets); the table on any thread.
#pragma once

#include <filesystem>
#include <map>

#include "platform/Types.h"

class QWidget;

class CContextHelp {
public:
    // The dynamic property that holds a control's id.
    static constexpr const char* kControlIdProperty = "QRVControlID";
    // Control ids above this are no template ids: the walk takes the window's template id.
    static constexpr DWORD kLargestControlId = 0x8000;
    // The page of the default topic.
    static constexpr const char* kIndexPage = "index.html";

    // Filled with the console's table.
    CContextHelp();

    void FillContextHelpTable();
    // The help context id of a window id, or 0.
    DWORD Find(DWORD windowId) const;
    std::size_t GetSize() const { return m_table.size(); }

    // The help context id of `window` or its nearest parent that has one; 0 for none (or no window).
    DWORD FindContextHelpID(const QWidget* window) const;

    static DWORD GetControlID(const QWidget* window);
    static void SetControlID(QWidget* window, DWORD id);

    // The page to open for `helpId` (0: the default topic) in the help folder.
    static std::filesystem::path GetHelpPage(const std::filesystem::path& folder, DWORD helpId);

private:
    std::map<DWORD, DWORD> m_table;
};
