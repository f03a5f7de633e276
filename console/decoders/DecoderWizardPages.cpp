/*
 * Shows a two-step wizard that connects a decoder. The first page lists the known decoders and the
 * probed COM ports, turns the chosen row into a port request and gives it to a CDecoderConnection,
 * which then receives the client's port and decoder notices and the page's timers until it allows
 * the wizard to move on. The second page shows the decoder picked by ShownDecoder, with its
 * warnings, time zone and power button. Both pages share one CDecoderWizardContext, need
 * Initialize before OnInitDialog, and listen to the client from OnInitDialog until destruction.
 * The end of the code builds the frame and registers it with the launcher.
 */
#include "console/decoders/DecoderWizardPages.h"
#include "console/decoders/DecodersArea.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <ctime>

#include "client/DMLists.h"
#include "client/DMRecords.h"
#include "client/DatafeedComm.h"
#include "common/IniFile.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "common/SerialDevices.h"
#include "console/decoders/DecoderSettingsDlg.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleCommands.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVListCtrl.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"

namespace {

// The page names in this table are compared as text when CConnectDecoderDialog creates its pages.
// A name changed here and not there gives a null page.
const CWizardFrameInfo& ConnectDecoderFrame() {
    static const CWizardFrameInfo frame = {
        decoderslaunch::kConnectDecoder,
        22053,
        "lgTitle_Connect_Decoder_Wizard",
        {{"CConnectDecoderConnectionPage", 22056, true}, {"CConnectDecoderCreatePage", 22053, true}}};
    return frame;
}

}  // namespace

using namespace DecoderWizard;

namespace {

using dialogform::Tr;
using dialogform::Units;

// The pages mark each control for the tests and for the context help.
constexpr dialogform::SPlacer Place{dialogform::kIdAsObjectName | dialogform::kIdAsControlId};

// Reads a colour with red in the lowest byte, the Windows COLORREF order. 0x00FF8000 gives red 0,
// green 128 and blue 255; QColor's own integer form would take the bytes the other way round. The
// top byte is ignored.
QColor ColourOf(DWORD colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The warning picture of a decoder that needs new firmware: a red triangle with an exclamation
// mark, 16 x 16.
QIcon WarningIcon() {
    // Drawn at the first call and then kept. A static at namespace scope would be built before the
    // application object exists, and a QPixmap needs that object.
    static const QIcon icon = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        painter.setPen(QPen(QColor(120, 0, 0), 1));
        painter.setBrush(QColor(220, 20, 20));
        painter.drawPath(triangle);
        // The white pen draws the mark over the filled triangle, so it has to follow drawPath: a
        // stroke from y 5.5 to 10 and a dot at 12.5.
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(QPointF(8, 5.5), QPointF(8, 10));
        painter.drawPoint(QPointF(8, 12.5));
        return QIcon(picture);
    }();
    return icon;
}

// A transparent picture of the same 16 x 16 size as the warning. Decoder rows without a warning
// carry it, so that their names start at the same x position as those with one.
QIcon EmptyIcon() {
    static const QIcon icon = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        return QIcon(picture);
    }();
    return icon;
}

// Sets up what the lists of both pages have in common: a flat table, whole rows selected one at a
// time, nothing editable. The view does not take ownership of the model; the callers make it a
// child of their page. The icon size matches the pictures drawn above.
CQRVListCtrl* MakeReportList(QWidget* parent, int id, const QRect& rect, QStandardItemModel* rows) {
    auto* list = Place(new CQRVListCtrl(parent), id, rect);
    list->setModel(rows);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setIconSize(QSize(16, 16));
    // The pages set the column widths themselves; a stretching last section would override the
    // width given to the last column.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsClickable(false);
    return list;
}

}  // namespace

// ---- the wizard context -------------------------------------------------------------------------

CLauncherPrompter& CDecoderWizardContext::Prompter() const {
    // A context without a prompter of its own uses the program's, so callers can rely on getting a
    // reference and need no null check.
    return prompter != nullptr ? *prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// A function set in the context takes the address in place of the desktop's browser.
void CDecoderWizardContext::OpenPage(const std::string& address) const {
    if (openPage)
        openPage(address);
    else
        QDesktopServices::openUrl(QUrl(ToQString(address)));
}

// Maps a COM number to the device name of the platform. Without a function in the context the
// table is loaded from Server.ini again at each call, so a change to the file counts from the next
// scan on.
std::string CDecoderWizardContext::SerialDevice(int comPort) const {
    if (serialDevice)
        return serialDevice(comPort);
    // The table the server opens its ports with.
    CIniFile table((platform::ProgramFolder::Get() / "Config" / "Server.ini").string());
    table.Load();
    return GetSerialDevice(table, comPort);
}

// ---- the decoder address dialog -----------------------------------------------------------------

CDecoderNameDialog::CDecoderNameDialog(QWidget* parent) : CQRVDialog(kTemplateID, parent) {
    // OK starts disabled because textChanged does not fire for the empty text that the edit begins
    // with; from then on each change of the text decides anew.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Enter_IP_Address"));
        setFixedSize(Units(0, 0, 210, 52).size());
        auto* label = new QLabel(QStringLiteral("lgLabel_IPAddress:"), this);
        label->setGeometry(Units(7, 10, 60, 9));
        m_edit = Place(new QLineEdit(this), kIdName, Units(70, 8, 133, 13));
        m_edit->setMaxLength(253);
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setGeometry(Units(83, 32, 58, 14));
        m_ok->setDefault(true);
        m_ok->setEnabled(false);
        auto* cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        cancel->setGeometry(Units(145, 32, 58, 14));
        // OK only for a text that can name a decoder.
        connect(m_edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_ok->setEnabled(IsAcceptableAddress(FromQString(text))); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QRV_CATCH("CDecoderNameDialog::CDecoderNameDialog()")
}

CDecoderNameDialog::~CDecoderNameDialog() = default;

void CDecoderNameDialog::Initialize(CRMComm* /*client*/, CDMComm* /*decoders*/, CQRVInterface* look) {
    CQRVDialog::Initialize(look);
}

// By the MFC convention for OnInitDialog, 0 says that the dialog has placed the focus itself. The
// wizard pages below return 1, as they leave it alone.
BOOL CDecoderNameDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_edit->setFocus();
        return 0;
    }
    QRV_CATCH("CDecoderNameDialog::OnInitDialog()")
}

