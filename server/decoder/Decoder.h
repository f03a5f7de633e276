// CDecoder: the decoder manager's state of one decoder it has heard from: who the decoder is and
// how its passings are tagged (override id, key), whether it is connected, its last status
// (noise, GPS, satellites, loop triggers), firmware and options, timing and network settings, the
// values of its clock synchronisation, and the bookkeeping with which missed passings are
// restored from the decoder's memory. It writes its record for the subscribers, takes back the
// settings a console edits, turns status changes and replies into warnings, and sends the
// decoder its commands (asks, settings, power off, reset, resend, beeps, display).
//
// Decoder record (DecoderToMessage; consoles read and write exactly this layout): DWORD decoder
// id, DWORD override id, DWORD key, DWORD port id, int active, int available, BYTE GPS status,
// int type, string name, string version, string date text, string spare text, DWORD version
// value, 64-bit version time, WORD build, DWORD option flags, DWORD gate, WORD squelch, DWORD
// photocell 1, DWORD photocell 2, DWORD sync, BYTE serial port number, BYTE network port, BYTE
// address mode, DWORD IP address, DWORD subnet mask, DWORD gateway, DWORD DNS, BYTE expected
// loop triggers, BYTE loop triggers.
// Synchronisation record (SyncToMessage): 64-bit decoder time at sync, lag, offset, drift, BYTE
// UTC flag. DM_DECODER_SYNC carries the decoder id and this record.
//
// A console's record (MessageToDecoder) is read whole before anything changes; its key, port id,
// active and available fields are the server's own and are not taken, and its timing settings
// are brought into their ranges.
//
// Times are signed 64-bit microseconds; "none" is 0x7FFFFFFFFFFFFFFF for times and 0xFFFFFFFF for
// ids.
//
// Ownership: the decoder list owns its decoders; the services outlive them. Threads: the decoder
// manager's module thread only; no locks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

class CDecoderListServices;
struct CDecoderTone;
class CKXBuffer;
class CMessage;
class CStatus;

// The GPS status bit of a decoder whose clock follows GPS.
inline constexpr BYTE kGPSSynchronised = 0x02;

class CDecoder {
public:
    static constexpr DWORD kNone = 0xFFFFFFFF;
    static constexpr INT64 kTimeNone = 0x7FFFFFFFFFFFFFFFLL;
    // Firmware builds: below kOldestBuild the version warning asks for an update.
    static constexpr WORD kOldestBuild = 104;
    // Every this many restored passings, and at the last, the progress is broadcast.
    static constexpr DWORD kRestoreProgressStep = 20;

    CDecoder(DWORD portId, DWORD decoderId, CDecoderListServices& manager);

    CDecoder(const CDecoder&) = delete;
    CDecoder& operator=(const CDecoder&) = delete;

    // "02-5A-3C-" and the three bytes of the decoder id.
    std::string GetMACAddressAsString() const;
    // "Decoder (<override id>, <MAC>): ", the prefix of the decoder's warnings.
    std::string DecoderToString() const;
    // The set options among gps, gprs, modem, flash, dev, in that order, joined by ", ".
    std::string OptionsToString() const;
    // The table row of the decoders web page; every text from the decoder is escaped.
    std::string ToHTML(const std::string& oldFirmwareTip, const std::string& newFirmwareTip) const;

    void SetOverrideID(DWORD overrideId);
    // A warning about this decoder: its prefix, then `text`.
    void Warn(BYTE kind, const std::string& text);
    void DecoderToMessage(CKXBuffer& message) const;
    // A console's record after the decoder id; see the class comment.
    void MessageToDecoder(CKXBuffer& message);
    void SyncToMessage(CKXBuffer& message) const;
    // The decoder record under `code` to every subscriber.
    void BroadcastDecoder(WORD code);

    // A decoder reply (version, settings, passings info, beep, error), read past port id and
    // decoder id; other codes are ignored.
    void ProcessMessage(CMessage& message);
    // A status record: noise, GPS status, loop triggers, with their warnings.
    void SetGPS(const CStatus& status);
    // Connected (true) or lost (false); a decoder without a port is left alone.
    void SetActive(bool active);

