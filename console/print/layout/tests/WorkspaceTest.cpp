// The template document: every stored version read, written back at version 20, refused when
// short with nothing lost, header and footer templates merged by name, pages and their
// navigation, saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/Line.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/tests/TableFixtureEdit.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace workspace_test {

using templatetest::Bytes;
using templatetest::Fixture;
using templatetest::STemplateWindow;

const char* const kHead = "Documents\\A4\\Head.pmt";
const char* const kFoot = "Documents\\A4\\Foot.pmt";

Bytes Written(CWorkspace& document, int section = CDrawObject::kSectionDocument) {
    CPrintDatablock block;
    document.WriteTemplate(block, section);
    return templatetest::BlockBytes(block);
}

std::vector<int> Sections(CWorkspace& document) {
    std::vector<int> sections;
    for (const auto& object : document.GetSharedObjects())
        sections.push_back(object->GetSection());
    return sections;
}

// A shared object that runs over a number of pages.
class CMultiPageObject : public CDrawObject {
public:
    CMultiPageObject(CDrawObjectServices* window, int pages)
        : CDrawObject(nullptr, window, kTypeText, kSectionDocument), m_pages(pages) {}
    int NeedsNoOfPages() override { return m_pages; }

private:
    int m_pages;
};

TEST(WorkspaceTest, ReadsEveryStoredVersion) {
    struct Case {
        const char* file;
        int pages;
        std::vector<int> sharedTypes;  // front to back
        int width;
        int height;
        std::vector<DWORD> defaults;
        std::string header;
        std::string footer;
    };
    const std::vector<Case> cases = {
        // No names, landscape, paper code, defaults or shared objects: A4 portrait, pages only,
        // the defaults the document had.
        {"v8.pmt", 2, {}, 210, 297, {5, 6, 7, 8}, "", ""},
        // Landscape, four defaults, a shared object stored as type -1 is a text.
        {"v12.pmt", 1, {CDrawObject::kTypeText}, 297, 210, {21, 22, 23, 24}, "", ""},
        {"v16.pmt", 1, {CDrawObject::kTypeLine}, 210, 297, {31, 32, 33, 34}, "", ""},
        // A header named by its old full path keeps the part from "Documents" on.
        {"v18.pmt", 1, {}, 210, 297, {41, 42, 43, 44}, kHead, ""},
        {"v20.pmt",
         2,
         {CDrawObject::kTypeText, CDrawObject::kTypeLine},
         210,
         297,
         {11, 12, 13, 14},
         kHead,
         kFoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        STemplateWindow t;
        t.Document().SetConnectionDefaults(5, 6, 7, 8);
        ASSERT_TRUE(t.Load(std::string("Documents\\A4\\") + c.file, Fixture(c.file)));
        CWorkspace& document = t.Document();
        EXPECT_EQ(c.pages, document.GetNoOfPages());
        EXPECT_EQ(document.GetPages().front().get(), document.GetCurrentScreen());
        std::vector<int> types;
        for (const auto& object : document.GetSharedObjects())
            types.push_back(object->GetType());
        EXPECT_EQ(c.sharedTypes, types);
        EXPECT_EQ(c.width, document.GetPaper().GetWidth());
        EXPECT_EQ(c.height, document.GetPaper().GetHeight());
        EXPECT_EQ(c.defaults,
                  (std::vector<DWORD>{document.GetConnectionDefault(0), document.GetConnectionDefault(1),
                                      document.GetConnectionDefault(2),
                                      static_cast<DWORD>(document.GetFourthConnectionDefault())}));
        EXPECT_EQ(c.header, document.GetHeaderName());
        EXPECT_EQ(c.footer, document.GetFooterName());
        // One fetch per name, waited for.
        int names = !c.header.empty() + !c.footer.empty();
        EXPECT_EQ(static_cast<std::size_t>(names), t.files.requests.size());
        EXPECT_EQ(names != 0, document.IsWaitingForHeaderFooter() != 0);
        EXPECT_TRUE(t.prompter.told.empty());
    }
}

TEST(WorkspaceTest, APaperChangeMovesEveryObject) {
    // Made for 216 × 279 mm, read as A4 210 × 297: x += trunc(x × -6/216), y += trunc(y × 18/279).
    STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\v16.pmt", Fixture("v16.pmt")));
    const CDrawObject& shared = *t.Document().GetSharedObjects().front();
    EXPECT_EQ(QPoint(292, 106), QPoint(shared.GetLeft(), shared.GetTop()));
    EXPECT_EQ(QSize(400, 10), QSize(shared.GetWidth(), shared.GetHeight()));
    const CDrawObject& own = *t.Document().GetPages().front()->GetObjects().front();
    EXPECT_EQ(QPoint(292, 212), QPoint(own.GetLeft(), own.GetTop()));
}

TEST(WorkspaceTest, WritesBackAtVersion20ByteForByte) {
    STemplateWindow t;
    Bytes stored = Fixture("v20.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
    EXPECT_EQ(stored, Written(t.Document()));
    // Older versions come back at 20 with the same content: written, read and written again alike.
    for (const char* file : {"v8.pmt", "v12.pmt", "v16.pmt", "v18.pmt"}) {
        SCOPED_TRACE(file);
        STemplateWindow first;
        ASSERT_TRUE(first.Load("Documents\\A4\\Old.pmt", Fixture(file)));
        Bytes once = Written(first.Document());
        ASSERT_GE(once.size(), 4U);
        EXPECT_EQ(20, once[0]);
        STemplateWindow second;
        ASSERT_TRUE(second.Load("Documents\\A4\\Old.pmt", once));
        EXPECT_EQ(once, Written(second.Document()));
    }
}

TEST(WorkspaceTest, EveryShortTemplateIsRefusedAndNothingIsLost) {
    STemplateWindow t;
    Bytes stored = Fixture("v20.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
    Bytes header = Fixture("Head.pmt");
    for (std::size_t length = 0; length < stored.size(); ++length) {
        SCOPED_TRACE(length);
        t.prompter.told.clear();
        EXPECT_FALSE(t.Load("Documents\\A4\\Short.pmt", Bytes(stored.begin(), stored.begin() + length)));
        ASSERT_EQ(1U, t.prompter.told.size());
        EXPECT_EQ(0U, t.prompter.told[0].find("The template could not be opened:"));
        if (length < header.size()) {
            EXPECT_FALSE(t.Load(kHead, Bytes(header.begin(), header.begin() + length), 0));
        }
        ASSERT_EQ(stored, Written(t.Document()));
    }
    EXPECT_EQ("Documents\\A4\\Main.pmt", t.Document().GetDocumentName());

    // Counts no block can hold, and negative ones, are refused before anything is made.
    auto framing = [](int shared, int pages) {
        CPrintDatablock block;
        block << DWORD(20) << std::string() << std::string() << 210 << 297 << 0 << std::int16_t(9) << DWORD(1)
              << DWORD(2) << DWORD(3) << 4 << shared << pages;
        return templatetest::BlockBytes(block);
    };
    for (auto [shared, pages] : {std::pair{0x7FFFFFFF, 0}, {-1, 0}, {0, 0x7FFFFFFF}, {0, -2}}) {
        SCOPED_TRACE(shared);
        EXPECT_FALSE(t.Load("Documents\\A4\\Odd.pmt", framing(shared, pages)));
        ASSERT_EQ(stored, Written(t.Document()));
    }
}

// A template of version 20 on A4 (or the paper given) holding `object` as its one shared object
// and no page.
Bytes WithShared(CDrawObject* object, int paperWidth = 210) {
    CPrintDatablock block;
    block << DWORD(20) << std::string() << std::string() << paperWidth << 297 << 0 << std::int16_t(9)
          << DWORD(1) << DWORD(2) << DWORD(3) << 4 << (object != nullptr ? 1 : 0);
    if (object != nullptr)
        object->Serialize(block, 20, 1);
    block << 0;
    return templatetest::BlockBytes(block);
}

// `bytes` with the one place that holds the int `marker` changed to `value`.
Bytes Marked(Bytes bytes, int marker, int value) {
    CPrintDatablock from;
    CPrintDatablock to;
    from << marker;
    to << value;
    const Bytes pattern = templatetest::BlockBytes(from);
    const Bytes replacement = templatetest::BlockBytes(to);
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    EXPECT_NE(at, bytes.end()) << "the marker is not in the record";
    EXPECT_EQ(std::search(at + 1, bytes.end(), pattern.begin(), pattern.end()), bytes.end())
        << "the marker is in the record twice";
    if (at != bytes.end())
        std::copy(replacement.begin(), replacement.end(), at);
    return bytes;
}

// Every position and size a template gives is checked before the layout does arithmetic with it
// (an object 0x7FFFFFFF high overflowed the box grown for its handles): such a template is
// refused as a damaged one is, and the document shown stays as it was.
TEST(WorkspaceTest, AnImpossiblePositionOrSizeRefusesTheTemplateAndNothingIsLost) {
    constexpr int kMarker = 4321;
    constexpr int kHighest = 0x7FFFFFFF;
    constexpr int kLowest = -0x7FFFFFFF - 1;
    auto line = [](const QRect& box, int thickness = 1) {
        auto made =
            std::make_unique<CLine>(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
        made->SetBox(box);
        made->SetThickness(thickness);
        return WithShared(made.get());
    };
    auto text = [](int height) {
        CText made(nullptr, nullptr, CDrawObject::kTypeText, CDrawObject::kSectionDocument);
        made.SetLogFont(SLogFont::Arial(height, SLogFont::kWeightNormal));
        return WithShared(&made);
    };
    auto table = [](const std::function<void(CTable&)>& set) {
        CTable made(nullptr, nullptr, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
        set(made);
        return WithShared(&made);
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"an object 0x7FFFFFFF high", Marked(line(QRect(100, 100, 400, kMarker)), kMarker, kHighest)},
        {"an object 0x7FFFFFFF wide", Marked(line(QRect(100, 100, kMarker, 4)), kMarker, kHighest)},
        {"an object of negative width", Marked(line(QRect(100, 100, kMarker, 4)), kMarker, -20)},
        {"an object of negative height", Marked(line(QRect(100, 100, 4, kMarker)), kMarker, -1)},
        {"an object left of everything", Marked(line(QRect(kMarker, 100, 400, 4)), kMarker, kLowest)},
        {"an object below everything", Marked(line(QRect(100, kMarker, 400, 4)), kMarker, kHighest)},
        {"a line of the thickest pen", Marked(line(QRect(100, 100, 400, 4), kMarker), kMarker, kHighest)},
        {"a text font of the lowest height", Marked(text(kMarker), kMarker, kLowest)},
        {"a text font of an impossible height", Marked(text(kMarker), kMarker, 100000)},
        {"a table row 0x7FFFFFFF high",
         Marked(table([&](CTable& t) { FixtureEdit(t).SetRowHeight(kMarker); }), kMarker, kHighest)},
        {"a table header of negative height",
         Marked(table([&](CTable& t) { FixtureEdit(t).SetHeaderHeight(kMarker); }), kMarker, kLowest)},
        {"a table of 0x7FFFFFFF rows per page",
         Marked(table([&](CTable& t) { FixtureEdit(t).SetRowsPerPage(kMarker); }), kMarker, kHighest)},
        {"a table starting at row 0x7FFFFFFF",
         Marked(table([&](CTable& t) { FixtureEdit(t).SetStartRow(kMarker); }), kMarker, kHighest)},
        {"a table line of the thickest pen",
         Marked(table([&](CTable& t) { FixtureEdit(t).SetLineWidths(0, 0, kMarker, 0, 0); }), kMarker,
                kHighest)},
        {"a paper 0x7FFFFFFF mm wide", WithShared(nullptr, kHighest)},
        {"a paper of negative width", WithShared(nullptr, kLowest)},
    };
    STemplateWindow t;
    const Bytes stored = Fixture("v20.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.prompter.told.clear();
        EXPECT_FALSE(t.Load("Documents\\A4\\Odd.pmt", c.bytes));
        ASSERT_EQ(1U, t.prompter.told.size());
        // The file, then the record it stopped at and why.
        const std::string& told = t.prompter.told[0];
        const std::string file = "The template could not be opened:\nDocuments\\A4\\Odd.pmt\n";
        EXPECT_EQ(0U, told.find(file)) << told;
        const std::string record = told.substr(std::min(told.size(), file.size()));
        EXPECT_NE(std::string::npos, record.find(" cannot be read: the template holds an impossible "))
            << told;
        if (std::string(c.name).starts_with("a paper")) {
            EXPECT_EQ(0U, record.find("Its first record")) << told;
        } else {
            EXPECT_EQ(0U, record.find("Object 1 of those on every page")) << told;
        }
        if (std::string(c.name) == "an object of negative width") {
            EXPECT_EQ(record,
                      "Object 1 of those on every page cannot be read: the template holds an "
                      "impossible object size (-20)");
        }
        EXPECT_EQ(stored, Written(t.Document()));
        EXPECT_EQ("Documents\\A4\\Main.pmt", t.Document().GetDocumentName());
    }
    // The largest measures are read.
    for (const Bytes& largest :
         {Marked(line(QRect(100, 100, 400, kMarker)), kMarker, CPrintDatablock::kMaxMeasure),
          Marked(line(QRect(kMarker, 100, 400, 4)), kMarker, -CPrintDatablock::kMaxMeasure),
          Marked(text(kMarker), kMarker, -CPrintDatablock::kMaxFontSize)}) {
        t.prompter.told.clear();
        EXPECT_TRUE(t.Load("Documents\\A4\\Large.pmt", largest));
        EXPECT_TRUE(t.prompter.told.empty());
    }
}

// What the operator is told when `bytes` are refused as the template `name`; empty when they
// are read or more than one message is told.
std::string Refusal(STemplateWindow& t, const std::string& name, const Bytes& bytes) {
    t.prompter.told.clear();
    EXPECT_FALSE(t.Load(name, bytes));
    return t.prompter.told.size() == 1 ? t.prompter.told.front() : std::string();
}

TEST(WorkspaceTest, AnUnknownTypeStopsTheReadingAndKeepsAPage) {
    STemplateWindow t;
    CPrintDatablock block;
    block << DWORD(20) << std::string() << std::string() << 210 << 297 << 0 << std::int16_t(9) << DWORD(1)
          << DWORD(2) << DWORD(3) << 4 << 2;
    // The first shared object (stored last) is a line; the next names no kind.
    block << 7 << 1 << 2 << 3 << 4 << 1 << 0;
    CLine line(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
    CPrintDatablock lineBlock;
    line.Serialize(lineBlock, 20, 1);
    Bytes bytes = templatetest::BlockBytes(block);
    Bytes lineBytes = templatetest::BlockBytes(lineBlock);
    // Shared records are stored from the tail: put the line first, then the unknown one.
    Bytes head(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() - 7 * 4));
    Bytes unknown(bytes.end() - 7 * 4, bytes.end());
    head.insert(head.end(), lineBytes.begin(), lineBytes.end());
    head.insert(head.end(), unknown.begin(), unknown.end());
    EXPECT_EQ(
        "The template could not be opened:\nDocuments\\A4\\Odd.pmt\nObject 2 of those on every page cannot "
        "be read: its type code 7 names no kind of object",
        Refusal(t, "Documents\\A4\\Odd.pmt", head));
    EXPECT_EQ(1U, t.Document().GetSharedObjects().size());
    ASSERT_EQ(1, t.Document().GetNoOfPages());
    EXPECT_EQ(0, t.Document().GetPages().front()->GetObjectCount());
    EXPECT_EQ(t.Document().GetPages().front().get(), t.Document().GetCurrentScreen());
}

TEST(WorkspaceTest, HeaderAndFooterTakeTheirSectionByNameWhateverTheOrder) {
    STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", Fixture("v20.pmt")));
    DWORD head = t.files.Find(kHead);
    DWORD foot = t.files.Find(kFoot);
    ASSERT_NE(0U, head);
    ASSERT_NE(0U, foot);
    t.files.AnswerRead(foot, Fixture("Foot.pmt"));
    EXPECT_TRUE(t.Document().IsWaitingForHeaderFooter());
    t.files.AnswerRead(head, Fixture("Head.pmt"));
    EXPECT_FALSE(t.Document().IsWaitingForHeaderFooter());
    // Each template's objects at the head, in their own order; the header's page is dropped.
    EXPECT_EQ((std::vector<int>{0, 1, 1, 2, 2}), Sections(t.Document()));
    EXPECT_EQ(2, t.Document().GetNoOfPages());
    EXPECT_EQ("Documents\\A4\\Main.pmt", t.Document().GetDocumentName());
    // The document's own template still carries only its own objects.
    EXPECT_EQ(Fixture("v20.pmt"), Written(t.Document()));
    t.Document().ClearHeaderItems();
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2}), Sections(t.Document()));
}

TEST(WorkspaceTest, AFailedOrRefusedFetchEndsTheWait) {
    STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", Fixture("v20.pmt")));
    t.files.AnswerRead(t.files.Find(kFoot), {}, false);
    t.files.AnswerRead(t.files.Find(kHead), Bytes{1, 2, 3});
    EXPECT_FALSE(t.Document().IsWaitingForHeaderFooter());
    EXPECT_EQ(2U, t.prompter.told.size());
    EXPECT_EQ((std::vector<int>{2, 2}), Sections(t.Document()));

    // A name that could leave the documents folder is not asked for.
    STemplateWindow unsafe;
    CPrintDatablock block;
    block << DWORD(20) << std::string("Documents\\..\\Server.ini") << std::string("C:\\Documents\\A4\\..")
          << 210 << 297 << 0 << std::int16_t(9) << DWORD(1) << DWORD(2) << DWORD(3) << 4 << 0 << 0;
    ASSERT_TRUE(unsafe.Load("Documents\\A4\\Main.pmt", templatetest::BlockBytes(block)));
    EXPECT_TRUE(unsafe.files.requests.empty());
    EXPECT_FALSE(unsafe.Document().IsWaitingForHeaderFooter());
    EXPECT_EQ(2U, unsafe.prompter.told.size());
    EXPECT_EQ("", unsafe.Document().GetHeaderName());
}

TEST(WorkspaceTest, TemplatePaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Documents\\A4\\Head.pmt", "Documents\\A4\\Head.pmt"},
        {"C:\\Program Files\\Race\\Documents\\Letter\\Foot.pmt", "Documents\\Letter\\Foot.pmt"},
        {"Documents\\..\\Server.ini", ""},
        {"Documents\\A4\\..", ""},
        {"Documents\\A4\\C:Head.pmt", ""},
        {"Documents\\A4\\/etc/passwd", ""},
        {"Documents\\A4\\Sub\\Head.pmt", ""},
        {"Documents\\Head.pmt", ""},
        {"Head.pmt", ""},
        {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(path, CWorkspace::TemplatePath(name)) << name;
}

TEST(WorkspaceTest, SavesTheDocumentAndItsHeaderAndFooter) {
    STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", Fixture("v20.pmt")));
    t.files.AnswerRead(t.files.Find(kHead), Fixture("Head.pmt"));
    t.files.AnswerRead(t.files.Find(kFoot), Fixture("Foot.pmt"));

    // Unchanged: nothing is written.
    t.Document().SaveSequence();
    EXPECT_TRUE(t.files.requests.empty());

    // The document changed, its header and footer did not: they are shared by other reports and
    // are not written.
    t.window.SetDocumentModified(true);
    t.Document().SaveSequence();
    t.files.AnswerWrites();
    EXPECT_FALSE(t.window.IsDocumentModified());
    ASSERT_EQ(1U, t.files.written.size());
    EXPECT_EQ(1U, t.files.written.count("Documents\\A4\\Main.pmt"));

    // Objects of both moved: both are written with the document.
    for (auto& object : t.Document().GetSharedObjects())
        if (object->GetSection() != CDrawObject::kSectionDocument)
            object->PlaceAt(QPoint(object->GetLeft() + 10, object->GetTop()));
    t.window.SetDocumentModified(true);
    t.Document().SaveSequence();
    t.files.AnswerWrites();
    ASSERT_EQ(3U, t.files.written.size());
    EXPECT_EQ(Fixture("v20.pmt"), t.files.written["Documents\\A4\\Main.pmt"]);
    // Each section's template holds its own objects, with empty names.
    for (auto [name, section] : {std::pair{kHead, 0}, {kFoot, 1}}) {
        SCOPED_TRACE(name);
        STemplateWindow reread;
        ASSERT_TRUE(reread.Load(name, t.files.written[name]));
        EXPECT_EQ("", reread.Document().GetHeaderName());
        std::size_t expected = section == 0 ? 1 : 2;
        EXPECT_EQ(expected, reread.Document().GetSharedObjects().size());
        EXPECT_EQ(Written(t.Document(), section), t.files.written[name]);
    }

    // Without header and footer names only the document is written.
    STemplateWindow plain;
    ASSERT_TRUE(plain.Load("Documents\\A4\\Plain.pmt", Fixture("v8.pmt")));
    plain.window.SetDocumentModified(true);
    plain.Document().SaveSequence();
    EXPECT_EQ(1U, plain.files.requests.size());
    plain.files.AnswerWrites();
    EXPECT_EQ(1U, plain.files.written.count("Documents\\A4\\Plain.pmt"));

    // A header name that leaves the documents folder is refused.
    plain.Document().SaveSectionTemplate(0, "Documents\\..\\Server.ini");
    EXPECT_TRUE(plain.files.requests.empty());
    EXPECT_EQ(1U, plain.prompter.told.size());
}

// Where a refusal stopped: the page count after whole objects, and a type code that names no
// object on a page (the page's objects before it stay).
TEST(WorkspaceTest, ARefusalNamesTheRecordItStoppedIn) {
    STemplateWindow t;
    CLine line(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
    line.SetBox(QRect(120, 40, 400, 4));
    CPrintDatablock shared;
    shared << DWORD(20) << std::string() << std::string() << 210 << 297 << 0 << std::int16_t(9) << DWORD(1)
           << DWORD(2) << DWORD(3) << 4 << 2;
    line.Serialize(shared, 20, 1);
    line.Serialize(shared, 20, 1);
    shared << 0;
    Bytes cut = templatetest::BlockBytes(shared);
    cut.resize(cut.size() - 2);
    EXPECT_EQ(
        "The template could not be opened:\nDocuments\\A4\\Cut.pmt\nThe page count after the 2 objects on "
        "every page cannot be read: the template ends inside a value",
        Refusal(t, "Documents\\A4\\Cut.pmt", cut));

    // A page count the bytes after it cannot hold is the page count's fault, not the last
    // object's: as literal bytes, version 20 with no names, A4, two whole lines, then the count.
    const Bytes twoLines(shared.GetData(), shared.GetData() + shared.GetDataLength() - 4);
    auto withCount = [&](std::initializer_list<BYTE> count) {
        Bytes bytes = twoLines;
        bytes.insert(bytes.end(), count);
        return bytes;
    };
    const struct {
        const char* name;
        Bytes bytes;
        const char* told;
    } counts[] = {
        {"0x7FFFFFFF pages and no page", withCount({0xFF, 0xFF, 0xFF, 0x7F}),
         "The page count after the 2 objects on every page cannot be read: the template counts more "
         "records than it holds"},
        {"one page where the file ends", withCount({0x01, 0x00, 0x00, 0x00}),
         "The page count after the 2 objects on every page cannot be read: the template counts more "
         "records than it holds"},
        {"a negative page count", withCount({0xFF, 0xFF, 0xFF, 0xFF}),
         "The page count after the 2 objects on every page cannot be read: the template holds an "
         "impossible page count (-1)"},
    };
    ASSERT_EQ((Bytes{0x14, 0, 0, 0, 0, 0}), Bytes(twoLines.begin(), twoLines.begin() + 6));
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string("The template could not be opened:\nDocuments\\A4\\Count.pmt\n") + c.told,
                  Refusal(t, "Documents\\A4\\Count.pmt", c.bytes));
    }
    // A table's negative column count is told in the operator's words, with the value.
    // Its place is where a table of no column and one of one column differ.
    CTable table(nullptr, nullptr, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
    table.TakeEditedColumns(STableFixtureEdit::Key(), {}, 0);
    Bytes columns = WithShared(&table);
    std::vector<std::unique_ptr<CTableColumn>> one;
    one.push_back(std::make_unique<CTableColumn>());
    one.back()->width = 0;
    table.TakeEditedColumns(STableFixtureEdit::Key(), std::move(one), 0);
    const Bytes oneColumn = WithShared(&table);
    // The remembered count near the record's start differs first; the list's own count next.
    auto differ = std::mismatch(columns.begin(), columns.end(), oneColumn.begin());
    ASSERT_EQ((Bytes{0, 0, 0, 0}), Bytes(differ.first, differ.first + 4));
    differ = std::mismatch(differ.first + 4, columns.end(), differ.second + 4);
    const auto countAt = differ.first;
    ASSERT_EQ((Bytes{0, 0, 0, 0}), Bytes(countAt, countAt + 4));
    std::fill(countAt, countAt + 4, 0xFF);
    EXPECT_EQ(
        "The template could not be opened:\nDocuments\\A4\\Columns.pmt\nObject 1 of those on every page "
        "cannot "
        "be read: the template holds an impossible column count (-1)",
        Refusal(t, "Documents\\A4\\Columns.pmt", columns));

    CPrintDatablock paged;
    paged << DWORD(20) << std::string() << std::string() << 210 << 297 << 0 << std::int16_t(9) << DWORD(1)
          << DWORD(2) << DWORD(3) << 4 << 0 << 1;
    paged << 1 << std::string("Page") << DWORD(0) << 0 << 2 << 0 << 1 << 1 << 1 << DWORD(0);
    line.Serialize(paged, 20, 1);
    paged << 5 << 1 << 2 << 3 << 4 << 1 << 0;
    EXPECT_EQ(
        "The template could not be opened:\nDocuments\\A4\\Odd.pmt\nPage 1 cannot be read: object 2 has the "
        "type code 5, which names no kind of object",
        Refusal(t, "Documents\\A4\\Odd.pmt", templatetest::BlockBytes(paged)));
    ASSERT_EQ(1, t.Document().GetNoOfPages());
    EXPECT_EQ(1, t.Document().GetPages().front()->GetObjectCount());
}

// A table of more columns than a sheet has room for prints no row (each column squeezed below a
// letter's width): it is refused as a damaged template is, saying why, and what was shown stays.
TEST(WorkspaceTest, ATableOfMoreColumnsThanASheetHoldsIsRefused) {
    auto tableOf = [](int columns) {
        CTable table(nullptr, nullptr, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
        std::vector<std::unique_ptr<CTableColumn>> made;
        made.reserve(static_cast<std::size_t>(columns));
        // One wide enough for a text and the others of no width, so that no measure of the record
        // gives them away first.
        for (int i = 0; i < columns; ++i) {
            made.push_back(std::make_unique<CTableColumn>());
            made.back()->width = i == 0 ? 12 : 0;
        }
        table.TakeEditedColumns(STableFixtureEdit::Key(), std::move(made), 0);
        return WithShared(&table);
    };
    STemplateWindow t;
    const Bytes stored = Fixture("v20.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
    const struct {
        int columns;
        bool read;
    } cases[] = {{CTableRecord::kMaxColumns, true}, {CTableRecord::kMaxColumns + 1, false}, {300000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const Bytes bytes = tableOf(c.columns);
        if (c.read) {
            t.prompter.told.clear();
            EXPECT_TRUE(t.Load("Documents\\A4\\Wide.pmt", bytes));
            EXPECT_TRUE(t.prompter.told.empty());
            ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
            continue;
        }
        EXPECT_EQ(
            "The template could not be opened:\nDocuments\\A4\\Wide.pmt\nObject 1 of those on every "
            "page cannot be read: the template holds a table of " +
                std::to_string(c.columns) + " columns, more than a sheet has room for (" +
                std::to_string(CTableRecord::kMaxColumns) + ")",
            Refusal(t, "Documents\\A4\\Wide.pmt", bytes));
        EXPECT_EQ(stored, Written(t.Document()));
        EXPECT_EQ("Documents\\A4\\Main.pmt", t.Document().GetDocumentName());
    }
}

// Templates that cannot print are refused on reading as damaged ones are, naming the record and
// why, and what was shown stays: a table column of negative width, a table none of whose columns
// can show a text (all of no width, or a strip of hairlines), and more objects than a report can
// print, shared or on the pages.
TEST(WorkspaceTest, TemplatesThatCannotPrintAreRefused) {
    auto tableOf = [](const std::vector<int>& widths) {
        CTable table(nullptr, nullptr, CDrawObject::kTypeTable, CDrawObject::kSectionDocument);
        std::vector<std::unique_ptr<CTableColumn>> made;
        for (int width : widths) {
            made.push_back(std::make_unique<CTableColumn>());
            made.back()->width = width;
        }
        table.TakeEditedColumns(STableFixtureEdit::Key(), std::move(made), 0);
        return WithShared(&table);
    };
    CLine line(nullptr, nullptr, CDrawObject::kTypeLine, CDrawObject::kSectionDocument);
    line.SetBox(QRect(100, 100, 400, 4));
    // `shared` lines on every page and `onPage` on the one page.
    auto linesOf = [&](int shared, int onPage) {
        CPrintDatablock block;
        block << DWORD(20) << std::string() << std::string() << 210 << 297 << 0 << std::int16_t(9) << DWORD(1)
              << DWORD(2) << DWORD(3) << 4 << shared;
        for (int i = 0; i < shared; ++i)
            line.Serialize(block, 20, 1);
        block << 1 << 1 << std::string("Page") << DWORD(0) << 0 << onPage << 0 << 1 << 1 << 1 << DWORD(0);
        for (int i = 0; i < onPage; ++i)
            line.Serialize(block, 20, 1);
        return templatetest::BlockBytes(block);
    };
    const std::string most = std::to_string(CResultScreen::kMaxObjects);
    const std::string object1 = "Object 1 of those on every page cannot be read: the template holds ";
    const struct {
        const char* name;
        Bytes bytes;
        std::string told;  // empty: read
    } cases[] = {
        {"two negative widths", tableOf({60, -40, 200, -10}), object1 + "a table column of width -40"},
        {"all of no width", tableOf({0, 0, 0}),
         object1 + "a table of 3 columns too narrow to show a text (the widest is 0, a text needs 12)"},
        {"169 hairlines", tableOf(std::vector<int>(169, 3)),
         object1 + "a table of 169 columns too narrow to show a text (the widest is 3, a text needs 12)"},
        {"one column that shows a text beside narrow ones", tableOf({12, 3, 0}), ""},
        {"as many objects as a report prints",
         linesOf(CResultScreen::kMaxObjects / 2, CResultScreen::kMaxObjects / 2), ""},
        {"more shared objects", linesOf(CResultScreen::kMaxObjects + 1, 0),
         "Its first record cannot be read: the template holds " +
             std::to_string(CResultScreen::kMaxObjects + 1) + " objects, more than a report can print (" +
             most + ")"},
        {"more objects shared and on a page",
         linesOf(CResultScreen::kMaxObjects / 2, CResultScreen::kMaxObjects / 2 + 1),
         "Page 1 cannot be read: the template holds " + std::to_string(CResultScreen::kMaxObjects + 1) +
             " objects, more than a report can print (" + most + ")"},
    };
    STemplateWindow t;
    const Bytes stored = Fixture("v20.pmt");
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.told.empty()) {
            t.prompter.told.clear();
            EXPECT_TRUE(t.Load("Documents\\A4\\Hostile.pmt", c.bytes));
            EXPECT_TRUE(t.prompter.told.empty()) << t.prompter.told.front();
            ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", stored));
            continue;
        }
        EXPECT_EQ("The template could not be opened:\nDocuments\\A4\\Hostile.pmt\n" + c.told,
                  Refusal(t, "Documents\\A4\\Hostile.pmt", c.bytes));
        EXPECT_EQ(stored, Written(t.Document()));
    }
}

TEST(WorkspaceTest, AModifiedDocumentIsSavedOnlyWhenTheOperatorSaysSo) {
    for (bool yes : {false, true}) {
        STemplateWindow t;
        ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", Fixture("v12.pmt")));
        t.prompter.answer = yes;
        // Marked changed with nothing changed: closing asks nothing.
        t.window.SetDocumentModified(true);
        t.Document().NewDocument();
        EXPECT_TRUE(t.prompter.asked.empty());
        ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", Fixture("v12.pmt")));
        ASSERT_FALSE(t.Document().GetSharedObjects().empty());
        t.Document().GetSharedObjects().front()->PlaceAt(QPoint(150, 30));
        t.window.SetDocumentModified(true);
        t.prompter.answer = yes;
        t.Document().NewDocument();
        EXPECT_EQ(1U, t.prompter.asked.size());
        EXPECT_EQ(yes ? 1U : 0U, t.files.requests.size());
        t.files.AnswerWrites();
        EXPECT_TRUE(t.Document().GetSharedObjects().empty());
        EXPECT_EQ(1, t.Document().GetNoOfPages());
        EXPECT_FALSE(t.window.IsDocumentModified());
    }
}

TEST(WorkspaceTest, AnEmptyPageIsNotStoredAndComesBackAsANewPage) {
    STemplateWindow t;
    t.Document().NewDocument();
    Bytes written = Written(t.Document());
    ASSERT_GE(written.size(), 8U);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0, 0}), Bytes(written.end() - 8, written.end()));
    STemplateWindow again;
    ASSERT_TRUE(again.Load("Documents\\A4\\Empty.pmt", written));
    EXPECT_EQ(1, again.Document().GetNoOfPages());
}

