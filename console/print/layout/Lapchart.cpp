/*
 * Draws one run's lap chart on a print layout, split over pages by laps and then by blocks of
 * positions. Initialize, ChooseRun and Copy hand a run id to Connect, which asks the client for a
 * view; while that view has no rows, Draw writes a hint in place of the chart. When data arrives,
 * OnNotifyData repaints and asks the window to check its pages. NeedsNoOfPages counts with the
 * same static helpers that DrawLapchart uses to place a page, so the two must change together. The
 * text services come from the window: Draw sets their common modes, WriteText the rest for each
 * text.
 */
#include "console/print/layout/Lapchart.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cstdint>

#include "client/RMCell.h"
#include "client/RMComm.h"
#include "client/RMView.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/text/TLTextServices.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

constexpr BYTE kDefaultCharset = 1;
constexpr BYTE kTrueTypePrecision = 4;
constexpr BYTE kCharacterClipPrecision = 1;
constexpr BYTE kFixedPitch = 1;
constexpr int kYellowFlagColour = 2;
// Empty-state texts are written at the middle less these, and their shadow one unit further.
constexpr int kEmptyTextLeft = 24;
constexpr int kEmptyTextUp = 10;

// Keeps the low 32 bits and reads them as signed, so a run id of 4294967295 comes back as -1, the
// mark for no run.
int LowWord32(INT64 value) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

// The height is meant to be negative: WriteText and DrawEmptyLapchart negate it, so -9 gives a
// text size of 9 and a hint box 18 units high.
SLogFont ChartFont(int height, int weight) {
    SLogFont font;
    font.height = height;
    font.weight = weight;
    font.charSet = kDefaultCharset;
    font.outPrecision = kTrueTypePrecision;
    font.clipPrecision = kCharacterClipPrecision;
    font.quality = SLogFont::kProofQuality;
    font.pitchAndFamily = kFixedPitch;
    font.faceName = "Arial";
    return font;
}

// Width 400 gives v = 298, and 298 / 20 - 3 = 11 laps. A narrow chart gives zero or less (width
// 100: v = -2, result -3), so whoever divides or multiplies by the result must raise it to 1
// first, as PagesFor and OffsetFor do.
int CLapchart::LapsPerPage(int width) {
    const int v = width + 8 - kDriverColumnWidth + kLapColumnWidth;
    if (v == 0)
        return 0;
    return v / kLapColumnWidth - 3;
}

// Rounds up: 45 lap rows at 11 a page fill 4 pages and leave 1 row over, which makes 5. No lap
// rows means 0 pages here; the overload with positions raises that to 1.
int CLapchart::PagesFor(int lapRows, int lapsPerPage) {
    if (lapRows <= 0)
        return 0;
    const int p = std::max(1, lapsPerPage);
    return lapRows / p + (lapRows % p != 0 ? 1 : 0);
}

// Page 3 at 11 laps a page passes over 22 rows. Page 0 and negative pages count as the first page
// and pass over none.
int CLapchart::OffsetFor(int page, int lapsPerPage) {
    return std::max(0, page - 1) * std::max(1, lapsPerPage);
}

// Height 100 gives 101 / 13 = 7 rows, less the two at the top, so 5 positions. The result has to
// agree with the loop limits in DrawDrivers and DrawLapRow; if they drift apart, positions are
// lost or repeated between pages.
int CLapchart::PositionsPerPage(int height) {
    // Row i is drawn while it ends above y + h + 3; rows 0 and 1 hold the headings and laps.
    return std::max(0, (height + 1) / kRowHeight - 2);
}

// The lap pages run fastest. With 3 lap pages and 5 positions a page, page 4 has index 3, so it
// shows lap page 3 % 3 + 1 = 1 again, now from position 3 / 3 * 5 = 5 (0-based). Both divisors are
// raised to at least 1, so an empty chart or a low box does not divide by zero.
CLapchart::SPagePlace CLapchart::PlaceOf(int page, int lapPages, int positionsPerPage) {
    const int index = std::max(0, page - 1);
    const int laps = std::max(1, lapPages);
    return SPagePlace{index % laps + 1, index / laps * std::max(1, positionsPerPage)};
}

int CLapchart::PagesFor(int lapRows, int lapsPerPage, int positions, int positionsPerPage) {
    const int lapPages = std::max(1, PagesFor(lapRows, lapsPerPage));
    // A box without room for a position shows none on any page: it needs no more of them.
    if (positionsPerPage <= 0)
        return lapPages;
    // Rounds up as for laps: 12 positions at 5 a page need 3 blocks. With 5 lap pages that makes
    // 15 pages in all. A grid without competitors still counts as one block.
    const int blocks =
        std::max(1, positions / positionsPerPage + (positions % positionsPerPage != 0 ? 1 : 0));
    return lapPages * blocks;
}

