// Where the console's main frame opens: the placement it keeps in section "Frame" of the console's
// profile ("Status", the show command 1 normal, 2 minimised, 3 maximised; "Top", "Left", "Bottom"
// and "Right", the restored rectangle relative to the work area, right and bottom exclusive).
//
// A placement counts only when all five values are there. Its left and top edges are moved by the
// work area's and kept at least one icon's size inside the right and bottom of the screen, so that
// part of the window stays where the operator can reach it; edges left of or above the screen
// stay as they are. A stored minimised state opens as normal.
//
// Threads: any; the profile functions on the user-interface thread.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <optional>

class CProfile;

struct CFramePlacement {
    // Show commands as stored.
    static constexpr int kNormal = 1;
    static constexpr int kMinimised = 2;
    static constexpr int kMaximised = 3;

    int showCommand = kMaximised;
    // The restored rectangle on the screen.
    QRect normal;
};

// The section and keys of the profile.
namespace FrameProfile {
inline constexpr const char* kSection = "Frame";
inline constexpr const char* kStatus = "Status";
inline constexpr const char* kTop = "Top";
inline constexpr const char* kLeft = "Left";
inline constexpr const char* kBottom = "Bottom";
inline constexpr const char* kRight = "Right";
}  // namespace FrameProfile

// The placement of the stored values (-1: missing), or std::nullopt when one is missing.
std::optional<CFramePlacement> ComputeFramePlacement(int status, int top, int left, int bottom, int right,
                                                     const QRect& workArea, const QSize& screen,
                                                     const QSize& icon);

// Reads the placement from `profile` ("Status" defaults to 3; reading stops at the first value
// that is missing).
std::optional<CFramePlacement> ReadFramePlacement(const CProfile& profile, const QRect& workArea,
                                                  const QSize& screen, const QSize& icon);

// Writes the show command and the restored rectangle (`normal` on the screen) to `profile`.
bool WriteFramePlacement(CProfile& profile, int showCommand, const QRect& normal, const QRect& workArea);
