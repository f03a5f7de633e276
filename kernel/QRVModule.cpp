/*
 * Writes a module's description to a message and reads it back. Both sides must keep the same
 * field order and types; the writer starts with the type, while the reader starts at the name.
 */
#include "kernel/QRVModule.h"

#include "kernel/QRVException.h"

// The name stays "Unknown" and the versions and running flag stay 0 until something sets them.
CQRVModule::CQRVModule(WORD moduleType, DWORD processId, DWORD computerAddress, DWORD programType)
    : m_moduleType(moduleType),
      m_processId(processId),
      m_computerAddress(computerAddress),
      m_programType(programType) {}

CQRVModule::~CQRVModule() = default;

void CQRVModule::ContainerToMessage(CMessage& message) const {
    QRV_TRY {
        message << m_moduleType << m_name << m_kernelVersion << m_moduleVersion << m_programType
                << static_cast<int>(m_userInterface) << static_cast<int>(GetRunning());
    }
    QRV_CATCH("CQRVModule::ContainerToMessage()")
}

// Process id, computer address and library path are not in the record and keep their values.
void CQRVModule::MessageToModule(CMessage& message) {
    QRV_TRY {
        std::string name;
        DWORD kernelVersion = 0;
        DWORD moduleVersion = 0;
        DWORD programType = 0;
        int userInterface = 0;
        int running = 0;
        message >> name >> kernelVersion >> moduleVersion >> programType >> userInterface >> running;
        // Stored only once the whole record has been read, so a short record changes nothing.
        m_name = std::move(name);
        m_kernelVersion = kernelVersion;
        m_moduleVersion = moduleVersion;
        m_programType = programType;
        m_userInterface = userInterface;
        SetRunning(running);
    }
    QRV_CATCH("CQRVModule::MessageToModule()")
}
