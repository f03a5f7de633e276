/*
 * Runs a modal wizard frame that shows one page at a time and leaves each decision to move or end
 * to m_navigation. Buttons, keys, window closing and a timer all lead into the same few handlers,
 * and apart from Back these hand the navigation's answer to Follow(), which keeps the page,
 * refreshes the screen or closes the dialog. Pages are sibling panes laid over an empty page area;
 * their own Enter and Escape are passed up to the frame. Initialize() comes first, then the
 * opening dialog builds the pages, starts the navigation and last of all starts the timer.
 */
#include "console/setup/TarvexWizardDialog.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include "common/ProgramContext.h"
#include "console/setup/SetupWidgets.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using setupui::Units;

// Enter does what OK does and Escape what Cancel does, in the frame and in its pages alike.
template <class Target>
bool RouteWizardKey(const QKeyEvent* event, Target* target) {
    // The keypad's Enter carries KeypadModifier, so it has to be let through beside the unmodified
    // key. Ctrl+Enter or Shift+Enter is not taken here and goes on to the base class, while Escape
    // is taken with whatever modifiers are held.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        target->OnOK();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        target->OnCancel();
        return true;
    }
    return false;
}

// Takes raw dialog units and converts them itself; a rectangle already passed through Units()
// would be scaled twice.
QFrame* MakeFrame(QWidget* parent, const QRect& units, QFrame::Shape shape, QFrame::Shadow shadow) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    frame->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    return frame;
}

// The white needs both steps: a child widget does not paint its Window colour until
// autoFillBackground is on.
QFrame* MakeWhiteRectangle(QWidget* parent, const QRect& units) {
    QFrame* frame = MakeFrame(parent, units, QFrame::NoFrame, QFrame::Plain);
    QPalette colours = frame->palette();
    colours.setColor(QPalette::Window, Qt::white);
    frame->setPalette(colours);
    frame->setAutoFillBackground(true);
    return frame;
}

// A text the white header band shows through.
CQRVStatic* MakeHeaderText(QWidget* parent, int id, const QRect& units) {
    auto* label = new CQRVStatic(QString(), parent);
    label->setObjectName(QString::number(id));
    label->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // Black is set outright because the band is white whatever the system palette; a light text
    // colour from a dark scheme would vanish on it.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    return label;
}

