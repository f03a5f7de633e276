#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/EnglishTexts.h"
#include "common/Package.h"
#include "common/TarvexPackage.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace package_test {

using Entries = std::vector<std::pair<std::string, std::string>>;

DWORD Address(const char* dotted) {
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

// Raw bytes of a language file, laid out field by field (tag, id, name, count, key/text pairs).
std::string LanguageBytes(DWORD tag, DWORD id, const std::string& name, DWORD count, const Entries& entries) {
    std::string out;
    auto dword = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto text = [&](const std::string& s) {
        dword(static_cast<DWORD>(s.size()));
        out += s;
    };
    dword(tag);
    dword(id);
    text(name);
    dword(count);
    for (const auto& [key, value] : entries) {
        text(key);
        text(value);
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A program folder of its own with a "Languages" folder; the package under test reads from it.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProgramFolder::Set(home.Path());
        std::filesystem::create_directories(Languages());
    }
    void TearDown() override { CPackage::SetProgramPackage(nullptr); }

    std::filesystem::path Languages() const { return home.Path() / "Languages"; }

    void WriteLanguage(const std::string& file, DWORD id, const std::string& name, const Entries& entries) {
        WriteFile(Languages() / file,
                  LanguageBytes(0x12345678, id, name, static_cast<DWORD>(entries.size()), entries));
    }

    // Runs `body`, which must raise a CQRVException; returns its trace.
    template <class Body>
    std::vector<std::string> ExpectQRVException(Body&& body) {
        try {
            body();
        } catch (CQRVException* e) {
            CQRVExceptionPtr owned(e);
            return e->GetTrace();
        }
        ADD_FAILURE() << "no exception";
        return {};
    }

    TempFolder home;
};

// ---- Built-in English table -------------------------------------------------------------------

TEST(EnglishTexts, EveryKeyOnceSortedWithNonEmptyValidText) {
    auto rows = GetEnglishTexts();
    // The key list, the four event field captions that only the product package names, the
    // eight texts of the console's start-up and frame menus, the print footer's three column keys
    // with the name of an unknown run type, the seven of the backup dialog, the white flag's
    // label as the lap rows spell it, the six of the connection and password dialogs (two
    // labels, a title and three messages), the six refusals of the track dialogs, the new-event
    // wizard's message when its event does not come back, the run schedule's export refusal,
    // the group and copy-group wizards' four (two waits that end unconfirmed, skipped and failed),
    // the template document's message for a template it cannot read, the merge wizard's name of
    // a source that is gone, the competitor import's eight labels of additional fields with its
    // refusals of a template name and of a file too large, and the timing page's side windows' column
    // headers, labels and refusals, and the timing panel's refusal to clear the results of a run being timed
    // with the transponder swap's refusal, the upload wizard's first loading line, its warning that the
    // offline page holds the account and its refusal of a page it could not save, the passing
    // list's and assignment dialog's two refusals, the print table's column properties entry, the
    // six entries of the table's in-place colour and font combos, the nine of the refusals of an
    // import or a competitor whose group or run was removed, of a window no area provides and of a
    // round without points, the live upload window's seven lines of why nothing is sent, six
    // keys that windows translate but the key list leaves out (a tooltip, a page title, a label and
    // three headers), the six lines that say where a damaged print template stopped (a page, an
    // object, its start, the page count, a type code of a shared object and of a page's), the four of
    // a typed number that is no number and a points scheme the server did not store, the
    // decoder wizard's notice that the server cannot hear the network, the passing view's
    // count of the passings of no run that came before the run's timing, the server's warning of
    // a port another program holds with the names of its three services, a printed report's
    // title by what it was printed for, the ten texts that tell letters the code page cannot
    // hold (the question, its buttons, the field and import preview hints), and the flag time
    // dialog's question before a Green Flag moves behind every passing with the remote password
    // dialog's line while it checks, the four that tell import rows a file may not hold as its
    // writer meant them (the two notes, the question and its title), the remote console's last
    // refusal and its end without a server (a title and two messages), the import question's
    // lead and its "... and more", the console's word when its server goes away with the
    // restore list's run column, its cell of a passing of no run and the refusal to restore one,
    // its button that leaves passings out with its question, and the server's warnings of a data
    // folder that refuses writes, takes them again or failed one, and of a list journal's records
    // not taken for three reasons, the decoder wizard's two lines of the time base decoder's
    // clock ahead of or behind the server computer's, the product's own words on a list
    // print's foot and in the splash window, the warning before a report prints values the
    // sheet cannot hold whole, and the data folder's refusal of an edit behind a held change, its
    // passings asked of the decoders again, the words of the decoder bar while changes wait
    // for the disk and once they are on it, and the decoder wizard's 54 texts of the decoder
    // manager's warnings that the console recognises by their English wording, and the import's
    // finish page's words of the answers the server has still to give and of the rows it
    // refused, with four reasons and how many more, and the track dialog's refusal of a length with
    // more decimals than a track keeps, and a date or time field's refusal of a part not whole; the
    // refusals of an edit of an event, a competitor, a track, a merge and a passing behind a held
    // change; the server's warning of a backup restore cut short that its start could not finish;
    // the help's word that no web browser could be started.
    ASSERT_EQ(rows.size(), 2970u + 4u + 8u + 4u + 7u + 1u + 6u + 6u + 1u + 1u + 4u + 1u + 1u + 10u + 23u +
                               2u + 3u + 2u + 1u + 6u + 9u + 7u + 6u + 6u + 4u + 1u + 1u + 4u + 1u + 10u +
                               2u + 2u + 4u + 3u + 2u + 4u + 6u + 2u + 2u + 1u + 5u + 54u + 7u + 1u + 1u +
                               5u + 1u + 1u);
    std::map<std::string, int> families;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        if (i > 0) {
            EXPECT_LT(std::string_view(rows[i - 1].key), std::string_view(rows[i].key));
        }
        EXPECT_NE(rows[i].text[0], '\0');
        EXPECT_TRUE(TranslationFormatMatches(rows[i].text, rows[i].text)) << rows[i].text;
        EXPECT_EQ(FindEnglishText(rows[i].key), rows[i].text);
        std::string key = rows[i].key;
        families[key.substr(0, key.find('_') + 1)]++;
    }
    std::map<std::string, int> expected = {
        {"lgLabel_", 1225 + 5 + 8 + 11 + 2 + 1 + 1 + 1 + 1 + 3 + 2 + 1 + 2 + 2 + 1 + 2 + 2 + 2 + 54 + 7},
        {"lgButton_", 329 + 2 + 1},
        {"lgHeader_", 329 + 4 + 10 + 3 + 1},
        {"lgMenu_", 313},
        {"lgTitle_", 260 + 1 + 3 + 1 + 1 + 1 + 1 + 1},
        {"lgCombo_", 175 + 1 + 5},
        {"lgMsgGeneral_",
         155 + 22 + 1 + 2 + 1 + 2 + 1 + 5 + 7 + 3 + 1 + 1 + 2 + 1 + 1 + 6 + 3 + 1 + 1 + 5 + 1 + 1},
        {"lgHint_", 57 + 1 + 2},
        {"lgTooltip_", 39},
        {"lgView_", 26},
        {"lgMsgError_", 33 + 1 + 1 + 1 + 6 + 1},
        {"lgMsgWarning_", 20 + 3 + 1 + 1},
        {"lglabel_", 4},
        {"lgMessage_", 4},
        {"lgMsgGenaral_", 4},
        {"lgText_", 3},
        {"lgDebug_", 1},
        {"lgFooter_", 3},
        {"lglgHeader_", 1},
        {"lglgMsgGeneral_", 1},
        {"lgTitel_", 1},
    };
    EXPECT_EQ(families, expected);
    for (const char* key : {"lgLabel_NameThisMerge.", "lgLabel_SelectRunsToMerge.", "lgLabel_Select_a_Group:",
                            "lgLabel_Select_a_Group_or_Heat:", "lgLabel_Select_a_Group_or_Run:"})
        EXPECT_NE(FindEnglishText(key), nullptr) << key;
    EXPECT_EQ(FindEnglishText("lgLabel_Select_a_Group"), nullptr);
    EXPECT_EQ(FindEnglishText(""), nullptr);
}

