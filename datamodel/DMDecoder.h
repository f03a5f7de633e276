// A decoder as the server's decoder manager knows it: identity (the last three bytes of its MAC
// address), the port it is reached through, firmware and version data, timing and network
// settings, loop-trigger state and the clock synchronisation state.
//
// CDMDecoder is the mirrored record; CModifyDecoder the editable copy sent to the server.
//
// Wire form (little-endian; a text is a DWORD length and its bytes), fields 1 to 30: hardware
// id DWORD, override id DWORD, decoder id DWORD, port id DWORD, active int, state int, GPS state
// BYTE, decoder type int, name, firmware version, firmware date, firmware time, version value
// DWORD, version time QRVTIME, firmware build WORD, options DWORD, timing settings A DWORD,
// B WORD, C DWORD, D DWORD, E DWORD, version byte BYTE, network mode BYTE, network extra BYTE,
// IP address, subnet mask, third and fourth network address (DWORDs in network byte order),
// loop triggers expected BYTE, loop triggers present BYTE.
// Sync block (after the record in add messages, alone in sync messages): four QRVTIMEs and a
// sync byte. Readers start after the hardware id; values are not range-checked.
//
// Threads: the console's user-interface thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

// How the decoder manager's warning begins when its decoder UDP service cannot listen on its ports
// (another program, such as a second timing server of the computer, holds them): the decoders of
// the network are then neither found nor asked for their time. The console's decoder wizard
// looks for it.
inline constexpr const char* kDecoderUDPUnavailableWarning =
    "The decoder UDP service cannot listen on UDP port";

// Option bits named by the decoder manager.
inline constexpr DWORD kDecoderOptionGps = 0x0001;
inline constexpr DWORD kDecoderOptionGprs = 0x0002;
inline constexpr DWORD kDecoderOptionFlash = 0x0004;
inline constexpr DWORD kDecoderOptionModem = 0x0008;
inline constexpr DWORD kDecoderOptionDev = 0x8000;
// GPS state bits.
inline constexpr BYTE kDecoderGpsAttached = 0x01;
inline constexpr BYTE kDecoderGpsSynchronised = 0x02;

class CDMDecoder {
public:
    CDMDecoder() = default;
    CDMDecoder(const CDMDecoder&) = default;
    CDMDecoder& operator=(const CDMDecoder&) = default;

    // Fields 1 to 30.
    void DecoderToMessage(CKXBuffer& message) const;
    // Fields 2 to 30.
    void MessageToDecoder(CKXBuffer& message);
    // The sync block: four synchronisation times and the sync byte.
    void MessageToSync(CKXBuffer& message);

    // "02-5A-3C-" and the three bytes of the hardware id, highest first, as upper-case hex.
    std::string GetMACAddressAsString() const;
    // Dotted decimal of the IP address and of the subnet mask.
    std::string GetIPAddressAsString() const;
    std::string GetSubnetMaskAsString() const;

