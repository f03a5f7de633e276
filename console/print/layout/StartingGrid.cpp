/*
 * Lays out, draws and stores the starting grid of one run. Layout turns an SGeometry snapshot into
 * boxes, row numbers and an end y without a painter or the object's state; Draw then pairs the
 * boxes with competitors found by start position and paints them through Fill and WriteText.
 * Paging, layout and the footer's page all depend on m_perPage, so a change of height, row counts
 * or row distance must be followed by UpdatePerPage. m_runId is the run being shown, -1 for none,
 * while m_storedRunId is the one a save writes.
 */
#include "console/print/layout/StartingGrid.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/print/layout/Lapchart.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/text/TLTextServices.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// Keeps the low 32 bits, so that an id of -1 which passed through a DWORD is recognised again:
// 4294967295 and -1 both give -1, the mark for "absent" or "no run" in this class.
int Low32(INT64 value) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// Space left of the first box of a row (pole left) or right of it (pole right): the row numbers.
constexpr int kRowStart = 50;
// Half of the 16-unit tile in DrawFinishLine. The tile step and the offset of the second square
// are literals there, so this value can't change alone.
constexpr int kBandSquare = 8;
// Between a slot's line and the name under it.
constexpr int kSlotGap = 3;

}  // namespace

// ---- the layout ----

int CStartingGrid::PerPage(int height, int oddRows, int evenRows, int rowDistance) {
    // Rows count in pairs, one odd and one even, and a single row left over is dropped. Height 820
    // at distance 30 gives 800 / 30 = 26 rows, 13 pairs, and with 2 + 2 boxes a pair 52 places. A
    // height under 20 gives 0.
    const int distance = std::max(1, rowDistance);
    const int rows = std::max(0, (height - 20) / distance);
    return (std::max(1, oddRows) + std::max(1, evenRows)) * (rows / 2);
}

int CStartingGrid::PagesFor(int highestPosition, int perPage) {
    if (perPage <= 0 || highestPosition <= 1)
        return 0;
    // Rounds up: at 52 a page, position 52 still fits on one page and 53 needs a second.
    return highestPosition / perPage + (highestPosition % perPage != 0 ? 1 : 0);
}

std::string CStartingGrid::Label(int position, int place, bool alphaNumeric) {
    // Letters follow the place in the row, not the grid position, so they start again at A in the
    // next row. Place 3 gives C; a seventh place falls back to the position.
    if (alphaNumeric && place >= 1 && place < 7)
        return std::string(1, static_cast<char>('A' + place - 1));
    return std::to_string(position);
}

