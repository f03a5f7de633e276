// Stored events, custom field definitions, championships and transponder translations: their
// files in every version, read through the list-file reader the lists use, and the event's
// handling of its custom field values and competitor messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMChampionship.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMTxTranslation.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace fs = std::filesystem;

namespace dmevent_test {

// The version the current program writes.
constexpr DWORD kCurrentVersion = 0x03010233;

// Both event fields and competitor fields use this list in the tests, so a record read against it
// ends up with three custom values whatever its file stored. The expected value lists with three
// entries below rest on that count.
class ThreeFields : public CDMFieldList {
public:
    explicit ThreeFields(DWORD kind) : CDMFieldList(kind, nullptr) {
        FieldAdd("One", "k0", 80, 30, 0);
        FieldAdd("Two", "k1", 80, 30, 0);
        FieldAdd("Three", "k2", 80, 30, 0);
    }
};

// Loads a fixture from a temp copy through the list-file reader, one record per call of `read`.
DMLoadResult LoadFixture(const std::string& name, DWORD minimumRecordSize, RecordingServices& services,
                         const std::function<void(CDatablock&, DWORD)>& read) {
    // The folder has to outlive the load and the comparison after it, so it is declared first and
    // goes away on return. The loader works on a copy, which keeps the fixture itself untouched
    // even if a load were to write.
    TempFolder folder;
    const fs::path path = folder.Path() / name;
    WriteBytes(path, Fixture(name));
    // The result only says whether the list was accepted. The records reach the caller through
    // whatever `read` captures, so a caller must check the result before it looks at its own
    // container.
    const DMLoadResult result = DMReadListFile(path, kCurrentVersion, minimumRecordSize, services, read);
    EXPECT_EQ(ReadBytes(path), Fixture(name));  // a list file is only ever read here
    return result;
}

// Writes a list file: the current version, the count and each record.
template <class Record>
Bytes WriteList(const std::vector<std::unique_ptr<Record>>& records) {
    CKXBuffer buffer(1024);
    // The count is cast because size_t can be eight bytes wide, while the list header holds a
    // four-byte count. The current version goes in front whatever version the records came from,
    // so the output is always compared with a file in the current layout.
    buffer << kCurrentVersion << static_cast<DWORD>(records.size());
    for (const auto& record : records)
        record->Write(buffer);
    return BufferBytes(buffer);
}

// Members are destroyed in reverse order, so `events` goes first, while the services and field
// lists its entries were built with still exist. Keep `events` last when adding members.
struct Events {
    RecordingServices services;
    ThreeFields eventFields{1};
    ThreeFields competitorFields{3};
    std::vector<std::unique_ptr<CDMEvent>> events;