TEST(EnglishTexts, QuotedTextsAreKeptExactly) {
    struct Row {
        const char* key;
        const char* text;
    } rows[] = {
        {"lgView_Results", "Results"},
        {"lgView_TxTranslations", "Tx. Translations"},
        {"lgButton_Add_to_Group", "Add competitor to group \"%s\""},
        {"lgMenu_Delete_Class", "&Delete %s\t(Delete)"},
        {"lgLabel_Competitor_in_Database",
         "You currently have %d competitors in your database (%d of %d shown)"},
        {"lgMsgGeneral_Unable_to_delete_Folder", "Unable to delete %s!\nMake sure %s is empty"},
        {"lgLabel_Track_Record_Is", "Detected track record is %s.\r\nAccept this new track record?"},
        {"lgLabel_Generated", "Generated by: "},
        {"lgHeader_CarBike", "Car/Bike"},
        {"lgButton_Wiz_Back", "<< Back"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(FindEnglishText(row.key), row.text) << row.key;
}

// ---- Formats ----------------------------------------------------------------------------------

TEST(TranslationFormat, OnlyTheSameArgumentKindsInTheSameOrderMatch) {
    struct Row {
        const char* name;
        const char* english;
        const char* text;
        bool matches;
    } rows[] = {
        {"same", "%s of %d", "%s von %d", true},
        {"flags, width and precision may differ", "%d %.2f", "%-5d %8.3f", true},
        {"length modifiers may differ", "%ld.%ld", "%d.%d", true},
        {"star widths count as arguments", "%*d", "%*d", true},
        {"percent signs", "100%%", "100 %% %%", true},
        {"no conversions", "Results", "Ergebnisse", true},
        {"other kind", "%s", "%d", false},
        {"other order", "%s %d", "%d %s", false},
        {"fewer", "%s %s", "%s", false},
        {"more", "%s", "%s %s", false},
        {"star against plain", "%*d", "%d", false},
        {"%n", "%d", "%n", false},
        {"%n with length", "%d", "%hn", false},
        {"%p", "%s", "%p", false},
        {"positional", "%s", "%1$s", false},
        {"huge width", "%d", "%99999d", false},
        {"huge precision", "%s", "%.100000s", false},
        {"lone percent at the end", "Results", "50%", false},
        {"unknown conversion", "%s", "%y", false},
        {"wide text", "%s", "%ls", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TranslationFormatMatches(row.english, row.text), row.matches);
    }
}

// ---- Translation ------------------------------------------------------------------------------

TEST_F(PackageTest, WithoutLanguageFilesEnglishIsAllThereIs) {
    CPackage package;
    package.Initialize();
    EXPECT_EQ(package.GetProcessId(), static_cast<DWORD>(getpid()));
    EXPECT_EQ(package.GetProgramFolder(), home.Path().string() + "/");
    auto languages = package.GetLanguages();
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0].languageId, 9u);
    EXPECT_EQ(languages[0].name, "English");
    EXPECT_EQ(languages[0].path, "");
    EXPECT_EQ(languages[0].fileTag, 0u);
    EXPECT_EQ(package.GetCurrentLanguageId(), 9u);

    EXPECT_EQ(package.GetTranslation("lgView_Results"), "Results");
    EXPECT_EQ(package.GetTranslation("lgMsgGeneral_Opened", "COM1"), "COM1 Opened");
    EXPECT_EQ(package.GetTranslation("lgHeader_Announcements_of", std::string("Heat 1")),
              "Announcements of Heat 1");
    EXPECT_EQ(package.GetTranslation("lgLabel_Competitor_in_Database", 12, 3, DWORD{12}),
              "You currently have 12 competitors in your database (3 of 12 shown)");
    // A key that no map holds comes back as it stands, its arguments unused.
    EXPECT_EQ(package.GetTranslation("lgLabel_No_Such_Key_%s", "x"), "lgLabel_No_Such_Key_%s");
    // Arguments that do not fit the text never reach a formatter that trusts them.
    EXPECT_EQ(package.GetTranslation("lgLabel_ClosingIn", "ten"), "lgLabel_ClosingIn");
    EXPECT_EQ(package.GetTranslation("lgLabel_ClosingIn"), "lgLabel_ClosingIn");
    EXPECT_EQ(package.GetTranslation(nullptr), "");

    EXPECT_EQ(package.SwitchLanguage(9), 0);
    EXPECT_EQ(package.SwitchLanguage(7), 0);
}