// The first two cells of the grid row hold no competitor; a row with fewer than two cells gives 0
// instead of a negative count.
int CLapchart::Positions() const {
    CRMView* view = GetView();
    if (view == nullptr || view->GetRows().empty())
        return 0;
    return std::max(0, view->GetRows().front()->GetCellCount() - 2);
}

CLapchart::CLapchart(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : CDrawObject(context, window, type, section),
      m_normalFont(ChartFont(kFontHeight, SLogFont::kWeightNormal)),
      m_headerFont(ChartFont(kFontHeight, SLogFont::kWeightBold)),
      m_lapFont(ChartFont(kFontHeight, SLogFont::kWeightBold)) {
    m_width = kDefaultWidth;
    m_height = kDefaultHeight;
}

CLapchart::~CLapchart() {
    // The pointer is cleared before Detach, so anything that asks this chart for its view during
    // the detaching finds none.
    if (CRMView* view = GetView()) {
        SetView(nullptr);
        Detach(view, 1);
    }
}

// A runId of -1 keeps the run the chart already has; if that is -1 too, nothing is connected. Any
// other id becomes both the shown run and the stored one.
void CLapchart::Initialize(int /*ignored*/, int runId) {
    QRV_TRY {
        if (runId != -1)
            m_runId = m_storedRunId = runId;
        if (m_runId != -1) {
            CParameters parameters("UniqueID", static_cast<DWORD>(m_runId));
            Connect("", &parameters);
        }
    }
    QRV_CATCH("CLapchart::Initialize()")
}

// The old view is let go first, so a call without a usable run leaves the chart unbound and not on
// its former data. Only m_runId changes here: m_storedRunId, which Serialize writes, stays as it
// was. SetView comes before Attach, so a notification during the attaching already finds the view.
void CLapchart::Connect(const std::string& /*viewName*/, const CParameters* parameters) {
    QRV_TRY {
        OnDisconnect();
        m_runId = parameters != nullptr ? LowWord32(parameters->GetValue("UniqueID")) : -1;
        if (m_runId == -1 || GetContext() == nullptr)
            return;
        CRMView* view = GetContext()->CreateView("lgView_Lapchart", 1, *parameters, 0);
        SetView(view);
        Attach(view);
    }
    QRV_CATCH("CLapchart::Connect()")
}

// Connect sets m_runId before it looks for a context, so the chosen run is stored even when no
// view can be made. Copying m_runId after the call also puts a run of 4294967295 into the record
// as -1.
void CLapchart::ChooseRun(DWORD run) {
    QRV_TRY {
        CParameters parameters("UniqueID", run);
        Connect(std::string(), &parameters);
        m_storedRunId = m_runId;
    }
    QRV_CATCH("CLapchart::ChooseRun()")
}

// Does nothing without a view, so it may be called repeatedly. The run id stays.
void CLapchart::OnDisconnect() {
    QRV_TRY {
        if (CRMView* view = GetView()) {
            SetView(nullptr);
            Detach(view, 1);
        }
    }
    QRV_CATCH("CLapchart::OnDisconnect()")
}

// New rows can change what NeedsNoOfPages returns, so a repaint alone is not enough and the window
// is asked to check the pages too.
void CLapchart::OnNotifyData(ENotifyKind /*kind*/, CRMView* /*view*/) {
    QRV_TRY {
        InvalidateObject();
        if (GetWindow() != nullptr)
            GetWindow()->CheckPages();
    }
    QRV_CATCH("CLapchart::OnNotifyData()")
}

// The view is going away by itself, so it is dropped without Detach. The comparison keeps a late
// message about an earlier view from clearing the one now shown.
void CLapchart::OnSubjectRemoved(CRMView* view) {
    QRV_TRY {
        if (GetView() == view)
            SetView(nullptr);
        InvalidateObject();
    }
    QRV_CATCH("CLapchart::OnSubjectRemoved()")
}

// The order of the three ints is the record format and must be the same in both branches. The
// stored run is written, not the shown one, so a chart bound to another run for printing saves its
// own.
BOOL CLapchart::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    QRV_TRY {
        CDrawObject::Serialize(block, version, save);
        if (save)
            block << m_reservedA << m_reservedB << m_storedRunId;
        else {
            block >> m_reservedA >> m_reservedB >> m_storedRunId;
            // Makes the run from the record the shown run as well, so that a later Initialize with
            // -1 or a Copy works with it.
            m_runId = m_storedRunId;
        }
        return 1;
    }
    QRV_CATCH("CLapchart::Serialize(CArchive &ar, DWORD FileVersion)")
}

