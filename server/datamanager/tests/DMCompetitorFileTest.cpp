// Stored competitors in files: the record of every version, the editing operations of a record,
// the penalties of older run files and the old competitor database.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/QRVException.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMCompetitorOlderFiles.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace dmcompetitor_file_test {

// The fixtures' custom field lists have three fields.
class ThreeFields : public CDMFieldList {
public:
    // The order of the FieldAdd calls fixes the index of a competitor's custom values: index 0 is
    // Club, 1 is Sponsor, 2 is Make. The fixtures hold values for this order, so a change here
    // shifts what the tests expect. The 3 handed to the base class is no upper limit, as
    // CustomFieldValues adds a fourth and a fifth field to the same list.
    ThreeFields() : CDMFieldList(3, nullptr) {
        FieldAdd("Club", "lgHeader_Club", 90, 30, 0);
        FieldAdd("Sponsor", "lgHeader_Sponsor", 90, 30, 0);
        FieldAdd("Make", "lgHeader_Make", 90, 30, 0);
    }
};

// Comparing the written bytes with a stored file also covers fields that no getter in these tests
// looks at.
Bytes ContainerBytes(const CDMCompetitorContainer& container) {
    CKXBuffer buffer(512);
    container.Write(buffer);
    return BufferBytes(buffer);
}

// Expects a call to throw the system's exception.
template <class Call>
void ExpectThrows(Call&& call) {
    // An exception of another type is not caught here and fails the calling test through the
    // framework instead.
    try {
        call();
        // Reached only when the call returns normally. The failure is not fatal, so a loop around
        // this helper goes on with its next length or count.
        ADD_FAILURE() << "no exception";
    } catch (CQRVException* exception) {
        // The exception arrives as a raw pointer, so the handler has to take ownership of it; the
        // loops below catch one per cut length.
        CQRVExceptionPtr owned(exception);
    }
}

const char* const kRecordFixtures[] = {"pre20",  "21_391", "21_392", "220",
                                       "31_452", "31_453", "31_538", "31_539"};

TEST(DMCompetitorFile, EveryRecordVersionReadsIntoTheCurrentRecord) {
    for (const char* tag : kRecordFixtures) {
        SCOPED_TRACE(tag);
        const std::string name = std::string("Competitors_") + tag;
        CKXBuffer buffer(512);
        Fill(buffer, Fixture(name + ".records"));
        DWORD version = 0;
        // The version is the first DWORD of the file and is taken off by the caller, because Read
        // expects it as an argument and starts at the record count.
        buffer >> version;
        ThreeFields fields;
        CDMCompetitorContainer container(nullptr, fields, true);
        container.Read(buffer, version);
        // A version branch that reads a field too few would leave bytes behind, even if the
        // competitors looked right.
        EXPECT_EQ(buffer.GetBytesLeft(), 0u);
        // Whatever version came in, the container writes the current layout, so this checks the
        // whole conversion and not just the parsing.
        EXPECT_EQ(ContainerBytes(container), Fixture(name + ".expected"));
    }
}

