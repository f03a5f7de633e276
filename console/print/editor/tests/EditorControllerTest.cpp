// The template editor's decisions without a window: presses with each tool, the selection kept
// to section-0 objects in the bands, the rubber band and its 500-unit limit, drags kept inside
// their band, handle resizing, arrow nudges, the clipboard with paste fitted into the nearer
// band, z-order and the context menu's items by state.
#include <gtest/gtest.h>

#include <QtCore/Qt>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/print/editor/EditorController.h"
#include "console/print/layout/LayoutObjects.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace editorcontroller_test {

// A page of A4 paper with the document's shared objects, standing in for the window and the
// document.
class CHost : public CEditorHost {
public:
    // The page is given the addresses of the window and the shared list. Both are declared before
    // it, so they are built earlier and destroyed later than the page; keep that order.
    CHost() : page(nullptr, &window, nullptr, nullptr) {
        window.SetWithControls(false);
        page.SetSharedObjects(&shared);
        // The bands are copied once. GetBands hands out these copies, so a test can enlarge a band
        // here without touching the page.
        header = page.GetHeaderBand();
        footer = page.GetFooterBand();
    }

    // Clearing withPage plays the state without a current page, in which a paste must do nothing.
    CResultScreen* CurrentPage() override { return withPage ? &page : nullptr; }
    void GetBands(QRect& h, QRect& f) override {
        h = header;
        f = footer;
    }
    // New objects go to the front, so the newest shared object is front(). Tests rely on this to
    // find what a tool or a paste has just made.
    void AddSharedObject(std::unique_ptr<CDrawObject> object) override {
        object->SetPageNumber(0);
        shared.push_front(std::move(object));
    }
    void Invalidate(const QRect& /*layout*/, bool /*erase*/) override {}
    void InvalidateAll() override { ++wholeRepaints; }
    void ToolReset() override { ++toolResets; }
    void CheckPages() override {}
    // Logs the request and answers with the flag. On true the controller remembers the table as
    // being in column edit; CloseColumnEditor logs the matching end.
    bool OpenColumnEditor(CTable* table) override {
        opened.push_back(table);
        return columnEditor;
    }
    void CloseColumnEditor(CTable* table) override { closed.push_back(table); }
    CDrawObject* MakeLinkedCopy(CDrawObject* /*table*/, const QPoint& /*at*/) override { return nullptr; }
    void SetCursorShape(int shape) override { cursor = shape; }

    // An object of the type on the page (or among the shared objects) at the box.
    CDrawObject* Put(int type, const QRect& box, int section = CDrawObject::kSectionHeader,
                     bool onPage = true) {
        // The object is created and given its box while still owned here. The raw pointer is kept
        // before the move, and then either the page or the shared list owns the object. The caller
        // gets a plain pointer that is good as long as the owner keeps the object.
        std::unique_ptr<CDrawObject> object = CreateLayoutObject(type, nullptr, &window, section, "");
        object->SetBox(box);
        CDrawObject* raw = object.get();
        if (onPage)
            page.AddItem(std::move(object));
        else
            shared.push_front(std::move(object));
        return raw;
    }
    // The header band's top-left corner, for points given relative to it.
    QPoint H(int dx, int dy) const { return header.topLeft() + QPoint(dx, dy); }
    // The same for the footer band, so tests don't depend on where the bands lie on the page.
    QPoint F(int dx, int dy) const { return footer.topLeft() + QPoint(dx, dy); }

    printtest::CRecordingWindow window;
    CDrawObjectList shared;
    CResultScreen page;
    QRect header;
    QRect footer;
    bool withPage = true;
    bool columnEditor = true;
    // Counters and logs of what the controller asked of its host. They add up over a test, so a
    // check on a single step compares with a value read just before it.
    int wholeRepaints = 0;
    int toolResets = 0;
    int cursor = -1;
    std::vector<CTable*> opened;
    std::vector<CTable*> closed;
};

