/*
 * Translates between P3 records and decoder messages in both directions. Received bytes go through
 * AddData into the parser, which announces finished records; each is dispatched by its type to a
 * method that reads fields by tag and posts a message. Commands enter through ProcessMessage,
 * whose handlers read the message, build one record between BeginCommand and EndCommand and leave
 * its bytes in the output. Both directions share the parser and the request id, which goes out
 * with requests and is compared in version and network answers. The network lag is state of the
 * receiving side: set by AddData, read when a get-time record is handled.
 */
#include "server/decoder/P3Protocol.h"

#include <random>

#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "kernel/RoadStamps.h"
#include "platform/Coding.h"
#include "platform/ScopeGuard.h"
#include "server/decoder/DecoderMessageId.h"

namespace {

// The field's value when the field has its full width; `value` stays as it was otherwise.
template <class T>
bool ReadValue(const CP3Field& field, T& value) {
    platform::SpanReader reader(field.GetData(), field.GetDataLength());
    return reader.Read(value);
}

// The value of `tag` when the record has the field at its full width; `value` stays as it was
// otherwise.
template <class T>
bool ReadField(CP3Record& record, BYTE tag, T& value) {
    const CP3Field* field = record.FieldFind(tag);
    return field != nullptr && ReadValue(*field, value);
}

// A missing field and one too short for T both give `absent`; handlers that must not go on without
// a value use ReadField. T is the width that is read, so the calls name it: a bare 20 would make T
// an int and ask for more than the one byte of a BYTE field.
template <class T>
T FieldOr(CP3Record& record, BYTE tag, T absent) {
    T value = absent;
    ReadField(record, tag, value);
    return value;
}

// A text field's bytes; empty when the record has none.
std::string TextField(CP3Record& record, BYTE tag) {
    const CP3Field* field = record.FieldFind(tag);
    if (field == nullptr)
        return {};
    // The length comes from the field, not from a terminator, so zero bytes inside the text are
    // kept.
    return std::string(reinterpret_cast<const char*>(field->GetData()), field->GetDataLength());
}

// A wire address (first octet in the most significant byte) in network byte order.
void AppendAddress(CKXBuffer& message, DWORD wire) {
    // Shifting gives the same octets on any machine: 0x0A0B0C0D is written as 0A 0B 0C 0D.
    const BYTE octets[4] = {static_cast<BYTE>(wire >> 24), static_cast<BYTE>(wire >> 16),
                            static_cast<BYTE>(wire >> 8), static_cast<BYTE>(wire)};
    message.WriteBytes(octets, sizeof octets);
}

// An address of a message (network byte order) in the wire form.
DWORD ReadAddress(CKXBuffer& message) {
    BYTE octets[4];
    message.ReadBytes(octets, sizeof octets);
    // The reverse of AppendAddress: 0A 0B 0C 0D becomes 0x0A0B0C0D. The DWORD casts come before
    // the shifts so that a first octet of 128 or more is not shifted into the sign bit of an int.
    return DWORD(octets[0]) << 24 | DWORD(octets[1]) << 16 | DWORD(octets[2]) << 8 | DWORD(octets[3]);
}

// Skips the port id and gives the decoder id of a command.
DWORD ReadCommandDecoderID(CMessage& message) {
    // Leaves the message at the command's own parameters. Handlers that have no use for the
    // decoder id call this all the same, since what they read next would otherwise start at the
    // port id.
    DWORD portId = 0;
    DWORD decoderId = 0;
    message >> portId >> decoderId;
    return decoderId;
}

// A setting form is longer than the port id and decoder id (and whatever a request carries).
bool IsSettingForm(const CMessage& message, DWORD requestLength) {
    // The limit counts the ids that every command starts with: 8 bytes are two DWORDs, 12 include
    // a session key. A resend command of 8 bytes is therefore a request, and one of 16 bytes, with
    // first and last number, is a setting.
    return message.GetDataLength() > requestLength;
}

// A field without a value stands for a question: the request forms list in this way the tags they
// want answered.
void AddEmpty(CP3Record& record, std::initializer_list<BYTE> tags) {
    for (BYTE tag : tags)
        record.AddField(tag);
}

// The most a field of a built record can hold: its length is one byte.
constexpr size_t kMaximumFieldLength = 255;

}  // namespace

CP3Protocol::CP3Protocol(DWORD portId, CProtocolServices* module) : CBaseProtocol(portId, module) {
    // Has to be set before the first bytes arrive, because the parser hands its records over
    // through this callback.
    m_parser.SetListener(this);
}

CP3Protocol::~CP3Protocol() = default;

