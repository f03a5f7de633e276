/*
 * Lays out the scoreboard settings window and moves values between its controls, the datafeed
 * client's settings and a table of queue figures. Showing it fills the controls through
 * ScoreboardForm::FromSettings and starts a timer that polls the client's queues; hiding it stops
 * the timer. OK takes the opposite path: ReadRows gathers the controls, ScoreboardForm::Apply
 * checks and stores them, and Synchronize follows only when nothing was refused. List choices
 * travel as plain row indexes, so the order of the combo box entries must match what
 * ScoreboardForm expects. Initialize has to run before the first show, since it fills the baud
 * rates.
 */
#include "console/timing/sides/ScoreboardDialog.h"
#include "console/launch/ConsoleServices.h"
#include "console/timing/TimingHost.h"

#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "client/DatafeedComm.h"
#include "console/launch/LauncherServices.h"
#include "console/timing/SideDialogWidgets.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using sidedialog::Place;
using sidedialog::Tr;
using sidedialog::TrText;
using sidedialog::Units;

namespace {

// The statistics list's columns: the output, then its figures.
struct SStatisticsColumn {
    // Null leaves the header blank, as for the first column.
    const char* key;
    // Handed to setColumnWidth as it stands, without the Units conversion that the controls'
    // rectangles go through.
    int width;
};
// UpdateStatistics fills its cells in this same order, so a column moved here must move there too,
// or its figures land under the wrong header. The count of four is repeated in the model and in
// the column loops.
constexpr SStatisticsColumn kStatisticsColumns[] = {{nullptr, 100},
                                                    {"lgHeader_Scoreboard_Rate", 80},
                                                    {"lgHeader_Scoreboard_In_Queue", 80},
                                                    {"lgHeader_Scoreboard_Total_Sent", 80}};

}  // namespace

