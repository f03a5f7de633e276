/*
 * Builds the registration page: paints the task picture strip, creates the two windows and relays
 * the page's notices to them. The constructor makes the shared pictures and the list host before
 * the windows; OnInitialize later gives both windows the services and the page as their host. A
 * competitor list reaches the other list or a window's texts through CListHost, which asks the
 * page's getters at the moment of the call. The database window is shown and hidden both by the
 * toggle and by SetVisible, and both start from its real visibility.
 */
#include "console/registration/SchedulePage.h"
#include "console/registration/RegistrationArea.h"

#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>

#include "console/lists/CompetitorListCtrl.h"
#include "console/lists/ListPictures.h"
#include "console/registration/CarDriverDialog.h"
#include "console/registration/CompetitorDatabaseDialog.h"
#include "console/registration/GroupRunDialog.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "console/shell/ConsolePictures.h"
#include "kernel/QRVException.h"

namespace {

// Opaque magenta, the same colour as the RGB(255, 0, 255) given to the image list as its key; the
// two must change together, or the background of the pictures would show.
constexpr QRgb kKey = 0xFFFF00FF;

// The registration tasks' own pictures after the event list's eleven, drawn without antialiasing
// so that no edge mixes with the key colour: 11 an event flag with a pencil (edit), 12 a folder
// (a group), 13 a road (the track), 14 a red cross (delete), 15 a stack of discs (the database),
// 16 a competitor with a plus (new), 17 four tiles (the view), 18 a flag with a plus (new run),
// 25 a class helmet with a plus (new class); the rest blank.
void DrawRegistrationPictures(QPainter& p) {
    const QColor ink(60, 64, 80);
    const QColor paper(252, 252, 252);
    const QColor blue(70, 120, 200);
    const QColor green(30, 140, 50);
    const QColor red(200, 40, 30);
    // Moves the origin to a cell of 16 pixels. The reset makes the offset absolute: at(12) after
    // at(11) gives 192, where adding up the translations would give 368.
    auto at = [&](int index) {
        p.resetTransform();
        p.translate(index * 16, 0);
    };
    // A plus of 5 by 5 pixels with bars two pixels thick; x and y are its top left corner in the
    // cell, so neither may exceed 11.
    auto plus = [&](int x, int y) {
        p.fillRect(QRect(x, y + 2, 5, 1), green);
        p.fillRect(QRect(x + 2, y, 1, 5), green);
        p.fillRect(QRect(x, y + 1, 5, 1), green);
        p.fillRect(QRect(x + 1, y, 1, 5), green);
    };
    // Fills x 2 to 11 and y 1 to 14: a pole, then a chequered cloth of four by three squares. The
    // lower right corner stays free for the pencil or the plus.
    auto flag = [&]() {
        p.fillRect(QRect(2, 1, 2, 14), QColor(90, 90, 96));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                p.fillRect(QRect(4 + column * 2, 2 + row * 2, 2, 2),
                           (row + column) % 2 == 0 ? QColor(20, 20, 24) : paper);
    };
    at(11);
    flag();
    // The pencil climbs from (8, 14) to (13, 9) and is drawn after the flag, to lie on top of it.
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(8 + i, 14 - i, 2, 2), QColor(230, 150, 20));
    at(12);
    p.fillRect(QRect(1, 4, 14, 10), QColor(220, 170, 60));
    p.fillRect(QRect(1, 2, 6, 3), QColor(200, 150, 40));
    p.fillRect(QRect(1, 13, 14, 1), QColor(160, 120, 30));
    at(13);
    p.fillRect(QRect(3, 1, 10, 14), QColor(90, 94, 104));
    for (int y = 2; y < 15; y += 4)
        p.fillRect(QRect(7, y, 2, 2), paper);
    p.fillRect(QRect(3, 1, 1, 14), paper);
    p.fillRect(QRect(12, 1, 1, 14), paper);
    at(14);
    for (int i = 0; i < 10; ++i) {
        p.fillRect(QRect(3 + i, 3 + i, 2, 2), red);
        p.fillRect(QRect(12 - i, 3 + i, 2, 2), red);
    }
    at(15);
    // The discs are stacked from the bottom up, at y 10, 6 and 2; the last one is the top disc and
    // gets the brighter blue.
    for (int disc = 0; disc < 3; ++disc) {
        const int y = 10 - disc * 4;
        p.fillRect(QRect(2, y, 12, 4), disc == 2 ? blue : QColor(50, 90, 160));
        p.fillRect(QRect(2, y, 12, 1), QColor(150, 180, 230));
    }
    at(16);
    p.setPen(ink);
    p.setBrush(blue);
    p.drawEllipse(3, 1, 6, 6);
    // The one-pixel pen adds a column and a row to the given size, so this body covers x 1 to 11
    // and y 8 to 15, the last row of the cell.
    p.drawRect(1, 8, 10, 7);
    plus(10, 1);
    at(17);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            p.fillRect(QRect(2 + column * 7, 2 + row * 7, 5, 5), row == column ? blue : ink);
    at(18);
    flag();
    plus(10, 10);
    at(25);
    p.setPen(QColor(120, 20, 16));
    p.setBrush(QColor(200, 40, 30));
    // Qt counts angles in sixteenths of a degree: 180 * 16 from 0 is the upper half of the
    // ellipse, the dome, and the rectangle below squares off its lower edge.
    p.drawChord(1, 3, 11, 12, 0, 180 * 16);
    p.fillRect(QRect(1, 9, 11, 4), QColor(200, 40, 30));
    plus(10, 1);
    p.resetTransform();
}

}  // namespace

