/*
 * Builds the wizard's window and turns clicks, keys, closing and timer ticks into calls on
 * m_navigation, whose answer Follow then acts on: it stays put, refreshes the screen or ends the
 * dialog. Initialize lends the client, look and launcher; OnInitDialog then has the pages made,
 * picks the first one and starts the polling timer. Pages send Enter and Escape on to the frame,
 * so both take the same path as the buttons. m_pages and m_navigation hold the same pages in the
 * same order, because the current index of the one is used to look up the other.
 */
#include "console/shell/WizardDialog.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// Enter does what OK does and Escape what Cancel does, in the frame and in its pages alike.
template <class Target>
bool RouteWizardKey(const QKeyEvent* event, Target* target) {
    // The Enter key of the numeric keypad arrives with KeypadModifier set, so that modifier counts
    // as none. Enter with Ctrl, Shift or Alt is left to the base class; Escape below is taken with
    // any modifier.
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

QFrame* MakeFrame(QWidget* parent, const QRect& units, QFrame::Shape shape, QFrame::Shadow shadow) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    frame->setGeometry(dialogform::Units(units));
    return frame;
}

QFrame* MakeWhiteRectangle(QWidget* parent, const QRect& units) {
    dialogform::SHeaderBandLook look;
    look.band = dialogform::Units(units);
    return dialogform::PlaceHeaderBand(parent, look);
}

// A label the header band shows through.
CQRVStatic* MakeHeaderText(QWidget* parent, int id, const QRect& units, const char* text) {
    auto* label = new CQRVStatic(text != nullptr ? QString::fromLatin1(text) : QString(), parent);
    label->setObjectName(QString::number(id));
    label->setGeometry(dialogform::Units(units));
    dialogform::DrawOverBand(label);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    return label;
}

