// The competitor field file "FieldInfo.data" (and the older "Fields.data") and the default field
// lists. Files are built byte by byte from the layout: version DWORD, int32 count, field records of
// DWORD 0, name, key, int32 width, BYTE maximum length, BYTE choice flag, int32 column setting,
// BYTE last flag (only after 3.0 build 402), int32 choice count and the choices.
#include "server/datamanager/DMField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/TarvexPackage.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/tests/DMListTestSupport.h"

namespace dmfield_file_test {

// The top byte is the major version, the next the minor one and the low word the build: 0x0233 is
// 563. Versions can therefore be compared as plain numbers.
constexpr DWORD kCurrent = 0x03010233;  // 3.1 Build 563
constexpr DWORD k30402 = 0x03000192;    // 3.0 Build 402: the last version without the last flag

struct FieldBytes {
    std::string name;
    std::string key;
    DWORD width;
    BYTE maximumLength;
    BYTE choiceFlag;
    DWORD column;
    BYTE last;
    std::vector<std::string> choices;
};

// Builds the expected bytes without help from CDMField, so a mistake in its reader or writer
// cannot cancel itself out in a comparison.
void PutField(Bytes& out, const FieldBytes& field, DWORD version) {
    Put(out, 0, 4);
    PutText(out, field.name);
    PutText(out, field.key);
    Put(out, field.width, 4);
    Put(out, field.maximumLength, 1);
    Put(out, field.choiceFlag, 1);
    Put(out, field.column, 4);
    // The comparison is strict, so build 402 itself still gets the shorter record, one byte less
    // for each field.
    if (version > k30402)
        Put(out, field.last, 1);
    Put(out, field.choices.size(), 4);
    for (const std::string& choice : field.choices)
        PutText(out, choice);
}

// The version is both stamped into the header and used to choose the record layout, so a file for
// kCurrent + 1 differs from a current one in nothing but its version number.
Bytes FieldFile(DWORD version, const std::vector<FieldBytes>& fields) {
    Bytes out;
    Put(out, version, 4);
    Put(out, fields.size(), 4);
    for (const FieldBytes& field : fields)
        PutField(out, field, version);
    return out;
}

// The last flag is 1 here so that a test can tell a flag that was read from one that was missing
// and became 0. kClass has 0 and reads the same from each version.
const FieldBytes kSponsor{"Sponsor", "lgHeader_CarAdditional1", 90, 30, 0, 7, 1, {}};
const FieldBytes kClass{"Class", "MyClass", 60, 12, 1, 0, 0, {"A", "B"}};

class FieldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.data = temp.Path() / "Data";
        services.backup = services.data / "Backup";
        std::filesystem::create_directories(services.backup);
    }

    // Loads into `fields`; the defaults are one field named "Default".
    void Load(CDMFieldFile& file) {
        // The callback clears the list before it adds its field, so the defaults replace whatever
        // `fields` held, and it counts its calls for the tests.
        file.Load(fields, [this] {
            ++defaultsBuilt;
            fields.RemoveAllFields();
            fields.FieldAdd("Default", "DefaultKey", 90, 30, 0);
        });
    }

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (DWORD i = 0; i < fields.GetCount(); ++i)
            keys.push_back(fields.GetField(i)->GetKey());
        return keys;
    }

    std::filesystem::path Current() const { return services.data / "FieldInfo.data"; }
    std::filesystem::path Older() const { return services.data / "Fields.data"; }

    // Declared first and so destroyed last, after the services and the list that were used with
    // its paths.
    TempFolder temp;
    ListServices services;
    CDMFieldList fields{3, nullptr};
    int defaultsBuilt = 0;
};

