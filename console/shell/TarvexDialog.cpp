/*
 * Lets the operator pick an event and one of the console's pages, and passes what the client
 * reports on to those pages. Initialize must run before OnInitDialog, which creates the pages from
 * the factory and hands them the client and the look. An event picked in the list goes to the
 * console window; SelectEvent here then takes the event to show, records its id, redraws the
 * header and tells the pages. The shared state is small: the active page, the id of the selected
 * event and the id of the run being followed. Records are looked up by id when needed, not held.
 */
#include "console/shell/TarvexDialog.h"

#include <QtCore/QTimer>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>

#include <algorithm>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/setup/SetupLaunch.h"
#include "console/shell/ConsolePictures.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexSelection.h"
#include "controls/DialogForm.h"
#include "controls/PngImage.h"
#include "controls/QRVIndentDelegate.h"
#include "controls/QRVMemDC.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// Also the text colour of the event label, which stands on the white part of the header.
constexpr COLORREF kLabelBackground = RGB(169, 14, 10);
constexpr COLORREF kLabelText = RGB(255, 255, 255);
constexpr COLORREF kInactiveLabelText = RGB(128, 128, 128);
// The label of a page the program has not (the remote console's timing page).
constexpr COLORREF kInertLabelText = RGB(192, 192, 192);
// The two tones of a header rule: UpdateGradient fills three rows in the light one and then the
// middle row in the dark one.
constexpr COLORREF kRuleLight = RGB(223, 136, 133);
constexpr COLORREF kRuleDark = RGB(169, 14, 10);
// Indentation of the event list's items per indent step, in pixels.
constexpr int kIndentStep = 10;
// UpdateEvents stores an item's indent under this role, and it has to be the role the list's
// delegate defines, or the items lose their indentation.
constexpr int kIndentRole = CQRVIndentDelegate::kIndentRole;

// Indexed by page number, as kLabelLeft is, so the two tables must keep the same order.
// OnInitDialog translates the keys and puts the number in front, counted from one: index 0 gives
// "1. " and the text.
const char* const kLabelKeys[CTarvexPageFactory::kPageCount] = {"lgButton_Registration", "lgButton_Timing",
                                                                "lgButton_ResultPostProcessing",
                                                                "lgButton_ChampionshipPoints"};

using dialogform::Units;

// The page labels' places in the template (dialog units).
constexpr int kLabelLeft[CTarvexPageFactory::kPageCount] = {120, 230, 337, 444};
constexpr int kLabelTop = 35;

}  // namespace

// Passes track notifications on to OnModifyTrack. It keeps a plain pointer to the dialog that
// creates it, so it must be detached from the client's data before that dialog is gone;
// OnDisconnect and the dialog's destructor do this.
class CTarvexDialog::TracksWatcher : public CTracksObserver {
public:
    explicit TracksWatcher(CTarvexDialog* dialog) : m_dialog(dialog) {}
    void OnNotify(ENotifyKind kind, CBaseTrack* track) override { m_dialog->OnModifyTrack(kind, track); }

private:
    CTarvexDialog* m_dialog;
};

// The same bridge for events, ending in OnModifyEvent and attached and detached together with the
// track watcher.
class CTarvexDialog::EventsWatcher : public CEventsObserver {
public:
    explicit EventsWatcher(CTarvexDialog* dialog) : m_dialog(dialog) {}
    void OnNotify(ENotifyKind kind, CBaseEvent* event) override { m_dialog->OnModifyEvent(kind, event); }

private:
    CTarvexDialog* m_dialog;
};

