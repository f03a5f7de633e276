#include "client/DMComm.h"

CDMComm::CDMComm(CBaseModule* module) : m_module(module) {}

CDMComm::~CDMComm() = default;

void CDMComm::OnInitialize() {}

int CDMComm::OnModifyModule(WORD /*moduleType*/, DWORD /*processId*/, DWORD /*computerAddress*/,
                            int /*appeared*/) {
    return 0;
}

void CDMComm::ProcessMessage(CMessage& /*message*/) {}
