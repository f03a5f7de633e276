// CWizardDialog: the modal frame of the console's step-by-step wizards (merges, points, import,
// export, decoder connection, upload, and the setup area's event, group, copy-group and
// starting-grid wizards). A white header band carries the current page's title and subtitle and
// the wizard's picture; below it one page at a time fills the page area; Back, Next (Finish) and
// Cancel follow the current page's answers, polled every 100 ms so that pages doing background
// work need not tell the frame. What the frame decides lives in CWizardNavigation.
//
// The frames of the areas differ in their template (ids, header, page area) and in two rules, the
// first-page policy and the cancel policy; an SWizardFrame carries all of it, and a wizard hands
// its area's frame to the constructor (the standard frame when it names none).
//
// A concrete wizard derives from CWizardDialog and creates its pages in InitializePages, each a
// CWizardPageCallback made with the frame as parent and handed to AddPage.
//
// Enter (also inside a page) does what Next does; Escape, Cancel and closing the window go through
// the cancel policy. The modal result is Accepted when the wizard finished from a page that
// reports IsFinished, Rejected when it was cancelled.
//
// Ownership: the frame owns its pages (deleted with it, in list order); the client, the look and
// the owner are lent and must outlive the frame. Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QFrame>

#include <vector>

#include "console/shell/WizardNavigation.h"
#include "controls/QRVDialog.h"

class CLauncher;
class CQRVInterface;
class CQRVStatic;
class CRMComm;
class CWizardDialog;
class QPushButton;
class QTimer;

// How a wizard frame looks and decides. Rectangles are in dialog units.
struct SWizardFrame {
    struct SIds {
        int back;
        int next;
        int pageArea;
        int title;
        int subtitle;
        int picture;
        int headerBand;
    };

    DWORD templateId;
    SIds ids;
    // The band under the title; `bandBehindPicture`, when not empty, whitens more of the header
    // before it (under the picture).
    QRect band;
    QRect bandBehindPicture;
    QRect title;
    QRect subtitle;
    QRect picture;
    // What the title shows until the first page gives its own; nullptr: nothing.
    const char* initialTitle;
    QRect pageArea;
    QFrame::Shape pageShape;
    QFrame::Shadow pageShadow;
    CWizardNavigation::StartPolicy firstPage;
    CWizardNavigation::CancelPolicy cancel;
    // Back and Next are first set on the first tick, once the page has settled.
    bool buttonsOnFirstTick;
    // Next reads "Next" again when a later answer takes Finish back; otherwise Finish stays.
    bool finishTakenBack;
    // A wizard without pages is a fault of the caller.
    bool needsPages;
    // The picture strip before one is set.
    int noPictureStrip;
};

// The base of every wizard page: a child dialog of the frame answering the frame's questions.
class CWizardPageCallback : public CQRVDialog, public CWizardPageAnswers {
    Q_OBJECT

public:
    CWizardPageCallback(DWORD templateId, CWizardDialog* wizard);
    ~CWizardPageCallback() override;

    virtual void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    virtual void SetWizard(CWizardDialog* wizard) { m_wizard = wizard; }
    int GetPictureStrip() const { return m_pictureStrip; }
    CWizardDialog* GetWizard() const { return m_wizard; }

    virtual std::string GetTitle() = 0;
    virtual std::string GetExtraInfo() = 0;

    // Enter and Escape inside a page act on the frame.
    void OnOK();
    void OnCancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    int m_pictureStrip = -1;
    CWizardDialog* m_wizard = nullptr;
};

class CWizardDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 22010;
    static constexpr int kTimerPeriodMs = 100;
    // Control ids of the standard frame's template, for the context help and for tests.
    static constexpr int kIdBack = 22025;
    static constexpr int kIdNext = 22026;
    static constexpr int kIdPageArea = 22027;
    static constexpr int kIdTitle = 22029;
    static constexpr int kIdSubtitle = 22030;
    static constexpr int kIdPicture = 22049;
    static constexpr int kIdHeaderBand = 22050;

    // The frame of the wizards outside the setup area.
    static const SWizardFrame& StandardFrame();

    explicit CWizardDialog(const SWizardFrame& frame = StandardFrame(), QWidget* parent = nullptr);
    ~CWizardDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* owner = nullptr);
    CRMComm* GetClient() const { return m_client; }
    // The launcher that opened the wizard, for pages that open further windows; may be null.
    CLauncher* GetOwner() const { return m_owner; }
    const SWizardFrame& GetFrame() const { return m_frame; }
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    // The page must already be a child of this frame; it is moved onto the page area, hidden,
    // and owned by the frame from now on.
    void AddPage(CWizardPageCallback* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CWizardPageCallback* GetPage(int index) const;
    int GetCurrentPageIndex() const { return m_navigation.GetCurrent(); }
    CWizardPageCallback* GetCurrentPage() const;

    BOOL OnInitDialog() override;
    void OnPreviousButton();
    void OnNextButton();
    void OnOK();
    void OnCancel();
    // The timer's work, also callable by tests without waiting: buttons, then automatic advance.
    void OnTimer();

    // The frame's widgets, for pages and tests.
    QPushButton* GetBackButton() const { return m_back; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    CQRVStatic* GetTitleControl() const { return m_title; }
    CQRVStatic* GetSubtitleControl() const { return m_subtitle; }
    CQRVStatic* GetPictureControl() const { return m_picture; }
    // The page area in the frame's coordinates.
    QRect GetPageRect() const;

protected:
    // Concrete wizards set caption and picture and add at least one page.
    virtual void InitializePages() = 0;

    void keyPressEvent(QKeyEvent* event) override;
    // Closing the window (and QDialog's own Escape) goes through the page's answer.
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
    CQRVStatic* m_subtitle = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    SWizardFrame m_frame;
    CRMComm* m_client = nullptr;
    CLauncher* m_owner = nullptr;
    int m_pictureStrip = -1;
    std::vector<CWizardPageCallback*> m_pages;
    CWizardNavigation m_navigation;
};
