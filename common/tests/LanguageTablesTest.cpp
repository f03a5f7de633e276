// The reviewed English tables and the German table against what the programs carry: the built-in
// texts and the shipped German file must be generated from the committed tables (run
// scripts/gen_english_texts.py after editing one).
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

}  // namespace language_tables_test