// Works in one pass over the positions of the page: r is the row on this page from 0, c the place
// in the row, k the boxes used so far. base is the y of the current row, y the running one inside
// it, and x walks away from the pole side.
CStartingGrid::SPage CStartingGrid::Layout(const SGeometry& g, int page, int highest) {
    SPage result;
    const int odd = std::max(1, g.oddRows);
    const int even = std::max(1, g.evenRows);
    const int longest = std::max(odd, even);
    // Box width, taken from the longer kind of row so that both kinds fit: width 450 with at most
    // 2 boxes gives (450 - 50) / 2 = 200. With the pole right the first box starts a further s to
    // the left, because x is a box's left edge there too.
    const int s = std::max(0, (g.width - kRowStart) / longest);
    const int P = g.perPage;
    // Page 0 is laid out like page 1.
    const int m = page == 0 ? 1 : page;
    const int rowStart = g.poleLeft ? g.left + kRowStart : g.left + g.width - kRowStart - s;
    int base = g.topPole ? g.top + 20 : g.top + g.height - 20;
    int y = base;
    int r = 0;
    int c = 0;
    int k = 0;
    int x = rowStart;
    int count = odd;
    auto startRow = [&] {
        // r counts from 0, so an even r is an odd row (first, third) and takes the odd count.
        count = r % 2 == 0 ? odd : even;
        const int other = r % 2 == 0 ? even : odd;
        x = rowStart;
        if (count < other) {
            // Centres the shorter kind of row against the longer one by half the difference in
            // boxes. With 3 and 2 boxes of width 100 the row of 2 moves by 100 × (2.5 - 2) = 50,
            // away from the pole side.
            const int shift = static_cast<int>(s * ((odd + even) / 2.0 - count));
            x += g.poleLeft ? shift : -shift;
        }
    };
    startRow();
    // No places per page means no boxes; endY still holds the first row's base.
    if (P <= 0) {
        result.endY = y;
        return result;
    }
    // The start is computed in 64 bits because page times places could overflow an int. Positions
    // up to the highest get a box even where no competitor stands on them, which keeps gaps
    // visible.
    for (long long p = static_cast<long long>(m - 1) * P + 1; p <= highest; ++p) {
        ++c;
        ++k;
        if (k > P)
            break;
        if (c == 1) {
            const int top = g.topPole ? base + 10 : base - 45;
            const int left = g.poleLeft ? g.left + 2 : g.left + g.width - 80;
            const int right = g.poleLeft ? g.left + 102 : g.left + g.width;
            result.rows.push_back({r + (P / longest) * (m - 1) + 1, EdgeRect(left, top, right, top + 30)});
        }
        const QRect box = g.topPole ? EdgeRect(x, y + 10, x + s, y + 60) : EdgeRect(x, y - 25, x + s, y + 60);
        result.places.push_back({static_cast<int>(p), c, box});
        x += g.poleLeft ? s : -s;
        // The stagger adds up along the row, so the box in place 3 is offset by twice its value.
        // With the pole at the bottom the offset goes upwards, as the rows do.
        y += g.topPole ? g.stagger : -g.stagger;
        if (c == count) {
            c = 0;
            // The next row starts from base and not from y, otherwise the stagger of one row would
            // carry over into the next.
            base += g.topPole ? g.rowDistance : -g.rowDistance;
            y = base;
            ++r;
            startRow();
        }
    }
    // After a full row this is already the base of the row that would follow; after a partly
    // filled one it is the last box's y plus one stagger step.
    result.endY = y;
    return result;
}

// ---- construction ----

CStartingGrid::CStartingGrid(CRMComm* context, CDrawObjectServices* window, int type, int section)
    : CDrawObject(context, window, type, section),
      m_titleFont(ChartFont(-24, SLogFont::kWeightBold)),
      m_textFont(ChartFont(-10, SLogFont::kWeightNormal)),
      m_smallBoldFont(ChartFont(-10, SLogFont::kWeightBold)),
      m_positionFont(ChartFont(-15, SLogFont::kWeightBold)),
      m_largeBoldFont(ChartFont(-28, SLogFont::kWeightBold)) {}

CStartingGrid::~CStartingGrid() {
    // The own view pointer is cleared before the detach, in the same order as in OnDisconnect.
    if (CRMView* view = GetView()) {
        SetView(nullptr);
        Detach(view, 1);
    }
}

// Passes m_perPage on as it stands and doesn't compute it, so a value read from a record stays in
// force until UpdatePerPage runs. The row counts go out unclamped; Layout limits them itself.
CStartingGrid::SGeometry CStartingGrid::Geometry() const {
    SGeometry g;
    g.left = m_left;
    g.top = m_top;
    g.width = m_width;
    g.height = m_height;
    g.oddRows = m_oddRows;
    g.evenRows = m_evenRows;
    g.stagger = m_stagger;
    g.rowDistance = std::max(1, m_rowDistance);
    g.perPage = m_perPage;
    g.poleLeft = m_poleLeft != 0;
    g.topPole = m_ascending != 0;
    return g;
}

// Overwrites the stored number of places. ReadLayoutDefaults calls it after taking new row counts,
// Resize after a new height.
void CStartingGrid::UpdatePerPage() {
    m_perPage = PerPage(m_height, m_oddRows, m_evenRows, m_rowDistance);
}

