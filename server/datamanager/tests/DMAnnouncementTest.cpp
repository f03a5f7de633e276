// Stored announcements of a run or merge: the container's file form and its messages, with a
// console's mirror that applies the broadcasts.
#include "server/datamanager/DMAnnouncement.h"

#include <gtest/gtest.h>

#include <string>

#include "datamodel/AnnouncementContainer.h"
#include "kernel/QRVException.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace dmannouncement_test {

// Goes first in the requests Send builds and is expected as the first four bytes of the broadcast
// bodies compared below.
constexpr DWORD kOwnerID = 0x20000004;

// Lays out one announcement as the requests and the file form carry it: id, time, one priority
// byte, text. The fields have no padding between them, so a cut at any byte falls inside or
// between real fields.
Bytes Record(DWORD id, DWORD time, BYTE priority, const std::string& text) {
    Bytes out;
    Put(out, id, 4);
    Put(out, time, 4);
    Put(out, priority, 1);
    PutText(out, text);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A 32-bit value: a count, an owner id or an announcement id.
Bytes Dword(DWORD value) {
    Bytes out;
    Put(out, value, 4);
    return out;
}

// Pairs a server container with a console's mirror. Send feeds the first and replays what it
// broadcast into the second, so a test can end by comparing the two byte for byte.
class AnnouncementMessages : public ::testing::Test {
protected:
    AnnouncementMessages() : server(&services), mirror(nullptr, nullptr) {}

    // Hands the request to the container as its run or merge does, then gives the broadcasts to
    // the mirror.
    void Send(WORD code, const Bytes& body) {
        // The mark is set before the request is processed, so SentDword counts from this request
        // even when ProcessMessage throws and the replay below is not reached.
        sent = services.broadcasts.size();
        CMessage message(code, 4, 0, 0);
        message << kOwnerID;
        message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        // Writing leaves the message at its end; the reset takes it back to the start, so that the
        // owner id comes out first and the container finds the position at the body.
        message.Reset();
        DWORD owner = 0;
        message >> owner;
        server.ProcessMessage(owner, message);
        for (size_t i = sent; i < services.broadcasts.size(); ++i) {
            CMessage copy(services.broadcasts[i].code, 0, 0, 0);
            copy.WriteBytes(services.broadcasts[i].body.data(),
                            static_cast<DWORD>(services.broadcasts[i].body.size()));
            copy.Reset();
            // The broadcast begins with the owner id too. It is read off here because the mirror's
            // ProcessMessage takes only the message and expects the announcement part next.
            DWORD id = 0;
            copy >> id;
            mirror.ProcessMessage(copy);
        }
    }

    // Number of broadcasts the latest Send caused; 0 means that the request was ignored or
    // refused.
    size_t SentDword() const { return services.broadcasts.size() - sent; }

    // The whole content as bytes, so that one comparison covers ids, times, priorities, texts and
    // their order.
    Bytes ServerState() const {
        CKXBuffer buffer(512);
        server.AnnouncementsToMessage(buffer);
        return BufferBytes(buffer);
    }

    void ExpectMirrorEqualsServer() const {
        CKXBuffer buffer(512);
        mirror.ContainerToMessage(buffer);
        EXPECT_EQ(BufferBytes(buffer), ServerState());
    }

    // Declared before the container because members are built in this order and the container's
    // constructor is given the address of this one.
    RecordingServices services;
    CDMAnnouncementContainer server;
    CAnnouncementContainer mirror;
    size_t sent = 0;
};

TEST_F(AnnouncementMessages, AddIsStampedWithTheServersTime) {
    // The stamp is taken somewhere inside Send, so the test can only bracket it between two clock
    // readings. The request's own id 55 and time 1234 must both be gone: the record is stored
    // under id 0.
    const DWORD before = CDMAnnouncementContainer::GetCurrentTime();
    Send(DataMessage::kAnnouncementAdd, Record(55, 1234, 3, "Yellow flag at turn 4"));
    const DWORD after = CDMAnnouncementContainer::GetCurrentTime();
    ASSERT_EQ(SentDword(), 1u);
    const RecordingServices::Broadcast& broadcast = services.broadcasts.back();
    EXPECT_EQ(broadcast.code, DataMessage::kAnnouncementAdd);
    const CDMAnnouncement* stored = server.FindAnnouncement(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_GE(stored->GetTimestamp(), before);
    EXPECT_LE(stored->GetTimestamp(), after);
    EXPECT_EQ(broadcast.body,
              Join({Dword(kOwnerID), Record(0, stored->GetTimestamp(), 3, "Yellow flag at turn 4")}));
    ExpectMirrorEqualsServer();
}

TEST_F(AnnouncementMessages, ModifyKeepsTheRequestsTimeAndUnknownIdsDoNothing) {
    Send(DataMessage::kAnnouncementAdd, Record(0, 0, 1, "first"));
    // Unlike an add, a modify keeps the time it brings: 4242 appears unchanged in the broadcast.
    Send(DataMessage::kAnnouncementModify, Record(0, 4242, 2, "changed"));
    ASSERT_EQ(SentDword(), 1u);
    EXPECT_EQ(services.broadcasts.back().body, Join({Dword(kOwnerID), Record(0, 4242, 2, "changed")}));
    Send(DataMessage::kAnnouncementModify, Record(9, 1, 1, "nobody"));
    EXPECT_EQ(SentDword(), 0u);
    ExpectMirrorEqualsServer();
}

TEST_F(AnnouncementMessages, RemovingTwiceBroadcastsOnce) {
    Send(DataMessage::kAnnouncementAdd, Record(0, 0, 1, "a"));
    Send(DataMessage::kAnnouncementAdd, Record(0, 0, 1, "b"));
    Send(DataMessage::kAnnouncementRemove, Dword(0));
    ASSERT_EQ(SentDword(), 1u);
    EXPECT_EQ(services.broadcasts.back().code, DataMessage::kAnnouncementRemove);
    EXPECT_EQ(services.broadcasts.back().body, Join({Dword(kOwnerID), Dword(0)}));
    Send(DataMessage::kAnnouncementRemove, Dword(0));
    EXPECT_EQ(SentDword(), 0u);
    EXPECT_EQ(server.GetCount(), 1);
    // Ids are not reused.
    Send(DataMessage::kAnnouncementAdd, Record(0, 0, 1, "c"));
    // "a" and "b" took ids 0 and 1. With 0 removed one record is left, yet "c" gets 2, so the next
    // id does not follow from the count.
    EXPECT_NE(server.FindAnnouncement(2), nullptr);
    ExpectMirrorEqualsServer();
}

TEST_F(AnnouncementMessages, DamagedRequestsChangeNothing) {
    Send(DataMessage::kAnnouncementAdd, Record(0, 0, 1, "kept"));
    const Bytes before = ServerState();
    for (WORD code : {DataMessage::kAnnouncementAdd, DataMessage::kAnnouncementModify,
                      DataMessage::kAnnouncementRemove}) {
        // Id 0 is the stored "kept", so a modify or remove that got through would show in the
        // state. The loop below cuts the body at each length from 0 to one byte short of whole.
        const Bytes whole =
            code == DataMessage::kAnnouncementRemove ? Dword(0) : Record(0, 7, 2, "longer text");
        for (size_t length = 0; length < whole.size(); ++length) {
            try {
                Send(code, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
                ADD_FAILURE() << code << " accepted a request cut at " << length;
            } catch (CQRVException* exception) {
                // The exception is thrown as a pointer; the smart pointer takes it over so that it
                // is freed on each pass of the loop.
                CQRVExceptionPtr owned(exception);
            }
            ASSERT_EQ(SentDword(), 0u);
            ASSERT_EQ(ServerState(), before);
        }
    }
    ExpectMirrorEqualsServer();
}

TEST_F(AnnouncementMessages, OtherCodesAreIgnored) {
    Send(73, Record(0, 0, 1, "x"));
    EXPECT_EQ(SentDword(), 0u);
    EXPECT_EQ(server.GetCount(), 0);
}

TEST(DMAnnouncementFile, ReadWriteAndTheNextId) {
    // Out of order in the file; written in ascending id order.
    const Bytes form = Join({Dword(2), Record(7, 1700000000, 0, "Race neutralised"), Record(2, 5, 3, "")});
    CKXBuffer buffer(128);
    Fill(buffer, form);
    CDMAnnouncementContainer container(nullptr);
    container.Read(buffer);
    EXPECT_EQ(buffer.GetBytesLeft(), 0u);
    // The highest id in the file plus one: 7 gives 8, although the record with id 7 comes before
    // the one with id 2.
    EXPECT_EQ(container.GetNextID(), 8u);
    CKXBuffer written(128);
    container.Write(written);
    EXPECT_EQ(BufferBytes(written),
              Join({Dword(2), Record(2, 5, 3, ""), Record(7, 1700000000, 0, "Race neutralised")}));

    RecordingServices services;
    CDMAnnouncementContainer withServices(&services);
    CKXBuffer again(128);
    Fill(again, form);
    withServices.Read(again);
    CMessage add(DataMessage::kAnnouncementAdd, 4, 0, 0);
    // 17 bytes are the whole record: 4 for the id, 4 for the time, 1 for the priority and 8 for
    // the text "next" with its length.
    add.WriteBytes(Record(0, 0, 1, "next").data(), 17);
    add.Reset();
    withServices.ProcessMessage(kOwnerID, add);
    EXPECT_NE(withServices.FindAnnouncement(8), nullptr);
}

TEST(DMAnnouncementFile, DamagedFormsLeaveTheContainerEmpty) {
    const Bytes form = Join({Dword(2), Record(7, 1, 0, "abc"), Record(2, 5, 3, "")});
    // Some cuts fall after the complete first record. The container must be empty there as well,
    // with its next id at 0, so a form is taken whole or not at all.
    for (size_t length = 0; length < form.size(); ++length) {
        CKXBuffer buffer(128);
        Fill(buffer, Bytes(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(length)));
        CDMAnnouncementContainer container(nullptr);
        try {
            container.Read(buffer);
            ADD_FAILURE() << "accepted a form cut at " << length;
        } catch (CQRVException* exception) {
            CQRVExceptionPtr owned(exception);
        }
        EXPECT_EQ(container.GetCount(), 0) << length;
        EXPECT_EQ(container.GetNextID(), 0u) << length;
    }
}

}  // namespace dmannouncement_test