// Builds the widgets and connects their signals only. Page texts, pictures, fonts and the pages
// themselves wait for OnInitDialog, because they need the look and the factory that Initialize
// brings. The widgets are children of the dialog, so Qt deletes them with it.
CTarvexDialog::CTarvexDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_tracksWatcher(std::make_unique<TracksWatcher>(this)),
      m_eventsWatcher(std::make_unique<EventsWatcher>(this)) {
    QRV_TRY {
        setObjectName(QStringLiteral("TarvexDialog"));
        // Embedded in the console window, not a window of its own.
        setWindowFlags(Qt::Widget);
        resize(Units(0, 0, 604, 347).size());

        m_eventLabel = new CQRVStatic(QStringLiteral("lgLabel_Select_an_Event:"), this);
        m_eventLabel->setObjectName(QStringLiteral("EventLabel"));
        m_eventLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_eventLabel->setGeometry(Units(90, 19, 90, 8));

        m_eventList = new QComboBox(this);
        m_eventList->setObjectName(QStringLiteral("EventList"));
        m_eventList->setGeometry(Units(200, 16, 138, 14));
        m_eventList->setItemDelegate(new CQRVIndentDelegate(kIndentStep, m_eventList));
        m_eventList->setIconSize(QSize(16, 16));
        connect(m_eventList, &QComboBox::activated, this,
                [this](int index) { OnSelchangeEventCombo(index); });

        const std::array<int, CTarvexPageFactory::kPageCount> labelLeft = GetPageLabelLefts(width());
        for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i) {
            auto* label = new CQRVStatic(this);
            label->setObjectName(QStringLiteral("PageLabel%1").arg(i));
            label->setGeometry(labelLeft[static_cast<size_t>(i)], Units(0, kLabelTop, 0, 0).y(), kLabelWidth,
                               kLabelHeight);
            label->setCursor(Qt::PointingHandCursor);
            // The page number is captured by value, so a label keeps its own number after the loop
            // variable has moved on.
            connect(label, &CQRVStatic::Clicked, this, [this, i] { SetActivePage(i); });
            m_labels[static_cast<size_t>(i)] = label;
        }

        m_newEventTimer = new QTimer(this);
        m_newEventTimer->setSingleShot(true);
        connect(m_newEventTimer, &QTimer::timeout, this, [this] { OnNewEventTimer(); });
    }
    QRV_CATCH("CTarvexDialog::CTarvexDialog()")
}

CTarvexDialog::~CTarvexDialog() {
    // First, so that no key can switch pages while they are being deleted.
    StopKeyboardHooks();
    // The pages go before the watchers and the client they may still hold.
    for (QPointer<CTarvexPage>& page : m_pages)
        delete page.data();
    // A selector destroyed while still connected has not passed through OnDisconnect, so the
    // watchers are detached here as well.
    if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
        m_tracksWatcher->Detach(m_client->GetBaseDataComm());
        m_eventsWatcher->Detach(m_client->GetBaseDataComm());
    }
}

// Only stores what it is given. The client, the look, the window and the factory stay the
// caller's; nothing here deletes them.
void CTarvexDialog::Initialize(CRMComm* client, CQRVInterface* look, CTarvexChildWnd* childWnd,
                               CTarvexPageFactory* factory) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_childWnd = childWnd;
        m_factory = factory;
    }
    QRV_CATCH("CTarvexDialog::Initialize()")
}

// The order matters. The label texts are set before ChooseLabelFont measures them, the pages exist
// before the labels are coloured, because a label without a page gets the inert colour and the
// plain arrow cursor, and the pages are initialised before SetActivePage(0) shows the first one.
// Page 0 can be opened without a selected event. The key filter starts last, when there are pages
// to switch between.
BOOL CTarvexDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i)
            m_labels[static_cast<size_t>(i)]->SetWindowText(std::to_string(i + 1) + ". " +
                                                            CProgramContext::Translate(kLabelKeys[i]));
        if (m_factory != nullptr)
            for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i)
                m_pages[static_cast<size_t>(i)] = m_factory->CreatePage(i);

        const CQRVFont* labelFont = ChooseLabelFont();
        for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i) {
            CQRVStatic* label = m_labels[static_cast<size_t>(i)];
            label->SetPNG(i == 0 ? GetActiveLabelPicture(0) : kInactiveLabelPicture);
            label->SetFGColor(GetPage(i) == nullptr ? kInertLabelText : kLabelText);
            if (GetPage(i) == nullptr)
                label->setCursor(Qt::ArrowCursor);
            label->SetBGColor(kLabelBackground);
            label->SetCustomFont(labelFont);
        }
        m_eventLabel->SetFGColor(kLabelBackground);
        // The label stands on the white header.
        m_eventLabel->SetBGColor(RGB(255, 255, 255));

        for (int index : {CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                          CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing})
            if (CTarvexPage* page = GetPage(index))
                InitializePage(page);
        SetActivePage(0);
        StartKeyboardHooks();
        return 1;
    }
    QRV_CATCH("CTarvexDialog::OnInitDialog()")
}

