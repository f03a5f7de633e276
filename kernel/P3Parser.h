// Builds P3 wire records and cuts checked records out of received bytes (see P3Record.h for the
// record itself).
//
// Escaping: between the start byte 0x8E and the end byte 0x8F every 0x8D, 0x8E and 0x8F is sent
// as 0x8D and the value plus 0x20, so 0x8E appears only at a record's start and 0x8F only at
// its end. That is what lets the receiver find records in a stream of arbitrary bytes.
//
// Sending: BeginCreateRecord, AddField and the value writes for each tag, EndCreateRecord gives
// the escaped bytes. Receiving: hand every block of received bytes to AddData; checked records
// wait in the queue, the listener hears of each one, and PopRecord hands them out.
//
// Damaged input is data, not an error: bytes before a start byte, records that fail their
// length, checksum or field checks and pending bytes that grow past the largest possible record
// are dropped with a trace line, and the parser picks up at the next start byte. A record that
// lost its end byte costs only itself: a later start byte begins the next candidate.
//
// Ownership: the parser owns its queued records and the record under construction; PopRecord
// passes a record to the caller. The listener is not owned and must outlive the parser's use.
// Threads: no lock. One thread at a time; the listener is called on the thread in AddData.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "common/Crc16.h"
#include "kernel/P3Record.h"
#include "platform/Types.h"

class CP3Parser;

class CP3ParserListener {
public:
    // One call per checked record, right after it is queued, from inside AddData. It may pop
    // records and build records on the parser.
    virtual void OnRecordsAvailable(CP3Parser* parser) = 0;
    virtual ~CP3ParserListener();
};

class CP3Parser {
public:
    // Pending bytes of one record, start byte through the byte before the end byte, can be no
    // more than this: 65535 bytes before escaping, every byte between start and end doubled.
    static constexpr size_t kMaximumPending = 1 + 2 * (CP3Record::kMaximumSize - 2);

    CP3Parser();
    virtual ~CP3Parser();

    CP3Parser(const CP3Parser&) = delete;
    CP3Parser& operator=(const CP3Parser&) = delete;

    // Set once by the owner after construction; nullptr for none.
    void SetListener(CP3ParserListener* listener) { m_listener = listener; }

    // The record under construction, for AddField calls; nullptr while another one is.
    CP3Record* BeginCreateRecord(WORD type, WORD flags);
    // Builds and escapes the record under construction into `out` and ends its construction;
    // `out` is emptied when there is none. A record that cannot be built throws (see
    // CP3Record::BuildRecord) and is discarded all the same. Returns `out`.
    std::vector<BYTE>& EndCreateRecord(std::vector<BYTE>& out);

    // Takes received bytes; queues every complete, checked record in them and calls the listener
    // once for each. Bytes of an unfinished record wait for the next call.
    void AddData(const BYTE* bytes, DWORD count);

    // The oldest queued record, now the caller's, or nullptr when the queue is empty.
    std::unique_ptr<CP3Record> PopRecord();

    // In place on one framed record: the first and last byte stay as they are. Each returns
    // `bytes`. RemoveEscapes drops every 0x8D and takes 0x20 from the byte after it.
    std::vector<BYTE>& InsertEscapes(std::vector<BYTE>& bytes);
    std::vector<BYTE>& RemoveEscapes(std::vector<BYTE>& bytes);

    // Received bytes waiting for the rest of their record.
    size_t GetPendingSize() const { return m_receive.size() - m_receiveStart; }

private:
    // Drops the first `count` pending bytes, with a trace line saying why.
    void DropPending(size_t count, const char* why);
    // Unescapes and checks the pending bytes [0, count), which hold one start-to-end span, and
    // queues the record when it passes.
    void CutRecord(size_t count);

    CCrc16 m_crc;
    CP3ParserListener* m_listener = nullptr;
    // Received bytes; the pending ones begin at m_receiveStart (consumed bytes are removed once
    // per AddData, not once per record).
    std::vector<BYTE> m_receive;
    size_t m_receiveStart = 0;
    // How many pending bytes are known to be a start byte followed by neither 0x8E nor 0x8F;
    // 0 when unknown. Spares rescanning a long unfinished record on every small block.
    size_t m_scanned = 0;
    std::deque<std::unique_ptr<CP3Record>> m_queue;
    std::unique_ptr<CP3Record> m_building;
};
