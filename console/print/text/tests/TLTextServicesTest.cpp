/*
 * Checks the layout and writing of text by CTLTextServices, first with exact numbers and then with
 * a real font. Most tests put an artificial face with round widths into the process-wide font
 * cache and format onto a surface that records fonts and lines instead of drawing, so breaks,
 * advances and positions can be worked out by hand. The last tests load a font file, measure it
 * from its outline and compare the line breaks in a picture with those on a PDF page. They are
 * skipped on a machine without the font file.
 */
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/print/layout/tests/PrintTestSupport.h"
#include "console/print/text/TLFontInfo.h"
#include "console/print/text/TLTextServices.h"
#include "controls/TextCodec.h"
#include "controls/tests/QtTestSupport.h"

namespace tltext_services_test {

// A stand-in face with an em of 720 design units: every character from code 32 on but '~' is
// one em wide and the cell one em high. On a 72-dpi surface at size 13 (10 points) a character
// is 10 units wide and a line 10 high.
const char* const kFixedFace = "Fixed Advance";

// Fills an entry by hand, so nothing is measured from an outline. The 224 widths cover codes 32 to
// 255, and dividing by the reference resolution of 72 turns 720 design units into an advance of
// 10. The advance of '~' is set to 0 to stand for a character the face does not know.
void CacheFixedFace(const SLogFont& font) {
    auto info = std::make_unique<CTLFontInfo>();
    info->FillInTextMetrics({720, 720, 32, 255}, 72);
    std::vector<int> widths(224, 720);
    info->FillInCharactersWidths(widths.data(), static_cast<int>(widths.size()), 32, 72);
    info->SetAdvance('~', 0);
    STLKerningPair pair{0xE9, 'a', -360};  // half a character, above code 127
    info->FillInKerningPairs(&pair, 1, 72);
    CTLTextServices::CacheFontData(font, std::move(info));
}

// Each call puts a fresh entry in the cache in place of the one before, so a test never depends on
// what another did to the face. Escapement and orientation are set together because SetLogFont
// refuses a font in which they differ.
SLogFont FixedFont(int orientation = 0) {
    SLogFont font = SLogFont::Arial(-13, SLogFont::kWeightNormal);
    font.faceName = kFixedFace;
    font.escapement = font.orientation = orientation;
    CacheFixedFace(font);
    return font;
}

// The arguments of one DrawLine call, held by value so that they can be read after the service has
// moved on to another text.
struct SDrawnLine {
    QPoint reference;
    int orientation = 0;
    std::string text;
    std::vector<int> advances;
    QRect clip;
};

// Both lists only grow: a second FormatText on the same surface adds its lines after those of the
// first, and fonts.back() is the font selected last.
class CRecordingSurface : public CTLTextSurface {
public:
    // At 72 units an inch one point is one unit, which makes size 13, or 13 / 1.3 = 10 points,
    // come out as 10 units.
    int ResolutionY() const override { return 72; }
    void SelectFont(const SLogFont& font) override { fonts.push_back(font); }
    void DrawLine(QPoint reference, int orientation, const std::string& text,
                  const std::vector<int>& advances, const QRect& clip) override {
        lines.push_back({reference, orientation, text, advances, clip});
    }
    std::vector<SLogFont> fonts;
    std::vector<SDrawnLine> lines;
};

// Returns copies, so the result outlives a new layout and the service itself.
std::vector<std::string> LineTexts(const CTLTextServices& services) {
    std::vector<std::string> texts;
    for (const auto& line : services.GetLines())
        texts.push_back(line->Text());
    return texts;
}

// Sets everything an object sets before FormatText except the alignment, which stays as the test
// left it. The ASSERT needs a void function and on failure leaves only this one, so the calling
// test still goes on.
void Prepare(CTLTextServices& services, const char* text, int style, int orientation = 0) {
    services.SetStyle(style);
    ASSERT_TRUE(services.SetLogFont(FixedFont(orientation), 13));
    services.SetText(text);
}

TEST(TLTextServicesTest, SettersKeepOnlyUsableValues) {
    CTLTextServices services;
    SLogFont font = SLogFont::Arial(-9, SLogFont::kWeightNormal, false, 1);
    EXPECT_TRUE(services.SetLogFont(font, 9));
    EXPECT_DOUBLE_EQ(9 / 1.3, services.GetPointSize());
    // The quality is changed on its way in: 1 is held as 2, and below 4 is held as 6.
    EXPECT_EQ(2, services.GetLogFont().quality);
    font.quality = 4;
    ASSERT_TRUE(services.SetLogFont(font, 9));
    EXPECT_EQ(6, services.GetLogFont().quality);

    struct Refused {
        int escapement;
        int orientation;
        const char* face;
        double size;
    };
    // Each entry has one reason to be refused: an angle that is not a quarter turn, an escapement
    // unlike the orientation, no face name, a zero size and a negative size. The last uses the
    // valid angle 1800, so only its size can be the cause.
    for (Refused r : {Refused{450, 450, "Arial", 9}, Refused{0, 900, "Arial", 9}, Refused{0, 0, "", 9},
                      Refused{0, 0, "Arial", 0}, Refused{1800, 1800, "Arial", -3}}) {
        SLogFont bad = font;
        bad.escapement = r.escapement;
        bad.orientation = r.orientation;
        bad.faceName = r.face;
        EXPECT_FALSE(services.SetLogFont(bad, r.size)) << r.orientation << " '" << r.face << "' " << r.size;
        // A refused font does not leave the earlier size in force: 9 / 1.3 points were held before
        // the loop, and the first refusal brings that to 0, the value with which nothing can be
        // laid out.
        EXPECT_EQ(0.0, services.GetPointSize());
    }

    // The two modes share one integer, the vertical one in the high four bits and the horizontal
    // one in the low four. Setting the second must leave the first alone: 0x30 and 2 give 0x32.
    services.SetVerticalAlignMode(CTLTextServices::kAlignBottom);
    services.SetHorizontalAlignMode(CTLTextServices::kAlignRight);
    EXPECT_EQ(0x32, services.GetAlignment());
    EXPECT_EQ(2, services.eHorizontalTextAlignMode());
    EXPECT_EQ(0x30, services.eVerticalTextAlignMode());

    // 0xFF also contains the kFormatted bit, 8. GetStyle masks that bit away and could not show
    // it, so IsFormatted is asked as well: a caller must not be able to declare a layout made.
    services.SetStyle(0xFF);
    EXPECT_EQ(7, services.GetStyle());
    EXPECT_FALSE(services.IsFormatted());

    EXPECT_FALSE(services.SetText(""));
    EXPECT_FALSE(services.SetText(nullptr));
    EXPECT_TRUE(services.SetText("x"));
}

TEST(TLTextServicesTest, FontCacheKeyIgnoresSizeAndCaseOfTheFace) {
    SLogFont regular = SLogFont::Arial(-9, SLogFont::kWeightNormal);
    // A face name used by no other test here, since entries in the process-wide cache outlast a
    // test and could otherwise be found for the bold or italic key.
    regular.faceName = "Key Test Face";
    CTLFontInfo* entry = CTLTextServices::CacheFontData(regular, std::make_unique<CTLFontInfo>());
    SLogFont same = regular;
    same.height = -40;
    same.faceName = "KEY test face";
    EXPECT_EQ(entry, CTLTextServices::FindCachedFont(same));
    SLogFont bold = regular;
    bold.weight = SLogFont::kWeightBold;
    SLogFont italic = regular;
    italic.italic = 1;
    // Weight and slant are part of the key because they change the outlines and with them the
    // widths; size is not, as one measurement is scaled to every size.
    EXPECT_EQ(nullptr, CTLTextServices::FindCachedFont(bold));
    EXPECT_EQ(nullptr, CTLTextServices::FindCachedFont(italic));
}

TEST(TLTextServicesTest, LineAdvancesCarryTheirRoundingError) {
    struct Case {
        std::string text;
        std::vector<double> advances;
        std::vector<int> expected;
    };
    // Three advances of 1.6 become 2, 2 and 1: the running sums are 2, 4 and 5 against 1.6, 3.2
    // and 4.8. Rounding each alone would give 6. In the same way five advances of 0.4 would all
    // round to 0, yet the line has to come out 2 wide.
    const Case cases[] = {
        {"abcde", {0.4, 0.4, 0.4, 0.4, 0.4}, {0, 0, 1, 0, 1}},
        {"abc", {1.6, 1.6, 1.6}, {2, 2, 1}},
        {"ab  ", {3.5, 3.5, 7.0, 7.0}, {4, 3}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        CTLTextLine line(c.text, c.advances);
        EXPECT_EQ(c.expected, line.Advances()) << c.text;
        double exact = 0;
        int sum = 0;
        // The bound is the line's own count, not the case's: "ab  " loses its trailing spaces and
        // their two advances of 7, leaving 4 and 3 for a total width of 7.
        for (std::size_t i = 0; i < line.Advances().size(); ++i) {
            exact += c.advances[i];
            sum += line.Advances()[i];
            EXPECT_LE(std::abs(sum - exact), 1.0) << c.text << " at " << i;
        }
        EXPECT_EQ(sum, line.TotalWidth());
    }
}

TEST(TLTextServicesTest, FormatsOnAFixedAdvanceFace) {
    const int wrap = CTLTextServices::kMultiLine | CTLTextServices::kWordWrap;
    const int multi = CTLTextServices::kMultiLine;
    struct Case {
        const char* text;
        int style;
        int width;
        int height;
        std::vector<std::string> lines;
    };
    // With characters 10 wide, a width of 35 holds three. Height is spent line by line and a line
    // is still begun while any is left: 25 goes to 15, 5 and -5, which gives three lines, and 15
    // gives two. In a single line a break becomes one space and the height plays no part. There
    // "abcd" and the ellipsis fill 50 exactly, a space before the ellipsis is dropped, and a box
    // of 5, narrower than the ellipsis itself, leaves the text whole. Wrapping without kMultiLine
    // is still a single line.
    const Case cases[] = {
        {"a\r\n\r\nb", wrap, 100, 100, {"a", "b"}},
        {"\r\nabc", wrap, 100, 100, {"", "abc"}},
        {"one\r\ntwo", wrap, 100, 100, {"one", "two"}},
        {"Hello, world", wrap, 60, 100, {"Hello,", "world"}},
        {"abcdefghij", wrap, 35, 100, {"abc", "def", "ghi", "j"}},  // from the front
        {"abcdef", wrap, 35, 100, {"abc", "def"}},                  // from the back
        {"abc", wrap, 5, 100, {"a", "b", "c"}},                     // wider than the line
        {"ab   cd", wrap, 20, 100, {"ab", "cd"}},                   // spaces hang over, still use room
        {"ab c", wrap, 30, 100, {"ab", "c"}},
        {"a b c d e", wrap, 20, 25, {"a", "b", "c"}},  // height budget of 2.5 lines
        {"a b c d e", wrap | CTLTextServices::kNoHeightLimit, 20, 25, {"a", "b", "c", "d", "e"}},
        {"abcdef\nx", multi, 20, 100, {"abcdef", "x"}},
        {"a\nb\nc", multi, 20, 15, {"a", "b"}},
        {"a\r\nb", CTLTextServices::kSingleLine, 5, 5, {"a b"}},
        // A single line too long for its box ends at a whole letter with an ellipsis.
        {"abcdefgh", CTLTextServices::kSingleLine, 50, 10, {"abcd\x85"}},
        {"abc defgh", CTLTextServices::kSingleLine, 50, 10, {"abc\x85"}},
        {"abc de", CTLTextServices::kSingleLine, 60, 10, {"abc de"}},
        {"a\r\nb", CTLTextServices::kWordWrap, 5, 5, {"a b"}},
    };
    CRecordingSurface surface;
    for (const Case& c : cases) {
        // A new service for each case, so that no style, layout or kept lines pass from one to the
        // next.
        CTLTextServices services;
        Prepare(services, c.text, c.style);
        // Formats directly, without FormatText, so the lines are read from the service and not
        // from the surface.
        EXPECT_TRUE(services.PerformFormating(surface, QRect(0, 0, c.width, c.height), 1.0)) << c.text;
        EXPECT_EQ(c.lines, LineTexts(services)) << c.text << " in " << c.width;
        EXPECT_EQ(10, services.GetLineHeight());
    }
}

TEST(TLTextServicesTest, MeasuresUnknownCharactersAndKerning) {
    CRecordingSurface surface;
    CTLTextServices services;
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // 'a' is one: "\xE9a" would be read as a single character code.
    Prepare(services,
            "~~\xE9"
            "a",
            CTLTextServices::kMultiLine);
    // The pair's -360 design units are -5 at this size and are taken from the advance of its first
    // character, so 0xE9 gets 10 - 5 = 5 and 'a' keeps 10. The first code lies above 127 to show
    // that it is looked up as an unsigned value even where char is signed.
    ASSERT_TRUE(services.PerformFormating(surface, QRect(0, 0, 100, 100), 1.0));
    ASSERT_EQ(1u, services.GetLines().size());
    // An unknown character counts 2 (2 units at this size); the kerned pair loses half its width.
    EXPECT_EQ((std::vector<int>{2, 2, 5, 10}), services.GetLines()[0]->Advances());
    // FixedFont puts a fresh entry in the cache here, so the 2 comes from the entry itself and is
    // not something the layout left behind.
    EXPECT_DOUBLE_EQ(2.0, CTLTextServices::FindCachedFont(FixedFont())->Advance('~'));

    // At twice the scale the face's metrics scale with it.
    ASSERT_TRUE(services.PerformFormating(surface, QRect(0, 0, 100, 100), 2.0));
    EXPECT_EQ(20, services.GetLineHeight());
    // The height of -13 in the font that was set is not used: the device height is made from 10
    // points at 72 units an inch, times the scale of 2.
    EXPECT_EQ(-20, surface.fonts.back().height);
}

TEST(TLTextServicesTest, NothingToLayOutFormatsNothing) {
    CRecordingSurface surface;
    struct Case {
        const char* what;
        const char* text;
        bool font;
        QRect rect;
        double scale;
    };
    const Case cases[] = {
        {"zero scale", "abc", true, QRect(0, 0, 50, 50), 0.0},
        {"negative scale", "abc", true, QRect(0, 0, 50, 50), -1.0},
        {"no font", "abc", false, QRect(0, 0, 50, 50), 1.0},
        {"empty text", "", true, QRect(0, 0, 50, 50), 1.0},
        {"zero width", "abc", true, QRect(0, 0, 0, 50), 1.0},
        {"zero height", "abc", true, QRect(0, 0, 50, 0), 1.0},
    };
    // Styles 0, 1 and 3 are the single line, the lines broken only at line breaks and the wrapped
    // lines, so each kind of layout has to refuse the same input.
    for (int style : {0, 1, 3}) {
        for (const Case& c : cases) {
            CTLTextServices services;
            services.SetStyle(style);
            // Without this call the point size stays at its initial 0, which is the "no font"
            // case.
            if (c.font)
                services.SetLogFont(FixedFont(), 13);
            services.SetText(c.text);
            EXPECT_FALSE(services.FormatText(surface, c.rect, c.scale)) << c.what << " style " << style;
            // A failed format leaves neither lines nor the formatted mark, so a later repaint
            // cannot take it for a layout that still fits.
            EXPECT_TRUE(services.GetLines().empty()) << c.what;
            EXPECT_FALSE(services.IsFormatted()) << c.what;
        }
    }
    // One surface serves all 18 combinations, so this single check covers them all.
    EXPECT_TRUE(surface.lines.empty());
}

TEST(TLTextServicesTest, PlacesLinesByAlignmentAndOrientation) {
    // Three lines of 10 wide "xx" (20 units) in a rectangle of 40 by 35 at (100, 200).
    const QRect rect(100, 200, 40, 35);
    struct Case {
        int orientation;
        int horizontal;
        int vertical;
        std::vector<QPoint> references;
    };
    // The block is 30 high and 20 wide, and the rectangle ends at 140 and 235. Right alignment
    // therefore starts at 140 - 20 = 120 and bottom alignment at 235 - 30 = 205. A turned line's
    // reference is still the top left in its own direction, so upside down with left alignment it
    // lies at 100 + 20 = 120, and reading upward with top alignment at 200 + 20 = 220. Halves do
    // not round alike: upright middle turns a spare 5 into 3 (203), downward middle turns a spare
    // 15 into 7 (207).
    const Case cases[] = {
        {0, CTLTextServices::kAlignLeft, CTLTextServices::kAlignMiddle, {{100, 203}, {100, 213}, {100, 223}}},
        {0,
         CTLTextServices::kAlignRight,
         CTLTextServices::kAlignBottom,
         {{120, 205}, {120, 215}, {120, 225}}},
        {0, CTLTextServices::kAlignCentre, CTLTextServices::kAlignTop, {{110, 200}, {110, 210}, {110, 220}}},
        // Upside down: the first line lowest, its reference at its right end.
        {1800, CTLTextServices::kAlignLeft, CTLTextServices::kAlignTop, {{120, 230}, {120, 220}, {120, 210}}},
        {1800,
         CTLTextServices::kAlignRight,
         CTLTextServices::kAlignTop,
         {{140, 230}, {140, 220}, {140, 210}}},
        // Read upward: each line ends at the top with top alignment, the first line leftmost.
        {900, CTLTextServices::kAlignLeft, CTLTextServices::kAlignTop, {{100, 220}, {110, 220}, {120, 220}}},
        {900,
         CTLTextServices::kAlignCentre,
         CTLTextServices::kAlignBottom,
         {{105, 235}, {115, 235}, {125, 235}}},
        // Read downward: the first line rightmost.
        {2700, CTLTextServices::kAlignLeft, CTLTextServices::kAlignTop, {{130, 200}, {120, 200}, {110, 200}}},
        {2700,
         CTLTextServices::kAlignRight,
         CTLTextServices::kAlignMiddle,
         {{140, 207}, {130, 207}, {120, 207}}},
    };
    for (const Case& c : cases) {
        CRecordingSurface surface;
        CTLTextServices services;
        // The alignment can be set before Prepare because Prepare leaves it alone.
        services.SetHorizontalAlignMode(c.horizontal);
        services.SetVerticalAlignMode(c.vertical);
        Prepare(services, "xx\nxx\nxx", CTLTextServices::kMultiLine, c.orientation);
        ASSERT_TRUE(services.FormatText(surface, rect, 1.0)) << c.orientation;
        std::vector<QPoint> references;
        for (const SDrawnLine& line : surface.lines) {
            references.push_back(line.reference);
            EXPECT_EQ(c.orientation, line.orientation);
            EXPECT_EQ(rect, line.clip) << "every line is clipped to the rectangle";
            // Turning the text changes only where a line starts and its angle; the advances stay
            // those of the upright line.
            EXPECT_EQ((std::vector<int>{10, 10}), line.advances);
        }
        EXPECT_EQ(c.references, references) << c.orientation << " h " << c.horizontal << " v " << c.vertical;
    }
}

TEST(TLTextServicesTest, ACentredLineWiderThanItsBoxOverhangsBothSides) {
    CRecordingSurface surface;
    CTLTextServices services;
    services.SetHorizontalAlignMode(CTLTextServices::kAlignCentre);
    // Multi-line without wrapping is the style that lets a line be wider than its box: wrapping
    // would break these 50 units into pieces, and a single line would be shortened to an ellipsis
    // where one fits.
    Prepare(services, "abcde", CTLTextServices::kMultiLine);
    ASSERT_TRUE(services.FormatText(surface, QRect(0, 0, 15, 10), 1.0));
    ASSERT_EQ(1u, surface.lines.size());
    EXPECT_EQ(-18, surface.lines[0].reference.x());  // 15 - 50 = -35, halved toward minus infinity
    EXPECT_EQ(QRect(0, 0, 15, 10), surface.lines[0].clip);
}

TEST(TLTextServicesTest, RepaintKeepsTheLayoutWhileSizeAndScaleStay) {
    CRecordingSurface surface;
    CTLTextServices services;
    Prepare(services, "some words to wrap", CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
    ASSERT_TRUE(services.FormatText(surface, QRect(0, 0, 60, 100), 1.0));
    ASSERT_TRUE(services.FormatText(surface, QRect(300, 40, 60, 100), 1.0));
    EXPECT_EQ(1, services.FormatCount()) << "a moved box keeps its layout";
    // The surface still holds the lines of the first call, so the index equal to the line count is
    // the first line of the second call. It follows the box to its new corner although nothing was
    // laid out again.
    EXPECT_EQ(QPoint(300, 40), surface.lines[services.GetLines().size()].reference);
    ASSERT_TRUE(services.FormatText(surface, QRect(0, 0, 60, 100), 2.0));
    EXPECT_EQ(2, services.FormatCount()) << "another scale lays out again";
    ASSERT_TRUE(services.FormatText(surface, QRect(0, 0, 60, 90), 2.0));
    EXPECT_EQ(3, services.FormatCount()) << "another height lays out again";
    // Setting the style gives up the held layout, which accounts for the fourth formatting at an
    // unchanged box and scale. The call after it, only 10 high, adds none.
    services.SetStyle(CTLTextServices::kMultiLine | CTLTextServices::kWordWrap |
                      CTLTextServices::kNoHeightLimit);
    ASSERT_TRUE(services.FormatText(surface, QRect(0, 0, 60, 90), 2.0));
    ASSERT_TRUE(services.FormatText(surface, QRect(0, 0, 60, 10), 2.0));
    EXPECT_EQ(4, services.FormatCount()) << "without a height limit the height does not matter";
    // Every call makes the device font again.
    EXPECT_EQ(-20, surface.fonts.back().height);

    // An object sets its text again before every repaint: a layout made before for the same text
    // and box is taken again, lines and all; another text is laid out.
    Prepare(services, "some words to wrap", CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
    // This takes up the layout of the very first call, which had the same text, width 60, height
    // 100 and scale 1. The corner is not part of the key. Prepare has also replaced the face's
    // cache entry by now, and that does not drop a kept layout either.
    ASSERT_TRUE(services.FormatText(surface, QRect(10, 10, 60, 100), 1.0));
    EXPECT_EQ(4, services.FormatCount());
    // Copied now, because the next text replaces the service's lines.
    std::vector<std::string> first;
    for (const auto& line : services.GetLines())
        first.push_back(line->Text());
    Prepare(services, "other words", CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
    ASSERT_TRUE(services.FormatText(surface, QRect(10, 10, 60, 100), 1.0));
    EXPECT_EQ(5, services.FormatCount());
    Prepare(services, "some words to wrap", CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
    ASSERT_TRUE(services.FormatText(surface, QRect(10, 10, 60, 100), 1.0));
    EXPECT_EQ(5, services.FormatCount());
    std::vector<std::string> again;
    for (const auto& line : services.GetLines())
        again.push_back(line->Text());
    EXPECT_EQ(first, again);
    EXPECT_GT(first.size(), 1u) << "the text wraps";
}

// ---- a real face ----

// A face from a file, so lines break alike on every machine; its family name.
QString PinnedFamily() {
    // Qt's font database needs a running application object, so this has to come before the first
    // font is loaded.
    controlstest::TestApplication();
    // The static makes the loading happen once in the process; later calls return the same name,
    // or the same empty string when no file could be loaded, which the tests take as the sign to
    // skip.
    static QString family = [] {
        for (const char* file : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            // Returns -1 for a file that is missing or unreadable, and the next one is tried. The
            // order matters, as the kerning checks run only with the first face.
            int id = QFontDatabase::addApplicationFont(file);
            if (id >= 0)
                return QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return QString();
    }();
    return family;
}

// Starts from the Arial description and replaces the face name, so weight and the other fields are
// those of the regular face.
SLogFont PinnedFont(int orientation = 0) {
    SLogFont font = SLogFont::Arial(-13, SLogFont::kWeightNormal);
    font.faceName = FromQString(PinnedFamily());
    font.escapement = font.orientation = orientation;
    return font;
}

TEST(TLTextServicesTest, AFaceIsMeasuredOnceFromItsOutline) {
    if (PinnedFamily().isEmpty())
        GTEST_SKIP() << "no pinned font file on this machine";
    SLogFont font = PinnedFont();
    CTLFontInfo* data = nullptr;
    ASSERT_TRUE(CTLTextServices::CreateFontChacheData(font, data));
    ASSERT_NE(nullptr, data);
    // The em is the base of the limits below: a quarter of 2048 is 512 units, about 7.1 after
    // division by 72, and one is taken off as tolerance.
    EXPECT_EQ(2048, data->EmSquare());
    // Advances in design units over 72: a space is a quarter em or more, 'W' wider than 'i'.
    EXPECT_GT(data->Advance(' '), 2048 / 4 / 72.0 - 1);
    EXPECT_GT(data->Advance('W'), 2 * data->Advance('i'));
    // The cell covers ascent and descent together, which for these faces is more than the em of
    // about 28.4.
    EXPECT_GT(data->CellHeight(), 2048 / 72.0);
    // The pairs of the face's kerning table, by code page character.
    if (PinnedFamily() == "Liberation Sans") {
        EXPECT_GT(data->KerningCount(), 50u);
        EXPECT_LT(data->Kerning('A', 'V'), -1.0);
    }

    // Other sizes and the face name in other case find the same entry.
    CRecordingSurface surface;
    CTLTextServices services;
    // Taken after the face has been measured, so any growth from here on would mean a second entry
    // for the same face.
    std::size_t before = CTLTextServices::FontCacheSize();
    for (auto [face, size] :
         {std::pair{FromQString(PinnedFamily().toUpper()), 30}, {FromQString(PinnedFamily()), 9}}) {
        SLogFont other = font;
        other.faceName = face;
        ASSERT_TRUE(services.SetLogFont(other, size));
        ASSERT_TRUE(services.SetText("Same face"));
        EXPECT_TRUE(services.FormatText(surface, QRect(0, 0, 300, 100), 1.0));
    }
    EXPECT_EQ(before, CTLTextServices::FontCacheSize());
    // The same pointer shows that the entry was found again and not replaced by an equal one,
    // which the unchanged size alone would not tell.
    EXPECT_EQ(data, CTLTextServices::FindCachedFont(font));
}

// Long enough to wrap several times in 300 units, with brackets, a colon and a comma among the
// places where words are cut.
const char* const kBlock =
    "Race results (final): the leading kart crossed the line first, ahead of a close group "
    "that fought over every corner of the last lap.";

TEST(TLTextServicesTest, ARealFaceBreaksAlikeInAPictureAndAPdf) {
    if (PinnedFamily().isEmpty())
        GTEST_SKIP() << "no pinned font file on this machine";
    QImage picture(700, 500, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    std::vector<std::string> pictureLines;
    {
        // The painter lives in a block of its own, so it has finished with the picture before the
        // picture is saved and its pixels are read.
        QPainter painter(&picture);
        CTLPainterSurface surface(painter);
        // The surface draws text in the painter's pen and never chooses a colour, so the pen is
        // set here.
        painter.setPen(Qt::black);
        CTLTextServices services;
        services.SetStyle(CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
        ASSERT_TRUE(services.SetLogFont(PinnedFont(), 20));
        services.SetText(kBlock);
        QRect block(20, 20, 300, 200);
        // With a thin pen drawRect covers one pixel more than the rectangle's width and height, so
        // one is taken off each to keep the frame inside the block.
        painter.drawRect(block.adjusted(0, 0, -1, -1));
        ASSERT_TRUE(services.FormatText(surface, block, 1.0));
        pictureLines = LineTexts(services);
        EXPECT_GE(pictureLines.size(), 3u);
        for (const auto& line : services.GetLines())
            EXPECT_LE(line->TotalWidth(), 300) << line->Text();

        // The four angles, each centred in its own box.
        struct Turned {
            int orientation;
            QRect box;
        };
        // The upright and upside-down texts get wide boxes and the two quarter turns get tall
        // ones, since a turned line runs along the height of its box.
        for (Turned t : {Turned{0, QRect(350, 20, 320, 60)}, Turned{1800, QRect(350, 100, 320, 60)},
                         Turned{900, QRect(350, 180, 60, 300)}, Turned{2700, QRect(430, 180, 60, 300)}}) {
            painter.drawRect(t.box.adjusted(0, 0, -1, -1));
            services.SetHorizontalAlignMode(CTLTextServices::kAlignCentre);
            services.SetVerticalAlignMode(CTLTextServices::kAlignMiddle);
            services.SetStyle(CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
            ASSERT_TRUE(services.SetLogFont(PinnedFont(t.orientation), 20));
            services.SetText(("Angle " + std::to_string(t.orientation / 10) + "\ntwo lines").c_str());
            EXPECT_TRUE(services.FormatText(surface, t.box, 1.0)) << t.orientation;
        }
        // A face no machine has falls back to a near one and still lays out.
        SLogFont unknown = PinnedFont();
        unknown.faceName = "No Such Face Anywhere";
        // The loop above left centre and middle alignment in force, and those would stay for this
        // text if they were not set back.
        services.SetHorizontalAlignMode(CTLTextServices::kAlignLeft);
        services.SetVerticalAlignMode(CTLTextServices::kAlignTop);
        ASSERT_TRUE(services.SetLogFont(unknown, 16));
        services.SetText("Fallback face still writes");
        EXPECT_TRUE(services.FormatText(surface, QRect(20, 250, 300, 40), 1.0));
        EXPECT_FALSE(services.GetLines().empty());
    }
    printtest::SaveShot(picture, "text_layout.png");
    // Ink where the block and the turned texts go.
    auto inked = [&](const QRect& area) {
        // QRect's bottom and right are the last pixels inside it, so both loops include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(picture.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // Each area lies inside its frame, so the frame's own black line cannot pass for text: the
    // block's frame starts at 20, the area at 22. The empty strip runs from 230 to 244, between
    // the block's end at 219 and the fallback text at 250.
    EXPECT_TRUE(inked(QRect(22, 22, 200, 15)));
    EXPECT_TRUE(inked(QRect(360, 200, 40, 260)));
    EXPECT_FALSE(inked(QRect(22, 230, 290, 15))) << "nothing drawn below a block that fits";

    // The same block on a PDF page, at the writer's own resolution, read back as text.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString pdf = folder.filePath("block.pdf");
    std::vector<std::string> pdfLines;
    {
        // The writer is declared before the painter and so destroyed after it; the file is
        // complete only once both are gone, which is why the reader starts outside this block.
        QPdfWriter writer(pdf);
        // The size of 20 is about 15.4 points, or 21 units at 96 to the inch. At the writer's
        // default of 1200 it would be about 256 units, in a box only 300 wide.
        writer.setResolution(96);
        QPainter painter(&writer);
        CTLPainterSurface surface(painter);
        CTLTextServices services;
        services.SetStyle(CTLTextServices::kMultiLine | CTLTextServices::kWordWrap);
        ASSERT_TRUE(services.SetLogFont(PinnedFont(), 20));
        services.SetText(kBlock);
        ASSERT_TRUE(services.FormatText(surface, QRect(20, 20, 300, 200), 1.0));
        pdfLines = LineTexts(services);
    }
    EXPECT_EQ(pictureLines, pdfLines);
    QProcess reader;
    reader.start("pdftotext", {"-layout", pdf, "-"});
    // waitForFinished also returns false when the program could not be started. The skip comes
    // after the line breaks have been compared, so that check is made on every machine with the
    // font.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        GTEST_SKIP() << "pdftotext is not there to read the page";
    QStringList read = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    std::vector<std::string> readLines;
    // Trimming removes the margin and the form feed that ends a page, and simplified folds the
    // runs of spaces that the layout option can put between words, so only words and line breaks
    // are compared.
    for (const QString& line : read)
        if (!line.trimmed().isEmpty())
            readLines.push_back(FromQString(line.trimmed().simplified()));
    EXPECT_EQ(pictureLines, readLines);
}

}  // namespace tltext_services_test
