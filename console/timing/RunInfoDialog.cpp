/*
 * Shows a run's time display and four text lines, fed by two views of the same run. The run info
 * view supplies the best lap, the time display, the to-go line and the notice; the results view
 * supplies the group caption. A structure notification locates the columns, and later data
 * notifications read values through them. The last text of each line is kept in m_texts, which
 * suppresses repeated writes and answers the text getters. Initialize must precede Connect, which
 * creates no views without a client.
 */
#include "console/timing/RunInfoDialog.h"

#include <QtGui/QPainter>

#include "client/RMComm.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/QRVStatic.h"
#include "datamodel/BaseRun.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

CRunInfoDialog::CRunInfoDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("RunInfoBar"));
        setWindowFlags(Qt::Widget);
        resize(Units(0, 0, 502, 35).size());
        m_display = new CQRVSegmentCtrl(this);
        m_display->setObjectName(QStringLiteral("ElapsedTime"));
        m_display->setGeometry(Units(2, 4, 90, 21));
        auto makeLine = [this](const char* name, const QRect& place) {
            // The dialog is the parent, so Qt deletes the line together with it.
            auto* line = new CQRVStatic(this);
            line->setObjectName(QString::fromLatin1(name));
            line->setGeometry(place);
            line->SetFGColor(kWhite);
            line->SetBGColor(kBlack);
            return line;
        };
        m_best = makeLine("BestLap", Units(95, 4, 223, 8));
        m_toGo = makeLine("ToGo", Units(95, 14, 223, 8));
        m_group = makeLine("GroupCaption", Units(95, 24, 223, 8));
        m_notice = makeLine("StaggeredNotice", Units(2, 26, 101, 8));
    }
    QRV_CATCH("CRunInfoDialog::CRunInfoDialog()")
}

CRunInfoDialog::~CRunInfoDialog() = default;

// Without a look the lines keep their fonts. The notice line is not in the loop and keeps its own
// font either way.
void CRunInfoDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        if (look != nullptr)
            for (CQRVStatic* line : {m_best, m_toGo, m_group})
                line->setFont(look->GetBoldFont().GetFont());
        m_display->SetColors(kWhite, kBlack);
        m_display->SetOffColor(kBlack);
        m_display->SetText(CRunInfoTexts::NoTime());
    }
    QRV_CATCH("CRunInfoDialog::Initialize()")
}

// Each view pointer is stored before Attach, because the notification handlers recognise a view by
// comparing it with these members. The run is remembered even when there is no client, since
// OnNotifyData takes its flags from m_run.
void CRunInfoDialog::Connect(CBaseRun* run) {
    QRV_TRY {
        m_run = run;
        if (m_client == nullptr || run == nullptr)
            return;
        const CParameters parameters("UniqueID", run->GetID());
        m_runInfoView = m_client->CreateView("lgView_RunInfo", 0, parameters, 0);
        Attach(m_runInfoView);
        m_resultsView = m_client->CreateView("lgView_Results", 0, parameters, 0);
        Attach(m_resultsView);
    }
    QRV_CATCH("CRunInfoDialog::Connect()")
}

// The column positions belong to the run info view being left, so they are reset with it; the next
// view has to report its structure before its data can be read. Blanking goes before the repaint
// so that no text of the old run remains on screen.
void CRunInfoDialog::Disconnect() {
    QRV_TRY {
        Detach(m_runInfoView, 1);
        Detach(m_resultsView, 1);
        m_runInfoView = nullptr;
        m_resultsView = nullptr;
        m_columns = SRunInfoColumns();
        Blank();
        m_run = nullptr;
        repaint();
    }
    QRV_CATCH("CRunInfoDialog::Disconnect()")
}

void CRunInfoDialog::Blank() {
    SetLine(m_best, "");
    m_display->SetText(CRunInfoTexts::NoTime());
    SetLine(m_toGo, "");
    SetLine(m_notice, "");
    SetLine(m_group, "");
}

void CRunInfoDialog::SetLine(CQRVStatic* line, const std::string& text) {
    // A line not written before gets an empty entry here, so a first write of "" counts as
    // unchanged and is skipped. Writing "A", "A" and "B" to the best line reaches the control
    // twice and raises m_bestWrites by two.
    std::string& shown = m_texts[line];
    if (shown == text)
        return;
    shown = text;
    if (line == m_best)
        ++m_bestWrites;
    line->SetWindowText(text);
}

void CRunInfoDialog::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view == m_runInfoView)
            m_columns = SRunInfoColumns::Find(view);
    }
    QRV_CATCH("CRunInfoDialog::OnNotifyStructure()")
}

// Both views report here and the pointer decides which lines change. The kind is ignored, so each
// run info notification rebuilds the texts from the current values. Without a run the flags count
// as 0.
void CRunInfoDialog::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == nullptr)
            return;
        if (view == m_resultsView) {
            // Written every time: the caption follows the qualification rule's text.
            m_texts[m_group] = CRunInfoTexts::GroupCaption(view->GroupFind(0));
            // This write goes around SetLine, so m_texts has to be updated by hand first.
            // Otherwise Blank could find an empty stored text, take the line for blank already and
            // leave the old caption standing.
            m_group->SetWindowText(m_texts[m_group]);
            return;
        }
        if (view != m_runInfoView)
            return;
        SRunInfoValues values;
        if (!CRunInfoTexts::Read(*view, m_columns, values))
            return;
        const SRunInfoTexts texts = CRunInfoTexts::Make(values, m_run != nullptr ? m_run->GetFlags() : 0);
        SetLine(m_best, texts.best);
        m_display->SetText(texts.display);
        SetLine(m_toGo, texts.toGo);
        SetLine(m_notice, texts.notice);
    }
    QRV_CATCH("CRunInfoDialog::OnNotifyData()")
}

// Either view can go on its own; the other keeps feeding its lines. Texts already shown stay until
// new data or Disconnect replaces them.
void CRunInfoDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_runInfoView)
        m_runInfoView = nullptr;
    if (view == m_resultsView)
        m_resultsView = nullptr;
}

std::string CRunInfoDialog::GetBestText() const {
    // Looks up with find because the method is const and operator[] would insert an entry. A line
    // never written reads as empty.
    const auto found = m_texts.find(m_best);
    return found != m_texts.end() ? found->second : std::string();
}
std::string CRunInfoDialog::GetToGoText() const {
    const auto found = m_texts.find(m_toGo);
    return found != m_texts.end() ? found->second : std::string();
}
std::string CRunInfoDialog::GetGroupText() const {
    const auto found = m_texts.find(m_group);
    return found != m_texts.end() ? found->second : std::string();
}
std::string CRunInfoDialog::GetNoticeText() const {
    const auto found = m_texts.find(m_notice);
    return found != m_texts.end() ? found->second : std::string();
}

void CRunInfoDialog::paintEvent(QPaintEvent* /*event*/) {
    QPainter dc(this);
    // Fills the gaps between the controls with the same black as the lines' background.
    dc.fillRect(rect(), Qt::black);
}

void CRunInfoDialog::resizeEvent(QResizeEvent* event) {
    CQRVDialog::resizeEvent(event);
    // Stretches three lines to end 10 pixels before the right edge, keeping their position and
    // height. In a dialog 400 wide, a line at x 150 becomes 390 - 150 = 240 wide; at 120 wide the
    // result would be -40 and is held at 0. The notice and the time display keep their size.
    const int width = std::max(0, this->width() - 10);
    for (CQRVStatic* line : {m_best, m_toGo, m_group})
        line->setGeometry(line->x(), line->y(), std::max(0, width - line->x()), line->height());
    update();
}