// Checks the text again, so the rule holds however this is reached and not just through the
// button's enabled state. An unacceptable text leaves the dialog open and m_name as it was. The
// name is stored before accept(), because the caller reads GetName() as soon as exec() returns
// Accepted.
void CDecoderNameDialog::OnOK() {
    QRV_TRY {
        const std::string text = FromQString(m_edit->text());
        if (!IsAcceptableAddress(text))
            return;
        m_name = text;
        accept();
    }
    QRV_CATCH("CDecoderNameDialog::OnOK()")
}

// ---- the connection page ------------------------------------------------------------------------

CConnectDecoderConnectionPage::CConnectDecoderConnectionPage(CWizardDialog* wizard)
    : CWizardPageCallback(kTemplateID, wizard) {
    // Builds the controls, without data: the rows come with FillAvailableDecoderList, once
    // Initialize has made the connection. The notice about unreachable network decoders lies over
    // the lower part of the list and stays hidden until ShowNetworkUnavailable makes room for it.
    QRV_TRY {
        // Made first, so that the controls inside it lie above it.
        auto* group = new QGroupBox(QStringLiteral("lgLabel_Connect_Decoder_Connection"), this);
        group->setGeometry(Units(4, 2, 362, 201));
        auto* label = new QLabel(QStringLiteral("lgLabel_Select_the_decoder_to_use"), this);
        label->setGeometry(Units(12, 14, 346, 9));
        m_rows = new QStandardItemModel(0, 5, this);
        m_list = MakeReportList(this, kIdList, Units(12, 25, 346, 138), m_rows);
        m_rescan = Place(new QPushButton(QStringLiteral("lgButton_Rescan"), this), kIdRescan,
                         Units(12, 168, 64, 14));
        m_check = Place(new QPushButton(QStringLiteral("lgButton_CheckForDecoderupdates"), this),
                        kIdCheckUpdates, Units(82, 168, 110, 14));
        m_status = Place(new CQRVStatic(this), kIdStatus, Units(12, 187, 346, 10));
        m_status->setAutoFillBackground(false);
        m_networkUnavailable = new QLabel(QStringLiteral("lgLabel_Network_Decoders_Unreachable"), this);
        m_networkUnavailable->setGeometry(Units(12, 124, 346, 41));
        m_networkUnavailable->setWordWrap(true);
        m_networkUnavailable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_networkUnavailable->hide();

        // The five columns, their widths in pixels.
        static const char* const headings[] = {"lgLabel_Type", "lgLabel_Version", "lgLabel_Connection", "",
                                               "lgLabel_EA"};
        static const int widths[] = {175, 45, 120, 50, 105};
        for (int column = 0; column < 5; ++column) {
            // The fourth column has no heading. Its empty text is not sent through the
            // translation.
            m_rows->setHorizontalHeaderItem(
                column, new QStandardItem(headings[column][0] != '\0' ? Tr(headings[column]) : QString()));
            // These are starting widths; FitColumns replaces them at the first fill of the list.
            m_list->setColumnWidth(column, widths[column]);
        }
        connect(m_rescan, &QPushButton::clicked, this, [this] { OnRescanButton(); });
        connect(m_check, &QPushButton::clicked, this, [this] { OnCheckForUpdatesButton(); });
        connect(m_list, &QAbstractItemView::clicked, this, [this] { OnClkFoundDecoderList(); });
        connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnDblclkFoundDecoderList(); });
    }
    QRV_CATCH("CConnectDecoderConnectionPage::CConnectDecoderConnectionPage()")
}

// m_registered is set in OnInitDialog, so a page that was created but never initialised as a
// dialog does not remove a callback it never added.
CConnectDecoderConnectionPage::~CConnectDecoderConnectionPage() {
    if (m_registered && m_context != nullptr && m_context->decoders != nullptr)
        m_context->decoders->RemoveCallback(this);
}

// Creates the connection, which needs the client in the context. Without one m_connection stays
// null, and the handlers below test for that and do nothing. Returns the page itself, so that the
// frame's page factory can create and initialise it in one expression.
CConnectDecoderConnectionPage* CConnectDecoderConnectionPage::Initialize(CRMComm* client, CQRVInterface* look,
                                                                         CDecoderWizardContext* context) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_context = context;
        if (context != nullptr && context->decoders != nullptr) {
            // The page serves as the connection's timer source: the connection starts and stops
            // timers by id through Start and Stop, and OnTimer reports back when one runs out.
            CDecoderTimers& timers = *this;
            m_connection =
                std::make_unique<CDecoderConnection>(*context->decoders, timers, context->settings);
            // SetTargetDecoderID may have been called before there was a connection, as the frame
            // does; the kept id is handed on here.
            m_connection->SetTargetDecoderID(m_targetDecoderId);
        }
        m_check->setEnabled(context != nullptr && IsSecureAddress(context->settings.updateAddress));
        return this;
    }
    QRV_CATCH("CConnectDecoderConnectionPage::Initialize()")
}

// Works before and after Initialize: the id is kept in the page, and passed on at once if the
// connection already exists. The page also reads it in IsPreviousEnabled.
void CConnectDecoderConnectionPage::SetTargetDecoderID(DWORD id) {
    m_targetDecoderId = id;
    if (m_connection)
        m_connection->SetTargetDecoderID(id);
}

// Registers for the client's notices and then calls OnAllPorts and OnAllDecoders itself, so that
// the connection takes in what the client already holds. The rescan comes last: by then the
// connection knows these records, and the rescan also fills the list for the first time. Without a
// connection the page is left empty and unregistered.
BOOL CConnectDecoderConnectionPage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        if (GetInterface() != nullptr)
            m_status->setFont(GetInterface()->GetBoldFont().GetFont());
        if (!m_connection)
            return 1;
        m_registered = true;
        m_context->decoders->AddCallback(this);
        OnAllPorts();
        OnAllDecoders();
        ShowNetworkUnavailable();
        OnRescanButton();
        return 1;
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnInitDialog()")
}

// The connection decides whether this page is needed at all. Without one the answer is 0 and the
// page is shown.
int CConnectDecoderConnectionPage::SkipPage() {
    return m_connection && m_connection->SkipPage() ? 1 : 0;
}

// Clears the automatic step when the page appears. If it stayed set, coming back from the second
// page would send the operator forward again at once. The list is rebuilt because decoders may
// have changed while the other page was in front.
void CConnectDecoderConnectionPage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown || !m_connection)
            return;
        m_connection->ClearAutoNext();
        FillAvailableDecoderList();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::ShowPage()")
}