// Measures the texts in the look's bold font and scales its pixel size by the ratio of room to
// widest text: a 16 pixel font whose widest text is twice the room becomes 8 pixels. The division
// rounds down, and the lower limit of 1 keeps the size from reaching zero. The result points into
// the look or to m_labelFont, so the caller does not own it; it is null when the look has no bold
// font yet.
const CQRVFont* CTarvexDialog::ChooseLabelFont() {
    QRV_TRY {
        CQRVInterface* look = GetInterface();
        if (look == nullptr || !look->GetBoldFont().IsCreated())
            return nullptr;
        // The labels' texts must fit their pictures: a font whose texts are wider gives way to a
        // smaller one of the same face.
        const QFont& bold = look->GetBoldFont().GetFont();
        const QFontMetrics metrics(bold);
        int widest = 0;
        for (CQRVStatic* label : m_labels)
            widest = std::max(widest, metrics.horizontalAdvance(label->text()));
        if (widest <= kLabelTextRoom)
            return &look->GetBoldFont();
        const int pixels = std::max(1, QFontInfo(bold).pixelSize() * kLabelTextRoom / widest);
        m_labelFont.Create(bold, -pixels, CQRVFont::kWeightBold, false);
        return &m_labelFont;
    }
    QRV_CATCH("CTarvexDialog::ChooseLabelFont()")
}

// Makes the page a hidden child of the dialog. The geometry is provisional: PlaceChildren gives
// the page the area below the labels when the dialog is resized.
void CTarvexDialog::InitializePage(CTarvexPage* page) {
    QRV_TRY {
        page->setParent(this);
        page->setGeometry(0, 12, 100, 88);
        page->hide();
        // The client and the look are the ones this selector was given, whoever owns it.
        SConsoleServices services = m_childWnd != nullptr ? m_childWnd->GetServices() : SConsoleServices{};
        services.client = m_client;
        services.look = GetInterface();
        page->Initialize(m_childWnd, services);
    }
    QRV_CATCH("CTarvexDialog::InitializePage()")
}

// Null for an index out of range, for a page the factory did not make and for a page deleted
// elsewhere, since the entries are QPointers. Callers have to test the result.
CTarvexPage* CTarvexDialog::GetPage(int index) const {
    if (index < 0 || index >= CTarvexPageFactory::kPageCount)
        return nullptr;
    return m_pages[static_cast<size_t>(index)].data();
}

// Calls the pages in the order given and skips the missing ones. The page is fetched again at
// every step, so one that an earlier call deleted is passed over.
void CTarvexDialog::ForEachPage(std::initializer_list<int> order,
                                const std::function<void(CTarvexPage&)>& call) {
    for (int index : order)
        if (CTarvexPage* page = GetPage(index))
            call(*page);
}

// An index without a page yields white, which makes the band disappear against the white header.
COLORREF CTarvexDialog::GetBandColor(int index) {
    switch (index) {
        case 0:
            return RGB(123, 26, 89);
        case 1:
            return RGB(18, 108, 18);
        case 2:
            return RGB(124, 19, 19);
        case 3:
            return RGB(219, 180, 25);
        default:
            return RGB(255, 255, 255);
    }
}

// The picture numbers do not follow the page order: page 3 has 10095, below the 10096 of page 0.
// That is why this is a table and not an offset added to the index.
DWORD CTarvexDialog::GetActiveLabelPicture(int index) {
    static constexpr DWORD kPictures[CTarvexPageFactory::kPageCount] = {10096, 10097, 10098, 10095};
    if (index < 0 || index >= CTarvexPageFactory::kPageCount)
        return kInactiveLabelPicture;
    return kPictures[index];
}

