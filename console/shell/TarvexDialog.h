// CTarvexDialog: the page selector, the console's working surface. A child dialog that fills the
// console child window: an 85-pixel header (the sport picture of the selected event, the logo and
// a band in the active page's colour), the event list ("lgLabel_Select_an_Event:") and four page
// labels that work as tabs, and below them the four pages, one shown at a time.
//
// It keeps the id of the console's selected event (looked up in the client on use), refills the
// event list when events or tracks change, hands connection, data and selection notices to the
// pages, and switches pages on a label click or Ctrl+F1 to Ctrl+F3 (caught by an application-wide
// key filter installed after the kernel's, so it sees the keys first and swallows those three).
// Pages 1-3 are refused while no event is selected. A page the factory does not make (the remote
// console has no timing page) keeps its label, light grey, and a click on it does nothing;
// notices and keys go to the pages there are. With an empty event list the new-event dialog
// opens 100 ms after the connection.
//
// Ownership: the client, the look and the console child window are lent and outlive the dialog;
// the dialog owns its pages (Qt children) and its header picture. Threads: the user-interface
// thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QImage>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "console/shell/TarvexPage.h"
#include "controls/QRVDialog.h"
#include "controls/QRVFont.h"
#include "datamodel/Subjects.h"

class CQRVStatic;
class CRMComm;
class CRun;
class CTarvexChildWnd;
class QComboBox;
class QTimer;

class CTarvexDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10003;
    static constexpr int kEventListId = 11286;
    static constexpr int kEventLabelId = 11299;
    static constexpr int kFirstPageLabelId = 10245;
    static constexpr int kHeaderHeight = 85;
    static constexpr DWORD kLogoPicture = 10093;
    static constexpr DWORD kInactiveLabelPicture = 10089;
    // The event picture's index in the registration page's picture list.
    static constexpr int kEventPictureIndex = 10;
    static constexpr int kNewEventDelayMs = 100;
    // The page labels' pictures and the room their texts have (from 11 pixels in, a margin right).
    static constexpr int kLabelWidth = 152;
    static constexpr int kLabelHeight = 26;
    static constexpr int kLabelTextRoom = kLabelWidth - 11 - 6;

    // Shows a notice (text, caption), translated already; tests record it.
    using Notifier = std::function<void(const std::string& text, const std::string& caption)>;

    explicit CTarvexDialog(QWidget* parent = nullptr);
    ~CTarvexDialog() override;

    // The look goes to the dialog base; the other two are stored. Pages come from `factory`
    // (none: no pages).
    void Initialize(CRMComm* client, CQRVInterface* look, CTarvexChildWnd* childWnd,
                    CTarvexPageFactory* factory = nullptr);
    BOOL OnInitDialog() override;

    void OnConnect();
    void OnDisconnect();
    void OnAllData();
    // Tells the pages when a run starts being timed (OnActiveRunStarted).
    void OnActiveRunChanged(CRun* run);
    void SelectEvent(CBaseEvent* event);
    void SelectRun(CBaseRun* run);
    void ProcessKeyboardMessage(DWORD key, QRVTIME time);

    // Refused (with the notice) for pages 1-3 while no event is selected; nothing for a page the
    // factory did not make.
    void SetActivePage(int index);
    void UpdateEvents();
    void UpdateGradient(int width);
    void StartKeyboardHooks();
    void StopKeyboardHooks();

    void SetNotifier(Notifier notifier) { m_notifier = std::move(notifier); }

    int GetActivePage() const { return m_activePage; }
    DWORD GetSelectedEventID() const { return m_selectedEventId; }
    CTarvexPage* GetPage(int index) const;
    QComboBox* GetEventList() const { return m_eventList; }
    CQRVStatic* GetPageLabel(int index) const { return m_labels[static_cast<size_t>(index)]; }
    const QImage& GetHeader() const { return m_header; }
    bool IsNewEventTimerActive() const;

    // The header band colour of a page.
    static COLORREF GetBandColor(int index);
    // The left edges of the four page labels in a dialog `width` pixels wide: the template's
    // places while the last label fits; in a narrower dialog the row moves left as a whole, into
    // the room before the first label, and then closes up evenly from the left edge, so that
    // every label stays in the dialog where it can be clicked (overlapping labels keep their
    // texts clear as long as they can: the active one lies on top).
    static std::array<int, CTarvexPageFactory::kPageCount> GetPageLabelLefts(int width);
    // The active label picture of a page.
    static DWORD GetActiveLabelPicture(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TracksWatcher;
    class EventsWatcher;

    void InitializePage(CTarvexPage* page);
    // The look's bold font, or a smaller one of its face when a label's text would not fit.
    const CQRVFont* ChooseLabelFont();
    void OnSelchangeEventCombo(int index);
    void OnNewEventTimer();
    void OnModifyTrack(ENotifyKind kind, CBaseTrack* track);
    void OnModifyEvent(ENotifyKind kind, CBaseEvent* event);
    void PlaceChildren(int width, int height);
    void ForEachPage(std::initializer_list<int> order, const std::function<void(CTarvexPage&)>& call);
    CBaseEvent* FindSelectedEvent() const;

    CRMComm* m_client = nullptr;
    CTarvexChildWnd* m_childWnd = nullptr;
    CTarvexPageFactory* m_factory = nullptr;
    CQRVStatic* m_eventLabel = nullptr;
    QComboBox* m_eventList = nullptr;
    std::array<CQRVStatic*, CTarvexPageFactory::kPageCount> m_labels{};
    CQRVFont m_labelFont;
    std::array<QPointer<CTarvexPage>, CTarvexPageFactory::kPageCount> m_pages{};
    QImage m_header;
    DWORD m_selectedEventId = QRV_NO_ID;
    // The run being timed that the pages were last told had started.
    DWORD m_followedRunId = QRV_NO_ID;
    int m_activePage = -1;
    bool m_hooked = false;
    QTimer* m_newEventTimer = nullptr;
    std::unique_ptr<TracksWatcher> m_tracksWatcher;
    std::unique_ptr<EventsWatcher> m_eventsWatcher;
    Notifier m_notifier;
};
