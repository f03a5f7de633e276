/*
 * Gives a form its colours, its translated child texts and a set-up step that runs once at the
 * first show. Initialize takes the colours from the look and then visits the children that exist
 * by then, so the controls have to be built before it is called. From then on paintEvent fills the
 * background with the stored colour; until a look is set it leaves the work to QWidget.
 */
#include "controls/QRVFormView.h"

#include <QtGui/QPainter>
#include <QtGui/QShowEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include "common/Package.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVDialog.h"
#include "controls/QRVInterface.h"
#include "kernel/QRVException.h"

CQRVFormView::CQRVFormView(DWORD templateId, QWidget* parent)
    : QWidget(parent),
      m_templateId(templateId),
      m_backgroundColor(GetSysColor(QPalette::Button)),
      m_textColor(GetSysColor(QPalette::WindowText)) {
    setAutoFillBackground(true);
}

CQRVFormView::~CQRVFormView() = default;

void CQRVFormView::Initialize(CQRVInterface* look) {
    QRV_TRY {
        m_look = look;
        if (look) {
            m_textColor = look->GetTextColor();
            QPalette colours = palette();
            colours.setColor(QPalette::WindowText, ToQColor(m_textColor));
            setPalette(colours);
            // SetBGColor starts from the current palette, so the text colour set just before is
            // kept.
            SetBGColor(look->GetBackgroundColor());
            // The view paints its whole background itself from now on.
            setAutoFillBackground(false);
        }
        const CPackage* package = CPackage::GetProgramPackage();
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // This loop sees direct children only, and child windows such as dialogs are left out.
            if (!widget || widget->isWindow())
                continue;
            if (package)
                CQRVDialog::TranslateWidgetText(widget, *package);
            ApplyControlColours(widget);
        }
    }
    QRV_CATCH("CQRVFormView::Initialize()")
}

void CQRVFormView::SetBGColor(COLORREF colour) {
    QRV_TRY {
        m_backgroundColor = colour;
        QPalette colours = palette();
        colours.setColor(QPalette::Window, ToQColor(colour));
        setPalette(colours);
        update();
    }
    QRV_CATCH("CQRVFormView::SetBGColor()")
}

void CQRVFormView::ApplyControlColours(QWidget* child) {
    if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child) ||
        qobject_cast<QGroupBox*>(child)) {
        child->setAutoFillBackground(false);
        return;
    }
    if (qobject_cast<QLineEdit*>(child) || qobject_cast<QTextEdit*>(child) ||
        qobject_cast<QPlainTextEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child)) {
        QPalette colours = child->palette();
        // Only the disabled group is changed; an enabled edit keeps its own base colour.
        colours.setColor(QPalette::Disabled, QPalette::Base, ToQColor(GetSysColor(QPalette::Button)));
        child->setPalette(colours);
    }
}

void CQRVFormView::OnInitialUpdate() {
    QRV_TRY {
        setProperty(CQRVDialog::kTemplateIdProperty, static_cast<uint>(m_templateId));
    }
    QRV_CATCH("CQRVFormView::OnInitialUpdate()")
}

void CQRVFormView::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored, and does not count as the first show. The flag is set before the call, so a
    // show event raised inside OnInitialUpdate cannot start it again.
    if (!m_initialUpdateDone && !event->spontaneous()) {
        m_initialUpdateDone = true;
        OnInitialUpdate();
    }
    QWidget::showEvent(event);
}

void CQRVFormView::paintEvent(QPaintEvent* event) {
    if (!m_look) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Declared after the painter, the buffer is destroyed first, while the painter it was given
    // still exists.
    CQRVBufferDC buffer(painter, rect());
    buffer->fillRect(rect(), ToQColor(m_backgroundColor));
}