// Second argument of every Move in these tests. It lies beyond the coordinates they use.
constexpr QPoint kFar(2000, 2000);

std::vector<CDrawObject*> Selected(const CEditorController& editor) {
    return editor.GetSelection();
}

TEST(EditorController, SnapsToTheNearerGridLine) {
    struct SRow {
        QPoint point;
        bool on;
        int grid;
        QPoint snapped;
    };
    // Points halfway or more go up: with a grid of 10, 104 becomes 100 and 105 becomes 110. With a
    // grid of 5 the half is 2 in whole numbers, so 6 (remainder 1) goes to 5 and 7 (remainder 2)
    // goes to 10. Snapping switched off or a grid of 0 returns the point unchanged.
    const SRow rows[] = {
        {{104, 36}, true, 10, {100, 40}}, {{105, 35}, true, 10, {110, 40}},  {{109, 31}, true, 10, {110, 30}},
        {{6, 7}, true, 5, {5, 10}},       {{104, 36}, false, 10, {104, 36}}, {{104, 36}, true, 0, {104, 36}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.point.x()) + "," + std::to_string(row.point.y()));
        EXPECT_EQ(row.snapped, CEditorController::Snap(row.point, row.on, row.grid));
    }
}

TEST(EditorController, APressSelectsOnlyAHeaderObjectInABand) {
    // Three objects cover the cases: one in the header band, one on the page between the bands,
    // and one of the footer's section in the footer band. They are pressed in turn with the same
    // controller, so each step starts from the selection left by the one before.
    CHost host;
    CEditorController editor(host);
    CDrawObject* inBand = host.Put(CDrawObject::kTypeLine, QRect(host.H(50, 10), QSize(100, 30)));
    CDrawObject* between = host.Put(CDrawObject::kTypeLine, QRect(200, 400, 100, 30));
    CDrawObject* footerOwn = host.Put(CDrawObject::kTypeLine, QRect(host.F(50, 10), QSize(100, 30)),
                                      CDrawObject::kSectionFooter, false);

    editor.Press(host.H(60, 20));
    editor.Release(host.H(60, 20));
    EXPECT_EQ(std::vector<CDrawObject*>{inBand}, Selected(editor));
    // Selecting alone already marks the template as modified. The flag is cleared before the next
    // press, so that a press outside the bands can be shown to leave it alone.
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(1, host.toolResets);

    // Outside both bands: nothing happens, the selection stays.
    editor.SetModified(false);
    editor.Press(QPoint(250, 410));
    editor.Release(QPoint(250, 410));
    EXPECT_EQ(std::vector<CDrawObject*>{inBand}, Selected(editor));
    EXPECT_FALSE(between->IsSelected());
    EXPECT_FALSE(editor.IsModified());

    // A footer template's object in its band is never selected.
    editor.Press(host.F(60, 20));
    editor.Release(host.F(60, 20));
    // Unlike the press between the bands, this one lies inside a band. It therefore clears the
    // earlier selection even though it selects nothing new.
    EXPECT_TRUE(Selected(editor).empty());
    EXPECT_FALSE(footerOwn->IsSelected());

    // Empty page area deselects everything and repaints, in edit mode or not.
    editor.AddToSelItems(inBand);
    // Earlier presses may have repainted too, so only the difference counts.
    const int repaints = host.wholeRepaints;
    editor.Press(host.H(400, 60));
    editor.Release(host.H(400, 60));
    EXPECT_TRUE(Selected(editor).empty());
    EXPECT_FALSE(inBand->IsSelected());
    EXPECT_EQ(repaints + 1, host.wholeRepaints);
    EXPECT_TRUE(editor.IsModified());
}