    // Synchronisation values.
    void ResetSync(bool send);
    void SetLastSync(QRVTIME syncAt, QRVTIME decoderTime, INT64 offset, QRVTIME lag, BYTE utc);
    void SetLastSyncOffset(INT64 offset);

    // Restoring missed passings. `gaps`: the numbers of the decoder's numbering missing below its
    // last stored passing (the data manager's answer, less what is held back or left out here);
    // each is asked for as far as the memory holds it, with what follows the last stored one. A
    // memory that ends below the last stored number was cleared: it numbers afresh, and all of it
    // is asked for.
    using Range = std::pair<DWORD, DWORD>;
    void OnGetLastPassingID(DWORD lastPassingId, const std::vector<Range>& gaps = {});
    void CheckRestorePassings();
    // The gaps still to be asked for (CheckRestorePassings asks them once the clock is known).
    const std::vector<Range>& GetRestoreGaps() const { return m_restoreGaps; }
    // Asks the decoder to send the passings from `from` to `to` again and counts them as they come.
    void ResendPassings(DWORD from, DWORD to);
    // A gap in live numbers asks for the missed passings; a live number below the last tells the
    // data manager that the decoder numbers afresh.
    void CheckPassingNumber(DWORD passingId, bool resent);
    void IncreaseRestoredCounter();

    // Commands to the decoder (through its port thread).
    void AskVersion();
    void AskNetSettings();
    void AskNetSettingsV2();
    void AskTimingSettings();
    void AskPassingsInfo();
    void AskPingBox();
    void AskDisplay(int first, int second);
    void PowerOffDecoder();
    void ResetDecoder();
    void SetNetSettings();
    void SetTimingSettings();
    void SetResendPassings(DWORD from, DWORD to);
    void SetPassingsInfo(DWORD sessionId);
    void SetBeep(WORD frequency, WORD duration, WORD hold);
    void SetDisplayText(const std::string& text);
    void SendFirstTone();
    void SendNextTone();

