// CAvailableServer: one program found by server discovery, as its answer described it: host name,
// address, network mask, package number, language, kernel and product versions and program type
// (1 timing server, 8 console). Values the answer did not carry keep their defaults.
//
// Ownership: the discovery service (CUDPServer) owns every entry until it is destroyed; callers of
// the kernel's enumeration get pointers that stay valid that long. An entry is never changed once
// listed, so it may be read from any thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CP3Record;

class CAvailableServer {
public:
    CAvailableServer() = default;
    virtual ~CAvailableServer() = default;

    // Reads tags 1 to 8 of a discovery answer into the fields; other tags are ignored. A value too
    // short for its tag throws a CQRVException (the answer is then unusable).
    void RecordToServer(CP3Record& record);

    const std::string& GetName() const { return m_name; }
    // Network byte order (a.b.c.d lies in memory as the bytes a, b, c, d).
    DWORD GetAddress() const { return m_address; }
    DWORD GetMask() const { return m_mask; }
    BYTE GetPackageNumber() const { return m_packageNumber; }
    DWORD GetLanguageId() const { return m_languageId; }
    DWORD GetKernelVersion() const { return m_kernelVersion; }
    DWORD GetProductVersion() const { return m_productVersion; }
    DWORD GetProgramType() const { return m_programType; }

private:
    std::string m_name;
    DWORD m_address = 0x0100007F;  // 127.0.0.1
    DWORD m_mask = 0x00FFFFFF;     // 255.255.255.0
    BYTE m_packageNumber = 0;
    DWORD m_languageId = 0;
    DWORD m_kernelVersion = 0;
    DWORD m_productVersion = 0;
    DWORD m_programType = 0;
};