// With autoDefault off, a focused button leaves Enter to the dialog. Otherwise Enter on a focused
// Cancel would click Cancel instead of reaching OnOK().
QPushButton* MakeButton(QWidget* parent, int id, const QRect& units, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(Units(units.x(), units.y(), units.width(), units.height()));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// ---- CTarvexWizardPageCallback ------------------------------------------------------------------

CTarvexWizardPageCallback::CTarvexWizardPageCallback(DWORD templateId, CTarvexWizardDialog* wizard)
    : CQRVDialog(templateId, wizard), m_wizard(wizard) {
    // A page is a child pane of the frame, not a window of its own.
    setWindowFlags(Qt::Widget);
    // Hidden explicitly, since Qt shows a child together with its parent unless it was hidden;
    // UpdateScreenInfo() later reveals the current page alone.
    hide();
}

CTarvexWizardPageCallback::~CTarvexWizardPageCallback() = default;

// Enter inside a page is the frame's Next. Without a wizard the call does nothing.
void CTarvexWizardPageCallback::OnOK() {
    QRV_TRY {
        if (m_wizard != nullptr)
            m_wizard->OnOK();
    }
    QRV_CATCH("CTarvexWizardPageCallback::OnOK()")
}

void CTarvexWizardPageCallback::OnCancel() {
    QRV_TRY {
        if (m_wizard != nullptr)
            m_wizard->OnCancel();
    }
    QRV_CATCH("CTarvexWizardPageCallback::OnCancel()")
}

// Both keys are caught before QDialog's own handling, which could click a default button inside
// the page or close the pane by itself.
void CTarvexWizardPageCallback::keyPressEvent(QKeyEvent* event) {
    if (!RouteWizardKey(event, this))
        CQRVDialog::keyPressEvent(event);
}

// QDialog::reject() would hide just this pane and leave the frame running around an empty area, so
// the request goes to the frame instead.
void CTarvexWizardPageCallback::reject() {
    OnCancel();
}

// ---- CTarvexWizardDialog ------------------------------------------------------------------------

CTarvexWizardDialog::CTarvexWizardDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    setWindowTitle(QStringLiteral("lgTitle_Wizard"));
    setFixedSize(Units(0, 0, 390, 284).size());
    // The band is made before the texts and the picture because later siblings are stacked above
    // earlier ones; made after them, it would cover them.
    m_headerBand = MakeWhiteRectangle(this, QRect(0, 0, 390, 40));
    m_headerBand->setObjectName(QString::number(kIdHeaderBand));
    m_back = MakeButton(this, kIdBack, QRect(195, 265, 60, 14), "lgButton_Wiz_Back");
    m_next = MakeButton(this, kIdNext, QRect(255, 265, 60, 14), "lgButton_Wiz_Next");
    m_cancel = MakeButton(this, 2, QRect(325, 265, 60, 14), "lgButton_Cancel");
    MakeFrame(this, QRect(0, 40, 392, 1), QFrame::HLine, QFrame::Sunken);
    MakeFrame(this, QRect(0, 255, 391, 1), QFrame::HLine, QFrame::Sunken);
    m_title = MakeHeaderText(this, kIdTitle, QRect(10, 8, 310, 10));
    m_extraInfo = MakeHeaderText(this, kIdExtraInfo, QRect(15, 20, 310, 10));
    m_picture = new CQRVStatic(this);
    m_picture->setObjectName(QString::number(kIdPicture));
    m_picture->setGeometry(Units(330, 1, 58, 38));
    // The white band shows around the picture.
    m_picture->setAutoFillBackground(false);
    // Serves as a placeholder for geometry: GetPageRect() reads it and AddPage() lays each page
    // over it. The pages are its siblings, not its children, so it is lowered to stay beneath
    // them.
    m_pageArea = MakeFrame(this, QRect(10, 47, 370, 205), QFrame::NoFrame, QFrame::Plain);
    m_pageArea->setObjectName(QString::number(kIdPageArea));
    m_pageArea->lower();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerPeriodMs);
    connect(m_back, &QPushButton::clicked, this, [this] { OnPreviousButton(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The timer stops first so that no tick asks a page that is being destroyed. The pages are deleted
// here, in list order and while the frame's members still exist; each one leaves the frame's child
// list as it goes, so Qt does not delete it a second time.
CTarvexWizardDialog::~CTarvexWizardDialog() {
    QRVRunOutermost(
        "CTarvexWizardDialog::~CTarvexWizardDialog()",
        [&] {
            m_timer->stop();
            for (CTarvexWizardPageCallback* page : m_pages)
                delete page;
            m_pages.clear();
        },
        ReportTo("CTarvexWizardDialog::~CTarvexWizardDialog()"));
}

void CTarvexWizardDialog::Initialize(CRMComm* client, CQRVInterface* look, CDialogLib* owner) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_owner = owner;
    }
    QRV_CATCH("CTarvexWizardDialog::Initialize()")
}

QRect CTarvexWizardDialog::GetPageRect() const {
    return m_pageArea->geometry();
}

// The page goes into m_pages and into the navigation in the same order. That must stay so, because
// the navigation's current index is used directly as an index into m_pages.
void CTarvexWizardDialog::AddPage(CTarvexWizardPageCallback* page) {
    QRV_TRY {
        page->setGeometry(GetPageRect());
        page->hide();
        page->SetWizard(this);
        m_pages.push_back(page);
        m_navigation.AddPage(page);
    }
    QRV_CATCH("CTarvexWizardDialog::AddPage()")
}

// With three pages, 0 to 2 give a page while -1 and 3 give null. GetCurrentPage() relies on this,
// so its callers have to expect null.
CTarvexWizardPageCallback* CTarvexWizardDialog::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

CTarvexWizardPageCallback* CTarvexWizardDialog::GetCurrentPage() const {
    return GetPage(GetCurrentPageIndex());
}

// The order matters: the pages must exist before the navigation starts, and the navigation must
// have a current page before UpdateScreenInfo() shows one. The timer comes last, so the first poll
// meets a complete frame. The title uses the look's bold font, or the dialog's own font in bold
// when there is no look.
BOOL CTarvexWizardDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        if (GetInterface() != nullptr)
            bold = GetInterface()->GetBoldFont().GetFont();
        m_title->setFont(bold);
        InitializePages();
        if (m_pages.empty())
            ThrowQRVException("CTarvexWizardDialog::OnInitDialog(): a wizard without pages");
        m_navigation.Start();
        // Back and Next wait for the first tick, so that a page has settled before it is asked.
        UpdateScreenInfo();
        m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_timer->start();
        // The frame leaves the focus where the page put it.
        return 0;
    }
    QRV_CATCH("CTarvexWizardDialog::OnInitDialog()")
}

