// CDialogLib: the console's one place that opens the editing dialogs (tracks, events, runs,
// competitors, corrections, printing...) with the existence checks around them. The console
// child window owns one, initialises it once its clients and look exist and hands it to the
// pages that open dialogs.
//
// FIXME: only construction, initialisation and the launchers the page selector needs are here;
// they open nothing yet.
//
// Ownership: the owner window, the clients, the look and the print preview are lent.
// Threads: the user-interface thread.
#pragma once

class CDMComm;
class CPrintPreview;
class CQRVInterface;
class CRMComm;
class QWidget;

class CDialogLib {
public:
    explicit CDialogLib(QWidget* owner);
    virtual ~CDialogLib();
    CDialogLib(const CDialogLib&) = delete;
    CDialogLib& operator=(const CDialogLib&) = delete;

    void Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look,
                    CPrintPreview* preview);
    // The picture strip handed to the wizards this launcher opens (the console sets 10086).
    void SetPictureStrip(int bitmapId) { m_pictureStrip = bitmapId; }
    int GetPictureStrip() const { return m_pictureStrip; }

    // A new event (parentEventID -1) or a new group of that event; the id of the created event,
    // -1 when none (and always for a group). The second argument is not used.
    int EventAdd(int parentEventID, int unused);
    // Edits the default run, when the client has one.
    void DefaultRunEdit();

    CRMComm* GetClient() const { return m_client; }

private:
    QWidget* m_owner;
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CQRVInterface* m_look = nullptr;
    CPrintPreview* m_preview = nullptr;
    int m_pictureStrip = -1;
};
