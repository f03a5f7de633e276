/*
 * Checks the event record against a hand-made byte array, and also when observers are told. One
 * event takes the whole record with an observer attached, then each shortened form of it, and only
 * the complete read may raise the call count. The second test brackets the construction of a new
 * event between two clock readings, then checks what assignment into an editable copy leaves
 * behind.
 */
#include "datamodel/BaseEvent.h"

#include <gtest/gtest.h>

#include "datamodel/tests/RecordTestUtil.h"
#include "platform/Clock.h"

namespace base_event_test {

// id 0x80000001, created 0x5F000000, flags 1, track 2, no parent, "Ev" "E" "D", start 1000,
// end 2000, value 7, additional "f1" "3".
const Bytes kEvent = {0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x5F, 0x01, 0x02, 0x00, 0x00,
                      0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x45, 0x76, 0x01,
                      0x00, 0x00, 0x00, 0x45, 0x01, 0x00, 0x00, 0x00, 0x44, 0xE8, 0x03, 0x00,
                      0x00, 0xD0, 0x07, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                      0x00, 0x02, 0x00, 0x00, 0x00, 0x66, 0x31, 0x01, 0x00, 0x00, 0x00, 0x33};

struct CountingObserver : CEventObserver {
    void OnNotify(CEventSubject*) override { ++calls; }
    int calls = 0;
};

TEST(BaseEventTest, ReadsWritesAndNotifiesOnce) {
    CModifyEvent holder;
    // Five old values against the two in the record: a read that merely overwrote would leave
    // "old" in fields 2 to 4.
    for (int i = 0; i < 5; ++i)
        holder.SetAddData(i, "old");
    // Declared after holder and so destroyed before it, while the subject still exists.
    CountingObserver observer;
    observer.Attach(&holder);

    auto message = MessageOf(kEvent);
    DWORD id = 0;
    *message >> id;
    holder.SetID(id);
    holder.MessageToEvent(*message);
    // SetID and the read together give a single call, although the read sets many fields.
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(holder.GetCreationTime(), 0x5F000000u);
    EXPECT_TRUE(holder.IsDeleted());
    EXPECT_EQ(holder.GetTrackID(), 2u);
    EXPECT_FALSE(holder.IsGroup());
    EXPECT_EQ(holder.GetName(), "Ev");
    EXPECT_EQ(holder.GetShortName(), "E");
    EXPECT_EQ(holder.GetDescription(), "D");
    EXPECT_EQ(holder.GetStartDate(), 1000u);
    EXPECT_EQ(holder.GetEndDate(), 2000u);
    EXPECT_EQ(holder.GetEventValue(), 7u);
    EXPECT_EQ(holder.GetAdditionalData(), (std::vector<std::string>{"f1", "3"}));
    EXPECT_EQ(holder.GetAdditionalField(2), "");
    EXPECT_EQ(holder.GetAdditionalField(-1), "");

    CMessage out(0, 0, 0, 0);
    holder.EventToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kEvent);

    // A damaged record: nobody is notified.
    for (size_t length = 4; length < kEvent.size(); ++length) {
        SCOPED_TRACE(length);
        auto shortMessage = MessageOf(Bytes(kEvent.begin(), kEvent.begin() + static_cast<long>(length)));
        shortMessage->SetPosition(4);
        // With 59 of the 60 bytes only the end of the last text is lacking, so the notice may go
        // out only once the whole record has been read.
        ExpectQRVThrow([&] { holder.MessageToEvent(*shortMessage); }, "CBaseEvent::MessageToEvent()");
    }
    EXPECT_EQ(observer.calls, 1);
}

TEST(BaseEventTest, NewRecordAndEditableCopy) {
    const DWORD before = static_cast<DWORD>(platform::GetUtcMicroseconds() / 1000000);
    CBaseEvent event;
    const DWORD after = static_cast<DWORD>(platform::GetUtcMicroseconds() / 1000000);
    // One clock reading has to serve both dates, as two could fall on either side of a full
    // second.
    EXPECT_EQ(event.GetStartDate(), event.GetEndDate());
    EXPECT_GE(event.GetStartDate(), before);
    EXPECT_LE(event.GetStartDate(), after);

    CMessage out(0, 0, 0, 0);
    event.EventToMessage(out);
    const Bytes date = Le32(event.GetStartDate());
    // The second QRV_NO_ID is the creation time: a new event has none yet, while its start and end
    // dates come from the clock.
    EXPECT_EQ(WrittenBytes(out), Concat({Le32(QRV_NO_ID),
                                         Le32(QRV_NO_ID),
                                         {0x00},
                                         Le32(QRV_NO_ID),
                                         Le32(QRV_NO_ID),
                                         Text(""),
                                         Text(""),
                                         Text(""),
                                         date,
                                         date,
                                         Le32(0),
                                         Le32(0)}));

    CModifyEvent copy;
    copy.SetAddData(3, "x");
    EXPECT_EQ(copy.GetAdditionalData(), (std::vector<std::string>{"", "", "", "x"}));

    CCompetitorContainer competitors(nullptr, &event);
    event.SetCompetitorContainer(&competitors);
    // Assignment replaces the four additional fields with the event's empty list and does not
    // carry the competitor container over.
    copy = event;
    EXPECT_EQ(copy.GetID(), QRV_NO_ID);
    EXPECT_TRUE(copy.GetAdditionalData().empty());
    EXPECT_EQ(copy.GetCompetitorContainer(), nullptr);
}

}  // namespace base_event_test