TEST_F(PackageTest, LanguageFileTextsFallBackToEnglishWhenUnusable) {
    WriteLanguage("Deutsch.lang", 7, "Deutsch",
                  {
                      {"lgView_Results", "Ergebnisse"},
                      {"lgLabel_ClosingIn", "Schliesst in %d Sekunden"},
                      {"lgMsgGeneral_Opened", "%d geoeffnet"},               // %d where English has %s
                      {"lgLabel_Competitors_Added", "%d hinzu%n"},           // %n
                      {"lgHeader_Announcements_of", "Durchsagen von %1$s"},  // positional
                      {"lgLabel_Out_of", "von %999999d"},                    // overlong width
                      {"lgView_Runs", ""},                                   // empty: English
                      {"lgLabel_Unknown_Key", "Kein %s"},                    // no English: no conversions
                      {"lgLabel_Other_Unknown_Key", "Unbekannt"},
                      {"lgView_Tracks", "Strecken"},
                      {"lgView_Tracks", "Rennstrecken"},  // a later entry wins
                  });
    CPackage package;
    package.Initialize();
    ASSERT_EQ(package.GetLanguages().size(), 2u);
    EXPECT_EQ(package.GetLanguages()[1].fileTag, 0x12345678u);

    ASSERT_EQ(package.SwitchLanguage(7), 1);
    EXPECT_EQ(package.GetCurrentLanguageId(), 7u);
    EXPECT_EQ(package.GetTranslation("lgView_Results"), "Ergebnisse");
    EXPECT_EQ(package.GetTranslation("lgLabel_ClosingIn", 5), "Schliesst in 5 Sekunden");
    EXPECT_EQ(package.GetTranslation("lgMsgGeneral_Opened", "COM1"), "COM1 Opened");
    EXPECT_EQ(package.GetTranslation("lgLabel_Competitors_Added", 3), "3 Competitors added");
    EXPECT_EQ(package.GetTranslation("lgHeader_Announcements_of", "X"), "Announcements of X");
    EXPECT_EQ(package.GetTranslation("lgLabel_Out_of", 4), "out of 4");
    EXPECT_EQ(package.GetTranslation("lgView_Runs"), "Runs");
    EXPECT_EQ(package.GetTranslation("lgLabel_Unknown_Key", "x"), "lgLabel_Unknown_Key");
    EXPECT_EQ(package.GetTranslation("lgLabel_Other_Unknown_Key"), "Unbekannt");
    EXPECT_EQ(package.GetTranslation("lgView_Tracks"), "Rennstrecken");
    EXPECT_EQ(package.GetTranslation("lgView_Events"), "Events");

    // Switching to the current language rereads nothing.
    WriteLanguage("Deutsch.lang", 7, "Deutsch", {{"lgView_Results", "Anders"}});
    EXPECT_EQ(package.SwitchLanguage(7), 0);
    EXPECT_EQ(package.GetTranslation("lgView_Results"), "Ergebnisse");
    EXPECT_EQ(package.SwitchLanguage(12), 0);
    EXPECT_EQ(package.GetCurrentLanguageId(), 7u);

    ASSERT_EQ(package.SwitchLanguage(9), 1);
    EXPECT_EQ(package.GetTranslation("lgView_Results"), "Results");
}

