/*
 * Runs a race simulation in its own window: a toolbar, the animated track and a settings dialog,
 * all working on one core that holds the race, the track and the speed. CRaceTrackSimulator owns
 * the core and the window, connects them in Initialize and takes them down window first. Three
 * timers drive the window: one steps the competitors and releases passings, one steps and
 * repaints, one adapts the frame rate to the processor load. Button handlers change the core
 * directly, then bring the label or the button checks into line with it. Closing the window calls
 * back to its owner, which has the simulator removed later from the event loop.
 */
#include "console/simulator/TrackSimulatorDialog.h"
#include "console/simulator/TrackSimulatorArea.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtGui/QRegularExpressionValidator>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/ProgramContext.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/WizardDialog.h"
#include "console/simulator/TrackPainting.h"
#include "controls/DialogForm.h"
#include "controls/QRVButton.h"
#include "controls/QRVGroupCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Clock.h"

namespace {

using dialogform::Tr;

using dialogform::Units;

// The toolbar's pictures, drawn here: 16 x 16 on a transparent ground.
QIcon ToolbarIcon(CTrackSimulatorDialog::Button button) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is one pixel wide, so lines at half coordinates such as x = 3.5 cover exactly the
    // column from 3 to 4 and stay sharp under antialiasing.
    const QPen dark(QColor(40, 40, 40), 1);
    painter.setPen(dark);
    switch (button) {
        case CTrackSimulatorDialog::kSettings: {
            painter.setBrush(QColor(150, 150, 160));
            painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(5.5, 5.5, 5, 5));
            break;
        }
        case CTrackSimulatorDialog::kGreenFlag:
        case CTrackSimulatorDialog::kFinishFlag: {
            painter.drawLine(QPointF(3.5, 1.5), QPointF(3.5, 14.5));
            const QRectF flag(4, 2, 10, 7);
            if (button == CTrackSimulatorDialog::kGreenFlag) {
                painter.fillRect(flag, QColor(0, 170, 0));
            } else {
                // Four columns of 2.5 by three rows of 2.34 fill the 10 x 7 flag. Fields with an
                // even sum are black: row 0, column 0 is black, row 2, column 3 (sum 5) is white.
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 4; ++column)
                        painter.fillRect(QRectF(4 + 2.5 * column, 2 + 2.34 * row, 2.5, 2.34),
                                         (row + column) % 2 == 0 ? Qt::black : Qt::white);
            }
            // Only the outline is wanted here; a filled rectangle would paint over the flag's
            // colours.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(flag);
            break;
        }
        // Two upright bars, a pause sign, since OnStop toggles the pause and does not end the
        // race.
        case CTrackSimulatorDialog::kStop:
            painter.fillRect(QRectF(4, 3, 3, 10), QColor(40, 40, 40));
            painter.fillRect(QRectF(9, 3, 3, 10), QColor(40, 40, 40));
            break;
        case CTrackSimulatorDialog::kFaster:
        case CTrackSimulatorDialog::kSlower: {
            painter.setBrush(QColor(30, 90, 200));
            const bool faster = button == CTrackSimulatorDialog::kFaster;
            // Two triangles side by side, from x = 2 to 8 and from 8 to 14. The tip lies at
            // mid-height, y = 8, on the right for faster and on the left for slower.
            for (int arrow = 0; arrow < 2; ++arrow) {
                const double x = 2 + 6 * arrow;
                QPainterPath path;
                if (faster) {
                    path.moveTo(x, 3);
                    path.lineTo(x + 6, 8);
                    path.lineTo(x, 13);
                } else {
                    path.moveTo(x + 6, 3);
                    path.lineTo(x, 8);
                    path.lineTo(x + 6, 13);
                }
                path.closeSubpath();
                painter.drawPath(path);
            }
            break;
        }
        // The count is an enumerator too, so the switch names it; it would give an empty,
        // transparent picture.
        case CTrackSimulatorDialog::kButtonCount:
            break;
    }
    // Painting has to end before the icon takes the pixmap, which must not be handed on while a
    // painter is still open on it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// ---- CSimulatorPacing ---------------------------------------------------------------------------