// Without a context or a default run it returns early and leaves the members and m_perPage as they
// were. Serialize therefore calls UpdatePerPage once more after it.
void CStartingGrid::ReadLayoutDefaults() {
    QRV_TRY {
        CRun* defaults = GetContext() != nullptr ? GetContext()->GetDefaultRun() : nullptr;
        if (defaults == nullptr)
            return;
        auto read = [&](const char* name, int absent) {
            // -1 stands for a missing parameter, while 0 is a real value: "PoleLeft" 0 puts the
            // pole on the right, whereas an absent one gives 1, the left.
            int value = Low32(defaults->GetParameterValue(name));
            return value == -1 ? absent : value;
        };
        m_ascending = read("Ascending", 1);
        m_poleLeft = read("PoleLeft", 1);
        m_evenRows = std::max(1, read("EvenRows", 2));
        m_oddRows = std::max(1, read("OddRows", 2));
        m_alphaNumeric = read("AlphaNumeric", 0);
        UpdatePerPage();
    }
    QRV_CATCH("CStartingGrid::ReadLayoutDefaults()")
}

// ---- the record ----

BOOL CStartingGrid::Serialize(CPrintDatablock& block, DWORD version, BOOL save) {
    // Writing and reading must keep the same field order. Records before kLayoutFromDefaultRunFrom
    // end the read after the run id and keep their stored places per page; later ones skip the
    // pairs, bind the run again and recompute the places from the default run's row counts. The
    // parameters are filled from m_runId before Connect is called, since Connect first resets that
    // member to -1.
    QRV_TRY {
        CDrawObject::Serialize(block, version, save);
        if (save) {
            // Saves m_storedRunId, so a grid bound for the moment to another run doesn't change
            // the template's run. The zeros fill positions the read skips, and the last one is the
            // pair count.
            block << 0 << m_spareText << m_infoText << m_poleLeft << 0 << 0 << m_reservedA << m_reservedB << 0
                  << 0 << m_ascending << m_stagger << m_rowDistance << m_perPage << m_rowNumbers
                  << m_numberOnly << static_cast<DWORD>(m_storedRunId) << 0;
            return 1;
        }
        int reserved = 0;
        DWORD runId = 0;
        block >> reserved >> m_spareText >> m_infoText >> m_poleLeft >> reserved >> reserved >> m_reservedA >>
            m_reservedB >> reserved >> reserved >> m_ascending >> m_stagger >> m_rowDistance >> m_perPage >>
            m_rowNumbers >> m_numberOnly >> runId;
        m_runId = m_storedRunId = static_cast<int>(runId);
        CPrintDatablock::CheckMeasure({m_stagger, m_rowDistance}, "grid distance");
        CPrintDatablock::CheckPerPage({m_perPage}, "places per page");
        // A stored or typed distance of 0 would divide the page into nothing.
        m_rowDistance = std::max(1, m_rowDistance);
        if (version < kLayoutFromDefaultRunFrom)
            return 1;
        int pairs = 0;
        block >> pairs;
        block.CheckCount(pairs, 8, "pair count");
        for (int i = 0; i < pairs; ++i)
            block >> reserved >> reserved;
        CParameters parameters("UniqueID", static_cast<DWORD>(m_runId));
        Connect("", &parameters);
        ReadLayoutDefaults();
        UpdatePerPage();
        return 1;
    }
    QRV_CATCH("CStartingGrid::Serialize()")
}

// ---- binding and the run's competitors ----

void CStartingGrid::Connect(const std::string& /*viewName*/, const CParameters* parameters) {
    // Lets go of the previous binding first, as OnDisconnect would otherwise wipe the new id. Null
    // parameters leave the grid without a run. m_storedRunId stays untouched here.
    QRV_TRY {
        OnDisconnect();
        m_runId = parameters != nullptr ? Low32(parameters->GetValue("UniqueID")) : -1;
    }
    QRV_CATCH("CStartingGrid::Connect()")
}

void CStartingGrid::ChooseRun(DWORD run) {
    // Goes through Connect for the binding and then copies the id to m_storedRunId, which Connect
    // alone doesn't do; without that step the choice would be missing from the next save.
    QRV_TRY {
        CParameters parameters("UniqueID", run);
        Connect(std::string(), &parameters);
        m_storedRunId = m_runId;
    }
    QRV_CATCH("CStartingGrid::ChooseRun()")
}

// Can be called repeatedly: without a view only m_runId is reset. The stored run survives, so a
// save afterwards still writes it.
void CStartingGrid::OnDisconnect() {
    QRV_TRY {
        if (CRMView* view = GetView()) {
            SetView(nullptr);
            Detach(view, 1);
        }
        m_runId = -1;
    }
    QRV_CATCH("CStartingGrid::OnDisconnect()")
}