// Row positions carry meaning: serial row 0 is no port and row 3 is COM3, data bits row 0 is 5,
// and the parity names follow kParityOfRow. The baud list stays empty until Initialize. The
// settings controls start disabled and wait for UpdateInformation to find a connected datafeed.
// The enable box is wired to clicked rather than toggled, so the setChecked call in
// UpdateInformation does not run OnEnableCheck.
CScoreboardDialog::CScoreboardDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("ScoreboardSettings"));
        setWindowTitle(QStringLiteral("lgTitle_Scoreboard_Settings"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 302, 314).size());
        const sidedialog::SHeaderBand band = sidedialog::PlaceHeaderBand(this, Units(0, 0, 352, 35), 35, 309);
        m_picture = Place(band.picture, 10687, Units(1, 1, 35, 30));
        m_title = Place(band.title, 10686, Units(40, 8, 193, 8));
        m_title->setText(QStringLiteral("lgLabel_Change_Scoreboard_Settings"));
        m_subtitle = Place(band.subtitle, 10606, Units(55, 17, 226, 8));
        m_subtitle->setText(QStringLiteral("lgLabel_Change_Scoreboard_Settings_Extra"));

        m_enable = Place(new QCheckBox(QStringLiteral("lgLabel_Enable_Scoreboard_Feed"), this), 10603,
                         Units(5, 45, 285, 10));
        Place(new QGroupBox(QStringLiteral("lgLabel_Kelsant_Feeds"), this), 0, Units(5, 60, 290, 60));
        m_sendQualifying = Place(new QCheckBox(QStringLiteral("lgLabel_Send_Qualify_Results"), this), 10577,
                                 Units(15, 80, 120, 10));
        m_sendRace = Place(new QCheckBox(QStringLiteral("lgLabel_Send_Race_Results"), this), 10579,
                           Units(15, 95, 120, 10));
        Place(new QLabel(QStringLiteral("lgLabel_Number_of_Lines:"), this), 0, Units(145, 83, 71, 8));
        m_lines = Place(new QSpinBox(this), 10576, Units(222, 80, 51, 14));
        m_lines->setRange(0, ScoreboardForm::kMaxLines);
        m_lines->setAlignment(Qt::AlignRight);

        Place(new QGroupBox(QStringLiteral("lgLabel_Select_Serial_Port"), this), 0, Units(5, 130, 135, 90));
        auto label = [this](const char* key, const QRect& units) {
            Place(new QLabel(QString::fromLatin1(key), this), 0, units);
        };
        auto list = [this](int id, const QRect& units) {
            auto* combo = Place(new QComboBox(this), id, units);
            return combo;
        };
        label("lgLabel_Port:", Units(15, 142, 50, 8));
        m_serialPort = list(10663, Units(70, 140, 60, 12));
        m_serialPort->addItem(Tr("lgLabel_None"));
        for (int port = 1; port <= ScoreboardForm::kSerialPorts; ++port)
            m_serialPort->addItem(QStringLiteral("COM%1").arg(port));
        label("lgLabel_Baudrate:", Units(15, 156, 50, 8));
        m_baudRate = list(10607, Units(70, 155, 60, 12));
        label("lgLabel_Databits:", Units(15, 171, 50, 8));
        m_dataBits = list(10608, Units(70, 168, 60, 12));
        for (const char* bits : {"5", "6", "7", "8"})
            m_dataBits->addItem(QString::fromLatin1(bits));
        label("lgLabel_Stopbits:", Units(15, 184, 50, 8));
        m_stopBits = list(10610, Units(70, 182, 60, 12));
        for (const char* bits : {"1", "1,5", "2"})
            m_stopBits->addItem(QString::fromLatin1(bits));
        label("lgLabel_Parity:", Units(15, 198, 50, 8));
        m_parity = list(10609, Units(70, 196, 60, 12));
        for (const char* parity : {"lgLabel_Parity_None", "lgLabel_Parity_Odd", "lgLabel_Parity_Even",
                                   "lgLabel_Parity_Mark", "lgLabel_Parity_Space"})
            m_parity->addItem(Tr(parity));

        Place(new QGroupBox(QStringLiteral("lgLabel_Host_Information"), this), 0, Units(150, 130, 145, 90));
        label("lgLabel_Name:", Units(161, 142, 53, 9));
        m_computerName =
            Place(new CQRVStatic(QStringLiteral("COMPUTER_NAME"), this), 10572, Units(221, 142, 70, 8));
        label("lgLabel_IPAddress:", Units(161, 156, 54, 8));
        m_address = Place(new CQRVStatic(QStringLiteral("0.0.0.0"), this), 10571, Units(221, 156, 70, 8));
        m_tcpLabel = Place(new CQRVStatic(QStringLiteral("lgLabel_Select_Tcp_Port:"), this), 10696,
                           Units(161, 171, 56, 8));
        m_tcpPort = Place(new QLineEdit(this), 10664, Units(221, 168, 45, 14));
        m_tcpPort->setMaxLength(5);

        m_statisticsList = Place(new CQRVListCtrl(this), 10787, Units(5, 230, 290, 45));
        m_statisticsModel = new QStandardItemModel(0, 4, this);
        for (int column = 0; column < 4; ++column)
            m_statisticsModel->setHorizontalHeaderItem(
                column, new QStandardItem(kStatisticsColumns[column].key != nullptr
                                              ? Tr(kStatisticsColumns[column].key)
                                              : QString()));
        m_statisticsList->setModel(m_statisticsModel);
        m_statisticsList->header()->setSectionsClickable(false);
        for (int column = 0; column < 4; ++column)
            m_statisticsList->setColumnWidth(column, kStatisticsColumns[column].width);

        sidedialog::PlaceRule(this, Units(0, 285, 308, 1));
        m_ok = Place(new QPushButton(QStringLiteral("lgButton_OK"), this), 1, Units(170, 295, 60, 14));
        m_ok->setDefault(true);
        m_cancel =
            Place(new QPushButton(QStringLiteral("lgButton_Cancel"), this), 2, Units(235, 295, 60, 14));
        m_cancel->setAutoDefault(false);
        EnableControls(false);

        m_timer = new QTimer(this);
        m_timer->setInterval(kStatisticsMs);
        // Each handler adds its own trace; the application reports what escapes.
        connect(m_timer, &QTimer::timeout, this, [this] { UpdateStatistics(); });
        connect(m_enable, &QCheckBox::clicked, this, [this] { OnEnableCheck(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { hide(); });
    }
    QRV_CATCH("CScoreboardDialog::CScoreboardDialog()")
}

// The model, the timer and the controls created here have the dialog as their parent, so Qt
// deletes them with it; the datafeed client and the prompter are plain pointers and are left
// alone.
CScoreboardDialog::~CScoreboardDialog() = default;