bool CSimulatorPacing::Faster(double& timeScale) {
    // The limit is tested before the change, so a refused call leaves the scale untouched and the
    // caller can skip its refresh.
    if (Factor(timeScale) >= kMaxFactor)
        return false;
    // A smaller time scale means a faster race: 1.0 becomes 0.5, then 0.25.
    timeScale /= 2;
    return true;
}

// The counterpart of Faster. Doubling exactly reverses a halving in binary floating point, so
// stepping up and down again returns to the same scale without drift.
bool CSimulatorPacing::Slower(double& timeScale) {
    if (Factor(timeScale) <= kMinFactor)
        return false;
    timeScale *= 2;
    return true;
}

// The translated label is followed directly by a colon and two decimals, so a factor of 2 adds
// ":2.00". The buffer bounds the number only; the label is joined as a string and may have any
// length.
std::string CSimulatorPacing::SpeedText(double timeScale) {
    char factor[32];
    std::snprintf(factor, sizeof(factor), ":%.2f", Factor(timeScale));
    return CProgramContext::Translate("lgLabel_SpeedFactor") + factor;
}

// The first reading is taken here, so the first load measurement covers the time since
// construction. It goes through the member because the parameter has already been moved from. The
// function must not be empty, as it is called at once.
CSimulatorPacing::CSimulatorPacing(std::function<std::int64_t()> cpuTime) : m_cpuTime(std::move(cpuTime)) {
    m_lastCpuTime = m_cpuTime();
}

// Measures the processor time used since the last counted call and moves the frame rate
// accordingly. Without a painted frame it returns before reading the clock, so the next counted
// call covers the whole time since the last counted one. True means a measurement was made, even
// if the rate stayed the same.
bool CSimulatorPacing::CheckLoad(bool framePainted, int& framesPerSecond) {
    if (!framePainted)
        return false;
    const std::int64_t now = m_cpuTime();
    // The load is the clock's difference divided by 100000: a difference of 2500000 gives 25.0. It
    // is compared with kHighLoad on that scale, so a replacement clock must count in the same unit
    // as the default one.
    m_load = static_cast<double>(now - m_lastCpuTime) / 100000.0;
    m_lastCpuTime = now;
    // The rate falls in steps of ten but recovers by one, so it backs off quickly and climbs
    // slowly. The step down is taken only above 10, which keeps the rate positive: 11 becomes 1.
    if (m_load > kHighLoad && framesPerSecond > 10)
        framesPerSecond -= 10;
    else if (framesPerSecond < kMaxFramesPerSecond)
        framesPerSecond += 1;
    return true;
}

// ---- CSimulatorSettingsDialog -------------------------------------------------------------------

