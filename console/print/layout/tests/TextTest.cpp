// The text object: its defaults, additional texts at a fixed time, its record byte for byte,
// its copy and controls, and text objects painted into a picture and onto a PDF page.
#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "console/print/layout/FancyBorder.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "controls/QRVEdges.h"
#include "controls/TextCodec.h"

namespace text_test {

using printtest::CRecordingWindow;

// The one moment used as "now" by the clock test and by the painted samples. Hour, minute and
// second are single digits, so "09:05:03" shows that zeros are filled in, and day 16 cannot be
// mistaken for a month in "16-12-26". Changing it changes the expected strings in both tests.
QDateTime FixedNow() {
    return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3));
}

// Built without a window, so these are the values the constructor alone gives. The record test
// below leaves most of them untouched and finds them again in the bytes, for example the font
// height -13.
TEST(Text, ANewObjectShowsThePlaceholderWithoutAdditions) {
    CText text(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    EXPECT_EQ(QRect(0, 0, 400, 80), text.GetBox());
    EXPECT_EQ("Place your text here", text.m_text);
    EXPECT_EQ(0u, text.m_horizontalAlign);
    EXPECT_EQ(RGB(0, 0, 0), text.m_textColour);
    EXPECT_EQ(RGB(255, 255, 255), text.m_backColour);
    EXPECT_EQ(0, text.m_boxBorderSize);
    EXPECT_EQ(0, text.m_transparent);
    EXPECT_EQ(CText::kAddNone, text.m_addDataKind);
    EXPECT_EQ(-13, text.m_font.height);
    EXPECT_EQ("", text.GetAdditionalData());
}

TEST(Text, AdditionalTextsFollowTheClock) {
    CText text(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.SetClock(FixedNow);
    // The month name comes from the default locale of the machine, so the expected long date is
    // built from the same source instead of a fixed English word.
    const std::string month = FromQString(QLocale().monthName(12, QLocale::LongFormat));
    struct Row {
        int kind;
        std::string expected;
    };
    // One object serves all rows, so the answer must follow m_addDataKind at the moment of the
    // call. kAddZeroTime gives zeros although the clock stands at 09:05:03, and the kinds 3 and 4
    // add nothing.
    for (const Row& row :
         {Row{CText::kAddShortDate, "16-12-26"}, Row{CText::kAddTime, "09:05:03"},
          Row{CText::kAddLongDate, month + " 16, 2026"}, Row{CText::kAddZeroTime, "00:00:00"},
          Row{CText::kAddNone, ""}, Row{3, ""}, Row{4, ""}}) {
        text.m_addDataKind = row.kind;
        EXPECT_EQ(row.expected, text.GetAdditionalData()) << row.kind;
    }
    // Early in a year and month the two-digit forms keep their leading zero.
    text.SetClock([] { return QDateTime(QDate(2005, 1, 2), QTime(0, 0, 9)); });
    text.m_addDataKind = CText::kAddShortDate;
    EXPECT_EQ("02-01-05", text.GetAdditionalData());

    // Without a run being timed: the translated note, unless a run's name was shown before.
    text.m_addDataKind = CText::kAddRunName;
    EXPECT_EQ("No Current Run", text.GetAdditionalData());
    CText shown(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    shown.m_addDataKind = CText::kAddRunName;
    shown.m_runName = "Final";
    EXPECT_EQ("Final", shown.GetAdditionalData());
}

// The record's pieces in their stored form.
struct SBytes {
    // Grows only at its end, so the order of the chained calls is the order of the fields in the
    // record.
    std::vector<BYTE> bytes;
    // Stores four bytes, lowest first. The value is made unsigned before it is shifted, so
    // negative numbers give their two's complement bytes: -13 becomes F3 FF FF FF.
    SBytes& Int(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    SBytes& Byte(BYTE v) {
        bytes.push_back(v);
        return *this;
    }
    // One length byte, then the characters without a terminator: "Hi" becomes 02 48 69. The single
    // length byte limits this helper to 255 characters.
    SBytes& Text(const std::string& v) {
        bytes.push_back(static_cast<BYTE>(v.size()));
        bytes.insert(bytes.end(), v.begin(), v.end());
        return *this;
    }
};

// Hands a written record to the reading side, which starts behind the four-byte type code. SetSize
// has to come before the copy to make room for it, and the position goes back to 0 so that reading
// starts at the first copied byte. The block must hold at least four bytes, because the length is
// unsigned and the subtraction would wrap.
void AfterTypeCode(const CPrintDatablock& block, CPrintDatablock& read) {
    read.SetSize(block.GetDataLength() - 4);
    std::memcpy(read.GetData(), block.GetData() + 4, block.GetDataLength() - 4);
    read.SetPosition(0);
}

TEST(Text, TheRecordFollowsTheCommonRecordFieldByField) {
    CText text(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.m_text = "Hi";
    // One half has the exact float pattern 0x3F000000, which is the value expected in the bytes
    // further down.
    text.m_widthToHeight = 0.5F;
    text.m_addDataKind = CText::kAddTime;
    text.m_backColour = RGB(1, 2, 3);
    CPrintDatablock block;
    // The arguments are the format version, 20, and the direction: 1 writes the object into the
    // block, 0 reads it back as in the next test.
    text.Serialize(block, 20, 1);
    SBytes expected;
    // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) is the number 0x030201 and is
    // stored as 01 02 03 00. The grey 0x808080 after it is the default end colour of the gradient.
    expected.Text("Hi").Int(10).Int(10).Int(0).Int(0x030201).Int(0x808080);
    expected.Int(0)
        .Int(0)
        .Int(0)
        .Int(0)
        .Int(0)
        .Int(0)
        .Int(0)
        .Int(CText::kAddTime)
        .Int(0)
        .Int(4)
        .Int(0)
        .Int(40);
    // The width-to-height ratio is stored as the raw bits of the float, not as a rounded number.
    expected.Int(0x3F000000).Int(0).Int(1);
    expected.Byte(0)
        .Byte(2)
        .Int(0)
        .Text("Arial")
        .Int(-13)
        .Byte(0)
        .Int(0)
        .Byte(3)
        .Byte(0x22)
        .Byte(2)
        .Byte(0)
        .Byte(0);
    expected.Int(400).Int(0);
    // The first 28 bytes, the type code and the common record, are left out of the comparison. The
    // length is asserted first because the range built next starts at byte 28 and would be invalid
    // for a shorter block.
    ASSERT_EQ(28u + expected.bytes.size(), block.GetDataLength());
    EXPECT_EQ(expected.bytes,
              std::vector<BYTE>(block.GetData() + 28, block.GetData() + block.GetDataLength()));
}

TEST(Text, EveryStoredFieldComesBack) {
    CText text(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.SetBox(QRect(120, 40, 300, 90));
    // The two accented letters are single bytes above 127 and must come back unchanged. Each hex
    // escape ends where it should, since "t" and the closing quote are not hex digits.
    text.m_text = "Results \xE9t\xE9";
    text.m_naturalWidth = 210;
    text.m_textHeight = 33;
    // The five colours set here all differ, so two colour fields exchanged between writing and
    // reading would show up in the comparison.
    text.m_textColour = RGB(10, 20, 30);
    text.m_backColour = RGB(40, 50, 60);
    text.m_gradientEndColour = RGB(70, 80, 90);
    text.m_fitFont = 1;
    text.m_outlineWhileDragging = 1;
    text.m_textBorderColour = RGB(1, 1, 1);
    text.m_textBorderSize = 2;
    text.m_boxBorderColour = RGB(2, 2, 2);
    text.m_boxBorderSize = 3;
    text.m_transparent = 1;
    text.m_addDataKind = CText::kAddLongDate;
    text.m_horizontalAlign = 2;
    text.m_verticalAlign = 8;
    text.m_keepProportions = 1;
    text.m_charWidth = 17;
    // 0.375 is exact in binary, so the float can be compared with plain equality after the round
    // trip.
    text.m_widthToHeight = 0.375F;
    text.m_gradient = 1;
    text.m_horizontal = 0;
    text.m_font = SLogFont::Arial(-21, SLogFont::kWeightBold, true, 4);
    // Angles are in tenths of a degree, so 900 is a quarter turn.
    text.m_font.escapement = text.m_font.orientation = 900;
    text.m_font.underline = 1;
    text.m_font.strikeOut = 1;
    text.m_font.width = 7;
    text.m_font.charSet = 238;
    CPrintDatablock block;
    text.Serialize(block, 20, 1);
    CPrintDatablock read;
    AfterTypeCode(block, read);
    CText back(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    back.Serialize(read, 20, 0);
    // Nothing may be left over: a field that is written but not read would leave its bytes here,
    // even if the fields compared below happened to agree.
    EXPECT_EQ(0u, read.GetBytesLeft());
    EXPECT_EQ(text.GetBox(), back.GetBox());
    EXPECT_EQ(text.m_text, back.m_text);
    EXPECT_EQ(text.m_font, back.m_font);
    for (auto field :
         {&CText::m_naturalWidth, &CText::m_textHeight, &CText::m_fitFont, &CText::m_outlineWhileDragging,
          &CText::m_textBorderSize, &CText::m_boxBorderSize, &CText::m_transparent, &CText::m_addDataKind,
          &CText::m_keepProportions, &CText::m_charWidth, &CText::m_gradient, &CText::m_horizontal})
        EXPECT_EQ(text.*field, back.*field);
    // The colours and alignments need a loop of their own, because a braced list of member
    // pointers must have one common type and these fields are not plain ints.
    for (auto field :
         {&CText::m_textColour, &CText::m_backColour, &CText::m_gradientEndColour, &CText::m_textBorderColour,
          &CText::m_boxBorderColour, &CText::m_horizontalAlign, &CText::m_verticalAlign})
        EXPECT_EQ(text.*field, back.*field);
    EXPECT_EQ(text.m_widthToHeight, back.m_widthToHeight);

    // A record cut anywhere is refused rather than read past its end.
    for (DWORD cut : {1u, 10u, block.GetDataLength() - 5}) {
        // Without its type code a whole record has GetDataLength() - 4 bytes, so the last cut
        // lacks just one byte, while the cuts of 1 and 10 bytes end near the start.
        CPrintDatablock shortBlock;
        shortBlock.SetSize(cut);
        std::memcpy(shortBlock.GetData(), block.GetData() + 4, cut);
        shortBlock.SetPosition(0);
        // A new object for each cut, so that fields filled in before one refusal cannot influence
        // the next reading.
        CText reader(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
        printtest::ExpectRefused([&] { reader.Serialize(shortBlock, 20, 0); }, "CText::Serialize()");
    }
}

TEST(Text, ACopyTakesTheSettingsButNotTheRunName) {
    CRecordingWindow window;
    CText text(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.SetBox(QRect(150, 60, 200, 50));
    text.m_text = "Copy me";
    text.m_boxBorderSize = 2;
    text.m_gradient = 1;
    // Set only so that the empty name expected from the copy below proves something.
    text.m_runName = "Heat 2";
    text.m_font.faceName = "Liberation Serif";
    std::unique_ptr<CDrawObject> copy = text.Copy();
    // Copy() returns the base type. The cast checks that the copy is a text again, and the
    // assertion stops the test before a null pointer is used.
    auto* copied = dynamic_cast<CText*>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(text.GetSection(), copied->GetSection()) << "the copy takes the section over";
    EXPECT_EQ(text.GetBox(), copied->GetBox());
    EXPECT_EQ("Copy me", copied->m_text);
    EXPECT_EQ(2, copied->m_boxBorderSize);
    EXPECT_EQ(1, copied->m_gradient);
    EXPECT_EQ(text.m_font, copied->m_font);
    EXPECT_EQ("", copied->m_runName);
    // MakeControls() is not called on the original in this test, yet the copy must come with its
    // delete button and colour combo.
    EXPECT_NE(nullptr, copied->FindButton(CDrawObject::kDeleteControl));
    EXPECT_NE(nullptr, copied->FindCombo(CText::kColourCombo));

    // The document font brings its face and character set only.
    SLogFont document = SLogFont::Arial(-40, SLogFont::kWeightBold, true);
    document.faceName = "Liberation Mono";
    document.charSet = 238;
    copied->SetFont(document);
    EXPECT_EQ("Liberation Mono", copied->m_font.faceName);
    EXPECT_EQ(238, copied->m_font.charSet);
    EXPECT_EQ(-13, copied->m_font.height);
    EXPECT_EQ(SLogFont::kWeightNormal, copied->m_font.weight);
}

TEST(Text, ControlsSitAtTheTopRightInsideTheBox) {
    CText text(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.SetBox(QRect(100, 50, 400, 80));
    // The right edge is 100 + 400 = 500 and the button starts 16 left of it, at 484, level with
    // the top of the box.
    EXPECT_EQ(QPoint(484, 50), text.CalcControlPos(CDrawObject::kDeleteControl));
    // EdgeRect takes left, top, right and bottom. The combo ends 16 left of the delete button, at
    // 468, and is 80 wide.
    EXPECT_EQ(EdgeRect(388, 50, 468, 310), text.CalcComboPos(CText::kColourCombo));
    // An id other than that of the colour combo gets a small fixed rectangle.
    EXPECT_EQ(EdgeRect(0, 0, 10, 10), text.CalcComboPos(1));
    // In a box of 20 by 10 the button still starts 16 left of the right edge, 120 - 16 = 104, but
    // button and combo both move up to 44, six above the top of the box.
    text.SetBox(QRect(100, 50, 20, 10));
    EXPECT_EQ(QPoint(104, 44), text.CalcControlPos(CDrawObject::kDeleteControl));
    EXPECT_EQ(EdgeRect(8, 44, 116, 170), text.CalcComboPos(CText::kColourCombo));
}

TEST(Text, TheColourComboPicksOneOfFiveColours) {
    CText text(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    std::vector<COLORREF> offered;
    COLORREF answer = RGB(9, 8, 7);
    bool confirm = false;
    // Stands in for the colour dialog. It notes the colour it was opened with before changing it,
    // and it sees later changes of answer and confirm because it captures them by reference.
    text.SetColourChooser([&](COLORREF& colour) {
        offered.push_back(colour);
        if (confirm)
            colour = answer;
        return confirm;
    });
    // Cancelled: the colour stays, but background and gradient entries have already acted.
    text.m_transparent = 1;
    text.OnComboAction(CText::kColourCombo, CText::kEntryBackground);
    EXPECT_EQ(0, text.m_transparent);
    EXPECT_EQ(RGB(255, 255, 255), text.m_backColour);
    text.OnComboAction(CText::kColourCombo, CText::kEntryGradient);
    EXPECT_EQ(1, text.m_gradient);
    EXPECT_EQ((std::vector<COLORREF>{RGB(255, 255, 255), RGB(128, 128, 128)}), offered);

    confirm = true;
    struct Row {
        int index;
        COLORREF CText::*field;
    };
    // Pairs each combo entry with the field it must change. The red part of the answer is the
    // entry's own index, so a colour left by another entry cannot pass for the right one.
    for (Row row : {Row{CText::kEntryText, &CText::m_textColour},
                    Row{CText::kEntryTextBorder, &CText::m_textBorderColour},
                    Row{CText::kEntryBoxBorder, &CText::m_boxBorderColour},
                    Row{CText::kEntryBackground, &CText::m_backColour},
                    Row{CText::kEntryGradient, &CText::m_gradientEndColour}}) {
        answer = RGB(row.index, 100, 200);
        text.OnComboAction(CText::kColourCombo, row.index);
        EXPECT_EQ(answer, text.*row.field) << row.index;
    }
    // Emptied because the calls above filled it. Entry 5 and combo id 7 must then return without
    // opening the chooser.
    offered.clear();
    text.OnComboAction(CText::kColourCombo, 5);
    text.OnComboAction(7, 0);
    EXPECT_TRUE(offered.empty());
}

TEST(Text, ResizingKeepsTheTextReadable) {
    // Qt needs an application object before fonts can be measured or text painted.
    controlstest::TestApplication();
    CRecordingWindow window;
    QImage picture(800, 1100, QImage::Format_RGB32);
    QPainter painter(&picture);

    // Never narrower than the longest word plus 10; the left edge then stays.
    CText text(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    // The longest word stands in the middle, so neither the first word nor the last can set the
    // limit.
    text.m_text = "a Championship b";
    text.SetBox(QRect(200, 400, 300, 80));
    text.Resize(QPoint(480, 480), &painter, 3);  // drag the left edge far to the right
    int longest = text.GetLongestWordWidth(&painter);
    // The drag alone would leave 500 - 480 = 20 units, so a word wider than 40 makes certain that
    // the limit decided the width.
    EXPECT_GT(longest, 40);
    EXPECT_EQ(QRect(200, 400, longest, 80), text.GetBox());

    // Not lower than the text, in the lower half of a page; in the upper half a box whose
    // bottom would pass the header band keeps its size.
    window.SetPageBands(QRect(100, 20, 600, 75), QRect(100, 950, 600, 70));
    text.m_textHeight = 60;
    text.SetBox(QRect(200, 700, 300, 80));
    // The drag asks for a height of 720 - 700 = 20, and the text height of 60 takes its place.
    text.Resize(QPoint(500, 720), &painter, 0);
    EXPECT_EQ(QRect(200, 700, 300, 60), text.GetBox());
    text.m_textHeight = 70;
    text.SetBox(QRect(200, 30, 300, 80));
    // The header band ends at 20 + 75 = 95. The drag asks for 20, the text needs 70, and 30 + 70 =
    // 100 would pass the band, so the old height of 80 stays.
    text.Resize(QPoint(500, 50), &painter, 0);
    EXPECT_EQ(QRect(200, 30, 300, 80), text.GetBox());

    // Fit-font: the font follows the box height and the text is still written.
    CText fit(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    fit.m_fitFont = 1;
    fit.m_text = "Fitted";
    fit.SetBox(QRect(100, 100, 400, 80));
    fit.Resize(QPoint(500, 156), &painter, 0);
    EXPECT_EQ(50, fit.m_font.height);
    fit.Draw(&painter, 0, 0);
    ASSERT_EQ(1u, window.GetTextServices()->GetLines().size());
    EXPECT_EQ("Fitted", window.GetTextServices()->GetLines()[0]->Text());

    // Free stretching over a drag of two steps scales like one step of the whole drag.
    CText twoSteps(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    twoSteps.m_fitFont = 1;
    twoSteps.SetBox(QRect(100, 100, 400, 88));
    twoSteps.Resize(QPoint(600, 188), &painter, 0);
    // Both drags end at 188, so the height stays 88 and only the width grows, from 400 to 500 to
    // 600. The resulting ratio is 60 / 80 = 0.75.
    twoSteps.Resize(QPoint(700, 188), &painter, 0);
    EXPECT_EQ(60, twoSteps.m_charWidth);
    EXPECT_EQ(80, twoSteps.m_font.height);
    EXPECT_EQ(60, twoSteps.m_font.width);
    EXPECT_FLOAT_EQ(0.75F, twoSteps.m_widthToHeight);

    // Keeping proportions, the box takes the text's width at the new height.
    CText kept(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    kept.m_fitFont = 1;
    kept.m_keepProportions = 1;
    kept.m_text = "Kept";
    kept.SetBox(QRect(100, 100, 400, 80));
    // The pointer goes to x = 50, left of the box, but only the new height of 34 counts: it gives
    // a font height of 30, and the width then follows from the text.
    kept.Resize(QPoint(50, 134), &painter, 2);
    EXPECT_EQ(30, kept.m_font.height);
    EXPECT_EQ(100, kept.GetLeft()) << "the left edge stays";
    EXPECT_EQ(kept.m_naturalWidth, kept.GetWidth());
    EXPECT_LT(kept.GetWidth(), 150);
}

// Stops at the first pixel that is not paper. right() and bottom() of a QRect are inclusive, hence
// the <= in both loops. The area must lie inside the picture.
bool Inked(const QImage& picture, const QRect& area, QRgb paper = qRgb(255, 255, 255)) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != paper)
                return true;
    return false;
}

// Text objects at the four angles, a wrapped block with a gradient, a bordered box, an empty
// transparent one and one whose face no machine has, on one picture.
std::vector<std::unique_ptr<CText>> SampleObjects(CRecordingWindow& window) {
    std::vector<std::unique_ptr<CText>> objects;
    // Returns a plain pointer for further settings. It stays valid while the vector grows, because
    // only the owning pointers move and not the texts. The window is handed to the objects as a
    // pointer and has to outlive them.
    auto add = [&](QRect box, const std::string& words, int orientation) {
        auto text =
            std::make_unique<CText>(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
        text->SetBox(box);
        text->m_text = words;
        text->m_font.faceName = "Liberation Sans";
        text->m_font.height = -20;
        text->m_font.escapement = text->m_font.orientation = orientation;
        text->m_horizontalAlign = 1;
        text->SetClock(FixedNow);
        objects.push_back(std::move(text));
        return objects.back().get();
    };
    // The words end in a space because the date is appended directly, giving "Printed 16-12-26".
    CText* block =
        add(QRect(20, 20, 320, 160),
            "Race results (final): the leading kart crossed the line first, ahead of a close group "
            "that fought over every corner of the last lap. Printed ",
            0);
    block->m_horizontalAlign = 0;
    block->m_gradient = 1;
    block->m_backColour = RGB(255, 255, 224);
    block->m_gradientEndColour = RGB(176, 208, 255);
    block->m_addDataKind = CText::kAddShortDate;
    CText* upside = add(QRect(360, 20, 260, 70), "Upside down", 1800);
    upside->m_boxBorderSize = 3;
    upside->m_boxBorderColour = RGB(200, 0, 0);
    add(QRect(360, 100, 70, 260), "Read upward", 900);
    add(QRect(440, 100, 70, 260), "Read downward", 2700);
    CText* empty = add(QRect(530, 100, 90, 60), "", 0);
    empty->m_transparent = 1;
    // Added last on purpose for the line check in the painting test, which expects this text with
    // the time behind it.
    CText* unknown = add(QRect(20, 200, 320, 60), "A face nobody has: ", 0);
    unknown->m_font.faceName = "No Such Face Anywhere";
    unknown->m_addDataKind = CText::kAddTime;
    return objects;
}

TEST(Text, ObjectsArePaintedIntoAPictureAndOntoAPdfPage) {
    controlstest::TestApplication();
    CRecordingWindow window;
    auto objects = SampleObjects(window);
    QImage picture(640, 380, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the checks below compare against white paper.
    picture.fill(Qt::white);
    {
        // The block ends the painter before the picture is saved and its pixels are read.
        QPainter painter(&picture);
        for (auto& object : objects)
            object->Draw(&painter, 0, 0);
    }
    printtest::SaveShot(picture, "text_objects.png");
    // The gradient runs from the background colour at the top (its first band begins one row
    // below the area's top, 23) to the end colour at the bottom.
    EXPECT_EQ(qRgb(255, 255, 255), picture.pixel(330, 23));
    EXPECT_EQ(qRgb(255, 255, 224), picture.pixel(330, 24));
    // Seven rows above the bottom of the box the colour is close to the end colour but need not
    // equal it, hence the tolerance.
    QColor low = picture.pixelColor(330, 173);
    EXPECT_LT(std::abs(low.red() - 176), 6);
    EXPECT_LT(std::abs(low.blue() - 255), 6);
    // A 3-unit border inside each edge of the box.
    for (QPoint p : {QPoint(360, 50), QPoint(362, 50), QPoint(619, 50), QPoint(617, 50), QPoint(500, 20),
                     QPoint(500, 89)})
        EXPECT_EQ(qRgb(200, 0, 0), picture.pixel(p)) << p.x() << "," << p.y();
    // The border covers x = 360 to 362, so 363 is the first pixel inside it.
    EXPECT_NE(qRgb(200, 0, 0), picture.pixel(363, 50));
    // The empty transparent object keeps a thin frame at its inner rectangle.
    EXPECT_EQ(qRgb(0, 0, 0), picture.pixel(534, 130));
    EXPECT_EQ(qRgb(255, 255, 255), picture.pixel(536, 130));
    // Ink in every text: turned texts, and the unknown face through its fallback.
    EXPECT_TRUE(Inked(picture, QRect(370, 110, 50, 240)));
    EXPECT_TRUE(Inked(picture, QRect(450, 110, 50, 240)));
    // The area starts well inside the red border, so only the letters can count as ink.
    EXPECT_TRUE(Inked(picture, QRect(380, 30, 220, 50)));
    EXPECT_TRUE(Inked(picture, QRect(26, 206, 300, 30)));
    EXPECT_FALSE(window.GetTextServices()->GetLines().empty());
    // The text services hold the lines of the object drawn last, so the first line is that of the
    // unknown face and not of the wrapped block.
    EXPECT_EQ("A face nobody has: 09:05:03", window.GetTextServices()->GetLines()[0]->Text());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString pdf = folder.filePath("texts.pdf");
    {
        // The PDF file is complete only once painter and writer are gone, so copying and reading
        // it come after this block.
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        QPainter painter(&writer);
        for (auto& object : objects)
            object->Draw(&painter, 0, 0);
    }
    if (const char* shots = std::getenv("TARVEX_SHOTS"))
        QFile::copy(pdf, QString::fromLocal8Bit(shots) + "/text_objects.pdf");
    QProcess reader;
    // The dash sends the extracted text to standard output, where it is collected below.
    reader.start("pdftotext", {pdf, "-"});
    // A missing program makes the wait fail, which skips only the text checks; the pixel checks
    // above have already run.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        GTEST_SKIP() << "pdftotext is not there to read the page";
    QString read = QString::fromUtf8(reader.readAllStandardOutput());
    // Text turned by 180 degrees may be extracted back to front, so the reversed spelling counts
    // as well.
    EXPECT_TRUE(read.contains("Upside down") || read.contains("nwod edispU")) << read.toStdString();
    EXPECT_TRUE(read.contains("16-12-26")) << read.toStdString();
    EXPECT_TRUE(read.contains("09:05:03")) << read.toStdString();
}

TEST(Text, ASelectedObjectShowsItsControlsAndFrame) {
    controlstest::TestApplication();
    CRecordingWindow window;
    CFancyBorder border;
    CText text(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.SetBox(QRect(40, 30, 400, 80));
    text.m_font.faceName = "Liberation Sans";
    text.SetBorder(&border);
    text.MakeControls();
    text.SelectToggle(1);
    CObjectCombo* combo = text.FindCombo(CText::kColourCombo);
    ASSERT_NE(nullptr, combo);
    QImage picture(480, 140, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        text.Draw(&painter, 0, 1);
    }
    printtest::SaveShot(picture, "text_selected.png");
    printtest::SaveShot(picture.scaled(1440, 420), "text_selected_zoomed.png");
    // The delete button at the top-right corner and the colour chooser left of it.
    EXPECT_EQ(qRgb(212, 208, 200), picture.pixel(426, 38));
    // The area ends at x = 249, left of the combo, which starts at 328, so the controls cannot
    // supply the ink.
    EXPECT_TRUE(Inked(picture, QRect(50, 36, 200, 20))) << "the placeholder text";
}

TEST(Text, AFontTooBigForTheHeaderBandIsRefused) {
    controlstest::TestApplication();
    CRecordingWindow window;
    window.SetPageBands(QRect(100, 20, 600, 75), QRect(100, 950, 600, 70));
    CText text(nullptr, &window, CDrawObject::kTypeText, CDrawObject::kSectionHeader);
    text.SetBox(QRect(120, 30, 400, 80));
    text.m_text = "Heading";
    std::vector<std::string> told;
    text.SetTeller([&](const std::string& message) { told.push_back(message); });
    int chosenHeight = -20;
    // Stands in for the font dialog and confirms at once. chosenHeight is captured by reference,
    // so setting it before an action decides what the dialog returns.
    text.SetFontChooser([&](SLogFont& font) {
        font.faceName = "Liberation Serif";
        font.height = chosenHeight;
        return true;
    });
    text.OnControlAction(CText::kFontControl);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ("Liberation Serif", text.m_font.faceName);
    EXPECT_EQ(-20, text.m_font.height);
    EXPECT_GT(text.m_textHeight, 15);
    EXPECT_EQ(text.m_textHeight + 4, text.GetHeight()) << "the box takes the text's height";
    EXPECT_EQ(400, text.GetWidth());

    // A font height of 120 cannot fit the band of 75, so the action must put back the whole
    // previous font and tell the operator once.
    chosenHeight = -120;
    text.OnControlAction(CText::kFontControl);
    EXPECT_EQ((std::vector<std::string>{"With this font the text is taller than the page header, so the "
                                        "previous font was kept. Choose a smaller font."}),
              told);
    EXPECT_EQ(-20, text.m_font.height) << "the font before the dialog comes back";
    EXPECT_EQ(44, text.GetHeight());

    // With the fit-font flag the chosen face keeps the fitted size.
    text.m_fitFont = 1;
    text.m_font.height = 30;
    text.m_font.width = 12;
    chosenHeight = -9;
    text.OnControlAction(CText::kFontControl);
    EXPECT_EQ(30, text.m_font.height);
    EXPECT_EQ(12, text.m_font.width);
}

}  // namespace text_test
