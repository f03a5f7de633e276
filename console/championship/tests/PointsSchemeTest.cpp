// Points schemes without a server: the XML and text forms as they are read and written, the
// points a scheme gives, the scheme list's order of requests against recorded file services, and
// the decisions of the points windows (the editor's table, the wizard's class list).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/FileServices.h"
#include "console/championship/PointsAssigner.h"
#include "console/championship/PointsChoices.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"

namespace pointsscheme_test {

std::string Text(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The scheme starts out default-constructed, so whatever the given text does not set, or a text
// that is refused, shows up in the result as the defaults.
CPointsScheme Xml(const std::string& text) {
    CPointsScheme scheme;
    scheme.LoadXmlScheme("Points\\x.xml", text);
    return scheme;
}

// Pins the exact bytes: CR LF after every line including the last, positions counted from 1, and
// all four states written even though none was set. That makes the defaults visible in the output:
// method 2 for DNF, DNS and NOT_CLASSIFIED, method 0 for DQ.
TEST(PointsSchemeTest, SprintIsWrittenAsTenLinesAndReadBack) {
    CPointsScheme sprint;
    sprint.SetName("Sprint");
    sprint.Points() = {25, 18};
    const std::string text = Text(sprint.SaveScheme());
    EXPECT_EQ(text,
              "<POINTS name=\"Sprint\" assigntype=\"0\">\r\n"
              "<POS pos=\"1\" points=\"25\"/>\r\n"
              "<POS pos=\"2\" points=\"18\"/>\r\n"
              "<OTHER>\r\n"
              "<DNF method=\"2\" points=\"0\"/>\r\n"
              "<DNS method=\"2\" points=\"0\"/>\r\n"
              "<DQ method=\"0\" points=\"0\"/>\r\n"
              "<NOT_CLASSIFIED method=\"2\" points=\"0\"/>\r\n"
              "</OTHER>\r\n"
              "</POINTS>\r\n");
    const CPointsScheme back = Xml(text);
    EXPECT_EQ(back.GetName(), "Sprint");
    EXPECT_EQ(back.GetPoints(), (std::vector<double>{25, 18}));
    EXPECT_EQ(back.StateGetMethod("DQ"), CPointsScheme::kNoPoints);
}

// Writing is lossy, so a round trip need not return the same numbers. Values keep six significant
// digits: 1234567 goes out as 1.23457e+06 and comes back as 1234570. The tiny 0.00005 comes back
// as plain 0, while 12.5 and -3 survive unchanged.
TEST(PointsSchemeTest, NumbersAreWrittenWithAPointAndReadWithEither) {
    CPointsScheme scheme;
    scheme.Points() = {0, 0.00005, 1234567, 12.5, -3};
    const CPointsScheme back = Xml(Text(scheme.SaveScheme()));
    EXPECT_EQ(back.GetPoints(), (std::vector<double>{0, 0, 1234570, 12.5, -3}));
    EXPECT_NE(Text(scheme.SaveScheme()).find("points=\"1.23457e+06\""), std::string::npos);
    // A file with a decimal comma must still load: "12,5" reads as 12.5, not as 12.
    const CPointsScheme comma = Xml("<POINTS name=\"C\"><POS pos=\"1\" points=\"12,5\"/></POINTS>");
    EXPECT_EQ(comma.GetPoints(), (std::vector<double>{12.5}));
}

TEST(PointsSchemeTest, XmlReadingQuirks) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> points;
        int dnfMethod;
        int notClassifiedMethod;
    };
    // Each position sets the table's length as well as its value. In the first case 1, 2, 3 build
    // {5, 4, 3}, then the second 2 cuts the table back to two places and replaces the 4, leaving
    // {5, 9}. Position 5 straight after 1 fills the gap with zeros. Where a position out of range
    // ends the reading, the OTHER block behind it is lost too, so DNF keeps its default 2 instead
    // of the 0 in the text.
    const std::vector<Case> cases = {
        {"positions 1, 2, 3, 2",
         "<POS pos=\"1\" points=\"5\"/><POS pos=\"2\" points=\"4\"/><POS pos=\"3\" "
         "points=\"3\"/><POS pos=\"2\" points=\"9\"/>",
         {5, 9},
         2,
         2},
        {"positions 1 and 5",
         "<POS pos=\"1\" points=\"5\"/><POS pos=\"5\" points=\"1\"/>",
         {5, 0, 0, 0, 1},
         2,
         2},
        {"position 2001 ends it",
         "<POS pos=\"1\" points=\"5\"/><POS pos=\"2001\" points=\"1\"/><OTHER><DNF method=\"0\"/></OTHER>",
         {5},
         2,
         2},
        {"position 0 ends it", "<POS pos=\"0\" points=\"5\"/><OTHER><DNF method=\"0\"/></OTHER>", {}, 2, 2},
        {"a position that is no number", "<POS pos=\"x\" points=\"5\"/>", {}, 2, 2},
        {"NOT_CLASSIFIED before DNF",
         "<OTHER><NOT_CLASSIFIED method=\"0\"/><DNF method=\"1\"/></OTHER>",
         {},
         1,
         2},
        {"a state without method", "<OTHER><DNF points=\"3\"/></OTHER>", {}, 0, 2},
    };
    for (const Case& each : cases) {
        // The state cases depend on order and on defaults. NOT_CLASSIFIED standing ahead of DNF is
        // passed over and keeps method 2, though DNF after it is still read as 1. A state that is
        // present but has no method attribute gets 0, which differs from the default 2 of a state
        // that is absent.
        const CPointsScheme scheme = Xml("<POINTS name=\"Q\" assigntype=\"0\">" + each.text + "</POINTS>");
        EXPECT_EQ(scheme.GetPoints(), each.points) << each.what;
        EXPECT_EQ(scheme.StateGetMethod("DNF"), each.dnfMethod) << each.what;
        EXPECT_EQ(scheme.StateGetMethod(CPointsScheme::kNotClassified), each.notClassifiedMethod)
            << each.what;
    }
    // A document with another root element leaves the scheme empty and raises no error, so a
    // caller sees only a blank name and no points.
    const CPointsScheme notAScheme = Xml("<ROUND/>");
    EXPECT_EQ(notAScheme.GetName(), "");
    EXPECT_TRUE(notAScheme.GetPoints().empty());
}