// Ignores the page that is already active and indices out of range. Any page but the first needs a
// selected event that the client still knows; an id whose record is gone counts as no selection.
// On success the labels, the pages and the coloured band in the header change together.
void CTarvexDialog::SetActivePage(int index) {
    QRV_TRY {
        if (index == m_activePage || index < 0 || index >= CTarvexPageFactory::kPageCount)
            return;
        // A page the factory did not make: its label is there but does nothing, not even ask for
        // an event.
        if (m_factory != nullptr && GetPage(index) == nullptr)
            return;
        if (index != 0 && FindSelectedEvent() == nullptr) {
            const std::string text = CProgramContext::Translate("lgMsgGeneral_Select_Event_First");
            const std::string caption = CProgramContext::Translate("lgTitle_Select_an_Event");
            if (m_notifier)
                m_notifier(text, caption);
            else
                QMessageBox::information(this, ToQString(caption), ToQString(text));
            // m_activePage has not been touched yet, so the previous page, its label and its band
            // stay as they were.
            return;
        }
        m_activePage = index;
        for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i) {
            CQRVStatic* label = m_labels[static_cast<size_t>(i)];
            label->SetPNG(i == index ? GetActiveLabelPicture(i) : kInactiveLabelPicture);
            label->SetFGColor(i == index              ? kLabelText
                              : GetPage(i) == nullptr ? kInertLabelText
                                                      : kInactiveLabelText);
        }
        // Where the labels overlap, in a narrow window, the active one is whole.
        m_labels[static_cast<size_t>(index)]->raise();
        for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i) {
            CTarvexPage* page = GetPage(i);
            if (page == nullptr)
                continue;
            page->setVisible(i == index);
            // The timing page is shown and hidden as a widget like the others, but it does not get
            // the SetVisible notice, so it cannot rely on that call to learn that it came to the
            // front.
            if (i != CTarvexPageFactory::kTiming)
                page->SetVisible(i == index);
        }
        UpdateGradient(width());
        update();
    }
    QRV_CATCH("CTarvexDialog::SetActivePage()")
}

// Null covers three cases: no client, nothing selected, and a selected id whose event the client
// no longer has.
CBaseEvent* CTarvexDialog::FindSelectedEvent() const {
    if (m_client == nullptr || m_selectedEventId == QRV_NO_ID)
        return nullptr;
    return m_client->EventFind(m_selectedEventId);
}

// Paints the header once into m_header, from which paintEvent copies it. It depends on the width,
// the active page and the selected event, so it has to run again when one of these changes,
// followed by update() to show the result. The fills go from back to front: the dark row 23 must
// come after the light rows 22 to 24. With a width of zero or less m_header stays null and no
// header is drawn.
void CTarvexDialog::UpdateGradient(int width) {
    QRV_TRY {
        m_header = QImage();
        if (width <= 0)
            return;
        const int band = m_activePage >= 0 ? m_activePage : 0;
        CQRVMemDC dc(width, kHeaderHeight, nullptr, RGB(255, 255, 255));
        dc.fillRect(QRect(0, 0, width, 100), ToQColor(RGB(255, 255, 255)));
        dc.fillRect(QRect(0, 78, width, 7), ToQColor(GetBandColor(band)));
        dc.fillRect(QRect(0, 22, width, 3), ToQColor(kRuleLight));
        dc.fillRect(QRect(0, 51, width, 3), ToQColor(kRuleLight));
        dc.fillRect(QRect(0, 23, width, 1), ToQColor(kRuleDark));
        dc.fillRect(QRect(0, 52, width, 1), ToQColor(kRuleDark));
        CPngImage kind;
        if (kind.LoadResource(TarvexSelection::GetEventKindPicture(FindSelectedEvent())))
            kind.Draw(&dc, 0, 4);
        CPngImage logo;
        if (logo.LoadResource(kLogoPicture))
            logo.Draw(&dc, width - 100, 2);
        m_header = dc.ReleaseBitmap();
    }
    QRV_CATCH("CTarvexDialog::UpdateGradient()")
}

// The header goes over what the base class painted. Source and target rectangles are equal, so the
// picture is copied without scaling.
void CTarvexDialog::paintEvent(QPaintEvent* event) {
    QRV_TRY {
        CQRVDialog::paintEvent(event);
        if (m_header.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QRect(0, 0, width(), m_header.height()), m_header,
                          QRect(0, 0, width(), m_header.height()));
    }
    QRV_CATCH("CTarvexDialog::paintEvent()")
}

// Rebuilds the whole list and selects the row of m_selectedEventId again. Clearing the list and
// setting the index do not lead back into OnSelchangeEventCombo, because QComboBox emits activated
// only for a choice made by the user.
void CTarvexDialog::UpdateEvents() {
    QRV_TRY {
        m_eventList->clear();
        if (m_client == nullptr)
            return;
        const TarvexSelection::EventList list = TarvexSelection::BuildEventList(*m_client, m_selectedEventId);
        const QImage strip = LoadConsoleBitmap(ConsolePicture::kEventPictures);
        const QIcon picture(QPixmap::fromImage(CutMaskedPicture(
            strip, kEventPictureIndex, ConsolePicture::kEventPictureSize, ConsolePicture::kMenuPictureKey)));
        for (const TarvexSelection::EventListItem& item : list.items) {
            // A year is a heading and not an event: it carries -1 where an event carries its id,
            // and OnSelchangeEventCombo tells the two apart by that value.
            if (item.year)
                m_eventList->addItem(ToQString(item.text), static_cast<qlonglong>(-1));
            else
                m_eventList->addItem(picture, ToQString(item.text), static_cast<qlonglong>(item.data));
            m_eventList->setItemData(m_eventList->count() - 1, item.indent, kIndentRole);
        }
        m_eventList->setCurrentIndex(list.selected);
    }
    QRV_CATCH("CTarvexDialog::UpdateEvents()")
}