// Replaces the list's content with one strip of 28 cells, 448 by 16 pixels. The strip starts as
// pure key colour, so cells nobody paints stay blank, as do the event pictures when their bitmap
// does not load. The event bitmap goes in first because the registration pictures are painted over
// the cells after it. The painter must end before the strip is handed to the list.
void MakeRegistrationTaskPictures(CQRVImageList& list) {
    QRV_TRY {
        list.RemoveAll();
        QImage strip(16 * CSchedulePage::kTaskPictureCount, 16, QImage::Format_RGB32);
        strip.fill(kKey);
        QPainter painter(&strip);
        const QImage events = LoadConsoleBitmap(ConsolePicture::kEventPictures);
        if (!events.isNull())
            painter.drawImage(0, 0, events);
        DrawRegistrationPictures(painter);
        painter.end();
        list.Add(strip, RGB(255, 0, 255));
    }
    QRV_CATCH("MakeRegistrationTaskPictures()")
}

// What the two competitor lists ask of the page around them.
class CSchedulePage::CListHost : public CCompetitorListHost {
public:
    explicit CListHost(CSchedulePage& page) : m_page(page) {}
    CLauncher* GetLauncher() override { return m_page.GetServices().launcher; }
    const CQRVImageList* GetClassPictures() override { return &m_page.GetClassPictures(); }
    CEventRunCompetitorListCtrl* GetEventRunCompetitorListCtrl() override {
        return m_page.GetEventRunCompetitorListCtrl();
    }
    CDatabaseCompetitorListCtrl* GetCompetitorDatabaseListCtrl() override {
        return m_page.GetCompetitorDatabaseListCtrl();
    }
    // The window may be absent while the page is being built or torn down; the request is then
    // dropped.
    void UpdateGroupRunStatic() override {
        if (CGroupRunDialog* dialog = m_page.GetGroupRunDialog())
            dialog->UpdateGroupRunStatic();
    }
    void UpdateDatabaseStatic() override {
        if (CCompetitorDatabaseDialog* dialog = m_page.GetDatabaseDialog())
            dialog->UpdateDatabaseStatic();
    }

private:
    CSchedulePage& m_page;
};

// The database window is created but not shown, while the group and run dialog fills the page at
// once. Neither can use the services yet; they get them in OnInitialize.
CSchedulePage::CSchedulePage(QWidget* parent) : CTarvexPage(parent) {
    QRV_TRY {
        MakeRegistrationTaskPictures(m_taskPictures);
        ListPicture::MakeClassPictures(m_classPictures);
        m_listHost = std::make_unique<CListHost>(*this);
        m_database = new CCompetitorDatabaseDialog(this);
        m_groupRun = new CGroupRunDialog(this);
        m_groupRun->setGeometry(rect());
        m_groupRun->show();
    }
    QRV_CATCH("CSchedulePage::CSchedulePage()")
}

