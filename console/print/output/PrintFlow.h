// CPrintFlow: what happens to one print request (CPrintJob) once the print dialog has built it:
// the template is read from the server folder of the printer's paper ("Documents\Letter" for
// Letter and Legal, else "Documents\A4"), loaded into the template document of a hidden template
// window, given the request's copies (1 when more than 99 are asked for), its parameters and its
// print request; a request made from a list whose "FilterCompetitors" is empty hands the list's
// view (and with current columns its columns) to the document's competitor and merge tables
// (AssignView), and one whose filter names a selection has those tables sort their own views as
// the list does (SortLikeList); then the document is bound to live data (AssignParameters) and
// given the operator's own font when one is set. Then the flow waits for the data, at most 20 times
// 100 ms, while the client waits for a view or the document for its header or footer template;
// it lets the document add the pages its objects need and either hands the document to the
// preview (SetPreviewShow) or prints it at once on the request's printer behind the progress
// window (CPrintingDialog) and empties the document.
//
// Every request is tagged: a template that arrives for a request that a newer one replaced is
// dropped. Data still missing after the wait is written to the console module's log and the
// report is made with what is there. Print failures reach the operator through the prompter.
//
// Ownership: the flow owns its window, the window its document; the client, the look, the file
// services, the prompter and the printers are lent and outlive the flow.
// Threads: the user-interface thread (its timer is a window timer of that thread).
#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "console/print/layout/PrintDocument.h"
#include "console/print/layout/PrintJob.h"
#include "console/print/text/LogFont.h"

class CFileServices;
class CMainWnd;
class CPrintPrompter;
class CPrintingDialog;
class CPrinterAccess;
class CQRVInterface;
class CRMComm;
class CWorkspace;

class CPrintFlow : public QObject, public CPrintDocumentOwner {
    Q_OBJECT

public:
    static constexpr int kWaitInterval = 100;
    static constexpr int kWaitTimes = 20;

    enum class EState { kIdle, kReading, kWaiting, kDone, kFailed };

    CPrintFlow(CRMComm* client, CQRVInterface* look, CPrinterAccess* printers = nullptr);
    ~CPrintFlow() override;

    // Reads the template and, once bound to its data, shows or prints it. A request while another
    // is under way replaces it.
    void Print(const CPrintJob& job, bool preview);

    void SetFileServices(CFileServices* files);
    void SetPrompter(CPrintPrompter* prompter);
    // Called with the document once a preview request is ready to be shown.
    void SetPreviewShow(std::function<void(CWorkspace&)> show) { m_show = std::move(show); }
    // The font every report is given as it is bound (none: each object keeps its own).
    void SetOwnFont(const std::optional<SLogFont>& font) { m_ownFont = font; }
    // Prints the document as it stands on the last request's printer, behind the progress
    // window; false when printing failed (the operator was told). Columns whose values the
    // template's sheet cannot show whole are named to the operator first; the template keeps its
    // paper and orientation, and the report prints with those values shortened.
    bool PrintOut();
    // The progress window of the print-outs; none before the first.
    CPrintingDialog* GetProgressWindow() const { return m_progressWindow.get(); }

    void OnPrintDocumentReceived(CPrintDocument* document) override;
    void OnPrintDocumentFailed(CPrintDocument* document) override;

    EState GetState() const { return m_state; }
    // The template path a request reads.
    static std::string TemplatePath(const CPrintJob& job);
    CMainWnd& Window() { return *m_window; }
    CWorkspace& Document();
    // How many waits the last request took; whether its data was complete.
    int GetWaits() const { return m_waits; }
    bool WasComplete() const { return m_complete; }

private:
    struct SRead {
        std::unique_ptr<CPrintDocument> transfer;
        int tag = 0;
    };
    bool IsWaitingForData() const;
    void OnWait();
    void Finish();

    CRMComm* m_client;
    CQRVInterface* m_look;
    std::unique_ptr<CMainWnd> m_window;
    std::unique_ptr<CPrintingDialog> m_progressWindow;
    std::optional<SLogFont> m_ownFont;
    CFileServices* m_files = nullptr;
    CPrintPrompter* m_prompter = nullptr;
    std::vector<SRead> m_reads;
    int m_tag = 0;
    CPrintJob m_job;
    bool m_preview = false;
    EState m_state = EState::kIdle;
    QTimer m_timer;
    int m_waits = 0;
    bool m_complete = true;
    std::function<void(CWorkspace&)> m_show;
};
