/*
 * Checks the competitor record in both directions: a hand-made byte array is read, its fields are
 * compared, and writing the object back must give the same bytes. The id fills the first four
 * bytes and MessageToCompetitor starts behind it, so callers read it first or move the message to
 * position 4. Shortened or altered forms of the array must be refused. The later tests build
 * editable competitors and check names, text form, copying and statuses.
 */
#include "datamodel/BaseCompetitor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "datamodel/tests/RecordTestUtil.h"

namespace base_competitor_test {

// id 0x102, car registration "CR1", comment "c", transponders 0xE0000123 driven by "Ann" and
// 0x456 without driver, additional "a0" "a1", flags 1, number "7", class "K", start position 3,
// status 5, driver registration "DR", "Bob" "Lee", points 2.5, total time correction -1000000,
// laps correction -1, best lap correction 250000, points correction 0.5, position correction 2,
// minimum lap time 61000000, grid laps 10, grid total time 600000000.
const Bytes kCompetitor = {
    0x02, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x43, 0x52, 0x31, 0x01, 0x00, 0x00, 0x00, 0x63, 0x02,
    0x00, 0x00, 0x00, 0x23, 0x01, 0x00, 0xE0, 0x03, 0x00, 0x00, 0x00, 0x41, 0x6E, 0x6E, 0x56, 0x04, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x61, 0x30, 0x02, 0x00,
    0x00, 0x00, 0x61, 0x31, 0x01, 0x01, 0x00, 0x00, 0x00, 0x37, 0x01, 0x00, 0x00, 0x00, 0x4B, 0x03, 0x00,
    0x05, 0x02, 0x00, 0x00, 0x00, 0x44, 0x52, 0x03, 0x00, 0x00, 0x00, 0x42, 0x6F, 0x62, 0x03, 0x00, 0x00,
    0x00, 0x4C, 0x65, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40, 0xC0, 0xBD, 0xF0, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0xD0, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x02, 0x00, 0x00, 0x00, 0x40, 0xC9, 0xA2, 0x03, 0x00, 0x00, 0x00,
    0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x46, 0xC3, 0x23, 0x00, 0x00, 0x00, 0x00};

// Takes the id off the front first and stores it through SetID, because MessageToCompetitor does
// not read it. Bytes left over would mean that the reader and the array disagree about the layout.
CBaseCompetitor ReadCompetitor(const Bytes& bytes) {
    auto message = MessageOf(bytes);
    DWORD id = 0;
    *message >> id;
    CBaseCompetitor competitor;
    competitor.SetID(id);
    competitor.MessageToCompetitor(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    return competitor;
}

TEST(BaseCompetitorTest, ReadsAndWritesTheWireForm) {
    CBaseCompetitor c = ReadCompetitor(kCompetitor);
    EXPECT_EQ(c.GetID(), 0x102u);
    EXPECT_EQ(c.GetCarRegistration(), "CR1");
    EXPECT_EQ(c.GetComment(), "c");
    // The plain call drops the top bits, so 0xE0000123 becomes 0x123; passing true keeps the whole
    // number. Driver names are looked up by the whole number.
    EXPECT_EQ(c.GetTransponder(0), 0x123u);
    EXPECT_EQ(c.GetTransponder(0, true), 0xE0000123u);
    EXPECT_EQ(c.GetTransponder(1), 0x456u);
    EXPECT_EQ(c.GetTransponder(5), 0u);
    EXPECT_EQ(c.GetDriverName(0xE0000123), "Ann");
    EXPECT_EQ(c.GetDriverNames().size(), 1u);  // no entry for the transponder without driver
    EXPECT_EQ(c.GetAdditionalData(), (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(c.GetFlags(), 1);
    EXPECT_EQ(c.GetNumber(), "7");
    EXPECT_EQ(c.GetClass(), "K");
    EXPECT_EQ(c.GetStartPosition(), 3);
    EXPECT_EQ(c.GetStatus(), kCompetitorDqYes);
    EXPECT_EQ(c.GetDriverRegistration(), "DR");
    EXPECT_EQ(c.GetCombinedName(), "Bob Lee");
    EXPECT_EQ(c.GetCombinedName(0xE0000123), "Ann");
    // A transponder without a driver of its own falls back to the competitor's first and last
    // name.
    EXPECT_EQ(c.GetCombinedName(0x456), "Bob Lee");
    // Stored points 2.5 plus the points correction 0.5.
    EXPECT_DOUBLE_EQ(c.GetPoints(), 3.0);
    EXPECT_EQ(c.GetTotalTimeCorrection(), -1000000);
    EXPECT_EQ(c.GetLapsCorrection(), -1);
    EXPECT_EQ(c.GetBestLapTimeCorrection(), 250000);
    EXPECT_EQ(c.GetPositionCorrection(), 2);
    EXPECT_EQ(c.GetMinimumLapTime(), 61000000);
    EXPECT_EQ(c.GetGridSourceLaps(), 10);
    EXPECT_EQ(c.GetGridSourceTotalTime(), 600000000);

    CMessage out(0, 0, 0, 0);
    c.CompetitorToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kCompetitor);

    // A new record: id 0xFFFF, then nothing but zero lengths, counts and values.
    Bytes empty(CBaseCompetitor::kMessageMinimumSize, 0);
    empty[0] = 0xFF;
    empty[1] = 0xFF;
    CMessage fresh(0, 0, 0, 0);
    CBaseCompetitor().CompetitorToMessage(fresh);
    // The vectors must agree in length too, which ties kMessageMinimumSize to the size of a new
    // record: the 149 bytes of kCompetitor less 45 for its texts and list entries, so 104.
    EXPECT_EQ(WrittenBytes(fresh), empty);
}

TEST(BaseCompetitorTest, DamagedRecordsAreRefused) {
    // Starts at 4 because the id is skipped below; the longest cut, 148 of 149 bytes, lacks one
    // byte of the grid total time.
    for (size_t length = 4; length < kCompetitor.size(); ++length) {
        SCOPED_TRACE(length);
        auto message = MessageOf(Bytes(kCompetitor.begin(), kCompetitor.begin() + static_cast<long>(length)));
        message->SetPosition(4);
        CBaseCompetitor c;
        ExpectQRVThrow([&] { c.MessageToCompetitor(*message); }, "CBaseCompetitor::MessageToCompetitor()");
    }
    // Counts past the data (or negative) are refused before anything is sized by them.
    for (int count : {-1, 0x7FFFFFFF, 17}) {
        SCOPED_TRACE(count);
        Bytes bytes = kCompetitor;
        // Offset 16 is the id (4), the registration with its length (4 + 3) and the comment with
        // its length (4 + 1). Behind the count 129 bytes remain, and an entry takes at least 8, a
        // number and a name length: 16 entries could fit in 128, 17 would need 136.
        std::memcpy(&bytes[16], &count, 4);  // the transponder count
        auto message = MessageOf(bytes);
        message->SetPosition(4);
        CBaseCompetitor c;
        ExpectQRVThrow([&] { c.MessageToCompetitor(*message); }, "CBaseCompetitor::MessageToCompetitor()");
    }
}

TEST(BaseCompetitorTest, CombinedNameAndTextForm) {
    // The space goes between the names only if both are there, so a lone last name has none in
    // front.
    struct Case {
        const char *first, *last, *combined;
    } cases[] = {{"Ann", "Lee", "Ann Lee"}, {"", "Lee", "Lee"}, {"Ann", "", "Ann"}, {"", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combined);
        CModifyCompetitor m;
        m.SetFirstName(c.first);
        m.SetLastName(c.last);
        CMessage message(0, 0, 0, 0);
        m.CompetitorToMessage(message);
        message.SetPosition(4);
        CBaseCompetitor read;
        read.MessageToCompetitor(message);
        EXPECT_EQ(read.GetCombinedName(), c.combined);
    }

    CModifyCompetitor m;
    EXPECT_EQ(m.ToString(), "\t\t\t\t0\t0\t\t\t\r\n");
    m = ReadCompetitor(kCompetitor);
    // Transponders are printed whole and as signed 32-bit numbers: 0xE0000123 is 3758096675, less
    // 4294967296 gives -536870621, and 0x456 is 1110. The additional fields follow as one column
    // each.
    EXPECT_EQ(m.ToString(), "CR1\tDR\t7\tK\t-536870621\t1110\tBob\tLee\ta0\ta1\r\n");
}

TEST(BaseCompetitorTest, EditingOperations) {
    CModifyCompetitor m;
    m.SetTransponder(3, 1234);
    EXPECT_EQ(m.GetTransponders(), (std::vector<DWORD>{0, 0, 0, 1234}));
    m.SetTransponder(0, 1234);  // held elsewhere: unchanged
    m.SetTransponder(3, 0);     // 0 clears without shortening
    EXPECT_EQ(m.GetTransponders(), (std::vector<DWORD>{0, 0, 0, 0}));
    m.SetAddData(2, "x");
    EXPECT_EQ(m.GetAdditionalData(), (std::vector<std::string>{"", "", "x"}));
    EXPECT_EQ(m.GetAdditionalField(-1), "");
    EXPECT_EQ(m.GetAdditionalField(3), "");

    CBaseCompetitor source = ReadCompetitor(kCompetitor);
    CModifyCompetitor copy;
    copy.SetComment("mine");
    // Brings over names, transponders, drivers and additional data, but this object keeps its own
    // comment and has the id of a new competitor. The plain assignment further down takes the
    // comment as well.
    copy.CopyFrom(source, true);
    EXPECT_EQ(copy.GetID(), kNewCompetitorID);
    EXPECT_EQ(copy.GetComment(), "mine");
    EXPECT_EQ(copy.GetCombinedName(), "Bob Lee");
    EXPECT_EQ(copy.GetTransponders(), source.GetTransponders());
    EXPECT_EQ(copy.GetDriverName(0xE0000123), "Ann");
    EXPECT_EQ(copy.GetAdditionalData(), source.GetAdditionalData());

    copy = source;
    // Empties the registration, the name, the points and the additional values, yet the two
    // additional fields remain as blanks. Transponders, their drivers and the comment stay.
    copy.MakeUnrelated();
    EXPECT_EQ(copy.GetCarRegistration(), "");
    EXPECT_EQ(copy.GetCombinedName(), "");
    EXPECT_DOUBLE_EQ(copy.GetBasePoints(), 0);
    EXPECT_EQ(copy.GetAdditionalData(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(copy.GetTransponders(), source.GetTransponders());
    EXPECT_EQ(copy.GetCombinedName(0xE0000123), "Ann");
    EXPECT_EQ(copy.GetComment(), "c");
}

// The loop runs one past each end of the named values 1 to 16, so 0, the status of a new record,
// and 17 are covered too.
TEST(BaseCompetitorTest, OnlyTheStoredDnfDnsAndDqStatusesGoToTheBottom) {
    // 3 did not finish, 4 did not start, 5 disqualified; 1 and 2 are the "no" answers, 6-16 the
    // provisional places and the past champion.
    for (int status = 0; status <= 17; ++status)
        EXPECT_EQ(IsBottomStatus(status), status >= 3 && status <= 5) << status;
}

}  // namespace base_competitor_test