// Turns the result round: OpenDecoderPort gives 0 when the wizard may move on, while the wizard
// expects 1 for that. Cancelling the address dialog, for example, gives 1 there and 0 here, and
// the page stays.
int CConnectDecoderConnectionPage::OnNext() {
    QRV_TRY {
        return OpenDecoderPort() == 0 ? 1 : 0;
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnNext()")
}

// With the target id 1, which the connect wizard sets, this is the first page and there is nothing
// to go back to.
int CConnectDecoderConnectionPage::IsPreviousEnabled() {
    return m_targetDecoderId == 1 ? 0 : 1;
}

// Next is locked while the connection is opening a port or looking for a decoder, so that a second
// request cannot start in between. The conditional covers the whole expression: without a
// connection the result is 1.
int CConnectDecoderConnectionPage::IsNextEnabled() {
    return m_connection && (m_connection->IsOpening() || m_connection->IsLooking()) ? 0 : 1;
}

// Cancel follows the same lock as Next: the wizard is not left in the middle of opening a port.
int CConnectDecoderConnectionPage::IsCancelEnabled() {
    return IsNextEnabled();
}

// Lets the wizard move on without a click once the connection has set its flag. ShowPage clears
// that flag again.
int CConnectDecoderConnectionPage::AutoNavigateToNextPage() {
    return m_connection && m_connection->IsAutoNext() ? 1 : 0;
}

std::string CConnectDecoderConnectionPage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Connect_Decoder_Connection");
}

std::string CConnectDecoderConnectionPage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Connect_Decoder_Connection_Special");
}

// The connection owns the status text and the page just copies it. It does not announce changes,
// so handlers that feed it call this afterwards.
void CConnectDecoderConnectionPage::ShowStatus() {
    if (m_connection)
        m_status->SetWindowText(m_connection->GetStatusText());
}