bool CP3Protocol::IsP3Protocol() const {
    return true;
}

// ---- Receiving -----------------------------------------------------------------------------------

void CP3Protocol::AddData(const BYTE* bytes, DWORD count) {
    // These bytes come without a measured delay. Clearing the lag keeps the value of an earlier,
    // timed datagram out of the get-time records decoded now.
    QRV_TRY {
        m_networkLag = QRVTIME_NONE;
        m_parser.AddData(bytes, count);
    }
    QRV_CATCH("CP3Protocol::AddData()")
}

void CP3Protocol::AddData(const BYTE* bytes, DWORD count, QRVTIME networkLag) {
    // The lag is stored before the bytes go in, because ProcessGetTimeRecord takes it from the
    // member while the records are handled. It applies to every get-time record that these bytes
    // complete.
    QRV_TRY {
        m_networkLag = networkLag;
        m_parser.AddData(bytes, count);
    }
    QRV_CATCH("CP3Protocol::AddData(vector, QRVTIME)")
}

void CP3Protocol::OnRecordsAvailable(CP3Parser* parser) {
    // One call empties the parser's queue, so several records of one datagram are handled in their
    // order. Each record is freed after its turn: the handlers have to copy what they post and
    // must not keep pointers to fields.
    QRV_TRY {
        while (std::unique_ptr<CP3Record> record = parser->PopRecord())
            ProcessRecord(*record);
    }
    QRV_CATCH("CP3Protocol::OnRecordsAvailable()")
}