TEST(EditorController, APressOnASelectedObjectKeepsTheWholeSelectionForADrag) {
    CHost host;
    CEditorController editor(host);
    editor.SetEditMode(true);
    CDrawObject* a = host.Put(CDrawObject::kTypeLine, QRect(host.H(50, 10), QSize(100, 30)));
    CDrawObject* b = host.Put(CDrawObject::kTypeLine, QRect(host.H(300, 10), QSize(100, 30)));
    editor.AddToSelItems(a);
    editor.AddToSelItems(b);
    // The pointer first arrives over the object without a button, as a real mouse does. Such a
    // move matters: in the handle test it decides what the next press will take hold of.
    editor.Move(host.H(60, 20), kFar);
    editor.Press(host.H(60, 20));
    editor.Move(host.H(70, 25), kFar);
    editor.Release(host.H(70, 25));
    EXPECT_EQ((std::vector<CDrawObject*>{a, b}), Selected(editor));
    // The pointer went from (60, 20) to (70, 25), so both objects move by (10, 5), although only
    // the first was under the pointer.
    EXPECT_EQ(host.H(60, 15), a->GetBox().topLeft());
    EXPECT_EQ(host.H(310, 15), b->GetBox().topLeft());
}

TEST(EditorController, OutsideEditModeAPressSelectsButNothingIsDragged) {
    CHost host;
    CEditorController editor(host);
    CDrawObject* line = host.Put(CDrawObject::kTypeLine, QRect(host.H(50, 10), QSize(100, 30)));
    // Edit mode is off in a new controller. The press still selects, but the (30, 10) of movement
    // after it is ignored.
    editor.Press(host.H(60, 20));
    editor.Move(host.H(90, 30), kFar);
    editor.Release(host.H(90, 30));
    EXPECT_EQ(std::vector<CDrawObject*>{line}, Selected(editor));
    EXPECT_EQ(host.H(50, 10), line->GetBox().topLeft());
}

TEST(EditorController, ACreationToolMakesOneSharedObjectInABandAndGoesBackToSelect) {
    CHost host;
    CEditorController editor(host);
    editor.SetEditMode(true);
    // Outside the bands nothing is made and the tool stays.
    editor.SetTool(2);
    // This press falls between the bands. The tool must survive it, so that the user can try again
    // inside a band.
    editor.Press(QPoint(300, 400));
    editor.Release(QPoint(300, 400));
    EXPECT_TRUE(host.shared.empty());
    EXPECT_EQ(2, editor.GetTool());
    EXPECT_EQ(0, host.toolResets);

    // The press alone makes the object and puts the tool back to 0. The checks that follow run
    // before the button is released.
    editor.Press(host.H(40, 10));
    ASSERT_EQ(1U, host.shared.size());
    CDrawObject* made = host.shared.front().get();
    EXPECT_EQ(CDrawObject::kTypeLine, made->GetType());
    EXPECT_EQ(CDrawObject::kSectionHeader, made->GetSection());
    // What a tool makes belongs to the document's shared list and not to the page's own objects.
    EXPECT_EQ(0, host.page.GetObjectCount());
    EXPECT_EQ(std::vector<CDrawObject*>{made}, Selected(editor));
    EXPECT_EQ(0, editor.GetTool());
    EXPECT_EQ(1, host.toolResets);
    // The drag that follows the press sizes the new object by its bottom-right corner.
    editor.Move(host.H(140, 50), kFar);
    editor.Release(host.H(140, 50));
    // The top-left corner stays at the press point (40, 10), and the release at (140, 50) gives a
    // size of 100 by 40.
    EXPECT_EQ(QRect(host.H(40, 10), QSize(100, 40)), made->GetBox());
}

