// The reviewed English tables and the German table against what the programs carry: the built-in
// texts and the shipped German file must be generated from the committed tables (run
// scripts/gen_english_texts.py after editing one), messages must read as written texts rather than
// as their key's name, and every language key the programs' sources name must have a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/EnglishTexts.h"
#include "common/Package.h"
#include "common/XmlDocument.h"

namespace language_tables_test {

const std::filesystem::path kSource = TARVEX_SOURCE_DIR;
const std::filesystem::path kLanguages = kSource / "resources" / "Languages";

struct TableLine {
    std::string text;  // UTF-8, escapes resolved
    std::string where;
};
using Table = std::map<std::string, TableLine>;

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The lines of one table, as the generator reads them.
void ReadTable(const std::filesystem::path& path, Table& table) {
    std::istringstream in(ReadWhole(path));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path.filename().string() + ":" + std::to_string(number);
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << where;
        std::string text;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                text += line[i];
                continue;
            }
            const char escaped = line[++i];
            text += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
        }
        EXPECT_TRUE(table.emplace(line.substr(0, tab), TableLine{text, where}).second) << where;
    }
}

Table EnglishTables() {
    Table table;
    for (const auto& entry : std::filesystem::directory_iterator(kLanguages / "English"))
        if (entry.path().extension() == ".tsv")
            ReadTable(entry.path(), table);
    return table;
}

// "lgMsgError_Add_Comp" -> "lgMsgError_"; the family is what comes before the first '_'.
std::string Family(const std::string& key) {
    return key.substr(0, key.find('_') + 1);
}

// Letters and digits only, in lower case: "Add Comp" and "Add_Comp" read alike.
std::string Letters(const std::string& text) {
    std::string letters;
    for (unsigned char ch : text)
        if (std::isalnum(ch))
            letters += static_cast<char>(std::tolower(ch));
    return letters;
}

TEST(LanguageTables, BuiltInTextsAreTheReviewedTables) {
    const Table table = EnglishTables();
    for (const auto& [key, line] : table) {
        SCOPED_TRACE(line.where);
        const char* builtIn = FindEnglishText(key);
        ASSERT_NE(builtIn, nullptr) << key << " is no language key";
        EXPECT_EQ(CXmlDocument::TextToUTF8(builtIn), line.text)
            << key << ": run scripts/gen_english_texts.py after editing the tables";
    }
}

TEST(LanguageTables, GermanFileHoldsEveryKeyWithItsTableText) {
    Table german;
    ReadTable(kLanguages / "Deutsch.tsv", german);
    bool complete = false;
    std::optional<CLanguageFile> file = ReadLanguageFile((kLanguages / "Deutsch.lang").string(), &complete);
    ASSERT_TRUE(file);
    EXPECT_TRUE(complete);
    EXPECT_EQ(file->languageId, 7u);
    EXPECT_EQ(file->name, "Deutsch");

    // One entry per key of the built-in table, in its order: a key added or renamed there
    // reaches the German file when the generator runs.
    auto rows = GetEnglishTexts();
    ASSERT_EQ(file->entries.size(), rows.size()) << "run scripts/gen_english_texts.py";
    std::size_t translated = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [key, text] = file->entries[i];
        ASSERT_EQ(key, rows[i].key) << "run scripts/gen_english_texts.py";
        auto line = german.find(key);
        EXPECT_EQ(CXmlDocument::TextToUTF8(text), line == german.end() ? std::string() : line->second.text)
            << key;
        if (!text.empty()) {
            ++translated;
            EXPECT_TRUE(TranslationFormatMatches(rows[i].text, text)) << key;
        }
    }
    EXPECT_EQ(translated, german.size()) << "every German text is for a key of the built-in table";
}

// Message boxes, questions, captions and tips speak to the operator: a text that only repeats its
// key's name in words ("Add Comp This Group") was never written. Names that are good texts as
// they stand are kept deliberately, by listing them in the reviewed tables.
TEST(LanguageTables, MessagesAndTitlesAreWrittenTexts) {
    const std::set<std::string> families = {
        "lgMsgError_", "lgMsgGeneral_", "lgMsgWarning_", "lgMsgGenaral_", "lgMessage_", "lglgMsgGeneral_",
        "lgTitle_",    "lgTitel_",      "lgText_",       "lgHint_",       "lgTooltip_", "lgDebug_"};
    // Titles whose quoted text is their name.
    const std::set<std::string> quotedNames = {"lgTitle_Event_Wizard", "lgTitle_Upload_Wizard",
                                               "lgTitle_Vexola_Account_Settings"};
    const Table table = EnglishTables();
    for (const CEnglishText& row : GetEnglishTexts()) {
        const std::string key = row.key;
        const std::string family = Family(key);
        if (families.count(family) == 0 || table.count(key) != 0 || quotedNames.count(key) != 0)
            continue;
        EXPECT_NE(Letters(row.text), Letters(key.substr(family.size())))
            << key << " shows its name, \"" << row.text
            << "\": write its text in resources/Languages/English";
    }
}