TEST_F(FieldFileTest, ReadsEveryAcceptedVersionAndRefusesTheOthers) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
        bool setAside;
        BYTE sponsorLastFlag;
    };
    Bytes truncated = FieldFile(kCurrent, {kSponsor, kClass});
    // Three bytes less cuts into the last choice of the last field, so everything before it is
    // still well formed.
    truncated.resize(truncated.size() - 3);
    Bytes hugeCount = FieldFile(kCurrent, {});
    // The count occupies bytes 4 to 7. Setting the lowest to 0xFF and the highest to 0x7F gives
    // 0x7F0000FF, a large but still positive int32, with no record behind it.
    hugeCount[4] = 0xFF;
    hugeCount[7] = 0x7F;
    // An empty file falls back to the defaults like a damaged one, but it is not set aside.
    // 0x0201FFFF is the highest number below 2.2 build 0, so the two rows test both sides of that
    // limit.
    const Case cases[] = {
        {"current", FieldFile(kCurrent, {kSponsor, kClass}), true, false, 1},
        // Files up to 3.0 build 402 carry no last flag.
        {"2.2 build 0", FieldFile(0x02020000, {kSponsor, kClass}), true, false, 0},
        {"3.0 build 402", FieldFile(k30402, {kSponsor, kClass}), true, false, 0},
        {"older than 2.2", FieldFile(0x0201FFFF, {kSponsor}), false, true, 0},
        {"newer than this program", FieldFile(kCurrent + 1, {kSponsor}), false, true, 0},
        {"cut short", truncated, false, true, 0},
        {"count past the end", hugeCount, false, true, 0},
        {"empty", Bytes{}, false, false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The folder is emptied for each row, because a ".refused" file left by an earlier one
        // would spoil the check for the next. `fields` is not emptied, so a load also has to
        // replace the previous row's fields.
        std::filesystem::remove_all(services.data);
        std::filesystem::create_directories(services.backup);
        WriteBytes(Current(), row.bytes);
        defaultsBuilt = 0;
        CDMFieldFile file(services);
        Load(file);
        // The defaults are built once for each load, even when the file is good. The key
        // comparison below shows that none of them remain beside the fields read.
        EXPECT_EQ(defaultsBuilt, 1);
        EXPECT_EQ(std::filesystem::exists(services.data / "FieldInfo.data.refused"), row.setAside);
        if (row.setAside) {
            EXPECT_EQ(ReadBytes(services.data / "FieldInfo.data.refused"), row.bytes);
        }
        if (!row.loads) {
            EXPECT_EQ(Keys(), std::vector<std::string>{"DefaultKey"});
            // The defaults reach the file with the next save.
            EXPECT_TRUE(file.IsChanged());
            continue;
        }
        // Reading an older version does not count as a change, so such a file is not rewritten
        // just for having been loaded.
        EXPECT_FALSE(file.IsChanged());
        ASSERT_EQ(Keys(), (std::vector<std::string>{"lgHeader_CarAdditional1", "MyClass"}));
        const CDMField& sponsor = *fields.GetField(0);
        EXPECT_EQ(sponsor.GetName(), "Sponsor");
        EXPECT_EQ(sponsor.GetWidth(), 90);
        EXPECT_EQ(sponsor.GetColumnFormat(), 7);
        EXPECT_EQ(sponsor.GetFlags(), row.sponsorLastFlag);
        const CDMField& cls = *fields.GetField(1);
        EXPECT_EQ(cls.GetMaximumLength(), 12);
        EXPECT_EQ(cls.GetChoiceFlag(), 1);
        EXPECT_EQ(cls.GetChoices(), (std::vector<std::string>{"A", "B"}));
    }
}

TEST_F(FieldFileTest, SaveWritesTheCurrentLayoutAtomicallyAndOnlyAfterAChange) {
    CDMFieldFile file(services);
    Load(file);  // no file: defaults, changed
    ASSERT_TRUE(file.IsChanged());
    fields.RemoveAllFields();
    // FieldAdd takes no column setting, so the sponsor field with its 7 has to be built from a
    // description. Its maximum length is not set here and comes out as the 30 of the default
    // description.
    DMFieldDescription description;
    description.name = kSponsor.name;
    description.key = kSponsor.key;
    description.presentationValue = kSponsor.width;
    description.extraValue = kSponsor.column;
    fields.AddFieldToVector(std::make_unique<CDMField>(description));
    fields.FieldAdd(kClass.name, kClass.key, kClass.width, kClass.maximumLength, kClass.choiceFlag)
        ->ChoiceAdd("A");
    fields.GetField(1)->ChoiceAdd("B");

    EXPECT_TRUE(file.Save(fields, 1));
    FieldBytes sponsor = kSponsor;
    // A description carries no last flag, so the field built above is written with 0 and not with
    // the 1 of kSponsor.
    sponsor.last = 0;
    EXPECT_EQ(ReadBytes(Current()), FieldFile(kCurrent, {sponsor, kClass}));
    EXPECT_FALSE(file.IsChanged());

    // A shorter list leaves nothing of the longer one behind it.
    fields.RemoveAllFields();
    file.SetChanged();
    EXPECT_TRUE(file.Save(fields, 1));
    // An empty list still gives a valid file of eight bytes, the version and a count of zero.
    EXPECT_EQ(ReadBytes(Current()), FieldFile(kCurrent, {}));

    // Unchanged: not written.
    std::filesystem::remove(Current());
    // Having nothing to write counts as success, so true does not prove that the file exists. The
    // second argument makes the difference: 1 writes only after a change, 0 writes in any case.
    EXPECT_TRUE(file.Save(fields, 1));
    EXPECT_FALSE(std::filesystem::exists(Current()));
    // Unconditional: written.
    EXPECT_TRUE(file.Save(fields, 0));
    EXPECT_TRUE(std::filesystem::exists(Current()));
}