TEST_F(PackageTest, LanguageListFollowsTheFolder) {
    WriteLanguage("a.lang", 7, "Deutsch A", {{"lgView_Results", "A"}});
    WriteLanguage("b.lang", 7, "Deutsch B", {{"lgView_Results", "B"}});
    WriteLanguage("c.lang", 9, "English file", {{"lgView_Results", "C"}});
    WriteFile(Languages() / "empty.lang", "");
    WriteFile(Languages() / "short.lang", std::string("\x01\x00\x00\x00\x07", 5));
    WriteFile(Languages() / "long-name.lang", LanguageBytes(0, 12, std::string(1024, 'n'), 0, {}));
    WriteLanguage("notes.txt", 12, "Not a language file", {});

    CPackage package;
    package.Initialize();
    std::vector<std::string> names;
    for (const CLanguage& language : package.GetLanguages())
        names.push_back(language.name);
    EXPECT_EQ(names, (std::vector<std::string>{"English", "Deutsch A", "Deutsch B", "English file"}));
    EXPECT_EQ(package.GetLanguages()[1].path, (Languages() / "a.lang").string());

    ASSERT_EQ(package.SwitchLanguage(7), 1);
    EXPECT_EQ(package.GetTranslation("lgView_Results"), "A");
    ASSERT_EQ(package.SwitchLanguage(9), 1);  // the built-in English comes first
    EXPECT_EQ(package.GetTranslation("lgView_Results"), "Results");

    // A listed file that has gone leaves the language without texts; the switch still counts.
    std::filesystem::remove(Languages() / "a.lang");
    EXPECT_EQ(package.SwitchLanguage(7), 1);
    EXPECT_EQ(package.GetTranslation("lgView_Results"), "Results");
}

// ---- Language files -----------------------------------------------------------------------------