// Row 0 names the competitors and is no lap, hence the size less one. Without a view or rows the
// answer is 0; with the grid row alone it is at least 1.
int CLapchart::NeedsNoOfPages() {
    QRV_TRY {
        CRMView* view = GetView();
        if (view == nullptr || view->GetRows().empty())
            return 0;
        return PagesFor(static_cast<int>(view->GetRows().size()) - 1, GetLapsPerPage(), Positions(),
                        PositionsPerPage(m_height));
    }
    QRV_CATCH("CLapchart::NeedsNoOfPages()")
}

// ---- drawing ----

void CLapchart::Fill(QPainter& dc, const QRect& rect, COLORREF colour) const {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Coordinates are layout units. They are converted to device units for a printer only; on the
    // screen they are used as they stand.
    QRect device =
        CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr ? GetWindow()->ConvertRect(rect) : rect;
    dc.fillRect(device, ToQColor(colour));
}

void CLapchart::WriteText(QPainter& dc, const QRect& rect, const std::string& text, const SLogFont& font,
                          int horizontal, COLORREF colour) {
    if (text.empty() || GetWindow() == nullptr || GetWindow()->GetTextServices() == nullptr)
        return;
    CTLTextServices& services = *GetWindow()->GetTextServices();
    CTLPainterSurface surface(dc);
    // The services keep their state from one text to the next, so alignment, font and text are all
    // set again before FormatText. The vertical mode and the style are not set here and rely on
    // Draw.
    services.SetHorizontalAlignMode(horizontal);
    services.SetLogFont(font, -font.height);
    services.SetText(text.c_str());
    dc.setPen(ToQColor(colour));
    QRect device =
        CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr ? GetWindow()->ConvertRect(rect) : rect;
    services.FormatText(surface, device, 1.0);
}

// The painter is saved and restored around the chart, so the pen, font and background mode set
// here do not reach the base class drawing that follows. With rows present, a box at most 60 wide
// or 40 high shows no chart.
void CLapchart::Draw(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        dc->save();
        if (GetWindow() != nullptr && GetWindow()->GetTextServices() != nullptr) {
            CTLTextServices& services = *GetWindow()->GetTextServices();
            services.SetStyle(CTLTextServices::kNoHeightLimit);
            services.SetVerticalAlignMode(CTLTextServices::kAlignMiddle);
        }
        dc->setBackgroundMode(Qt::TransparentMode);
        CRMView* view = GetView();
        if (view == nullptr)
            DrawEmptyLapchart(*dc, CProgramContext::Translate("lgHeader_No_Run_Selected"));
        else if (view->GetRows().empty())
            DrawEmptyLapchart(*dc, CProgramContext::Translate("lgLabel_Retrieving_Data"));
        else if (m_width > 60 && m_height > 40)
            DrawLapchart(*dc, pageNumber);
        dc->restore();
        CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CLapchart::Draw(CDC *pDC, BOOL LeftButton, BOOL FastMode)")
}

// The text is written twice: black first, then white one unit up and to the left, which leaves the
// black as a shadow. In the reverse order the shadow would cover the text.
void CLapchart::DrawEmptyLapchart(QPainter& dc, const std::string& text) {
    QRV_TRY {
        if (m_width < 60 || m_height < 20 || text.empty())
            return;
        const QString words = ToQString(text);
        QFont font = ToQFont(m_normalFont);
        auto write = [&](int left, int top, Qt::GlobalColor colour) {
            // A box as wide as the chart from the text's top-left corner; on paper it is converted
            // like every other rectangle, so the hint keeps its place on the page.
            QRect box(left, top, m_width, -m_normalFont.height * 2);
            if (CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr) {
                QRect device = GetWindow()->ConvertRect(box);
                QFont scaled = font;
                // The box is twice the font height (18 for 9), so half its converted height is the
                // font size in device units. The lower bound of 1 keeps the pixel size valid for
                // Qt, which needs it above zero.
                scaled.setPixelSize(std::max(1, device.height() / 2));
                dc.setFont(scaled);
                box = device;
            } else {
                dc.setFont(font);
            }
            dc.setPen(colour);
            dc.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, words);
        };
        const int left = m_left + m_width / 2 - kEmptyTextLeft;
        const int top = m_top + m_height / 2 - kEmptyTextUp;
        write(left, top, Qt::black);
        write(left - 1, top - 1, Qt::white);
    }
    QRV_CATCH("CLapchart::DrawEmptyLapchart()")
}

