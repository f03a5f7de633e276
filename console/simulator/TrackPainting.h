// The painting side of the track model and the two built-in tracks.
//
// CCore::Draw (declared with the model) is defined here: it paints what the last Recalculate
// left in the sections and loops, with pens, brushes, fonts and point buffers made on the first
// frame and kept by the core, so a frame allocates nothing of its own.
//
// The built-in tracks are native track files compiled into the program as resources of type
// "KXT": 903 the oval, 904 the road course. They are read from memory, never written out.
// Threads: the user-interface thread.
#pragma once

#include <vector>

#include "platform/Types.h"

class CCore;
class QPainter;
class QRect;

// The window's overlays that are neither track nor competitors, drawn on the painter the core
// was given with SetDC: the gradient background, the race distance with the laps to go, the
// finish banner and the start line. Its fonts are made once and kept.
class CDraw {
public:
    explicit CDraw(CCore* core);
    ~CDraw();
    CDraw(const CDraw&) = delete;
    CDraw& operator=(const CDraw&) = delete;

    void SetDC(QPainter* painter) { m_painter = painter; }
    QPainter* GetDC() const { return m_painter; }

    // Black to purple in 2-pixel strips across the width (down the height when `horizontal`).
    void DrawGradient(const QRect& rectangle, bool horizontal);
    void DrawStandings();
    void DrawStartGrid();

private:
    struct Fonts;
    CCore* m_core;
    QPainter* m_painter = nullptr;
    Fonts* m_fonts = nullptr;
};

// The core's drawing object, made with the core's paint tools on first use.
CDraw& DrawingOf(CCore& core);

inline constexpr int kOvalTrackId = 903;
inline constexpr int kRoadTrackId = 904;

// The bytes of a built-in track; empty when the program has no such resource.
std::vector<BYTE> ReadBuiltInTrack(int id);
// Loads a built-in track into the core; false when there is no such resource. A damaged
// resource throws as CDataTransfer::LoadBytes does.
bool LoadBuiltInTrack(CCore& core, int id);