// A null host keeps whatever client SetDatafeed gave. The baud list is cleared before it is filled
// from kRates, so a second call does not double the entries, and its rows stay equal to the
// indexes that FromSettings and Apply use.
void CScoreboardDialog::Initialize(CRMComm* /*client*/, CQRVInterface* look, CTimingHost* host) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        if (host != nullptr)
            m_datafeed = host->GetServices().datafeed;
        sidedialog::MakeBold(m_title, look);
        sidedialog::MakeBold(m_enable, look);
        m_picture->SetPNG(10544);
        m_baudRate->clear();
        for (int rate : ScoreboardForm::kRates)
            m_baudRate->addItem(QString::number(rate));
        if (look != nullptr)
            m_statisticsList->SetHeaderColor(look->GetHeaderColor());
    }
    QRV_CATCH("CScoreboardDialog::Initialize()")
}

// If the window is already visible, show() sends no new show event, so values being edited are not
// read afresh; raise() then just brings it to the front.
void CScoreboardDialog::Show() {
    QRV_TRY {
        if (parentWidget() != nullptr) {
            // move() takes the top left corner, so the dialog's own centre is subtracted from the
            // parent's. With a parent 1000 by 700 at the screen origin and a dialog 400 by 300,
            // that is (499, 349) less (199, 149), which puts the corner at (300, 200).
            const QPoint centre = parentWidget()->mapToGlobal(parentWidget()->rect().center());
            move(centre - rect().center());
        }
        show();
        raise();
    }
    QRV_CATCH("CScoreboardDialog::Show()")
}

// Qt calls this directly, so the work runs inside QRVRunOutermost with a reporter of its own.
void CScoreboardDialog::showEvent(QShowEvent* event) {
    CQRVDialog::showEvent(event);
    QRVRunOutermost(
        "CScoreboardDialog::showEvent()",
        [this] {
            m_timer->start();
            UpdateInformation();
            // Called once by hand because the timer first fires a full interval after its start;
            // the table would otherwise show old rows, or none, until then.
            UpdateStatistics();
        },
        ReportTo("Tarvex: error"));
}

// No queue is polled while the window is hidden. The last rows stay in m_statistics until the next
// show updates them.
void CScoreboardDialog::hideEvent(QHideEvent* event) {
    m_timer->stop();
    CQRVDialog::hideEvent(event);
}

// The computer's name and address come first because they do not depend on the datafeed and are
// shown without a connection too. A row of -1 from FromSettings leaves its combo box without a
// selection, and ReadRows hands that -1 back, which Apply takes as leaving the stored value alone.
// A number of lines that ReadNumber refuses, such as one above kMaxLines, is shown as 0.
void CScoreboardDialog::UpdateInformation() {
    QRV_TRY {
        const std::string host = ScoreboardForm::HostName();
        m_computerName->setText(ToQString(host));
        m_address->setText(ToQString(ScoreboardForm::HostAddress(host)));
        if (m_datafeed == nullptr || m_datafeed->IsConnected() == 0) {
            // The enable box is not among the controls EnableControls switches, so it is disabled
            // here and enabled again at the end of a successful fill. The other fields keep what
            // they last showed.
            m_enable->setEnabled(false);
            EnableControls(false);
            return;
        }
        const SScoreboardRows rows = ScoreboardForm::FromSettings(m_datafeed->GetSettings().output);
        m_enable->setChecked(rows.enabled);
        m_serialPort->setCurrentIndex(rows.serialRow);
        m_baudRate->setCurrentIndex(rows.baudRow);
        m_parity->setCurrentIndex(rows.parityRow);
        m_dataBits->setCurrentIndex(rows.dataBitsRow);
        m_stopBits->setCurrentIndex(rows.stopBitsRow);
        m_tcpPort->setText(ToQString(rows.tcpPortText));
        m_sendQualifying->setChecked(rows.sendQualifying);
        m_sendRace->setChecked(rows.sendRace);
        int lines = 0;
        m_lines->setValue(ScoreboardForm::ReadNumber(rows.linesText, ScoreboardForm::kMaxLines, lines) ? lines
                                                                                                       : 0);
        EnableControls(rows.enabled);
        m_enable->setEnabled(true);
    }
    QRV_CATCH("CScoreboardDialog::UpdateInformation()")
}

// Covers just the controls that make sense with the feed on; the enable box stays out, or
// unticking it would leave no way to tick it again.
void CScoreboardDialog::EnableControls(bool on) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_tcpPort, m_serialPort, m_baudRate, m_dataBits, m_stopBits,
                                         m_parity, m_sendQualifying, m_sendRace, m_lines})
        control->setEnabled(on);
}