CSchedulePage::~CSchedulePage() {
    // The database window first: the group and run list hands it its highlight until the end.
    if (m_groupRun != nullptr)
        m_groupRun->OnDestroy();
    // Both windows are deleted here rather than left to Qt's child cleanup, which runs after the
    // page's members, among them the shared pictures and the list host, are gone. Setting the
    // pointer to null makes GetCompetitorDatabaseListCtrl answer null while the other dialog is
    // destroyed.
    delete m_database;
    m_database = nullptr;
    delete m_groupRun;
    m_groupRun = nullptr;
}

CCompetitorListHost* CSchedulePage::GetListHost() const {
    return m_listHost.get();
}

CDatabaseCompetitorListCtrl* CSchedulePage::GetCompetitorDatabaseListCtrl() const {
    return m_database != nullptr ? m_database->GetDatabaseList() : nullptr;
}

CEventRunCompetitorListCtrl* CSchedulePage::GetEventRunCompetitorListCtrl() const {
    return m_groupRun != nullptr ? m_groupRun->GetCompetitorList() : nullptr;
}

void CSchedulePage::SetPrompter(CLauncherPrompter* prompter) {
    m_database->SetPrompter(prompter);
    m_groupRun->SetPrompter(prompter);
}

void CSchedulePage::OnInitialize() {
    QRV_TRY {
        m_database->Initialize(GetServices(), this);
        m_groupRun->Initialize(GetServices(), this);
    }
    QRV_CATCH("CSchedulePage::OnInitialize()")
}

void CSchedulePage::OnConnectResultManager() {
    QRV_TRY {
        m_database->OnConnect();
        m_groupRun->OnConnect();
    }
    QRV_CATCH("CSchedulePage::OnConnectResultManager()")
}

void CSchedulePage::OnDisconnectResultManager() {
    QRV_TRY {
        m_database->OnDisconnect();
        m_groupRun->OnDisconnect();
    }
    QRV_CATCH("CSchedulePage::OnDisconnectResultManager()")
}

void CSchedulePage::OnAllData() {
    QRV_TRY {
        m_database->OnAllData();
    }
    QRV_CATCH("CSchedulePage::OnAllData()")
}

void CSchedulePage::OnEventChanged(CBaseEvent* event) {
    QRV_TRY {
        m_groupRun->SelectEvent(event);
    }
    QRV_CATCH("CSchedulePage::OnEventChanged()")
}

// The database window is a window of its own, so hiding the page does not hide it and it is done
// here. Its visibility is read before it is changed, since OnPageVisible needs the state the
// operator left.
void CSchedulePage::SetVisible(bool visible) {
    QRV_TRY {
        if (m_visibility.OnPageVisible(visible, m_database->isVisible()))
            m_database->show();
        else
            m_database->hide();
    }
    QRV_CATCH("CSchedulePage::SetVisible()")
}

// The page's own visibility is passed in, so the key does nothing while another page is shown.
void CSchedulePage::ProcessKeyboardMessage(DWORD key, QRVTIME /*time*/) {
    QRV_TRY {
        if (GroupRunSelection::CDatabaseVisibility::TogglesDatabase(key, isVisible()))
            ShowCompetitorDatabase();
    }
    QRV_CATCH("CSchedulePage::ProcessKeyboardMessage()")
}

void CSchedulePage::ShowCompetitorDatabase() {
    QRV_TRY {
        if (m_database->isVisible()) {
            // Qt also counts a covered or minimised window as visible, so the toggle hides such a
            // window instead of bringing it forward.
            m_database->hide();
        } else {
            m_database->show();
            // Showing alone need not put the window in front or give it the keyboard.
            m_database->raise();
            m_database->activateWindow();
        }
    }
    QRV_CATCH("CSchedulePage::ShowCompetitorDatabase()")
}

// No layout manages the dialog, so its size follows the page by hand. The pointer is null until
// the constructor has made the dialog.
void CSchedulePage::resizeEvent(QResizeEvent* event) {
    CTarvexPage::resizeEvent(event);
    if (m_groupRun != nullptr)
        m_groupRun->setGeometry(0, 0, event->size().width(), event->size().height());
}

// Registration only stores a way to make the page; the page and its windows are built when the
// factory runs the lambda.
void RegisterRegistrationArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterRegistrationDialogs(registry.dialogs);
        registry.pages.Register(CTarvexPageFactory::kRegistration, [] { return new CSchedulePage(); });
    }
    QRV_CATCH("RegisterRegistrationArea()")
}