void CP3Protocol::ProcessRecord(CP3Record& record) {
    // A record without fields, or without a decoder id of full width, is dropped silently, as its
    // message could not name a decoder. Types that have no case below are ignored in the same way,
    // so a decoder may send records this code does not know.
    QRV_TRY {
        if (record.GetFieldCount() == 0)
            return;
        DWORD decoderId = 0;
        if (!ReadField(record, kTagDecoderID, decoderId))
            return;
        switch (record.GetType()) {
            case kRecordPassing:
                ProcessPassingRecord(decoderId, record);
                break;
            case kRecordStatus:
                ProcessStatusRecord(decoderId, record);
                break;
            case kRecordVersion:
                ProcessVersionRecord(decoderId, record);
                break;
            case kRecordResendPassings:
                ProcessResendPassingsRecord(decoderId, record);
                break;
            case kRecordNetwork:
                ProcessNetworkRecord(decoderId, record);
                break;
            case kRecordTiming:
                ProcessTimingRecord(decoderId, record);
                break;
            case kRecordPassingsInfo:
                ProcessPassingsInfoRecord(decoderId, record);
                break;
            case kRecordNetworkV2:
                ProcessNetworkRecordV2(decoderId, record);
                break;
            case kRecordGetTime:
                ProcessGetTimeRecord(decoderId, record);
                break;
            case kRecordBeep:
                ProcessBeepRecord(decoderId, record);
                break;
            case kRecordPingBox:
                ProcessPingBoxRecord(decoderId, record);
                break;
            case kRecordDisplay:
                ProcessDisplayRecord(decoderId, record);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CP3Protocol::ProcessRecord()")
}

// No field is required here: what is missing or too short keeps its starting value, which is 1 for
// the loop id and 0 for the numbers. The posted order is not the order of the tags, as hits (tag
// 6) goes before strength (tag 5), so a reader of DM_DEC_PASSING has to follow the order and
// widths of the insertion below.
void CP3Protocol::ProcessPassingRecord(DWORD decoderId, CP3Record& record) {
    QRV_TRY {
        // The hot path of every passing: one walk over the fields instead of a search per tag.
        DWORD passingNumber = 0;
        BYTE loopId = 1;
        DWORD transponder = 0;
        QRVTIME clockTime = 0;
        WORD strength = 0;
        WORD hits = 0;
        WORD flags = 0;
        const CP3Field* code = nullptr;
        BYTE gps = 0;
        DWORD userFlags = 0;
        BYTE highBits = 0;
        QRVTIME utcTime = 0;
        for (const CP3Field* field = record.FieldGetHead(); field != nullptr; field = record.FieldGetNext()) {
            switch (field->GetTag()) {
                case 1:
                    ReadValue(*field, passingNumber);
                    break;
                case 2:
                    ReadValue(*field, loopId);
                    break;
                case 3:
                    ReadValue(*field, transponder);
                    break;
                case 4:
                    ReadValue(*field, clockTime);
                    break;
                case 5:
                    ReadValue(*field, strength);
                    break;
                case 6:
                    ReadValue(*field, hits);
                    break;
                case 8:
                    ReadValue(*field, flags);
                    break;
                case 10:
                    // Only the pointer is kept, because the choice between text and number also
                    // depends on tags 3 and 15, which may come later in the walk. The text is used
                    // when the number is 0, and the high bits are then left out.
                    code = field;
                    break;
                case 12:
                    // The bits are applied after the walk, when the clock time, flags and UTC time
                    // are known. Bit 0 makes the clock time the UTC time, replacing what tag 16
                    // gave; bit 1 adds 0x10 to the flags. With a value of 3 and flags of 0x02, the
                    // message carries the clock time twice and flags of 0x12.
                    ReadValue(*field, gps);
                    break;
                case 14:
                    ReadValue(*field, userFlags);
                    break;
                case 15:
                    // Extends the number of tag 3 from bit 29 upwards: high bits of 1 and a
                    // transponder of 5 give 0x20000005. A DWORD has room for three bits there, so
                    // higher ones fall out of the shift.
                    ReadValue(*field, highBits);
                    break;
                case 16:
                    ReadValue(*field, utcTime);
                    break;
                default:
                    break;
            }
        }

        // Newer transponders report their code as text only; the number field then holds 0.
        if (transponder == 0 && code != nullptr && code->GetDataLength() > 0)
            transponder = StringToTransponder(TextField(record, 10));
        else if (highBits != 0)
            transponder |= DWORD(highBits) << 29;
        if (gps & 0x01)
            utcTime = clockTime;
        if (gps & 0x02)
            flags = static_cast<WORD>(flags | 0x10);

        auto message = NewDecoderMessage(DM_DEC_PASSING, decoderId);
        *message << passingNumber << loopId << transponder << clockTime << utcTime << hits << strength
                 << flags << userFlags;
        roadstamps::Stamp(roadstamps::Stage::Port, passingNumber);
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessPassingRecord()")
}

// Missing fields become 0, except tag 7, which becomes 20. The template types also fix the layout
// of the message, one WORD followed by six BYTEs: changing one of them shifts what the receiver
// reads after it.
void CP3Protocol::ProcessStatusRecord(DWORD decoderId, CP3Record& record) {
    QRV_TRY {
        auto message = NewDecoderMessage(DM_DEC_STATUS, decoderId);
        *message << FieldOr<WORD>(record, 1, 0) << FieldOr<BYTE>(record, 6, 0) << FieldOr<BYTE>(record, 7, 20)
                 << FieldOr<BYTE>(record, 8, 0) << FieldOr<BYTE>(record, 9, 0) << FieldOr<BYTE>(record, 10, 0)
                 << FieldOr<BYTE>(record, 11, 0);
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessStatusRecord()")
}

// The request id is compared first, so that an answer to another program's request posts nothing;
// a missing id is compared as 0. Tag 1 is one byte in the record but an int in the message, and
// the serial port at the end comes from this object, not from the record.
void CP3Protocol::ProcessVersionRecord(DWORD decoderId, CP3Record& record) {
    QRV_TRY {
        if (!CheckRequestID(FieldOr<INT64>(record, kTagRequestID, 0)))
            return;
        auto message = NewDecoderMessage(DM_DEC_VERSION, decoderId);
        *message << int(FieldOr<BYTE>(record, 1, 0)) << TextField(record, 2) << TextField(record, 3)
                 << FieldOr<DWORD>(record, 4, 0) << FieldOr<QRVTIME>(record, 8, 0)
                 << FieldOr<WORD>(record, 10, 0) << FieldOr<DWORD>(record, 12, 0) << GetSerialPort();
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessVersionRecord()")
}

// A missing bound is posted as 0xFFFFFFFF, which keeps it apart from a real passing number of 0.
void CP3Protocol::ProcessResendPassingsRecord(DWORD decoderId, CP3Record& record) {
    QRV_TRY {
        auto message = NewDecoderMessage(DM_DEC_RESEND_PASSINGS, decoderId);
        *message << FieldOr<DWORD>(record, 1, 0xFFFFFFFF) << FieldOr<DWORD>(record, 2, 0xFFFFFFFF);
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessResendPassingsRecord()")
}

std::unique_ptr<CMessage> CP3Protocol::NetworkMessage(WORD code, DWORD decoderId, CP3Record& record,
                                                      BYTE firstAddressTag) const {
    // Builds the part both network records have in common and leaves the posting to the caller,
    // which may append more. The result is null when the request id does not match. The addresses
    // stand in four consecutive tags, so a first tag of 2 reads 2 to 5 and one of 8 reads 8 to 11;
    // a missing address becomes four zero octets.
    QRV_TRY {
        if (!CheckRequestID(FieldOr<INT64>(record, kTagRequestID, 0)))
            return nullptr;
        auto message = NewDecoderMessage(code, decoderId);
        *message << FieldOr<BYTE>(record, 1, 0);
        for (BYTE tag = firstAddressTag; tag < firstAddressTag + 4; ++tag)
            AppendAddress(*message, FieldOr<DWORD>(record, tag, 0));
        return message;
    }
    QRV_CATCH("CP3Protocol::NetworkMessage()")
}

void CP3Protocol::ProcessNetworkRecord(DWORD decoderId, CP3Record& record) {
    QRV_TRY {
        if (auto message = NetworkMessage(DM_DEC_NET_SETTINGS, decoderId, record, 2))
            Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessNetworkRecord()")
}

void CP3Protocol::ProcessNetworkRecordV2(DWORD decoderId, CP3Record& record) {
    // The message is that of ProcessNetworkRecord with one more byte at its end, taken from tag 7
    // or 1 when the record has none.
    QRV_TRY {
        if (auto message = NetworkMessage(DM_DEC_NET_SETTINGS_V2, decoderId, record, 8)) {
            *message << FieldOr<BYTE>(record, 7, 1);
            Post(std::move(message));
        }
    }
    QRV_CATCH("CP3Protocol::ProcessNetworkRecordV2()")
}

void CP3Protocol::ProcessTimingRecord(DWORD decoderId, CP3Record& record) {
    // Without the squelch the record is not taken for an answer and nothing is posted; the other
    // four values fall back to 0. They are posted in the order in which OnTimingSettings reads
    // them from a setting.
    QRV_TRY {
        WORD squelch = 0;
        if (!ReadField(record, 1, squelch))
            return;
        auto message = NewDecoderMessage(DM_DEC_TIMING_SETTINGS, decoderId);
        *message << squelch;
        for (BYTE tag = 2; tag <= 5; ++tag)
            *message << FieldOr<DWORD>(record, tag, 0);
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessTimingRecord()")
}

void CP3Protocol::ProcessPassingsInfoRecord(DWORD decoderId, CP3Record& record) {
    // All four values have to be there at full width, so an incomplete answer posts nothing
    // instead of a range with an invented end. The message starts with the session key (tag 2) and
    // then gives the session id (tag 1).
    QRV_TRY {
        // The echo of a passings-info setting carries the request id; only answers count.
        if (record.FieldFind(kTagRequestID) != nullptr)
            return;
        DWORD sessionId = 0, sessionKey = 0, firstId = 0, lastId = 0;
        if (!ReadField(record, 1, sessionId) || !ReadField(record, 2, sessionKey) ||
            !ReadField(record, 3, firstId) || !ReadField(record, 4, lastId))
            return;
        auto message = NewDecoderMessage(DM_DEC_PASSINGS_INFO, decoderId);
        *message << sessionKey << sessionId << firstId << lastId;
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessPassingsInfoRecord()")
}

void CP3Protocol::ProcessGetTimeRecord(DWORD decoderId, CP3Record& record) {
    // The request id is the clock reading that OnGetTime put into the request. It is posted back
    // instead of being compared with m_requestId, so the receiver can relate the answer to the
    // moment of sending. The lag is QRVTIME_NONE unless the bytes came in with a measured one.
    QRV_TRY {
        QRVTIME requestId = 0;
        QRVTIME clockTime = 0;
        if (!ReadField(record, kTagRequestID, requestId) || !ReadField(record, 1, clockTime))
            return;
        QRVTIME utcTime = 0;
        WORD flags = 0;
        if (record.GetVersion() == 1) {
            // Version 1 packs both facts into one byte: a value of 3 posts the clock time as UTC
            // time and flags of 1, and a value of 0 leaves both at 0.
            const BYTE bits = FieldOr<BYTE>(record, 2, 0);
            if (bits & 0x01)
                utcTime = clockTime;
            if (bits & 0x02)
                flags = 1;
        } else {
            // Other versions have a field for each; a missing one keeps its 0.
            ReadField(record, 4, flags);
            ReadField(record, 5, utcTime);
        }
        auto message = NewDecoderMessage(DM_DEC_GET_TIME, decoderId);
        *message << requestId << clockTime << utcTime << flags << m_networkLag;
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessGetTimeRecord()")
}

void CP3Protocol::ProcessBeepRecord(DWORD decoderId, CP3Record& record) {
    // The three values belong together, so the record is dropped when one of them is missing or
    // too short.
    QRV_TRY {
        WORD frequency = 0, duration = 0, hold = 0;
        if (!ReadField(record, 1, frequency) || !ReadField(record, 2, duration) ||
            !ReadField(record, 3, hold))
            return;
        auto message = NewDecoderMessage(DM_DEC_BEEP, decoderId);
        *message << frequency << duration << hold;
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessBeepRecord()")
}

void CP3Protocol::ProcessPingBoxRecord(DWORD decoderId, CP3Record& record) {
    // Tag 1 only has to be present and may be empty, while tags 2 and 4 to 7 need their full
    // width. An echo of the request, whose fields are all empty, therefore posts nothing. Tags 8
    // and 9 are optional and become 0, and they are posted right after the clock time, ahead of
    // tags 4 to 7.
    QRV_TRY {
        QRVTIME clockTime = 0;
        WORD strength = 0, temperature = 0;
        BYTE activity = 0;
        DWORD count = 0;
        if (record.FieldFind(1) == nullptr || !ReadField(record, 2, clockTime) ||
            !ReadField(record, 4, strength) || !ReadField(record, 5, temperature) ||
            !ReadField(record, 6, activity) || !ReadField(record, 7, count))
            return;
        auto message = NewDecoderMessage(DM_DEC_PING_BOX, decoderId);
        // The loop id and activity bytes of the message are not in the record: always 1.
        *message << TextField(record, 1) << clockTime << FieldOr<QRVTIME>(record, 8, 0)
                 << FieldOr<WORD>(record, 9, 0) << strength << temperature << activity << count << BYTE(1)
                 << BYTE(1);
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessPingBoxRecord()")
}

void CP3Protocol::ProcessDisplayRecord(DWORD decoderId, CP3Record& record) {
    // A record without tag 1 is still posted, with an empty image.
    QRV_TRY {
        // The record keeps one field per tag, the last one sent: that is the image.
        std::vector<BYTE> image;
        if (const CP3Field* field = record.FieldFind(1))
            image.assign(field->GetData(), field->GetData() + field->GetDataLength());
        auto message = NewDecoderMessage(DM_DEC_DISPLAY, decoderId);
        *message << image;
        Post(std::move(message));
    }
    QRV_CATCH("CP3Protocol::ProcessDisplayRecord()")
}

// ---- Request id ----------------------------------------------------------------------------------

void CP3Protocol::SetCheckRequestID(bool on) {
    // Each call with `on` draws a new id, so answers to requests sent before it no longer match.
    // Requests must therefore be sent after the check is switched on.
    QRV_TRY {
        if (!on) {
            // "None" means two things at once: AddRequestID adds no field, and CheckRequestID
            // accepts every answer.
            m_requestId = QRVTIME_NONE;
            return;
        }
        std::random_device device;
        do {
            // Two draws fill the 64 bits: a high part of 1 and a low part of 2 give
            // 0x0000000100000002. The mask keeps the second draw out of the upper half.
            const UINT64 high = device();
            const UINT64 low = device();
            m_requestId = static_cast<INT64>(high << 32 | (low & 0xFFFFFFFFu));
        } while (m_requestId == QRVTIME_NONE);  // "none" would switch the check off
    }
    QRV_CATCH("CP3Protocol::SetCheckRequestID()")
}

// With the check off every id passes, a missing one included. With it on, only the id that
// AddRequestID sends is accepted.
bool CP3Protocol::CheckRequestID(INT64 requestId) const {
    return m_requestId == QRVTIME_NONE || requestId == m_requestId;
}

// ---- Commands ------------------------------------------------------------------------------------

bool CP3Protocol::ProcessMessage(CMessage& message, std::vector<BYTE>& output, QRVTIME& time) {
    // The result tells whether `output` holds a record to send; false means that there is nothing
    // to send, as for a code without a case. `time` is written by the get-time command alone, so a
    // caller should not read it after other commands.
    QRV_TRY {
        // A command that fails half-way leaves no record under construction for the next one.
        platform::ScopeGuard discard([this]() noexcept { DiscardCommand(); });
        message.Reset();
        switch (message.GetCode()) {
            case DM_DEC_RESET:
                return OnReset(message, output);
            case DM_DEC_VERSION:
                return OnGetVersion(message, output);
            case DM_DEC_RESEND_PASSINGS:
                return OnResendPassings(message, output);
            case DM_DEC_NET_SETTINGS:
                return OnNetSettings(message, output);
            case DM_DEC_TIMING_SETTINGS:
                return OnTimingSettings(message, output);
            case DM_DEC_PASSINGS_INFO:
                return OnPassingsInfo(message, output);
            case DM_DEC_NET_SETTINGS_V2:
                return OnNetSettingsV2(message, output);
            case DM_DEC_PING:
                return OnPing(message, output);
            case DM_DEC_GET_TIME: {
                // The time is the request's id: a second request within the same clock reading could
                // not be told apart from the first, so it is not sent.
                time = GetCurrentTime();
                // `time` is already set when the request is refused, so the result has to be
                // looked at first. With a clock reading of 1000 for two requests, the first is
                // sent and the second refused; at 1001 the next one goes out.
                if (time == m_lastGetTime)
                    return false;
                // Remembered before the record is built, so a reading whose command fails is not
                // used a second time.
                m_lastGetTime = time;
                return OnGetTime(message, output, time);
            }
            case DM_DEC_BEEP:
                return OnBeep(message, output);
            case DM_DEC_POWER_OFF:
                return OnPowerOffDecoder(message, output);
            case DM_DEC_PING_BOX:
                return OnPingBox(message, output);
            case DM_DEC_DISPLAY_TEXT:
                return OnDisplaySettings(message, output);
            case DM_DEC_DISPLAY:
                return OnAskDisplay(message, output);
            case DM_DEC_ADD_PASSING:
                return OnAddPassing(message, output);
            case DM_DEC_MODIFY_PASSING:
                return OnModifyPassing(message, output);
            default:
                return false;
        }
    }
    QRV_CATCH("CP3Protocol::ProcessMessage()")
}

CP3Record& CP3Protocol::BeginCommand(WORD type) {
    // The parser builds one record at a time and gives null while another is open. m_commandOpen
    // is set only after that test, so DiscardCommand closes a record only when it was opened here.
    // The record remains the parser's: handlers use the reference up to EndCommand and no further.
    QRV_TRY {
        CP3Record* record = m_parser.BeginCreateRecord(type, 0);
        if (record == nullptr)
            ThrowQRVException("a command record is still being built");
        m_commandOpen = true;
        return *record;
    }
    QRV_CATCH("CP3Protocol::BeginCommand()")
}

bool CP3Protocol::EndCommand(std::vector<BYTE>& output) {
    // The flag is cleared first: if finishing the record throws, the guard in ProcessMessage must
    // not try to finish it again. The result is always true, so that handlers can return it as
    // their own.
    QRV_TRY {
        m_commandOpen = false;
        m_parser.EndCreateRecord(output);
        return true;
    }
    QRV_CATCH("CP3Protocol::EndCommand()")
}

void CP3Protocol::DiscardCommand() noexcept {
    // The guard runs this on every way out of ProcessMessage; after a command that was finished,
    // or one that opened no record, there is nothing to do.
    if (!m_commandOpen)
        return;
    m_commandOpen = false;
    std::vector<BYTE> unused;
    // An open record is closed by finishing it into a buffer that nobody sends, which frees the
    // parser for the next command. Since this function is noexcept and may run while another
    // exception is on its way, an error is reported here instead of being passed on.
    QRVRunOutermost(
        "CP3Protocol::DiscardCommand()", [&] { m_parser.EndCreateRecord(unused); },
        ReportTo("Decoder command not discarded cleanly"));
}

void CP3Protocol::AddDecoderID(CP3Record& record, DWORD decoderId) {
    // A record without the id field is meant for every decoder that receives it, so kAllDecoders
    // is expressed by leaving the field out, not by sending its value.
    QRV_TRY {
        if (decoderId != kAllDecoders)
            *record.AddField(kTagDecoderID) << decoderId;
    }
    QRV_CATCH("CP3Protocol::AddDecoderID()")
}

void CP3Protocol::AddRequestID(CP3Record& record) const {
    // Without a check there is no field, and CheckRequestID then accepts answers that have none.
    QRV_TRY {
        if (m_requestId != QRVTIME_NONE)
            *record.AddField(kTagRequestID) << QRVTIME(m_requestId);
    }
    QRV_CATCH("CP3Protocol::AddRequestID()")
}

// For kAllDecoders the record has no fields at all and resets every decoder it reaches; a caller
// that means one decoder must pass its id.
bool CP3Protocol::OnReset(CMessage& message, std::vector<BYTE>& output) {
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(kRecordReset);
        AddDecoderID(record, decoderId);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnReset()")
}

// The tags listed here are those that ProcessVersionRecord reads. A value added to one list needs
// its tag in the other, or it will arrive as its default.
bool CP3Protocol::OnGetVersion(CMessage& message, std::vector<BYTE>& output) {
    QRV_TRY {
        // Every decoder that hears it answers: the request never names one.
        ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(kRecordVersion);
        AddEmpty(record, {1, 2, 3, 4, 8, 10, 12});
        AddRequestID(record);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnGetVersion()")
}

bool CP3Protocol::OnResendPassings(CMessage& message, std::vector<BYTE>& output) {
    // The bounds are read before the record is opened. A setting sends them as tags 1 and 2; the
    // request sends the same tags empty.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        const bool setting = IsSettingForm(message, 8);
        DWORD first = 0, last = 0;
        if (setting)
            message >> first >> last;
        CP3Record& record = BeginCommand(kRecordResendPassings);
        AddDecoderID(record, decoderId);
        if (setting) {
            *record.AddField(1) << first;
            *record.AddField(2) << last;
        } else {
            AddEmpty(record, {1, 2});
        }
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnResendPassings()")
}

bool CP3Protocol::NetworkCommand(CMessage& message, std::vector<BYTE>& output, WORD type,
                                 std::initializer_list<BYTE> moreTags) {
    // Serves both network commands, which differ in record type and in the extra empty tags. The
    // setting form holds one byte and four addresses in network byte order; a request holds just
    // the ids.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(type);
        AddDecoderID(record, decoderId);
        if (IsSettingForm(message, 8)) {
            BYTE portByte = 0;
            message >> portByte;
            *record.AddField(1) << portByte;
            // The addresses follow one another in the message without tags, so their position
            // decides: the first one goes to tag 2, the fourth to tag 5.
            for (BYTE tag = 2; tag <= 5; ++tag)
                *record.AddField(tag) << ReadAddress(message);
        } else {
            *record.AddField(1) << BYTE(0);
            // Tag 1 has already gone in as a byte of 0, so only the addresses are asked with empty
            // fields.
            AddEmpty(record, {2, 3, 4, 5});
        }
        AddEmpty(record, moreTags);
        AddRequestID(record);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::NetworkCommand()")
}

bool CP3Protocol::OnNetSettings(CMessage& message, std::vector<BYTE>& output) {
    QRV_TRY {
        return NetworkCommand(message, output, kRecordNetwork, {});
    }
    QRV_CATCH("CP3Protocol::OnNetSettings()")
}

bool CP3Protocol::OnNetSettingsV2(CMessage& message, std::vector<BYTE>& output) {
    QRV_TRY {
        return NetworkCommand(message, output, kRecordNetworkV2, {6, 7, 8, 9, 10});
    }
    QRV_CATCH("CP3Protocol::OnNetSettingsV2()")
}

// The order of the five values is fixed by the message, and the widths must match
// ProcessTimingRecord: squelch is a WORD, the others are DWORDs. The request form asks for the
// same five tags.
bool CP3Protocol::OnTimingSettings(CMessage& message, std::vector<BYTE>& output) {
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        const bool setting = IsSettingForm(message, 8);
        WORD squelch = 0;
        DWORD gate = 0, photocell1 = 0, photocell2 = 0, sync = 0;
        if (setting)
            message >> squelch >> gate >> photocell1 >> photocell2 >> sync;
        CP3Record& record = BeginCommand(kRecordTiming);
        AddDecoderID(record, decoderId);
        if (setting) {
            *record.AddField(1) << squelch;
            *record.AddField(2) << gate;
            *record.AddField(3) << photocell1;
            *record.AddField(4) << photocell2;
            *record.AddField(5) << sync;
        } else {
            AddEmpty(record, {1, 2, 3, 4, 5});
        }
        AddRequestID(record);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnTimingSettings()")
}

bool CP3Protocol::OnPassingsInfo(CMessage& message, std::vector<BYTE>& output) {
    // The session key is part of both forms, so the limit is 12 bytes here: a message of 12 asks,
    // one of 16 sets the session id.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        DWORD sessionKey = 0;
        message >> sessionKey;
        const bool setting = IsSettingForm(message, 12);
        DWORD sessionId = 0;
        if (setting)
            message >> sessionId;
        CP3Record& record = BeginCommand(kRecordPassingsInfo);
        AddDecoderID(record, decoderId);
        *record.AddField(2) << sessionKey;
        if (setting) {
            // Marks the setting: its echo is then told apart from an answer.
            *record.AddField(kTagRequestID) << QRVTIME(1);
            *record.AddField(1) << sessionId;
        } else {
            // The request form has no request id field: ProcessPassingsInfoRecord discards records
            // that carry one, so answers to a request have to come back without it.
            record.AddField(1);
        }
        AddEmpty(record, {3, 4});
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnPassingsInfo()")
}

bool CP3Protocol::OnPing(CMessage& message, std::vector<BYTE>& output) {
    // ProcessRecord has no case for ping records, so an answer of this type posts no message.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(kRecordPing);
        AddDecoderID(record, decoderId);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnPing()")
}

bool CP3Protocol::OnGetTime(CMessage& message, std::vector<BYTE>& output, QRVTIME sendTime) {
    // The id field takes the clock reading, not m_requestId, because ProcessGetTimeRecord gives it
    // back as the time of the request. The decoder id of the command is read but not sent, so
    // every decoder that hears the request may answer. The empty tags cover both forms of the
    // answer: 1 and 2 for version 1, 1, 4 and 5 for the others.
    QRV_TRY {
        ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(kRecordGetTime);
        *record.AddField(kTagRequestID) << sendTime;
        AddEmpty(record, {1, 2, 3, 4, 5});
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnGetTime()")
}

bool CP3Protocol::OnBeep(CMessage& message, std::vector<BYTE>& output) {
    // The ids are read only to reach the three values. The record names no decoder, so the beep is
    // not limited to the one in the command.
    QRV_TRY {
        ReadCommandDecoderID(message);
        WORD frequency = 0, duration = 0, hold = 0;
        message >> frequency >> duration >> hold;
        CP3Record& record = BeginCommand(kRecordBeep);
        *record.AddField(1) << frequency;
        *record.AddField(2) << duration;
        *record.AddField(3) << hold;
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnBeep()")
}

bool CP3Protocol::OnPowerOffDecoder(CMessage& message, std::vector<BYTE>& output) {
    // The byte in tag 1 is the same for each command. With kAllDecoders it is the only field, and
    // the record then addresses every decoder it reaches.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(kRecordPowerOff);
        *record.AddField(1) << BYTE(1);
        AddDecoderID(record, decoderId);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnPowerOffDecoder()")
}

bool CP3Protocol::OnPingBox(CMessage& message, std::vector<BYTE>& output) {
    // Asks for the fields without naming a decoder; ProcessPingBoxRecord reads all of these tags
    // but 3.
    QRV_TRY {
        ReadCommandDecoderID(message);
        CP3Record& record = BeginCommand(kRecordPingBox);
        AddEmpty(record, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnPingBox()")
}

bool CP3Protocol::OnDisplaySettings(CMessage& message, std::vector<BYTE>& output) {
    // The length is tested before BeginCommand, so a refused text leaves no open record. It counts
    // bytes, not characters: 255 are sent, 256 are not. An empty text is sent as a field without
    // bytes.
    QRV_TRY {
        ReadCommandDecoderID(message);
        std::string text;
        message >> text;
        // A field of a built record holds at most 255 bytes; a cut text would show the wrong
        // words, so a longer one is not sent.
        if (text.size() > kMaximumFieldLength)
            return false;
        CP3Record& record = BeginCommand(kRecordDisplay);
        record.AddField(4)->WriteBytes(text.data(), static_cast<DWORD>(text.size()));
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnDisplaySettings()")
}

bool CP3Protocol::OnAskDisplay(CMessage& message, std::vector<BYTE>& output) {
    // Tag 1 marks the question and is always sent. The two numbers are optional: 3 and 0 give tag
    // 2 with a value of 3 and no tag 3. Each goes out as a single byte, so callers have to keep
    // them within 0 to 255.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        int first = 0, second = 0;
        message >> first >> second;
        CP3Record& record = BeginCommand(kRecordDisplay);
        *record.AddField(1) << BYTE(1);
        AddDecoderID(record, decoderId);
        if (first != 0)
            *record.AddField(2) << static_cast<BYTE>(first);
        if (second != 0)
            *record.AddField(3) << static_cast<BYTE>(second);
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnAskDisplay()")
}

bool CP3Protocol::OnAddPassing(CMessage& message, std::vector<BYTE>& output) {
    // Uses the tags of a received passing. The number (tag 1) and the time (tag 4) are left empty,
    // since the command has no values for them; the transponder and user flags are sent as full
    // DWORDs.
    QRV_TRY {
        const DWORD decoderId = ReadCommandDecoderID(message);
        DWORD transponder = 0, userFlags = 0;
        message >> transponder >> userFlags;
        CP3Record& record = BeginCommand(kRecordPassing);
        AddDecoderID(record, decoderId);
        record.AddField(1);
        *record.AddField(3) << transponder;
        record.AddField(4);
        *record.AddField(14) << userFlags;
        return EndCommand(output);
    }
    QRV_CATCH("CP3Protocol::OnAddPassing()")
}

bool CP3Protocol::OnModifyPassing(CMessage& /*message*/, std::vector<BYTE>& /*output*/) {
    // Decoders keep their passings as they detected them.
    return false;
}