    DWORD GetHardwareID() const { return m_hardwareId; }
    void SetHardwareID(DWORD id) { m_hardwareId = id; }
    DWORD GetOverrideID() const { return m_overrideId; }
    DWORD GetDecoderID() const { return m_decoderId; }
    DWORD GetPortID() const { return m_portId; }
    int GetActive() const { return m_active; }
    int GetStateValue() const { return m_stateValue; }
    BYTE GetGpsState() const { return m_gpsState; }
    int GetDecoderType() const { return m_decoderType; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetFirmwareVersion() const { return m_firmwareVersion; }
    const std::string& GetFirmwareDate() const { return m_firmwareDate; }
    const std::string& GetFirmwareTime() const { return m_firmwareTime; }
    DWORD GetVersionValue() const { return m_versionValue; }
    QRVTIME GetVersionTime() const { return m_versionTime; }
    WORD GetFirmwareBuild() const { return m_firmwareBuild; }
    DWORD GetOptions() const { return m_options; }
    DWORD GetTimingA() const { return m_timingA; }
    WORD GetTimingB() const { return m_timingB; }
    DWORD GetTimingC() const { return m_timingC; }
    DWORD GetTimingD() const { return m_timingD; }
    DWORD GetTimingE() const { return m_timingE; }
    BYTE GetVersionByte() const { return m_versionByte; }
    BYTE GetNetworkMode() const { return m_networkMode; }
    BYTE GetNetworkExtra() const { return m_networkExtra; }
    DWORD GetIPAddress() const { return m_ipAddress; }
    DWORD GetSubnetMask() const { return m_subnetMask; }
    DWORD GetThirdAddress() const { return m_thirdAddress; }
    DWORD GetFourthAddress() const { return m_fourthAddress; }
    BYTE GetLoopTriggersExpected() const { return m_loopTriggersExpected; }
    BYTE GetLoopTriggersPresent() const { return m_loopTriggersPresent; }
    QRVTIME GetSyncTime(int index) const { return index >= 0 && index < 4 ? m_syncTimes[index] : 0; }
    BYTE GetSyncByte() const { return m_syncByte; }

protected:
    DWORD m_hardwareId = 0;
    DWORD m_overrideId = 0;
    DWORD m_decoderId = 0;
    DWORD m_portId = 0;
    int m_active = 0;
    int m_stateValue = 0;
    BYTE m_gpsState = 0;
    int m_decoderType = 0;
    std::string m_name = "Unknown";
    std::string m_firmwareVersion;
    std::string m_firmwareDate;
    std::string m_firmwareTime;
    DWORD m_versionValue = 0;
    QRVTIME m_versionTime = 0;
    WORD m_firmwareBuild = 0;
    DWORD m_options = 0;
    DWORD m_timingA = 240;
    WORD m_timingB = 0;
    DWORD m_timingC = 40;
    DWORD m_timingD = 40;
    DWORD m_timingE = 5000;
    BYTE m_versionByte = 0;
    BYTE m_networkMode = 1;
    BYTE m_networkExtra = 0;
    DWORD m_ipAddress = 0;
    DWORD m_subnetMask = 0;
    DWORD m_thirdAddress = 0;
    DWORD m_fourthAddress = 0;
    BYTE m_loopTriggersExpected = 0;
    BYTE m_loopTriggersPresent = 0;
    QRVTIME m_syncTimes[4] = {0, QRVTIME_NONE, 0, 0};
    BYTE m_syncByte = 0;
};

class CModifyDecoder : public CDMDecoder {
public:
    CModifyDecoder() = default;
    CModifyDecoder(const CModifyDecoder&) = default;
    CModifyDecoder& operator=(const CModifyDecoder& decoder) {
        return operator=(static_cast<const CDMDecoder&>(decoder));
    }
    // Copies every field of the wire form and the four synchronisation times; not the sync byte.
    CModifyDecoder& operator=(const CDMDecoder& decoder);

    void SetOverrideID(DWORD id) { m_overrideId = id; }
    void SetName(const std::string& name) { m_name = name; }
    void SetTimingA(DWORD value) { m_timingA = value; }
    void SetTimingB(WORD value) { m_timingB = value; }
    void SetTimingC(DWORD value) { m_timingC = value; }
    void SetTimingD(DWORD value) { m_timingD = value; }
    void SetTimingE(DWORD value) { m_timingE = value; }
    void SetNetworkMode(BYTE mode) { m_networkMode = mode; }
    void SetNetworkExtra(BYTE extra) { m_networkExtra = extra; }
    void SetIPAddress(DWORD address) { m_ipAddress = address; }
    void SetSubnetMask(DWORD mask) { m_subnetMask = mask; }
    void SetThirdAddress(DWORD address) { m_thirdAddress = address; }
    void SetFourthAddress(DWORD address) { m_fourthAddress = address; }
    void SetLoopTriggersExpected(BYTE triggers) { m_loopTriggersExpected = triggers; }
};
