/*
 * Builds the pane from its child widgets and keeps the list joined to one view of the current run
 * at a time. Initialize must come before Connect, because without a client no results are
 * requested. Every change of run, of run kind or between official and hidden results goes through
 * ConnectResults, which drops the old view, asks for the new one and then loads the matching
 * columns. The two flags m_showHidden and m_columnsLoaded decide whether the operator's column
 * layout may be saved, so the order in which they change matters throughout. Notifications from
 * the run only refresh the count on the switch button.
 */
#include "console/timing/ResultFormView.h"

#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/RMListModel.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultListCtrl.h"
#include "console/timing/ResultViewRequest.h"
#include "console/timing/RunInfoDialog.h"
#include "controls/DialogForm.h"
#include "controls/ListLayout.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseRun.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// Pixels. The title and the switch button share one row of this height, and the list starts 2
// pixels below it.
constexpr int kTitleHeight = 20;
constexpr int kButtonWidth = 190;

using dialogform::Tr;

}  // namespace

// Only creates and wires the widgets; client, look and host arrive later in Initialize. The holder
// takes the size of the information bar, so the bar has to be created first.
CResultFormView::CResultFormView(QWidget* parent) : CQRVFormView(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("ResultFormView"));
        setMinimumSize(0, 0);
        m_title = new CQRVStatic(QStringLiteral(" lgLabel_Official_Results"), this);
        m_title->setObjectName(QStringLiteral("ResultTitle"));
        m_switch = new QPushButton(QStringLiteral("lgLabel_Show_Hidden_Results"), this);
        m_switch->setObjectName(QStringLiteral("HiddenSwitch"));
        m_list = new CResultListCtrl(this);
        m_barHolder = new QWidget(this);
        m_barHolder->setObjectName(QStringLiteral("RunInfoHolder"));
        m_runInfo = new CRunInfoDialog(m_barHolder);
        m_barHolder->resize(m_runInfo->size());
        connect(m_switch, &QPushButton::clicked, this, &CResultFormView::OnShowButtonClicked);
        connect(m_list, &CResultListCtrl::showPassingsRequested, this,
                &CResultFormView::OnShowPassingsRequested);
    }
    QRV_CATCH("CResultFormView::CResultFormView()")
}

// Saves the layout of a list that is still connected. After Disconnect the flag m_columnsLoaded is
// false and nothing is written a second time. The list can still be used here because Qt deletes
// child widgets in the base destructor, which runs after this body.
CResultFormView::~CResultFormView() {
    QRVRunOutermost(
        "CResultFormView::~CResultFormView()",
        [this] {
            if (m_columnsLoaded && !m_showHidden)
                SaveColumns();
        },
        ReportTo("Tarvex: error"));
}

// A null look is allowed: the list then gets black text on white and the fonts stay as they are.
// LayOut comes last, so that it measures the information bar after the bar's own Initialize.
void CResultFormView::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        CQRVFormView::Initialize(look);
        m_client = client;
        m_host = host;
        m_runInfo->Initialize(client, look);
        m_list->SetColors(look != nullptr ? look->GetTextColor() : RGB(0, 0, 0), RGB(255, 255, 255));
        if (look != nullptr)
            m_list->SetHeaderColor(look->GetHeaderColor());
        m_list->Initialize(client, look, host, this);
        SetTitle("lgLabel_Official_Results");
        m_switch->setText(Tr("lgLabel_Show_Hidden_Results"));
        if (look != nullptr) {
            m_title->setFont(look->GetBoldFont().GetFont());
            m_switch->setFont(look->GetBoldFont().GetFont());
            m_list->setFont(look->GetBoldFont().GetFont());
        }
        LayOut(width(), height());
    }
    QRV_CATCH("CResultFormView::Initialize()")
}

// The leading blank keeps the text off the left edge of the title.
void CResultFormView::SetTitle(const char* key) {
    m_title->SetWindowText(" " + CProgramContext::Translate(key));
}

// Begins with the official results whatever was shown before; m_showHidden has to be reset before
// ConnectResults, which builds the view's parameters from it. A null run requests no view and
// attaches no observer. The button text set here is the plain one, which UpdateHidden replaces by
// the text with the count.
void CResultFormView::Connect(CBaseRun* run) {
    QRV_TRY {
        m_run = run;
        m_showHidden = false;
        SetTitle("lgLabel_Official_Results");
        m_switch->setText(Tr("lgLabel_Show_Hidden_Results"));
        ConnectResults();
        m_runInfo->Connect(run);
        if (run != nullptr)
            Attach(run);
        UpdateHidden();
    }
    QRV_CATCH("CResultFormView::Connect()")
}