TEST(DMCompetitorFile, OlderRecordsFieldByField) {
    ThreeFields fields;
    {
        SCOPED_TRACE("before 2.0.0");
        CKXBuffer buffer(512);
        Fill(buffer, Fixture("Competitors_pre20.records"));
        DWORD version = 0;
        buffer >> version;
        CDMCompetitorContainer container(nullptr, fields, true);
        container.Read(buffer, version);
        const CDMCompetitor* a = container.FindCompetitor(5);
        // ASSERT rather than EXPECT, because the pointer is dereferenced right below; a missing
        // record ends the test instead of crashing it.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetCarRegistration(), "C42");
        EXPECT_EQ(a->GetDriverRegistration(), "D42");
        EXPECT_EQ(a->GetFlags(), 0);
        EXPECT_EQ(a->GetNumber(), "7");
        EXPECT_EQ(a->GetClass(), "Senior");
        EXPECT_EQ(a->GetAdditionalData(), (std::vector<std::string>{"Club A", "Sponsor X", "extra1"}));
        EXPECT_EQ(a->GetCombinedName(), "");  // reading never builds it
        const CDMCompetitor* b = container.FindCompetitor(9);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetCarRegistration(), "C-1");
        EXPECT_EQ(b->GetLastName(), kClassCompetitorName);
        EXPECT_EQ(b->GetFlags(), kCompetitorHidden);
        // The next free ID is the highest one read plus one: the records have 5 and 9, which gives
        // 10.
        EXPECT_EQ(container.GetNextID(), 10u);
    }
    for (const char* tag : {"21_391", "21_392"}) {
        SCOPED_TRACE(tag);
        CKXBuffer buffer(512);
        Fill(buffer, Fixture(std::string("Competitors_") + tag + ".records"));
        DWORD version = 0;
        buffer >> version;
        CDMCompetitorContainer container(nullptr, fields, true);
        container.Read(buffer, version);
        // Two drivers: the second one's id half, names and points; its values ahead of the first's.
        const CDMCompetitor* car = container.FindCompetitor(0x10003);
        // The ID is made of two 16-bit halves, 0x0001 above and 0x0003 below.
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetFirstName(), "Bob");
        EXPECT_EQ(car->GetDriverRegistration(), "DR-2");
        // The version packs major, minor and build: 0x02010187 is 2, 1 and 0x0187 = 391, the first
        // tag of this loop. The two builds lead to different points for the same car. Both numbers
        // are exact in binary, so the plain comparison of doubles holds.
        EXPECT_EQ(car->GetBasePoints(), version == 0x02010187 ? 17.0 : 12.5);
        EXPECT_EQ(car->GetAdditionalData(), (std::vector<std::string>{"d2a", "d2b", "d1a"}));
        EXPECT_EQ(car->GetStatus(), kCompetitorDns);      // old 2
        // Zero is an ordinary ID here and can be looked up like another; it does not stand for
        // "not found", which is a null pointer.
        ASSERT_NE(container.FindCompetitor(0), nullptr);  // no driver: the id stays 0
        EXPECT_EQ(container.FindCompetitor(0)->GetStatus(), kCompetitorPastChampion);  // old 15
        ASSERT_NE(container.FindCompetitor(7), nullptr);
        EXPECT_EQ(container.FindCompetitor(7)->GetLastName(), kClassCompetitorName);
    }
}

