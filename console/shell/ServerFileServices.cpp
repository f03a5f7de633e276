#include "console/shell/ServerFileServices.h"

#include "client/RMComm.h"
#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"

DWORD CRMCommFileServices::FileGetDirectory(const std::string& path, CFileServerCallback* receiver) {
    QRV_TRY {
        return m_client.GetModule()->FileGetDirectory(path, receiver);
    }
    QRV_CATCH("CRMCommFileServices::FileGetDirectory()")
}

DWORD CRMCommFileServices::FileRead(const std::string& path, CFileServerCallback* receiver) {
    QRV_TRY {
        return m_client.GetModule()->FileRead(path, receiver);
    }
    QRV_CATCH("CRMCommFileServices::FileRead()")
}

DWORD CRMCommFileServices::FileWrite(const std::string& path, CFileServerCallback* receiver,
                                     const std::vector<BYTE>& data) {
    QRV_TRY {
        return m_client.GetModule()->FileWrite(path, receiver, 0, 1, &data);
    }
    QRV_CATCH("CRMCommFileServices::FileWrite()")
}

void CRMCommFileServices::FileRemove(const std::string& path) {
    QRV_TRY {
        m_client.GetModule()->FileRemove(path, nullptr);
    }
    QRV_CATCH("CRMCommFileServices::FileRemove()")
}

void CRMCommFileServices::DirectoryMake(const std::string& path) {
    QRV_TRY {
        m_client.GetModule()->DirectoryMake(path, nullptr);
    }
    QRV_CATCH("CRMCommFileServices::DirectoryMake()")
}

void CRMCommFileServices::FileCancelRequests(CFileServerCallback* receiver) {
    QRV_TRY {
        if (m_client.GetModule() != nullptr)
            m_client.GetModule()->FileCancelRequests(receiver);
    }
    QRV_CATCH("CRMCommFileServices::FileCancelRequests()")
}