// Remembers the kind of the run in m_notRace and m_singleCar, which UpdateRun later compares with
// the run. LoadColumns has to follow, since m_notRace selects the layout. Without a run or a
// client it returns before touching the list, so an existing connection stays as it was.
void CResultFormView::ConnectResults() {
    QRV_TRY {
        if (m_run == nullptr || m_client == nullptr)
            return;
        m_list->Disconnect();
        const CParameters parameters = CResultViewRequest::Parameters(
            m_run->GetID(), m_run->GetRunType(), m_showHidden, m_client->IsDriverIDEnabled());
        m_notRace = CResultViewRequest::IsNotRace(m_run->GetRunType());
        m_singleCar = CResultViewRequest::IsSingleCar(m_run->GetFlags());
        m_list->SetRun(m_run, m_notRace);
        m_list->Connect(CResultViewRequest::kViewName, 1, parameters, 0);
        m_list->SetSortColumn(CResultViewRequest::SortColumn(m_showHidden), 1);
        ++m_connections;
        m_columnsLoaded = true;
        LoadColumns();
        UpdateHidden();
    }
    QRV_CATCH("CResultFormView::ConnectResults()")
}

void CResultFormView::LoadColumns() {
    QRV_TRY {
        if (m_showHidden) {
            // The hidden results get their columns afresh each time, and the early return keeps
            // them away from the profile.
            m_list->Reset();
            for (const std::string& name : CResultViewRequest::HiddenColumns())
                m_list->AddColumnIndex(name, false);
            m_list->InsertColumns();
            return;
        }
        const std::string layout = CResultViewRequest::LayoutName(m_notRace);
        // Before the operator saved a layout the list starts with the usual columns at readable
        // widths (the view's own would show every column, most of them narrow).
        if (CProfile* profile = CProfile::GetProgramProfile();
            profile != nullptr &&
            profile->GetProfileString(CListLayout::kSection, layout + "Columns").empty()) {
            // Two parallel lists: the width at an index belongs to the name at the same index.
            // They are stored under two keys made from the layout name, for instance
            // ResultListRaceColumns and ResultListRaceColumnWidth for a layout named
            // ResultListRace.
            std::vector<std::string> names;
            std::vector<int> widths;
            for (const CResultViewRequest::SColumn& column : CResultViewRequest::DefaultColumns(m_notRace)) {
                names.emplace_back(column.name);
                widths.push_back(column.width);
            }
            // The defaults go through the profile so that the first start and all later ones load
            // the columns in the same way. This happens only while the stored column list is
            // empty, so a saved layout is not overwritten.
            profile->WriteProfileString(CListLayout::kSection, layout + "Columns",
                                        CRMListModel::JoinColumns(names));
            profile->WriteProfileBinary(CListLayout::kSection, layout + "ColumnWidth",
                                        CListLayout::EncodeInts(widths));
        }
        m_list->LoadColumns(layout, true);
    }
    QRV_CATCH("CResultFormView::LoadColumns()")
}

// Call it before m_showHidden or m_notRace changes: the first decides whether anything is saved,
// the second under which layout name.
void CResultFormView::SaveColumns() {
    QRV_TRY {
        if (m_columnsLoaded && !m_showHidden)
            m_list->SaveColumns(CResultViewRequest::LayoutName(m_notRace));
    }
    QRV_CATCH("CResultFormView::SaveColumns()")
}

// While the hidden results are shown the button offers the way back to the official ones, so the
// count must not replace its text. Comparing first avoids setting the same text again on every
// notification.
void CResultFormView::UpdateHidden() {
    QRV_TRY {
        if (m_run == nullptr || m_showHidden)
            return;
        const QString text =
            ToQString(CResultViewRequest::HiddenButtonText(CResultViewRequest::CountHidden(*m_run)));
        if (m_switch->text() != text)
            m_switch->setText(text);
    }
    QRV_CATCH("CResultFormView::UpdateHidden()")
}

// Saving comes first, while the flag still describes the columns in the list. When switching to
// the hidden results, a save after the flip would be skipped and the operator's changes lost.
// Without a run only the flag and the texts change.
void CResultFormView::OnShowButton() {
    QRV_TRY {
        SaveColumns();
        m_showHidden = !m_showHidden;
        SetTitle(m_showHidden ? "lgLabel_Hidden_Results" : "lgLabel_Official_Results");
        m_switch->setText(Tr(m_showHidden ? "lgLabel_Show_Official_Results" : "lgLabel_Show_Hidden_Results"));
        ConnectResults();
    }
    QRV_CATCH("CResultFormView::OnShowButton()")
}