TEST(EditorController, APressWhileATablesColumnEditorIsOpenOnlyClosesIt) {
    CHost host;
    CEditorController editor(host);
    auto* table =
        static_cast<CTable*>(host.Put(CDrawObject::kTypeTable, QRect(host.H(300, 5), QSize(200, 50))));
    CDrawObject* line = host.Put(CDrawObject::kTypeLine, QRect(host.H(50, 10), QSize(100, 30)));
    // The press hits the table, whose box spans 300 to 500 across. It opens the column editor
    // instead of selecting, and does so without edit mode.
    editor.Press(host.H(310, 20));
    editor.Release(host.H(310, 20));
    EXPECT_EQ(std::vector<CTable*>{table}, host.opened);
    EXPECT_EQ(table, editor.GetTableInColumnEdit());
    EXPECT_TRUE(Selected(editor).empty());

    // This point lies on the line. The press is used up by closing the editor, so the line isn't
    // selected; selecting it would take a second press.
    editor.Press(host.H(60, 20));
    editor.Release(host.H(60, 20));
    EXPECT_EQ(std::vector<CTable*>{table}, host.closed);
    EXPECT_EQ(nullptr, editor.GetTableInColumnEdit());
    EXPECT_FALSE(line->IsSelected());
}

TEST(EditorController, ARubberBandUpTo500HighSelectsTheHeaderObjectsItTouches) {
    struct SRow {
        const char* name;
        int height;
        bool selects;
    };
    // The limit is on the height of the rubber band and includes 500 itself. One unit more and the
    // release selects nothing.
    const SRow rows[] = {{"500 high", 500, true}, {"501 high", 501, false}};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        CHost host;
        // The header is made 600 high so that both drags stay inside it: from y 30 the longer one
        // ends at 531, above the band's end at 620.
        host.header = QRect(100, 20, 677, 600);
        CEditorController editor(host);
        editor.SetEditMode(true);
        // Both objects lie well within the dragged area, which spans 150 to 550 across. They
        // differ in their section, which alone keeps the second one out of the selection.
        CDrawObject* own = host.Put(CDrawObject::kTypeLine, QRect(300, 200, 50, 50));
        CDrawObject* other =
            host.Put(CDrawObject::kTypeLine, QRect(400, 200, 50, 50), CDrawObject::kSectionDocument);
        const QPoint anchor(150, 30);
        editor.Press(anchor);
        editor.Move(anchor + QPoint(400, row.height), kFar);
        // The rectangle can be read during the drag, and its height equals the distance dragged.
        // The release empties it.
        EXPECT_EQ(row.height, editor.GetBandRect().height());
        editor.Release(anchor + QPoint(400, row.height));
        EXPECT_TRUE(editor.GetBandRect().isEmpty());
        EXPECT_EQ(row.selects, own->IsSelected());
        EXPECT_FALSE(other->IsSelected());
        EXPECT_EQ(row.selects ? 1U : 0U, Selected(editor).size());
    }
}

TEST(EditorController, ADragTowardsTheFooterKeepsTheObjectsInsideIt) {
    CHost host;
    CEditorController editor(host);
    editor.SetEditMode(true);
    // QRect::bottom() is one less than y plus height, so the band's end is computed by hand to
    // match top plus height below.
    const int bottom = host.footer.y() + host.footer.height();
    CDrawObject* line = host.Put(CDrawObject::kTypeLine, QRect(host.F(100, 10), QSize(100, 20)));
    editor.AddToSelItems(line);
    editor.Move(host.F(110, 15), kFar);
    editor.Press(host.F(110, 15));
    // The first move asks for 25 units down, the second for 125 in all, which is too far. The
    // object stops with its lower edge on the band's end, keeps its height of 20, and keeps its
    // left edge because the pointer moved straight down.
    editor.Move(host.F(110, 40), kFar);
    editor.Move(host.F(110, 140), kFar);
    editor.Release(host.F(110, 140));
    EXPECT_EQ(bottom, line->GetTop() + line->GetHeight());
    EXPECT_EQ(20, line->GetHeight());
    EXPECT_EQ(host.F(100, 0).x(), line->GetLeft());

    // An object wider than the band comes out as wide as the band, its height unchanged.
    CDrawObject* wide =
        host.Put(CDrawObject::kTypeLine, QRect(host.F(0, 10), QSize(host.footer.width() + 60, 20)));
    // AddToSelItems adds to what is selected. Without this the first line would be dragged along
    // with the wide one.
    editor.RemoveAllSelItems();
    editor.AddToSelItems(wide);
    editor.Move(host.F(300, 15), kFar);
    editor.Press(host.F(300, 15));
    editor.Move(host.F(300, 20), kFar);
    editor.Release(host.F(300, 20));
    // Even a drag of 5 units fits the object to its band: the 60 extra units of width are cut off.
    EXPECT_EQ(host.footer.width(), wide->GetWidth());
    EXPECT_EQ(20, wide->GetHeight());
}