TEST_F(PackageTest, LanguageFileBytesAsLaidOut) {
    const unsigned char bytes[] = {
        0x44, 0x33, 0x22, 0x11,                                 // file tag
        0x07, 0x00, 0x00, 0x00,                                 // language id
        0x02, 0x00, 0x00, 0x00, 'D', 'e',                       // name
        0x01, 0x00, 0x00, 0x00,                                 // entry count
        0x06, 0x00, 0x00, 0x00, 'l', 'g', 'V',  'i', 'e', 'w',  // key
        0x03, 0x00, 0x00, 0x00, 'E', 'r', 0xE4,                 // text (code page 1252)
    };
    std::string fixture(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    WriteFile(Languages() / "x.lang", fixture);

    bool complete = false;
    auto file = ReadLanguageFile((Languages() / "x.lang").string(), &complete);
    ASSERT_TRUE(file);
    EXPECT_TRUE(complete);
    EXPECT_EQ(file->fileTag, 0x11223344u);
    EXPECT_EQ(file->languageId, 7u);
    EXPECT_EQ(file->name, "De");
    EXPECT_EQ(file->entries, (Entries{{"lgView", "Er\xE4"}}));

    ASSERT_TRUE(WriteLanguageFile((Languages() / "y.lang").string(), *file));
    std::ifstream in(Languages() / "y.lang", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fixture);
}

TEST_F(PackageTest, LanguageFileWriterAndReaderRoundTrip) {
    CLanguageFile file;
    file.fileTag = 0xDEADBEEF;
    file.languageId = 12;
    file.name =
        "Fran\xE7"
        "ais";
    file.entries = {{"lgView_Results", "R\xE9sultats"},
                    {"lgLabel_ClosingIn", "Fermeture dans %d secondes"},
                    {"lgView_Runs", std::string("a\0b", 3)},
                    {"lgView_Tracks", std::string(1023, 't')}};
    std::string path = (Languages() / "fr.lang").string();
    ASSERT_TRUE(WriteLanguageFile(path, file));
    bool complete = false;
    auto back = ReadLanguageFile(path, &complete);
    ASSERT_TRUE(back);
    EXPECT_TRUE(complete);
    EXPECT_EQ(back->fileTag, file.fileTag);
    EXPECT_EQ(back->languageId, file.languageId);
    EXPECT_EQ(back->name, file.name);
    EXPECT_EQ(back->entries, file.entries);

    file.entries.push_back({"lgView_Events", std::string(1024, 'e')});
    EXPECT_FALSE(WriteLanguageFile((Languages() / "too-long.lang").string(), file));
    EXPECT_FALSE(std::filesystem::exists(Languages() / "too-long.lang"));
}

TEST_F(PackageTest, DamagedLanguageFilesKeepWhatWasReadBeforeTheDamage) {
    const Entries good = {{"lgView_Results", "Ergebnisse"}, {"lgView_Runs", "Laeufe"}};
    std::string whole = LanguageBytes(0, 7, "Deutsch", 2, good);
    std::string overlong =
        LanguageBytes(0, 7, "Deutsch", 3, {good[0], {"lgView_Runs", std::string(1024, 'x')}, good[1]});
    std::string hugeLength =
        LanguageBytes(0, 7, "Deutsch", 2, {good[0]}) + std::string("\xFF\xFF\xFF\xFF", 4);
    struct Row {
        const char* name;
        std::string bytes;
        size_t entries;
    } rows[] = {
        {"cut inside the second text", whole.substr(0, whole.size() - 2), 1},
        {"text over 1023 bytes", overlong, 1},
        {"string length past the end", hugeLength, 1},
        {"count larger than the entries", LanguageBytes(0, 7, "Deutsch", 0xFFFFFFFF, good), 2},
        {"no count", LanguageBytes(0, 7, "Deutsch", 0, {}).substr(0, 19), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Languages() / "Deutsch.lang", row.bytes);
        bool complete = true;
        auto file = ReadLanguageFile((Languages() / "Deutsch.lang").string(), &complete);
        ASSERT_TRUE(file);
        EXPECT_FALSE(complete);
        EXPECT_EQ(file->entries.size(), row.entries);

        CPackage package;
        package.Initialize();
        ASSERT_EQ(package.SwitchLanguage(7), 1);
        EXPECT_EQ(package.GetTranslation("lgView_Results"), row.entries >= 1 ? "Ergebnisse" : "Results");
        EXPECT_EQ(package.GetTranslation("lgView_Runs"), row.entries >= 2 ? "Laeufe" : "Runs");
    }

    // Every prefix of a good file is refused (header cut) or read as far as it goes.
    for (size_t length = 0; length <= whole.size(); ++length) {
        WriteFile(Languages() / "Deutsch.lang", whole.substr(0, length));
        bool complete = false;
        auto file = ReadLanguageFile((Languages() / "Deutsch.lang").string(), &complete);
        if (length < 19) {
            EXPECT_FALSE(file) << length;
            continue;
        }
        ASSERT_TRUE(file) << length;
        EXPECT_EQ(complete, length == whole.size()) << length;
        EXPECT_LE(file->entries.size(), 2u);
    }
}

TEST_F(PackageTest, ShippedExampleLanguageIsUsable) {
    std::filesystem::path shipped =
        std::filesystem::path(TARVEX_SOURCE_DIR) / "resources" / "Languages" / "Deutsch.lang";
    bool complete = false;
    auto file = ReadLanguageFile(shipped.string(), &complete);
    ASSERT_TRUE(file);
    EXPECT_TRUE(complete);
    EXPECT_EQ(file->languageId, 7u);
    EXPECT_FALSE(file->entries.empty());
    for (const auto& [key, text] : file->entries) {
        SCOPED_TRACE(key);
        const char* english = FindEnglishText(key);
        ASSERT_NE(english, nullptr);
        // An empty text leaves the key to its English text.
        EXPECT_TRUE(text.empty() || TranslationFormatMatches(english, text));
    }
}

// ---- Language block -----------------------------------------------------------------------------

TEST_F(PackageTest, LanguageBlockCarriesEverythingToAnotherPackage) {
    WriteLanguage("Deutsch.lang", 7, "Deutsch",
                  {{"lgView_Results", "Ergebnisse"}, {"lgLabel_ClosingIn", "Noch %d s"}});
    WriteLanguage("Francais.lang", 12, "Francais", {});
    CTarvexPackage server;
    server.Initialize();
    ASSERT_EQ(server.SwitchLanguage(7), 1);

    CKXGrowBuffer block(4096);
    server.WriteLanguage(block);

    // The block's fixed fields lie where they belong: current id, language count, first record.
    block.Reset();
    DWORD id = 0, tag = 0, firstId = 0;
    int languages = 0;
    std::string name, path;
    block >> id >> languages >> tag >> firstId >> name >> path;
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(languages, 3);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(firstId, 9u);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(path, "");

    // The console has no language files of its own.
    std::filesystem::remove_all(Languages());
    CPackage console;
    console.Initialize();
    block.Reset();
    console.ReadLanguage(block);
    EXPECT_EQ(block.GetBytesLeft(), 0u);

    EXPECT_EQ(console.GetCurrentLanguageId(), 7u);
    auto sent = server.GetLanguages();
    auto received = console.GetLanguages();
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(received[i].languageId, sent[i].languageId);
        EXPECT_EQ(received[i].fileTag, sent[i].fileTag);
        EXPECT_EQ(received[i].name, sent[i].name);
        EXPECT_EQ(received[i].path, sent[i].path);
    }
    for (const char* key :
         {"lgView_Results", "lgView_Runs", "lgHeader_Car", "lgLabel_Extra_Flag", "lgNo_Such_Key"})
        EXPECT_EQ(console.GetTranslation(key), server.GetTranslation(key)) << key;
    EXPECT_EQ(console.GetTranslation("lgLabel_ClosingIn", 3), "Noch 3 s");
    EXPECT_EQ(console.GetTranslation("lgHeader_Car"), "Car/Bike");  // the server's substitution

    // Written again, the block is the same bytes.
    CKXGrowBuffer again(4096);
    console.WriteLanguage(again);
    ASSERT_EQ(again.GetDataLength(), block.GetDataLength());
    EXPECT_EQ(std::memcmp(again.GetData(), block.GetData(), block.GetDataLength()), 0);
}