TEST(DMCompetitorFile, CurrentRecordKeepsEveryValueAndTheDriverOfEachTransponder) {
    ThreeFields fields;
    CKXBuffer buffer(512);
    Fill(buffer, Fixture("Competitors_31_539.records"));
    DWORD version = 0;
    buffer >> version;
    CDMCompetitorContainer container(nullptr, fields, true);
    container.Read(buffer, version);
    const CDMCompetitor* a = container.FindCompetitor(12);
    ASSERT_NE(a, nullptr);
    // The list keeps file order and repeats: 100 occurs twice in this one record, and that does
    // not get the record refused although the container keeps a transponder map. 0xFFFFFFFF is
    // kept as a value like the others.
    EXPECT_EQ(a->GetTransponders(), (std::vector<DWORD>{100, 200, 100, 0xFFFFFFFF}));
    // Names are stored by transponder value, not by position in the list, so both entries of 100
    // share one name.
    EXPECT_EQ(a->GetDriverName(100), "Carl");  // the later name of a value replaces the earlier
    EXPECT_EQ(a->GetDriverName(200), "");
    EXPECT_EQ(a->GetDriverName(0xFFFFFFFF), "Dora");
    // The corrections and the grid source values are signed, and the fixture uses negative numbers
    // to show that the sign survives the reading.
    EXPECT_EQ(a->GetTotalTimeCorrection(), -2500000);
    EXPECT_EQ(a->GetLapsCorrection(), -1);
    EXPECT_EQ(a->GetBestLapTimeCorrection(), 125000);
    EXPECT_EQ(a->GetPointsCorrection(), -1.5);
    EXPECT_EQ(a->GetPositionCorrection(), 3);
    EXPECT_EQ(a->GetMinimumLapTime(), 41000000);
    EXPECT_EQ(a->GetGridSourceLaps(), -2);
    EXPECT_EQ(a->GetGridSourceTotalTime(), -7000000);
    // The empty third value stays in the list. Dropping it would change the count and no longer
    // match the three fields.
    EXPECT_EQ(a->GetAdditionalData(), (std::vector<std::string>{"x", "y", ""}));
    const CDMCompetitor* b = container.FindCompetitor(3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetStartPosition(), 0xFFFF);  // only an added record has one assigned
    EXPECT_EQ(b->GetAdditionalData(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(DMCompetitorFile, DamagedRecordsAreRefusedAndLeaveTheContainerAsItWas) {
    ThreeFields fields;
    for (const char* tag : kRecordFixtures) {
        SCOPED_TRACE(tag);
        const Bytes whole = Fixture(std::string("Competitors_") + tag + ".records");
        // Every cut inside the records, and a count that claims more than the bytes hold.
        for (size_t length = 4; length < whole.size(); ++length) {
            CKXBuffer buffer(512);
            Fill(buffer, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            DWORD version = 0;
            // The lengths start at 4 so that the version itself can still be read; the cut is then
            // met inside Read, where the exception is expected.
            buffer >> version;
            CDMCompetitorContainer container(nullptr, fields, true);
            ExpectThrows([&] { container.Read(buffer, version); });
            // Records that came whole before the cut must not be entered either. Read therefore
            // has to finish parsing before it changes the container, and the next ID stays at the
            // 0 of an empty one.
            EXPECT_EQ(container.GetCount(), 0) << length;
            EXPECT_EQ(container.GetNextID(), 0u) << length;
        }
        // The record count follows the version, low byte first. The top byte is cast before the
        // shift because a byte of 0x80 or more, promoted to int, would not fit after a shift by
        // 24.
        const std::uint32_t held =
            whole[4] | whole[5] << 8 | whole[6] << 16 | static_cast<std::uint32_t>(whole[7]) << 24;
        // The largest positive 32-bit count, one that turns negative when taken as signed, and one
        // record more than the file has. The last passes a rough size check most easily and fails
        // only after the real records have been read.
        for (std::uint32_t count : {0x7FFFFFFFu, 0x80000000u, held + 1}) {
            Bytes hostile = whole;
            // The count goes back in the same byte order: 0x80000000 becomes 00 00 00 80.
            hostile[4] = static_cast<std::uint8_t>(count);
            hostile[5] = static_cast<std::uint8_t>(count >> 8);
            hostile[6] = static_cast<std::uint8_t>(count >> 16);
            hostile[7] = static_cast<std::uint8_t>(count >> 24);
            CKXBuffer buffer(512);
            Fill(buffer, hostile);
            DWORD version = 0;
            buffer >> version;
            CDMCompetitorContainer container(nullptr, fields, true);
            ExpectThrows([&] { container.Read(buffer, version); });
            EXPECT_EQ(container.GetCount(), 0) << count;
        }
    }
}

TEST(DMCompetitorFile, RecordsRefusedByTheTransponderMapAreDropped) {
    // Two records of the current layout that carry the same single transponder: the second is
    // refused in an event or run, kept in the competitor database.
    Bytes form;
    // The form starts with the record count and has no version in front, so the version is handed
    // to Read directly below.
    Put(form, 2, 4);
    // The higher ID comes first in the file, so a container that favoured the lowest ID would keep
    // the wrong record and fail.
    for (DWORD id : {4u, 2u}) {
        Put(form, id, 4);
        PutText(form, "R" + std::to_string(id));
        PutText(form, "");
        // One transponder follows, and it is 777 in both records; this is the clash the test
        // needs.
        Put(form, 1, 4);
        Put(form, 777, 4);
        PutText(form, "");
        Put(form, 0, 4);
        Put(form, 0, 1);
        PutText(form, "");
        PutText(form, "");
        Put(form, 0, 2 + 1);
        PutText(form, "");
        PutText(form, "");
        PutText(form, "");
        // The numbers at the end of the record are zero, so they are put as one run: the widths
        // add up to 60 bytes. They must match the current layout exactly, or the second record
        // would start at the wrong place.
        Put(form, 0, 8 + 8 + 4 + 8 + 8 + 4 + 8 + 4 + 8);
    }
    ThreeFields fields;
    for (bool keepsMap : {true, false}) {
        SCOPED_TRACE(keepsMap ? "event" : "database");
        CKXBuffer buffer(512);
        Fill(buffer, form);
        // The last argument decides whether the container keeps a transponder map and so refuses a
        // transponder that another competitor already has.
        CDMCompetitorContainer container(nullptr, fields, keepsMap);
        // 0x0301021B is major 3, minor 1 and build 0x021B = 539, the newest of the record
        // fixtures. A refused record is left out without an exception, unlike damaged data.
        container.Read(buffer, 0x0301021B);
        EXPECT_EQ(container.GetCount(), keepsMap ? 1 : 2);
        EXPECT_NE(container.FindCompetitor(4), nullptr);  // file order decides who keeps it
        // Both cases give 5, since the highest ID, 4, belongs to the record that is kept either
        // way.
        EXPECT_EQ(container.GetNextID(), 5u);
    }
}

// A registered competitor with a value in every field.
std::unique_ptr<CDMCompetitor> FullCompetitor(DWORD id) {
    // The values are set on a CModifyCompetitor and carried over in a message, the same path an
    // edit takes, which also builds the combined name "Ada Ray" that plain reading leaves empty.
    CModifyCompetitor source;
    source.SetID(id);
    source.SetCarRegistration("CAR");
    source.SetDriverRegistration("DRV");
    source.SetComment("comment");
    source.SetTransponder(0, 0xE0000011);
    source.SetTransponder(1, 22);
    source.SetDriverName(0xE0000011, "Eve");
    // Setting index 2 makes the list three long, with empty values at 0 and 1.
    source.SetAddData(2, "v3");
    source.SetFlags(0x06);
    source.SetNumber("9");
    source.SetClass("Senior");
    source.SetStartPosition(4);
    source.SetStatus(kCompetitorDnfYes);
    source.SetFirstName("Ada");
    source.SetLastName("Ray");
    source.SetPoints(12);
    source.SetTotalTimeCorrection(1);
    source.SetBestLapTimeCorrection(2);
    source.SetLapsCorrection(3);
    source.SetPointsCorrection(4);
    source.SetPositionCorrection(5);
    source.SetMinimumLapTime(6);
    source.SetGridSourceLaps(7);
    source.SetGridSourceTotalTime(8);
    CKXBuffer buffer(256);
    source.CompetitorToMessage(buffer);
    // Back to the start, so that what was just written can be read.
    buffer.Reset();
    DWORD read = 0;
    // The ID leads the message and has to be taken off first: the constructor needs it, and
    // MessageToCompetitor continues behind it.
    buffer >> read;
    auto competitor = std::make_unique<CDMCompetitor>(read);
    competitor->MessageToCompetitor(buffer);
    // Set on the finished object, as the source of the message was given no passing count.
    competitor->SetPassingCount(11);
    return competitor;
}

TEST(DMCompetitor, NewRecordIsHiddenAndBlank) {
    CDMCompetitor competitor(17);
    EXPECT_EQ(competitor.GetID(), 17u);
    EXPECT_EQ(competitor.GetFlags(), kCompetitorHidden);
    EXPECT_TRUE(competitor.GetCarRegistration().empty());
    EXPECT_EQ(competitor.GetTransponderCount(), 0);
    EXPECT_EQ(competitor.GetPassingCount(), 0);
}

TEST(DMCompetitor, MakeUnrelatedKeepsOnlyIdentityTranspondersPenaltyOffsetsAndPassings) {
    std::unique_ptr<CDMCompetitor> c = FullCompetitor(3);
    c->MakeUnrelated();
    EXPECT_EQ(c->GetID(), 3u);
    // The fixture has 0x06; bit 0 is added and the two other bits stay, giving 0x07.
    EXPECT_EQ(c->GetFlags(), 0x07);
    EXPECT_EQ(c->GetCarRegistration(), "");
    EXPECT_EQ(c->GetDriverRegistration(), "");
    EXPECT_EQ(c->GetComment(), "");
    EXPECT_EQ(c->GetNumber(), "");
    EXPECT_EQ(c->GetClass(), "");
    EXPECT_EQ(c->GetFirstName(), "");
    EXPECT_EQ(c->GetLastName(), "");
    // The combined name is not rebuilt when the first and last names are cleared, so it still
    // shows the former ones.
    EXPECT_EQ(c->GetCombinedName(), "Ada Ray");
    // The values are blanked but their number stays, so the list still fits the custom fields.
    EXPECT_EQ(c->GetAdditionalData(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(c->GetStartPosition(), 0);
    EXPECT_EQ(c->GetStatus(), 0);
    EXPECT_EQ(c->GetBasePoints(), 0);
    EXPECT_EQ(c->GetTotalTimeCorrection(), 0);
    EXPECT_EQ(c->GetBestLapTimeCorrection(), 0);
    EXPECT_EQ(c->GetLapsCorrection(), 0);
    EXPECT_EQ(c->GetPointsCorrection(), 0);
    EXPECT_EQ(c->GetMinimumLapTime(), 0);
    EXPECT_EQ(c->GetTransponders(), (std::vector<DWORD>{0xE0000011, 22}));
    EXPECT_EQ(c->GetDriverName(0xE0000011), "Eve");
    // The one correction that survives; time, best lap, laps and points corrections are reset
    // above.
    EXPECT_EQ(c->GetPositionCorrection(), 5);
    EXPECT_EQ(c->GetGridSourceLaps(), 7);
    EXPECT_EQ(c->GetGridSourceTotalTime(), 8);
    EXPECT_EQ(c->GetPassingCount(), 11);
}

TEST(DMCompetitor, AssignmentLeavesMinimumLapTimeAndCombinedName) {
    std::unique_ptr<CDMCompetitor> source = FullCompetitor(3);
    CModifyCompetitor before;
    // The target needs a minimum lap time and a combined name of its own, different from those of
    // the source, or the test could not tell "kept" from "copied".
    before.SetLastName("Old");
    before.SetMinimumLapTime(99);
    CKXBuffer buffer(256);
    before.CompetitorToMessage(buffer);
    buffer.Reset();
    DWORD id = 0;
    // Read just to move past it; the target keeps the 8 of its constructor until the assignment
    // replaces it with 3.
    buffer >> id;
    CDMCompetitor target(8);
    target.MessageToCompetitor(buffer);
    target = *source;
    EXPECT_EQ(target.GetID(), 3u);
    EXPECT_EQ(target.GetMinimumLapTime(), 99);
    // The last name is now the source's, while the combined name remains the one built from the
    // earlier message.
    EXPECT_EQ(target.GetCombinedName(), "Old");
    EXPECT_EQ(target.GetPassingCount(), 11);
    // Every stored field but the minimum lap time (8 bytes, 20 from the end) is the source's.
    CKXBuffer a(256);
    source->Write(a);
    const Bytes expected = BufferBytes(a);
    CKXBuffer b(256);
    target.Write(b);
    const Bytes written = BufferBytes(b);
    // The ranges below use one offset for both buffers, so equal sizes are a precondition. They
    // are equal although the combined names differ in length, since that name is not part of the
    // stored record.
    ASSERT_EQ(written.size(), expected.size());
    // The minimum lap time takes 8 of the last 20 bytes and 12 follow it, matching the final
    // widths 8 + 4 + 8 of the hand-built record above. A field added at the end of the layout
    // moves this offset.
    const size_t lap = written.size() - 20;
    EXPECT_EQ(Bytes(written.begin(), written.begin() + lap), Bytes(expected.begin(), expected.begin() + lap));
    EXPECT_EQ(Bytes(written.begin() + lap + 8, written.end()),
              Bytes(expected.begin() + lap + 8, expected.end()));
}

TEST(DMCompetitor, CopyFromTakesTheIdentityAndOnRequestTheTransponders) {
    std::unique_ptr<CDMCompetitor> source = FullCompetitor(3);
    for (bool withTransponders : {false, true}) {
        SCOPED_TRACE(withTransponders);
        CDMCompetitor target(40);
        // A transponder of its own shows the difference: without the request 555 stays, with it
        // the source's list replaces 555 instead of being appended.
        target.AddTransponder(555);
        target.CopyFrom(*source, withTransponders);
        EXPECT_EQ(target.GetID(), 40u);
        // The source has flags 0x06, but the target keeps those of a new record; comment, status,
        // points and passings are not taken over either.
        EXPECT_EQ(target.GetFlags(), kCompetitorHidden);
        EXPECT_EQ(target.GetCarRegistration(), "CAR");
        EXPECT_EQ(target.GetDriverRegistration(), "DRV");
        EXPECT_EQ(target.GetNumber(), "9");
        EXPECT_EQ(target.GetClass(), "Senior");
        EXPECT_EQ(target.GetCombinedName(), "Ada Ray");
        EXPECT_EQ(target.GetAdditionalData(), source->GetAdditionalData());
        EXPECT_EQ(target.GetComment(), "");
        EXPECT_EQ(target.GetStatus(), 0);
        EXPECT_EQ(target.GetBasePoints(), 0);
        EXPECT_EQ(target.GetPassingCount(), 0);
        if (withTransponders) {
            EXPECT_EQ(target.GetTransponders(), (std::vector<DWORD>{0xE0000011, 22}));
            EXPECT_EQ(target.GetDriverName(0xE0000011), "Eve");
        } else {
            EXPECT_EQ(target.GetTransponders(), (std::vector<DWORD>{555}));
        }
    }
}

TEST(DMCompetitor, CustomFieldValues) {
    ThreeFields fields;
    CDMCompetitor c(1);
    // A new competitor has no custom values; CheckFields fills the list with empty ones up to the
    // number of fields.
    c.CheckFields(fields);
    EXPECT_EQ(c.GetAdditionalCount(), 3);
    // Adding appends, giving three empty values and "new"; removing index 0 then moves the rest
    // down by one, which leaves the three values expected below.
    c.AddField("new");
    c.RemoveField(0);
    c.RemoveField(99);  // past the end: nothing
    EXPECT_EQ(c.GetAdditionalData(), (std::vector<std::string>{"", "", "new"}));
    fields.FieldAdd("Fourth", "k", 90, 30, 0);
    fields.FieldAdd("Fifth", "k", 90, 30, 0);
    // The list has grown to five fields, so two more values are added to the three present.
    c.CheckFields(fields);
    EXPECT_EQ(c.GetAdditionalCount(), 5);
}

// ---- penalties of older run files ----

TEST(Penalty, ValuesOfEveryVersion) {
    struct Case {
        const char* name;
        DWORD version;
        BYTE kind;
        std::uint64_t stored;  // 4 bytes below 2.1.0, else 8
        INT64 value;
    };
    // Below 2.1.0 a time is a signed 32-bit count of 100 us, so 25 gives 2500 and 0xFFFFFFFF,
    // which is -1, gives -100. The product stays in 32 bits: 0x7FFFFFFF * 100 is 50 * 2^32 - 100,
    // and -100 is left. Laps and other kinds are neither scaled nor signed. 0x0200FFFF is the last
    // version number before the 8-byte form begins.
    const Case cases[] = {
        {"total time in 100 us", 0x02000000, kPenaltyTotalTime, 25, 2500},
        {"negative lap time", 0x02000000, kPenaltyLapTime, 0xFFFFFFFF, -100},
        {"product wraps in 32 bits", 0x02000000, kPenaltyTotalTime, 0x7FFFFFFF, -100},
        {"laps taken unsigned", 0x02000000, kPenaltyLaps, 0xFFFFFFFF, 0xFFFFFFFFLL},
        {"other kind taken unsigned", 0x0200FFFF, 7, 25, 25},
        {"2.1.0 stores the time", 0x02010000, kPenaltyTotalTime, 0xFFFFFFFFFFFFFF9CULL, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record;
        // The values around the 42 are markers: had the reader picked a neighbouring DWORD as the
        // competitor ID, it would show up as 0xAAAA or 0xBBBB.
        Put(record, 0xAAAA, 4);
        Put(record, 42, 4);
        Put(record, 0xBBBB, 4);
        Put(record, c.kind, 1);
        Put(record, c.stored, c.version >= 0x02010000 ? 8 : 4);
        PutText(record, "jump start");
        CKXBuffer buffer(64);
        Fill(buffer, record);
        CPenalty penalty;
        penalty.Read(buffer, c.version);
        EXPECT_EQ(buffer.GetBytesLeft(), 0u);
        EXPECT_EQ(penalty.GetCompetitorID(), 42u);
        EXPECT_EQ(penalty.GetKind(), c.kind);
        EXPECT_EQ(penalty.GetValue(), c.value);
        EXPECT_EQ(penalty.GetText(), "jump start");
        // Every shorter record is refused.
        for (size_t length = 0; length < record.size(); ++length) {
            CKXBuffer cut(64);
            // The cuts start at length 0 here, as the record carries no version that must be
            // readable first.
            Fill(cut, Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length)));
            CPenalty broken;
            ExpectThrows([&] { broken.Read(cut, c.version); });
        }
    }
}

// ---- the old competitor database ----

TEST(CompetitorDatabase, OldFilesOfEveryVersion) {
    for (const char* name : {"CompetitorSetup_150", "CompetitorSetup_21_400", "CompetitorSetup_21_401"}) {
        SCOPED_TRACE(name);
        CKXBuffer buffer(512);
        Fill(buffer, Fixture(std::string(name) + ".dat"));
        DWORD version = 0;
        buffer >> version;
        ThreeFields fields;
        // False means no transponder map, so competitors that share a transponder can all stay in
        // the database.
        CDMCompetitorContainer database(nullptr, fields, false);
        LoadCompetitorDatabase_pre30(database, buffer, version);
        EXPECT_EQ(buffer.GetBytesLeft(), 0u);
        // The expected file is in the current record layout, so the old cars and drivers are
        // compared after their conversion into competitors.
        EXPECT_EQ(ContainerBytes(database), Fixture(std::string(name) + ".expected"));
    }
}

TEST(CompetitorDatabase, DriversOfACarAndTheFirstOfARegistration) {
    CKXBuffer buffer(512);
    Fill(buffer, Fixture("CompetitorSetup_21_401.dat"));
    DWORD version = 0;
    buffer >> version;
    ThreeFields fields;
    CDMCompetitorContainer database(nullptr, fields, false);
    LoadCompetitorDatabase_pre30(database, buffer, version);
    // Three entries and a next ID of 3 mean the IDs 0, 1 and 2, which is why the lookups below go
    // without null checks. ASSERT stops the test before them if the count is wrong.
    ASSERT_EQ(database.GetCount(), 3);
    const CDMCompetitor* car = database.FindCompetitor(0);
    EXPECT_EQ(car->GetDriverRegistration(), "R2");
    EXPECT_EQ(car->GetFirstName(), "Bob");
    EXPECT_EQ(car->GetBasePoints(), 20.75);
    // The car's own value, then the drivers' in the car's order (the duplicate R1 was dropped).
    EXPECT_EQ(car->GetAdditionalData(), (std::vector<std::string>{"c1", "a1", "b1"}));
    EXPECT_EQ(database.FindCompetitor(1)->GetLastName(), kClassCompetitorName);
    EXPECT_EQ(database.FindCompetitor(1)->GetFirstName(), "");
    EXPECT_EQ(database.GetNextID(), 3u);
}

TEST(CompetitorDatabase, LaterOldVersionsHoldNoCompetitors) {
    CKXBuffer buffer(512);
    Fill(buffer, Fixture("CompetitorSetup_230.dat"));
    DWORD version = 0;
    buffer >> version;
    ThreeFields fields;
    CDMCompetitorContainer database(nullptr, fields, false);
    // Such a version is accepted without an exception and adds nothing. The bytes left in the
    // buffer are deliberately not compared here, unlike in the test of the older files.
    LoadCompetitorDatabase_pre30(database, buffer, version);
    EXPECT_EQ(database.GetCount(), 0);
}

TEST(CompetitorDatabase, DamagedFilesEnterNothing) {
    ThreeFields fields;
    for (const char* name :
         {"CompetitorSetup_150.dat", "CompetitorSetup_21_400.dat", "CompetitorSetup_21_401.dat"}) {
        SCOPED_TRACE(name);
        const Bytes whole = Fixture(name);
        for (size_t length = 4; length < whole.size(); ++length) {
            CKXBuffer buffer(512);
            Fill(buffer, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            DWORD version = 0;
            buffer >> version;
            CDMCompetitorContainer database(nullptr, fields, false);
            // Even a file that lacks just its last byte must throw, so the loader has to read
            // through to the end before it enters the first competitor.
            ExpectThrows([&] { LoadCompetitorDatabase_pre30(database, buffer, version); });
            EXPECT_EQ(database.GetCount(), 0) << length;
            EXPECT_EQ(database.GetNextID(), 0u) << length;
        }
    }
}

}  // namespace dmcompetitor_file_test
