/*
 * Hooks the side windows into the timing page through two nested callbacks. Registration stores a
 * set-up for the page; that set-up stores a second one on the page, which builds the windows once
 * a timing panel is passed to it. The decoder bar lives inside the panel, while the three dialogs
 * are handed over to the page's slots. All of them draw on the page's own clients and interface,
 * so nothing is created here before the page can supply those.
 */
#include "console/timing/sides/TimingSideDialogs.h"
#include "console/timing/sides/TimingSidesArea.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include "console/print/output/PrintPreview.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/sides/DecoderInfoDialog.h"
#include "console/timing/sides/HourlyPrintDialog.h"
#include "console/timing/sides/PrintOutPrinter.h"
#include "console/timing/sides/RestoreDialog.h"
#include "console/timing/sides/ScoreboardDialog.h"
#include "kernel/QRVException.h"

// The stored callback keeps a reference to the page and the bare printer pointer, so both must
// still exist when the panel is made, not just during this call.
void InstallTimingSideDialogs(COperatorPage& page, CPrintOutPrinter* printer) {
    QRV_TRY {
        page.AddPanelSetUp([&page, printer](CTimingDialog& panel) {
            // A panel without a holder goes without the bar; the three dialogs are still made.
            QWidget* holder = panel.GetDecoderHolder();
            if (holder != nullptr) {
                auto* bar = new CDecoderInfoDialog(holder);
                bar->SetPrompter(&page.GetPrompter());
                bar->OnInitDialog();
                bar->Initialize(page.GetClient(), page.GetInterface(), &page);
                // The bar's rows are placed in its own font's units and its button grows to its
                // font, which may need more than the panel's units gave the holder: the holder
                // grows, so that its last row (the restore button) is whole at the foot of the page.
                holder->resize(holder->width(), std::max(holder->height(), bar->height()));
                // Without margins the bar fills the holder, whose height was settled just above.
                auto* layout = new QVBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(bar);
            }

            auto restore = std::make_unique<CRestoreDialog>(&page);
            restore->SetPrompter(&page.GetPrompter());
            restore->Initialize(page.GetInterface(), page.GetDecoderClient(), page.GetClient());
            page.SetSideDialog(COperatorPage::kRestore, std::move(restore));

            auto printOuts = std::make_unique<CHourlyPrintDialog>(&page);
            // The preview is looked up through the page when the printer asks for it, not now.
            // Initialize below still receives the null pointer in this case.
            if (printer == nullptr)
                printOuts->AdoptPrintOutPrinter(
                    std::make_unique<CPreviewPrintOutPrinter>([&page] { return page.GetPrintPreview(); }));
            printOuts->Initialize(page.GetInterface(), page.GetClient(), printer);
            page.SetSideDialog(COperatorPage::kPrintOuts, std::move(printOuts));

            auto scoreboard = std::make_unique<CScoreboardDialog>(&page);
            scoreboard->SetPrompter(&page.GetPrompter());
            scoreboard->Initialize(page.GetClient(), page.GetInterface(), &page);
            page.SetSideDialog(COperatorPage::kScoreboard, std::move(scoreboard));
        });
    }
    QRV_CATCH("InstallTimingSideDialogs()")
}

void RegisterTimingSidesArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        registry.pages.AddSetUp(CTarvexPageFactory::kTiming, [](CTarvexPage& page) {
            // A page of another type is passed over. The omitted printer argument selects the
            // print preview.
            if (auto* timing = dynamic_cast<COperatorPage*>(&page))
                InstallTimingSideDialogs(*timing);
        });
    }
    QRV_CATCH("RegisterTimingSidesArea()")
}
