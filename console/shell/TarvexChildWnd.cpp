#include "console/shell/TarvexChildWnd.h"

#include <QtCore/QEvent>
#include <QtWidgets/QMessageBox>

#include "client/DatafeedComm.h"
#include "common/ProgramContext.h"
#include "console/shell/LauncherServices.h"
#include "console/shell/TarvexDialog.h"
#include "console/shell/TarvexSelection.h"
#include "controls/Profile.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

bool CDatafeedTieSettings::IsFeedEnabled() const {
    return m_datafeed.GetSettings().output.enabled != 0;
}

bool CDatafeedTieSettings::IsOutputOnHold() const {
    return m_datafeed.GetSettings().output.hold != 0;
}

void CDatafeedTieSettings::ClearHold() {
    m_datafeed.GetSettings().output.hold = 0;
}

CTarvexChildWnd::CTarvexChildWnd() : m_dialogLib(this), m_wizardLib(this) {
    QRV_TRY {
        setObjectName(QStringLiteral("TarvexChildWnd"));
        SetSettingsSection(TarvexSelection::kSection);
        m_clientArea = new QWidget(this);
        m_clientArea->setObjectName(QStringLiteral("TarvexClientArea"));
        setWidget(m_clientArea);
        // The page selector follows the client area, which the frame's layout sizes after the
        // frame's own resize.
        m_clientArea->installEventFilter(this);
    }
    QRV_CATCH("CTarvexChildWnd::CTarvexChildWnd()")
}

CTarvexChildWnd::~CTarvexChildWnd() {
    QRVRunOutermost(
        "CTarvexChildWnd::~CTarvexChildWnd()",
        [this] {
            if (m_client != nullptr)
                CRMCommObserver::Detach(m_client);
            // FIXME: the console's menus are taken out of the main menu here once they exist.
            DestroyTarvexDialog();
        },
        ReportTo("Tarvex: error"));
}

BOOL CTarvexChildWnd::PreCreateWindow() {
    QRV_TRY {
        CQRVBaseChildWnd::PreCreateWindow();
        // A frame the operator neither closes nor names, without a system menu and so without
        // caption buttons: it stays maximised under the page selector.
        setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(QString());
        return 1;
    }
    QRV_CATCH("CTarvexChildWnd::PreCreateWindow()")
}

void CTarvexChildWnd::SaveSettings() {
    QRV_TRY {
        CQRVBaseChildWnd::SaveSettings();
    }
    QRV_CATCH("CTarvexChildWnd::SaveSettings()")
}

void CTarvexChildWnd::Initialize(CRMComm* client, CDMComm* decoderClient, CDatafeedComm* datafeed) {
    QRV_TRY {
        m_client = client;
        m_decoderClient = decoderClient;
        m_datafeed = datafeed;
        if (!m_look.IsInitialized()) {
            m_look.SetScheme(CQRVInterface::GetProfileScheme(CProfile::GetProgramProfile()));
            m_look.Initialize();
        }
        m_dialogLib.Initialize(client, decoderClient, &m_look, &m_preview);
        m_dialogLib.SetPictureStrip(static_cast<int>(kPictureStrip));
        m_wizardLib.Initialize(client, decoderClient, &m_look, datafeed);
        m_wizardLib.SetPictureStrip(static_cast<int>(kPictureStrip));
        m_preview.Initialize(client, &m_look);
        // FIXME: the console's menus (online service, decoder, scoreboard) come with its commands.
        if (client != nullptr)
            CRMCommObserver::Attach(client);
    }
    QRV_CATCH("CTarvexChildWnd::Initialize()")
}

void CTarvexChildWnd::CreateTarvexDialog() {
    QRV_TRY {
        if (m_dialog != nullptr)
            return;
        auto* dialog = new CTarvexDialog(m_clientArea);
        dialog->Initialize(m_client, &m_look, this, m_pageFactory);
        // Hidden until the complete data set is there; created (OnInitDialog) right away.
        dialog->hide();
        dialog->OnInitDialog();
        m_dialog = dialog;
        PlaceDialog();
    }
    QRV_CATCH("CTarvexChildWnd::CreateTarvexDialog()")
}

void CTarvexChildWnd::DestroyTarvexDialog() {
    if (m_dialog == nullptr)
        return;
    CTarvexDialog* dialog = m_dialog;
    m_dialog = nullptr;
    delete dialog;
}

void CTarvexChildWnd::PlaceDialog() {
    if (m_dialog != nullptr)
        m_dialog->setGeometry(0, 0, m_clientArea->width(), m_clientArea->height());
}

bool CTarvexChildWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clientArea && event->type() == QEvent::Resize)
        PlaceDialog();
    return CQRVBaseChildWnd::eventFilter(watched, event);
}

void CTarvexChildWnd::OnConnect() {
    QRV_TRY {
        CreateTarvexDialog();
    }
    QRV_CATCH("CTarvexChildWnd::OnConnect()")
}

void CTarvexChildWnd::OnAllData() {
    QRV_TRY {
        // A client may report the data set again; the page selector comes with the connection.
        CreateTarvexDialog();
        m_dialog->OnConnect();
        m_dialog->OnAllData();
        m_dialog->show();
        if (IsCreated()) {
            ActivateFrame(kShowMaximized);
            showMaximized();
        }
        PlaceDialog();
        LoadEvent();
    }
    QRV_CATCH("CTarvexChildWnd::OnAllData()")
}