// Despite its name this is the highest start position, not a number of competitors: positions 1, 2
// and 5 give 5, and the layout then has boxes for 3 and 4 as well. An unbound grid gives 0.
int CStartingGrid::GetMaxCompetitorCount() const {
    QRV_TRY {
        if (GetContext() == nullptr || m_runId == -1)
            return 0;
        const DWORD run = static_cast<DWORD>(m_runId);
        int highest = 0;
        for (CBaseCompetitor* c = GetContext()->CompetitorGetHead(run); c != nullptr;
             c = GetContext()->CompetitorGetNext(run))
            highest = std::max(highest, static_cast<int>(c->GetStartPosition()));
        return highest;
    }
    QRV_CATCH("CStartingGrid::GetMaxCompetitorCount()")
}

// Walks the run's list for each call, and Draw calls it once per box. If two competitors share a
// position, the first in list order is shown. Positions of 0 or below are refused, so a competitor
// without a grid place is not found by them.
CBaseCompetitor* CStartingGrid::GetCompetitorAt(int position) const {
    QRV_TRY {
        if (GetContext() == nullptr || m_runId == -1 || position <= 0)
            return nullptr;
        const DWORD run = static_cast<DWORD>(m_runId);
        for (CBaseCompetitor* c = GetContext()->CompetitorGetHead(run); c != nullptr;
             c = GetContext()->CompetitorGetNext(run))
            if (c->GetStartPosition() == position)
                return c;
        return nullptr;
    }
    QRV_CATCH("CStartingGrid::GetCompetitorAt()")
}

// Draw compares its page number with this result to find the page that carries the footer, so both
// must work from the same m_perPage.
int CStartingGrid::NeedsNoOfPages() {
    QRV_TRY {
        if (m_perPage <= 0)
            return 0;
        return PagesFor(GetMaxCompetitorCount(), m_perPage);
    }
    QRV_CATCH("CStartingGrid::NeedsNoOfPages()")
}

// ---- drawing ----

void CStartingGrid::Fill(QPainter& dc, const QRect& rect, COLORREF colour) const {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Rectangles are in layout units; they are converted for the printer only, and drawn as given
    // on screen. WriteText does the same.
    QRect device =
        CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr ? GetWindow()->ConvertRect(rect) : rect;
    dc.fillRect(device, ToQColor(colour));
}

void CStartingGrid::WriteText(QPainter& dc, const QRect& rect, const std::string& text, const SLogFont& font,
                              COLORREF colour, int horizontal, bool singleLine) {
    // Empty text or an empty rectangle is skipped here, so callers can pass missing parameters and
    // clipped-away rectangles without testing them.
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0 || GetWindow() == nullptr ||
        GetWindow()->GetTextServices() == nullptr)
        return;
    CTLTextServices& services = *GetWindow()->GetTextServices();
    CTLPainterSurface surface(dc);
    // The text services belong to the window and are shared between calls, so style, alignment,
    // font and text are set anew each time. Otherwise the single line of one name would also apply
    // to the next text.
    services.SetStyle(singleLine ? CTLTextServices::kSingleLine
                                 : CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
    services.SetHorizontalAlignMode(horizontal);
    // Font heights are negative character heights, so the sign is turned: -10 is passed as size
    // 10.
    services.SetLogFont(font, -font.height);
    services.SetText(text.c_str());
    dc.setPen(ToQColor(colour));
    QRect device =
        CQRVBufferDC::IsPrinting(dc) && GetWindow() != nullptr ? GetWindow()->ConvertRect(rect) : rect;
    services.FormatText(surface, device, 1.0);
}

