// What the decoder list and its decoders need of the decoder manager beyond broadcasts and
// warnings: the port threads (commands, reconnects, closes), clock synchronisation, the data
// manager, the session key, the tune, a few settings and the computer's clock. The decoder
// manager implements it; tests record what the list and the decoders ask for.
//
// Threads: the decoder manager's module thread only, like the decoder list itself.
#pragma once

#include <memory>
#include <string>

#include "platform/Types.h"
#include "server/decoder/DecoderManagerServices.h"

class CDecoderTones;

class CDecoderListServices : public CDecoderManagerServices {
public:
    // Takes the command and pushes it to the port thread its first DWORD names (0xFFFFFFFF: the
    // UDP service); 1 when pushed, 0 when there is no such thread.
    virtual int SendToThread(std::unique_ptr<CMessage> message) = 0;
    // Starts a clock synchronisation when a usable timebase decoder exists; false otherwise.
    virtual bool SynchronizeDecoders() = 0;
    virtual void ReconnectPort(DWORD portId) = 0;
    virtual void ClosePort(DWORD portId) = 0;
    // Sends the message to the data manager of this process (it is addressed here).
    virtual void SendToDataManager(std::unique_ptr<CMessage> message) = 0;
    // Whether the data manager of this process runs, so that broadcast decoder passings are stored.
    virtual bool IsDataManagerAvailable() const = 0;
    // The data manager's session key; 0xFFFFFFFF while none is known.
    virtual DWORD GetSessionKey() const = 0;
    // The tune decoders play when they are taken into timing; null when there is none.
    virtual CDecoderTones* GetTones() = 0;
    // The text decoders show on their display once connected.
    virtual std::string GetProductName() const = 0;
    // Where decoder firmware updates are found, for the hint to old firmware.
    virtual std::string GetFirmwareSupportAddress() const = 0;
    // Writes the decoder list's settings into the settings file now, replacing it atomically, so
    // that a crash does not take back what a console chose.
    virtual void SaveSettings() = 0;
    // Moves the clock the server's time of day is read from by `difference` microseconds: the
    // computer's, when the settings allow it, or else the program's own.
    virtual void AdjustComputerClock(INT64 difference) = 0;

protected:
    ~CDecoderListServices() = default;
};