TEST(WorkspaceTest, InitAddsAPageAndMakesTheLocalFolders) {
    TempFolder home;
    std::filesystem::path before = platform::ProgramFolder::Get();
    platform::ProgramFolder::Set(home.Path());
    std::filesystem::create_directories(home.Path() / "Pictures");
    STemplateWindow t;
    t.Document().Init();
    platform::ProgramFolder::Set(before);
    EXPECT_EQ(1, t.Document().GetNoOfPages());
    EXPECT_EQ(nullptr, t.Document().GetCurrentScreen());
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "Pictures"));
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "Documents"));
    EXPECT_EQ((home.Path() / "").string(), t.Document().GetLocalFolder());
}

TEST(WorkspaceTest, PagesAreAddedDroppedNumberedAndShown) {
    STemplateWindow t;
    CWorkspace& document = t.Document();
    document.NewDocument();
    document.AddScreen();
    document.AddScreen();
    std::vector<int> ids;
    for (const auto& page : document.GetPages())
        ids.push_back(page->GetScreenId());
    EXPECT_EQ((std::vector<int>{1, 1, 1}), ids);
    EXPECT_EQ("Screen 3", document.GetPages().back()->GetName());

    document.ShowFirst();
    document.ShowNext();
    EXPECT_EQ("Screen 2/3", document.GetPageIndex());
    EXPECT_FALSE(document.IsFirstScreen());
    EXPECT_FALSE(document.IsLastScreen());
    document.ShowLast();
    document.ShowNext();
    EXPECT_TRUE(document.IsLastScreen());
    document.ShowFirst();
    document.ShowPrevious();
    EXPECT_TRUE(document.IsFirstScreen());

    // Deleting the second page while it is shown: the first is shown, the rest renumbered.
    document.ShowNext();
    CResultScreen* third = document.GetPages().back().get();
    document.DeleteScreen();
    EXPECT_EQ(document.GetPages().front().get(), document.GetCurrentScreen());
    ASSERT_EQ(2, document.GetNoOfPages());
    EXPECT_EQ(third, document.GetPages().back().get());
    EXPECT_EQ(2, third->GetPageNumber());

    // Shared objects that need four pages get them; needing two, the others go (at least one).
    auto* needs = new CMultiPageObject(&t.window, 4);
    document.AddDrawObject(std::unique_ptr<CDrawObject>(needs));
    t.window.CheckPages();
    EXPECT_EQ(4, document.GetNoOfPages());
    document.GetSharedObjects().clear();
    document.AddDrawObject(std::make_unique<CMultiPageObject>(&t.window, 2));
    document.ShowLast();
    CResultScreen* second = std::next(document.GetPages().begin())->get();
    document.CheckForEmptyPage();
    ASSERT_EQ(2, document.GetNoOfPages());
    // The shown (last) page went first, then the first page.
    EXPECT_EQ(second, document.GetPages().front().get());

    // The only page is emptied, not deleted.
    document.GetSharedObjects().clear();
    document.CheckForEmptyPage();
    document.GetCurrentScreen()->AddItem(
        std::make_unique<CLine>(nullptr, &t.window, CDrawObject::kTypeLine, 2));
    document.DeleteScreen();
    ASSERT_EQ(1, document.GetNoOfPages());
    EXPECT_EQ(0, document.GetCurrentScreen()->GetObjectCount());
    EXPECT_EQ(1, document.GetCurrentScreen()->GetPageNumber());
}

TEST(WorkspaceTest, FontsAndPositionsReachEveryObject) {
    STemplateWindow t;
    ASSERT_TRUE(t.Load("Documents\\A4\\Main.pmt", Fixture("v20.pmt")));
    SLogFont font = SLogFont::Arial(-20, SLogFont::kWeightBold);
    font.faceName = "DejaVu Sans";
    t.Document().SetFont(font);
    int texts = 0;
    auto check = [&](const CDrawObjectList& list) {
        for (const auto& object : list) {
            if (auto* text = dynamic_cast<CText*>(object.get())) {
                EXPECT_EQ("DejaVu Sans", text->GetLogFont().faceName);
                ++texts;
            }
        }
    };
    check(t.Document().GetSharedObjects());
    for (const auto& page : t.Document().GetPages())
        check(page->GetObjects());
    EXPECT_EQ(2, texts);

    // 300 × -0.0278 = -8.34, cut to -8.
    CDrawObject& line = *t.Document().GetSharedObjects().front();
    line.PlaceAt(QPoint(300, 100));
    t.Document().CorrectPositions(-0.0278F, 0.0F);
    EXPECT_EQ(QPoint(292, 100), QPoint(line.GetLeft(), line.GetTop()));
}

}  // namespace workspace_test
