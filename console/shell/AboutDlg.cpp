/*
 * Builds a fixed-size box of a picture, text labels and two buttons, and fills most of its texts
 * later, when the dialog is initialised. The labels are kept by control id, so the splash window's
 * text routine can write into them through a lookup function. SetKernelInterface has to come
 * before OnInitDialog, or the product texts stay out. Keys and right clicks arrive by two paths, a
 * filter on the child widgets and the box's own event handlers, and both end in accept().
 */
#include "console/shell/AboutDlg.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "common/Package.h"
#include "console/shell/ConsolePictures.h"
#include "console/shell/SplashDlg.h"
#include "controls/DialogForm.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// The notice of rights of the template.
constexpr const char* kRights = "Tarvex transponder race timing\nCopyright (C) 2024-2026";

}  // namespace

// The picture is made before the texts because later siblings lie on top of earlier ones. The
// rights text is complete here, while the other labels stay empty and the OK button shows its
// translation key until OnInitDialog. The event filter goes on last, since findChildren returns
// just the widgets that exist by then; a control added after that loop would keep its key presses
// to itself.
CAboutDlg::CAboutDlg(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("AboutDlg"));
        setWindowTitle(QStringLiteral("About Tarvex"));
        setWindowIcon(LoadConsoleIcon(ConsolePicture::kProgramIcon));
        setFixedSize(dialogform::Units(QRect(0, 0, 430, 241)).size());

        // The picture spans the whole width, so no strip of the background shows beside it.
        QLabel* picture = AddLabel(kIdPicture, QRect(0, 0, 430, 197));
        picture->setPixmap(QPixmap::fromImage(LoadConsoleBitmap(ConsolePicture::kSplashPicture)));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The texts stand on the picture, in the places the splash window gives them.
        AddLabel(kIdRights, QRect(16, 153, 225, 17))->setText(QString::fromLatin1(kRights));
        AddLabel(kIdCopyright, QRect(16, 174, 280, 19));
        AddLabel(kIdVersion, QRect(331, 170, 53, 8));
        AddLabel(kIdBuild, QRect(384, 170, 35, 8));
        AddLabel(kIdRelease, QRect(340, 180, 74, 8));

        m_agreement = new QPushButton(QString::fromLatin1(kAgreementCaption), this);
        m_agreement->setObjectName(QStringLiteral("Control%1").arg(kIdAgreement));
        m_agreement->setAutoDefault(false);
        m_agreement->setGeometry(dialogform::Units(QRect(7, 218, 120, 16)));
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setObjectName(QStringLiteral("Control%1").arg(kIdOK));
        m_ok->setDefault(true);
        m_ok->setGeometry(dialogform::Units(QRect(363, 218, 60, 16)));
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(m_agreement, &QPushButton::clicked, this, &CAboutDlg::OnAgreementButton);
        for (QWidget* child : findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    QRV_CATCH("CAboutDlg::CAboutDlg()")
}

// The pointers in m_controls and to the buttons own nothing: the widgets are children of the box,
// and Qt deletes them with it.
CAboutDlg::~CAboutDlg() = default;

// Takes dialog units, not pixels, and enters the label under its id so that GetControl can find
// it. An id must be used once, as a second label would take over the first one's entry.
QLabel* CAboutDlg::AddLabel(int id, const QRect& units) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Control%1").arg(id));
    label->setGeometry(dialogform::Units(units));
    // Black text straight on the picture.
    label->setAttribute(Qt::WA_TranslucentBackground);
    // This is a copy, so the new colour takes effect only through setPalette.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_controls[id] = label;
    return label;
}

// Looks up without inserting, so an unknown id gives null and leaves the map as it was.
QLabel* CAboutDlg::GetControl(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Returns 1 only when the product texts were filled in. Without a kernel or a program package it
// stops early with 0, and the box stays usable with its picture, the rights text and both buttons.
// The splash window's routine gets a lookup by id instead of the labels themselves, so both
// windows share one source for these texts.
BOOL CAboutDlg::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        setWindowIcon(LoadConsoleIcon(ConsolePicture::kProgramIcon));
        if (m_kernel == nullptr)
            return 0;
        const CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return 0;
        m_ok->setText(ToQString(package->GetTranslation("lgButton_OK")));
        CSplashDlg::ShowProductTexts([this](int id) { return GetControl(id); }, GetInterface(), *package);
        return 1;
    }
    QRV_CATCH("CAboutDlg::OnInitDialog()")
}

// Needs no kernel, and without a package the name falls back to Tarvex, so the button works even
// when OnInitDialog stopped early. A shower that was set takes the place of the message box, which
// would otherwise wait for the user.
void CAboutDlg::OnAgreementButton() {
    QRV_TRY {
        const CPackage* package = CPackage::GetProgramPackage();
        const std::string product = package != nullptr ? package->GetProductName() : std::string("Tarvex");
        const std::string text = GetAgreementText(product);
        if (m_agreementShower) {
            m_agreementShower(kAgreementCaption, text);
            return;
        }
        QMessageBox::information(this, QString::fromLatin1(kAgreementCaption), ToQString(text),
                                 QMessageBox::Ok);
    }
    QRV_CATCH("CAboutDlg::OnAgreementButton()")
}

std::string CAboutDlg::GetAgreementText(const std::string& productName) {
    const std::string& p = productName;
    const std::string heading = kAgreementCaption;
    // The line of dashes is as long as the caption, 26 characters, and follows it if the caption
    // changes.
    return heading + "\n" + std::string(heading.size(), '-') + "\n\n" +
           "This agreement is made between you, the user, and the makers of " + p +
           ". By installing or using " + p + " you accept it.\n\n" + "You may install and use " + p +
           " on any number of computers of your organisation to time races and to publish their "
           "results.\n\n"
           "You may not sell, rent or lend " +
           p +
           ", nor remove or change its notices of rights.\n\n"
           "All rights not granted here are reserved by the makers of " +
           p + ".\n\n" + "Disclaimer of Warranty\n\n" + p +
           " is provided as it is, without any warranty. The makers are not liable for any loss "
           "that comes from using it, including lost or wrong timing data.\n\n"
           "Applicable Law\n\n"
           "This agreement is governed by the law of the country in which you obtained " +
           p + ".";
}

// Sees the events of the child widgets before they do. Returning true keeps a key from the child,
// so Tab does not move the focus and Space does not press a focused button; both close the box.
bool CAboutDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        accept();
        return true;
    }
    // The type is tested first because the cast is valid for mouse events only. Releases of the
    // left button pass through, or the two buttons would get no clicks.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        accept();
        return true;
    }
    return CQRVDialog::eventFilter(watched, event);
}

// Covers the keys that go to the box itself, where the filter is not installed. The base class is
// not called, so Escape ends in accept() and not in QDialog's reject().
void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    event->accept();
    accept();
}

// The same for a right click beside the controls; other buttons go on to the base class.
void CAboutDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        accept();
        return;
    }
    CQRVDialog::mouseReleaseEvent(event);
}
