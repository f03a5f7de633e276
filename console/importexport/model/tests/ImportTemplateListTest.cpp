// The server's import templates as one wizard run reads them, against file services that keep
// every request until the test answers it as a server would: which files are read, what the
// replies give, what saving and deleting send, and that no reply reaches a list that has gone.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/FileServices.h"
#include "console/importexport/model/ImportTemplateList.h"

namespace importtemplatelist_test {

using Bytes = std::vector<BYTE>;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Stands in for the server's file services. A request with a receiver waits in `open` under its id
// until an Answer call or a cancel takes it out. A request without one is only logged, since
// nobody waits for its reply. The log is never shortened, so it still shows what was asked after
// the request has been answered or withdrawn.
class RecordingFiles : public CFileServices {
public:
    struct Request {
        std::string kind;
        std::string path;
        CFileServerCallback* receiver = nullptr;
        Bytes data;
    };

    DWORD FileGetDirectory(const std::string& path, CFileServerCallback* receiver) override {
        return Keep({"list", path, receiver, {}});
    }
    DWORD FileRead(const std::string& path, CFileServerCallback* receiver) override {
        return Keep({"read", path, receiver, {}});
    }
    DWORD FileWrite(const std::string& path, CFileServerCallback* receiver, const Bytes& data) override {
        return Keep({"write", path, receiver, data});
    }
    void FileRemove(const std::string& path) override { Keep({"remove", path, nullptr, {}}); }
    void DirectoryMake(const std::string& path) override { Keep({"folder", path, nullptr, {}}); }
    // Drops each waiting request of this receiver at once, whatever its kind. The log keeps its
    // lines, so withdrawal can be seen only in `open`.
    void FileCancelRequests(CFileServerCallback* receiver) override {
        std::erase_if(open, [&](const auto& entry) { return entry.second.receiver == receiver; });
    }

    // "kind path" of every request, in order.
    std::vector<std::string> Log() const { return log; }
    // Ids rise with every request and the map is ordered by id, so of two equal requests the older
    // is found. 0 can mean "none" because Keep numbers from 1.
    DWORD Find(const std::string& kind, const std::string& path) const {
        for (const auto& [id, request] : open)
            if (request.kind == kind && request.path == path)
                return id;
        return 0;
    }
    void AnswerList(const std::vector<CDirectoryEntry>& entries) {
        const DWORD id = Find("list", "Templates");
        ASSERT_NE(id, 0u);
        // The receiver is taken out and the entry erased before the callback runs. The callback
        // sends new requests, the reads of the listed files, which go into the same map.
        CFileServerCallback* receiver = open.at(id).receiver;
        open.erase(id);
        // The callback takes a pointer to a list it may change, so it gets a copy and not the
        // test's own entries.
        std::vector<CDirectoryEntry> copy = entries;
        receiver->OnFileGetDirectory(id, &copy);
    }
    void AnswerRead(const std::string& path, const std::string& content, bool ok = true) {
        const DWORD id = Find("read", path);
        ASSERT_NE(id, 0u) << path;
        CFileServerCallback* receiver = open.at(id).receiver;
        open.erase(id);
        // A failed read arrives as empty data, a success value of 0 and an error text in the
        // argument that otherwise holds the path. A receiver must look at the success value before
        // it uses either.
        Bytes data = ok ? BytesOf(content) : Bytes();
        receiver->OnFileRead(id, &data, ok ? 1 : 0, ok ? path : "Cannot find file:\r\n" + path);
    }