void CTarvexChildWnd::OnDisconnect() {
    QRV_TRY {
        if (m_dialog != nullptr)
            m_dialog->OnDisconnect();
        DestroyTarvexDialog();
    }
    QRV_CATCH("CTarvexChildWnd::OnDisconnect()")
}

void CTarvexChildWnd::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        if (m_dialog != nullptr)
            m_dialog->OnActiveRunChanged(run);
    }
    QRV_CATCH("CTarvexChildWnd::OnActiveRunChanged()")
}

void CTarvexChildWnd::LoadEvent() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        DWORD last = QRV_NO_ID;
        if (const CProfile* profile = CProfile::GetProgramProfile())
            last = static_cast<DWORD>(
                profile->GetProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey, -1));
        SelectEvent(TarvexSelection::ChooseStartEvent(*m_client, last));
    }
    QRV_CATCH("CTarvexChildWnd::LoadEvent()")
}

void CTarvexChildWnd::SaveEvent() {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr || m_selectedEventId == QRV_NO_ID)
            return;
        profile->WriteProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey,
                                 static_cast<int>(m_selectedEventId));
    }
    QRV_CATCH("CTarvexChildWnd::SaveEvent()")
}

void CTarvexChildWnd::SelectEvent(CBaseEvent* event) {
    QRV_TRY {
        if (event != nullptr && event->IsDeleted())
            return;
        m_selectedEventId = event != nullptr ? event->GetID() : QRV_NO_ID;
        if (event != nullptr) {
            if (m_dialog != nullptr)
                m_dialog->SelectEvent(event);
            SaveEvent();
            return;
        }
        if (CProfile* profile = CProfile::GetProgramProfile())
            profile->WriteProfileInt(TarvexSelection::kSection, TarvexSelection::kLastEventKey, -1);
    }
    QRV_CATCH("CTarvexChildWnd::SelectEvent()")
}

void CTarvexChildWnd::SelectRun(CBaseRun* run) {
    QRV_TRY {
        m_selectedRunId = run != nullptr ? run->GetID() : QRV_NO_ID;
        if (m_dialog != nullptr)
            m_dialog->SelectRun(run);
    }
    QRV_CATCH("CTarvexChildWnd::SelectRun()")
}

CBaseEvent* CTarvexChildWnd::GetSelectedEvent() const {
    if (m_client == nullptr || m_selectedEventId == QRV_NO_ID)
        return nullptr;
    return m_client->EventFind(m_selectedEventId);
}

CBaseRun* CTarvexChildWnd::GetSelectedRun() const {
    if (m_client == nullptr || m_selectedRunId == QRV_NO_ID)
        return nullptr;
    return m_client->RunFind(m_selectedRunId);
}

void CTarvexChildWnd::ProcessKeyboardMessage(DWORD key, QRVTIME time) {
    QRV_TRY {
        if (m_dialog != nullptr)
            m_dialog->ProcessKeyboardMessage(key, time);
        if (key == kKeyF2)
            OnScoreboardRefresh();
    }
    QRV_CATCH("CTarvexChildWnd::ProcessKeyboardMessage()")
}

void CTarvexChildWnd::OnScoreboardRefresh() {
    QRV_TRY {
        if (m_datafeed == nullptr)
            return;
        // A run the mirror no longer holds counts as none.
        const CBaseRun* run = GetSelectedRun();
        m_datafeed->RefreshKelsant(run != nullptr ? static_cast<int>(run->GetID()) : -1);
    }
    QRV_CATCH("CTarvexChildWnd::OnScoreboardRefresh()")
}

void CTarvexChildWnd::OnCommand(DWORD command) {
    QRV_TRY {
        if (command == kTieDetectedCommand)
            OnTieDetected();
        else if (command == kScoreboardRefreshCommand)
            OnScoreboardRefresh();
        else if (command == kGeneralSettingsCommand)
            OnGeneralSettings();
    }
    QRV_CATCH("CTarvexChildWnd::OnCommand()")
}

void CTarvexChildWnd::OnGeneralSettings() {
    QRV_TRY {
        std::unique_ptr<CLaunchedDialog> dialog =
            CDialogFactory::GetProgramFactory().Create("CGeneralSettingsDialog");
        if (!dialog)
            return;
        CLaunchRequest request;
        request.client = m_client;
        request.decoderClient = m_decoderClient;
        request.datafeed = m_datafeed;
        request.look = &m_look;
        request.preview = &m_preview;
        request.dialogLib = &m_dialogLib;
        request.wizardLib = &m_wizardLib;
        CParameters reply;
        dialog->DoModal(request, reply);
    }
    QRV_CATCH("CTarvexChildWnd::OnGeneralSettings()")
}

void CTarvexChildWnd::OnTieDetected() {
    QRV_TRY {
        if (m_tieSettings == nullptr || m_datafeed == nullptr)
            return;
        if (!TarvexSelection::ShouldAskTie(m_tieSettings->IsFeedEnabled(), m_tieSettings->IsOutputOnHold()))
            return;
        const std::string text = CProgramContext::Translate("lgMsgGenaral_TieDetected");
        const std::string caption = CProgramContext::Translate("lgTitle_TieDetected");
        const bool yes = m_asker
                             ? m_asker(text, caption)
                             : QMessageBox::question(this, ToQString(caption), ToQString(text),
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (!yes)
            return;
        m_tieSettings->ClearHold();
        m_datafeed->Synchronize();
        m_datafeed->RefreshKelsant(-1);
    }
    QRV_CATCH("CTarvexChildWnd::OnTieDetected()")
}
