// CPrintPreview: the console window's print preview holder. The console child window owns one and
// lends it to its pages and to the console's launcher, which hands it to the print dialog. Print
// hands a print request to the print preview window (CPrintPreviewDialog), made hidden on the
// first request: the template is read from the server, bound to its data and printed, or shown
// in the preview. A request while the preview is on screen is dropped.
//
// Ownership: the client, the look and the owner window are lent and outlive the holder; the
// holder owns its preview window. Threads: the user-interface thread.
#pragma once

#include <memory>

#include "platform/Types.h"

class CPrintFlow;
class CPrintPreviewDialog;
class CPrintPrompter;
class CPrinterAccess;
class CQRVInterface;
class CRMComm;
class QWidget;
struct CPrintJob;

class CPrintPreview {
public:
    CPrintPreview();
    ~CPrintPreview();
    CPrintPreview(const CPrintPreview&) = delete;
    CPrintPreview& operator=(const CPrintPreview&) = delete;

    void Initialize(CRMComm* client, CQRVInterface* look) {
        m_client = client;
        m_look = look;
    }
    CRMComm* GetClient() const { return m_client; }
    CQRVInterface* GetInterface() const { return m_look; }
    // The window the preview stands over (none: the desktop); the printers (none: the system's)
    // and the prompter (none: message boxes). Set before the first request.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetPrinters(CPrinterAccess* printers) { m_printers = printers; }
    void SetPrompter(CPrintPrompter* prompter);

    // Reads the request's template and prints it at once (preview 0) or shows it in the preview
    // window (1).
    void Print(const CPrintJob& job, BOOL preview);
    // The preview window, made on first use.
    CPrintPreviewDialog& GetDialog();
    // Its flow of the requests.
    CPrintFlow& GetFlow();

private:
    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    QWidget* m_owner = nullptr;
    CPrinterAccess* m_printers = nullptr;
    CPrintPrompter* m_prompter = nullptr;
    std::unique_ptr<CPrintPreviewDialog> m_dialog;
};