// Only changes what can be edited: nothing is stored until OK. Disabled controls keep their
// values, and ReadRows still reads them.
void CScoreboardDialog::OnEnableCheck() {
    QRV_TRY {
        EnableControls(m_enable->isChecked());
    }
    QRV_CATCH("CScoreboardDialog::OnEnableCheck()")
}

// Takes the controls as they are, without checks; ranges and typed numbers are judged in
// ScoreboardForm::Apply.
SScoreboardRows CScoreboardDialog::ReadRows() const {
    SScoreboardRows rows;
    rows.enabled = m_enable->isChecked();
    rows.serialRow = m_serialPort->currentIndex();
    rows.baudRow = m_baudRate->currentIndex();
    rows.parityRow = m_parity->currentIndex();
    rows.dataBitsRow = m_dataBits->currentIndex();
    rows.stopBitsRow = m_stopBits->currentIndex();
    rows.tcpPortText = FromQString(m_tcpPort->text());
    rows.sendQualifying = m_sendQualifying->isChecked();
    rows.sendRace = m_sendRace->isChecked();
    // Passed as text so that the lines go through the same ReadNumber as the port, where an empty
    // field means 0.
    rows.linesText = FromQString(m_lines->cleanText());
    return rows;
}

// Without a datafeed client there is nothing to store, and true lets OK close the window. Apply
// writes straight into the client's own settings object, which Synchronize then works from, so the
// refusal must be handled before that call.
bool CScoreboardDialog::ApplySettings() {
    QRV_TRY {
        if (m_datafeed == nullptr)
            return true;
        const std::string refusal = ScoreboardForm::Apply(ReadRows(), m_datafeed->GetSettings().output);
        if (!refusal.empty()) {
            // The refusal is a language key, empty on success, so it is translated here for the
            // message.
            Prompter().Tell(TrText("lgTitle_Scoreboard_Settings"), TrText(refusal.c_str()));
            return false;
        }
        m_datafeed->Synchronize();
        return true;
    }
    QRV_CATCH("CScoreboardDialog::ApplySettings()")
}

// Does not call the base class's accept: the window closes only through OnOK, and a refused number
// keeps it open with the typed text in place.
void CScoreboardDialog::accept() {
    QRVRunOutermost(
        "CScoreboardDialog::accept()", [this] { OnOK(); }, ReportTo("Tarvex: error"));
}

// Hiding also stops the statistics timer, through hideEvent.
void CScoreboardDialog::OnOK() {
    QRV_TRY {
        if (ApplySettings())
            hide();
    }
    QRV_CATCH("CScoreboardDialog::OnOK()")
}

// Copies the client's entries by walking its head and next calls, lets m_statistics merge them
// into its rows, then brings the model to the same row count. Without a client the entry list is
// empty, which removes every row.
void CScoreboardDialog::UpdateStatistics() {
    QRV_TRY {
        std::vector<CQueueInfo> entries;
        if (m_datafeed != nullptr)
            for (CQueueInfo* entry = m_datafeed->QueueInfoGetHead(); entry != nullptr;
                 entry = m_datafeed->QueueInfoGetNext())
                entries.push_back(*entry);
        m_statistics.Update(entries);
        const std::vector<CScoreboardStatistics::Row>& rows = m_statistics.GetRows();
        m_statisticsModel->setRowCount(static_cast<int>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = static_cast<int>(i);
            // Same order as kStatisticsColumns.
            const std::string* cells[] = {&rows[i].output, &rows[i].rate, &rows[i].queued, &rows[i].sent};
            for (int column = 0; column < 4; ++column) {
                QStandardItem* item = m_statisticsModel->item(row, column);
                // A row just added by setRowCount has no items yet. Existing items are reused and
                // only get new text, so the refresh does not rebuild the table under the user.
                if (item == nullptr) {
                    item = new QStandardItem();
                    item->setEditable(false);
                    // The model takes ownership of the item.
                    m_statisticsModel->setItem(row, column, item);
                }
                item->setText(ToQString(*cells[column]));
            }
        }
    }
    QRV_CATCH("CScoreboardDialog::UpdateStatistics()")
}

// Looked up at each use, so a prompter set after construction takes effect at the next message.
CLauncherPrompter& CScoreboardDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}
