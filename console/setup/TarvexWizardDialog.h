// CTarvexWizardDialog: the modal frame of the setup wizards (new event, new group, copy group) and
// of the starting-grid wizard. A white header band carries the current page's title and extra
// line and the wizard's picture; below it one page at a time fills the page area; Back, Next
// (Finish) and Cancel follow the current page's answers, polled every 100 ms so that a page whose
// state changes through the server's broadcasts need not tell the frame.
//
// The decisions are CWizardNavigation's with this frame's policy: the first page is shown first
// whatever it answers to SkipPage, and the frame never asks a page whether it may be cancelled:
// Cancel, Escape and closing the window end the wizard at once, except on the last page, where
// they act as Next. The setup wizards' last pages have already sent their records when they
// show, so the wizard can only end there by recording the operator's choice.
//
// A concrete wizard derives from the frame and builds its pages in InitializePages (called once,
// when the dialog opens): each page a CTarvexWizardPageCallback made with the frame as parent,
// given the frame's tree image id and handed to AddPage.
//
// Ownership: the frame owns its pages (destroyed with it, in list order); the client, the look
// and the launcher are lent and must outlive the frame. Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "console/shell/WizardNavigation.h"
#include "controls/QRVDialog.h"

class CDialogLib;
class CQRVInterface;
class CQRVStatic;
class CRMComm;
class CTarvexWizardDialog;
class QFrame;
class QPushButton;
class QTimer;

// The base of every page of the frame: a child dialog answering the frame's questions. Enter and
// Escape inside a page go to the frame's OK and Cancel, so a page never closes itself.
class CTarvexWizardPageCallback : public CQRVDialog, public CWizardPageAnswers {
    Q_OBJECT

public:
    CTarvexWizardPageCallback(DWORD templateId, CTarvexWizardDialog* wizard);
    ~CTarvexWizardPageCallback() override;

    virtual void SetTreeImages(int bitmapId) { m_treeImages = bitmapId; }
    virtual void SetWizard(CTarvexWizardDialog* wizard) { m_wizard = wizard; }
    int GetTreeImages() const { return m_treeImages; }
    CTarvexWizardDialog* GetWizard() const { return m_wizard; }

    // The header's texts, translated.
    virtual std::string GetTitle() = 0;
    virtual std::string GetExtraInfo() = 0;

    void OnOK();
    void OnCancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    int m_treeImages = 0;
    CTarvexWizardDialog* m_wizard = nullptr;
};

class CTarvexWizardDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12207;
    static constexpr int kTimerPeriodMs = 100;
    static constexpr int kIdBack = 12011;
    static constexpr int kIdNext = 12012;
    static constexpr int kIdPageArea = 12013;
    static constexpr int kIdTitle = 12014;
    static constexpr int kIdExtraInfo = 12015;
    static constexpr int kIdPicture = 12016;
    static constexpr int kIdHeaderBand = 12017;

    explicit CTarvexWizardDialog(QWidget* parent = nullptr);
    ~CTarvexWizardDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CDialogLib* owner);
    CRMComm* GetClient() const { return m_client; }
    CDialogLib* GetOwner() const { return m_owner; }
    // The event trees' picture strip handed to every page; 0 for none. Set before the dialog opens.
    void SetTreeImages(int bitmapId) { m_treeImages = bitmapId; }
    int GetTreeImages() const { return m_treeImages; }

    // The page must already be a child of this frame; it is moved onto the page area, hidden and
    // owned by the frame from now on.
    void AddPage(CTarvexWizardPageCallback* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CTarvexWizardPageCallback* GetPage(int index) const;
    int GetCurrentPageIndex() const { return m_navigation.GetCurrent(); }
    CTarvexWizardPageCallback* GetCurrentPage() const;

    BOOL OnInitDialog() override;
    void OnPreviousButton();
    void OnNextButton();
    void OnOK();
    void OnCancel();
    // The timer's work, also callable by tests without waiting: buttons, then automatic advance.
    void OnTimer();

    QPushButton* GetBackButton() const { return m_back; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    CQRVStatic* GetTitleControl() const { return m_title; }
    CQRVStatic* GetExtraInfoControl() const { return m_extraInfo; }
    CQRVStatic* GetPictureControl() const { return m_picture; }
    // The page area in the frame's coordinates.
    QRect GetPageRect() const;

protected:
    // Concrete wizards set caption and picture and add at least one page.
    virtual void InitializePages() = 0;

    void keyPressEvent(QKeyEvent* event) override;
    // Closing the window and QDialog's own Escape.
    void reject() override;

private:
    // Ends the dialog on Finished or Cancelled, shows the page again on None, nothing on Refused.
    void Follow(CWizardNavigation::End end);
    void UpdateScreenInfo();
    void UpdateButtons();

    CQRVStatic* m_picture = nullptr;
    QFrame* m_headerBand = nullptr;
    QFrame* m_pageArea = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_extraInfo = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    CRMComm* m_client = nullptr;
    CDialogLib* m_owner = nullptr;
    int m_treeImages = 0;
    std::vector<CTarvexWizardPageCallback*> m_pages;
    CWizardNavigation m_navigation{CWizardNavigation::StartPolicy::FirstPage,
                                   CWizardNavigation::CancelPolicy::LastPageActsAsNext};
};