TEST(EditorController, AHandleResizesTheOneSelectedObject) {
    CHost host;
    CEditorController editor(host);
    editor.SetEditMode(true);
    CDrawObject* line = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(100, 40)));
    editor.AddToSelItems(line);
    // Left 100 plus width 100 and top 10 plus height 40 give the corner at (200, 50), where the
    // resize handle sits.
    const QPoint corner = host.H(200, 50);
    editor.Move(corner, kFar);
    // The move over the corner must come before the press, since it is what finds the handle.
    // Number 0 is the bottom-right one here, and the page holds both the handle and the matching
    // diagonal cursor.
    EXPECT_EQ(0, host.page.GetResizeHandle());
    EXPECT_EQ(Qt::SizeFDiagCursor, host.page.GetResizeCursor());
    editor.Press(corner);
    editor.Move(corner + QPoint(20, 10), kFar);
    editor.Release(corner + QPoint(20, 10));
    // Moving the handle by (20, 10) turns 100 by 40 into 120 by 50, with the top-left corner
    // fixed.
    EXPECT_EQ(QRect(host.H(100, 10), QSize(120, 50)), line->GetBox());
    EXPECT_EQ(std::vector<CDrawObject*>{line}, Selected(editor));
}

TEST(EditorController, ArrowKeysMoveTheSelectionByOneUnit) {
    struct SRow {
        int dx;
        int dy;
    };
    CHost host;
    CEditorController editor(host);
    CDrawObject* a = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(50, 20)));
    CDrawObject* b = host.Put(CDrawObject::kTypeText, QRect(host.H(300, 10), QSize(50, 20)));
    editor.AddToSelItems(a);
    editor.AddToSelItems(b);
    // The starting points are read again in each round, because the steps build on each other.
    // Both objects must shift alike, and edit mode isn't needed for it.
    for (const SRow& row : {SRow{-1, 0}, SRow{1, 0}, SRow{0, -1}, SRow{0, 1}}) {
        const QPoint before = a->GetBox().topLeft();
        const QPoint otherBefore = b->GetBox().topLeft();
        editor.Nudge(row.dx, row.dy);
        EXPECT_EQ(before + QPoint(row.dx, row.dy), a->GetBox().topLeft());
        EXPECT_EQ(otherBefore + QPoint(row.dx, row.dy), b->GetBox().topLeft());
    }
}