// Choosing the event that is already selected, or one the client no longer has, changes nothing. A
// new choice goes to the console window, which keeps the selection for the whole console, and not
// straight to SelectEvent here.
void CTarvexDialog::OnSelchangeEventCombo(int index) {
    QRV_TRY {
        if (index < 0 || m_client == nullptr)
            return;
        const qlonglong data = m_eventList->itemData(index).toLongLong();
        if (data == -1) {
            // A year heading cannot be selected; rebuilding the list puts the current row back on
            // the selected event.
            UpdateEvents();
            return;
        }
        CBaseEvent* event = m_client->EventFind(static_cast<DWORD>(data));
        if (event == nullptr || event->GetID() == m_selectedEventId)
            return;
        if (m_childWnd != nullptr)
            m_childWnd->SelectEvent(event);
    }
    QRV_CATCH("CTarvexDialog::OnSelchangeEventCombo()")
}

// The id is set first, because UpdateEvents and UpdateGradient read it. Null clears the selection,
// and the pages are told so with a null event. Unlike the other broadcasts, this one reaches
// result post-processing before timing.
void CTarvexDialog::SelectEvent(CBaseEvent* event) {
    QRV_TRY {
        m_selectedEventId = event != nullptr ? event->GetID() : QRV_NO_ID;
        UpdateEvents();
        UpdateGradient(width());
        update();
        ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kResultPostProcessing,
                     CTarvexPageFactory::kTiming, CTarvexPageFactory::kChampionship},
                    [event](CTarvexPage& page) { page.SetTrackandEvent(event); });
    }
    QRV_CATCH("CTarvexDialog::SelectEvent()")
}

// Keeps nothing: the run is only handed on to the pages.
void CTarvexDialog::SelectRun(CBaseRun* run) {
    QRV_TRY {
        ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                     CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing},
                    [run](CTarvexPage& page) { page.SetRun(run); });
    }
    QRV_CATCH("CTarvexDialog::SelectRun()")
}

// The pages hear of the connection before the list is filled and the watchers are attached. A list
// that is still empty starts the single-shot timer, after which OnNewEventTimer offers the event
// wizard.
void CTarvexDialog::OnConnect() {
    QRV_TRY {
        ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                     CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing},
                    [](CTarvexPage& page) { page.OnConnectResultManager(); });
        UpdateEvents();
        if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
            m_tracksWatcher->Attach(m_client->GetBaseDataComm());
            m_eventsWatcher->Attach(m_client->GetBaseDataComm());
        }
        if (m_eventList->count() == 0)
            m_newEventTimer->start(kNewEventDelayMs);
    }
    QRV_CATCH("CTarvexDialog::OnConnect()")
}

bool CTarvexDialog::IsNewEventTimerActive() const {
    return m_newEventTimer->isActive();
}

// An id the client does not know selects nothing.
void CTarvexDialog::OnNewEventTimer() {
    QRV_TRY {
        if (m_childWnd == nullptr || m_client == nullptr)
            return;
        // Nobody asked for this offer: a program without the wizard (a test of one area) passes it
        // over instead of telling the operator that it has none.
        if (!m_childWnd->GetLauncher()->Has(setuplaunch::kEventWizard))
            return;
        QPointer<CTarvexDialog> self(this);
        const int id = setuplaunch::AddEvent(*m_childWnd->GetLauncher());
        // The wizard runs its own event loop, in which the console may have ended (a stop signal,
        // a lost connection) and taken this page selector with it.
        if (!self)
            return;
        if (CBaseEvent* event = m_client->EventFind(static_cast<DWORD>(id)))
            m_childWnd->SelectEvent(event);
    }
    QRV_CATCH("CTarvexDialog::OnNewEventTimer()")
}

