// CPrintPreview: the console window's print preview holder. The console child window owns one and
// lends it to its pages and to the dialog launcher, which hands it to the print dialog. Print
// hands a print request to the print flow (CPrintFlow), made on the first request: the template
// is read from the server, bound to its data and printed, or made ready for the preview.
//
// FIXME: the preview dialog (pages, zoom, editing, save) is not built yet: a preview request is
// read and bound like a print-out and then waits in the flow's hidden template window.
//
// Ownership: the client and the look are lent and outlive the holder; the holder owns its flow.
// Threads: the user-interface thread.
#pragma once

#include <memory>

#include "platform/Types.h"

class CPrintFlow;
class CQRVInterface;
class CRMComm;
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

    // Reads the request's template and prints it at once (preview 0) or readies it for the
    // preview (1); a request while another is under way replaces it.
    void Print(const CPrintJob& job, BOOL preview);
    // The flow of the requests; none before the first.
    CPrintFlow* GetFlow() const { return m_flow.get(); }

private:
    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    std::unique_ptr<CPrintFlow> m_flow;
};