TEST_F(FieldFileTest, DataFolderRefusingTheFileSendsItToTheBackupFolderAndKeepsTheFlag) {
    CDMFieldFile file(services);
    Load(file);
    // A folder in the file's place makes every replacement of it fail.
    std::filesystem::create_directories(Current());
    // The save reports failure although the backup copy is written, because the file in the data
    // folder is the one that counts.
    EXPECT_FALSE(file.Save(fields, 1));
    const Bytes expected = FieldFile(kCurrent, {{"Default", "DefaultKey", 90, 30, 0, 0, 0, {}}});
    EXPECT_EQ(ReadBytes(services.backup / "FieldsInfo.data"), expected);
    EXPECT_EQ(services.warnings, std::vector<std::string>{"FieldInfo.data write"});
    // The flag stays set after a write that reached only the backup folder. Clearing it would make
    // the next conditional save skip the file, and the data folder would never get these fields.
    EXPECT_TRUE(file.IsChanged());
    // Tried again at the next save, warned once.
    EXPECT_FALSE(file.Save(fields, 1));
    EXPECT_EQ(services.warnings.size(), 1u);

    // remove() also deletes an empty folder, which frees the name for the next save.
    std::filesystem::remove(Current());
    EXPECT_TRUE(file.Save(fields, 1));
    EXPECT_EQ(ReadBytes(Current()), expected);
    EXPECT_FALSE(file.IsChanged());
}

TEST_F(FieldFileTest, OlderFileWinsIsWrittenToTheCurrentFileAndThenRemoved) {
    WriteBytes(Older(), FieldFile(k30402, {kClass}));
    WriteBytes(Current(), FieldFile(kCurrent, {kSponsor}));
    CDMFieldFile file(services);
    Load(file);
    EXPECT_EQ(Keys(), std::vector<std::string>{"MyClass"});
    EXPECT_FALSE(std::filesystem::exists(Older()));
    // The converted file has the current layout, so the record gains the last flag that build 402
    // did not store, with the value 0.
    EXPECT_EQ(ReadBytes(Current()), FieldFile(kCurrent, {kClass}));
    // The load has already written the fields, so no later save is needed.
    EXPECT_FALSE(file.IsChanged());
    EXPECT_TRUE(services.Logged("Fields.data file converted from version: 3.0 Build 402"))
        << services.LogText();
}

TEST_F(FieldFileTest, OlderFileStaysUntilItsFieldsCouldBeWritten) {
    WriteBytes(Older(), FieldFile(k30402, {kClass}));
    std::filesystem::create_directories(Current());
    CDMFieldFile file(services);
    Load(file);
    // The fields are usable in memory even though the conversion could not be finished. The older
    // file is their only copy on disk under a name the loader reads, so it has to stay.
    EXPECT_EQ(Keys(), std::vector<std::string>{"MyClass"});
    EXPECT_TRUE(std::filesystem::exists(Older()));
    EXPECT_TRUE(file.IsChanged());

    std::filesystem::remove(Current());
    // This save completes the conversion: only once the current file is written is the older one
    // removed and the conversion logged. Removing it earlier could lose the fields.
    EXPECT_TRUE(file.Save(fields, 1));
    EXPECT_FALSE(std::filesystem::exists(Older()));
    EXPECT_EQ(ReadBytes(Current()), FieldFile(kCurrent, {kClass}));
    EXPECT_TRUE(services.Logged("Fields.data file converted from version: 3.0 Build 402"));
}