// Stops the timer so that the wizard is not offered without a connection, and forgets the followed
// run so that the same run is announced again after a reconnect. The selected event's id is kept.
void CTarvexDialog::OnDisconnect() {
    QRV_TRY {
        m_newEventTimer->stop();
        m_followedRunId = QRV_NO_ID;
        ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                     CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing},
                    [](CTarvexPage& page) { page.OnDisconnectResultManager(); });
        if (m_client != nullptr && m_client->GetBaseDataComm() != nullptr) {
            m_tracksWatcher->Detach(m_client->GetBaseDataComm());
            m_eventsWatcher->Detach(m_client->GetBaseDataComm());
        }
    }
    QRV_CATCH("CTarvexDialog::OnDisconnect()")
}

void CTarvexDialog::OnAllData() {
    QRV_TRY {
        ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                     CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing},
                    [](CTarvexPage& page) { page.OnAllData(); });
        // A fresh data set: the run being timed is followed again.
        m_followedRunId = QRV_NO_ID;
    }
    QRV_CATCH("CTarvexDialog::OnAllData()")
}

// Reports of run 7, run 7 again, no run and run 7 tell the pages twice, at the first and the last:
// the repeat equals m_followedRunId, and the report without a run resets it. The id is stored
// before the pages are called, so a repeat that arrives while they are still working is dropped
// too.
void CTarvexDialog::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        // The client also reports every modified record of the run being timed, and the end of
        // timing: only a run that starts being timed is told to the pages (the timing page takes
        // it), so that the operator can prepare the next run meanwhile.
        const DWORD runId = run != nullptr ? run->GetID() : QRV_NO_ID;
        if (runId == m_followedRunId)
            return;
        m_followedRunId = runId;
        if (runId == QRV_NO_ID)
            return;
        ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                     CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing},
                    [](CTarvexPage& page) { page.OnActiveRunStarted(); });
    }
    QRV_CATCH("CTarvexDialog::OnActiveRunChanged()")
}

// Only the track of the selected event matters. A change to it rebuilds the list, its removal
// clears the selection, and other kinds of notification are ignored.
void CTarvexDialog::OnModifyTrack(ENotifyKind kind, CBaseTrack* track) {
    QRV_TRY {
        CBaseEvent* selected = FindSelectedEvent();
        if (track == nullptr || selected == nullptr || selected->GetTrackID() != track->GetID())
            return;
        if (kind == ENotifyKind::Modify)
            UpdateEvents();
        else if (kind == ENotifyKind::Remove)
            SelectEvent(nullptr);
    }
    QRV_CATCH("CTarvexDialog::OnModifyTrack()")
}

// For the kind All the event is not looked at. The comparison with Remove relies on the order of
// the enumeration: kinds after it are skipped. Only events without a parent cause the list to be
// rebuilt, but removing the selected event clears the selection whether it has a parent or not.
void CTarvexDialog::OnModifyEvent(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        if (kind == ENotifyKind::All) {
            UpdateEvents();
            return;
        }
        if (kind > ENotifyKind::Remove || event == nullptr)
            return;
        if (event->GetParentEventID() == QRV_NO_ID)
            UpdateEvents();
        if (kind == ENotifyKind::Remove && event->GetID() == m_selectedEventId)
            SelectEvent(nullptr);
    }
    QRV_CATCH("CTarvexDialog::OnModifyEvent()")
}

// Timing gets the key first, then registration, with the same time stamp. Both get it whichever
// page is in front, so a page that cares must check that itself.
void CTarvexDialog::ProcessKeyboardMessage(DWORD key, QRVTIME time) {
    QRV_TRY {
        if (CTarvexPage* timing = GetPage(CTarvexPageFactory::kTiming))
            timing->ProcessKeyboardMessage(key, time);
        if (CTarvexPage* registration = GetPage(CTarvexPageFactory::kRegistration))
            registration->ProcessKeyboardMessage(key, time);
    }
    QRV_CATCH("CTarvexDialog::ProcessKeyboardMessage()")
}

void CTarvexDialog::StartKeyboardHooks() {
    // Installing a filter a second time would move it ahead of filters added since; the flag
    // prevents that.
    if (m_hooked)
        return;
    // Installed after the kernel's key filter, so this filter sees every key first.
    qApp->installEventFilter(this);
    m_hooked = true;
}

void CTarvexDialog::StopKeyboardHooks() {
    // Makes the call harmless when OnInitDialog never ran, as can happen on the way through the
    // destructor.
    if (!m_hooked)
        return;
    qApp->removeEventFilter(this);
    m_hooked = false;
}

