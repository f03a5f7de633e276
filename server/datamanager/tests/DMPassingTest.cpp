/*
 * Checks how CDMPassing reads, writes and converts its records, and how it derives its calculated
 * bits. Fixture bytes go into a CKXBuffer, and each read moves the buffer's offset on by one
 * record, so successive reads walk through a file. Older layouts have readers of their own, while
 * Write() produces the current 47-byte layout, which lets a converted record be compared byte by
 * byte with an expected file. The tests of the bits build their records in memory instead and
 * follow the state from the passing bits to the calculated bits and, for flags, back again.
 */
#include "server/datamanager/DMPassing.h"

#include <gtest/gtest.h>

#include "kernel/QRVException.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace dmpassing_test {

// A current record built field by field: kind, strength, noise and passing bits as given.
CDMPassing MakePassing(BYTE kind, WORD strength, BYTE noise, BYTE bits) {
    // The fields must be put in stored order, because Read() takes the bytes in sequence: 4 + 1 +
    // 38 + 2 + 1 + 1 = 47, one whole record. The bits go in before the noise, the reverse of the
    // parameter order.
    Bytes record;
    Put(record, 9, 4);  // passing id
    Put(record, kind, 1);
    Put(record, 0, 4 + 4 + 4 + 8 + 8 + 8 + 2);  // number, decoder, transponder, three times, hits
    Put(record, strength, 2);
    Put(record, bits, 1);
    Put(record, noise, 1);
    CKXBuffer buffer(64);
    Fill(buffer, record);
    CDMPassing passing(0);
    passing.Read(buffer);
    return passing;
}

TEST(DMPassing, CurrentRecordFieldByField) {
    const Bytes file = Fixture("Passings_302.data");
    // Four version bytes and three records of 47 make 145. A shorter fixture ends the test here,
    // before the iterator arithmetic further down could run past its end.
    ASSERT_GE(file.size(), 4u + 3 * 47);
    CKXBuffer buffer(256);
    Fill(buffer, file);
    DWORD version = 0;
    buffer >> version;
    EXPECT_EQ(version, 0x03000002u);

    // The 77 differs from the stored id 0, so the id check below shows that Read() replaces the
    // constructor's value.
    CDMPassing first(77);
    first.Read(buffer);
    EXPECT_EQ(buffer.GetOffset(), 4u + 47);
    EXPECT_EQ(first.GetPassingID(), 0u);
    EXPECT_EQ(first.GetKindByte(), 0x00);
    EXPECT_EQ(first.GetDecoderPassingNr(), 1u);
    EXPECT_EQ(first.GetDecoderID(), 0x02ABCDEFu);
    EXPECT_EQ(first.GetTransponderNr(true), 0xE0000001u);  // the top three bits are kept
    EXPECT_EQ(first.GetTransponderNr(), 1u);
    EXPECT_EQ(first.GetDecoderRTCTime(), 1700000000000001LL);
    EXPECT_EQ(first.GetDecoderUTCTime(), 1699996400000001LL);
    // Here the offset equals RTC minus UTC, one hour in microseconds, yet it is a stored field of
    // its own: the third record holds -1, -2 and -3 for the three.
    EXPECT_EQ(first.GetTimebaseOffset(), 3600000000LL);
    EXPECT_EQ(first.GetHits(), 7);
    EXPECT_EQ(first.GetStrength(), 140);
    EXPECT_EQ(first.GetPassingBits(), 0x05);
    EXPECT_EQ(first.GetNoise(), 30);
    // Not stored: they keep their defaults until derived again.
    EXPECT_EQ(first.GetTimeOfDay(), 0);
    EXPECT_EQ(first.GetTimelineID(), 255);
    EXPECT_EQ(static_cast<DWORD>(first.GetCompetitorID()), 0xFFFFFFFFu);
    EXPECT_EQ(first.GetCalculatedBits(), 0);

    CDMPassing flag(0);
    flag.Read(buffer);
    EXPECT_EQ(flag.GetPassingID(), 1u);
    EXPECT_EQ(flag.GetKind(), kPassingKindFlag);
    EXPECT_EQ(flag.GetTransponderNr(true), 0xFFFFFFFFu);
    EXPECT_EQ(flag.GetPassingBits(), 0x2A);

    // All-ones and negative values expose a field read with the wrong width or sign; 65535 hits,
    // for example, would come out as -1 from a signed 16-bit value.
    CDMPassing extremes(0);
    extremes.Read(buffer);
    EXPECT_EQ(extremes.GetKindByte(), 0x0E);
    EXPECT_EQ(extremes.GetDecoderPassingNr(), 0xFFFFFFFFu);
    EXPECT_EQ(extremes.GetDecoderRTCTime(), -1);
    EXPECT_EQ(extremes.GetDecoderUTCTime(), -2);
    EXPECT_EQ(extremes.GetTimebaseOffset(), -3);
    EXPECT_EQ(extremes.GetHits(), 65535);
    EXPECT_EQ(extremes.GetPassingBits(), 0xFF);
    EXPECT_EQ(extremes.GetNoise(), 0xFE);

    // Written again, each record gives the fixture's bytes; passing bits before noise.
    CKXBuffer out(256);
    first.Write(out);
    flag.Write(out);
    extremes.Write(out);
    // Write() puts out records without a version, so the comparison starts after the fixture's
    // first four bytes.
    EXPECT_EQ(BufferBytes(out), Bytes(file.begin() + 4, file.begin() + 4 + 3 * 47));
    // The bits sit at offset 4 + 1 + 38 + 2 = 45 and the noise in the record's last byte, 46.
    EXPECT_EQ(out.GetData()[45], 0x05);
    EXPECT_EQ(out.GetData()[46], 30);
}