void CResultFormView::ChangeResultColumns() {
    QRV_TRY {
        m_list->OnChangeColumns();
    }
    QRV_CATCH("CResultFormView::ChangeResultColumns()")
}

// Qt does not support exceptions that leave a slot, so the work runs inside QRVRunOutermost.
void CResultFormView::OnShowButtonClicked() {
    QRVRunOutermost(
        "CResultFormView::OnShowButtonClicked()", [this] { OnShowButton(); }, ReportTo("Tarvex: error"));
}

void CResultFormView::OnShowPassingsRequested() {
    QRVRunOutermost(
        "CResultFormView::OnShowPassingsRequested()", [this] { OnSetCompetitors(); },
        ReportTo("Tarvex: error"));
}

// Does nothing when the official results are already shown; otherwise it takes the button's path,
// so the columns are handled in the same way.
void CResultFormView::ShowOfficialResults() {
    if (m_showHidden)
        OnShowButton();
}

void CResultFormView::ShowHiddenResults() {
    if (!m_showHidden)
        OnShowButton();
}

// Keeps the choice between official and hidden results, unlike Connect. ConnectResults stores the
// new kind, so a second call for the same change finds no difference.
void CResultFormView::UpdateRun() {
    QRV_TRY {
        if (m_run == nullptr)
            return;
        if (CResultViewRequest::NeedsReconnect(m_notRace, m_singleCar, m_run->GetRunType(),
                                               m_run->GetFlags()))
            ConnectResults();
    }
    QRV_CATCH("CResultFormView::UpdateRun()")
}

// The columns are saved while the list is still connected, and the observer is detached while
// m_run still points to the run. Painting is held back meanwhile so that the steps in between do
// not show. Clearing m_columnsLoaded stops later saves until the next connection.
void CResultFormView::Disconnect() {
    QRV_TRY {
        m_list->setUpdatesEnabled(false);
        SaveColumns();
        m_list->Disconnect();
        m_list->SetRun(nullptr, m_notRace);
        m_list->setUpdatesEnabled(true);
        m_list->viewport()->update();
        m_columnsLoaded = false;
        if (m_run != nullptr)
            Detach(m_run);
        m_run = nullptr;
        m_runInfo->Disconnect();
    }
    QRV_CATCH("CResultFormView::Disconnect()")
}

void CResultFormView::GetSelectedResults(std::vector<DWORD>& ids) const {
    QRV_TRY {
        const std::vector<DWORD> selected = m_list->GetSelectedCompetitors();
        ids.insert(ids.end(), selected.begin(), selected.end());
    }
    QRV_CATCH("CResultFormView::GetSelectedResults()")
}

// An empty selection is passed on as an empty list; without a passing view nothing happens.
void CResultFormView::OnSetCompetitors() {
    QRV_TRY {
        if (m_passingView != nullptr)
            m_passingView->SetCompetitorFilter(m_list->GetSelectedCompetitors());
    }
    QRV_CATCH("CResultFormView::OnSetCompetitors()")
}

// The kind does not matter, because the hidden competitors are counted anew each time. A
// notification from another subject, or one that comes after Disconnect, is ignored.
void CResultFormView::OnNotify(ENotifyKind /*kind*/, CCompetitorsSubject* subject) {
    QRV_TRY {
        if (m_run != nullptr && subject == static_cast<CCompetitorsSubject*>(m_run))
            UpdateHidden();
    }
    QRV_CATCH("CResultFormView::OnNotify()")
}

void CResultFormView::resizeEvent(QResizeEvent* event) {
    CQRVFormView::resizeEvent(event);
    LayOut(width(), height());
}

// With cx 800, cy 600 and a bar 100 high, the list starts at 22 and is 600 - 22 - 100 - 1 = 477
// high, which leaves one free pixel above the bar at 500. The switch stands at 610 and the title
// fills the 610 pixels before it. The lower bounds of 0 keep a very small pane from producing
// negative sizes.
void CResultFormView::LayOut(int cx, int cy) {
    const int h = m_runInfo->height();
    m_barHolder->setGeometry(0, cy - h, cx, h);
    // Relative to the holder, hence 0, 0.
    m_runInfo->setGeometry(0, 0, cx, h);
    const int top = kTitleHeight + 2;
    m_list->setGeometry(0, top, cx, std::max(0, cy - top - h - 1));
    m_switch->setGeometry(std::max(0, cx - kButtonWidth), 0, kButtonWidth, kTitleHeight);
    m_title->setGeometry(0, 0, std::max(0, cx - kButtonWidth), kTitleHeight);
}
