// What the stored records and their files need of the data manager: a broadcast of every change
// to the data manager's subscribers, and lines in the data manager's log. The data-manager module
// implements it; tests record the calls.
//
// Ownership: the records hold a plain pointer to it; the data manager outlives every record.
// Threads: the data manager's module thread only.
#pragma once

#include <string>

class CMessage;

class CDMServices {
public:
    // Sends a copy of `message` to every subscriber. The caller keeps and frees its message.
    virtual void BroadcastMessage(const CMessage& message) = 0;
    // One line of the data manager's log; the log adds the time.
    virtual void WriteLog(const std::string& text) = 0;

protected:
    ~CDMServices() = default;
};
