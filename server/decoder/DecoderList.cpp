#include "server/decoder/DecoderList.h"

#include "common/IniFile.h"
#include "datamodel/BasePassing.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/decoder/DecodedRecords.h"
#include "server/decoder/DecoderManagerServices.h"
#include "server/decoder/DecoderMessageId.h"

namespace {

constexpr const char* kTimebaseSection = "Timebase";
// The run being timed, in a passings message.
constexpr DWORD kCurrentRun = 0xFFFFFFFF;
// The transponder number of the passings with which a decoder only reports its passing count.
constexpr DWORD kTransponderCounter = 9993;
// Passing flag: the decoder resent the passing from its memory.
constexpr WORD kFlagResent = 0x02;
constexpr DWORD kDecoderIdMask = 0x00FFFFFF;

}  // namespace

CDecoderList::CDecoderList(CDecoderManagerServices& owner) : m_owner(owner) {}

CDecoderList::~CDecoderList() = default;

void CDecoderList::ReadSettings(CIniFile& file) {
    QRV_TRY {
        DWORD offset = 0;
        file.Read(kTimebaseSection, "MACAddress", m_timebaseDecoderId, 0xFFFFFFFF);
        file.Read(kTimebaseSection, "Offset", offset, 0);
        file.Read(kTimebaseSection, "TimezoneIndex", m_timeZoneIndex, 0xFFFFFFFF);
        m_utcOffset = static_cast<int>(offset);
    }
    QRV_CATCH("CDecoderList::ReadSettings()")
}

void CDecoderList::WriteSettings(CIniFile& file) const {
    QRV_TRY {
        file.Write(kTimebaseSection, "MACAddress", m_timebaseDecoderId);
        file.Write(kTimebaseSection, "Offset", m_utcOffset);
        file.Write(kTimebaseSection, "TimezoneIndex", m_timeZoneIndex);
    }
    QRV_CATCH("CDecoderList::WriteSettings()")
}

void CDecoderList::CheckDecoders() {
    // FIXME: decoder checks (lost decoders, ping boxes) come with the decoder state.
}

void CDecoderList::ResetAvailableDecoders() {
    // FIXME: availability belongs to the decoder state.
}

bool CDecoderList::HasUsableTimebase() const {
    // FIXME: no decoder can be the timebase before the decoder state exists.
    return false;
}

void CDecoderList::AllDecodersToMessage(CKXBuffer& message) const {
    QRV_TRY {
        // FIXME: the decoders and their synchronisation state come with the decoder state.
        message << DWORD{0} << m_timebaseDecoderId << m_utcOffset << m_timeZoneIndex;
    }
    QRV_CATCH("CDecoderList::AllDecodersToMessage()")
}

void CDecoderList::AllPingBoxesToMessage(CKXBuffer& message) const {
    QRV_TRY {
        // FIXME: ping boxes come with the decoder state.
        message << DWORD{0};
    }
    QRV_CATCH("CDecoderList::AllPingBoxesToMessage()")
}

void CDecoderList::ProcessMessage(CMessage& /*message*/) {
    // FIXME: decoder changes, power off, reset, timebase, ping-box and display requests.
}

void CDecoderList::OnRemovePort(CMessage& /*message*/) {
    // FIXME: the decoders of the port are dropped once there are decoders.
}

std::unique_ptr<CMessage> CDecoderList::OnAllRestoredPassings(CMessage& request) {
    QRV_TRY {
        // FIXME: held-back passings come with restoring.
        auto reply = std::make_unique<CMessage>(DM_RESTORED_PASSINGS_ALL, request);
        *reply << DWORD{0};
        return reply;
    }
    QRV_CATCH("CDecoderList::OnAllRestoredPassings()")
}

void CDecoderList::OnRestorePassings(CMessage& /*message*/) {
    // FIXME: restoring of missed passings.
}

void CDecoderList::OnPassing(CMessage& message) {
    QRV_TRY {
        DWORD portId = 0;
        DWORD decoderId = 0;
        message >> portId >> decoderId;
        CDecPassing decoded(0);
        decoded.ParserMessageToPassing(message);
        // FIXME: the decoder's passing-number check, its timebase offset and synchronisation, and
        // holding resent passings back for restoring come with the decoder state. Until then a
        // resent passing is not sent a second time, and counter passings are never sent.
        if ((decoded.GetFlags() & kFlagResent) != 0 || decoded.GetTransponderNr() == kTransponderCounter)
            return;
        CModifyPassing passing;
        passing = decoded;
        passing.SetDecoderID(decoderId & kDecoderIdMask);
        passing.SetTimebaseOffset(0);
        passing.CalculateTimeOfDay(false);
        CMessage added(DM_PASSINGS_ADD, 0, 0, 0);
        added << kCurrentRun << DWORD{1};
        passing.PassingToMessage(added);
        m_owner.BroadcastMessage(added);
    }
    QRV_CATCH("CDecoderList::OnPassing()")
}

void CDecoderList::OnStatus(CMessage& /*message*/) {
    // FIXME: decoder status reports come with the decoder state.
}

void CDecoderList::OnData(CMessage& /*message*/) {
    // FIXME: decoders are made and kept up to date from their records with the decoder state.
}

void CDecoderList::OnResendPassings(CMessage& /*message*/) {
    // FIXME: restoring of missed passings.
}

void CDecoderList::OnTime(CMessage& /*message*/) {
    // FIXME: clock synchronisation.
}

void CDecoderList::OnPingBox(CMessage& /*message*/) {
    // FIXME: ping boxes come with the decoder state.
}

void CDecoderList::OnDisplay(CMessage& /*message*/) {
    // FIXME: decoder displays come with the decoder commands.
}

void CDecoderList::OnSyncAt(CMessage& /*message*/) {
    // FIXME: clock synchronisation.
}

void CDecoderList::OnGetLastPassingID(CMessage& /*message*/) {
    // FIXME: restoring of missed passings.
}