// Column headers, buttons, menu entries and combo entries were each written from the window that
// shows them; one made from its key's name ("Pits Stops", "Dont Count ...") was never looked at.
// A key whose name already is its text stands in a reviewed table all the same.
TEST(LanguageTables, HeadersButtonsMenusAndCombosAreWrittenTexts) {
    const std::set<std::string> families = {"lgHeader_", "lglgHeader_", "lgButton_", "lgMenu_", "lgCombo_"};
    // Texts quoted by the windows' design that read like their names.
    const std::set<std::string> quotedNames = {"lgButton_Cancel",
                                               "lgButton_CheckForDecoderupdates",
                                               "lgButton_Combine_Classes",
                                               "lgButton_Enable_Live_Result_Upload",
                                               "lgButton_Finish",
                                               "lgButton_OK",
                                               "lgCombo_BicycleRacing",
                                               "lgCombo_CarRacing",
                                               "lgCombo_InlineSkating",
                                               "lgCombo_Karting",
                                               "lgCombo_MotorcycleRacing",
                                               "lgCombo_Running",
                                               "lgCombo_Title",
                                               "lgHeader_CarBike",
                                               "lgHeader_Class",
                                               "lgHeader_Points_Scheme",
                                               "lgHeader_Speed",
                                               "lgMenu_Account_Settings"};
    const Table table = EnglishTables();
    for (const CEnglishText& row : GetEnglishTexts()) {
        const std::string key = row.key;
        const std::string family = Family(key);
        if (families.count(family) == 0 || table.count(key) != 0 || quotedNames.count(key) != 0)
            continue;
        EXPECT_NE(Letters(row.text), Letters(key.substr(family.size())))
            << key << " shows its name, \"" << row.text
            << "\": write its text in resources/Languages/English";
    }
}

// Every language key that the programs name in their sources has a text; otherwise the window
// shows the key itself ("lgHint_Change_Colors" as a tooltip). The names below are not texts: views
// and columns named like keys, field lists, and captions that the window replaces before it shows.
TEST(LanguageTables, EveryKeyTheProgramsNameHasAText) {
    const std::set<std::string> names = {
        // view names
        "lgView_BestPassings", "lgView_DriverCompetitors", "lgView_DriverResults", "lgView_EventClass",
        "lgView_LapsOfCompEx", "lgView_MarginOfVictory", "lgView_Passing",
        // column names of the views (their titles are other keys)
        "lgHeader_CarAdditional0", "lgHeader_CarAdditional1", "lgHeader_CarAdditional2",
        "lgHeader_CarAdditional3", "lgHeader_CarAdditional4", "lgHeader_CarAdditional5",
        "lgHeader_CarAdditional6", "lgHeader_CarAdditional7", "lgHeader_CarAdditional8",
        "lgHeader_CarAdditional9", "lgHeader_CarAdditional10", "lgHeader_CombinedResultID",
        "lgHeader_Count_During_Yellow", "lgHeader_EventID", "lgHeader_IsRunning", "lgHeader_Marker",
        "lgHeader_PIC", "lgHeader_ParentEvent", "lgHeader_ParentEventID", "lgHeader_Preamble",
        "lgHeader_RMFlags", "lgHeader_ResultID", "lgHeader_RunID", "lgHeader_RunName", "lgHeader_RunName1",
        "lgHeader_RunName2", "lgHeader_RunName3", "lgHeader_RunName4", "lgHeader_RunName5",
        "lgHeader_RunName2nd", "lgHeader_RunNameBest", "lgHeader_RunNameBest1", "lgHeader_RunNameBest2",
        "lgHeader_RunNameBest3", "lgHeader_RunNameBest4", "lgHeader_RunNameBest5", "lgHeader_RunType",
        "lgHeader_Space", "lgHeader_Staggered_Start", "lgHeader_Start_On_Green", "lgHeader_Timestamp",
        // the product's field lists
        "lgHeader_CarAdditional", "lgHeader_EventAdditional",
        // captions and texts replaced before the window shows
        "lgTitle_Wizard", "lgTitle_Accept_Passing_Dialog", "lgTitle_Accept_Track_Record_Dialog",
        "lgLabel_Question", "lgLabel_PasingTime", "lgLabel_Select_Run", "lgLabel_Select_Extra_Run"};
    std::map<std::string, std::string> unknown;
    for (const char* folder : {"autorun", "client", "common", "console", "controls", "datamodel", "feed",
                               "handheld", "kernel", "platform", "remote", "server", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / folder)) {
            const std::filesystem::path& path = entry.path();
            if (path.extension() != ".cpp" && path.extension() != ".h")
                continue;
            const std::string relative = std::filesystem::relative(path, kSource).string();
            if (relative.find("/tests/") != std::string::npos || relative == "common/EnglishTexts.cpp")
                continue;
            const std::string source = ReadWhole(path);
            for (std::size_t at = source.find("\"lg"); at != std::string::npos;
                 at = source.find("\"lg", at + 1)) {
                const std::size_t close = source.find('"', at + 1);
                if (close == std::string::npos)
                    break;
                std::string key = source.substr(at + 1, close - at - 1);
                const std::size_t underscore = key.find('_');
                if (underscore == std::string::npos || key.find_first_of(" \\\t\n") != std::string::npos ||
                    !std::all_of(key.begin() + 2, key.begin() + underscore,
                                 [](unsigned char ch) { return std::isalpha(ch); }))
                    continue;
                // "lgLabel_Name:" shows the translation of "lgLabel_Name" and a colon; a key that
                // ends in '_' is the front of keys made at run time.
                key.erase(std::remove(key.begin(), key.end(), ':'), key.end());
                if (key.back() == '_' || names.count(key) != 0 || FindEnglishText(key) != nullptr)
                    continue;
                unknown.emplace(key, relative);
            }
        }
    }
    for (const auto& [key, where] : unknown)
        ADD_FAILURE() << key << " (" << where << ") has no English text";
}

}  // namespace language_tables_test
