#include "controls/QRVDialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

#include "common/Package.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// The text of a control that can carry a language key; std::nullopt for other widgets.
std::optional<QString> GetControlText(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return std::nullopt;
}

void SetControlText(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
}

// Controls below `parent` in the order they were made, leaving out separate windows and other
// dialogs of ours, which translate their own controls.
void TranslateControls(QWidget* parent, const CPackage& package) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || qobject_cast<CQRVDialog*>(widget))
            continue;
        CQRVDialog::TranslateWidgetText(widget, package);
        TranslateControls(widget, package);
    }
}

}  // namespace

CQRVDialog::CQRVDialog(DWORD templateId, QWidget* parent)
    : QDialog(parent),
      m_templateId(templateId),
      m_backgroundColor(GetSysColor(QPalette::Button)),
      m_textColor(GetSysColor(QPalette::WindowText)),
      m_backgroundBrush(ToQColor(m_backgroundColor)) {}

CQRVDialog::~CQRVDialog() = default;

void CQRVDialog::Initialize(CQRVInterface* look) {
    QRV_TRY {
        m_look = look;
        if (look) {
            m_backgroundColor = look->GetBackgroundColor();
            m_textColor = look->GetTextColor();
            m_backgroundBrush = QBrush(ToQColor(m_backgroundColor));
            ApplyColours();
        }
        InitializeLanguage();
    }
    QRV_CATCH("CQRVDialog::Initialize()")
}

void CQRVDialog::ApplyColours() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(m_backgroundColor));
    colours.setColor(QPalette::WindowText, ToQColor(m_textColor));
    setPalette(colours);
    setAutoFillBackground(true);
}

BOOL CQRVDialog::OnInitDialog() {
    QRV_TRY {
        m_created = true;
        if (m_look)
            Initialize(m_look);
        else
            InitializeLanguage();
        setProperty(kTemplateIdProperty, static_cast<uint>(m_templateId));
        return 1;
    }
    QRV_CATCH("CQRVDialog::OnInitDialog()")
}

void CQRVDialog::showEvent(QShowEvent* event) {
    if (!m_created && !event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CQRVDialog::InitializeLanguage() {
    QRV_TRY {
        const CPackage* package = CPackage::GetProgramPackage();
        if (!m_created || !package)
            return;
        setWindowTitle(ToQString(package->GetTranslation(FromQString(windowTitle()).c_str())));
        TranslateControls(this, *package);
    }
    QRV_CATCH("CQRVDialog::InitializeLanguage()")
}

std::optional<std::string> CQRVDialog::TranslateControlText(const std::string& text,
                                                            const CPackage& package) {
    if (text.compare(0, 2, "lg") != 0)
        return std::nullopt;
    std::string key = text;
    const std::size_t colon = key.find(':');
    if (colon != std::string::npos)
        key.erase(colon, 1);
    std::string translated = package.GetTranslation(key.c_str());
    if (colon != std::string::npos)
        translated += ':';
    return translated;
}

void CQRVDialog::TranslateWidgetText(QWidget* widget, const CPackage& package) {
    if (std::optional<QString> text = GetControlText(widget)) {
        if (std::optional<std::string> translated = TranslateControlText(FromQString(*text), package))
            SetControlText(widget, ToQString(*translated));
    }
}

QRect CQRVDialog::ChooseWindowPlacement(const QRect& saved, const QSize& currentSize, const QRect& centreOver,
                                        const QRect& desktop) {
    const QRect area = desktop.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
    // A rectangle turned inside out (a damaged profile) meets nothing.
    if (!saved.isEmpty() && saved.intersects(area))
        return saved;
    QRect centred(QPoint(0, 0), currentSize);
    centred.moveCenter(centreOver.center());
    return centred;
}

DWORD CQRVDialog::GetWindowTemplateID(const QWidget* window) {
    return window ? window->property(kTemplateIdProperty).toUInt() : 0;
}

namespace {

// The dialog's rectangle as it is kept: its normal geometry (a maximised window keeps the one
// it returns to).
QRect CurrentPlacement(const QWidget& dialog) {
    const QRect normal = dialog.isWindow() ? dialog.normalGeometry() : QRect();
    return normal.isValid() ? normal : dialog.geometry();
}

}  // namespace

void CQRVDialog::LoadWindowPlacement(const std::string& name) {
    QRV_TRY {
        const CProfile* profile = CProfile::GetProgramProfile();
        if (!profile)
            return;
        const QRect current = CurrentPlacement(*this);
        const int top = profile->GetProfileInt(kPlacementSection, name + "Top", current.top());
        const int left = profile->GetProfileInt(kPlacementSection, name + "Left", current.left());
        const int bottom =
            profile->GetProfileInt(kPlacementSection, name + "Bottom", current.top() + current.height());
        const int right =
            profile->GetProfileInt(kPlacementSection, name + "Right", current.left() + current.width());
        const QRect saved(left, top, right - left, bottom - top);

        QRect centreOver;
        if (QWidget* parent = parentWidget())
            centreOver = parent->window()->geometry();
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (centreOver.isEmpty() && screen)
            centreOver = screen->availableGeometry();
        const QRect desktop = screen ? screen->virtualGeometry() : QRect();
        setGeometry(ChooseWindowPlacement(saved, current.size(), centreOver, desktop));
    }
    QRV_CATCH("CQRVDialog::LoadWindowPlacement()")
}

void CQRVDialog::SaveWindowPlacement(const std::string& name) {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (!profile)
            return;
        const QRect current = CurrentPlacement(*this);
        profile->WriteProfileInt(kPlacementSection, name + "Top", current.top());
        profile->WriteProfileInt(kPlacementSection, name + "Left", current.left());
        profile->WriteProfileInt(kPlacementSection, name + "Bottom", current.top() + current.height());
        profile->WriteProfileInt(kPlacementSection, name + "Right", current.left() + current.width());
    }
    QRV_CATCH("CQRVDialog::SaveWindowPlacement()")
}
