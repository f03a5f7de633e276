// A template with a header and a footer on a real timing server's file service: read with both
// merged, changed, saved, and read again as it was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/FileServices.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/DrawObject.h"

namespace templateserver_test {

namespace fs = std::filesystem;
using templatetest::Bytes;

// Runs template reads and saves against a live server whose home directory the test can also
// inspect directly. Templates are put in that home before the server and client start; a read then
// goes through the client's file services into a window's document, and results are awaited by
// pumping because they arrive after the call returns. Stored gives the bytes on the server's side,
// so a save can be checked without trusting the document in memory.
class TemplateServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        controlstest::TestApplication();
        templatetest::PutServerTemplates(Home());
        ASSERT_NO_FATAL_FAILURE(StartWithClient());
    }
    Bytes Stored(const std::string& name) { return templatetest::StoredOnServer(Home(), name); }

    // Reads "Documents\A4\Main.pmt" into the window's document through the server, with its
    // header and footer.
    void Read(templatetest::STemplateWindow& t, CFileServices& files) {
        t.Document().SetFileServices(&files);
        templatetest::CDocumentReader reader(t.Document());
        auto* transfer = new CPrintDocument();
        // The transfer is handed pointers to locals and to the caller's window, so this function
        // must not return before the reader reports arrival.
        transfer->Initialize(&files, &reader, &t.prompter);
        transfer->ReadFile("Documents\\A4\\Main.pmt");
        PumpUntil([&] { return reader.arrived; }, "the template did not arrive");
        ASSERT_TRUE(reader.loaded);
        // The header and footer are awaited separately: the template's own arrival does not mean
        // they have been merged, and object counts taken earlier could be short.
        PumpUntil([&] { return !t.Document().IsWaitingForHeaderFooter(); },
                  "the header and footer did not arrive");
        ASSERT_TRUE(t.prompter.told.empty()) << t.prompter.told.front();
    }
    // Returns the first match in the document's object order, or nullptr if the section has none.
    // The document keeps ownership, so the pointer must not outlive it.
    static CDrawObject* FirstOf(CWorkspace& document, int section) {
        for (const auto& object : document.GetSharedObjects()) {
            if (object->GetSection() == section)
                return object.get();
        }
        return nullptr;
    }
};

TEST_F(TemplateServerTest, ATemplateWithHeaderAndFooterIsReadChangedAndSaved) {
    CRMCommFileServices files(Client());
    {
        // This scope destroys the first window before the second read, so the positions checked at
        // the end come from the server and not from this document.
        templatetest::STemplateWindow t;
        ASSERT_NO_FATAL_FAILURE(Read(t, files));
        CWorkspace& document = t.Document();
        ASSERT_EQ(5U, document.GetSharedObjects().size());
        ASSERT_NE(nullptr, FirstOf(document, 0));
        ASSERT_NE(nullptr, FirstOf(document, 1));
        EXPECT_EQ(2, document.GetNoOfPages());

        const fs::path footer = Home() / "Documents" / "A4" / "Foot.pmt";
        // Taken before the save, since matching bytes alone would not reveal a rewrite with
        // identical content.
        const auto footerTime = fs::last_write_time(footer);
        FirstOf(document, 0)->PlaceAt(QPoint(400, 30));
        FirstOf(document, 2)->PlaceAt(QPoint(500, 50));
        t.window.SetDocumentModified(true);
        document.SaveSequence();
        PumpUntil(
            [&] {
                // Both files must differ from their fixtures before the wait ends, so the order in
                // which the two writes land does not matter.
                return Stored("Main.pmt") != templatetest::Fixture("v20.pmt") &&
                       Stored("Head.pmt") != templatetest::Fixture("Head.pmt");
            },
            "the template and its header were not saved");
        // The footer, unchanged, is not written: other reports share it.
        EXPECT_EQ(templatetest::Fixture("Foot.pmt"), Stored("Foot.pmt"));
        EXPECT_EQ(footerTime, fs::last_write_time(footer));
        EXPECT_TRUE(t.prompter.told.empty());
    }
    templatetest::STemplateWindow again;
    ASSERT_NO_FATAL_FAILURE(Read(again, files));
    CWorkspace& document = again.Document();
    ASSERT_EQ(5U, document.GetSharedObjects().size());
    EXPECT_EQ(QPoint(400, 30), QPoint(FirstOf(document, 0)->GetLeft(), FirstOf(document, 0)->GetTop()));
    EXPECT_EQ(QPoint(500, 50), QPoint(FirstOf(document, 2)->GetLeft(), FirstOf(document, 2)->GetTop()));
    EXPECT_EQ("Documents\\A4\\Head.pmt", document.GetHeaderName());
}

TEST_F(TemplateServerTest, AMissingTemplateIsToldAndTheOwnerHearsOfIt) {
    CRMCommFileServices files(Client());
    templatetest::CRecordingPrompter prompter;
    struct CFailed : public CPrintDocumentOwner {
        void OnPrintDocumentFailed(CPrintDocument* transfer) override {
            // The callback takes ownership of the failed transfer, which is why the test never
            // deletes it.
            delete transfer;
            failed = true;
        }
        bool failed = false;
    } owner;
    auto* transfer = new CPrintDocument();
    transfer->Initialize(&files, &owner, &prompter);
    transfer->ReadFile("Documents\\A4\\Missing.pmt");
    PumpUntil([&] { return owner.failed; }, "the failed read was not handed back");
    ASSERT_EQ(1U, prompter.told.size());
    // A result of 0 means the message starts with this text; finding it further in would fail.
    EXPECT_EQ(0U, prompter.told[0].find("Cannot find file:"));
}

}  // namespace templateserver_test
