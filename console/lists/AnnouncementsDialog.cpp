/*
 * Lists the announcements of one container and edits them one at a time in a small modal dialog.
 * The list is connected to a view by the container's id; double clicks and the context menu both
 * end in OnCommand, which opens the edit dialog or removes the selected announcement. Changes go
 * through the client: the edit dialog fills a copy obtained from it and then calls Synchronize, as
 * a removal does. Both dialogs need Initialize and their ids before OnInitDialog runs, since that
 * is where they read them. Closing the list runs Disconnect, which forgets the container, so that
 * later commands do nothing.
 */
#include "console/lists/AnnouncementsDialog.h"

#include <QtGui/QResizeEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListPictures.h"
#include "console/lists/ResultListRules.h"
#include "console/lists/RunResultListCtrl.h"
#include "controls/DialogForm.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseAnnouncement.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Tr;

// The list's left offset in the dialog: the margin every edge keeps.
constexpr int kMargin = 10;

}  // namespace

// ---- CAnnouncementDialog --------------------------------------------------------------------------

CAnnouncementDialog::CAnnouncementDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Announcements"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(360, 190);
        auto* label = new QLabel(QStringLiteral("lgLabel_Comment:"), this);
        label->setGeometry(12, 12, 200, 18);
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QString::number(kIdText));
        m_text->setGeometry(12, 32, 336, 100);
        // The priority stays hidden: nobody chooses it here.
        m_priorityLabel = new QLabel(QStringLiteral("lgLabel_Priority:"), this);
        m_priorityLabel->setGeometry(12, 140, 80, 18);
        m_priorityLabel->hide();
        m_priority = new QComboBox(this);
        m_priority->setObjectName(QString::number(kIdPriority));
        m_priority->setGeometry(96, 138, 120, 22);
        m_priority->hide();
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setObjectName(QStringLiteral("1"));
        m_ok->setDefault(true);
        m_ok->setGeometry(176, 150, 80, 28);
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        m_cancel->setGeometry(268, 150, 80, 28);
        // At most kMaxText characters: anything typed or pasted beyond is cut off at once.
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = m_text->toPlainText();
            // This test also ends the recursion: setPlainText below emits textChanged again, and
            // the nested call finds exactly kMaxText characters and returns here.
            if (text.size() <= kMaxText)
                return;
            QTextCursor cursor = m_text->textCursor();
            // Read before setPlainText, which moves the cursor to the start. A cursor at 5 goes
            // back to 5; one that a paste left beyond the limit goes to kMaxText, the last valid
            // position in the shortened text.
            const int at = std::min(static_cast<int>(cursor.position()), kMaxText);
            m_text->setPlainText(text.left(kMaxText));
            cursor = m_text->textCursor();
            cursor.setPosition(at);
            m_text->setTextCursor(cursor);
        });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CAnnouncementDialog::CAnnouncementDialog()")
}

CAnnouncementDialog::~CAnnouncementDialog() = default;

void CAnnouncementDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    CQRVDialog::Initialize(look);
    m_client = client;
}

// Only stores the ids; OnInitDialog reads them through UpdateInformation, so this call comes
// before the dialog is run. QRV_NO_ID as announcementId asks for a new announcement in the
// container.
void CAnnouncementDialog::SetAnnouncement(DWORD announcementId, DWORD containerId) {
    m_announcementId = announcementId;
    m_containerId = containerId;
}

// The box is filled from low to urgent before UpdateInformation runs, because that method uses the
// priority value 0 to 3 directly as the index of the entry. Clearing it first keeps a repeated
// initialisation from doubling the entries.
BOOL CAnnouncementDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_priority->clear();
        for (const char* key : {"lgCombo_Low", "lgCombo_Normal", "lgCombo_High", "lgCombo_Urgent"})
            m_priority->addItem(Tr(key));
        UpdateInformation();
        m_text->setFocus();
        return true;
    }
    QRV_CATCH("CAnnouncementDialog::OnInitDialog()")
}