// Paints from back to front: white ground, band and header, row numbers, boxes, footer. The base
// class draws last, after restore(), so it gets the painter in the state the caller handed over.
void CStartingGrid::Draw(QPainter* dc, BOOL leftButton, int pageNumber) {
    QRV_TRY {
        if (dc == nullptr)
            return;
        dc->save();
        if (GetWindow() != nullptr && GetWindow()->GetTextServices() != nullptr) {
            CTLTextServices& services = *GetWindow()->GetTextServices();
            services.SetStyle(CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
            // WriteText doesn't set the vertical alignment, so the value set here holds for the
            // whole grid. Without it the texts would follow whatever the shared services were last
            // set to.
            services.SetVerticalAlignMode(CTLTextServices::kAlignTop);
            services.SetHorizontalAlignMode(CTLTextServices::kAlignCentre);
        }
        Fill(*dc, GetBox(), RGB(255, 255, 255));
        dc->setBackgroundMode(Qt::TransparentMode);
        const SGeometry geometry = Geometry();
        DrawFinishLine(*dc, pageNumber, geometry);
        const SPage page = Layout(geometry, pageNumber, GetMaxCompetitorCount());
        if (m_rowNumbers) {
            // The number's rectangle has a fixed size and can reach past the object, so it is cut
            // to the object's bounds.
            for (const SRowNumber& row : page.rows)
                WriteText(*dc, row.rect.intersected(GetRect()), " " + std::to_string(row.number),
                          m_largeBoldFont, kSilver,
                          m_poleLeft ? CTLTextServices::kAlignLeft : CTLTextServices::kAlignRight);
        }
        for (const SPlace& place : page.places)
            DrawCompetitor(*dc, place.box, GetCompetitorAt(place.position), place.position, place.place);
        CRun* run = GetContext() != nullptr && m_runId != -1
                        ? GetContext()->RunFind(static_cast<DWORD>(m_runId))
                        : nullptr;
        if (run != nullptr && pageNumber == NeedsNoOfPages()) {
            // The footer follows the last box instead of sitting at the page's foot. With the pole
            // at the top, top 0, distance 30 and two full rows of two, endY is 80 and the footer
            // takes y 140 to 160.
            const int y = page.endY;
            QRect footer = m_ascending ? EdgeRect(m_left, y + 60, m_left + m_width, y + 80)
                                       : EdgeRect(m_left, y + 10, m_left + m_width, y + 50);
            WriteText(*dc, footer, run->GetParameterString("StartingGridFooter"), m_textFont, RGB(0, 0, 0));
        }
        dc->restore();
        CDrawObject::Draw(dc, leftButton, pageNumber);
    }
    QRV_CATCH("CStartingGrid::Draw()")
}

// Draws the band on every page but the header text on page 1 alone. The band lies at the top edge
// or the bottom edge, on the side where the first row is.
void CStartingGrid::DrawFinishLine(QPainter& dc, int pageNumber, const SGeometry& g) {
    QRV_TRY {
        const int x0 = g.left;
        const int y0 = g.top;
        const int w = g.width;
        const int h = g.height;
        CRun* run = GetContext() != nullptr && m_runId != -1
                        ? GetContext()->RunFind(static_cast<DWORD>(m_runId))
                        : nullptr;
        if (pageNumber == 1 && run != nullptr) {
            QRect header = g.topPole ? EdgeRect(x0, y0 + 20, x0 + w, y0 + 40)
                                     : EdgeRect(x0, y0 + h - 28, x0 + w, y0 + h - 8);
            WriteText(dc, header, run->GetParameterString("StartingGridHeader"), m_textFont, RGB(0, 0, 0));
        }
        const int bandTop = g.topPole ? y0 : y0 + h - 16;
        int x = x0;
        for (; x < x0 + w - 16; x += 16) {
            // Each tile is 16 units wide with two black squares on its diagonal; the white ones
            // are the ground Draw has filled. The loop stops before a tile could reach the right
            // edge: width 100 gives six tiles, and x ends at 96. The frame uses that x as its
            // right end, so it closes on the last tile and not on the object's edge.
            if (g.topPole) {
                Fill(dc, EdgeRect(x, y0, x + kBandSquare, y0 + kBandSquare), RGB(0, 0, 0));
                Fill(dc, EdgeRect(x + 8, y0 + 8, x + 16, y0 + 16), RGB(0, 0, 0));
            } else {
                Fill(dc, EdgeRect(x, y0 + h - 8, x + kBandSquare, y0 + h), RGB(0, 0, 0));
                Fill(dc, EdgeRect(x + 8, y0 + h - 16, x + 16, y0 + h - 8), RGB(0, 0, 0));
            }
        }
        // The band's frame.
        Fill(dc, EdgeRect(x0, bandTop, x, bandTop + 1), RGB(0, 0, 0));
        Fill(dc, EdgeRect(x0, bandTop + 15, x, bandTop + 16), RGB(0, 0, 0));
        Fill(dc, EdgeRect(x0, bandTop, x0 + 1, bandTop + 16), RGB(0, 0, 0));
        Fill(dc, EdgeRect(x - 1, bandTop, x, bandTop + 16), RGB(0, 0, 0));
    }
    QRV_CATCH("CStartingGrid::DrawFinishLine()")
}

// Writes the label first and stops there for a null competitor, which is how a gap shows its
// position alone. Otherwise it adds the slot line and either the number in large type or the name,
// and after a name the line chosen by "StartingGridData"; -1 there means no such line.
void CStartingGrid::DrawCompetitor(QPainter& dc, QRect box, const CBaseCompetitor* competitor, int position,
                                   int place) {
    // Edges are left plus width because QRect::right() is one less. The texts run down from the
    // box top with the pole at the top, and up from it with the pole at the bottom. For a box top
    // of 30 and a top pole, the label is at 30, the line at 48, the name at 51 and the third line
    // at 64. For a box top of 775 and a bottom pole, label and line are at 775, the name at 757
    // and the third line at 744.
    QRV_TRY {
        const int left = box.left();
        const int right = box.left() + box.width();
        const int bottom = box.top() + box.height();
        int top = box.top();
        WriteText(dc, box, Label(position, place, m_alphaNumeric != 0),
                  m_numberOnly ? m_smallBoldFont : m_positionFont, RGB(0, 0, 0));
        if (competitor == nullptr)
            return;
        const int cx = left + (right - left) / 2;
        const bool topPole = m_ascending != 0;
        if (!topPole)
            Fill(dc, EdgeRect(cx - 60, top, cx + 60, top + 1), kSilver);
        if (m_numberOnly)
            top += topPole ? 12 : -32;
        else
            top += topPole ? 18 : -18;
        // Below the slot line the texts keep a gap from it, which the ring of an "Å" needs; the
        // name stays within the line's length, as a single line.
        const int line = top;
        if (topPole)
            top += kSlotGap;
        const QRect slot = EdgeRect(std::max(left, cx - 60), top, std::min(right, cx + 60), bottom);
        if (m_numberOnly)
            WriteText(dc, EdgeRect(left, top, right, bottom), competitor->GetNumber(), m_largeBoldFont,
                      RGB(0, 0, 0));
        else
            WriteText(dc, slot, "[" + competitor->GetNumber() + "] " + competitor->GetCombinedName(0),
                      m_smallBoldFont, RGB(0, 0, 0), CTLTextServices::kAlignCentre, true);
        if (topPole)
            Fill(dc, EdgeRect(cx - 60, line, cx + 60, line + 1), kSilver);
        if (m_numberOnly)
            return;
        CRun* run = GetContext() != nullptr && m_runId != -1
                        ? GetContext()->RunFind(static_cast<DWORD>(m_runId))
                        : nullptr;
        const int choice = run != nullptr ? Low32(run->GetParameterValue("StartingGridData")) : -1;
        if (choice == -1)
            return;
        const std::string data =
            choice == kDataClass ? competitor->GetClass() : competitor->GetAdditionalField(choice);
        const std::string note = competitor->GetAdditionalField(kGridComment);
        const std::string shown = note.empty() ? data : "[" + note + "] " + data;
        top += topPole ? 13 : -13;
        WriteText(dc, EdgeRect(left, top, right, bottom), shown, m_textFont, RGB(0, 0, 0));
    }
    QRV_CATCH("CStartingGrid::DrawCompetitor()")
}

// ---- editing ----

void CStartingGrid::Resize(const QPoint& point, QPainter* dc, DWORD handle) {
    // The places per page depend on the height, so they are recomputed once the base class has
    // applied the new size; the number of pages can change with them.
    QRV_TRY {
        CDrawObject::Resize(point, dc, handle);
        UpdateRect();
        UpdatePerPage();
    }
    QRV_CATCH("CStartingGrid::Resize(CPoint& aPoint, CDC *pDC)")
}

void CStartingGrid::MakeControls() {
    QRV_TRY {
        if (GetContext() != nullptr) {
            // Sets m_runId directly and leaves m_storedRunId alone. Without an active run the
            // present binding stays.
            if (CRun* active = GetContext()->GetActiveRun())
                m_runId = static_cast<int>(active->GetID());
        }
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteControl,
                  CProgramContext::Translate("lgHint_Delete"));
    }
    QRV_CATCH("CStartingGrid::MakeControls()")
}

