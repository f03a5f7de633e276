/*
 * Builds a strip of small task pictures and hosts one result dialog that fills the whole page. The
 * constructor makes the pictures first and then the dialog, and OnInitialize() passes the dialog
 * the services and the address of the picture list. The other handlers turn a notice to the page
 * into one call on the dialog, so the dialog must exist before they run.
 */
#include "console/admin/AdministratorPage.h"

#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>

#include "console/admin/ResultDialog.h"
#include "console/shell/ConsolePictures.h"
#include "kernel/QRVException.h"

namespace {

// Pictures are 16 by 16, so the strip is 16 * 28 = 448 pixels wide and picture n starts at x =
// 16n. An index above 27 would paint outside it.
constexpr int kTaskPictureCount = 28;
// Opaque magenta, the same colour as the RGB(255, 0, 255) given to the list's Add(); the two must
// change together.
constexpr QRgb kKey = 0xFFFF00FF;

// The result tasks' own pictures after the registration page's eleven: 12 a group, 19 a
// loudspeaker (announcements), 20 a flag (penalties), 21 two sheets (a merge), 22 a sum
// (calculate), 23 a globe (publish), 24 a sheet with a pencil (modify a merge); the rest blank.
void DrawResultPictures(QPainter& p) {
    const QColor ink(60, 64, 80);
    const QColor paper(252, 252, 252);
    const QColor blue(30, 90, 190);
    const QColor red(200, 40, 30);
    // Resets first because translate() adds to the current transform: at(19) after at(12) must
    // start at x = 304, not at 192 + 304.
    auto at = [&](int index) {
        p.resetTransform();
        p.translate(index * 16, 0);
    };
    auto sheet = [&](int x, int y) {
        p.fillRect(QRect(x, y, 9, 11), ink);
        p.fillRect(QRect(x + 1, y + 1, 7, 9), paper);
    };
    at(12);
    p.fillRect(QRect(1, 4, 14, 10), QColor(220, 170, 60));
    p.fillRect(QRect(1, 2, 6, 3), QColor(200, 150, 40));
    at(19);
    p.fillRect(QRect(2, 6, 4, 5), ink);
    p.fillRect(QRect(6, 3, 2, 11), ink);
    p.fillRect(QRect(8, 2, 2, 13), ink);
    p.fillRect(QRect(12, 4, 1, 9), blue);
    p.fillRect(QRect(14, 2, 1, 13), blue);
    at(20);
    p.fillRect(QRect(3, 1, 2, 14), ink);
    p.fillRect(QRect(5, 2, 9, 6), red);
    at(21);
    sheet(1, 1);
    sheet(6, 4);
    at(22);
    p.fillRect(QRect(3, 2, 10, 2), ink);
    p.fillRect(QRect(3, 12, 10, 2), ink);
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRect(4 + i, 4 + i, 2, 1), ink);
        p.fillRect(QRect(4 + i, 11 - i, 2, 1), ink);
    }
    at(23);
    p.fillRect(QRect(3, 3, 10, 10), blue);
    p.fillRect(QRect(2, 5, 12, 6), blue);
    p.fillRect(QRect(5, 2, 6, 12), blue);
    p.fillRect(QRect(2, 7, 12, 1), paper);
    p.fillRect(QRect(7, 2, 1, 12), paper);
    at(24);
    sheet(1, 2);
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(8 + i, 12 - i, 2, 2), QColor(230, 150, 20));
    p.resetTransform();
}

}  // namespace

// Empties the list first, so a repeated call replaces the pictures. If the registration bitmap is
// null, its slots keep the key colour and the result pictures are still drawn. The painter ends
// before the strip is handed on, so nothing is still painting on the image.
void MakeAdministratorTaskPictures(CQRVImageList& list) {
    QRV_TRY {
        list.RemoveAll();
        QImage strip(16 * kTaskPictureCount, 16, QImage::Format_RGB32);
        strip.fill(kKey);
        QPainter painter(&strip);
        const QImage registration = LoadConsoleBitmap(ConsolePicture::kEventPictures);
        if (!registration.isNull())
            painter.drawImage(0, 0, registration);
        DrawResultPictures(painter);
        painter.end();
        list.Add(strip, RGB(255, 0, 255));
    }
    QRV_CATCH("MakeAdministratorTaskPictures()")
}

CAdministratorPage::CAdministratorPage(QWidget* parent) : CTarvexPage(parent) {
    QRV_TRY {
        MakeAdministratorTaskPictures(m_taskPictures);
        m_dialog = new CResultDialog(this);
        m_dialog->setGeometry(rect());
        m_dialog->show();
    }
    QRV_CATCH("CAdministratorPage::CAdministratorPage()")
}

CAdministratorPage::~CAdministratorPage() = default;

void CAdministratorPage::OnAllData() {
    QRV_TRY {
        m_dialog->OnAllData();
    }
    QRV_CATCH("CAdministratorPage::OnAllData()")
}

void CAdministratorPage::OnInitialize() {
    QRV_TRY {
        m_dialog->Initialize(GetServices(), &m_taskPictures);
    }
    QRV_CATCH("CAdministratorPage::OnInitialize()")
}

void CAdministratorPage::OnEventChanged(CBaseEvent* event) {
    QRV_TRY {
        m_dialog->OnTrackEventGroupChanged(event);
    }
    QRV_CATCH("CAdministratorPage::OnEventChanged()")
}

void CAdministratorPage::OnConnectResultManager() {
    QRV_TRY {
        m_dialog->OnConnect();
    }
    QRV_CATCH("CAdministratorPage::OnConnectResultManager()")
}

void CAdministratorPage::OnDisconnectResultManager() {
    QRV_TRY {
        m_dialog->OnDisconnect();
    }
    QRV_CATCH("CAdministratorPage::OnDisconnectResultManager()")
}

// The dialog is sized by hand because no layout manages it. m_dialog is null until the constructor
// body sets it, hence the test.
void CAdministratorPage::resizeEvent(QResizeEvent* event) {
    CTarvexPage::resizeEvent(event);
    if (m_dialog != nullptr)
        m_dialog->setGeometry(0, 0, event->size().width(), event->size().height());
}