CSimulatorSettingsDialog::CSimulatorSettingsDialog() : CQRVDialog(kTemplateID, nullptr) {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(Units(0, 0, 212, 182).size());
    // The QRects serve only as holders of four layout numbers each; Units converts them below. The
    // boxes frame the edits, the two track buttons and the photocell option, so moving a control
    // means checking its box as well.
    const QRect boxUnits[3] = {{5, 7, 140, 78}, {5, 90, 140, 45}, {5, 140, 140, 30}};
    const int boxIds[3] = {907, 910, 915};
    for (int i = 0; i < 3; ++i) {
        m_boxes[static_cast<std::size_t>(i)] = new CQRVGroupCtrl(this);
        m_boxes[static_cast<std::size_t>(i)]->setObjectName(QString::number(boxIds[i]));
        m_boxes[static_cast<std::size_t>(i)]->setGeometry(
            Units(boxUnits[i].x(), boxUnits[i].y(), boxUnits[i].width(), boxUnits[i].height()));
    }
    const char* labels[4] = {"lgLabel_No_Competitors", "lgLabel_No_Of_Laps", "lgLabel_Retire_Percentage",
                             "lgLabel_Average_Pitstops"};
    const int labelY[4] = {23, 37, 53, 69};
    const int editY[4] = {20, 36, 50, 66};
    // The index ties everything together: label, edit and object name (1004 to 1007) here, the
    // values in ShowSettings and the number() calls in OnOK. A new order has to be made in all
    // three places.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(Tr(labels[i]), this);
        label->setGeometry(Units(15, labelY[i] - 2, 90, 12));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(1004 + i));
        edit->setGeometry(Units(107, editY[i], 25, 14));
        // Digits only, as typed; pasted text that is no number still reads as 0.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        // Six digits allow at most 999999, so a typed number fits an int when OnOK converts it.
        // The pattern also accepts an empty field.
        edit->setMaxLength(6);
        m_edits[static_cast<std::size_t>(i)] = edit;
    }
    m_oval = new QRadioButton(Tr("lgButton_Oval"), this);
    m_oval->setObjectName(QStringLiteral("908"));
    m_oval->setGeometry(Units(15, 103, 120, 12));
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
    // clears the other.
    m_road = new QRadioButton(Tr("lgButton_Road"), this);
    m_road->setObjectName(QStringLiteral("909"));
    m_road->setGeometry(Units(15, 118, 120, 12));
    m_photoCells = new QCheckBox(Tr("lgButton_UsePhotoCells"), this);
    m_photoCells->setObjectName(QStringLiteral("914"));
    m_photoCells->setGeometry(Units(15, 153, 125, 12));
    auto* ok = new QPushButton(Tr("lgButton_OK"), this);
    ok->setGeometry(Units(155, 136, 50, 14));
    // Enter presses the default button, so it applies the settings.
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr("lgButton_Cancel"), this);
    cancel->setGeometry(Units(155, 156, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CSimulatorSettingsDialog::~CSimulatorSettingsDialog() = default;

// Both pointers are kept without ownership and have to outlive their use here. Either may be null:
// without a core nothing is shown or applied, without a window OnOK skips centring and repainting.
void CSimulatorSettingsDialog::SetCore(CRaceCore* core, CTrackSimulatorDialog* window) {
    m_core = core;
    m_window = window;
}

// The group boxes get their captions here and not in the constructor because they need the
// interface object, which is handed over by Initialize after construction.
BOOL CSimulatorSettingsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        const char* captions[3] = {"lgLabel_Race_Parameters", "lgLabel_Track_Type", "lgLabel_Options"};
        for (int i = 0; i < 3; ++i)
            m_boxes[static_cast<std::size_t>(i)]->Initialize(GetInterface(), Tr(captions[i]));
        ShowSettings();
        return 1;
    }
    QRV_CATCH("CSimulatorSettingsDialog::OnInitDialog()")
}

// Copies the core's values into the controls, overwriting whatever was there. OnSettings calls it
// on each opening.
void CSimulatorSettingsDialog::ShowSettings() {
    if (m_core == nullptr)
        return;
    const int values[4] = {m_core->m_competitorCount, m_core->m_lapCount, m_core->m_retirePercentage,
                           m_core->m_pitStopCount};
    for (int i = 0; i < 4; ++i)
        m_edits[static_cast<std::size_t>(i)]->setText(QString::number(values[i]));
    m_photoCells->setChecked(m_core->m_usePhotoCells != 0);
    m_trackType = m_core->m_trackType;
    // Track type 0 is the oval and every other value shows as the road course; OnOK writes back
    // only 0 or 1.
    m_oval->setChecked(m_trackType == 0);
    m_road->setChecked(m_trackType != 0);
}