TEST(PointsSchemeTest, BuiltInSchemesAndStateRules) {
    // With assigntype 1 or 2 the name in the file is ignored in favour of the built-in one.
    // Ascending gives the position itself, 7 for place 7. Descending counts down from the third
    // argument: with 20, place 1 gets 20 - 1 + 1 = 20 and place 20 gets 20 - 20 + 1 = 1.
    const CPointsScheme ascending = Xml("<POINTS name=\"Mine\" assigntype=\"1\"/>");
    EXPECT_EQ(ascending.GetName(), "Built-in: Ascending scheme");
    EXPECT_EQ(ascending.PointsGetAt(7, 0, 20, true), 7);
    const CPointsScheme descending = Xml("<POINTS name=\"Mine\" assigntype=\"2\"/>");
    EXPECT_EQ(descending.PointsGetAt(1, 0, 20, true), 20);
    EXPECT_EQ(descending.PointsGetAt(20, 0, 20, true), 1);

    CPointsScheme table;
    table.Points() = {10, 8, 6, 5, 4};
    // Only DNF is changed, to a fixed 1.5 that differs from every table value. A result of 1.5
    // below therefore proves the state rule was used, while 8 proves that position 2 of the table
    // was.
    table.StateSetMethod(CPointsScheme::kStateDNF, CPointsScheme::kFixedPoints);
    table.StateSetPoints(CPointsScheme::kStateDNF, 1.5);
    struct Case {
        int position;
        BYTE state;
        bool classified;
        double points;
    };
    const std::vector<Case> cases = {
        {7, 0, true, 0},    // beyond the table
        {2, 0, false, 8},   // not classified: by default what the position gives
        {2, 1, true, 1.5},  // DNF not moved down, like DNF moved down
        {2, 3, true, 1.5},  // DNF
        {2, 2, true, 0},    // DQ not moved down: no points by default
        {2, 4, true, 8},    // DNS: based on position by default
        {2, 6, true, 8},    // an unknown state acts like an active one
        {0, 0, true, 0},    // below position 1
        {-3, 0, true, 0},
    };
    // The state is a BYTE, which a stream would print as a character, hence the cast to int in the
    // message.
    for (const Case& each : cases)
        EXPECT_EQ(table.PointsGetAt(each.position, each.state, 20, each.classified), each.points)
            << each.position << " state " << int(each.state);
    // The lower bound holds for the built-in schemes as well as for the table.
    EXPECT_EQ(ascending.PointsGetAt(0, 0, 20, true), 0);
}