TEST(EditorController, PastedCopiesLandAtThePointerKeepTheirDistancesAndFitTheBand) {
    CHost host;
    CEditorController editor(host);
    CDrawObject* a = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(50, 20)));
    CDrawObject* b = host.Put(CDrawObject::kTypeLine, QRect(host.H(200, 20), QSize(50, 20)));
    editor.AddToSelItems(a);
    editor.AddToSelItems(b);
    editor.Copy();
    ASSERT_EQ(2U, editor.GetClipboard().size());

    // Paste uses the last pointer position known to the controller. Setting it here replaces a
    // mouse move.
    editor.SetLastPoint(host.H(400, 30));
    editor.Paste();
    ASSERT_EQ(2U, host.shared.size());
    // The last copied is pasted first, at the pointer; the other keeps its distance to it.
    CDrawObject* first = host.shared.back().get();
    CDrawObject* second = host.shared.front().get();
    EXPECT_EQ(host.H(400, 30), first->GetBox().topLeft());
    // The original sat 100 to the left of and 10 above the other one, so with that one at (400,
    // 30) this copy lands at (300, 20).
    EXPECT_EQ(host.H(300, 20), second->GetBox().topLeft());
    EXPECT_EQ(CDrawObject::kSectionHeader, first->GetSection());
    // The copies replace the earlier selection; otherwise the two originals would make it four.
    EXPECT_EQ(2U, Selected(editor).size());
    // A second paste makes two more copies, and the clipboard keeps its own two for the next.
    editor.Paste();
    EXPECT_EQ(4U, host.shared.size());
    EXPECT_EQ(2U, editor.GetClipboard().size());

    // Reaching past the band's right edge: the copy ends one unit inside it.
    const int right = host.header.x() + host.header.width();
    // Only 20 units are left before the band's edge, too few for a copy 50 wide.
    editor.SetLastPoint(QPoint(right - 20, host.header.y() + 30));
    editor.Paste();
    // The first pasted is the second newest of the shared objects.
    CDrawObject* edge = std::next(host.shared.begin())->get();
    // The copy is narrowed and not shifted: it still starts at the pointer, and ends at right - 1
    // with a width of 19.
    EXPECT_EQ(right - 20, edge->GetLeft());
    EXPECT_EQ(right - 1, edge->GetLeft() + edge->GetWidth());

    // Pasted near the footer, a copy is fitted into the footer band.
    editor.SetLastPoint(host.F(200, 60));
    editor.Paste();
    // Objects whose top lies below the header band are the ones pasted near the footer. Their
    // lower edges may reach the end of the footer band but not pass it.
    for (const auto& object : host.shared) {
        if (object->GetTop() > host.header.y() + host.header.height()) {
            EXPECT_LE(object->GetTop() + object->GetHeight(), host.footer.y() + host.footer.height());
        }
    }
}

TEST(EditorController, CutTakesTheObjectsOffThePageAndPasteCopiesThem) {
    CHost host;
    CEditorController editor(host);
    CDrawObject* a = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(50, 20)));
    editor.AddToSelItems(a);
    // Cut moves the object itself into the clipboard, so the pointer stays the same and remains
    // usable. Paste then makes a copy, which is why the clipboard still holds the original
    // afterwards.
    editor.Cut();
    EXPECT_EQ(0, host.page.GetObjectCount());
    EXPECT_TRUE(Selected(editor).empty());
    ASSERT_EQ(1U, editor.GetClipboard().size());
    EXPECT_EQ(a, editor.GetClipboard().front().get());
    editor.SetLastPoint(host.H(300, 10));
    editor.Paste();
    EXPECT_EQ(1U, host.shared.size());
    EXPECT_NE(a, host.shared.front().get());
    EXPECT_EQ(a, editor.GetClipboard().front().get());
    // Nothing to paste without a page, nothing to copy without a selection.
    host.withPage = false;
    // Without a page the paste is dropped, although the clipboard is full.
    editor.Paste();
    EXPECT_EQ(1U, host.shared.size());
}

TEST(EditorController, BringToFrontAndSendToBackKeepTheSelectionsOrder) {
    CHost host;
    CEditorController editor(host);
    CDrawObject* a = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(50, 20)));
    CDrawObject* b = host.Put(CDrawObject::kTypeLine, QRect(host.H(120, 10), QSize(50, 20)));
    CDrawObject* c = host.Put(CDrawObject::kTypeLine, QRect(host.H(140, 10), QSize(50, 20)));
    // Lists the page's objects from front to back. The page puts a new object first, so adding a,
    // b and c gives c, b, a.
    auto order = [&] {
        std::vector<CDrawObject*> objects;
        for (const auto& object : host.page.GetObjects())
            objects.push_back(object.get());
        return objects;
    };
    ASSERT_EQ((std::vector<CDrawObject*>{c, b, a}), order());
    editor.AddToSelItems(a);
    editor.AddToSelItems(b);
    // The two selected objects go to the front as a block in the order of their selection, a
    // before b, and not in the reversed order they had on the page. SendToBack keeps the same
    // order at the other end.
    editor.BringToFront();
    EXPECT_EQ((std::vector<CDrawObject*>{a, b, c}), order());
    editor.SendToBack();
    EXPECT_EQ((std::vector<CDrawObject*>{c, a, b}), order());
}