QPushButton* MakeButton(QWidget* parent, int id, const QRect& units, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(dialogform::Units(units));
    // QDialog clicks an auto-default button on Enter by itself; with that off, Enter reaches
    // keyPressEvent and RouteWizardKey decides.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// ---- CWizardPageCallback ------------------------------------------------------------------------

CWizardPageCallback::CWizardPageCallback(DWORD templateId, CWizardDialog* wizard)
    : CQRVDialog(templateId, wizard),
      m_pictureStrip(wizard != nullptr ? wizard->GetFrame().noPictureStrip : -1),
      m_wizard(wizard) {
    // A page is a child pane of the frame, not a window of its own.
    setWindowFlags(Qt::Widget);
    hide();
}

CWizardPageCallback::~CWizardPageCallback() = default;

void CWizardPageCallback::OnOK() {
    QRV_TRY {
        if (m_wizard != nullptr)
            m_wizard->OnOK();
    }
    QRV_CATCH("CWizardPageCallback::OnOK()")
}

void CWizardPageCallback::OnCancel() {
    QRV_TRY {
        if (m_wizard != nullptr)
            m_wizard->OnCancel();
    }
    QRV_CATCH("CWizardPageCallback::OnCancel()")
}

void CWizardPageCallback::keyPressEvent(QKeyEvent* event) {
    if (!RouteWizardKey(event, this))
        CQRVDialog::keyPressEvent(event);
}

// QDialog's own reject would hide just this pane and leave the frame open around a gap, so it
// becomes a cancel of the whole wizard.
void CWizardPageCallback::reject() {
    OnCancel();
}

// ---- CWizardDialog ------------------------------------------------------------------------------

const SWizardFrame& CWizardDialog::StandardFrame() {
    // The values are positional and follow the field order of SWizardFrame, so a field added there
    // must be added here at the same place. In dialog units the two white bands overlap, 0 to 215
    // and 181 to 390, and together span the frame's width of 390.
    static const SWizardFrame frame{
        kTemplateID,
        {kIdBack, kIdNext, kIdPageArea, kIdTitle, kIdSubtitle, kIdPicture, kIdHeaderBand},
        QRect(0, 0, 215, 40),
        QRect(181, 0, 209, 40),
        QRect(10, 10, 191, 8),
        QRect(15, 20, 226, 8),
        QRect(210, 1, 179, 30),
        "Starting Grid Wizard",
        QRect(10, 47, 370, 206),
        QFrame::Box,
        QFrame::Sunken,
        CWizardNavigation::StartPolicy::SkipLeadingPages,
        CWizardNavigation::CancelPolicy::AskPage,
        false,
        true,
        false,
        -1,
    };
    return frame;
}

CWizardDialog::CWizardDialog(const SWizardFrame& frame, QWidget* parent)
    : CQRVDialog(frame.templateId, parent),
      m_frame(frame),
      m_pictureStrip(frame.noPictureStrip),
      m_navigation(frame.firstPage, frame.cancel) {
    setWindowTitle(QStringLiteral("lgTitle_Wizard"));
    setFixedSize(dialogform::Units(QRect(0, 0, 390, 284)).size());
    // Siblings made later lie on top in Qt, so the bands come first and the texts and the picture
    // after them.
    if (!frame.bandBehindPicture.isEmpty())
        MakeWhiteRectangle(this, frame.bandBehindPicture);
    m_headerBand = MakeWhiteRectangle(this, frame.band);
    m_headerBand->setObjectName(QString::number(frame.ids.headerBand));
    m_back = MakeButton(this, frame.ids.back, QRect(195, 265, 60, 14), "lgButton_Wiz_Back");
    m_next = MakeButton(this, frame.ids.next, QRect(255, 265, 60, 14), "lgButton_Wiz_Next");
    m_cancel = MakeButton(this, 2, QRect(325, 265, 60, 14), "lgButton_Cancel");
    MakeFrame(this, QRect(0, 40, 392, 1), QFrame::HLine, QFrame::Sunken);
    MakeFrame(this, QRect(0, 255, 391, 1), QFrame::HLine, QFrame::Sunken);
    m_title = MakeHeaderText(this, frame.ids.title, frame.title, frame.initialTitle);
    m_subtitle = MakeHeaderText(this, frame.ids.subtitle, frame.subtitle, nullptr);
    m_picture = new CQRVStatic(this);
    m_picture->setObjectName(QString::number(frame.ids.picture));
    m_picture->setGeometry(dialogform::Units(frame.picture));
    // The white band shows around the picture.
    m_picture->setAutoFillBackground(false);
    m_pageArea = MakeFrame(this, frame.pageArea, frame.pageShape, frame.pageShadow);
    m_pageArea->setObjectName(QString::number(frame.ids.pageArea));
    m_pageArea->lower();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerPeriodMs);
    connect(m_back, &QPushButton::clicked, this, [this] { OnPreviousButton(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNextButton(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The timer stops first so that no tick can ask a page that is being deleted. Deleting a page also
// takes it out of its Qt parent's child list, so the widget destructor doesn't delete it again.
CWizardDialog::~CWizardDialog() {
    QRVRunOutermost(
        "CWizardDialog::~CWizardDialog()",
        [&] {
            m_timer->stop();
            // Pages go in list order before the frame's own widgets.
            for (CWizardPageCallback* page : m_pages)
                delete page;
            // m_navigation still holds the old pointers, so nothing may ask it for a page from
            // here on.
            m_pages.clear();
        },
        ReportTo("CWizardDialog::~CWizardDialog()"));
}

void CWizardDialog::Initialize(CRMComm* client, CQRVInterface* look, CLauncher* owner) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_owner = owner;
    }
    QRV_CATCH("CWizardDialog::Initialize()")
}

QRect CWizardDialog::GetPageRect() const {
    return m_pageArea->geometry();
}

// Adding to both lists in one go keeps their indexes equal. A page may be added only once, since
// the destructor deletes each entry of m_pages, and never as null.
void CWizardDialog::AddPage(CWizardPageCallback* page) {
    QRV_TRY {
        page->setGeometry(GetPageRect());
        page->hide();
        page->SetWizard(this);
        m_pages.push_back(page);
        m_navigation.AddPage(page);
    }
    QRV_CATCH("CWizardDialog::AddPage()")
}

CWizardPageCallback* CWizardDialog::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

CWizardPageCallback* CWizardDialog::GetCurrentPage() const {
    return GetPage(GetCurrentPageIndex());
}

// InitializePages must come before Start, which chooses among the pages already added, and the
// timer starts last so that its first tick finds the page chosen. With buttonsOnFirstTick, Back
// and Next stay as UpdateScreenInfo left them, disabled, for about 100 ms. A frame that needs
// pages and got none throws before anything is chosen.
BOOL CWizardDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        if (GetInterface() != nullptr)
            bold = GetInterface()->GetBoldFont().GetFont();
        m_title->setFont(bold);
        InitializePages();
        if (m_frame.needsPages && m_pages.empty())
            ThrowQRVException("CWizardDialog::OnInitDialog(): a wizard without pages");
        m_navigation.Start();
        UpdateScreenInfo();
        if (!m_frame.buttonsOnFirstTick)
            UpdateButtons();
        m_picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_timer->start();
        // The frame leaves the focus where the page put it.
        return 0;
    }
    QRV_CATCH("CWizardDialog::OnInitDialog()")
}

void CWizardDialog::OnPreviousButton() {
    QRV_TRY {
        m_navigation.ShowPreviousPage();
        UpdateScreenInfo();
        UpdateButtons();
    }
    QRV_CATCH("CWizardDialog::OnPreviousButton()")
}

void CWizardDialog::OnNextButton() {
    QRV_TRY {
        Follow(m_navigation.ShowNextPage(true));
    }
    QRV_CATCH("CWizardDialog::OnNextButton()")
}

// Enter doesn't look at the Next button's state: the page's OnNext runs even while the button is
// disabled, and the IsNextEnabled test after it then refuses the step.
void CWizardDialog::OnOK() {
    OnNextButton();
}

void CWizardDialog::OnCancel() {
    QRV_TRY {
        Follow(m_navigation.Cancel());
    }
    QRV_CATCH("CWizardDialog::OnCancel()")
}

// CheckAutoNext reports Refused on a tick without an automatic advance, so Follow does nothing.
// None would run UpdateScreenInfo ten times a second, calling ShowPage on every page each time.
void CWizardDialog::OnTimer() {
    QRV_TRY {
        UpdateButtons();
        Follow(m_navigation.CheckAutoNext());
    }
    QRV_CATCH("CWizardDialog::OnTimer()")
}

void CWizardDialog::keyPressEvent(QKeyEvent* event) {
    if (!RouteWizardKey(event, this))
        CQRVDialog::keyPressEvent(event);
}

void CWizardDialog::reject() {
    OnCancel();
}

void CWizardDialog::Follow(CWizardNavigation::End end) {
    switch (end) {
        case CWizardNavigation::End::Refused:
            // A refusing page keeps the wizard exactly where it is, buttons included.
            return;
        case CWizardNavigation::End::Finished:
        case CWizardNavigation::End::Cancelled:
            m_timer->stop();
            // done is called directly because reject is overridden to ask the cancel policy, which
            // would lead back here.
            done(end == CWizardNavigation::End::Finished ? Accepted : Rejected);
            return;
        case CWizardNavigation::End::None:
            UpdateScreenInfo();
            UpdateButtons();
            return;
    }
}

void CWizardDialog::UpdateScreenInfo() {
    CWizardPageCallback* current = GetCurrentPage();
    // Every page gets ShowPage on each refresh, also when the current page hasn't changed, so a
    // page must bear repeated calls with the same value.
    for (CWizardPageCallback* page : m_pages) {
        page->ShowPage(page == current);
        page->setVisible(page == current);
    }
    if (current != nullptr) {
        m_title->SetWindowText(current->GetTitle());
        m_subtitle->SetWindowText(current->GetExtraInfo());
    }
    m_headerBand->update();
    // Both stay off until UpdateButtons has asked the new page, so a click can't rest on the
    // previous page's answers.
    m_back->setEnabled(false);
    m_next->setEnabled(false);
}

void CWizardDialog::UpdateButtons() {
    if (GetCurrentPage() == nullptr)
        return;
    const CWizardNavigation::Buttons buttons = m_navigation.GetButtons();
    m_back->setEnabled(buttons.back);
    m_next->setEnabled(buttons.next);
    m_cancel->setEnabled(buttons.cancel);
    // A frame that doesn't take Finish back leaves here with the caption untouched, so Finish also
    // stays after Back to a page that reports no finish.
    if (!buttons.finish && !m_frame.finishTakenBack)
        return;
    // Written only on a change: the 100 ms polling would otherwise make the button flicker.
    const QString caption =
        ToQString(CProgramContext::Translate(buttons.finish ? "lgButton_Finish" : "lgButton_Wiz_Next"));
    if (m_next->text() != caption)
        m_next->setText(caption);
}