TEST(PointsSchemeTest, TextFormQuirks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string name;
        std::vector<double> points;
    };
    // Lines end at CR, and the one character after it is skipped as if it were LF. With CR alone
    // that skip eats a real character: in "Club\r25\r" the 2 is dropped and 5 is left. With LF
    // alone no line ends before the CR added below, so the whole text becomes the name and there
    // are no points. Empty lines take up no position, but a line of letters does, with 0 points.
    const std::vector<Case> cases = {
        {"CR LF with an empty line", "Club\r\n10\r\n\r\n8\r\n", "Club", {10, 8}},
        {"LF alone: one line", "Club\n10\n8\n", "Club\n10\n8\n", {}},
        {"CR alone loses each line's first character", "Club\r25\r", "Club", {5}},
        {"a number and a word", "Club\r\n12.5 points\r\n", "Club", {12.5}},
        {"letters", "Club\r\nten\r\n", "Club", {0}},
    };
    for (const Case& each : cases) {
        CPointsScheme scheme;
        // Every case gets one more CR at its end, so even a text without any CR of its own has a
        // terminated line.
        scheme.LoadTextScheme("Points\\Club.xml", each.bytes + "\r");
        EXPECT_EQ(scheme.GetName(), each.name) << each.what;
        EXPECT_EQ(scheme.GetPoints(), each.points) << each.what;
        EXPECT_EQ(scheme.GetAssignType(), CPointsScheme::kTable) << each.what;
    }
}

// File services that record each request and answer when told to.
class RecordingFiles : public CFileServices {
public:
    // Requests that expect an answer are numbered from 1 in the order they are made. The callback
    // is never called from here; a test plays the server by calling the list's OnFile methods with
    // the matching number, and so decides when and in which order answers arrive.
    DWORD FileGetDirectory(const std::string& path, CFileServerCallback*) override {
        log.push_back("list " + path);
        return ++m_id;
    }
    DWORD FileRead(const std::string& path, CFileServerCallback*) override {
        log.push_back("read " + path);
        return ++m_id;
    }
    DWORD FileWrite(const std::string& path, CFileServerCallback*, const std::vector<BYTE>& data) override {
        log.push_back("write " + path);
        // Keyed by path, so a second write to the same file replaces the first here, while the log
        // keeps both.
        written[path] = Text(data);
        return ++m_id;
    }
    // Removing, making a directory and cancelling use up no number, so LastId still names the
    // latest list, read or write after them.
    void FileRemove(const std::string& path) override { log.push_back("remove " + path); }
    void DirectoryMake(const std::string& path) override { log.push_back("make " + path); }
    void FileCancelRequests(CFileServerCallback*) override { log.push_back("cancel"); }
    DWORD LastId() const { return m_id; }

    std::vector<std::string> log;
    std::map<std::string, std::string> written;

private:
    DWORD m_id = 0;
};

struct CountingObserver : public CPointsSchemeListObserver {
    void OnPointsSchemeReceived() override { ++count; }
    void OnPointsSchemeNotSaved(const std::string& name, const std::string& reason) override {
        notSaved.push_back(name + ": " + reason);
    }
    std::vector<std::string> notSaved;
    int count = 0;
};

