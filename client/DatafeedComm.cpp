#include "client/DatafeedComm.h"

#include <utility>

CDatafeedComm::CDatafeedComm(CBaseModule* module) : m_module(module) {}

CDatafeedComm::~CDatafeedComm() = default;

void CDatafeedComm::OnInitialize(CommandSink window) { m_window = std::move(window); }

int CDatafeedComm::ModifyModule(WORD /*moduleType*/, DWORD /*processId*/, DWORD /*computerAddress*/,
                                int /*appeared*/) {
    return 0;
}

void CDatafeedComm::ProcessMessage(CMessage& /*message*/) {}

void CDatafeedComm::Synchronize() {}

void CDatafeedComm::RefreshKelsant(int /*output*/) {}