void CConnectDecoderConnectionPage::OnAllPorts() {
    QRV_TRY {
        if (!m_connection)
            return;
        m_connection->OnAllPorts();
        ShowStatus();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnAllPorts()")
}

// A new port record and a changed one go to the connection in the same way, through OnPortAnswer:
// either can be the reply to a request to open a port.
void CConnectDecoderConnectionPage::OnAddPort(CDMPort* port) {
    QRV_TRY {
        if (!m_connection || port == nullptr)
            return;
        m_connection->OnPortAnswer(*port);
        ShowStatus();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnAddPort()")
}

void CConnectDecoderConnectionPage::OnModifyPort(CDMPort* port) {
    QRV_TRY {
        if (!m_connection || port == nullptr)
            return;
        m_connection->OnPortAnswer(*port);
        ShowStatus();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnModifyPort()")
}

// Only the id is passed on; the connection gets no pointer to a record that is going away.
void CConnectDecoderConnectionPage::OnRemovePort(CDMPort* port) {
    if (m_connection && port != nullptr)
        m_connection->OnPortRemoved(port->GetID());
}

void CConnectDecoderConnectionPage::OnAllDecoders() {
    QRV_TRY {
        if (!m_connection)
            return;
        m_connection->OnAllDecoders();
        ShowStatus();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnAllDecoders()")
}

// Rebuilds the list, so that the new decoder gets its row, and reports the decoder to the
// connection, which may be waiting for this one to appear.
void CConnectDecoderConnectionPage::OnAddDecoder(CDMDecoder* decoder) {
    QRV_TRY {
        if (!m_connection || decoder == nullptr)
            return;
        FillAvailableDecoderList();
        m_connection->OnDecoderReport(*decoder);
        ShowStatus();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnAddDecoder()")
}

// Notices like this can arrive while the operator is choosing. The rebuild is harmless to the
// choice, because FillAvailableDecoderList selects the same entry again.
void CConnectDecoderConnectionPage::OnModifyDecoder(CDMDecoder* decoder) {
    QRV_TRY {
        if (!m_connection || decoder == nullptr)
            return;
        m_connection->OnDecoderReport(*decoder);
        ShowStatus();
        FillAvailableDecoderList();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnModifyDecoder()")
}

void CConnectDecoderConnectionPage::OnAllWarnings() {
    ShowNetworkUnavailable();
}

// The warning itself is not read. It is a signal to ask the client once more whether the network
// is unavailable, so the answer does not depend on the order in which warnings arrive.
void CConnectDecoderConnectionPage::OnAddWarning(CDMWarning* /*warning*/) {
    ShowNetworkUnavailable();
}

// Shares the space between the list and the notice. The list starts at 25 and is normally 138
// units high, down to 163; the notice starts at 124. With the notice shown the list shrinks to 95
// units and ends at 120, clear of it. The label's state is read with isHidden(), since isVisible()
// is also false when just the page around it is hidden. If nothing has changed the method returns
// early and the layout is left alone.
void CConnectDecoderConnectionPage::ShowNetworkUnavailable() {
    QRV_TRY {
        const bool unavailable = m_context != nullptr && m_context->decoders != nullptr &&
                                 DecoderWizard::IsNetworkUnavailable(*m_context->decoders);
        if (unavailable == !m_networkUnavailable->isHidden())
            return;
        m_list->setGeometry(Units(12, 25, 346, unavailable ? 95 : 138));
        m_networkUnavailable->setVisible(unavailable);
    }
    QRV_CATCH("CConnectDecoderConnectionPage::ShowNetworkUnavailable()")
}

// Probes the serial ports first and asks for a network scan second. The probe leaves its result in
// m_comTable, which the rebuild at the end reads; decoders found on the network come in through
// OnAddDecoder and OnModifyDecoder. Also called by OnInitDialog for the first scan.
void CConnectDecoderConnectionPage::OnRescanButton() {
    QRV_TRY {
        if (!m_connection)
            return;
        ScanComPorts();
        m_context->decoders->ScanNetwork();
        // The ports just probed show at once, not only with the next decoder notice.
        FillAvailableDecoderList();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnRescanButton()")
}

// Collects the serial ports that the program already uses, one for the scoreboard and those of the
// client's port list, and hands them to the scan function of the namespace. That call has to be
// qualified: inside the class the plain name finds this method, which takes no arguments.
void CConnectDecoderConnectionPage::ScanComPorts() {
    QRV_TRY {
        if (!m_connection)
            return;
        int scoreboardCom = 0;
        if (m_context->datafeed != nullptr) {
            // The scoreboard's port counts just while its output is switched on. Enabled with port
            // 3 gives 3; port 3 with the output off leaves 0, which stands for none.
            const CScoreboardSettings& output = m_context->datafeed->GetSettings().output;
            if (output.enabled != 0 && output.comPort > 0)
                scoreboardCom = output.comPort;
        }
        std::set<int> managerPorts;
        for (const auto& [id, port] : m_context->decoders->GetPortList().GetRecords().GetRecords())
            if (port->GetType() == kPortTypeSerial)
                managerPorts.insert(port->GetSerialPort());
        DecoderWizard::ScanComPorts(
            m_comTable, [this](int n) { return m_context->SerialDevice(n); }, scoreboardCom, managerPorts);
    }
    QRV_CATCH("CConnectDecoderConnectionPage::ScanComPorts()")
}

// Rebuilds all rows from the client's records and the last COM scan. The selection is remembered
// by the row's data, not by its position: if decoder 7 is chosen in row 2 and a new decoder pushes
// it to row 3, row 3 is selected afterwards. The fonts and texts must be in place before
// FitColumns measures them, so ApplyRowLooks runs first. Painting is off meanwhile, so the
// half-built list is not seen.
void CConnectDecoderConnectionPage::FillAvailableDecoderList() {
    QRV_TRY {
        if (!m_connection)
            return;
        m_filling = true;
        const std::optional<long> selected = SelectedData();
        m_list->setUpdatesEnabled(false);
        m_rows->removeRows(0, m_rows->rowCount());
        for (const CDecoderRow& row : BuildDecoderRows(*m_context->decoders, m_comTable)) {
            QList<QStandardItem*> cells;
            for (int column = 0; column < 5; ++column) {
                // All five cells carry the row's data under UserRole; the readers below take it
                // from column 0.
                auto* cell = new QStandardItem(ToQString(row.texts[column]));
                cell->setData(QVariant::fromValue(static_cast<qlonglong>(row.data)), Qt::UserRole);
                cells.push_back(cell);
            }
            // Data from 0 up is a decoder id. Negative values mark the other kinds of row, which
            // get no icon and so no indent.
            if (row.data >= 0)
                cells[0]->setIcon(row.warning ? WarningIcon() : EmptyIcon());
            // The model takes ownership of the cells here. The spanning below addresses the row as
            // rowCount() - 1, which is right only after the append.
            m_rows->appendRow(cells);
            // A heading and the manual entry have one text: it takes the whole row, and the first
            // column need not be as wide as it, which would push the MAC addresses out of sight.
            if (row.data == kRowHeading || row.data == kRowManual)
                m_list->setFirstColumnSpanned(m_rows->rowCount() - 1, QModelIndex(), true);
        }
        ApplyRowLooks();
        FitColumns();
        m_list->setUpdatesEnabled(true);
        // The operator's choice survives a rebuild while its row is there.
        if (selected)
            SelectRow(*selected);
        m_filling = false;
    }
    QRV_CATCH("CConnectDecoderConnectionPage::FillAvailableDecoderList()")
}

// Colours the rows and sets their tooltips in a second pass over the finished list. The rows hold
// just an id, so the decoder is looked up again from the client; it is null for headings, COM rows
// and the manual entry, and CellLook is called with that null and the row's data.
void CConnectDecoderConnectionPage::ApplyRowLooks() {
    QRV_TRY {
        const CPackage* package = CPackage::GetProgramPackage();
        QFont bold = font();
        bold.setBold(true);
        if (GetInterface() != nullptr)
            bold = GetInterface()->GetBoldFont().GetFont();
        for (int row = 0; row < m_rows->rowCount(); ++row) {
            // Qt stores the value as a 64-bit integer, the type it was put in with; it fitted a
            // long when the row was built.
            const long data = static_cast<long>(m_rows->item(row, 0)->data(Qt::UserRole).toLongLong());
            const CDMDecoder* decoder =
                data >= 0 ? m_context->decoders->DecoderFind(static_cast<DWORD>(data)) : nullptr;
            // Without a program package there is no local network to compare with, and no decoder
            // is marked as outside.
            const bool outside = decoder != nullptr && package != nullptr &&
                                 !package->IsInLocalNetwork(decoder->GetIPAddress());
            std::string tip;
            // NeedUpdate also writes its explanation into tip. The text goes on all five cells, so
            // it appears wherever the mouse rests in the row.
            const bool needsUpdate = decoder != nullptr && NeedUpdate(*decoder, &tip);
            for (int column = 0; column < 5; ++column) {
                QStandardItem* cell = m_rows->item(row, column);
                const CCellLook look = CellLook(decoder, data, column, outside);
                cell->setBackground(ColourOf(look.background));
                cell->setForeground(ColourOf(look.text));
                if (look.bold)
                    cell->setFont(bold);
                if (needsUpdate)
                    cell->setToolTip(ToQString(tip));
            }
        }
    }
    QRV_CATCH("CConnectDecoderConnectionPage::ApplyRowLooks()")
}

// Runs after each rebuild, since the texts decide the widths. Column 0 is left until the others
// are known.
void CConnectDecoderConnectionPage::FitColumns() {
    // The widths of the list's design are the least; a column grows to show its texts whole, and
    // the decoder names take what room is left.
    static const int widths[] = {175, 45, 120, 50, 105};
    int others = 0;
    for (int column = 1; column < 5; ++column) {
        // Takes the largest of the design width, the widest cell and the heading. A version text
        // that needs 60 pixels widens its column from 45 to 60, and a shorter one leaves it at 45.
        // The cast is needed because QTreeView makes sizeHintForColumn protected while the base
        // class has it public.
        const int width =
            std::max({widths[column], static_cast<QAbstractItemView*>(m_list)->sizeHintForColumn(column),
                      m_list->header()->sectionSizeHint(column)});
        m_list->setColumnWidth(column, width);
        others += width;
    }
    // With the design widths the other four columns take 45 + 120 + 50 + 105 = 320 pixels, so a
    // viewport of 700 leaves 380 for the names. In a viewport of 400 the room is 80, and the
    // longest name or the floor of 100 wins; the list is then wider than its window and scrolls
    // sideways. The 175 in the table is not applied to this column.
    const int room = m_list->viewport()->width() - others;
    m_list->setColumnWidth(
        0, std::max({room, static_cast<QAbstractItemView*>(m_list)->sizeHintForColumn(0), 100}));
}

// Returns no value when nothing is selected, which keeps that case apart from decoder id 0. The
// list allows a single selected row, so the first is the one.
std::optional<long> CConnectDecoderConnectionPage::SelectedData() const {
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<long>(m_rows->item(selected.front().row(), 0)->data(Qt::UserRole).toLongLong());
}

// Selects the first row that carries the value. If the entry has gone, as when its decoder was
// removed, the selection is cleared so that Next does not act on a neighbour.
void CConnectDecoderConnectionPage::SelectRow(long data) {
    for (int row = 0; row < m_rows->rowCount(); ++row)
        if (m_rows->item(row, 0)->data(Qt::UserRole).toLongLong() == data) {
            // With single selection of whole rows, making a cell current also selects its row.
            m_list->setCurrentIndex(m_rows->index(row, 0));
            return;
        }
    m_list->clearSelection();
}

// Turns the selected row into a port request and asks the connection to open it; 0 lets the wizard
// move on, 1 keeps the page. With no row selected the connection decides alone. A decoder's
// request gets its port record only while the decoder is attached, otherwise null. A row without a
// known decoder is tried as a COM row by its text, and if that gives no request the manual entry
// asks for an address. A heading yields no request and ends with 1.
int CConnectDecoderConnectionPage::OpenDecoderPort() {
    QRV_TRY {
        if (!m_connection)
            return 1;
        const QModelIndexList selected = m_list->selectionModel()->selectedRows();
        if (selected.isEmpty())
            return m_connection->Open(std::nullopt);
        const int row = selected.front().row();
        const long data = static_cast<long>(m_rows->item(row, 0)->data(Qt::UserRole).toLongLong());
        std::optional<CPortRequest> request;
        if (const CDMDecoder* decoder =
                data >= 0 ? m_context->decoders->DecoderFind(static_cast<DWORD>(data)) : nullptr)
            request = RequestForDecoder(*decoder, IsAttached(*decoder)
                                                      ? m_context->decoders->PortFind(decoder->GetPortID())
                                                      : nullptr);
        else
            request = RequestForComRow(FromQString(m_rows->item(row, 0)->text()));
        if (!request && data == kRowManual) {
            // exec() runs its own event loop, so the page's timers go on and the list may be
            // rebuilt while the dialog is open. Nothing after it uses the row number read above.
            CDecoderNameDialog dialog(this);
            dialog.Initialize(m_client, m_context->decoders, GetInterface());
            if (dialog.exec() != QDialog::Accepted)
                return 1;
            // The name has passed IsAcceptableAddress by now, because the dialog is accepted in no
            // other case.
            request = RequestForAddress(dialog.GetName());
        }
        if (!request)
            return 1;
        const int result = m_connection->Open(request);
        // The port is asked for: the chosen row has done its work. Left selected, the next Next
        // would ask again (for the manual entry: the address dialog once more); with no row
        // chosen it moves on once the decoder is connected.
        if (m_connection->IsOpening())
            m_list->clearSelection();
        ShowStatus();
        return result;
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OpenDecoderPort()")
}

// One click on the manual entry works like Next and opens the address dialog; on other rows a
// click just selects. The result of OnNext is dropped, since the wizard did not ask: if a
// connection comes about, the page moves on through AutoNavigateToNextPage.
void CConnectDecoderConnectionPage::OnClkFoundDecoderList() {
    QRV_TRY {
        if (SelectedData() == std::optional<long>(kRowManual))
            OnNext();
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnClkFoundDecoderList()")
}

// Opens the settings of a decoder that is not on a serial port: ComPortOf has to give 0, so one on
// COM3 does not react. Rows with negative data stand for no decoder and are left out before the
// lookup, where the cast to DWORD would turn them into large ids.
void CConnectDecoderConnectionPage::OnDblclkFoundDecoderList() {
    QRV_TRY {
        const std::optional<long> data = SelectedData();
        if (!data || *data < 0 || !m_connection || m_context->launcher == nullptr)
            return;
        const CDMDecoder* decoder = m_context->decoders->DecoderFind(static_cast<DWORD>(*data));
        if (decoder != nullptr && ComPortOf(*decoder) == 0)
            decoderslaunch::EditDecoderSettings(*m_context->launcher, static_cast<DWORD>(*data));
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnDblclkFoundDecoderList()")
}

// Sends the form built from the client's decoders to the update address. The form and the
// downloader are members because they are needed after this method has returned. The button is off
// while a download runs, so the two are not reused under it. It is switched off before Download is
// called: if the completion arrived during that call, switching it off afterwards would leave it
// off. A download that does not start enables it again here.
void CConnectDecoderConnectionPage::OnCheckForUpdatesButton() {
    QRV_TRY {
        if (!m_connection || !IsSecureAddress(m_context->settings.updateAddress))
            return;
        m_form.Clear();
        for (const auto& [name, value] : UpdateFormFields(*m_context->decoders))
            m_form.AddField(name.c_str(), value);
        m_check->setEnabled(false);
        m_downloader.SetTrustedAuthority(m_context->settings.trustedAuthority);
        if (m_downloader.Download(this, m_context->settings.updateAddress.c_str(), &m_form, 1) != S_OK)
            m_check->setEnabled(true);
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnCheckForUpdatesButton()")
}

// Enables the button before looking at the result, so that a failed download can be tried again.
// An empty page address from PageAfterReply means that there is nothing to open.
void CConnectDecoderConnectionPage::OnDownloadComplete(bool success) {
    QRV_TRY {
        m_check->setEnabled(true);
        if (!success || !m_connection)
            return;
        const std::string page = PageAfterReply(m_downloader.GetReply(), m_context->settings);
        if (!page.empty())
            m_context->OpenPage(page);
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnDownloadComplete()")
}

// Starts the timer of this id, or restarts it with the new time if it is still running. Each id
// gets one QTimer at its first use, which is kept for later starts; as children of the page the
// timers end with it.
void CConnectDecoderConnectionPage::Start(DWORD id, int milliseconds) {
    // A reference into the map, so that the assignment below stores the new timer there. With a
    // copy the entry would stay null, and Stop would call through it.
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(milliseconds);
}

// An id that was never started is ignored. The timer stays in the map, ready for the next Start.
void CConnectDecoderConnectionPage::Stop(DWORD id) {
    auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

// Uses find, because the index operator would add an empty entry and is not available in a const
// method.
bool CConnectDecoderConnectionPage::IsTimerRunning(DWORD id) const {
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

// Stops the timer before the connection handles it: the connection may start the same id again,
// and a Stop afterwards would end that new run. The status is brought up to date before the
// message appears, so the text behind the message already shows the outcome. The connection's
// return value says whether the operator has to be told.
void CConnectDecoderConnectionPage::OnTimer(DWORD id) {
    QRV_TRY {
        if (!m_connection)
            return;
        Stop(id);
        const bool tell = m_connection->OnTimer(id);
        ShowStatus();
        if (tell)
            m_context->Prompter().Tell(CProgramContext::Translate("lgTitle_Unable_to_Open_Com_Port"),
                                       CProgramContext::Translate("lgMsgGeneral_Unable_to_Open_Com_Port"));
    }
    QRV_CATCH("CConnectDecoderConnectionPage::OnTimer()")
}

// ---- the decoder information page ---------------------------------------------------------------

CConnectDecoderCreatePage::CConnectDecoderCreatePage(CWizardDialog* wizard)
    : CWizardPageCallback(kTemplateID, wizard) {
    // The time zone starts disabled and the power button hidden, since no decoder is known yet;
    // UpdateDecoderInfo sets both from the decoder that is shown. The settings button stays
    // enabled and checks for a decoder when pressed.
    QRV_TRY {
        m_name = Place(new CQRVStatic(QStringLiteral("lgLabel_Decoder_Information:"), this), kIdName,
                       Units(8, 4, 352, 10));
        m_name->setAutoFillBackground(false);
        m_rows = new QStandardItemModel(0, 2, this);
        m_list = MakeReportList(this, kIdList, Units(8, 16, 352, 92), m_rows);
        m_list->setHeaderHidden(true);
        m_list->setColumnWidth(0, 100);
        m_list->setColumnWidth(1, 300);
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_selectOther = Place(new QPushButton(QStringLiteral("lgButton_Select_Other_Decoder"), this),
                              kIdSelectOther, Units(8, 113, 100, 14));
        m_powerOff = Place(new QPushButton(QStringLiteral("lgButton_Power_Off"), this), kIdPowerOff,
                           Units(114, 113, 70, 14));
        m_settings = Place(new QPushButton(QStringLiteral("lgButton_Decoder_Settings"), this), kIdSettings,
                           Units(190, 113, 90, 14));
        auto* warningsLabel = new QLabel(QStringLiteral("lgLabel_Warnings:"), this);
        warningsLabel->setGeometry(Units(8, 132, 120, 9));
        m_warnings = Place(new QListWidget(this), kIdWarnings, Units(8, 142, 352, 38));
        m_warnings->setSelectionMode(QAbstractItemView::NoSelection);
        // A warning ends with what to do about it (the setting that moves a port): each one is
        // read whole, over as many lines as it takes.
        m_warnings->setWordWrap(true);
        m_warnings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_warnings->setResizeMode(QListView::Adjust);
        m_timezoneLabel = Place(new CQRVStatic(QStringLiteral("lgLabel_Timezone"), this), kIdTimezoneLabel,
                                Units(8, 188, 60, 10));
        m_timezoneLabel->setAutoFillBackground(false);
        m_timezones = Place(new CQRVComboBox(this), kIdTimezone, Units(72, 186, 288, 12));
        m_timezoneLabel->setEnabled(false);
        m_timezones->setEnabled(false);
        m_powerOff->hide();

        connect(m_selectOther, &QPushButton::clicked, this, [this] { OnSelectOtherButton(); });
        connect(m_powerOff, &QPushButton::clicked, this, [this] { OnPowerOffButton(); });
        connect(m_settings, &QPushButton::clicked, this, [this] { OnSettingsButton(); });
        connect(m_timezones, &QComboBox::activated, this, [this](int) { OnSelendokTimezoneCombo(); });
    }
    QRV_CATCH("CConnectDecoderCreatePage::CConnectDecoderCreatePage()")
}

CConnectDecoderCreatePage::~CConnectDecoderCreatePage() {
    if (m_registered && m_context != nullptr && m_context->decoders != nullptr)
        m_context->decoders->RemoveCallback(this);
}

// Stores what the page works with. There is no CDecoderConnection here: this page reads the
// client's records directly and sends its commands to it.
CConnectDecoderCreatePage* CConnectDecoderCreatePage::Initialize(CRMComm* client, CQRVInterface* look,
                                                                 CDecoderWizardContext* context) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_context = context;
        if (look != nullptr)
            m_timezones->Initialize(look);
        return this;
    }
    QRV_CATCH("CConnectDecoderCreatePage::Initialize()")
}

// Fills the combo first, because UpdateDecoderInfo can only select a zone that is in it. Each
// entry carries the client's zone index as its data, as the position in the combo need not be the
// same number. An empty combo selects its first entry by itself, so the selection is reset to -1;
// otherwise the page would take that entry for a choice already made and OnNext would not ask for
// one. The warnings that the client already holds are added here by hand.
BOOL CConnectDecoderCreatePage::OnInitDialog() {
    QRV_TRY {
        CWizardPageCallback::OnInitDialog();
        if (m_context == nullptr || m_context->decoders == nullptr)
            return 1;
        CDMComm& decoders = *m_context->decoders;
        for (const auto& [index, zone] : decoders.GetTimezones())
            m_timezones->addItem(ToQString(zone.displayName), static_cast<uint>(index));
        m_timezones->setCurrentIndex(-1);
        m_registered = true;
        decoders.AddCallback(this);
        for (const auto& warning : decoders.GetWarnings())
            OnAddWarning(warning.get());
        // The page may have been shown before its combo was filled.
        UpdateDecoderInfo();
        return 1;
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnInitDialog()")
}

// Refreshes everything when the page comes to the front, since the operator may have connected
// another decoder on the page before. The warnings are scrolled to the newest one at the end.
void CConnectDecoderCreatePage::ShowPage(bool shown) {
    QRV_TRY {
        if (!shown)
            return;
        FillDecoderList();
        UpdateDecoderInfo();
        m_warnings->scrollToBottom();
    }
    QRV_CATCH("CConnectDecoderCreatePage::ShowPage()")
}

// Returns 0 to stay and 1 to go on. A zone is demanded just while the combo is enabled; if the
// decoder does not allow setting it, the wizard passes without one. When the combo shows a
// proposal and the time base still has no zone, that proposal is sent here. If the time base has a
// zone already, nothing is sent again.
int CConnectDecoderCreatePage::OnNext() {
    QRV_TRY {
        if (m_timezones->isEnabled() && m_timezones->currentIndex() < 0) {
            if (m_context != nullptr)
                m_context->Prompter().Tell(CProgramContext::Translate("lgTitle_Select_Timezone"),
                                           CProgramContext::Translate("lgMsgGeneral_Please_Select_Timezone"));
            m_timezones->setFocus();
            // Opens the drop-down after the message has been closed, so the operator can pick a
            // zone straight away.
            m_timezones->showPopup();
            return 0;
        }
        // A proposed zone that the time base does not have yet is the operator's choice too.
        if (m_timezones->isEnabled() && m_context != nullptr && m_context->decoders != nullptr &&
            m_context->decoders->GetTimezoneIndex() == CDMComm::kNoTimezone)
            ApplyTimezone();
        return 1;
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnNext()")
}

std::string CConnectDecoderCreatePage::GetTitle() {
    return CProgramContext::Translate("lgLabel_Connect_Decoder_Create_Page");
}

std::string CConnectDecoderCreatePage::GetExtraInfo() {
    return CProgramContext::Translate("lgLabel_Connect_Decoder_Create_Page_Special");
}

// Puts each warning at the end of the list and scrolls to it. "a\r\nb" becomes "a b": the pair is
// replaced before the single line feed, and simplified() reduces what is left of repeated blanks
// to one. A warning that comes twice is listed twice.
void CConnectDecoderCreatePage::OnAddWarning(CDMWarning* warning) {
    QRV_TRY {
        if (warning == nullptr)
            return;
        // A warning may span lines; the list shows it on one.
        QString text = ToQString(WarningToShow(warning->GetText()));
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_warnings->addItem(text.simplified());
        m_warnings->scrollToItem(m_warnings->item(m_warnings->count() - 1), QAbstractItemView::PositionAtTop);
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnAddWarning()")
}

// The decoder of the notice is not used. The page shows the one that ShownDecoder picks from the
// client, and a new record can change that pick. OnModifyDecoder does the same for the same
// reason.
void CConnectDecoderCreatePage::OnAddDecoder(CDMDecoder* /*decoder*/) {
    QRV_TRY {
        UpdateDecoderInfo();
        FillDecoderList();
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnAddDecoder()")
}

void CConnectDecoderCreatePage::OnModifyDecoder(CDMDecoder* /*decoder*/) {
    QRV_TRY {
        UpdateDecoderInfo();
        FillDecoderList();
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnModifyDecoder()")
}

// Builds the label and value rows anew from the decoder's current data. There is no selection to
// bring back, because this list does not allow one. Without a decoder the list stays empty.
void CConnectDecoderCreatePage::FillDecoderList() {
    QRV_TRY {
        m_rows->removeRows(0, m_rows->rowCount());
        const CDMDecoder* decoder = m_context != nullptr && m_context->decoders != nullptr
                                        ? ShownDecoder(*m_context->decoders)
                                        : nullptr;
        if (decoder == nullptr)
            return;
        m_name->SetWindowText(decoder->GetName());
        QFont bold = font();
        bold.setBold(true);
        if (GetInterface() != nullptr)
            bold = GetInterface()->GetBoldFont().GetFont();
        for (const auto& [label, value] : InformationRows(*decoder)) {
            // The labels take the bold font of the look, or the page's own font in bold where no
            // look is set. The model owns both cells once the row is appended.
            auto* labelCell = new QStandardItem(ToQString(label));
            labelCell->setFont(bold);
            auto* valueCell = new QStandardItem(ToQString(value));
            for (QStandardItem* cell : {labelCell, valueCell})
                cell->setForeground(QColor(Qt::black));
            m_rows->appendRow({labelCell, valueCell});
        }
        // A translated label ("Subnetzmaske") may be wider than the column's first width.
        const QAbstractItemView& view = *m_list;  // its measure of the shown cells is public there
        m_list->setColumnWidth(0, std::max(100, view.sizeHintForColumn(0)));
    }
    QRV_CATCH("CConnectDecoderCreatePage::FillDecoderList()")
}

// Brings the combo and the buttons in line with the client. If the time base has a zone, the combo
// shows it. If it has none, the computer's zone is proposed when the combo is empty or a time base
// decoder exists; without such a decoder an entry already selected stays. Selecting in code does
// not raise the combo's activated signal, so none of this brings up the question of
// OnSelendokTimezoneCombo.
void CConnectDecoderCreatePage::UpdateDecoderInfo() {
    QRV_TRY {
        if (m_context == nullptr || m_context->decoders == nullptr)
            return;
        CDMComm& decoders = *m_context->decoders;
        if (decoders.GetTimezoneIndex() != CDMComm::kNoTimezone) {
            // The search is by the zone's index in the entry data, with the same unsigned type it
            // was stored in. A zone that the combo does not have gives -1, and the selection is
            // left as it is.
            const int found = m_timezones->findData(static_cast<uint>(decoders.GetTimezoneIndex()));
            if (found >= 0)
                m_timezones->setCurrentIndex(found);
        } else if (m_timezones->currentIndex() < 0 || decoders.GetTimebaseDecoder() != CDMComm::kNoDecoder) {
            // The time base has no zone yet: the computer's own is proposed, and Finish applies
            // what the combo shows.
            const std::optional<DWORD> own = ComputerTimezone(decoders);
            // If the computer's zone is unknown or not in the combo, the result is -1: nothing is
            // proposed, and OnNext asks the operator to choose.
            m_timezones->setCurrentIndex(own ? m_timezones->findData(static_cast<uint>(*own)) : -1);
        }
        const CDMDecoder* decoder = ShownDecoder(decoders);
        const bool enabled = TimezoneEnabled(decoder);
        m_timezones->setEnabled(enabled);
        m_timezoneLabel->setEnabled(enabled);
        m_powerOff->setVisible(PowerOffVisible(decoder));
    }
    QRV_CATCH("CConnectDecoderCreatePage::UpdateDecoderInfo()")
}

// Runs when the operator picks an entry, even the one already shown. By then the combo has
// changed, so a refusal must put it back: with zone 12 in the time base and 30 picked, answering
// no makes UpdateDecoderInfo select 12 again.
void CConnectDecoderCreatePage::OnSelendokTimezoneCombo() {
    QRV_TRY {
        if (m_context == nullptr || m_context->decoders == nullptr)
            return;
        if (!m_context->Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Apply_Timezone"),
                                            CProgramContext::Translate("lgMsgGeneral_Apply_Timezone"),
                                            false)) {
            UpdateDecoderInfo();
            return;
        }
        ApplyTimezone();
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnSelendokTimezoneCombo()")
}

// Sends the zone that the combo shows. The index comes from the entry's data: the fourth entry
// with data 47 sends 47, not 3. The zone is then looked up in the client for its offset, and
// OffsetToSend works out the value for the present time. With no selection, or a zone the client
// does not have, nothing is sent.
void CConnectDecoderCreatePage::ApplyTimezone() {
    QRV_TRY {
        if (m_timezones->currentIndex() < 0 || m_context == nullptr || m_context->decoders == nullptr)
            return;
        CDMComm& decoders = *m_context->decoders;
        const DWORD index = m_timezones->currentData().toUInt();
        auto zone = decoders.GetTimezones().find(index);
        if (zone == decoders.GetTimezones().end())
            return;
        decoders.TimebaseSetTimezone(OffsetToSend(zone->second.utcOffset, std::time(nullptr)), index);
    }
    QRV_CATCH("CConnectDecoderCreatePage::ApplyTimezone()")
}

// Takes the decoder's id before asking. The records may change while the question is open, and the
// answer must still apply to the decoder that was shown when it was asked.
void CConnectDecoderCreatePage::OnPowerOffButton() {
    QRV_TRY {
        if (m_context == nullptr || m_context->decoders == nullptr)
            return;
        DWORD id = 0;
        if (ShownDecoder(*m_context->decoders, &id) == nullptr)
            return;
        if (m_context->Prompter().AskYesNo(CProgramContext::Translate("lgTitle_PowerOff"),
                                           CProgramContext::Translate("lgMsgGenaral_PowerOffDecoder"), false))
            m_context->decoders->DecoderPowerOff(id);
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnPowerOffButton()")
}

// Needs the launcher from the context, because the settings open as a launched dialog and not as a
// child made here. The id comes from the decoder on show at the moment of the click.
void CConnectDecoderCreatePage::OnSettingsButton() {
    QRV_TRY {
        if (m_context == nullptr || m_context->decoders == nullptr || m_context->launcher == nullptr)
            return;
        DWORD id = 0;
        if (ShownDecoder(*m_context->decoders, &id) != nullptr)
            decoderslaunch::EditDecoderSettings(*m_context->launcher, id);
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnSettingsButton()")
}

// Does the same as the wizard's Previous button. The connection page then clears its automatic
// step in ShowPage, and so waits for a new choice.
void CConnectDecoderCreatePage::OnSelectOtherButton() {
    QRV_TRY {
        if (GetWizard() != nullptr)
            GetWizard()->OnPreviousButton();
    }
    QRV_CATCH("CConnectDecoderCreatePage::OnSelectOtherButton()")
}

// ---- the frame and its registration -------------------------------------------------------------

CConnectDecoderDialog::CConnectDecoderDialog(CRMComm* client, CQRVInterface* look,
                                             CDecoderWizardContext context)
    : CTableWizardDialog(ConnectDecoderFrame(),
                         [this](const CWizardPageInfo& info, CWizardDialog* frame) -> CWizardPageCallback* {
                             // The frame asks here for the page of each table entry, by name. Both
                             // pages get the address of m_context, not a copy, so they work on one
                             // and the same context.
                             const std::string page = info.pageClass;
                             if (page == "CConnectDecoderConnectionPage") {
                                 auto* connection = new CConnectDecoderConnectionPage(frame);
                                 // Set before Initialize, which passes it to the new connection.
                                 // The value 1 also switches off Previous on this page.
                                 connection->SetTargetDecoderID(1);
                                 return connection->Initialize(GetClient(), GetInterface(), &m_context);
                             }
                             if (page == "CConnectDecoderCreatePage")
                                 return (new CConnectDecoderCreatePage(frame))
                                     ->Initialize(GetClient(), GetInterface(), &m_context);
                             // A name that matches neither page gives no page; the names come from
                             // the table in ConnectDecoderFrame.
                             return nullptr;
                         }) {
    // The page factory above is made before m_context has been constructed and reads it when it
    // runs. So the context is filled first, and Initialize follows.
    m_context = std::move(context);
    Initialize(client, look);
}

CConnectDecoderDialog::~CConnectDecoderDialog() = default;

// Reads the wizard's settings key by key from its section of the program profile. Without a
// profile each key reads as an empty string, and FromSettings has to cope with that as with a
// missing entry.
DecoderWizard::CWizardSettings ProgramDecoderWizardSettings() {
    return CWizardSettings::FromSettings([](const std::string& key) {
        const CProfile* profile = CProfile::GetProgramProfile();
        return profile != nullptr ? profile->GetProfileString(CWizardSettings::kSection, key) : std::string();
    });
}

namespace {

// Connects the launcher with the wizard: it copies the services of the launch request into a
// context and runs the wizard modally.
class CLaunchedConnectDecoderWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        // Without a decoder client there is nothing to list or connect, so the launch counts as
        // cancelled and no window appears.
        if (request.services.decoderClient == nullptr)
            return kIDCANCEL;
        // openPage and serialDevice are not set here, so the wizard uses the desktop's browser and
        // the table in Server.ini.
        CDecoderWizardContext context;
        context.decoders = request.services.decoderClient;
        context.datafeed = request.services.datafeed;
        context.launcher = request.services.launcher;
        context.prompter = request.services.prompter;
        context.settings = ProgramDecoderWizardSettings();
        CConnectDecoderDialog wizard(request.services.client, request.services.look, std::move(context));
        // exec() returns when the wizard closes, so the wizard and its context can live on the
        // stack. The reply parameters stay untouched; the result is just OK or cancel.
        return wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Enters the connect wizard and the decoder settings dialog into the console's dialog factory. A
// function is registered, not an object, so each launch gets a fresh wizard with the services of
// its own request.
void RegisterDecodersArea(const SConsoleAreaRegistry& registry) {
    CDialogFactory& factory = registry.dialogs;
    QRV_TRY {
        factory.Register(decoderslaunch::kConnectDecoder,
                         [] { return std::make_unique<CLaunchedConnectDecoderWizard>(); });
        RegisterDecoderSettingsDialog(factory);
    }
    QRV_CATCH("RegisterDecodersArea()")
}
