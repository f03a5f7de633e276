// CDecoderList: the decoder manager's list of the decoders it has heard, with their timebase and
// synchronisation, the ping boxes and the passings held back for restoring. The decoder manager
// hands it every decoded record of the ports and the UDP service and the decoder requests of its
// subscribers.
//
// FIXME: the decoders themselves (their state, timebase, clock synchronisation, passing numbers,
// restoring of missed passings, status, ping boxes, commands and settings) are not here yet. Until
// they are, OnPassing hands every passing a decoder reports on at once, with the decoder id as its
// decoder number and its decoder-clock time as its time of day, and drops the passings a decoder
// resends from its memory; every other handler keeps nothing, and the lists it answers are empty.
//
// Ownership: the decoder manager owns the list; the services outlive it. Threads: the decoder
// manager's thread only.
#pragma once

#include <memory>

#include "platform/Types.h"

class CDecoderManagerServices;
class CIniFile;
class CKXBuffer;
class CMessage;

class CDecoderList {
public:
    explicit CDecoderList(CDecoderManagerServices& owner);
    ~CDecoderList();

    CDecoderList(const CDecoderList&) = delete;
    CDecoderList& operator=(const CDecoderList&) = delete;

    // The timebase settings of "DecoderManager.ini".
    void ReadSettings(CIniFile& file);
    void WriteSettings(CIniFile& file) const;

    // Every timer tick.
    void CheckDecoders();
    // Before a network scan: decoders not on a port lose their availability until they report.
    void ResetAvailableDecoders();
    // Whether a timebase decoder that is on a port and active exists, so that a clock
    // synchronisation can run.
    bool HasUsableTimebase() const;

    // DWORD decoder count, each decoder with its synchronisation state, then the timebase.
    void AllDecodersToMessage(CKXBuffer& message) const;
    // DWORD count, then the ping-box records.
    void AllPingBoxesToMessage(CKXBuffer& message) const;

    // Subscriber requests: DM_DECODER_MODIFY, DM_DECODER_POWER_OFF, DM_DECODER_RESET,
    // DM_TIMEBASE, DM_PINGBOX_ASK, DM_DISPLAY_ASK. Never a reply.
    void ProcessMessage(CMessage& message);
    // DM_PORT_REMOVE: the decoders of that port are dropped.
    void OnRemovePort(CMessage& message);
    // DM_RESTORED_PASSINGS_ALL: the reply with the held-back passings.
    std::unique_ptr<CMessage> OnAllRestoredPassings(CMessage& request);
    // DM_RESTORE_PASSINGS.
    void OnRestorePassings(CMessage& message);

    // Decoded records (port id and decoder id first).
    void OnPassing(CMessage& message);
    void OnStatus(CMessage& message);
    void OnData(CMessage& message);
    void OnResendPassings(CMessage& message);
    void OnTime(CMessage& message);
    void OnPingBox(CMessage& message);
    void OnDisplay(CMessage& message);
    // DM_THREAD_SYNC_AT from the UDP service.
    void OnSyncAt(CMessage& message);
    // The data manager's answer DM_DATA_LAST_PASSING_ID.
    void OnGetLastPassingID(CMessage& message);

private:
    CDecoderManagerServices& m_owner;
    // The stored timebase choice, written back as it was read.
    DWORD m_timebaseDecoderId = 0xFFFFFFFF;
    int m_utcOffset = 0;
    DWORD m_timeZoneIndex = 0xFFFFFFFF;
};
