/*
 * Converts the main frame's placement between a window rectangle and five profile numbers: a show
 * state and four edges. The edges are stored relative to the work area's origin, which writing
 * subtracts and reading adds back.
 */
#include "console/shell/FramePlacement.h"

#include <algorithm>

#include "controls/Profile.h"
#include "kernel/QRVException.h"

// -1 stands for a value that was not stored, and a single one voids the whole placement.
std::optional<CFramePlacement> ComputeFramePlacement(int status, int top, int left, int bottom, int right,
                                                     const QRect& workArea, const QSize& screen,
                                                     const QSize& icon) {
    if (status == -1 || top == -1 || left == -1 || bottom == -1 || right == -1)
        return std::nullopt;
    CFramePlacement placement;
    // A frame that was minimised when saved opens at its normal size.
    placement.showCommand = status == CFramePlacement::kMinimised ? CFramePlacement::kNormal : status;
    // Keeps at least an icon's width on the screen: left 1900 on a screen 1280 wide with a 32
    // pixel icon becomes 1248. The size is taken from the stored edges and does not change.
    const int x = std::min(left + workArea.left(), screen.width() - icon.width());
    const int y = std::min(top + workArea.top(), screen.height() - icon.height());
    placement.normal = QRect(x, y, right - left, bottom - top);
    return placement;
}

std::optional<CFramePlacement> ReadFramePlacement(const CProfile& profile, const QRect& workArea,
                                                  const QSize& screen, const QSize& icon) {
    QRV_TRY {
        using namespace FrameProfile;
        int values[5] = {-1, -1, -1, -1, -1};
        const char* const keys[5] = {kStatus, kTop, kLeft, kBottom, kRight};
        for (int i = 0; i < 5; ++i) {
            // A missing status counts as maximised, while a missing edge ends the reading and
            // leaves the rest at -1, so no placement results.
            values[i] = profile.GetProfileInt(kSection, keys[i], i == 0 ? CFramePlacement::kMaximised : -1);
            if (values[i] == -1)
                break;
        }
        return ComputeFramePlacement(values[0], values[1], values[2], values[3], values[4], workArea, screen,
                                     icon);
    }
    QRV_CATCH("ReadFramePlacement()")
}

// Bottom and right are stored as origin plus size, because QRect's own bottom() and right() lie
// one less. Top 100 and height 600 store 700, and reading gets 600 back. Each write stands before
// `&& written`, so a failed one does not skip those after it.
bool WriteFramePlacement(CProfile& profile, int showCommand, const QRect& normal, const QRect& workArea) {
    QRV_TRY {
        using namespace FrameProfile;
        const int left = normal.left() - workArea.left();
        const int top = normal.top() - workArea.top();
        bool written = profile.WriteProfileInt(kSection, kStatus, showCommand);
        written = profile.WriteProfileInt(kSection, kTop, top) && written;
        written = profile.WriteProfileInt(kSection, kLeft, left) && written;
        written = profile.WriteProfileInt(kSection, kBottom, top + normal.height()) && written;
        written = profile.WriteProfileInt(kSection, kRight, left + normal.width()) && written;
        return written;
    }
    QRV_CATCH("WriteFramePlacement()")
}