CDirectoryEntry File(const std::string& name, int depth = 0) {
    CDirectoryEntry entry;
    entry.name = name;
    entry.depth = depth;
    return entry;
}

// The list's handlers take a pointer to a non-const vector, so the tests keep each answer in a
// named variable instead of passing a temporary.
std::vector<BYTE> Bytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

TEST(PointsSchemeListTest, ConversionWaitsForItsWriteAndNeverOverwrites) {
    RecordingFiles files;
    CountingObserver observer;
    {
        // The list lives in an inner block so that its destructor runs while the file services
        // still exist and the log can still be checked afterwards.
        CPointsSchemeList list;
        list.Initialize(&files, &observer);
        list.LoadPointSchemes();
        std::vector<CDirectoryEntry> entries = {File("c.xml"), File("c.txt"), File("b.txt"),
                                                File("notes.txt.bak"), File("readme.doc")};
        // The listing is request 1 and the reads that follow are 2 to 5, in the order of the
        // entries. The file notes.txt.bak is read although .txt is not its ending; readme.doc is
        // not requested at all.
        list.OnFileGetDirectory(1, &entries);
        EXPECT_EQ(files.log, (std::vector<std::string>{"make Points", "list Points", "read Points\\c.xml",
                                                       "read Points\\c.txt", "read Points\\b.txt",
                                                       "read Points\\notes.txt.bak"}));
        std::vector<BYTE> c = Bytes("<POINTS name=\"C\"/>");
        list.OnFileRead(2, &c, 1, "Points\\c.xml");
        std::vector<BYTE> old = Bytes("Old C\r\n1\r\n");
        list.OnFileRead(3, &old, 1, "Points\\c.txt");
        std::vector<BYTE> b = Bytes("Club\r\n10\r\n8\r\n");
        list.OnFileRead(4, &b, 1, "Points\\b.txt");
        EXPECT_EQ(observer.count, 0);
        // A failed read, with no data and status 0, still counts as an answer. The observer hears
        // nothing after three of the four reads and is told exactly once when the last one is in,
        // even though that one failed.
        list.OnFileRead(5, nullptr, 0, "Cannot find file:\r\nPoints\\notes.txt.bak");
        EXPECT_EQ(observer.count, 1);
        // c.txt is left alone beside the scheme of c.xml; b.txt is written as b.xml, and removed
        // only once that write is answered.
        EXPECT_EQ(files.written.count("Points\\c.xml"), 0u);
        ASSERT_EQ(files.written.count("Points\\b.xml"), 1u);
        EXPECT_EQ(std::count(files.log.begin(), files.log.end(), "remove Points\\b.txt"), 0);
        // The write of b.xml is request 6, the latest one, so LastId gives the number its answer
        // must carry.
        list.OnFileWrite(files.LastId(), 1, "Points\\b.xml");
        EXPECT_EQ(files.log.back(), "remove Points\\b.txt");
        std::vector<std::string> keys;
        // The schemes come out ordered by file name, not by arrival: c.xml was read before b.txt.
        // The converted scheme is already listed under its .xml name.
        for (CPointsScheme* scheme = list.GetHead(); scheme != nullptr; scheme = list.GetNext())
            keys.push_back(scheme->GetFileName() + "=" + scheme->GetName());
        EXPECT_EQ(keys, (std::vector<std::string>{"Points\\b.xml=Club", "Points\\c.xml=C"}));
        // Names are matched with case, so "club" and "Club" are different schemes.
        EXPECT_EQ(list.PointsSchemeFind("club"), nullptr);
        EXPECT_NE(list.PointsSchemeFind("Club"), nullptr);

        // Slashes and backslashes become underscores in the path only, which keeps the file inside
        // the Points folder; the name the user sees stays as typed.
        CPointsScheme* odd = list.PointsSchemeGetNew("A/B\\C");
        EXPECT_EQ(odd->GetFileName(), "Points\\A_B_C.xml");
        EXPECT_EQ(odd->GetName(), "A/B\\C");
        EXPECT_EQ(CPointsSchemeList::NewSchemePath("Sprint"), "Points\\Sprint.xml");
        // A save the server refuses reaches the observer with the server's answer.
        CPointsScheme* sprint = list.PointsSchemeGetNew("Sprint");
        list.PointsSchemeSave(sprint);
        // The number is taken right after the save, because the refusal is matched to the scheme
        // by its request number; the text of the answer becomes the reason.
        const DWORD saved = files.LastId();
        list.OnFileWrite(saved, 0, "Cannot open file:\r\nPoints\\Sprint.xml");
        EXPECT_EQ(observer.notSaved,
                  (std::vector<std::string>{"Sprint: Cannot open file:\r\nPoints\\Sprint.xml"}));
        list.PointsSchemeDelete(sprint);
        // An overlong name is cut so that the whole path, folder and extension included, comes to
        // kMaxPath characters.
        EXPECT_EQ(CPointsSchemeList::NewSchemePath(std::string(600, 'x')).size(),
                  CPointsSchemeList::kMaxPath);
        // Deleting sends the removal to the server even for a scheme this test never saved. With
        // both new schemes gone, the two that were loaded remain.
        list.PointsSchemeDelete(odd);
        EXPECT_EQ(files.log.back(), "remove Points\\A_B_C.xml");
        EXPECT_EQ(list.GetCount(), 2);
    }
    // The list withdraws what is still outstanding when it goes.
    EXPECT_EQ(files.log.back(), "cancel");
}

