/*
 * Sets up a message's addressing, a source and a destination of module type, process and computer
 * each, around a body kept in the CKXBuffer base. The address is given outright, turned round from
 * a request, or taken from a module's connection. Assignment copies the body alone, so a message
 * keeps its own code and addresses.
 */
#include "kernel/Message.h"

#include <cstring>

#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"

CMessage::CMessage(WORD code, WORD destinationType, DWORD destinationProcess, DWORD destinationComputer)
    : CKXBuffer(1024),
      m_code(code),
      m_destinationType(destinationType),
      m_destinationProcess(destinationProcess),
      m_destinationComputer(destinationComputer) {}

// A request from type 5 in process 10 to type 1 in process 20 yields a reply from 1/20 to 5/10.
// The synchronous value carries over; the empty-reply value does not.
CMessage::CMessage(WORD code, const CMessage& request)
    : CKXBuffer(1024),
      m_code(code),
      m_destinationType(request.m_sourceType),
      m_destinationProcess(request.m_sourceProcess),
      m_destinationComputer(request.m_sourceComputer),
      m_sourceType(request.m_destinationType),
      m_sourceProcess(request.m_destinationProcess),
      m_sourceComputer(request.m_destinationComputer),
      m_synchronous(request.m_synchronous) {}

// The module must not be null; the source is not filled in from it.
CMessage::CMessage(WORD code, const CBaseModule* module)
    : CKXBuffer(1024),
      m_code(code),
      m_destinationType(module->GetConnectedType()),
      m_destinationProcess(module->GetConnectedProcess()),
      m_destinationComputer(module->GetConnectedComputer()) {}

CMessage::~CMessage() = default;

void CMessage::SetSpecial(WORD sourceType, DWORD sourceProcess, DWORD sourceComputer, DWORD synchronous,
                          DWORD emptyReply, BYTE reserved) {
    QRV_TRY {
        m_sourceType = sourceType;
        m_sourceProcess = sourceProcess;
        m_sourceComputer = sourceComputer;
        m_synchronous = synchronous;
        m_emptyReply = emptyReply;
        m_reserved = reserved;
    }
    QRV_CATCH("CMessage::SetSpecial()")
}

CMessage& CMessage::operator=(const CMessage& other) {
    QRV_TRY {
        if (&other == this)
            return *this;
        AssignBody(other.GetData(), other.GetDataLength());
        return *this;
    }
    QRV_CATCH("CMessage::operator=()")
}