// Applies the dialog to the core in a fixed order: load the track, store the numbers, clamp them,
// centre the track, then set up the race. SetupRace has to come last of these so that it works
// with the new track and the clamped values. The dialog is hidden only afterwards, so an exception
// on the way leaves it open.
void CSimulatorSettingsDialog::OnOK() {
    QRV_TRY {
        if (m_core == nullptr)
            return;
        m_trackType = m_oval->isChecked() ? 0 : 1;
        m_core->LoadTrack(m_trackType);
        auto number = [this](int index) {
            // Text that does not convert gives 0: " 12 " is trimmed and read as 12, an empty field
            // as 0. ClampSettings then runs over the stored values before the race is set up.
            bool ok = false;
            const int value = m_edits[static_cast<std::size_t>(index)]->text().trimmed().toInt(&ok);
            return ok ? value : 0;
        };
        m_core->m_competitorCount = number(0);
        m_core->m_lapCount = number(1);
        m_core->m_retirePercentage = number(2);
        m_core->m_pitStopCount = number(3);
        m_core->ClampSettings();
        m_core->m_usePhotoCells = m_photoCells->isChecked() ? 1 : 0;
        if (m_window != nullptr && !m_core->m_trackPoints.empty())
            m_window->CenterTrack();
        m_core->SetupRace();
        hide();
        if (m_window != nullptr)
            m_window->update();
    }
    QRV_CATCH("CSimulatorSettingsDialog::OnOK()")
}

// The edited fields keep their text, but the core is not touched, and the next opening refills
// them through ShowSettings.
void CSimulatorSettingsDialog::OnCancel() {
    hide();
}

// ---- CTrackSimulatorDialog ------------------------------------------------------------------------