// The menu as text: "+" enabled, "-" greyed, "*" the default item, "|" a separator.
std::string MenuText(const CEditorController& editor) {
    std::string text;
    for (const auto& item : editor.MenuItems()) {
        // An item with command 0 is a separator, and its other fields aren't read.
        if (item.command == 0) {
            text += "| ";
            continue;
        }
        // The first seven characters of the key are dropped to keep the expected strings short. A
        // shorter key would make substr throw.
        text += (item.enabled ? "+" : "-") + item.key.substr(7) + (item.isDefault ? "*" : "") + " ";
    }
    return text;
}

TEST(EditorController, TheContextMenuFollowsTheSelectionAndTheClipboard) {
    CHost host;
    CEditorController editor(host);
    CDrawObject* line = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(50, 20)));
    CDrawObject* other = host.Put(CDrawObject::kTypeLine, QRect(host.H(200, 10), QSize(50, 20)));
    auto* table =
        static_cast<CTable*>(host.Put(CDrawObject::kTypeTable, QRect(host.H(300, 5), QSize(100, 50))));
    // The linked copy is owned by the test and never put on the page, so nothing but the selection
    // refers to it.
    std::unique_ptr<CTable> copy = table->CreateCopy();
    copy->SetSection(CDrawObject::kSectionHeader);

    // With nothing selected and an empty clipboard each command is greyed, but the default mark
    // stays on Properties.
    EXPECT_EQ("-Cut -Copy -Paste -Delete | -Bring_to_Front -Send_To_Back | -Deselect -Properties* ",
              MenuText(editor));
    editor.AddToSelItems(line);
    EXPECT_EQ("+Cut +Copy -Paste +Delete | +Bring_to_Front +Send_To_Back | +Deselect +Properties* ",
              MenuText(editor));
    // Copying enables Paste, and the second selected object then greys Properties, which works for
    // one object.
    editor.Copy();
    editor.AddToSelItems(other);
    EXPECT_EQ("+Cut +Copy +Paste +Delete | +Bring_to_Front +Send_To_Back | +Deselect -Properties* ",
              MenuText(editor));
    editor.AddToSelItems(table);
    EXPECT_EQ(
        "+Cut +Copy +Copy_As_Child +Paste +Delete | +Bring_to_Front +Send_To_Back | +Deselect -Properties* ",
        MenuText(editor));
    // One linked copy in the selection is enough to shrink the whole menu to Delete, whatever else
    // is selected.
    editor.AddToSelItems(copy.get());
    EXPECT_EQ("+Delete ", MenuText(editor));
    // The copy is declared after the controller and so destroyed before it. It is taken out of the
    // selection first, so that the controller isn't left with a pointer to a dead object; the next
    // line clears the object's own selected mark.
    editor.Forget(copy.get());
    copy->SelectToggle(0);
}

TEST(EditorController, DeleteAsksEachSelectedObjectToRemoveItself) {
    CHost host;
    CEditorController editor(host);
    CDrawObject* a = host.Put(CDrawObject::kTypeLine, QRect(host.H(100, 10), QSize(50, 20)));
    CDrawObject* b = host.Put(CDrawObject::kTypeText, QRect(host.H(200, 10), QSize(50, 20)));
    editor.AddToSelItems(a);
    editor.AddToSelItems(b);
    editor.DeleteSelected();
    // The recording window notes the requests, which arrive in the order of selection.
    EXPECT_EQ((std::vector<CDrawObject*>{a, b}), host.window.Removed());
}

}  // namespace editorcontroller_test