// Ctrl+F1 to Ctrl+F3 open pages 0 to 2, using the fact that Qt numbers the function keys
// consecutively; the fourth page has no key. Other modifiers held together with Ctrl do not
// matter.
bool CTarvexDialog::eventFilter(QObject* watched, QEvent* event) {
    // A key enters the program at its window once (see CKeyEventFilter).
    if (m_hooked && event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched) != nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) != 0 && key->key() >= Qt::Key_F1 &&
            key->key() <= Qt::Key_F3) {
            SetActivePage(key->key() - Qt::Key_F1);
            // The key is consumed even when SetActivePage refused the page, so it goes no further
            // in the program.
            return true;
        }
    }
    return CQRVDialog::eventFilter(watched, event);
}

void CTarvexDialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape do not close the embedded dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event also keeps the key from travelling on to the parent widget.
        event->accept();
        return;
    }
    CQRVDialog::keyPressEvent(event);
}

void CTarvexDialog::resizeEvent(QResizeEvent* event) {
    QRV_TRY {
        CQRVDialog::resizeEvent(event);
        PlaceChildren(width(), height());
    }
    QRV_CATCH("CTarvexDialog::resizeEvent()")
}

// Takes the template positions and corrects them when the last label would pass the right edge. If
// the first label starts at 200 and the overflow is 150, the whole row moves left by 150 and keeps
// its spacing. An overflow of 250 is more than the free space on the left, so the labels are
// spread from 0 instead.
std::array<int, CTarvexPageFactory::kPageCount> CTarvexDialog::GetPageLabelLefts(int width) {
    std::array<int, CTarvexPageFactory::kPageCount> lefts{};
    for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i)
        lefts[static_cast<size_t>(i)] = Units(kLabelLeft[i], 0, 0, 0).x();
    const int last = CTarvexPageFactory::kPageCount - 1;
    const int overflow = lefts[static_cast<size_t>(last)] + kLabelWidth - width;
    if (overflow <= 0)
        return lefts;
    if (overflow <= lefts[0]) {
        for (int& left : lefts)
            left -= overflow;
        return lefts;
    }
    // Divides the space the last label can move in: with 450 pixels and four labels the step is
    // 150, giving 0, 150, 300 and 450, so the last one ends at the edge. Labels may overlap here.
    // In a window narrower than one label the step is 0 and they lie on top of each other.
    const int step = std::max(0, width - kLabelWidth) / last;
    for (int i = 0; i <= last; ++i)
        lefts[static_cast<size_t>(i)] = i * step;
    return lefts;
}

// Lays out everything that depends on the size. The null checks allow for a call before the
// widgets exist, and a negative active page means that none has been chosen yet.
void CTarvexDialog::PlaceChildren(int cx, int cy) {
    UpdateGradient(cx);
    const std::array<int, CTarvexPageFactory::kPageCount> lefts = GetPageLabelLefts(cx);
    for (int i = 0; i < CTarvexPageFactory::kPageCount; ++i) {
        if (CQRVStatic* label = m_labels[static_cast<size_t>(i)])
            label->move(lefts[static_cast<size_t>(i)], label->y());
    }
    if (m_activePage >= 0 && m_labels[static_cast<size_t>(m_activePage)] != nullptr)
        m_labels[static_cast<size_t>(m_activePage)]->raise();
    // The pages begin right under the labels. QRect::bottom() is the last row inside the
    // rectangle, hence the added 1. In a window too low for the labels the pages get height 0.
    const int top = m_labels[0] != nullptr ? m_labels[0]->geometry().bottom() + 1 : 0;
    const int height = cy - top;
    ForEachPage({CTarvexPageFactory::kRegistration, CTarvexPageFactory::kTiming,
                 CTarvexPageFactory::kChampionship, CTarvexPageFactory::kResultPostProcessing},
                [&](CTarvexPage& page) { page.setGeometry(0, top, cx, height > 0 ? height : 0); });
    if (m_eventList != nullptr) {
        QRect list = m_eventList->geometry();
        // Stretches the list to 4 pixels before the right edge: starting at 300 in a width of 900
        // it becomes 596 wide. The limit keeps the width from going negative in a very narrow
        // window.
        list.setWidth(std::max(0, cx - list.left() - 4));
        m_eventList->setGeometry(list);
    }
    update();
}
