// CPrintPreview: the console window's print preview holder. The console child window owns one and
// lends it to its pages and to the dialog launcher, which hands it to the print dialog.
//
// FIXME: the hidden print preview window comes with the report layout engine; the holder only
// keeps the client and the look until then.
//
// Ownership: the client and the look are lent and outlive the holder.
// Threads: the user-interface thread.
#pragma once

class CQRVInterface;
class CRMComm;

class CPrintPreview {
public:
    CPrintPreview() = default;
    CPrintPreview(const CPrintPreview&) = delete;
    CPrintPreview& operator=(const CPrintPreview&) = delete;

    void Initialize(CRMComm* client, CQRVInterface* look) {
        m_client = client;
        m_look = look;
    }
    CRMComm* GetClient() const { return m_client; }
    CQRVInterface* GetInterface() const { return m_look; }

private:
    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
};
