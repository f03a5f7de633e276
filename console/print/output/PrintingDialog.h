// CPrintingDialog: the small window that shows a print-out's progress: the product's name over
// an etched line, "Printing" and a progress bar counting the pages printed of all copies. The
// print flow shows it over the operator's window while a document prints and hides it after.
//
// Ownership: the look is lent and outlives the window. Threads: the user-interface thread.
#pragma once

#include "controls/QRVDialog.h"

class CQRVProgressBar;
class QLabel;

class CPrintingDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1057;

    explicit CPrintingDialog(CQRVInterface* look, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Range 0 to `count`, position 0, painted at once.
    void SetPages(int count);
    // Position `page`, painted at once.
    void SetPage(int page);

    int GetPages() const;
    int GetPage() const;

private:
    void Repaint();

    QLabel* m_title;
    QLabel* m_printing;
    CQRVProgressBar* m_progress;
};
