/*
 * Takes a print request through its stages without blocking between them: Print starts the
 * template read, one of the two document callbacks ends it, the timer's ticks wait for data and
 * Finish delivers the report. All requests share one document and one m_job, so at most one
 * request is current, the one whose tag equals m_tag. Reads of replaced requests stay in m_reads
 * until they report back, and are then discarded. PrintOut is also called from outside the flow,
 * to print a previewed document, and relies on the m_job of the last request.
 */
#include "console/print/output/PrintFlow.h"

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/PrintPrompter.h"
#include "console/print/layout/Workspace.h"
#include "console/print/output/PrintRequestBuilder.h"
#include "console/print/output/PrintingDialog.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {
// The limit does not clamp: 99 copies stay 99, but 100 become 1. Zero and negative counts are
// handed on as they are.
constexpr int kMaxCopies = 99;
}

CPrintFlow::CPrintFlow(CRMComm* client, CQRVInterface* look, CPrinterAccess* printers)
    : m_client(client), m_look(look), m_window(std::make_unique<CMainWnd>(client, look, nullptr, printers)) {
    m_window->hide();
    m_files = Document().GetFileServices();
    m_timer.setInterval(kWaitInterval);
    // The tick is called by Qt's event loop, which exceptions must not pass through, so OnWait
    // runs inside QRVRunOutermost.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QRVRunOutermost(
            "CPrintFlow::CPrintFlow()", [this] { OnWait(); }, ReportTo("The print-out"));
    });
}

CPrintFlow::~CPrintFlow() {
    m_timer.stop();
    // The transfers cancel their requests before the window and its document go.
    m_reads.clear();
}

CWorkspace& CPrintFlow::Document() {
    return *m_window->GetWorkspace();
}

// Needed in both places: Print hands m_files to each template transfer it makes, while the
// document has its own pointer.
void CPrintFlow::SetFileServices(CFileServices* files) {
    m_files = files;
    Document().SetFileServices(files);
}

void CPrintFlow::SetPrompter(CPrintPrompter* prompter) {
    m_prompter = prompter;
    Document().SetPrompter(prompter);
}

std::string CPrintFlow::TemplatePath(const CPrintJob& job) {
    return PrintRequestBuilder::TemplateFolder(job.printerSettings.paperCode) + "\\" + job.templateName;
}

// Stopping the timer keeps the wait of an earlier request from finishing under the new m_job.
// Earlier reads are not cancelled; raising m_tag is what makes their results stale. The transfer
// is stored in m_reads before ReadFile starts, because the callbacks look it up there and would
// otherwise take it for a stranger. The raw pointer is fetched first, as the move empties `read`.
void CPrintFlow::Print(const CPrintJob& job, bool preview) {
    QRV_TRY {
        m_timer.stop();
        m_job = job;
        m_preview = preview;
        m_state = EState::kReading;
        // Each request starts from the default printer's paper; the template then sets its own.
        Document().GetPaper().GetDefaultSettings();
        SRead read;
        read.tag = ++m_tag;
        read.transfer = std::make_unique<CPrintDocument>();
        read.transfer->Initialize(m_files, this, m_prompter);
        CPrintDocument* transfer = read.transfer.get();
        m_reads.push_back(std::move(read));
        transfer->ReadFile(TemplatePath(job));
    }
    QRV_CATCH("CPrintFlow::Print()")
}

// The transfer is moved out of its entry before the entry is erased, so it lives until this method
// returns and LoadDocument can read from it. With requests 4 and 5 started, the answer to 4 finds
// m_tag at 5 and leaves the document alone. Copies, job, view and parameters are set before
// AssignParameters, which binds the tables using them. If nothing is outstanding after that,
// Finish runs at once and m_waits stays 0.
void CPrintFlow::OnPrintDocumentReceived(CPrintDocument* document) {
    QRV_TRY {
        auto read = std::find_if(m_reads.begin(), m_reads.end(),
                                 [&](const SRead& r) { return r.transfer.get() == document; });
        if (read == m_reads.end()) {
            // A document that is not among the flow's reads is taken over from the caller and
            // freed here.
            delete document;
            return;
        }
        const int tag = read->tag;
        std::unique_ptr<CPrintDocument> owned = std::move(read->transfer);
        m_reads.erase(read);
        // A template for a request that a newer one replaced is not shown.
        if (tag != m_tag)
            return;
        CWorkspace& workspace = Document();
        workspace.NewDocument();
        if (!workspace.LoadDocument(owned.get(), 1)) {
            // The previous report is gone by now, since NewDocument ran before the load.
            m_state = EState::kFailed;
            return;
        }
        workspace.SetCopies(m_job.copies > kMaxCopies ? 1 : m_job.copies);
        workspace.SetPrintJob(m_job);
        // A list that prints a selection of its rows leaves the tables their own views, which
        // the filter applies to, sorted as the list is.
        if (m_job.list.view != nullptr && m_job.parameters.GetString("FilterCompetitors").empty())
            workspace.AssignView(m_job.list, m_job.useCurrentColumns);
        else if (m_job.list.view != nullptr)
            workspace.SortLikeList(m_job.list);
        workspace.GetPrintParameters() = m_job.parameters;
        workspace.AssignParameters();
        if (m_ownFont)
            workspace.SetFont(*m_ownFont);
        m_state = EState::kWaiting;
        m_waits = 0;
        m_complete = true;
        if (IsWaitingForData())
            m_timer.start();
        else
            Finish();
    }
    QRV_CATCH("CPrintFlow::OnPrintDocumentReceived()")
}

