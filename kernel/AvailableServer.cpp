#include "kernel/AvailableServer.h"

#include "kernel/P3Record.h"
#include "kernel/QRVException.h"

void CAvailableServer::RecordToServer(CP3Record& record) {
    QRV_TRY {
        for (CP3Field* field = record.FieldGetHead(); field != nullptr; field = record.FieldGetNext()) {
            switch (field->GetTag()) {
                case 1:
                    *field >> m_name;
                    break;
                case 2:
                    *field >> m_address;
                    break;
                case 3:
                    *field >> m_mask;
                    break;
                case 4:
                    *field >> m_packageNumber;
                    break;
                case 5:
                    *field >> m_languageId;
                    break;
                case 6:
                    *field >> m_kernelVersion;
                    break;
                case 7:
                    *field >> m_productVersion;
                    break;
                case 8:
                    *field >> m_programType;
                    break;
                default:
                    break;
            }
        }
    }
    QRV_CATCH("CAvailableServer::RecordToServer()")
}
