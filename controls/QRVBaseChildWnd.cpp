/*
 * Carries a frame's placement between the MDI area and the program's profile, and leaves the
 * frame's end to its module. Create prepares the frame and adds it to the area, ActivateFrame
 * loads the saved placement and shows it, and SaveSettings writes the current one back. Move and
 * resize events record the last restored rectangle, so a maximised or minimised frame still saves
 * the rectangle it returns to. A close event is refused and passed on as a request to the module.
 */
#include "controls/QRVBaseChildWnd.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>

#include "controls/Profile.h"
#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"

namespace {

// The keys of a placement, in the order they are written and read.
constexpr const char* kFlags = "Flags";
// These texts are the stored format: after a key is renamed, the value saved under the old name is
// no longer found and reads as 0.
constexpr const char* kShowCmd = "ShowCmd";
constexpr const char* kMinX = "MinPosition_x";
constexpr const char* kMinY = "MinPosition_y";
constexpr const char* kMaxX = "MaxPosition_x";
constexpr const char* kMaxY = "MaxPosition_y";
constexpr const char* kTop = "NormalPosition_top";
constexpr const char* kBottom = "NormalPosition_bottom";
constexpr const char* kLeft = "NormalPosition_left";
constexpr const char* kRight = "NormalPosition_right";

}  // namespace

CQRVBaseChildWnd::CQRVBaseChildWnd() = default;

CQRVBaseChildWnd::~CQRVBaseChildWnd() = default;

// Create calls this and gives up when it returns 0. The caption is reset here, so a frame's own
// caption has to be set afterwards.
BOOL CQRVBaseChildWnd::PreCreateWindow() {
    QRV_TRY {
        // A caption with the system menu and the close box, and nothing else: the frame is not
        // sized, minimised or maximised by hand.
        setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint);
        setOption(QMdiSubWindow::RubberBandResize, false);
        setWindowTitle(QString::fromLatin1(kUnknownModule));
        return 1;
    }
    QRV_CATCH("CQRVBaseChildWnd::PreCreateWindow()")
}

// A refusal comes before the frame joins the area and leaves m_created false, which also keeps
// SaveSettings from writing. The geometry is recorded once at the end, so that a restored
// rectangle is known before the first move or resize.
BOOL CQRVBaseChildWnd::Create(QMdiArea* area) {
    QRV_TRY {
        if (area == nullptr || !PreCreateWindow())
            return 0;
        setWindowIcon(QApplication::windowIcon());
        area->addSubWindow(this);
        m_created = true;
        RememberNormalGeometry();
        return 1;
    }
    QRV_CATCH("CQRVBaseChildWnd::Create()")
}

// The result of LoadSettings is not needed: without a saved placement the frame keeps its
// geometry, and its present state is the one shown. A saved state of 0 hides the frame during
// loading, but GetWindowPlacement never reports 0, so the frame is shown again here.
void CQRVBaseChildWnd::ActivateFrame(int) {
    QRV_TRY {
        LoadSettings();
        // The saved show state wins over the one asked for.
        ShowState(GetWindowPlacement().showCmd);
        if (QMdiArea* area = mdiArea())
            area->setActiveSubWindow(this);
    }
    QRV_CATCH("CQRVBaseChildWnd::ActivateFrame()")
}

// "Flags" doubles as the sign that a placement exists: its default of -1 ends the load before
// anything is applied, while SaveSettings writes the 0 that GetWindowPlacement leaves in place.
// Other missing keys read as 0.
int CQRVBaseChildWnd::LoadSettings() {
    QRV_TRY {
        const CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr)
            return -1;
        WindowPlacement placement;
        placement.flags = profile->GetProfileInt(m_section, kFlags, -1);
        if (placement.flags == -1)
            return -1;
        placement.showCmd = profile->GetProfileInt(m_section, kShowCmd, 0);
        placement.minPosition.setX(profile->GetProfileInt(m_section, kMinX, 0));
        placement.minPosition.setY(profile->GetProfileInt(m_section, kMinY, 0));
        placement.maxPosition.setX(profile->GetProfileInt(m_section, kMaxX, 0));
        placement.maxPosition.setY(profile->GetProfileInt(m_section, kMaxY, 0));
        placement.top = profile->GetProfileInt(m_section, kTop, 0);
        placement.bottom = profile->GetProfileInt(m_section, kBottom, 0);
        placement.left = profile->GetProfileInt(m_section, kLeft, 0);
        placement.right = profile->GetProfileInt(m_section, kRight, 0);
        return SetWindowPlacement(placement);
    }
    QRV_CATCH("CQRVBaseChildWnd::LoadSettings()")
}

