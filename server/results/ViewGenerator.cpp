#include "server/results/ViewGenerator.h"

#include "kernel/Message.h"
#include "kernel/QRVException.h"

CViewGenerator::CViewGenerator(CBaseModule* module, CData* data) : m_module(module), m_data(data) {}

CViewGenerator::~CViewGenerator() = default;

std::unique_ptr<CMessage> CViewGenerator::ProcessMessage(CMessage& /*message*/) {
    QRV_TRY {
        return nullptr;
    }
    QRV_CATCH("CViewGenerator::ProcessMessage()")
}

void CViewGenerator::ClearData() {}

void CViewGenerator::ClientDisconnect(WORD /*moduleType*/, DWORD /*processId*/, DWORD /*computerAddress*/,
                                      int /*clientViewId*/) {}