// With 5 lap pages, 11 laps and 5 positions a page, page 7 is lap page 2 from position 5
// (0-based): skip is 11 and the first column drawn is rows[12].
void CLapchart::DrawLapchart(QPainter& dc, int pageNumber) {
    QRV_TRY {
        CRMView* view = GetView();
        if (view == nullptr || view->GetRows().empty())
            return;
        const auto& rows = view->GetRows();
        const SPagePlace place =
            PlaceOf(pageNumber, std::max(1, PagesFor(static_cast<int>(rows.size()) - 1, GetLapsPerPage())),
                    PositionsPerPage(m_height));
        const int skip = GetOffSet(place.lapPage);
        const int first = place.firstPosition;
        const int D = m_driverWidth;
        const int L = m_lapWidth;
        DrawDrivers(dc, *rows.front(), EdgeRect(m_left, m_top + 1, m_left + D, m_top + m_height + 3), first);
        // The positions strip (x + D .. x + D + L) stays empty; the laps begin 4 units after it.
        int left = m_left + D + L + 4;
        const int objectRight = m_left + m_width + 4;
        int count = 0;
        for (std::size_t i = 1; i < rows.size(); ++i, ++count) {
            if (objectRight <= left + L)
                break;
            if (count < skip)
                continue;
            DrawLapRow(dc, *rows[i], EdgeRect(left, m_top + 1, left + L, m_top + m_height + 3), first);
            // Moves on for drawn laps only, so the first lap of every page stands at the same
            // place beside the competitors.
            left += L;
        }
    }
    QRV_CATCH("CLapchart::DrawLapchart()")
}

void CLapchart::DrawDrivers(QPainter& dc, const CRMViewRow& row, QRect r, int first) {
    QRV_TRY {
        const int D = m_driverWidth;
        const int L = m_lapWidth;
        const int R = m_rowHeight;
        const int limit = m_top + m_height + 3;
        int left = r.left();
        int top = r.top();
        int right = left + r.width();
        WriteText(dc, EdgeRect(left, top, right, top + R), CProgramContext::Translate("lgLabel_Competitors"),
                  m_headerFont, CTLTextServices::kAlignLeft, RGB(0, 0, 0));
        left += D + L + 10;
        right += D + L + 10;
        WriteText(dc, EdgeRect(left, top, right, top + R), CProgramContext::Translate("lgLabel_Laps"),
                  m_headerFont, CTLTextServices::kAlignLeft, RGB(0, 0, 0));
        left -= 2 * L + 10 + D;
        right -= 2 * L + 10 + D;
        for (int i = 0; i < row.GetCellCount() && top + R < limit; ++i) {
            // Positions ahead of the page's block stand on the pages before.
            if (i >= 2 && i - 2 < first)
                continue;
            // Rows for cells 0 and 1 are only stepped over, as the headings are already written. A
            // skipped position does not move top, so with first = 5 cell 7 lands in row 2 and is
            // numbered 6.
            if (i >= 2) {
                // After the shifts above, right is x + 110 with the default widths: the number
                // ends at x + 150 and the name starts at x + 2.
                WriteText(dc, EdgeRect(right, top, right + 2 * L, top + R), std::to_string(i - 1),
                          m_headerFont, CTLTextServices::kAlignRight, RGB(0, 0, 0));
                const CRMCell* cell = row.GetCell(i);
                WriteText(dc, EdgeRect(left + 22, top, right + 22, top + R),
                          cell != nullptr ? cell->GetText() : std::string(), m_normalFont,
                          CTLTextServices::kAlignLeft, RGB(0, 0, 0));
            }
            top += R;
        }
    }
    QRV_CATCH("CLapchart::DrawDrivers()")
}

