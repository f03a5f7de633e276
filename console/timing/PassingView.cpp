/*
 * Shows the passing list under a row of title, notice and filter button, and hands the run, the
 * oval setting and the counter commands on to the list and the tools. Initialize stores the lent
 * pointers and registers for decoder passings; Connect and Disconnect set m_run, on which the
 * notice and the start numbers in the filter title depend. New passings feed CUntimedPassings, and
 * UpdateNotice chooses between that live count and the runs' stored ranges. Once the view is
 * initialized, changes to the title, notice or button end in LayOut, since the three share one
 * row.
 */
#include "console/timing/PassingView.h"

#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/ConsoleServices.h"
#include "console/timing/TimingHost.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Data.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// Height in pixels of the row that title, notice and button share; the list starts two pixels
// below it.
constexpr int kTitleHeight = 20;
constexpr COLORREF kNoticeColour = RGB(192, 0, 0);

}  // namespace

// A timed batch just sets a mark; the count is kept until the next untimed batch starts a new
// stretch. Add(3, false) and Add(2, false) give 5, Add(4, true) leaves 5, and Add(1, false) then
// gives 1.
void CUntimedPassings::Add(int count, bool timed) {
    if (timed) {
        m_afterTimed = true;
        return;
    }
    if (m_afterTimed) {
        m_count = 0;
        m_afterTimed = false;
    }
    m_count += count;
}

// Adds up, over the run's own ranges, the ids between a range's begin and the nearest lower id
// that a run holds. With another run's range 1 to 10 and an own range from 15, held is 10 and the
// count is 15 - 1 - 10 = 4, the ids 11 to 14.
DWORD CUntimedPassings::CountBefore(const std::vector<Range>& own, const std::vector<Range>& all) {
    DWORD count = 0;
    for (const Range& range : own) {
        // A range without a begin, or with its end below its begin, holds no passing and is given
        // no gap.
        if (range.begin == QRV_NO_ID || (range.end != QRV_NO_ID && range.end < range.begin))
            continue;
        // The nearest id below the range that some run holds; none: from the first passing on.
        INT64 held = -1;
        // The own range is in `all` as well; it drops out here because its begin is not below
        // itself.
        for (const Range& other : all) {
            if (other.begin == QRV_NO_ID || other.begin >= range.begin)
                continue;
            // A lower range that is still open, or that reaches this begin or beyond, leaves no
            // gap: last becomes begin - 1 and the difference 0.
            const INT64 last = other.end == QRV_NO_ID || other.end >= range.begin ? INT64{range.begin} - 1
                                                                                  : INT64{other.end};
            held = std::max(held, last);
        }
        // With no range below, held is still -1, so a begin of 5 counts the five ids 0 to 4. The
        // signed 64-bit type lets -1 stand beside the full DWORD range.
        count += static_cast<DWORD>(INT64{range.begin} - 1 - held);
    }
    return count;
}

// A run that has ranges is answered from them alone, even when the result is 0. The live count
// serves a run without ranges, and is held back while a run is being timed. The cap keeps a large
// DWORD from turning negative as an int.
int CUntimedPassings::GetCountFor(const std::vector<Range>& own, const std::vector<Range>& all,
                                  bool anyTimed) const {
    if (!own.empty())
        return static_cast<int>(std::min<DWORD>(CountBefore(own, all), 0x7FFFFFFF));
    return anyTimed ? 0 : m_count;
}

// m_list points at the do-nothing m_noList from here on and is never set to null later, which is
// why the other methods call it without a check. The texts are untranslated keys until Initialize
// replaces them.
CPassingView::CPassingView(QWidget* parent)
    : CQRVFormView(kTemplateId, parent), m_noList(std::make_unique<CPassingListSlot>()) {
    QRV_TRY {
        setObjectName(QStringLiteral("PassingView"));
        setMinimumSize(0, 0);
        m_list = m_noList.get();
        m_title = new CQRVStatic(QStringLiteral(" lgLabel_Passings"), this);
        m_title->setObjectName(QStringLiteral("PassingTitle"));
        m_notice = new CQRVStatic(QString(), this);
        m_notice->setObjectName(QStringLiteral("PassingNotice"));
        m_notice->SetFGColor(kNoticeColour);
        m_notice->hide();
        m_showAll = new QPushButton(QStringLiteral("lgButton_Show_all_Passings"), this);
        m_showAll->setObjectName(QStringLiteral("ShowAllPassings"));
        m_showAll->hide();
        // The passing list's place until the list is given.
        m_listWidget = new QWidget(this);
        m_listWidget->setObjectName(QStringLiteral("PassingListPlace"));
        connect(m_showAll, &QPushButton::clicked, this, &CPassingView::OnShowAllClicked);
    }
    QRV_CATCH("CPassingView::CPassingView()")
}

// The decoder client was given a bare pointer to this view, so it has to be told before the view
// goes; it must therefore outlive the view.
CPassingView::~CPassingView() {
    if (m_decoders != nullptr)
        m_decoders->RemoveCallback(this);
}

