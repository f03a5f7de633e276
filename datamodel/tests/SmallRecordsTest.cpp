// Transponder translations, championships and custom fields.
#include <gtest/gtest.h>

#include "datamodel/BaseChampionship.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace small_records_test {

// Transponder 0x12345 shown as "42".
const Bytes kTranslation = {0x45, 0x23, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x34, 0x32};
// id 3, "<c/>", spare byte 9, "two", "3".
const Bytes kChampionship = {0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x3C, 0x63, 0x2F, 0x3E, 0x09,
                             0x03, 0x00, 0x00, 0x00, 0x74, 0x77, 0x6F, 0x01, 0x00, 0x00, 0x00, 0x33};
// "Units", "lgLabel_Units", width 80, length 10, choice, format -2, shown online, "km" "mi".
const Bytes kField = {0x05, 0x00, 0x00, 0x00, 0x55, 0x6E, 0x69, 0x74, 0x73, 0x0D, 0x00, 0x00, 0x00, 0x6C,
                      0x67, 0x4C, 0x61, 0x62, 0x65, 0x6C, 0x5F, 0x55, 0x6E, 0x69, 0x74, 0x73, 0x50, 0x00,
                      0x00, 0x00, 0x0A, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02,
                      0x00, 0x00, 0x00, 0x6B, 0x6D, 0x02, 0x00, 0x00, 0x00, 0x6D, 0x69};
// A field that was never set: two empty texts, width 0x32 = 50, length 0x1E = 30, then zero for
// the choice flag, the format, the flags and the choice count. That is 4+4+4+1+1+4+1+4 = 23 bytes.
const Bytes kNewField = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00,
                         0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Cuts the fixture at each length from idSize up to one byte short of whole and expects the reader
// to throw with the given trace. The ten-byte translation with a four-byte id is cut to 4, 5 and
// so on up to 9 bytes.
template <class Read>
void ExpectEveryPrefixRefused(const Bytes& fixture, DWORD idSize, Read read, const char* trace) {
    // Starting at idSize keeps the position set below inside the message, and stopping before the
    // full size leaves out the one length that is valid.
    for (size_t length = idSize; length < fixture.size(); ++length) {
        SCOPED_TRACE(length);
        auto message = MessageOf(Bytes(fixture.begin(), fixture.begin() + static_cast<long>(length)));
        // The reader expects its caller to have consumed the id, so reading starts right behind
        // it.
        message->SetPosition(idSize);
        ExpectQRVThrow([&] { read(*message); }, trace);
    }
}

TEST(SmallRecordsTest, TxTranslation) {
    auto message = MessageOf(kTranslation);
    DWORD transponder = 0;
    *message >> transponder;
    CBaseTxTranslation t;
    t.SetTransponder(transponder);
    t.MessageToTxTranslation(*message);
    EXPECT_EQ(t.GetShortNumber(), "42");
    CModifyTxTranslation copy;
    // The edited copy has to carry both the transponder and the text, since its output is compared
    // with the whole fixture.
    copy = t;
    CMessage out(0, 0, 0, 0);
    copy.TxTranslationToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kTranslation);
    CMessage fresh(0, 0, 0, 0);
    CBaseTxTranslation().TxTranslationToMessage(fresh);
    // An unset transponder goes out as 0xFFFFFFFF, followed by the zero length of an empty text: 8
    // bytes, the minimum size.
    EXPECT_EQ(WrittenBytes(fresh), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(fresh.GetDataLength(), CBaseTxTranslation::kMessageMinimumSize);
    ExpectEveryPrefixRefused(
        kTranslation, 4, [&](CKXBuffer& m) { t.MessageToTxTranslation(m); },
        "CBaseTxTranslation::MessageToTxTranslation()");
}

TEST(SmallRecordsTest, Championship) {
    auto message = MessageOf(kChampionship);
    message->SetPosition(4);
    CBaseChampionship c;
    // The reader starts after the id and does not supply it, so it is set by hand; the byte
    // comparison below covers it too.
    c.SetID(3);
    c.MessageToChampionship(*message);
    EXPECT_EQ(c.GetText(), "<c/>");
    EXPECT_EQ(c.GetSpareByte(), 9);
    EXPECT_EQ(c.GetSecondText(), "two");
    EXPECT_EQ(c.GetThirdText(), "3");
    CMessage out(0, 0, 0, 0);
    c.ChampionshipToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kChampionship);
    CMessage empty(0, 0, 0, 0);
    CBaseChampionship().ChampionshipToMessage(empty);
    EXPECT_EQ(empty.GetDataLength(), CBaseChampionship::kMessageMinimumSize);

    // An edited championship goes out with empty second and third texts.
    CModifyChampionship edit;
    edit = c;
    CMessage sent(0, 0, 0, 0);
    edit.ChampionshipToMessage(sent);
    // The id, the first text and the spare byte survive the assignment. The emptied texts still
    // take their four length bytes each.
    EXPECT_EQ(WrittenBytes(sent), Concat({Le32(3), Text("<c/>"), {0x09}, Text(""), Text("")}));
    ExpectEveryPrefixRefused(
        kChampionship, 4, [&](CKXBuffer& m) { c.MessageToChampionship(m); },
        "CBaseChampionship::MessageToChampionship()");
}

TEST(SmallRecordsTest, Field) {
    CMessage fresh(0, 0, 0, 0);
    CBaseField().FieldsToMessage(fresh);
    EXPECT_EQ(WrittenBytes(fresh), kNewField);
    EXPECT_EQ(kNewField.size(), CBaseField::kMessageMinimumSize);

    CBaseField f;
    auto message = MessageOf(kField);
    // A field record has no id in front, so reading starts at byte 0 and the prefix check below
    // uses an id size of 0.
    f.MessageToField(*message);
    EXPECT_EQ(f.GetName(), "Units");
    EXPECT_EQ(f.GetKey(), "lgLabel_Units");
    EXPECT_EQ(f.GetWidth(), 80);
    EXPECT_EQ(f.GetMaximumLength(), 10);
    EXPECT_EQ(f.GetChoiceFlag(), 1);
    // The format is a signed 32-bit value: FE FF FF FF reads as -2.
    EXPECT_EQ(f.GetColumnFormat(), -2);
    EXPECT_EQ(f.GetFlags(), kFieldShowOnline);
    EXPECT_EQ(f.GetChoices(), (std::vector<std::string>{"km", "mi"}));
    CMessage out(0, 0, 0, 0);
    f.FieldsToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kField);

    CModifyField edit;
    edit = f;
    // Assigning to the edit record clears the flags, although f has kFieldShowOnline set, while
    // the choices are carried over.
    EXPECT_EQ(edit.GetFlags(), 0);
    EXPECT_EQ(edit.GetChoices(), f.GetChoices());

    auto none = MessageOf(kNewField);
    // f still holds "km" and "mi" here, so the reader has to replace the list and not append to
    // it.
    f.MessageToField(*none);
    EXPECT_TRUE(f.GetChoices().empty());
    ExpectEveryPrefixRefused(
        kField, 0, [&](CKXBuffer& m) { f.MessageToField(m); }, "CBaseField::MessageToField()");
}

}  // namespace small_records_test