// The row steps must match those of DrawDrivers, or the cells no longer line up with the position
// numbers. Cells 0 and 1 pass the position test on every page, so the lap number is repeated on
// each block of positions.
void CLapchart::DrawLapRow(QPainter& dc, const CRMViewRow& row, QRect r, int first) {
    QRV_TRY {
        CRMView* view = GetView();
        if (view == nullptr)
            return;
        const int R = m_rowHeight;
        const int limit = m_top + m_height + 3;
        const int left = r.left();
        const int right = left + r.width();
        int top = r.top();
        const int lapColumn = view->ColumnFind("lgHeader_Lap");
        const int flagsColumn = view->ColumnFind("lgHeader_RMFlags");
        for (int i = 0; i < row.GetCellCount() && top + R < limit; ++i) {
            if (i >= 2 && i - 2 < first)
                continue;
            // Cells 0 and 1 share the row under the headings.
            if (i == 0)
                top += R;
            const CRMCell* cell = row.GetCell(i);
            const std::string text = cell != nullptr ? cell->GetText() : std::string();
            const QRect rect = EdgeRect(left, top, right, top + R);
            // The text of the flags column is never written; the cell only turns yellow when its
            // value is 2.
            if (i == flagsColumn) {
                if (cell != nullptr && cell->GetInteger() == kYellowFlagColour)
                    Fill(dc, rect, kYellow);
            } else if (i == lapColumn) {
                WriteText(dc, rect, text, m_lapFont, CTLTextServices::kAlignCentre, RGB(0, 0, 0));
            } else {
                COLORREF colour = RGB(0, 0, 0);
                // A missing cell counts as unflagged. The fill must come before the text, which it
                // would otherwise cover.
                const BYTE flags = cell != nullptr ? cell->GetFlags() : 0;
                if (flags == kFilledFlag)
                    Fill(dc, rect, kFilledCell);
                else if (flags == kGreyFlag)
                    colour = kGreyText;
                WriteText(dc, rect, text, m_lapFont, CTLTextServices::kAlignCentre, colour);
            }
            // The line is one unit high, just above this cell. It is drawn after the cell above,
            // whose fill would otherwise hide it.
            if (i != lapColumn && !text.empty() && i != 0)
                Fill(dc, EdgeRect(left, top - 1, right, top), RGB(0, 0, 0));
            if (i != 0)
                top += R;
        }
    }
    QRV_CATCH("CLapchart::DrawLapRow()")
}

// ---- editing ----

QPoint CLapchart::CalcControlPos(int id) {
    // The control sits at the top right corner, or at the left edge when the chart is narrower
    // than 17 units.
    QRV_TRY {
        if (id != kDeleteControl)
            return QPoint(0, 0);
        if (m_width >= 17)
            return QPoint(m_left + m_width - kControlSize, m_top);
        return QPoint(m_left, m_top);
    }
    QRV_CATCH("CLapchart::CalcControlPos()")
}

void CLapchart::MakeControls() {
    QRV_TRY {
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteControl,
                  CProgramContext::Translate("lgHint_Delete"));
    }
    QRV_CATCH("CLapchart::MakeControls()")
}

void CLapchart::OnControlAction(int id) {
    QRV_TRY {
        if (id == kDeleteControl)
            DeleteThis();
    }
    QRV_CATCH("CLapchart::OnControlAction(int ID)")
}

// The view is released while the chart still belongs to the window. RemoveObject comes last, and
// no member is used after it.
void CLapchart::DeleteThis() {
    QRV_TRY {
        OnDisconnect();
        if (GetWindow() != nullptr)
            GetWindow()->RemoveObject(this);
    }
    QRV_CATCH("CLapchart::DeleteThis()")
}

// The fonts are not taken over and no view is requested; Copy calls Connect afterwards for that.
void CLapchart::Assign(const CLapchart& other) {
    QRV_TRY {
        if (&other == this)
            return;
        AssignBase(other);
        m_reservedA = other.m_reservedA;
        m_reservedB = other.m_reservedB;
        m_runId = other.m_runId;
        m_storedRunId = other.m_storedRunId;
    }
    QRV_CATCH("CLapchart::Assign()")
}

// The copy asks for a view of its own. An unbound chart passes -1 as 4294967295, which Connect
// turns back into -1, so its copy stays unbound as well.
std::unique_ptr<CDrawObject> CLapchart::Copy() {
    QRV_TRY {
        auto copy = std::make_unique<CLapchart>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        copy->Assign(*this);
        CParameters parameters("UniqueID", static_cast<DWORD>(m_runId));
        copy->Connect("", &parameters);
        copy->UpdateRect();
        return copy;
    }
    QRV_CATCH("CLapchart::Copy()")
}

// Heights and weights stay, because the row height is fixed and does not follow the font.
void CLapchart::SetFont(const SLogFont& font) {
    QRV_TRY {
        for (SLogFont* own : {&m_normalFont, &m_lapFont, &m_headerFont}) {
            own->charSet = font.charSet;
            own->faceName = font.faceName;
        }
        InvalidateObject();
    }
    QRV_CATCH("CLapchart::SetFont()")
}