TEST(PointsSchemeListTest, FailedConversionKeepsTheTextFile) {
    RecordingFiles files;
    CountingObserver observer;
    CPointsSchemeList list;
    list.Initialize(&files, &observer);
    std::vector<CDirectoryEntry> entries = {File("x.txt")};
    // The listing is delivered without LoadPointSchemes, so the read of x.txt is the first request
    // recorded and LastId names it. After the read is answered, LastId names the write of x.xml
    // instead.
    list.OnFileGetDirectory(1, &entries);
    std::vector<BYTE> x = Bytes("X\r\n3\r\n");
    list.OnFileRead(files.LastId(), &x, 1, "Points\\x.txt");
    list.OnFileWrite(files.LastId(), 0, "Unable to open file:\r\nPoints\\x.xml");
    // Until x.xml is stored, the text file is the server's only copy of the scheme, so a refused
    // write must not lead to its removal.
    EXPECT_EQ(std::count(files.log.begin(), files.log.end(), "remove Points\\x.txt"), 0);

    std::vector<CDirectoryEntry> none = {File("readme.doc")};
    CountingObserver second;
    CPointsSchemeList empty;
    empty.Initialize(&files, &second);
    // With nothing to read, no later answer could complete the load, so the observer has to be
    // told from the listing itself.
    empty.OnFileGetDirectory(9, &none);
    EXPECT_EQ(second.count, 1);
}

TEST(PointsTableTest, EnterMovesOnAndDeleteRenumbers) {
    PointsChoices::CPointsTable table;
    // Loading no scheme still gives one empty row, so there is something to type into.
    table.Load(nullptr);
    ASSERT_EQ(table.GetRowCount(), 1);
    // EndEdit returns the row to edit next, adding one after the last row when needed, or -1 when
    // the entry is empty and editing stops. Text is cut to five characters, so 1234567 is kept as
    // 12345. The empty row left at the end does not become a place in ToPoints.
    EXPECT_EQ(table.EndEdit(0, "25"), 1);
    EXPECT_EQ(table.EndEdit(1, "18.5"), 2);
    EXPECT_EQ(table.EndEdit(2, ""), -1);
    EXPECT_EQ(table.EndEdit(2, "1234567"), 3);
    EXPECT_EQ(table.GetText(2), "12345");
    EXPECT_EQ(table.ToPoints(), (std::vector<double>{25, 18.5, 12345}));
    // Positions follow the row index: once the first row is gone, 18.5 moves from place 2 to place
    // 1.
    table.Delete(0);
    EXPECT_EQ(table.GetPosition(0) + "=" + table.GetText(0), "1=18.5");
    EXPECT_EQ(table.ToPoints(), (std::vector<double>{18.5, 12345}));
}