// Puts the button 17 units in from the right edge and 1 below the top: left 0, top 0, width 400
// gives (383, 1). A narrow object keeps it at left + 1, and one lower than 18 units moves it
// upwards, to y -7 for height 10.
QPoint CStartingGrid::CalcControlPos(int id) {
    QRV_TRY {
        if (id != kDeleteControl)
            return QPoint(0, 0);
        return QPoint(std::max(m_left + m_width - 17, m_left + 1),
                      std::min(m_top + 1, m_top + m_height - 17));
    }
    QRV_CATCH("CStartingGrid::CalcControlPos()")
}

void CStartingGrid::OnControlAction(int id) {
    QRV_TRY {
        if (id == kDeleteControl) {
            // The controls are switched off while the object is still in its window; DeleteThis
            // comes last and no member is used after it.
            DisableControls();
            DeleteThis();
        }
    }
    QRV_CATCH("CStartingGrid::OnControlAction()")
}

// Disconnects before the window removes the object, since the object must not be relied on after
// RemoveObject. Without a context nothing happens at all.
void CStartingGrid::DeleteThis() {
    QRV_TRY {
        if (GetContext() == nullptr)
            return;
        OnDisconnect();
        if (GetWindow() != nullptr)
            GetWindow()->RemoveObject(this);
    }
    QRV_CATCH("CStartingGrid::DeleteThis()")
}