    std::map<DWORD, Request> open;
    std::vector<std::string> log;
    std::map<std::string, Bytes> written;

private:
    DWORD Keep(const Request& request) {
        log.push_back(request.kind + " " + request.path);
        if (request.kind == "write")
            written[request.path] = request.data;
        // The 0 returned here is never a key of `open`, so it can't be confused with a waiting
        // request.
        if (request.receiver == nullptr)
            return 0;
        open[++m_next] = request;
        return m_next;
    }
    DWORD m_next = 0;
};

// Depth 0 is an entry directly in the listed folder, and depth 1 lies in a subfolder that `folder`
// names with a backslash.
CDirectoryEntry Entry(int depth, const std::string& name, const std::string& folder, int folderFlag = 0) {
    CDirectoryEntry entry;
    entry.depth = depth;
    entry.name = name;
    entry.folder = folder;
    entry.folderFlag = folderFlag;
    return entry;
}

std::vector<std::string> Names(CImportTemplateList& list) {
    std::vector<std::string> names;
    // GetNext takes no position, so the list itself remembers where the walk is. A second walk
    // started inside this one would disturb it.
    for (CImportTemplate* model = list.GetHead(); model != nullptr; model = list.GetNext())
        names.push_back(model->GetName() + "@" + model->GetPath());
    return names;
}

TEST(ImportTemplateListTest, TheFolderIsReadFileByFileAndRepliesFillTheListInPathOrder) {
    RecordingFiles files;
    CImportTemplateList list;
    list.Initialize(&files);
    list.LoadImportTemplates();
    EXPECT_EQ(files.Log(), (std::vector<std::string>{"folder Templates", "list Templates"}));

    // Only the files directly in the folder are templates, whatever their names.
    ASSERT_NO_FATAL_FAILURE(
        files.AnswerList({Entry(0, "club.template", "Templates"), Entry(0, "old", "Templates", 1),
                          Entry(1, "inner.template", "Templates\\old"), Entry(0, "b.txt", "Templates"),
                          Entry(0, "gone", "Templates")}));
    // All the reads go out at once and in the order of the listing. The subfolder "old" and the
    // depth 1 entry inside it cause none.
    EXPECT_EQ(files.Log(),
              (std::vector<std::string>{"folder Templates", "list Templates", "read Templates/club.template",
                                        "read Templates/b.txt", "read Templates/gone"}));
    // The replies come in another order than the requests, b.txt before club.template, so the
    // order of the list checked below can't simply be the order of the requests.
    ASSERT_NO_FATAL_FAILURE(files.AnswerRead("Templates/b.txt", "Club\r\nNo;4"));
    ASSERT_NO_FATAL_FAILURE(files.AnswerRead("Templates/gone", "", false));
    ASSERT_NO_FATAL_FAILURE(files.AnswerRead("Templates/club.template", "Club\r\nNo;0\r\nLastName;2\r\n"));
    // Two files of one name are two templates, in path order; a failed read is left out.
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Club@Templates/b.txt", "Club@Templates/club.template"}));
    EXPECT_EQ(list.GetAt(0)->ColumnGetIndex("No"), 4) << "the last line without its line end still binds";
    EXPECT_EQ(list.GetAt(1)->ColumnGetIndex("LastName"), 2);
}

TEST(ImportTemplateListTest, NewTemplatesReplaceTheirPathAndAreWrittenWholeAndRemoved) {
    RecordingFiles files;
    CImportTemplateList list;
    list.Initialize(&files);
    list.LoadImportTemplates();
    // A failed ASSERT in a helper leaves only the helper. ASSERT_NO_FATAL_FAILURE ends the test as
    // well, so it doesn't go on with a list that was never filled.
    ASSERT_NO_FATAL_FAILURE(files.AnswerList({Entry(0, "Club.template", "Templates")}));
    ASSERT_NO_FATAL_FAILURE(files.AnswerRead("Templates/Club.template", "Club\r\nCustom;9\r\n"));
    CImportTemplate* read = list.GetHead();
    ASSERT_NE(read, nullptr);

    // A separator, a colon, a control character or a dot name gives null instead of a template, as
    // does a name one character over the limit below.
    for (const char* refused : {"", ".", "..", "a/b", "a\\b", "c:d", "tab\there"})
        EXPECT_EQ(list.ImportTemplateGetNew(refused), nullptr) << refused;
    EXPECT_EQ(list.ImportTemplateGetNew(std::string(CImportTemplate::kMaxNameLength + 1, 'x')), nullptr);

    // A new template of an existing file's name takes its place in the list at once; the one it
    // replaced stays readable for a menu that still lists it.
    CImportTemplate* made = list.ImportTemplateGetNew("Club");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Club@Templates/Club.template"}));
    // Old and new template have the same name and path, so Names can't tell them apart; only the
    // pointer shows that the list now holds the new one.
    EXPECT_EQ(list.GetHead(), made);
    EXPECT_EQ(read->ColumnGetIndex("Custom"), 9);
    made->ColumnSetIndex("No", 0);
    made->ColumnSetIndex("FirstName", 1);
    list.ImportTemplateSave(made);
    // "No" was bound first but "FirstName" is written first, because keys are written in sorted
    // order. "Custom;9" of the replaced template is not carried over.
    EXPECT_EQ(files.written.at("Templates/Club.template"), BytesOf("Club\r\nFirstName;1\r\nNo;0\r\n"));

    list.ImportTemplateDelete(made);
    EXPECT_EQ(files.Log().back(), "remove Templates/Club.template");
    EXPECT_EQ(list.GetHead(), nullptr);
}

TEST(ImportTemplateListTest, RepliesAfterTheListWentReachNothing) {
    RecordingFiles files;
    {
        // The inner block ends the list's life while `files` still exists, because the list
        // withdraws its requests from the file services as it goes.
        CImportTemplateList list;
        list.Initialize(&files);
        list.LoadImportTemplates();
        ASSERT_NO_FATAL_FAILURE(files.AnswerList({Entry(0, "a", "Templates")}));
        list.ImportTemplateSave(list.ImportTemplateGetNew("b"));
        // The two are the unanswered read of "a" and the write of "b". The folder and list
        // requests are no longer open by now.
        EXPECT_EQ(files.open.size(), 2u);
    }
    EXPECT_TRUE(files.open.empty()) << "the list withdrew its read and its write";
}

}  // namespace importtemplatelist_test