CTrackSimulatorDialog::CTrackSimulatorDialog() : CQRVDialog(kTemplateID, nullptr) {
    setWindowTitle(QStringLiteral("Track Simulator"));
    // This is the complete set of window flags, so a title bar button that is not listed, such as
    // minimise, is not requested.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Not modal, so the console stays usable while the simulator runs.
    setModal(false);
    setSizeGripEnabled(true);
    resize(Units(0, 0, 302, 210).size());
    // The paint covers every pixel: no background is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_toolbar = new CQRVStatic(this);
    m_toolbar->setObjectName(QStringLiteral("1065"));
    m_toolbar->setAutoFillBackground(true);
    QPalette white = m_toolbar->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_toolbar->setPalette(white);
    // The width set here is only a start; resizeEvent stretches the strip with the window.
    m_toolbar->setGeometry(0, 0, width(), kToolbarHeight);
    // Both arrays follow the order of the Button enumeration, because the index is also the slot
    // in m_buttons that the connections below and ToolbarIcon rely on.
    const int ids[kButtonCount] = {913, 902, 911, 912, 914, 915};
    const int x[kButtonCount] = {0, 16, 32, 48, 63, 79};
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CQRVButton(this);
        button->setObjectName(QString::number(ids[i]));
        // Only the x position is converted from layout units; the top and the 25 x 25 size are
        // plain pixels, to fit the strip's fixed pixel height.
        button->setGeometry(Units(x[i], 0, 16, 16).x(), 1, 25, 25);
        m_buttons[static_cast<std::size_t>(i)] = button;
    }
    m_speedLabel = new CQRVStatic(QString(), this);
    m_speedLabel->setObjectName(QStringLiteral("917"));
    m_speedLabel->setGeometry(Units(99, 6, 182, 8).x(), 6, Units(0, 0, 182, 8).width(), 16);
    m_speedLabel->setAutoFillBackground(false);
    m_speedLabel->setAttribute(Qt::WA_TranslucentBackground);
    connect(m_buttons[kSettings], &QPushButton::clicked, this, [this] { OnSettings(); });
    connect(m_buttons[kGreenFlag], &QPushButton::clicked, this, [this] { OnGreenFlag(); });
    connect(m_buttons[kFinishFlag], &QPushButton::clicked, this, [this] { OnFinishFlag(); });
    connect(m_buttons[kStop], &QPushButton::clicked, this, [this] { OnStop(); });
    connect(m_buttons[kFaster], &QPushButton::clicked, this, [this] { OnFaster(); });
    connect(m_buttons[kSlower], &QPushButton::clicked, this, [this] { OnSlower(); });
    // The timers are only created here. They start in Initialize, once the core has been set, and
    // all end in OnTimer, which tells them apart by the number passed.
    m_stepTimer = new QTimer(this);
    m_frameTimer = new QTimer(this);
    m_loadTimer = new QTimer(this);
    connect(m_stepTimer, &QTimer::timeout, this, [this] { OnTimer(kStepTimer); });
    connect(m_frameTimer, &QTimer::timeout, this, [this] { OnTimer(kFrameTimer); });
    connect(m_loadTimer, &QTimer::timeout, this, [this] { OnTimer(kLoadTimer); });
    m_pacing = std::make_unique<CSimulatorPacing>(&platform::GetProcessCpuTime);
    // Held as a function so the question stays separate from OnSettings. Anything but Yes,
    // including closing the box, counts as no.
    m_asker = [this](const std::string& text) {
        return QMessageBox::question(this, windowTitle(), ToQString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

CTrackSimulatorDialog::~CTrackSimulatorDialog() {
    QRVRunOutermost(
        "CTrackSimulatorDialog::~CTrackSimulatorDialog()",
        [&] {
            // The timers stop before the rest is taken apart. m_client is set only by Initialize,
            // which also attaches to it, so Detach matches an earlier Attach.
            m_stepTimer->stop();
            m_frameTimer->stop();
            m_loadTimer->stop();
            if (m_client != nullptr)
                CRMCommObserver::Detach(m_client);
        },
        ReportTo("CTrackSimulatorDialog::~CTrackSimulatorDialog()"));
}

// Call this before Initialize, which loads the track and starts the frame timer only when a core
// is present and passes the same core to the settings dialog. The core is not owned. The exit
// function is what OnCancel calls.
void CTrackSimulatorDialog::SetCore(CRaceCore* core, std::function<void()> exit) {
    m_core = core;
    m_exit = std::move(exit);
}

// Replaces the whole pacing object, so measuring starts afresh with a first reading of the new
// clock; a difference between two unrelated clocks cannot arise.
void CTrackSimulatorDialog::SetCpuTime(std::function<std::int64_t()> cpuTime) {
    m_pacing = std::make_unique<CSimulatorPacing>(std::move(cpuTime));
}

int CTrackSimulatorDialog::GetFrameInterval() const {
    return m_frameTimer->interval();
}

// Attaches to the client, starts the timers and prepares the first race. Without a core the step
// and load timers still run, but OnTimer returns at once and no frame timer is started.
void CTrackSimulatorDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        if (m_client != nullptr)
            CRMCommObserver::Attach(m_client);
        setCursor(Qt::ArrowCursor);
        m_stepTimer->start(kStepPeriodMs);
        m_loadTimer->start(kLoadPeriodMs);
        if (m_core != nullptr) {
            // 1 is the road course, in the numbering the settings dialog uses. The frame timer
            // takes the rate as it stands after LoadSettings, and SetupRace follows both loads.
            m_core->LoadTrack(1);
            m_core->LoadSettings();
            // The interval is in whole milliseconds: 30 frames give 1000 / 30 = 33. The lower
            // bound of 1 prevents a division by zero.
            m_frameTimer->start(1000 / std::max(1, m_core->m_framesPerSecond));
            m_core->SetupRace();
            m_core->FillCompleteLoopVector();
        }
        m_settings = std::make_unique<CSimulatorSettingsDialog>();
        m_settings->CQRVDialog::Initialize(look);
        m_settings->SetCore(m_core, this);
        m_settings->hide();
    }
    QRV_CATCH("CTrackSimulatorDialog::Initialize()")
}

BOOL CTrackSimulatorDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        for (int i = 0; i < kButtonCount; ++i) {
            // The style comes from the interface object when there is one; icon and unchecked
            // state are set in either case.
            CQRVButton& button = *m_buttons[static_cast<std::size_t>(i)];
            if (GetInterface() != nullptr)
                GetInterface()->SetButtonStyle(button, 0, 0);
            button.SetIcon(ToolbarIcon(static_cast<Button>(i)), QIcon());
            button.SetCheck(false);
        }
        UpdateSpeedLabel();
        return 1;
    }
    QRV_CATCH("CTrackSimulatorDialog::OnInitDialog()")
}