// A new setting that a copy should keep has to be added to this list.
void CStartingGrid::Assign(const CStartingGrid& other) {
    if (&other == this)
        return;
    AssignBase(other);
    m_spareText = other.m_spareText;
    m_infoText = other.m_infoText;
    m_poleLeft = other.m_poleLeft;
    m_reservedA = other.m_reservedA;
    m_reservedB = other.m_reservedB;
    m_ascending = other.m_ascending;
    m_stagger = other.m_stagger;
    m_rowDistance = other.m_rowDistance;
    // Copied and not recomputed, so a number of places that came from a record is the same in the
    // copy.
    m_perPage = other.m_perPage;
    m_rowNumbers = other.m_rowNumbers;
    m_numberOnly = other.m_numberOnly;
    m_runId = other.m_runId;
    m_storedRunId = other.m_storedRunId;
    m_oddRows = other.m_oddRows;
    m_evenRows = other.m_evenRows;
    m_alphaNumeric = other.m_alphaNumeric;
    SetPageNumber(other.GetPageNumber());
    // Comes last because the rectangle has to follow the position and size taken over by
    // AssignBase.
    UpdateRect();
}

// The copy is made for the document section. MakeControls runs after Assign and so has the last
// word on the run: with an active run the copy shows that one, while its stored run remains the
// source's.
std::unique_ptr<CDrawObject> CStartingGrid::Copy() {
    QRV_TRY {
        auto copy = std::make_unique<CStartingGrid>(GetContext(), GetWindow(), GetType(), kSectionDocument);
        copy->Assign(*this);
        copy->MakeControls();
        return copy;
    }
    QRV_CATCH("CStartingGrid::Copy()")
}

// Takes over character set and face only. Sizes and weights stay, because the fixed distances
// between the lines in DrawCompetitor are measured for them.
void CStartingGrid::SetFont(const SLogFont& font) {
    QRV_TRY {
        for (SLogFont* own :
             {&m_titleFont, &m_textFont, &m_smallBoldFont, &m_positionFont, &m_largeBoldFont}) {
            own->charSet = font.charSet;
            own->faceName = font.faceName;
        }
        InvalidateObject();
    }
    QRV_CATCH("CStartingGrid::SetFont()")
}
