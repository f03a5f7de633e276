// A page of a template: front-to-back order over its own and the shared objects, its record in
// every version, new objects for the editor's tools.
#include <gtest/gtest.h>

#include <vector>

#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace resultscreen_test {

// Drives a template page through its object lists, its stored record, the creation of new objects
// and the placing of the page number, without an editor. SPage supplies the page with a recording
// window, a paper and a shared list; AddLine fills the page's own list and Walk reads both back,
// so order is checked by comparing pointers. Adding puts an object in front of the earlier ones,
// and records are stored from the back object forward, so reading them one by one restores the
// order.
CLine* AddLine(CResultScreen& page, int x) {
    auto line =
        std::make_unique<CLine>(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
    line->PlaceAt(QPoint(x, 100));
    CLine* raw = line.get();
    page.AddItem(std::move(line));
    return raw;
}

// GetNext takes no argument, so the page itself remembers where the walk stands and GetHead
// restarts it. Finish one walk before beginning another on the same page.
std::vector<CDrawObject*> Walk(CResultScreen& page) {
    std::vector<CDrawObject*> seen;
    for (CDrawObject* o = page.GetHead(); o != nullptr; o = page.GetNext())
        seen.push_back(o);
    return seen;
}

// Members are destroyed in reverse order, so the page goes first, while the window, paper and
// shared list it points to still exist. Keep page declared last.
struct SPage {
    SPage() : page((controlstest::TestApplication(), nullptr), &window, nullptr, &paper) {
        page.SetSharedObjects(&shared);
    }
    printtest::CRecordingWindow window;
    CPaper paper{nullptr};
    CDrawObjectList shared;
    CResultScreen page;
};

TEST(ResultScreenTest, OwnObjectsComeBeforeTheSharedOnesFrontToBack) {
    SPage p;
    EXPECT_EQ(nullptr, p.page.GetHead());
    auto sharedLine = std::make_unique<CLine>(nullptr, nullptr, CDrawObject::kTypeLine, 2);
    CDrawObject* shared = sharedLine.get();
    p.shared.push_front(std::move(sharedLine));
    // Without own objects the walk starts with the shared ones.
    EXPECT_EQ((std::vector<CDrawObject*>{shared}), Walk(p.page));
    CLine* first = AddLine(p.page, 1);
    CLine* second = AddLine(p.page, 2);
    EXPECT_EQ((std::vector<CDrawObject*>{second, first, shared}), Walk(p.page));
    p.page.SendToBack(second);
    EXPECT_EQ((std::vector<CDrawObject*>{first, second, shared}), Walk(p.page));
    p.page.BringToFront(second);
    EXPECT_EQ((std::vector<CDrawObject*>{second, first, shared}), Walk(p.page));

    // An object in neither list yields null; handing this one out as a unique_ptr would delete a
    // stack object.
    CLine stranger(nullptr, nullptr, CDrawObject::kTypeLine, 2);
    EXPECT_EQ(nullptr, p.page.RemoveItem(&stranger));
    EXPECT_EQ(3U, Walk(p.page).size());
    // RemoveItem looks in the shared list too, and the caller then owns the object.
    std::unique_ptr<CDrawObject> taken = p.page.RemoveItem(shared);
    EXPECT_EQ(shared, taken.get());
    EXPECT_EQ((std::vector<CDrawObject*>{second, first}), Walk(p.page));
}

TEST(ResultScreenTest, ReadsThePageRecordOfEveryVersion) {
    struct Case {
        DWORD version;
        BOOL enabled;
    };
    // Version 0 carries no enabled field and reads as 1. Versions 1 and 2 store a 0, so expecting
    // 0 proves that the field was read and not defaulted.
    for (Case c : {Case{0, 1}, Case{1, 0}, Case{2, 0}}) {
        SCOPED_TRACE(c.version);
        CPrintDatablock block;
        block << 7 << std::string("Results") << DWORD(0x123456) << 30 << 2 << 9;
        if (c.version >= 1)
            block << 0;
        if (c.version >= 2)
            block << 5 << 6 << DWORD(7);
        // Two objects, the back one first; the first stored with type -1 is a text.
        for (int type : {-1, 3}) {
            block << type << 150 << 200 << 300 << 40 << 1;
            if (type == -1) {
                CText text(nullptr, nullptr, 0, 2);
                CPrintDatablock record;
                text.Serialize(record, c.version, 1);
                // Its own fields, after the common record of seven ints less the page number that
                // version 0 to 2 does not carry.
                block.WriteBuffer(record.GetDataLength() - 7 * 4, record.GetData() + 7 * 4);
            } else {
                block << 4 << DWORD(0xFF);
            }
        }
        // The size is set to what was written and the position back to the start, so that
        // GetBytesLeft can show whether reading took every byte.
        block.SetSize(block.GetDataLength());
        block.SetPosition(0);
        SPage p;
        ASSERT_TRUE(p.page.Serialize(block, c.version, 0));
        EXPECT_EQ(0U, block.GetBytesLeft());
        EXPECT_EQ(7, p.page.GetScreenId());
        EXPECT_EQ("Results", p.page.GetName());
        EXPECT_EQ(DWORD(0x123456), p.page.GetColour());
        EXPECT_EQ(c.enabled, p.page.IsEnabled());
        std::vector<CDrawObject*> objects = Walk(p.page);
        ASSERT_EQ(2U, objects.size());
        // The line was stored second and went in front of the text when read, so it heads the
        // walk.
        EXPECT_EQ(CDrawObject::kTypeLine, objects[0]->GetType());
        EXPECT_EQ(CDrawObject::kTypeText, objects[1]->GetType());
        EXPECT_EQ(4, dynamic_cast<CLine*>(objects[0])->GetThickness());
    }
}

TEST(ResultScreenTest, WritesAndReadsItsObjectsInOrderAndStopsAtAnUnknownType) {
    SPage p;
    AddLine(p.page, 150);
    AddLine(p.page, 250);
    p.page.SetScreenId(3);
    CPrintDatablock block;
    p.page.Serialize(block, 20, 1);
    block.SetSize(block.GetDataLength());
    block.SetPosition(0);
    SPage back;
    ASSERT_TRUE(back.page.Serialize(block, 20, 0));
    std::vector<CDrawObject*> objects = Walk(back.page);
    ASSERT_EQ(2U, objects.size());
    EXPECT_EQ(250, objects[0]->GetLeft());
    EXPECT_EQ(150, objects[1]->GetLeft());

    // The second record names no kind: the reading ends before it, keeping the first.
    templatetest::Bytes bytes = templatetest::BlockBytes(block);
    // A line takes nine ints at version 20, so the last record begins 36 bytes before the end. Its
    // first int is the type, a small value stored low byte first, so changing one byte replaces
    // it.
    std::size_t second = bytes.size() - (9 * 4);
    bytes[second] = 5;
    CPrintDatablock odd;
    odd.SetSize(static_cast<DWORD>(bytes.size()));
    std::memcpy(odd.GetData(), bytes.data(), bytes.size());
    odd.SetPosition(0);
    SPage stopped;
    EXPECT_FALSE(stopped.page.Serialize(odd, 20, 0));
    EXPECT_EQ(1, stopped.page.GetObjectCount());
}

TEST(ResultScreenTest, NewItemsStayInTheHeaderBand) {
    SPage p;
    p.page.SetPageNumber(2);
    const QRect& header = p.page.GetHeaderBand();
    EXPECT_EQ(QRect(100, 20, CPaper::ToLayoutUnits(210), 75), header);
    // Below the header band: the least height.
    CDrawObject* low = p.page.NewItem(3, QPoint(200, 300));
    ASSERT_NE(nullptr, low);
    EXPECT_EQ(CDrawObject::kTypeText, low->GetType());
    EXPECT_EQ(14, low->GetHeight());
    EXPECT_EQ(2, low->GetPageNumber());
    EXPECT_TRUE(low->IsSelected());
    EXPECT_TRUE(p.page.IsCreating());
    EXPECT_EQ(0, p.page.GetResizeHandle());
    // Near the paper's right edge: the object ends one unit inside it.
    int right = header.x() + header.width();
    CDrawObject* edge = p.page.NewItem(2, QPoint(right - 20, 30));
    ASSERT_NE(nullptr, edge);
    EXPECT_EQ(right - 1, edge->GetLeft() + edge->GetWidth());
    EXPECT_EQ(2, p.page.GetObjectCount());
    EXPECT_EQ(nullptr, p.page.NewItem(0, QPoint(200, 30)));
    EXPECT_EQ(nullptr, p.page.NewItem(99, QPoint(200, 30)));
    EXPECT_EQ(2, p.page.GetObjectCount());
}

TEST(ResultScreenTest, ThePageNumberStaysInsideTheMarginsTheTemplateKeeps) {
    // The A4 paper covers (100, 20) to (777, 978).
    struct Case {
        const char* name;
        std::vector<QRect> shared;
        std::vector<QRect> own;
        // The expected place. The box ends at the rightmost object edge and starts at the lowest
        // one, each capped by the printable area, which ends at (760, 961). In the third case the
        // edges are 743 and 920, giving (643, 920); in the second the footer ends at 944, but 961
        // - 20 = 941 is the lowest start.
        QRect box;
    } cases[] = {
        {"an empty page: the printable area's corner, 5 mm inside the paper's",
         {},
         {},
         QRect(660, 941, 100, 20)},
        {"a header and footer 34 units inside the paper: right on the footer's edge, right under it "
         "(kept off the sheet's edge, within the printable area)",
         {QRect(134, 54, 609, 56), QRect(134, 889, 609, 55)},
         {},
         QRect(643, 941, 100, 20)},
        {"an own object lower than the shared ones counts",
         {QRect(134, 54, 609, 56)},
         {QRect(300, 850, 100, 70)},
         QRect(643, 920, 100, 20)},
        {"a margin too small for it: at the printable area's bottom",
         {QRect(134, 54, 609, 914)},
         {},
         QRect(643, 941, 100, 20)},
        {"objects beyond the printable area count up to its edge",
         {QRect(50, 100, 900, 4), QRect(300, 940, 100, 200)},
         {},
         QRect(660, 941, 100, 20)},
        {"a box drawn from its lower right corner",
         {QRect(700, 900, -100, -50)},
         {},
         QRect(600, 900, 100, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPage p;
        // The last case's negative sizes cover x 600 to 700 and y 850 to 900, so its edges count
        // as 700 and 900.
        for (const QRect& box : c.shared) {
            auto line = std::make_unique<CLine>(nullptr, nullptr, CDrawObject::kTypeLine, 1);
            line->SetBox(box);
            p.shared.push_front(std::move(line));
        }
        for (const QRect& box : c.own)
            AddLine(p.page, 0)->SetBox(box);
        const QRect page(p.paper.GetOffSet(), p.paper.GetScreenSize());
        // The expected boxes are worked out from this paper size, so another size ends the test at
        // once.
        ASSERT_EQ(QRect(100, 20, 677, 958), page);
        EXPECT_EQ(c.box, p.page.PageNumberBox(page));
    }
}

}  // namespace resultscreen_test