// A null list brings back the do-nothing one, and a null widget keeps the present place. The
// widget replaced is deleted here, so nobody may go on using it.
void CPassingView::SetPassingList(CPassingListSlot* list, QWidget* widget) {
    QRV_TRY {
        m_list = list != nullptr ? list : m_noList.get();
        if (widget != nullptr) {
            widget->setParent(this);
            const QRect place = m_listWidget->geometry();
            delete m_listWidget;
            m_listWidget = widget;
            m_listWidget->setGeometry(place);
            // Qt hides a widget when its parent changes, so without this call the list would stay
            // invisible in a view already on screen.
            m_listWidget->show();
        }
    }
    QRV_CATCH("CPassingView::SetPassingList()")
}

// Destroys the tool that held the slot before. Initialize reaches the tools present when it runs;
// one set afterwards gets no Initialize call from the view.
void CPassingView::SetTool(Tool which, std::unique_ptr<CPassingTool> tool) {
    m_tools[which] = std::move(tool);
}

void CPassingView::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        CQRVFormView::Initialize(look);
        m_look = look;
        m_client = client;
        m_host = host;
        for (auto& tool : m_tools)
            if (tool)
                tool->Initialize(look, client);
        m_list->Initialize(look, client, host);
        if (m_decoders == nullptr && host != nullptr && host->GetServices().decoderClient != nullptr) {
            // Registers once: m_decoders stays set, so a second Initialize does not add the
            // callback again and have passings counted twice.
            m_decoders = host->GetServices().decoderClient;
            m_decoders->AddCallback(this);
        }
        SetTitle(" " + CProgramContext::Translate("lgLabel_Passings"));
        m_showAll->setText(ToQString(CProgramContext::Translate("lgButton_Show_all_Passings")));
        if (look != nullptr) {
            m_title->setFont(look->GetBoldFont().GetFont());
            m_showAll->setFont(look->GetBoldFont().GetFont());
        }
        LayOut(width(), height());
    }
    QRV_CATCH("CPassingView::Initialize()")
}

// Of the tools, the assignment and the automatic finish alone follow the run. m_run is borrowed
// and must stay valid until Disconnect or the next Connect; it is set first because UpdateNotice
// reads it.
void CPassingView::Connect(CBaseRun* run) {
    QRV_TRY {
        m_run = run;
        for (Tool tool : {kAssign, kAutoFinish})
            if (m_tools[tool])
                m_tools[tool]->Connect(run);
        m_list->Connect(run);
        UpdateNotice();
    }
    QRV_CATCH("CPassingView::Connect()")
}

void CPassingView::UpdateRun() {
    QRV_TRY {
        UpdateNotice();
    }
    QRV_CATCH("CPassingView::UpdateRun()")
}

// With m_run cleared first, UpdateNotice arrives at 0 and hides the notice. The filter goes too,
// as its competitors belong to the run left.
void CPassingView::Disconnect() {
    QRV_TRY {
        m_run = nullptr;
        for (Tool tool : {kAssign, kAutoFinish})
            if (m_tools[tool])
                m_tools[tool]->Disconnect();
        m_list->Disconnect();
        OnShowAllButton();
        UpdateNotice();
    }
    QRV_CATCH("CPassingView::Disconnect()")
}

// The lineup exists just while the oval setting is on: repeated calls keep the one already made,
// and turning it off destroys the window. A factory that returns null is asked again at the next
// call. Initialize must come first, as it supplies the host, look and client used here.
void CPassingView::OvalChanged() {
    QRV_TRY {
        const bool oval = m_host != nullptr && m_host->GetOvalEnabled() != 0;
        if (oval && !m_lineup && m_lineupFactory) {
            m_lineup = m_lineupFactory(this);
            if (m_lineup)
                m_lineup->Initialize(m_look, m_client);
        } else if (!oval && m_lineup) {
            m_lineup.reset();
        }
    }
    QRV_CATCH("CPassingView::OvalChanged()")
}

void CPassingView::ShowPassingCounter() {
    if (m_tools[kCounter])
        m_tools[kCounter]->Show();
}

void CPassingView::ResetPassingCounter() {
    if (m_tools[kCounter])
        m_tools[kCounter]->ResetCounter();
}

void CPassingView::ShowLineupWindow() {
    if (m_lineup)
        m_lineup->PrepareManualOvalFunctions();
}

// An empty batch must not reach Add: after a timed stretch, a count of 0 would still clear the
// number on show. A batch is counted whole, by whether a run is active when it arrives.
void CPassingView::OnAddPassings(const std::vector<std::unique_ptr<CBasePassing>>& passings) {
    QRV_TRY {
        if (passings.empty())
            return;
        m_untimed.Add(static_cast<int>(passings.size()),
                      m_client != nullptr && m_client->GetActiveRun() != nullptr);
        UpdateNotice();
    }
    QRV_CATCH("CPassingView::OnAddPassings()")
}