// The label does not follow the core by itself, so whatever changes m_timeScale has to call this
// afterwards.
void CTrackSimulatorDialog::UpdateSpeedLabel() {
    if (m_core != nullptr)
        m_speedLabel->SetWindowText(CSimulatorPacing::SpeedText(m_core->m_timeScale));
}

// Reads the core without a null test; OnFinishFlag, its caller, has made that test.
void CTrackSimulatorDialog::UpdateButtons() {
    m_buttons[kStop]->SetCheck(m_core->m_paused);
    m_buttons[kGreenFlag]->SetCheck(m_core->m_raceRunning);
}

// A running race is given up only after the operator agrees; a no leaves race and dialog as they
// were. OnFinishFlag at the end stops the race and resets the button checks, so the settings are
// edited with no race running.
void CTrackSimulatorDialog::OnSettings() {
    QRV_TRY {
        if (m_core == nullptr)
            return;
        if (m_core->m_raceRunning && !m_asker(CProgramContext::Translate("lgText_StopTheRace")))
            return;
        if (!m_settings->IsCreated())
            m_settings->show();
        m_settings->ShowSettings();
        m_settings->show();
        m_settings->raise();
        OnFinishFlag();
    }
    QRV_CATCH("CTrackSimulatorDialog::OnSettings()")
}

// The check mark shows what the core reports after StartRace, not the click itself, so a start the
// core did not make is not displayed as one.
void CTrackSimulatorDialog::OnGreenFlag() {
    QRV_TRY {
        if (m_core == nullptr)
            return;
        m_core->StartRace();
        m_buttons[kGreenFlag]->SetCheck(m_core->m_raceRunning);
    }
    QRV_CATCH("CTrackSimulatorDialog::OnGreenFlag()")
}

void CTrackSimulatorDialog::OnFinishFlag() {
    QRV_TRY {
        if (m_core == nullptr)
            return;
        if (m_core->m_raceRunning) {
            // The flags are cleared before SetupRace so that the new race is set up from a
            // stopped, unpaused state. If no race was running, this block is skipped and a pause
            // already set remains; the buttons are still brought into line below.
            m_core->m_raceRunning = false;
            m_core->m_raceFinished = false;
            m_core->m_paused = false;
            m_core->SetupRace();
            update();
        }
        UpdateButtons();
    }
    QRV_CATCH("CTrackSimulatorDialog::OnFinishFlag()")
}

// Each press flips the pause, so a second press resumes.
void CTrackSimulatorDialog::OnStop() {
    QRV_TRY {
        if (m_core == nullptr)
            return;
        m_core->m_paused = !m_core->m_paused;
        m_buttons[kStop]->SetCheck(m_core->m_paused);
    }
    QRV_CATCH("CTrackSimulatorDialog::OnStop()")
}

// At the limit Faster returns false and neither label nor picture is refreshed.
void CTrackSimulatorDialog::OnFaster() {
    if (m_core == nullptr || !CSimulatorPacing::Faster(m_core->m_timeScale))
        return;
    UpdateSpeedLabel();
    update();
}

void CTrackSimulatorDialog::OnSlower() {
    if (m_core == nullptr || !CSimulatorPacing::Slower(m_core->m_timeScale))
        return;
    UpdateSpeedLabel();
    update();
}

// The window does not close itself: it asks its owner through the exit function, and without one
// the request has no effect.
void CTrackSimulatorDialog::OnCancel() {
    QRV_TRY {
        if (m_exit)
            m_exit();
    }
    QRV_CATCH("CTrackSimulatorDialog::OnCancel()")
}