// Looks the announcement up and leaves it in m_found, where OnOK takes the priority from and sees
// whether there is anything to change. A stored priority of 4 or more has no entry in the box, so
// index -1 selects none.
void CAnnouncementDialog::UpdateInformation() {
    QRV_TRY {
        if (m_announcementId == QRV_NO_ID) {
            // A new announcement has nothing to look up: it starts empty and shows the normal
            // priority.
            m_priority->setCurrentIndex(kAnnouncementNormal);
            m_text->clear();
            return;
        }
        m_found = m_client != nullptr ? m_client->AnnouncementFind(m_containerId, m_announcementId) : nullptr;
        if (m_found == nullptr)
            return;
        m_priority->setCurrentIndex(m_found->GetPriority() < 4 ? m_found->GetPriority() : -1);
        m_text->setPlainText(ToQString(m_found->GetText()));
    }
    QRV_CATCH("CAnnouncementDialog::UpdateInformation()")
}

// Texts that ConfirmStorableTexts does not pass leave the dialog open with the input intact. The
// priority comes from PriorityOnOK, given the found announcement or null for a new one, and not
// from the hidden box.
void CAnnouncementDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, nullptr))
            return;
        // An announcement removed meanwhile is not made again.
        const bool isNew = m_announcementId == QRV_NO_ID;
        if (m_client == nullptr || (!isNew && m_found == nullptr)) {
            // Without a client, or when the announcement to edit was not found, the dialog closes
            // as cancelled and writes nothing.
            reject();
            return;
        }
        const BYTE priority = ResultListRules::PriorityOnOK(isNew ? nullptr : m_found);
        CModifyAnnouncement* copy = isNew ? m_client->AnnouncementGetNew(m_containerId)
                                          : m_client->AnnouncementGetModify(m_containerId, m_announcementId);
        if (copy != nullptr) {
            // The text and the priority are both set on the copy before Synchronize, so that one
            // synchronisation covers the whole edit.
            copy->SetText(FromQString(m_text->toPlainText().left(kMaxText)));
            copy->SetPriority(priority);
            m_client->Synchronize();
        }
        m_found = nullptr;
        accept();
    }
    QRV_CATCH("CAnnouncementDialog::OnOK()")
}

// ---- CAnnouncementsDialog -------------------------------------------------------------------------

CAnnouncementsDialog::CAnnouncementsDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    // The resize below comes before the child controls exist although resizeEvent lays them out:
    // Qt holds back the resize event of a hidden widget until it is shown, and by then the
    // constructor has made them all. The texts set here are bare keys or missing; OnInitDialog
    // puts in the translated ones.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Announcements"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        resize(520, 360);
        ListPicture::MakeMenuPictures(m_pictures);
        m_picture = new CQRVStatic(this);
        m_picture->setObjectName(QString::number(kIdPicture));
        m_picture->SetPNG(12072);
        m_title = new CQRVStatic(this);
        m_title->setObjectName(QString::number(kIdTitle));
        m_title->setAutoFillBackground(false);
        m_title->setAttribute(Qt::WA_TranslucentBackground);
        m_list = new CRMListCtrl(this);
        m_list->setObjectName(QString::number(kIdList));
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        m_list->header()->setSectionsClickable(false);
        m_list->SetRowNumbers(true);
        m_note = new CQRVStatic(this);
        m_note->setObjectName(QString::number(kIdNote));
        m_note->setWordWrap(true);
        m_close = new QPushButton(this);
        m_close->setObjectName(QStringLiteral("2"));
        m_close->setDefault(true);
        m_close->resize(90, 28);
        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
        // The time column grows to show whole times as the rows arrive.
        connect(m_list->model(), &QAbstractItemModel::dataChanged, this, [this] {
            // The time column is the first after the list's lead columns. With one lead column it
            // has index 1, and the handler waits until at least three columns exist, so that both
            // the time and the text column are there.
            const int time = m_list->GetModel()->LeadColumns();
            if (m_list->model()->columnCount() < time + 2)
                return;
            // resizeColumnToContents can also shrink the column, so a smaller result is undone:
            // from 120, a fit of 90 goes back to 120 and a fit of 150 stays.
            const int before = m_list->columnWidth(time);
            m_list->resizeColumnToContents(time);
            if (m_list->columnWidth(time) < before)
                m_list->setColumnWidth(time, before);
        });
        connect(m_list, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex&) { OnCommand(AnnouncementCommand::kModify); });
        connect(m_list, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { OnRClickAnnouncementList(at); });
    }
    QRV_CATCH("CAnnouncementsDialog::CAnnouncementsDialog()")
}

