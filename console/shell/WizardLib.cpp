#include "console/shell/WizardLib.h"

CWizardLib::CWizardLib(QWidget* owner) : m_owner(owner) {}

CWizardLib::~CWizardLib() = default;

void CWizardLib::Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look,
                            CDatafeedComm* datafeed) {
    m_client = client;
    m_decoderClient = decoderClient;
    m_look = look;
    m_datafeed = datafeed;
}

void CWizardLib::PointsSchemesEdit() {}