// Leaves early when the text is unchanged, which spares a new layout for batches that do not alter
// the notice. m_noticeText is stored before LayOut, which decides by it whether the notice gets
// room.
void CPassingView::UpdateNotice() {
    QRV_TRY {
        int count = 0;
        if (m_run != nullptr && m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
            std::vector<CUntimedPassings::Range> own;
            std::vector<CUntimedPassings::Range> all;
            for (const auto& [id, run] : m_client->GetBaseDataComm()->GetRuns().GetMap()) {
                for (int i = 0; i < run->GetRangeCount(); ++i) {
                    const CBaseRange* range = run->GetRange(i);
                    all.push_back({range->GetBegin(), range->GetEnd()});
                    // Compared by id, so the ranges come from the client's mirrored record even if
                    // m_run is another object for the same run.
                    if (run->GetID() == m_run->GetID())
                        own.push_back(all.back());
                }
            }
            count = m_untimed.GetCountFor(own, all, m_client->GetActiveRun() != nullptr);
        }
        const std::string text =
            count > 0 ? CProgramContext::Translate("lgLabel_Passings_Before_Run", count, m_run->GetName())
                      : std::string();
        if (text == m_noticeText)
            return;
        m_noticeText = text;
        m_notice->SetWindowText(text);
        // A narrow pane cuts the text; the whole of it shows under the pointer.
        m_notice->setToolTip(ToQString(text));
        m_notice->setVisible(!text.empty());
        LayOut(width(), height());
    }
    QRV_CATCH("CPassingView::UpdateNotice()")
}

// "Passings of" with "12", "" and "31" gives " Passings of 12, , 31"; an empty number keeps its
// place between the commas.
std::string CPassingView::MakeFilterTitle(const std::string& label, const std::vector<std::string>& numbers) {
    std::string title = " " + label + " ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            title += ", ";
        title += numbers[i];
    }
    return title;
}

void CPassingView::SetCompetitorFilter(const std::vector<DWORD>& ids) {
    QRV_TRY {
        m_list->SetCompetitorFilter(ids);
        CCompetitorContainer* container = m_run != nullptr ? m_run->GetCompetitorContainer() : nullptr;
        std::vector<std::string> numbers;
        for (DWORD id : ids) {
            const CBaseCompetitor* competitor =
                container != nullptr ? container->CompetitorFind(id) : nullptr;
            numbers.push_back(competitor != nullptr ? competitor->GetNumber() : std::string());
        }
        SetTitle(MakeFilterTitle(CProgramContext::Translate("lgLabel_Passings_of"), numbers));
        m_showAll->show();
        LayOut(width(), height());
    }
    QRV_CATCH("CPassingView::SetCompetitorFilter()")
}

void CPassingView::OnSetCompetitor() {
    QRV_TRY {
        SetCompetitorFilter({m_list->GetShowCompetitorID()});
    }
    QRV_CATCH("CPassingView::OnSetCompetitor()")
}

void CPassingView::OnShowAllClicked() {
    QRVRunOutermost(
        "CPassingView::OnShowAllClicked()", [this] { OnShowAllButton(); }, ReportTo("Tarvex: error"));
}

// The button is hidden before LayOut runs, so the title and notice get its width back.
void CPassingView::OnShowAllButton() {
    QRV_TRY {
        SetTitle(" " + CProgramContext::Translate("lgLabel_Passings"));
        m_showAll->hide();
        m_list->ResetFilter();
        LayOut(width(), height());
    }
    QRV_CATCH("CPassingView::OnShowAllButton()")
}

void CPassingView::SetTitle(const std::string& text) {
    m_titleText = text;
    m_title->SetWindowText(text);
}

void CPassingView::resizeEvent(QResizeEvent* event) {
    CQRVFormView::resizeEvent(event);
    LayOut(width(), height());
}

// With cx 400, a button of 120 and a filtered list, right is 280; a title hint of 88 makes the
// title 100 wide and leaves the notice 180. isHidden is asked rather than isVisible, which is also
// false while the view itself is not yet shown. The clamps to 0 keep a very small pane from giving
// negative sizes.
void CPassingView::LayOut(int cx, int cy) {
    const int buttonWidth = std::max(m_showAll->sizeHint().width(), 120);
    const int top = kTitleHeight + 2;
    m_listWidget->setGeometry(0, top, cx, std::max(0, cy - top - 1));
    // The button shows only while the list is filtered; the notice takes the room it leaves.
    const int right = !m_showAll->isHidden() ? std::max(0, cx - buttonWidth) : cx;
    m_showAll->setGeometry(std::max(0, cx - buttonWidth), 0, buttonWidth, kTitleHeight);
    if (m_noticeText.empty()) {
        m_title->setGeometry(0, 0, right, kTitleHeight);
        return;
    }
    const int titleWidth = std::min(right, m_title->sizeHint().width() + 12);
    m_title->setGeometry(0, 0, titleWidth, kTitleHeight);
    m_notice->setGeometry(titleWidth, 0, std::max(0, right - titleWidth), kTitleHeight);
}