TEST(ClassRowsTest, FixedRowsChoicesAndCombinations) {
    using PointsChoices::CClassRows;
    CClassRows one;
    // Duplicate classes collapse into one, and a single class needs no choice between one scheme
    // for all and one per class, so the fixed rows are left out.
    one.SetClasses({"A", "A"});
    ASSERT_EQ(one.GetRowCount(), 1);
    EXPECT_FALSE(one.HasFixedRows());

    CClassRows rows;
    rows.SetClasses({"B", "A", "C"});
    // Three fixed rows come first, then the classes in sorted order: A is row 3, B row 4 and C row
    // 5. The row for all classes carries their combined key, in which each class is followed by a
    // tab.
    ASSERT_EQ(rows.GetRowCount(), 6);
    EXPECT_EQ(rows.GetRows()[0].text, "Use one points scheme");
    EXPECT_EQ(rows.GetRows()[0].key, "A\tB\tC\t");
    EXPECT_EQ(rows.GetRows()[2].text, "Select a points scheme per class");
    EXPECT_EQ(rows.GetRows()[3].key, "A");
    EXPECT_EQ(rows.SchemeText(1), "");
    EXPECT_EQ(rows.SchemeText(3), "Select a point scheme");
    // Row 1 can take no scheme, and a selection of two rows names no single target, so both give
    // -1.
    EXPECT_EQ(rows.ChooseRow({1}), -1);
    EXPECT_EQ(rows.ChooseRow({3, 4}), -1);

    CPointsScheme all, perClass;
    // The two ways of choosing exclude each other: a scheme for all clears those of the classes,
    // and a scheme for one class clears the one for all. Next is enabled here with only B given a
    // scheme.
    rows.Choose(3, &perClass);
    rows.Choose(0, &all);
    EXPECT_EQ(rows.GetRows()[3].scheme, nullptr);
    rows.Choose(4, &perClass);
    EXPECT_EQ(rows.GetRows()[0].scheme, nullptr);
    EXPECT_TRUE(rows.IsNextEnabled());

    // Fixed rows never join a combination.
    EXPECT_FALSE(rows.CanCombine({0, 3}));
    EXPECT_TRUE(rows.CanCombine({0, 3, 5}));
    // Row 0 is ignored, and A and C are replaced by one row placed after B, hence index 4. The new
    // row starts without a scheme, its key has no tab at the end, and the key of the row for all
    // classes is unchanged.
    const int combined = rows.Combine({0, 3, 5});
    ASSERT_EQ(combined, 4);
    EXPECT_EQ(rows.GetRows()[4].text, "A, C");
    EXPECT_EQ(rows.GetRows()[4].key, "A\tC");
    EXPECT_EQ(rows.GetRows()[4].scheme, nullptr);
    EXPECT_EQ(rows.GetRows()[0].key, "A\tB\tC\t");

    CPoints points;
    // B still holds the scheme chosen before the merge, so two keys reach the assigner. They are
    // written in key order, "A\tC" ahead of "B", although B is the upper row.
    rows.Choose(4, &all);
    rows.FillAssigner(points);
    EXPECT_EQ(points.GetSchemes().size(), 2u);
    EXPECT_EQ(points.UsedPointsSchemeText(),
              "<ASSIGN PERCLASS=\"1\">\r\n<POINTS CLASS=\"A\tC\" SCHEME=\"\"/>\r\n<POINTS CLASS=\"B\" "
              "SCHEME=\"\"/>\r\n"
              "</ASSIGN>\r\n");
    // A tab at the end closes the last class and adds no empty one, so both forms of key can be
    // split. An empty class name is a real value: the empty key yields one empty class, and a
    // leading tab keeps an empty class in front of A.
    EXPECT_EQ(CPoints::SplitClassKey("A\tB\t"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(CPoints::SplitClassKey(""), (std::vector<std::string>{""}));
    EXPECT_EQ(CPoints::SplitClassKey("\tA"), (std::vector<std::string>{"", "A"}));
}

}  // namespace pointsscheme_test