TEST_F(FieldFileTest, DamagedOlderFileIsKeptAsideAndTheCurrentFileIsRead) {
    // One above the current version is enough to have the file refused, although its records are
    // well formed.
    const Bytes damaged = FieldFile(kCurrent + 1, {kClass});
    WriteBytes(Older(), damaged);
    WriteBytes(Current(), FieldFile(kCurrent, {kSponsor}));
    CDMFieldFile file(services);
    Load(file);
    // A refused older file does not lead to the defaults as long as the current file can be read.
    // It is moved out of the way, so the next load does not meet it again.
    EXPECT_EQ(Keys(), std::vector<std::string>{"lgHeader_CarAdditional1"});
    EXPECT_FALSE(file.IsChanged());
    EXPECT_FALSE(std::filesystem::exists(Older()));
    EXPECT_EQ(ReadBytes(services.data / "Fields.data.refused"), damaged);
}

TEST(DefaultFieldsTest, BuiltFromThePackageInTheServersLanguage) {
    CTarvexPackage package;
    package.Initialize();

    CDMFieldList tracks(0, nullptr);
    DMSetDefaultTrackFields(tracks, &package);
    ASSERT_EQ(tracks.GetCount(), 1u);
    const CDMField& units = *tracks.GetField(0);
    EXPECT_EQ(units.GetName(), package.GetTranslation("lgLabel_Units"));
    EXPECT_EQ(units.GetKey(), "lgLabel_Units");
    EXPECT_EQ(units.GetWidth(), 50);
    EXPECT_EQ(units.GetMaximumLength(), 20);
    EXPECT_EQ(units.GetChoiceFlag(), 1);
    EXPECT_EQ(units.GetChoices(), (std::vector<std::string>{package.GetTranslation("lgCombo_Km"),
                                                            package.GetTranslation("lgCombo_Miles")}));

    CDMFieldList competitors(3, nullptr);
    // A field left from before must not survive: the count of exactly ten below fails if the
    // defaults are added to the list instead of replacing it.
    competitors.FieldAdd("stale", "stale", 1, 1, 0);
    DMSetDefaultCompetitorFields(competitors, &package);
    const char* const entries[] = {
        "lgHeader_NatState",       "lgHeader_Sponsor", "lgHeader_Make",
        "lgHeader_Hometown",       "lgHeader_Club",    "lgHeader_ModelEngine",
        "lgHeader_Tires",          "lgHeader_Email",   "lgHeader_Starting_Grid_Comment",
        "lgHeader_Caused_Accident"};
    ASSERT_EQ(competitors.GetCount(), std::size(entries));
    for (DWORD i = 0; i < competitors.GetCount(); ++i) {
        SCOPED_TRACE(entries[i]);
        const CDMField& field = *competitors.GetField(i);
        // Key and name come from different entries: the field at index 2 has the key
        // "lgHeader_CarAdditional2" but takes its name from "lgHeader_Make".
        EXPECT_EQ(field.GetKey(), "lgHeader_CarAdditional" + std::to_string(i));
        EXPECT_EQ(field.GetName(), package.GetTranslation(entries[i]));
        EXPECT_EQ(field.GetWidth(), 90);
        EXPECT_EQ(field.GetMaximumLength(), 30);
        EXPECT_EQ(field.GetChoiceFlag(), 0);
        EXPECT_TRUE(field.GetChoices().empty());
    }
    // A literal name is checked as well, because the comparisons in the loop would also hold if
    // both sides just returned the untranslated key.
    EXPECT_EQ(competitors.GetField(2)->GetName(), "Make");

    // Without a package: the keys as names, and no package list fields.
    DMSetDefaultCompetitorFields(competitors, nullptr);
    EXPECT_EQ(competitors.GetCount(), 0u);
    DMSetDefaultTrackFields(tracks, nullptr);
    EXPECT_EQ(tracks.GetField(0)->GetName(), "lgLabel_Units");
}

}  // namespace dmfield_file_test
