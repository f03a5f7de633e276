#include "console/timing/sides/TimingSideDialogs.h"

#include <QtWidgets/QVBoxLayout>

#include "console/print/PrintPreview.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/sides/DecoderInfoDialog.h"
#include "console/timing/sides/HourlyPrintDialog.h"
#include "console/timing/sides/PrintOutPrinter.h"
#include "console/timing/sides/RestoreDialog.h"
#include "console/timing/sides/ScoreboardDialog.h"
#include "kernel/QRVException.h"

namespace {

// The automatic print-outs print through the console window's print preview, which the page is
// lent once it is set up; it goes with the print-out dialog it serves.
class CPreviewPrintOutPrinter : public QObject, public CPrintOutPrinter {
public:
    CPreviewPrintOutPrinter(COperatorPage& page, QObject* owner) : QObject(owner), m_page(page) {}
    void Print(const CPrintJob& job, bool preview) override {
        if (CPrintPreview* holder = m_page.GetPrintPreview())
            holder->Print(job, preview ? 1 : 0);
    }

private:
    COperatorPage& m_page;
};

}  // namespace

void InstallTimingSideDialogs(COperatorPage& page, CPrintOutPrinter* printer) {
    QRV_TRY {
        page.AddPanelSetUp([&page, printer](CTimingDialog& panel) {
            QWidget* holder = panel.GetDecoderHolder();
            if (holder != nullptr) {
                auto* bar = new CDecoderInfoDialog(holder);
                auto* layout = new QVBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(bar);
                bar->SetPrompter(&page.GetPrompter());
                bar->OnInitDialog();
                bar->Initialize(page.GetClient(), page.GetInterface(), &page);
            }

            auto restore = std::make_unique<CRestoreDialog>(&page);
            restore->SetPrompter(&page.GetPrompter());
            restore->Initialize(page.GetInterface(), page.GetDecoderClient(), page.GetClient());
            page.SetSideDialog(COperatorPage::kRestore, std::move(restore));

            auto printOuts = std::make_unique<CHourlyPrintDialog>(&page);
            CPrintOutPrinter* used =
                printer != nullptr ? printer : new CPreviewPrintOutPrinter(page, printOuts.get());
            printOuts->Initialize(page.GetInterface(), page.GetClient(), used);
            page.SetSideDialog(COperatorPage::kPrintOuts, std::move(printOuts));

            auto scoreboard = std::make_unique<CScoreboardDialog>(&page);
            scoreboard->SetPrompter(&page.GetPrompter());
            scoreboard->Initialize(page.GetClient(), page.GetInterface(), &page);
            page.SetSideDialog(COperatorPage::kScoreboard, std::move(scoreboard));
        });
    }
    QRV_CATCH("InstallTimingSideDialogs()")
}