// A small block written field by field, as a peer might send it.
void WriteBlock(CKXBuffer& block, DWORD current, const std::vector<CLanguage>& languages,
                const Entries& english, const Entries& translation) {
    block << current << static_cast<int>(languages.size());
    for (const CLanguage& language : languages)
        block << language.fileTag << language.languageId << language.name << language.path;
    block << static_cast<int>(english.size());
    for (const auto& [key, text] : english)
        block << key << text;
    block << static_cast<int>(translation.size());
    for (const auto& [key, text] : translation)
        block << key << text;
}

TEST_F(PackageTest, HostileLanguageBlockLeavesEnglishInPlace) {
    CTarvexPackage console;
    console.Initialize();
    CKXGrowBuffer block(4096);
    WriteBlock(block, 7,
               {{9, 0, "English", ""}, {7, 1, "Deutsch", "C:\\Program\\..\\..\\Secret\\Deutsch.lang"}},
               {
                   {"lgLabel_ClosingIn", "%s%s%s%s%n"},
                   {"lgView_Results", "Peer results"},
                   {"lgView_Events", ""},
                   {"lgView_Runs", std::string(5000, 'r')},
               },
               {
                   {"lgMsgGeneral_Opened", "%d%d"},
                   {"lgLabel_Competitors_Added", "%d neu"},
                   {"lgLabel_Out_of", "von %.99999d"},
                   {"lgView_Tracks", std::string(2000, 's')},
               });
    block.Reset();
    console.ReadLanguage(block);

    EXPECT_EQ(console.GetCurrentLanguageId(), 7u);
    EXPECT_EQ(console.GetTranslation("lgLabel_ClosingIn", 5), "Closing in 5 seconds");
    EXPECT_EQ(console.GetTranslation("lgView_Results"), "Peer results");
    EXPECT_EQ(console.GetTranslation("lgView_Events"), "Events");
    EXPECT_EQ(console.GetTranslation("lgView_Runs"), "Runs");
    EXPECT_EQ(console.GetTranslation("lgMsgGeneral_Opened", "COM1"), "COM1 Opened");
    EXPECT_EQ(console.GetTranslation("lgLabel_Competitors_Added", 2), "2 neu");
    EXPECT_EQ(console.GetTranslation("lgLabel_Out_of", 4), "out of 4");
    EXPECT_EQ(console.GetTranslation("lgView_Tracks"), "Tracks");
    EXPECT_EQ(console.GetTranslation("lgHeader_Car"), "Car/Bike");  // the own English stays under it

    // Switching opens only the file of that name in the own "Languages" folder, wherever the
    // peer's path points.
    ASSERT_EQ(console.SwitchLanguage(9), 1);
    EXPECT_EQ(console.SwitchLanguage(7), 1);
    EXPECT_EQ(console.GetTranslation("lgView_Runs"), "Runs");
    ASSERT_EQ(console.SwitchLanguage(9), 1);
    WriteLanguage("Deutsch.lang", 7, "Deutsch", {{"lgView_Runs", "Laeufe"}});
    EXPECT_EQ(console.SwitchLanguage(7), 1);
    EXPECT_EQ(console.GetTranslation("lgView_Runs"), "Laeufe");
}

TEST_F(PackageTest, ShortOrMalformedBlockChangesNothing) {
    CKXGrowBuffer whole(4096);
    WriteBlock(whole, 7, {{9, 0, "English", ""}, {7, 1, "Deutsch", "/x/Deutsch.lang"}},
               {{"lgView_Results", "Peer results"}}, {{"lgView_Runs", "Laeufe"}});
    CKXGrowBuffer negative(4096);
    WriteBlock(negative, 7, {}, {}, {});
    negative.SetPosition(4);
    negative << -1;

    CPackage console;
    console.Initialize();
    auto unchanged = [&] {
        EXPECT_EQ(console.GetCurrentLanguageId(), 9u);
        EXPECT_EQ(console.GetLanguages().size(), 1u);
        EXPECT_EQ(console.GetTranslation("lgView_Results"), "Results");
        EXPECT_EQ(console.GetTranslation("lgView_Runs"), "Runs");
    };

    for (DWORD length = 0; length < whole.GetDataLength(); ++length) {
        SCOPED_TRACE(length);
        CKXGrowBuffer prefix(4096);
        prefix.WriteBytes(whole.GetData(), length);
        prefix.Reset();
        auto trace = ExpectQRVException([&] { console.ReadLanguage(prefix); });
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "CPackage::ReadLanguage()");
        unchanged();
    }
    negative.Reset();
    auto trace = ExpectQRVException([&] { console.ReadLanguage(negative); });
    EXPECT_EQ(trace, std::vector<std::string>{"CPackage::ReadLanguage()"});
    unchanged();

    whole.Reset();
    console.ReadLanguage(whole);
    EXPECT_EQ(console.GetTranslation("lgView_Runs"), "Laeufe");
}

TEST_F(PackageTest, TranslationWhileTheLanguageChanges) {
    WriteLanguage("Deutsch.lang", 7, "Deutsch", {{"lgLabel_ClosingIn", "Noch %d s"}});
    CTarvexPackage package;
    package.Initialize();
    CKXGrowBuffer block(4096);
    package.WriteLanguage(block);

    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            std::string text = package.GetTranslation("lgLabel_ClosingIn", 1);
            ASSERT_TRUE(text == "Noch 1 s" || text == "Closing in 1 seconds") << text;
        }
    });
    for (int i = 0; i < 40; ++i) {
        package.SwitchLanguage(i % 2 ? 9 : 7);
        block.Reset();
        package.ReadLanguage(block);
    }
    stop = true;
    reader.join();
}