    std::function<void(CDatablock&, DWORD)> Reader() {
        // The lambda captures `this`, so the Events object must stay in place for as long as the
        // returned reader is in use.
        return [this](CDatablock& block, DWORD version) {
            auto event = std::make_unique<CDMEvent>(&services, competitorFields, true);
            // The two field lists enter at different points: the competitor fields through the
            // constructor, the event fields with the read. The event joins the list only after
            // Read has returned, so a read that throws leaves no half-filled entry behind.
            event->Read(block, version, eventFields);
            events.push_back(std::move(event));
        };
    }
};

TEST(DMEventFile, EveryVersionReadsIntoTheCurrentRecord) {
    for (const char* name :
         {"Events_140.data", "Events_150.data", "Events_250.data", "Events_300.data", "Events_31_563.data"}) {
        SCOPED_TRACE(name);
        Events loaded;
        // A failed ASSERT leaves the whole test and not just this round, so the versions after the
        // failing one are not tried. The log text is attached because the reason for a refusal is
        // found there.
        ASSERT_EQ(LoadFixture(name, CDMEvent::kDiskMinimumSize, loaded.services, loaded.Reader()),
                  DMLoadResult::Loaded)
            << loaded.services.LogText();
        // The expected file shares the stem of the source: in "Events_140.data" the suffix starts
        // at index 10, and replacing its five characters gives "Events_140.expected".
        const std::string expected =
            std::string(name).replace(std::string(name).find(".data"), 5, ".expected");
        EXPECT_EQ(WriteList(loaded.events), Fixture(expected));
    }
}

TEST(DMEventFile, OldIdsCountFromOneWithTheEventBit) {
    // One row names a fixture, a record's position in it and the three ids that record must have
    // after reading. QRV_NO_ID stands for both a missing parent and a missing track.
    struct Case {
        const char* file;
        size_t index;
        DWORD id;
        DWORD parent;
        DWORD track;
    };
    // In the first 1.5.0 row the track id stays 2, and the parent made from it is 2 + 1 with the
    // top bit set, 0x80000003. Both 3.0 rows end up with the id 0x80000005, and the second is even
    // its own parent: reading a list neither drops nor renumbers duplicates.
    const Case cases[] = {
        {"Events_140.data", 0, 0x80000001, QRV_NO_ID, 2},   // below 1.5.0: no parent
        {"Events_150.data", 0, 0x80000002, 0x80000003, 2},  // no parent: it takes the track id
        {"Events_150.data", 1, 0x80000005, 0x80000001, 5},
        {"Events_150.data", 2, 0x80000007, QRV_NO_ID, QRV_NO_ID},
        {"Events_250.data", 0, 0x80000005, 0x80000002, 7},
        {"Events_300.data", 0, 0x80000005, QRV_NO_ID, 3},           // 3.0 ids are kept
        {"Events_300.data", 1, 0x80000005, 0x80000005, QRV_NO_ID},  // the missing bit is set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.index));
        Events loaded;
        ASSERT_EQ(LoadFixture(c.file, CDMEvent::kDiskMinimumSize, loaded.services, loaded.Reader()),
                  DMLoadResult::Loaded);
        // at() throws when a fixture holds fewer records than the table expects, so a short list
        // fails the test instead of reading past the end.
        const CDMEvent& event = *loaded.events.at(c.index);
        EXPECT_EQ(event.GetID(), c.id);
        EXPECT_EQ(event.GetParentEventID(), c.parent);
        EXPECT_EQ(event.GetTrackID(), c.track);
    }
    // Before 3.0 there is no description and no end date.
    Events loaded;
    ASSERT_EQ(LoadFixture("Events_250.data", CDMEvent::kDiskMinimumSize, loaded.services, loaded.Reader()),
              DMLoadResult::Loaded);
    const CDMEvent& group = *loaded.events[0];
    EXPECT_EQ(group.GetDescription(), "");
    // An older record has just one date, and reading copies it to the end date, so the event
    // starts and ends at the same time instead of having an unset end.
    EXPECT_EQ(group.GetEndDate(), group.GetStartDate());
    EXPECT_EQ(group.GetEventValue(), 0xABCDu);
    EXPECT_EQ(group.GetCompetitors().GetCount(), 2);
    // The event has three fields, so the values are filled up with empty strings after "one".
    EXPECT_EQ(group.GetAdditionalData(), (std::vector<std::string>{"one", "", ""}));
}

TEST(DMEventFile, DamagedFilesAreRefused) {
    const Bytes whole = Fixture("Events_300.data");
    // Each proper prefix of the file is tried, from zero bytes to one byte short of the whole, so
    // a cut can fall inside the header, a number, a text or a competitor. The complete file is
    // left out because it would load.
    for (size_t length = 0; length < whole.size(); ++length) {
        // New services for each length keep the log of an earlier refusal from satisfying the
        // check below.
        Events loaded;
        CDatablock block;
        Fill(block, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        ASSERT_EQ(DMReadListBlock(block, "Events.data", kCurrentVersion, CDMEvent::kDiskMinimumSize,
                                  loaded.services, loaded.Reader()),
                  DMLoadResult::Refused)
            << length;
        EXPECT_TRUE(loaded.services.Logged("Events.data refused")) << length;
    }
}

TEST(DMEvent, NewEventDefaults) {
    RecordingServices services;
    ThreeFields competitorFields(3);
    // The last argument decides whether the competitor list keeps a transponder map: true here,
    // false for `database` further down.
    CDMEvent event(&services, competitorFields, true);
    EXPECT_EQ(event.GetCreationTime(), 0xFFFFFFFFu);
    EXPECT_EQ(event.GetTrackID(), QRV_NO_ID);
    EXPECT_EQ(event.GetParentEventID(), QRV_NO_ID);
    EXPECT_EQ(event.GetFlags(), 0);
    EXPECT_EQ(event.GetStartDate(), event.GetEndDate());
    // An event counts as changed from the moment it is built, before any setter has run.
    EXPECT_EQ(event.GetChanged(), 1u);
    EXPECT_TRUE(event.GetCompetitors().KeepsTransponderMap());
    CDMEvent database(&services, competitorFields, false);
    EXPECT_FALSE(database.GetCompetitors().KeepsTransponderMap());
}

TEST(DMEvent, FieldChangesAndCompetitorMessagesMarkTheEventChanged) {
    Events loaded;
    ASSERT_EQ(LoadFixture("Events_31_563.data", CDMEvent::kDiskMinimumSize, loaded.services, loaded.Reader()),
              DMLoadResult::Loaded);
    CDMEvent& event = *loaded.events[0];

    // The steps run in this order on the same event, and the checks after the loop depend on it.
    // Adding "d" and then removing index 0 turns three values into the last two of them plus "d".
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"AddField", [&] { event.AddField("d"); }},
        {"RemoveField", [&] { event.RemoveField(0); }},
        {"AddCompetitorField", [&] { event.AddCompetitorField("new"); }},
        {"RemoveCompetitorField", [&] { event.RemoveCompetitorField(0); }},
        // A request the competitors refuse still marks the event.
        {"ProcessMessage",
         [&] {
             CMessage message(DataMessage::kCompetitorsRemove, 4, 0, 0);
             // The body is the event id, a count of one and the competitor id 999, which the event
             // does not have.
             message << event.GetID() << 1 << DWORD{999};
             message.Reset();
             DWORD id = 0;
             // ProcessMessage expects the event id to have been taken already, so the test reads
             // it first, and the event continues at the count. Without this read the id would be
             // taken for the count.
             message >> id;
             EXPECT_EQ(event.ProcessMessage(message), 0);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The flag is cleared before each step, so a mark left by the previous step cannot hide
        // one that sets nothing.
        event.SetChanged(0);
        change();
        EXPECT_EQ(event.GetChanged(), 1u);
    }
    EXPECT_EQ(event.GetAdditionalData(), (std::vector<std::string>{"b", "c", "d"}));
    // The competitor field was appended before index 0 was removed, so "new" must still be the
    // last value of each competitor.
    for (const CDMCompetitor* c : event.GetCompetitors().GetCompetitorsByID())
        EXPECT_EQ(c->GetAdditionalData().back(), "new");
}

TEST(DMEvent, CompetitorMessagesAreBroadcastForTheEvent) {
    Events loaded;
    ASSERT_EQ(LoadFixture("Events_31_563.data", CDMEvent::kDiskMinimumSize, loaded.services, loaded.Reader()),
              DMLoadResult::Loaded);
    CDMEvent& event = *loaded.events[0];
    CMessage message(DataMessage::kCompetitorsRemove, 4, 0, 0);
    // This time the competitor exists: 12 is one of the first event's competitors, so the removal
    // succeeds and is announced.
    message << event.GetID() << 1 << DWORD{12};
    message.Reset();
    DWORD id = 0;
    message >> id;
    event.ProcessMessage(message);
    ASSERT_EQ(loaded.services.broadcasts.size(), 1u);
    // The broadcast repeats the request, with the event id back in front although ProcessMessage
    // was called after it had been read: three four-byte words, twelve bytes in all.
    Bytes expected;
    Put(expected, 0x80000001, 4);
    Put(expected, 1, 4);
    Put(expected, 12, 4);
    EXPECT_EQ(loaded.services.broadcasts[0].code, DataMessage::kCompetitorsRemove);
    EXPECT_EQ(loaded.services.broadcasts[0].body, expected);

    // The get-all form of its competitors: the count and the message records.
    CKXBuffer buffer(512);
    event.CompetitorsToMessage(buffer);
    CKXBuffer records(512);
    // Both buffers are filled after the removal, so they describe the same single competitor that
    // is left.
    event.GetCompetitors().Write(records);
    EXPECT_EQ(BufferBytes(buffer), BufferBytes(records));
    EXPECT_EQ(event.GetCompetitors().GetCount(), 1);
}

// ---- custom field definitions ----

TEST(DMFieldFile, EveryVersionReadsIntoTheCurrentRecord) {
    for (const char* name : {"Fields_090.data", "Fields_30402.data", "Fields_30403.data"}) {
        SCOPED_TRACE(name);
        RecordingServices services;
        std::vector<std::unique_ptr<CDMField>> fields;
        ASSERT_EQ(LoadFixture(name, CDMField::kDiskMinimumSize, services,
                              [&](CDatablock& block, DWORD version) {
                                  // As the field list reads them: from the default description.
                                  auto field = std::make_unique<CDMField>(DMFieldDescription{});
                                  // Layouts that lack a value leave it as the default description
                                  // set it, which is why the field starts from one instead of from
                                  // values of the test's own.
                                  field->Read(block, version);
                                  fields.push_back(std::move(field));
                              }),
                  DMLoadResult::Loaded);
        const std::string expected =
            std::string(name).replace(std::string(name).find(".data"), 5, ".expected");
        EXPECT_EQ(WriteList(fields), Fixture(expected));
    }
}

TEST(DMField, DescriptionChoicesAndMessageForm) {
    DMFieldDescription description;
    description.name = "Units";
    description.key = "lgLabel_Units";
    description.presentationValue = 50;
    description.maximumLength = 20;
    description.choiceFlag = 1;
    // `extraValue` comes back as the column format, and `presentationValue` is written in the
    // place of the width, as the record below shows.
    description.extraValue = 3;
    CDMField field(description);
    field.ChoiceAdd("Km");
    // Choices are not checked for duplicates: adding the same text twice gives two entries, and
    // the record counts both.
    field.ChoiceAdd("Km");
    EXPECT_EQ(field.GetChoices(), (std::vector<std::string>{"Km", "Km"}));
    EXPECT_EQ(field.GetFlags(), 0);
    EXPECT_EQ(field.GetColumnFormat(), 3);

    Bytes record;
    Put(record, 0, 4);
    PutText(record, "Units");
    PutText(record, "lgLabel_Units");
    Put(record, 50, 4);
    Put(record, 20, 1);
    Put(record, 1, 1);
    Put(record, 3, 4);
    // This is the flag byte after the column setting. The description does not set it, so it is
    // zero, in line with GetFlags above.
    Put(record, 0, 1);
    Put(record, 2, 4);
    PutText(record, "Km");
    PutText(record, "Km");
    CKXBuffer file(128);
    field.Write(file);
    EXPECT_EQ(BufferBytes(file), record);
    // The message form is the file record without its reserved word.
    CKXBuffer message(128);
    field.FieldsToMessage(message);
    EXPECT_EQ(BufferBytes(message), Bytes(record.begin() + 4, record.end()));
}

TEST(DMFieldList, FitsValuesToTheFieldCount) {
    CDMFieldList list(3, nullptr);
    list.FieldAdd("A", "a", 90, 30, 0);
    list.FieldAdd("B", "b", 90, 30, 0);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetField(1)->GetName(), "B");
    // An index equal to the count gives a null pointer, so callers that run past the last field
    // have to check for it.
    EXPECT_EQ(list.GetField(2), nullptr);
    std::vector<std::string> shorter{"x"};
    // Values are fitted in place to the two fields: a missing value is added as an empty string at
    // the end, and surplus ones are dropped from the end, so the values that remain keep their
    // positions.
    list.CheckFields(shorter);
    EXPECT_EQ(shorter, (std::vector<std::string>{"x", ""}));
    std::vector<std::string> longer{"x", "y", "z"};
    list.CheckFields(longer);
    EXPECT_EQ(longer, (std::vector<std::string>{"x", "y"}));
}

// ---- championships and transponder translations ----

TEST(DMChampionship, FileOfAnyVersionAndItsRecord) {
    RecordingServices services;
    std::vector<std::unique_ptr<CDMChampionship>> championships;
    ASSERT_EQ(LoadFixture("Championships.data", CDMChampionship::kDiskMinimumSize, services,
                          [&](CDatablock& block, DWORD version) {
                              auto championship = std::make_unique<CDMChampionship>();
                              championship->Read(block, version);
                              championships.push_back(std::move(championship));
                          }),
              DMLoadResult::Loaded);
    EXPECT_EQ(WriteList(championships), Fixture("Championships.expected"));

    const CDMChampionship& first = *championships[0];
    EXPECT_EQ(first.GetID(), 7u);
    EXPECT_EQ(first.GetSpareByte(), 2);
    EXPECT_EQ(first.GetText(), "D");
    EXPECT_EQ(first.GetSecondText(), "E");
    EXPECT_EQ(first.GetThirdText(), "");
    // The file keeps the flag byte second; the message form has the definition first.
    const Bytes file = {7, 0, 0, 0, 2, 1, 0, 0, 0, 'D', 1, 0, 0, 0, 'E', 0, 0, 0, 0};
    const Bytes message = {7, 0, 0, 0, 1, 0, 0, 0, 'D', 2, 1, 0, 0, 0, 'E', 0, 0, 0, 0};
    CKXBuffer written(64);
    first.Write(written);
    EXPECT_EQ(BufferBytes(written), file);
    CKXBuffer sent(64);
    first.ChampionshipToMessage(sent);
    EXPECT_EQ(BufferBytes(sent), message);
}

TEST(DMTxTranslation, FileOfAnyVersionAndItsRecord) {
    RecordingServices services;
    std::vector<std::unique_ptr<CDMTxTranslation>> translations;
    ASSERT_EQ(LoadFixture("TxTranslations.data", CDMTxTranslation::kDiskMinimumSize, services,
                          [&](CDatablock& block, DWORD version) {
                              auto translation = std::make_unique<CDMTxTranslation>();
                              translation->Read(block, version);
                              translations.push_back(std::move(translation));
                          }),
              DMLoadResult::Loaded);
    EXPECT_EQ(WriteList(translations), Fixture("TxTranslations.expected"));
    EXPECT_EQ(translations[0]->GetTransponder(), 1234567u);
    EXPECT_EQ(translations[0]->GetShortNumber(), "12");
    CKXBuffer written(64);
    translations[0]->Write(written);
    // 1234567 is 0x0012D687, stored with the lowest byte first, and the short number follows as a
    // length of 2 and its two characters.
    EXPECT_EQ(BufferBytes(written), (Bytes{0x87, 0xD6, 0x12, 0x00, 2, 0, 0, 0, '1', '2'}));
}

TEST(DMChampionship, CutFilesAreRefused) {
    // The two record types share one loop, so each row brings its own minimum record size and a
    // reader that throws its record away. Only the result of the load matters here.
    struct Case {
        const char* name;
        DWORD minimumSize;
        std::function<void(CDatablock&, DWORD)> read;
    };
    const Case cases[] = {
        {"Championships.data", CDMChampionship::kDiskMinimumSize,
         [](CDatablock& block, DWORD version) { CDMChampionship().Read(block, version); }},
        {"TxTranslations.data", CDMTxTranslation::kDiskMinimumSize,
         [](CDatablock& block, DWORD version) { CDMTxTranslation().Read(block, version); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = Fixture(c.name);
        // As with the events, the lengths run from an empty block to one byte short of the file,
        // and none of them may pass as a shorter but valid list.
        for (size_t length = 0; length < whole.size(); ++length) {
            RecordingServices services;
            CDatablock block;
            Fill(block, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            EXPECT_EQ(DMReadListBlock(block, c.name, kCurrentVersion, c.minimumSize, services, c.read),
                      DMLoadResult::Refused)
                << length;
        }
    }
}

}  // namespace dmevent_test
