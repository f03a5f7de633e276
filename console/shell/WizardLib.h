// CWizardLib: the console's one place that opens the wizards (merges, points, import, export,
// decoders, upload). The console child window owns one, initialises it once its clients and look
// exist and hands it to the pages that open wizards.
//
// FIXME: only construction, initialisation and the launchers the pages need are here; they open
// nothing yet.
//
// Ownership: the owner window, the clients and the look are lent.
// Threads: the user-interface thread.
#pragma once

class CDatafeedComm;
class CDMComm;
class CQRVInterface;
class CRMComm;
class QWidget;

class CWizardLib {
public:
    explicit CWizardLib(QWidget* owner);
    virtual ~CWizardLib();
    CWizardLib(const CWizardLib&) = delete;
    CWizardLib& operator=(const CWizardLib&) = delete;

    void Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look,
                    CDatafeedComm* datafeed);
    // The picture strip handed to the wizard frames (the console sets 10086).
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    // Edits the points schemes.
    void PointsSchemesEdit();

    CRMComm* GetClient() const { return m_client; }

private:
    QWidget* m_owner;
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CQRVInterface* m_look = nullptr;
    CDatafeedComm* m_datafeed = nullptr;
    int m_pictureStrip = -1;
};