    DWORD GetDecoderID() const { return m_decoderId; }
    DWORD GetOverrideID() const { return m_overrideId; }
    DWORD GetKey() const { return m_key; }
    DWORD GetPortID() const { return m_portId; }
    void SetPortID(DWORD portId) { m_portId = portId; }
    bool GetActive() const { return m_active != 0; }
    bool GetAvailable() const { return m_available != 0; }
    void SetAvailable(bool available) { m_available = available ? 1 : 0; }
    bool GetPassingInfoKnown() const { return m_passingInfoKnown != 0; }
    // The decoder list's silence check: the count after this tick.
    int IncreaseSilenceCounter() { return ++m_silenceCounter; }
    BYTE GetNoise() const { return m_noise; }
    BYTE GetGPSStatus() const { return m_gpsStatus; }
    BYTE GetUTC() const { return m_utc; }
    // A clock on UTC is known without a synchronisation: setting the flag runs the restore check.
    void SetUTC(BYTE utc);
    BYTE GetSatellites() const { return m_satellites; }
    BYTE GetLoopTriggers() const { return m_loopTriggers; }
    BYTE GetExpectedLoopTriggers() const { return m_expectedLoopTriggers; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetVersion() const { return m_version; }
    WORD GetBuild() const { return m_build; }
    DWORD GetOptionFlags() const { return m_optionFlags; }
    BYTE GetSerialPortNumber() const { return m_serialPortNumber; }
    void SetSerialPortNumber(BYTE number) { m_serialPortNumber = number; }
    WORD GetSquelch() const { return m_squelch; }
    DWORD GetGate() const { return m_gate; }
    DWORD GetPhotocell1() const { return m_photocell1; }
    DWORD GetPhotocell2() const { return m_photocell2; }
    DWORD GetSync() const { return m_sync; }
    DWORD GetIPAddress() const { return m_ipAddress; }
    DWORD GetSubnetMask() const { return m_subnetMask; }
    DWORD GetGateway() const { return m_gateway; }
    DWORD GetDNS() const { return m_dns; }
    QRVTIME GetSyncAt() const { return m_syncAt; }
    QRVTIME GetDecoderTimeAtSync() const { return m_decoderTimeAtSync; }
    QRVTIME GetLag() const { return m_lag; }
    void SetLag(QRVTIME lag) { m_lag = lag; }
    INT64 GetOffset() const { return m_offset; }
    INT64 GetFirstOffset() const { return m_firstOffset; }
    INT64 GetDrift() const { return m_drift; }
    bool GetOffsetKnown() const { return m_offsetKnown != 0; }
    bool GetPowerCycled() const { return m_powerCycled != 0; }
    DWORD GetRestoreFrom() const { return m_restoreFrom; }
    DWORD GetRestoreTo() const { return m_restoreTo; }
    bool GetRestorePending() const { return m_restorePending != 0; }
    DWORD GetRestoredCount() const { return m_restoredCount; }
    DWORD GetRestoreTotal() const { return m_restoreTotal; }
    DWORD GetLastPassingID() const { return m_lastPassingId; }
    // The numbering the decoder's passing numbers belong to (the session id it keeps): each time
    // its numbering starts again it is given a new one, so that a number of the new numbering is
    // never taken for the same number of an earlier one. 0 until the decoder has told it.
    DWORD GetNumbering() const { return m_numbering; }
    // A session id for a numbering that starts again: above `previous` and never 0 (a decoder
    // switched on) or 1; the seconds of the clock, so that ids given before a stop stay below.
    static DWORD NewNumbering(DWORD previous);

private:
    void OnVersion(CMessage& message);
    // The network settings reply; the second version carries the address mode too.
    void OnNetSettings(CMessage& message, bool withAddressMode);
    void OnTimingSettings(CMessage& message);
    void OnPassingsInfo(CMessage& message);
    void OnBeep();
    void OnError(CMessage& message);
    // A command message with the port id and the decoder id written.
    std::unique_ptr<CMessage> NewCommand(WORD code) const;
    void Send(std::unique_ptr<CMessage> command);
    // A beep of the tone; nothing without one.
    void SendTone(const CDecoderTone* tone);

    CDecoderListServices& m_manager;
    DWORD m_decoderId;
    DWORD m_overrideId = 0;
    DWORD m_key = 0;
    DWORD m_portId;
    int m_active = 0;
    // The version warning of this connection is written (OnVersion).
    bool m_versionTold = false;
    int m_available = 0;
    int m_passingInfoKnown = 0;
    int m_silenceCounter = 0;
    // Last status.
    BYTE m_noise = 0;
    BYTE m_gpsStatus = 0;
    BYTE m_utc = 0;
    BYTE m_satellites = 0;
    BYTE m_loopTriggers = 0;
    BYTE m_expectedLoopTriggers = 0;
    // Version reply.
    int m_type = 0;
    std::string m_name = "Unknown";
    std::string m_version;
    std::string m_dateText;
    std::string m_spareText;
    DWORD m_versionValue = 0;
    INT64 m_versionTime = 0;
    WORD m_build = 0;
    DWORD m_optionFlags = 0;
    BYTE m_serialPortNumber = 0;
    // Timing settings.
    WORD m_squelch = 0;
    DWORD m_gate = 240;
    DWORD m_photocell1 = 40;
    DWORD m_photocell2 = 40;
    DWORD m_sync = 5000;
    // Network settings.
    BYTE m_networkPort = 1;
    DWORD m_ipAddress = 0;
    DWORD m_subnetMask = 0;
    DWORD m_gateway = 0;
    DWORD m_dns = 0;
    BYTE m_addressMode = 1;
    // Synchronisation.
    QRVTIME m_syncAt = kTimeNone;
    QRVTIME m_decoderTimeAtSync = kTimeNone;
    QRVTIME m_lag = kTimeNone;
    INT64 m_offset = 0;
    INT64 m_firstOffset = kTimeNone;
    INT64 m_drift = 0;
    int m_offsetKnown = 0;
    // Restoring.
    DWORD m_restoreFrom = kNone;
    DWORD m_restoreTo = kNone;
    int m_powerCycled = 0;
    int m_restorePending = 0;
    DWORD m_restoredCount = 0;
    DWORD m_restoreTotal = 0;
    DWORD m_lastPassingId = kNone;
    DWORD m_numbering = 0;
    // Gives the decoder's memory a numbering of its own from here on.
    void StartNumbering();
    // StartNumbering, and the data manager told before any passing of the new numbering, so that
    // it takes the new numbers for new passings, not for copies of the old ones.
    void NumberAfresh();
    std::vector<Range> m_restoreGaps;
};
