/*
 * Stores what a page is lent and then calls the matching hook, so a derived page's hook already
 * finds the new value through the getters. The base keeps these pointers without deleting them.
 * The placeholder page overrides no hook and builds its title label in its constructor.
 */
#include "console/shell/TarvexPage.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "common/ProgramContext.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

CTarvexPage::CTarvexPage(QWidget* parent) : QFrame(parent) {
    // A page has neither border nor edge: the page selector draws around it.
    setFrameShape(QFrame::NoFrame);
}

CTarvexPage::~CTarvexPage() = default;

void CTarvexPage::Initialize(CSelectionCallback* selection, const SConsoleServices& services) {
    QRV_TRY {
        m_selection = selection;
        m_services = services;
        OnInitialize();
    }
    QRV_CATCH("CTarvexPage::Initialize()")
}

// The event is not compared with the stored one, so the hook also runs when the same event is set
// again, and it receives null too. The stored run stays as it is until SetRun.
void CTarvexPage::SetTrackandEvent(CBaseEvent* event) {
    QRV_TRY {
        m_event = event;
        OnEventChanged(event);
    }
    QRV_CATCH("CTarvexPage::SetTrackandEvent()")
}

void CTarvexPage::SetRun(CBaseRun* run) {
    QRV_TRY {
        m_run = run;
        OnRunChanged(run);
    }
    QRV_CATCH("CTarvexPage::SetRun()")
}

namespace {

// Indexed by page number, so the order must follow the factory's constants from kRegistration (0)
// to kChampionship (3).
const char* const kPageTitles[CTarvexPageFactory::kPageCount] = {"lgButton_Registration", "lgButton_Timing",
                                                                 "lgButton_ResultPostProcessing",
                                                                 "lgButton_ChampionshipPoints"};

}  // namespace

// An index outside 0 to 3 still gives a page, but its title stays empty.
CPlaceholderPage::CPlaceholderPage(int index) : m_index(index) {
    QRV_TRY {
        setObjectName(QStringLiteral("TarvexPage%1").arg(index));
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(this);
        title->setObjectName(QStringLiteral("PageTitle"));
        if (index >= 0 && index < CTarvexPageFactory::kPageCount)
            title->setText(ToQString(CProgramContext::Translate(kPageTitles[index])));
        title->setAlignment(Qt::AlignCenter);
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.6);
        title->setFont(font);
        title->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
        layout->addWidget(title);
    }
    QRV_CATCH("CPlaceholderPage::CPlaceholderPage()")
}