TEST(DMPassing, Sizes) {
    EXPECT_EQ(CDMPassing::DiskSize(), 47u);
    EXPECT_EQ(CDMPassing::MessageSize(), 61u);
    EXPECT_EQ(CDMPassing::DiskSize_pre20(), 25u);
    EXPECT_EQ(CDMPassing::DiskSize_20(), 23u);
    EXPECT_EQ(CDMPassing::DiskSize_pre30(), 23u);
    EXPECT_EQ(CDMPassing::DiskSize_300(), 35u);
    EXPECT_EQ(CDMPassing::DiskSize_301(), 39u);
}

// Each older record, read with its reader and written in the current layout, gives the record
// worked out from the layout tables.
TEST(DMPassing, OlderRecordsGiveTheCurrentRecord) {
    // The header is the number of bytes before the first record: 0 for the pre20 file, which
    // starts directly with a record, and 4 for the files that start with a version. The size is
    // the length of one record in the old layout and must agree with what the reader consumes.
    struct Case {
        const char* name;
        const char* expected;
        DWORD header;
        DWORD size;
        void (CDMPassing::*read)(CKXBuffer&);
    };
    const Case cases[] = {
        {"Passings_pre20.dat", "Passings_pre20.expected", 0, 25, &CDMPassing::Read_pre20},
        {"Passings_20.dat", "Passings_20.expected", 4, 23, &CDMPassing::Read_20},
        {"Passings_21.dat", "Passings_21.expected", 4, 23, &CDMPassing::Read_pre30},
        {"Passings_300.dat", "Passings_300.expected", 4, 35, &CDMPassing::Read_300},
        {"Passings_301.dat", "Passings_301.expected", 4, 39, &CDMPassing::Read_301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes old = Fixture(c.name);
        const Bytes expected = Fixture(c.expected);
        const size_t count = (old.size() - c.header) / c.size;
        ASSERT_EQ(expected.size(), 4 + count * 47);
        CKXBuffer in(1024);
        Fill(in, old);
        in.SetPosition(c.header);
        CKXBuffer out(1024);
        // One passing for all records, as the conversion uses it: nothing may carry over.
        CDMPassing passing(0);
        for (size_t i = 0; i < count; ++i) {
            (passing.*c.read)(in);
            passing.Write(out);
        }
        // A reader that takes a byte too many or too few shifts all records after it, so the final
        // offset has to match exactly.
        EXPECT_EQ(in.GetOffset(), c.header + count * c.size);
        EXPECT_EQ(BufferBytes(out), Bytes(expected.begin() + 4, expected.end()));
    }
}

TEST(DMPassing, OlderRecordFields) {
    CKXBuffer in(1024);
    Fill(in, Fixture("Passings_pre20.dat"));
    CDMPassing passing(0);
    passing.Read_pre20(in);
    // Day value 86400 * 12000 + 5000 (only whole days count), time of day 10000 * 100 us.
    EXPECT_EQ(passing.GetDecoderRTCTime(), 12000LL * 86400000000LL + 1000000);
    EXPECT_EQ(passing.GetDecoderID(), 3u);
    EXPECT_EQ(passing.GetTransponderNr(true), 0xE0001234u);
    EXPECT_EQ(passing.GetPassingBits(), 0x06);
    // Five more reads make the sixth record the current one, still in the same object.
    for (int i = 1; i <= 5; ++i)
        passing.Read_pre20(in);
    // Flag code 5 with status 0x10: the flag state of code 5, flag kind ORed with manual.
    EXPECT_EQ(passing.GetPassingID(), 5u);
    EXPECT_EQ(passing.GetPassingBits(), 0x08);
    // Flag 0x10 and manual 0x0C together give 0x1C.
    EXPECT_EQ(passing.GetKindByte(), 0x1C);
    EXPECT_EQ(passing.GetDecoderUTCTime(), 0);
    EXPECT_EQ(passing.GetTimebaseOffset(), 0);

    CKXBuffer in20(1024);
    Fill(in20, Fixture("Passings_20.dat"));
    // Skips the version and three 23-byte records, so the next read takes the fourth.
    in20.SetPosition(4 + 3 * 23);
    passing.Read_20(in20);
    EXPECT_EQ(passing.GetPassingBits(), 0x04);  // old bits 3
    passing.Read_20(in20);
    passing.Read_20(in20);
    EXPECT_EQ(passing.GetPassingBits(), 5);  // old bits 5 have no meaning and stay

    CKXBuffer in301(1024);
    Fill(in301, Fixture("Passings_301.dat"));
    // Skips the version and one 39-byte record, so the second is read.
    in301.SetPosition(4 + 39);
    passing.Read_301(in301);
    EXPECT_EQ(passing.GetDecoderPassingNr(), 50001u);
    EXPECT_EQ(passing.GetDecoderID(), 0x01000001u);
    EXPECT_EQ(passing.GetTimebaseOffset(), -1000000);
    EXPECT_EQ(passing.GetNoise(), 11);
    EXPECT_EQ(passing.GetDecoderUTCTime(), 0);
}

TEST(DMPassing, CalculatedBits) {
    // For transponder kinds the margin, strength minus noise, decides the weak marks: 29 gives
    // 0x06, 50 and 59 give 0x02, 60 gives none. Of the passing bits only 0x01 comes through. Of
    // the timeline flags, 0x04 becomes 0x08, 0x02 becomes 0x40, and 0x18 becomes 0x30 but counts
    // only together with 0x04. So 0x1E gives 0x08 + 0x30 + 0x40 = 0x78.
    struct Case {
        const char* name;
        BYTE kind;
        WORD strength;
        BYTE noise;
        BYTE bits;
        BYTE timelineFlags;
        BYTE expected;
    };
    const Case cases[] = {
        {"margin 29", 0x00, 100, 71, 0x00, 0x00, 0x06},
        {"margin 59", 0x00, 100, 41, 0x00, 0x00, 0x02},
        {"margin 60", 0x00, 100, 40, 0x00, 0x00, 0x00},
        {"noise above strength", 0x00, 10, 20, 0x00, 0x00, 0x00},
        {"decoder flag bit", 0x00, 200, 0, 0x03, 0x00, 0x01},
        {"photocell never weak", 0x04, 0, 0, 0x00, 0x00, 0x00},
        {"photocell 2 never weak", 0x08, 0, 0, 0x00, 0x00, 0x00},
        {"manual never weak", 0x0C, 0, 0, 0x00, 0x00, 0x00},
        {"flag never weak", 0x10, 0, 0, 0x00, 0x00, 0x00},
        {"deleted transponder passing, margin 50", 0x01, 50, 0, 0x00, 0x00, 0x02},
        {"pit marks without in pit", 0x0C, 0, 0, 0x00, 0x18, 0x00},
        {"manual on a full pit timeline", 0x0C, 0, 0, 0x02, 0x1E, 0x78},
        {"in pit only", 0x0C, 0, 0, 0x00, 0x04, 0x08},
        {"lap counter", 0x0C, 0, 0, 0x01, 0x03, 0x41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDMPassing passing = MakePassing(c.kind, c.strength, c.noise, c.bits);
        passing.SetCalculatedBits(0xFF);  // the earlier value is discarded
        passing.SetCalculatedBits(c.timelineFlags);
        EXPECT_EQ(passing.GetCalculatedBits(), c.expected);
    }
}

TEST(DMPassing, FlagStateMovesBetweenPassingAndCalculatedBits) {
    // For these kinds SetPassingBits() must change nothing. The timeline flag 0x04 makes the
    // calculated bits 0x08, which differs from the stored 0x0A, so a wrong copy would show.
    for (BYTE kind : {0x00, 0x04, 0x08, 0x0C}) {
        SCOPED_TRACE(static_cast<int>(kind));
        CDMPassing passing = MakePassing(kind, 100, 0, 0x0A);
        passing.SetCalculatedBits(0x04);
        passing.SetPassingBits();
        EXPECT_EQ(passing.GetPassingBits(), 0x0A);
    }
    CDMPassing flag = MakePassing(0x10, 0, 0, 0x2C);
    flag.SetCalculatedBits();
    EXPECT_EQ(flag.GetCalculatedBits(), 0x2C);
    flag.SetCalculatedBits(0x06);  // a console's new flag state arrives in the calculated bits
    // The new state replaces the old one: 0x04 becomes 0x08 and 0x02 becomes 0x40, and nothing of
    // 0x2C remains.
    EXPECT_EQ(flag.GetCalculatedBits(), 0x48);
    flag.SetPassingBits();
    EXPECT_EQ(flag.GetPassingBits(), 0x48);
}

TEST(DMPassing, ShortRecordThrowsWithTrace) {
    CKXBuffer buffer(64);
    // One byte less than a record, so every field but the last, the noise, can still be read.
    Fill(buffer, Bytes(46, 0));
    CDMPassing passing(0);
    try {
        passing.Read(buffer);
        FAIL() << "a 46-byte record was read";
    } catch (CQRVException* exception) {
        // The exception is thrown as a pointer, so the handler takes ownership before checking
        // anything.
        CQRVExceptionPtr owned(exception);
        EXPECT_EQ(owned->GetTrace().back(), "CDMPassing::Read()");
    }
}

}  // namespace dmpassing_test