// ---- Program package ----------------------------------------------------------------------------

TEST_F(PackageTest, ProgramPackageTranslatesTheSharedFormatting) {
    WriteLanguage("Deutsch.lang", 7, "Deutsch", {{"lgHeader_Laps", "Runden"}});
    constexpr INT64 twoLaps = INT64{2} << 48;
    {
        auto package = std::make_unique<CTarvexPackage>();
        package->Initialize();
        CPackage::SetProgramPackage(package.get());
        EXPECT_EQ(CPackage::GetProgramPackage(), package.get());
        EXPECT_EQ(GapToString(twoLaps, false, false, 3), "2 Laps");
        package->SwitchLanguage(7);
        EXPECT_EQ(GapToString(twoLaps, false, false, 3), "2 Runden");
    }
    EXPECT_EQ(CPackage::GetProgramPackage(), nullptr);
    EXPECT_EQ(GapToString(twoLaps, false, false, 3), "2 lgHeader_Laps");
}

// ---- Product package ----------------------------------------------------------------------------

TEST_F(PackageTest, ProductIdentityAndSubstitutions) {
    CTarvexPackage package;
    EXPECT_EQ(package.GetPackageNumber(), 5);
    EXPECT_EQ(package.GetPort(), 51605u);
    EXPECT_EQ(package.GetProductVersion(), 0x03000233u);
    EXPECT_EQ(package.GetKernelVersion(), 0x03010233u);
    EXPECT_EQ(package.GetProductName(), "Tarvex");
    EXPECT_EQ(package.GetProgramSemaphoreName(), "QRV_TARVEX3_PROGRAM");
    EXPECT_EQ(package.GetProgramMutexName(), "QRV_TARVEX3_MUTEX");
    EXPECT_FALSE(package.GetReleaseLabel().empty());
    EXPECT_LE(package.GetReleaseLabel().size(), 63u);
    EXPECT_LE(package.GetReleaseCodeName().size(), 63u);
    EXPECT_EQ(package.GetProcessId(), 0xFFFFFFFFu);

    WriteLanguage("Deutsch.lang", 7, "Deutsch",
                  {{"lgHeader_Car", "Fahrzeug"}, {"lgLabel_Run_Stopped", "Gestoppt"}});
    package.Initialize();
    struct Row {
        const char* key;
        const char* english;
        const char* german;
    } rows[] = {
        {"lgHeader_Car", "Car/Bike", "Fahrzeug"},
        {"lgHeader_Car_RegNumber", "Car/Bike Reg", "Car/Bike Reg"},
        {"lgHeader_Car_Transponders", "Car/Bike Tx", "Car/Bike Tx"},
        {"lgLabel_Car", "Car/Bike", "Car/Bike"},
        // Only the English map changes: the file's text of the source key is not copied.
        {"lgLabel_Extra_Flag", "Run Stopped", "Run Stopped"},
        {"lgLabel_Select_a_Car", "Select a Car/Bike", "Select a Car/Bike"},
        {"lgLabel_Run_Stopped", "Run Stopped", "Gestoppt"},
        {"lgHeader_CarBike", "Car/Bike", "Car/Bike"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(package.GetTranslation(row.key), row.english) << row.key;
    ASSERT_EQ(package.SwitchLanguage(7), 1);
    for (const auto& row : rows)
        EXPECT_EQ(package.GetTranslation(row.key), row.german) << row.key;
}

TEST_F(PackageTest, FieldLists) {
    CPackage empty;
    EXPECT_EQ(empty.FieldGetCount("lgHeader_CarAdditional"), 0);
    empty.FieldAdd("lgHeader_CarAdditional", "lgHeader_NatState");
    EXPECT_EQ(empty.FieldGetValue("lgHeader_CarAdditional0"), "lgHeader_NatState");
    EXPECT_EQ(empty.FieldGetValue("lgHeader_CarAdditional"), "1");
    EXPECT_EQ(empty.FieldGetValue("lgHeader_CarAdditional1"), "");

    CTarvexPackage package;
    package.Initialize();
    EXPECT_EQ(package.FieldGetCount("lgHeader_EventAdditional"), 5);
    EXPECT_EQ(package.FieldGetCount("lgHeader_CarAdditional"), 10);
    EXPECT_EQ(package.FieldGetCount("lgHeader_Nothing"), 0);
    std::vector<std::string> event, car;
    for (int i = 0; i < 5; ++i)
        event.push_back(package.FieldGetValue("lgHeader_EventAdditional" + std::to_string(i)));
    for (int i = 0; i < 10; ++i)
        car.push_back(package.FieldGetValue("lgHeader_CarAdditional" + std::to_string(i)));
    EXPECT_EQ(event, (std::vector<std::string>{"lgHeader_Chief", "lgHeader_Race_Director", "lgHeader_Other",
                                               "lgHeader_Sport", "lgHeader_Sponsor"}));
    EXPECT_EQ(car, (std::vector<std::string>{"lgHeader_NatState", "lgHeader_Sponsor", "lgHeader_Make",
                                             "lgHeader_Hometown", "lgHeader_Club", "lgHeader_ModelEngine",
                                             "lgHeader_Tires", "lgHeader_Email",
                                             "lgHeader_Starting_Grid_Comment", "lgHeader_Caused_Accident"}));
    // Every field has a caption, the event fields too.
    for (const auto& key : event)
        EXPECT_NE(package.GetTranslation(key.c_str()), key);
}

// ---- Network ------------------------------------------------------------------------------------

class NetworkPackage : public CPackage {
public:
    void SetInterface(const char* address, const char* netmask) {
        m_localAddress = Address(address);
        m_netmask = Address(netmask);
    }
};

TEST(PackageNetwork, SubnetTest) {
    NetworkPackage package;
    EXPECT_EQ(package.GetLocalAddress(), Address("127.0.0.1"));
    EXPECT_EQ(package.GetNetmask(), Address("255.255.255.0"));
    EXPECT_EQ(package.GetBroadcastAddress(), Address("255.255.255.255"));
    package.SetInterface("192.168.1.10", "255.255.255.0");
    EXPECT_TRUE(package.IsInLocalNetwork(Address("192.168.1.200")));
    EXPECT_TRUE(package.IsInLocalNetwork(Address("192.168.1.10")));
    EXPECT_FALSE(package.IsInLocalNetwork(Address("192.168.2.1")));
    EXPECT_FALSE(package.IsInLocalNetwork(Address("10.168.1.10")));
}

TEST(PackageNetwork, FindsAnInterface) {
    CPackage strict;
    if (strict.FindLocalInterface() == 1) {
        EXPECT_EQ(strict.GetInterfaceFlags() & kInterfaceLoopback, 0u);
        EXPECT_NE(strict.GetInterfaceFlags() & kInterfaceMulticast, 0u);
    }

    CPackage package;
    package.SetLoopbackAllowed(true);
    ASSERT_EQ(package.FindLocalInterface(), 1);
    EXPECT_FALSE(package.GetHostName().empty());
    EXPECT_NE(package.GetInterfaceFlags() & kInterfaceUp, 0u);
    EXPECT_TRUE(package.IsInLocalNetwork(package.GetLocalAddress()));
    DWORD mask = ntohl(package.GetNetmask());
    DWORD hostBits = ~mask;
    EXPECT_EQ(hostBits & (hostBits + 1), 0u) << "netmask bits are contiguous";
    EXPECT_EQ(ntohl(package.GetBroadcastAddress()) & mask, ntohl(package.GetLocalAddress()) & mask);
}

// ---- Server password ----------------------------------------------------------------------------

TEST(PackagePassword, KeptOnlyInProtectedForm) {
    CPackage server;
    EXPECT_EQ(server.GetServerPassword(), "");
    EXPECT_TRUE(server.CheckServerPassword("anything"));  // no password set

    server.SetServerPassword("pit lane 42");
    std::string stored = server.GetServerPassword();
    EXPECT_TRUE(CPackage::IsProtectedPassword(stored));
    EXPECT_EQ(stored.find("pit lane 42"), std::string::npos);
    EXPECT_EQ(stored.rfind("$pbkdf2-sha256$", 0), 0u);
    EXPECT_TRUE(server.CheckServerPassword("pit lane 42"));
    EXPECT_FALSE(server.CheckServerPassword("Pit lane 42"));

    // The protected form, read back from settings, is taken over as it stands.
    CPackage restarted;
    restarted.SetServerPassword(stored);
    EXPECT_EQ(restarted.GetServerPassword(), stored);

    // The same password protects differently every time (fresh salt).
    restarted.SetServerPassword("pit lane 42");
    EXPECT_NE(restarted.GetServerPassword(), stored);

    restarted.SetServerPassword("");
    EXPECT_EQ(restarted.GetServerPassword(), "");
}

TEST(PackagePassword, OnlyWellFormedTextsCountAsProtected) {
    const std::string salt(32, 'a'), hash(64, 'b');
    struct Row {
        const char* name;
        std::string text;
        bool isProtected;
    } rows[] = {
        {"well formed", "$pbkdf2-sha256$600000$" + salt + "$" + hash, true},
        {"upper-case hex", "$pbkdf2-sha256$600000$" + std::string(32, 'A') + "$" + std::string(64, 'F'),
         true},
        {"too few iterations", "$pbkdf2-sha256$999$" + salt + "$" + hash, false},
        {"too many iterations", "$pbkdf2-sha256$10000001$" + salt + "$" + hash, false},
        {"iterations not a number", "$pbkdf2-sha256$6e5$" + salt + "$" + hash, false},
        {"short hash", "$pbkdf2-sha256$600000$" + salt + "$" + hash.substr(2), false},
        {"odd salt", "$pbkdf2-sha256$600000$" + salt.substr(1) + "$" + hash, false},
        {"not hex", "$pbkdf2-sha256$600000$" + std::string(32, 'g') + "$" + hash, false},
        {"missing part", "$pbkdf2-sha256$600000$" + salt, false},
        {"other scheme", "$pbkdf2-sha1$600000$" + salt + "$" + hash, false},
        {"clear text", "secret", false},
        {"empty", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CPackage::IsProtectedPassword(row.text), row.isProtected);
    }
}

}  // namespace package_test