CAnnouncementsDialog::~CAnnouncementsDialog() {
    // Covers a dialog destroyed without passing through done; after done, m_left makes this
    // Disconnect return at once.
    QRVRunOutermost(
        "CAnnouncementsDialog::~CAnnouncementsDialog()", [this] { Disconnect(); },
        ReportTo("The announcements list did not leave its view"));
}

void CAnnouncementsDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_list->SetRMComm(client);
    }
    QRV_CATCH("CAnnouncementsDialog::Initialize()")
}

// Connect comes last because it may put the container's name into m_title; the prompt to select a
// run, set just before, would otherwise overwrite it. Without a look, the header colour and the
// title font stay as they were.
BOOL CAnnouncementsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        LoadWindowPlacement(kPlacement);
        CQRVInterface* look = GetInterface();
        if (look != nullptr) {
            m_list->SetHeaderColor(look->GetHeaderColor());
            if (look->GetBoldFont().IsCreated())
                m_title->setFont(look->GetBoldFont().GetFont());
        }
        m_list->SetColors(RGB(0, 0, 0), RGB(255, 255, 255));
        setWindowTitle(Tr("lgTitle_Announcements"));
        m_note->setText(Tr("lgLabel_Note_Announcements"));
        m_title->setText(Tr("lgLabel_Select_a_Run"));
        m_close->setText(Tr("lgButton_Close"));
        Connect();
        return true;
    }
    QRV_CATCH("CAnnouncementsDialog::OnInitDialog()")
}

// Clears m_left, so that the next Disconnect does its work again. Time is added before text
// because the width handler in the constructor takes the first column after the lead columns for
// the time. Without a client, or when the container's name is not found, the title keeps the text
// it had.
void CAnnouncementsDialog::Connect() {
    QRV_TRY {
        m_left = false;
        m_list->Connect(kViewName, 0, CParameters("UniqueID", m_containerId), 0);
        m_list->AddColumnIndex("lgHeader_Time", false);
        m_list->AddColumnIndex("lgHeader_Text", true);
        if (m_client == nullptr)
            return;
        bool found = false;
        const std::string name = ResultListRules::ContainerName(*m_client, m_containerId, found);
        if (found)
            m_title->setText(ToQString(CProgramContext::Translate("lgHeader_Announcements_of", name)));
    }
    QRV_CATCH("CAnnouncementsDialog::Connect()")
}

// Called from done and from the destructor. m_left is set before anything else, so that a second
// or nested call returns at once and the placement is saved a single time. Resetting m_containerId
// turns the commands off, and a later Connect needs a new id first.
void CAnnouncementsDialog::Disconnect() {
    QRV_TRY {
        if (m_left)
            return;
        m_left = true;
        if (IsCreated())
            SaveWindowPlacement(kPlacement);
        m_list->Disconnect();
        m_title->setText(Tr("lgLabel_Select_a_Run"));
        m_containerId = QRV_NO_ID;
    }
    QRV_CATCH("CAnnouncementsDialog::Disconnect()")
}