// Only the newest request's failure changes the state; a late failure of a replaced one just
// removes its entry.
void CPrintFlow::OnPrintDocumentFailed(CPrintDocument* document) {
    QRV_TRY {
        auto read = std::find_if(m_reads.begin(), m_reads.end(),
                                 [&](const SRead& r) { return r.transfer.get() == document; });
        if (read == m_reads.end()) {
            delete document;
            return;
        }
        const int tag = read->tag;
        m_reads.erase(read);
        if (tag == m_tag)
            m_state = EState::kFailed;
    }
    QRV_CATCH("CPrintFlow::OnPrintDocumentFailed()")
}

// Without a client only the header and footer templates are waited for.
bool CPrintFlow::IsWaitingForData() const {
    CWorkspace& workspace = *m_window->GetWorkspace();
    return (m_client != nullptr && m_client->IsWaitingForData() != 0) || workspace.IsWaitingForHeaderFooter();
}

// With data missing throughout, ticks 1 to 19 return early and tick 20 goes on, about two seconds
// after the start. Data that arrives after 250 ms is noticed at tick 3.
void CPrintFlow::OnWait() {
    ++m_waits;
    if (IsWaitingForData() && m_waits < kWaitTimes)
        return;
    // Stopped before Finish, so that no further tick can finish the same request twice.
    m_timer.stop();
    // Asked once more because the code gets here both when the data came and when the ticks ran
    // out.
    if (IsWaitingForData()) {
        m_complete = false;
        // The report goes out with what is there; the log keeps what was missing.
        if (m_client != nullptr && m_client->GetModule() != nullptr)
            m_client->GetModule()->WriteLog(
                "Printing \"" + m_job.templateName + "\" before all its data arrived", 1);
    }
    Finish();
}

void CPrintFlow::Finish() {
    QRV_TRY {
        CWorkspace& workspace = Document();
        workspace.CheckForNewPage();
        if (m_preview) {
            // Set before the callback, which therefore sees a finished flow. The document stays
            // loaded for the preview, unlike after a direct print.
            m_state = EState::kDone;
            if (m_show)
                m_show(workspace);
            return;
        }
        m_state = PrintOut() ? EState::kDone : EState::kFailed;
        workspace.NewDocument();
    }
    QRV_CATCH("CPrintFlow::Finish()")
}

// The printer settings are copied, so filling in a missing printer name from printerName does not
// alter m_job. The progress window is made once and reused. It is hidden and the callback removed
// even when printing throws, because QRVRunOutermost keeps the exception from leaving and
// `printed` stays false.
bool CPrintFlow::PrintOut() {
    QRV_TRY {
        CWorkspace& workspace = Document();
        SPrinterSettings printer = m_job.printerSettings;
        if (printer.printer.empty())
            printer.printer = m_job.printerName;
        if (m_progressWindow == nullptr)
            m_progressWindow = std::make_unique<CPrintingDialog>(m_look);
        CPrintingDialog& progress = *m_progressWindow;
        // The template keeps its paper and orientation; what the sheet cannot show whole is said
        // before it is printed shortened, so that the operator can take a wider report next time.
        const std::vector<std::string> cut = workspace.CutOnPaper();
        if (!cut.empty()) {
            // Captions are joined for one message: "Title" and "Author" become "Title, Author".
            std::string columns;
            for (const std::string& caption : cut)
                columns += (columns.empty() ? "" : ", ") + caption;
            (m_prompter != nullptr ? *m_prompter : CPrintPrompter::MessageBoxes())
                .Tell(CProgramContext::Translate("lgMsgWarning_Values_Cut_On_Paper", columns));
        }
        workspace.SetPrintProgress([&progress](int page, int pages) {
            // The page total is first known here, so the window appears with page 1 and not at all
            // if no page is reported.
            if (page == 1) {
                progress.SetPages(pages);
                progress.show();
            }
            progress.SetPage(page);
        });
        // A failure while printing is reported to the operator and ends this print-out only.
        bool printed = false;
        QRVRunOutermost(
            "CPrintFlow::PrintOut()", [&] { printed = workspace.Print(printer); }, ReportTo("The print-out"));
        progress.hide();
        workspace.SetPrintProgress(nullptr);
        return printed;
    }
    QRV_CATCH("CPrintFlow::PrintOut()")
}
