#include "console/shell/DialogLib.h"

CDialogLib::CDialogLib(QWidget* owner) : m_owner(owner) {}

CDialogLib::~CDialogLib() = default;

void CDialogLib::Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look,
                            CPrintPreview* preview) {
    m_client = client;
    m_decoderClient = decoderClient;
    m_look = look;
    m_preview = preview;
}

int CDialogLib::EventAdd(int /*parentEventID*/, int /*unused*/) { return -1; }

void CDialogLib::DefaultRunEdit() {}