// QDialog sends accept, reject and the window's close button through done, so this one place
// covers them. Disconnect goes first, to save the placement before the base class closes the
// window.
void CAnnouncementsDialog::done(int result) {
    Disconnect();
    CQRVDialog::done(result);
}

QString CAnnouncementsDialog::GetTitleText() const {
    return m_title->text();
}

void CAnnouncementsDialog::resizeEvent(QResizeEvent* event) {
    CQRVDialog::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    const int band = 58;
    m_picture->setGeometry(cx - 48 - kMargin, 5, 48, 48);
    // At a width of 520 the picture starts at 462 and the title runs from 10 to 458, which leaves
    // 4 pixels between them.
    m_title->setGeometry(kMargin, 5, cx - 2 * kMargin - 52, band - 10);
    const int noteHeight = 34;
    // The lower part is laid out from the bottom up, and the list gets what remains. At a height
    // of 360 with a 28-pixel button, the button starts at 327, the note covers 289 to 323 and the
    // list 58 to 285.
    const int buttonsTop = cy - m_close->height() - kMargin / 2;
    m_note->setGeometry(kMargin, buttonsTop - noteHeight - 4, cx - 2 * kMargin, noteHeight);
    m_list->setGeometry(kMargin, band, cx - 2 * kMargin, buttonsTop - noteHeight - 8 - band);
    m_close->move(cx - m_close->width() - kMargin, buttonsTop);
}

DWORD CAnnouncementsDialog::SelectedAnnouncement() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return QRV_NO_ID;
    // The list allows a single selected row, so the first one is the whole selection.
    return m_list->RowGetID(rows.front().row());
}

// The position arrives in the coordinates of the list's viewport, not of the list with its header,
// hence the mapping through viewport(). A result of 0 means that no command was chosen.
void CAnnouncementsDialog::OnRClickAnnouncementList(const QPoint& at) {
    QRV_TRY {
        const std::vector<CResultMenuEntry> menu = ResultListRules::AnnouncementsMenu(
            m_containerId != QRV_NO_ID, SelectedAnnouncement() != QRV_NO_ID);
        const DWORD command = TrackResultMenu(menu, m_pictures, m_list->viewport()->mapToGlobal(at));
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CAnnouncementsDialog::OnRClickAnnouncementList()")
}

// A set runEditDialog receives the prepared dialog in place of exec and decides how it runs. The
// result is not needed here, since the edit dialog writes its changes itself in OnOK.
void CAnnouncementsDialog::OpenEditDialog(DWORD announcementId) {
    QRV_TRY {
        CAnnouncementDialog dialog(this);
        dialog.Initialize(GetInterface(), m_client);
        dialog.SetAnnouncement(announcementId, m_containerId);
        if (runEditDialog)
            runEditDialog(dialog);
        else
            dialog.exec();
    }
    QRV_CATCH("CAnnouncementsDialog::OpenEditDialog()")
}

// The conditions are tested here as well as for the menu, because a double click arrives without
// passing through the menu. Adding needs only a container; modifying and deleting also need a
// selected row.
void CAnnouncementsDialog::OnCommand(DWORD command) {
    QRV_TRY {
        using namespace AnnouncementCommand;
        switch (command) {
            case kAdd:
                if (m_containerId != QRV_NO_ID)
                    OpenEditDialog(QRV_NO_ID);
                break;
            case kModify:
                if (m_containerId != QRV_NO_ID && SelectedAnnouncement() != QRV_NO_ID)
                    OpenEditDialog(SelectedAnnouncement());
                break;
            case kDelete: {
                // Read once, so that the id tested is also the id removed.
                const DWORD announcement = SelectedAnnouncement();
                if (m_client == nullptr || m_containerId == QRV_NO_ID || announcement == QRV_NO_ID)
                    break;
                m_client->AnnouncementRemove(m_containerId, announcement);
                m_client->Synchronize();
                break;
            }
            default:
                break;
        }
    }
    QRV_CATCH("CAnnouncementsDialog::OnCommand()")
}