// Each value is a write of its own, so up to ten changed values mean up to ten file writes unless
// the profile is holding its writes.
void CQRVBaseChildWnd::SaveSettings() {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (!m_created || profile == nullptr)
            return;
        const WindowPlacement placement = GetWindowPlacement();
        profile->WriteProfileInt(m_section, kFlags, placement.flags);
        profile->WriteProfileInt(m_section, kShowCmd, placement.showCmd);
        profile->WriteProfileInt(m_section, kMinX, placement.minPosition.x());
        profile->WriteProfileInt(m_section, kMinY, placement.minPosition.y());
        profile->WriteProfileInt(m_section, kMaxX, placement.maxPosition.x());
        profile->WriteProfileInt(m_section, kMaxY, placement.maxPosition.y());
        profile->WriteProfileInt(m_section, kTop, placement.top);
        profile->WriteProfileInt(m_section, kBottom, placement.bottom);
        profile->WriteProfileInt(m_section, kLeft, placement.left);
        profile->WriteProfileInt(m_section, kRight, placement.right);
    }
    QRV_CATCH("CQRVBaseChildWnd::SaveSettings()")
}

CQRVBaseChildWnd::WindowPlacement CQRVBaseChildWnd::GetWindowPlacement() const {
    WindowPlacement placement;
    placement.showCmd = isMaximized() ? kShowMaximized : isMinimized() ? kShowMinimized : kShowNormal;
    // Until a restored rectangle has been recorded, the current geometry stands in for it.
    const QRect normal = m_normal.isValid() ? m_normal : geometry();
    placement.left = normal.left();
    placement.top = normal.top();
    // QRect::right() is one less than left plus width, so the exclusive edges are computed from
    // the size: left 10 and width 300 give 310.
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    return placement;
}

BOOL CQRVBaseChildWnd::SetWindowPlacement(const WindowPlacement& placement) {
    // Exclusive edges turn back into a size by plain subtraction: 310 - 10 is the width 300 again.
    const QRect normal(placement.left, placement.top, placement.right - placement.left,
                       placement.bottom - placement.top);
    // The restored rectangle is set while the frame is restored, so that it restores to it.
    if (isMaximized() || isMinimized())
        showNormal();
    // Four edges read as 0 make an empty rectangle, which is not valid; the frame then keeps its
    // geometry and takes over the show state alone.
    if (normal.isValid())
        setGeometry(normal);
    ShowState(placement.showCmd);
    return 1;
}

void CQRVBaseChildWnd::ShowState(int showCmd) {
    switch (showCmd) {
        case kShowHide:
            hide();
            break;
        case kShowMaximized:
            showMaximized();
            break;
        case kShowMinimized:
            showMinimized();
            break;
        // Takes kShowNormal and unknown values alike, so an odd number in the profile still gives
        // a visible frame. show() does not undo a maximised or minimised state; SetWindowPlacement
        // has restored the frame before it calls this.
        default:
            show();
            break;
    }
}

// While the frame is maximised or minimised, the earlier rectangle must stay, or the placement
// would save the enlarged or shrunken one as the normal one.
void CQRVBaseChildWnd::RememberNormalGeometry() {
    if (!isMaximized() && !isMinimized())
        m_normal = geometry();
}

void CQRVBaseChildWnd::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    RememberNormalGeometry();
}

// A size can change without a move, as when the right edge alone shifts, so both events record the
// rectangle.
void CQRVBaseChildWnd::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    RememberNormalGeometry();
}

// The event is refused even when no module is set; the close box then has no effect.
void CQRVBaseChildWnd::closeEvent(QCloseEvent* event) {
    QRV_TRY {
        // The frame stays; the module goes (and takes the frame with it).
        event->ignore();
        if (m_module != nullptr)
            m_module->SendModifyModule(m_module->GetModuleType(), 0);
    }
    QRV_CATCH("CQRVBaseChildWnd::OnClose()")
}