void CTarvexWizardDialog::Follow(CWizardNavigation::End end) {
    switch (end) {
        case CWizardNavigation::End::Refused:
            // A refusing page keeps the wizard exactly where it is, buttons included.
            return;
        case CWizardNavigation::End::Finished:
        case CWizardNavigation::End::Cancelled:
            // Stopped before done(), so no further tick polls the pages or tries to advance once
            // the outcome is decided.
            m_timer->stop();
            done(end == CWizardNavigation::End::Finished ? Accepted : Rejected);
            return;
        // UpdateScreenInfo() ends by disabling Back and Next, so UpdateButtons() has to follow it;
        // in reverse order both would stay grey until the next tick.
        case CWizardNavigation::End::None:
            UpdateScreenInfo();
            UpdateButtons();
            return;
    }
}

void CTarvexWizardDialog::OnPreviousButton() {
    QRV_TRY {
        m_navigation.ShowPreviousPage();
        UpdateScreenInfo();
        UpdateButtons();
    }
    QRV_CATCH("CTarvexWizardDialog::OnPreviousButton()")
}

void CTarvexWizardDialog::OnNextButton() {
    QRV_TRY {
        Follow(m_navigation.ShowNextPage(true));
    }
    QRV_CATCH("CTarvexWizardDialog::OnNextButton()")
}

void CTarvexWizardDialog::OnOK() {
    OnNextButton();
}

// Cancelling does not always mean Rejected: on the last page it acts as Next, so Follow() may
// receive Finished and close with Accepted, or Refused and stay open.
void CTarvexWizardDialog::OnCancel() {
    QRV_TRY {
        Follow(m_navigation.Cancel());
    }
    QRV_CATCH("CTarvexWizardDialog::OnCancel()")
}

// Polls every kTimerPeriodMs, so a change in a page's answers reaches the buttons about 100 ms
// later at most while the event loop is free.
void CTarvexWizardDialog::OnTimer() {
    QRV_TRY {
        UpdateButtons();
        Follow(m_navigation.CheckAutoNext());
    }
    QRV_CATCH("CTarvexWizardDialog::OnTimer()")
}

void CTarvexWizardDialog::keyPressEvent(QKeyEvent* event) {
    if (!RouteWizardKey(event, this))
        CQRVDialog::keyPressEvent(event);
}

// QDialog's close handling calls reject(), which brings the window's close button here too.
// Follow() ends the dialog with done(), not reject(), so this does not call itself again.
void CTarvexWizardDialog::reject() {
    OnCancel();
}

// Every page is told through ShowPage() whether it is the current one, just before its visibility
// changes.
void CTarvexWizardDialog::UpdateScreenInfo() {
    CTarvexWizardPageCallback* current = GetCurrentPage();
    for (CTarvexWizardPageCallback* page : m_pages) {
        page->ShowPage(page == current);
        page->setVisible(page == current);
    }
    if (current != nullptr) {
        m_title->SetWindowText(current->GetTitle());
        m_extraInfo->SetWindowText(current->GetExtraInfo());
    }
    // The header texts paint no background of their own, so the band beneath is repainted to clear
    // the previous page's title.
    m_headerBand->update();
    m_back->setEnabled(false);
    m_next->setEnabled(false);
}

void CTarvexWizardDialog::UpdateButtons() {
    if (GetCurrentPage() == nullptr)
        return;
    const CWizardNavigation::Buttons buttons = m_navigation.GetButtons();
    m_back->setEnabled(buttons.back);
    m_next->setEnabled(buttons.next);
    m_cancel->setEnabled(buttons.cancel);
    // Finish is never taken back: every finishing page of these wizards stays the last one.
    if (buttons.finish) {
        const QString caption = ToQString(CProgramContext::Translate("lgButton_Finish"));
        // This runs on every tick; comparing first avoids setting the same caption ten times a
        // second.
        if (m_next->text() != caption)
            m_next->setText(caption);
    }
}