// Both the step and the frame timer move the competitors, so each frame shows fresh positions
// while stepping does not depend on the frame rate. Held passings are released by the step timer
// alone.
void CTrackSimulatorDialog::OnTimer(int timer) {
    QRV_TRY {
        if (m_core == nullptr)
            return;
        switch (timer) {
            case kStepTimer:
                m_core->StepCompetitors();
                m_core->ReleaseHeldPassings();
                break;
            case kFrameTimer:
                m_core->StepCompetitors();
                // Only the area below the toolbar is repainted. The height is held at 0 or more
                // for a window lower than the toolbar.
                update(0, kToolbarHeight, width(), std::max(0, height() - kToolbarHeight));
                break;
            case kLoadTimer:
                // Starting the timer again gives it the new interval. The flag is cleared only
                // after a counted frame, so while nothing is painted, as in a hidden window, the
                // rate stays as it is.
                if (m_pacing->CheckLoad(m_framePainted, m_core->m_framesPerSecond)) {
                    m_frameTimer->start(1000 / std::max(1, m_core->m_framesPerSecond));
                    m_framePainted = false;
                }
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CTrackSimulatorDialog::OnTimer()")
}

void CTrackSimulatorDialog::CenterTrack() {
    QRV_TRY {
        if (m_core != nullptr)
            m_core->CentreTrack(0, 0, width(), height());
    }
    QRV_CATCH("CTrackSimulatorDialog::CenterTrack()")
}

void CTrackSimulatorDialog::resizeEvent(QResizeEvent* event) {
    QRV_TRY {
        CQRVDialog::resizeEvent(event);
        const int cx = event->size().width();
        const int cy = event->size().height();
        if (m_core != nullptr) {
            // The core learns the new size before the track is centred, and the competitors are
            // stepped after it so that the repaint uses the moved track. With no track points only
            // the size is passed on.
            m_core->OnSize(cx, cy);
            if (!m_core->m_trackPoints.empty()) {
                CenterTrack();
                m_core->StepCompetitors();
                update();
            }
        }
        m_toolbar->setGeometry(m_toolbar->x(), m_toolbar->y(), cx, kToolbarHeight);
    }
    QRV_CATCH("CTrackSimulatorDialog::resizeEvent()")
}

void CTrackSimulatorDialog::paintEvent(QPaintEvent* event) {
    QRV_TRY {
        if (m_client == nullptr || m_core == nullptr)
            return;
        if (m_centrePending) {
            // Centring is left to a paint, when the window has its real size. The flag is cleared
            // first, so one request centres once.
            m_centrePending = false;
            CenterTrack();
        }
        m_lastPaintTime = GetQRVTimeOfDay();
        // Qt's backing store already draws off screen and copies the frame in one piece.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        m_framePainted = true;
        if (m_core->m_gradientBackground) {
            // The painter is lent for this one call. It is local to this function, so the drawing
            // object must not keep the pointer after it.
            CDraw& drawing = DrawingOf(*m_core);
            drawing.SetDC(&painter);
            drawing.DrawGradient(event->rect(), true);
            drawing.SetDC(nullptr);
        } else {
            // Because the window erases no background, this fill is what removes the previous
            // frame; the clip region limits it to the part being repainted.
            painter.fillRect(QRect(0, 0, width(), height()), QColor(0, 100, 0));
        }
        m_core->Draw(&painter);
    }
    QRV_CATCH("CTrackSimulatorDialog::paintEvent()")
}

// ---- CRaceTrackSimulator ---------------------------------------------------------------------------

namespace {

// Where the window opens while the profile keeps no placement of it: over the middle of the
// console's window and inside the screen with room for its title bar. (A window without a parent
// would otherwise open at the screen's corner, its title bar out of reach, over the console's
// run selector.)
void PlaceOverConsole(QWidget& window, const QWidget* console) {
    // The screen is the one the console is on, or the primary one if the console is missing or
    // reports none.
    const QScreen* screen = console != nullptr && console->screen() != nullptr
                                ? console->screen()
                                : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    QRect over = console != nullptr ? console->window()->frameGeometry() : QRect();
    // With no usable console frame the window is centred on the screen's free area instead.
    if (over.isEmpty())
        over = area;
    QRect placed(QPoint(0, 0), window.size());
    placed.moveCenter(over.center());
    if (!area.isEmpty()) {
        const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // On an area from 0 to 1919, a window 700 wide gets a left edge between 0 and 1219. The
        // inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires; a window wider than the screen is aligned to the left edge.
        placed.moveLeft(
            std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width())));
        placed.moveTop(std::clamp(placed.top(), area.top() + titleBar,
                                  std::max(area.top() + titleBar, area.bottom() - placed.height())));
    }
    // setGeometry places the window without its frame, which is why the top limit above leaves the
    // height of a title bar.
    window.setGeometry(placed);
}

}  // namespace

