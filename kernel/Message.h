// The kernel message: a body (CKXBuffer) plus code, destination and source addresses and three
// small flags. Created on the heap by its sender and handed on by pointer; whoever holds the
// pointer owns it, every queue passes ownership on, the last holder deletes it.
// Threads: one thread at a time; messages move between threads through guarded queues only.
#pragma once

#include "kernel/KXBuffer.h"

class CBaseModule;

class CMessage : public CKXBuffer {
public:
    // Values of the queue command: never sent; set by the queues of module containers and
    // connections.
    static constexpr BYTE kQueueNone = 0xFF;
    static constexpr BYTE kQueueProcess = 1;
    static constexpr BYTE kQueueStop = 0;

    // A message with that code and destination; source fields and flags 0, empty body.
    CMessage(WORD code, WORD destinationType, DWORD destinationProcess, DWORD destinationComputer);
    // A reply to `request`: addressed to its source, from its destination, with its
    // synchronous flag.
    CMessage(WORD code, const CMessage& request);
    // A message to the module that `module` is connected to (its connected destination); source
    // fields and flags 0, empty body.
    CMessage(WORD code, const CBaseModule* module);
    ~CMessage() override;

    // Sets the three source fields, the two flags and the reserved byte.
    void SetSpecial(WORD sourceType, DWORD sourceProcess, DWORD sourceComputer, DWORD synchronous,
                    DWORD emptyReply, BYTE reserved);

    // Copies the body only: the block becomes exactly the other's data, the position goes to
    // the start; code, addresses, flags, growth step and auto-grow stay.
    CMessage& operator=(const CMessage& other);
    CMessage(const CMessage&) = delete;

    WORD GetCode() const { return m_code; }
    void SetCode(WORD code) { m_code = code; }
    WORD GetDestinationType() const { return m_destinationType; }
    DWORD GetDestinationProcess() const { return m_destinationProcess; }
    DWORD GetDestinationComputer() const { return m_destinationComputer; }
    void SetDestination(WORD type, DWORD process, DWORD computer) {
        m_destinationType = type;
        m_destinationProcess = process;
        m_destinationComputer = computer;
    }
    WORD GetSourceType() const { return m_sourceType; }
    DWORD GetSourceProcess() const { return m_sourceProcess; }
    DWORD GetSourceComputer() const { return m_sourceComputer; }
    DWORD GetSynchronous() const { return m_synchronous; }
    DWORD GetEmptyReply() const { return m_emptyReply; }
    BYTE GetReserved() const { return m_reserved; }
    BYTE GetQueueCommand() const { return m_queueCommand; }
    void SetQueueCommand(BYTE command) { m_queueCommand = command; }

private:
    WORD m_code = 0;
    WORD m_destinationType = 0;
    DWORD m_destinationProcess = 0;
    DWORD m_destinationComputer = 0;  // IPv4 bytes in network order; 0 is this computer
    WORD m_sourceType = 0;
    DWORD m_sourceProcess = 0;
    DWORD m_sourceComputer = 0;
    DWORD m_synchronous = 0;
    DWORD m_emptyReply = 0;
    BYTE m_reserved = 0;
    BYTE m_queueCommand = kQueueNone;
};
