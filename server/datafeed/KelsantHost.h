// CKelsantHost: what the scoreboard monitors ask of the datafeed module that owns them. CDatafeed
// implements it; monitor tests give a recording host of their own.
//
// Threads: the datafeed module's thread only.
#pragma once

#include <string>

class CKelsantHost {
public:
    // Hands one complete record (see KelsantRecord.h) with its record class to the output; while
    // the output is held only class 1 gets through.
    virtual void SendKSString(int recordClass, const std::string& text) = 0;
    // Holds the output and tells every subscriber the settings with hold 1 (DF_SETTINGS_GET).
    virtual void HoldOutputStream() = 0;
    // Tells every subscriber that a tie on best lap time was found (DF_TIE_DETECTED).
    virtual void TieDetected() = 0;

protected:
    ~CKelsantHost() = default;
};