CRaceTrackSimulator::CRaceTrackSimulator(CConsoleOpener& opener)
    : m_opener(opener), m_owner(opener.GetCommandOwner()), m_core(std::make_unique<CRaceCore>()) {}

CRaceTrackSimulator::~CRaceTrackSimulator() {
    QRVRunOutermost(
        "CRaceTrackSimulator::~CRaceTrackSimulator()",
        [&] {
            // The placement has to be read while the window still exists; the pointer is null if
            // Initialize did not get as far as making it.
            if (m_window != nullptr)
                m_window->SaveWindowPlacement(kPlacementName);
            // The window goes first: its timers and paint read the core.
            m_window.reset();
            m_core.reset();
        },
        ReportTo("CRaceTrackSimulator::~CRaceTrackSimulator()"));
}

// The order matters. The core gets its passing sink before the window starts the timer that
// releases passings, and the window gets its core before its own Initialize. The default position
// is set before the saved one is loaded, so a stored placement wins. The window is shown last.
void CRaceTrackSimulator::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        m_client = client;
        m_look = look;
        m_sink = std::make_unique<CRMCommPassingSink>(client);
        m_core->SetPassingSink(m_sink.get());
        m_window = std::make_unique<CTrackSimulatorDialog>();
        m_window->SetCore(m_core.get(), [this] { Exit(); });
        PlaceOverConsole(*m_window, m_owner);
        m_window->LoadWindowPlacement(kPlacementName);
        m_window->Initialize(client, look);
        m_window->show();
    }
    QRV_CATCH("CRaceTrackSimulator::Initialize()")
}

// Reached when the window is closed, through OnCancel and the exit function given to SetCore.
void CRaceTrackSimulator::Exit() {
    QRV_TRY {
        // Posted, not called: closing deletes this simulator and its window, whose handler is
        // still running. The timer dies with the owner window, the opener with it.
        if (m_owner == nullptr)
            return;
        CConsoleOpener* opener = &m_opener;
        // Only this simulator: one the operator opened since (maybe at the same address) stays.
        std::weak_ptr<const bool> self = m_self;
        QTimer::singleShot(0, m_owner.data(), [opener, self] {
            // If Exit runs twice before the event loop gets here, the first posted call removes
            // the simulator and the second finds self expired and does nothing.
            if (!self.expired())
                opener->KeepTool(kToolName, nullptr);
        });
    }
    QRV_CATCH("CRaceTrackSimulator::Exit()")
}

void RegisterTrackSimulatorArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        registry.commands.Register(
            ConsoleCommand::kTrackSimulator, [](const SConsoleCommandContext& context) {
                // One command both starts and stops: the toggle looks the tool up by its name, and
                // the function below is there to make a new one.
                ToggleConsoleTool(context, CRaceTrackSimulator::kToolName,
                                  [](const SConsoleCommandContext& made) -> std::unique_ptr<CConsoleTool> {
                                      // The simulator is initialised before it is handed over, so
                                      // the caller receives one whose window is already showing.
                                      // If an exception leaves Initialize, the unique_ptr deletes
                                      // the half-made simulator.
                                      auto simulator = std::make_unique<CRaceTrackSimulator>(made.opener);
                                      simulator->Initialize(made.services.client, made.services.look);
                                      return simulator;
                                  });
            });
    }
    QRV_CATCH("RegisterTrackSimulatorArea()")
}
