/*
 * Gives a dialog its colours, translated texts, fitting widths and remembered place. The first
 * show drives most of it: showEvent calls OnInitDialog, which sets m_created and translates, and
 * only then are controls and window widened, because the widths depend on the translated texts.
 * m_created also holds back translation and fitting before that point, so Initialize may run
 * earlier. Placement is separate: callers load and save it under a name of their choice through
 * the program's profile.
 */
#include "controls/QRVDialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <algorithm>
#include <vector>

#include "common/Package.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "controls/TitleFit.h"
#include "kernel/QRVException.h"

namespace {

// The text of a control that can carry a language key; std::nullopt for other widgets.
std::optional<QString> GetControlText(const QWidget* widget) {
    // std::nullopt is not the same as an empty text: it tells TranslateWidgetText that the widget
    // has no text to look at.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return std::nullopt;
}

// Handles the same three widget families as GetControlText; a kind added to one has to be added to
// the other, or its translation is looked up and then dropped.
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
    // Goes down through containers such as group boxes, so nested controls are reached too.
    // Children that are no widgets, such as layouts, fall out at the cast.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || qobject_cast<CQRVDialog*>(widget))
            continue;
        CQRVDialog::TranslateWidgetText(widget, package);
        TranslateControls(widget, package);
    }
}

}  // namespace

// The brush is built from m_backgroundColor, and members are initialised in the order of their
// declaration, so the colour has to be declared before the brush. The colours are only stored
// here; the widget's palette changes when Initialize gets a look.
CQRVDialog::CQRVDialog(DWORD templateId, QWidget* parent)
    : QDialog(parent),
      m_templateId(templateId),
      m_backgroundColor(GetSysColor(QPalette::Button)),
      m_textColor(GetSysColor(QPalette::WindowText)),
      m_backgroundBrush(ToQColor(m_backgroundColor)) {}

CQRVDialog::~CQRVDialog() = default;

// Works before and after the first show. Before it, InitializeLanguage returns at once and only
// the look and colours take effect; OnInitDialog calls this again once m_created is set. A null
// look keeps the colours already stored.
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
    // Starts from the present palette so that the other roles keep their colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(m_backgroundColor));
    colours.setColor(QPalette::WindowText, ToQColor(m_textColor));
    setPalette(colours);
    // Qt does not fill a child widget's background by itself, so a dialog used as a page would
    // otherwise show its parent's colour.
    setAutoFillBackground(true);
}

// m_created has to be set before the language step, which does nothing without it. The template id
// is published as a property here, so GetWindowTemplateID gives 0 for a dialog that has not come
// this far.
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
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns, and start nothing here. For a top-level dialog window() is the dialog itself, so it
    // fits its own controls. A page whose window is not initialised yet leaves the fitting to that
    // window's own first show.
    if (!m_created && !event->spontaneous()) {
        OnInitDialog();
        // A page shown later in a dialog window may need room its window has to give.
        if (auto* dialog = qobject_cast<CQRVDialog*>(window()); dialog != nullptr && dialog->IsCreated())
            FitControlsToTexts(dialog);
        // Now that its title is translated the window can take the title's room.
        FitWindowToTitle(this);
    }
    QDialog::showEvent(event);
}

void CQRVDialog::changeEvent(QEvent* event) {
    // Captions set at run time ("Starting Grid Editor - event - run") need their room too.
    if (event->type() == QEvent::WindowTitleChange && m_created && isVisible())
        FitWindowToTitle(this);
    QDialog::changeEvent(event);
}

// Without a package the texts stay as they are. The title is passed to GetTranslation whatever it
// begins with, while a control's text must begin with "lg"; a second run therefore passes over
// controls whose text no longer does.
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
    // A text shorter than two characters, even an empty one, compares unequal and is left alone.
    if (text.compare(0, 2, "lg") != 0)
        return std::nullopt;
    std::string key = text;
    // The colon is not part of the key. "lgName:" is looked up as "lgName", and the colon is put
    // back at the end of whatever text comes out.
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
        if (std::optional<std::string> translated = TranslateControlText(FromQString(*text), package)) {
            // Keeps the key before the text is replaced; afterwards the widget itself no longer
            // holds it.
            widget->setProperty(kLanguageKeyProperty, *text);
            SetControlText(widget, ToQString(*translated));
        }
    }
}

namespace {

// The text as drawn: "&" marks a mnemonic, "&&" stands for "&".
QString WithoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and takes the next character as it is, so "&Save && Exit" becomes "Save
        // & Exit". A single "&" at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// How much wider a control must be to show its whole text; 0 when it does or shows none.
int MissingWidth(const QWidget* widget) {
    // Stays 0 for widget kinds not handled below, which makes the result 0 for them however narrow
    // they are.
    int needed = 0;
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return 0;
        // The mnemonic marks take no room on screen, so they are removed before measuring. A
        // button 75 wide that needs 90 reports 15.
        needed = button->fontMetrics().horizontalAdvance(WithoutMnemonic(button->text())) +
                 2 * CQRVDialog::kButtonTextMargin;
        if (!button->icon().isNull())
            needed += button->iconSize().width() + CQRVDialog::kButtonTextMargin;
    } else if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)) {
        needed = widget->sizeHint().width();
    } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
        // A picture keeps its size; a text that wraps takes more lines instead.
        auto* picture = qobject_cast<const CQRVStatic*>(widget);
        if (label->text().isEmpty() || label->wordWrap() || (picture != nullptr && picture->GetPicture()))
            return 0;
        needed = label->sizeHint().width();
    }
    return std::max(0, needed - widget->width());
}

// The child widgets that are drawn inside `parent`.
std::vector<QWidget*> ShownChildren(const QWidget* parent) {
    std::vector<QWidget*> children;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // isHidden asks whether the child itself was hidden, so children still count while their
        // parent is not on screen; isVisible would drop them all then.
        if (widget != nullptr && !widget->isWindow() && !widget->isHidden())
            children.push_back(widget);
    }
    return children;
}

// A page of ours that has not been translated yet shows language keys: not measured now.
bool IsUntranslatedPage(const QWidget* widget) {
    auto* dialog = qobject_cast<const CQRVDialog*>(widget);
    return dialog != nullptr && !dialog->IsCreated();
}

void SetWidth(QWidget* widget, int width) {
    // Qt keeps a resize within the widget's limits, so the limits move first: a control fixed at
    // 75 would stay at 75 when asked for 90. A fixed width stays fixed, at the new value.
    if (widget->minimumWidth() == widget->maximumWidth() && widget->minimumWidth() > 0)
        widget->setFixedWidth(width);
    else if (widget->maximumWidth() < width)
        widget->setMaximumWidth(width);
    if (widget->minimumWidth() > width)
        widget->setMinimumWidth(width);
    widget->resize(width, widget->height());
}

}  // namespace

// Works from the inside out and returns the gain through the container's own width. Take a
// container 200 wide with a label at 10, 40 wide but needing 60, and a field at 55 … 190. The
// label grows by 20, the field moves to 75 … 210, the content's edge goes from 190 to 210, and the
// container becomes 220, keeping its margin of 10.
void CQRVDialog::FitControlsToTexts(QWidget* container) {
    QRV_TRY {
        if (container == nullptr || IsUntranslatedPage(container))
            return;
        std::vector<QWidget*> children = ShownChildren(container);
        if (container->layout() != nullptr) {
            // The layout sizes the children by what they need; their own children may still grow.
            for (QWidget* child : children)
                FitControlsToTexts(child);
            // Widths set by hand would be undone the next time the layout arranges its children,
            // so the container is not widened here.
            return;
        }
        auto rightOf = [](const QWidget* widget) { return widget->x() + widget->width(); };
        std::stable_sort(children.begin(), children.end(),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        // A child that already reaches past the container's right edge (a header band drawn wider
        // than its window) is cut there: it is no room for the others, so the content's edge is
        // that of the children inside, unless none is.
        std::vector<int> rights;
        std::vector<int> lefts;
        std::vector<bool> pastEdge;
        for (const QWidget* child : children) {
            // Edges are noted before anything moves, as the later steps compare against them.
            rights.push_back(rightOf(child));
            lefts.push_back(child->x());
            // In a container 300 wide, a band ending at 320 would hide the growth of a field from
            // 290 to 305. Left out, it lets the edge go from 290 to 305 and the container gain 15.
            pastEdge.push_back(rightOf(child) > container->width());
        }
        if (std::all_of(pastEdge.begin(), pastEdge.end(), [](bool past) { return past; }))
            pastEdge.assign(pastEdge.size(), false);
        int formerRight = 0;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (!pastEdge[i])
                formerRight = std::max(formerRight, rights[i]);
        std::vector<bool> grew(children.size(), false);
        for (std::size_t i = 0; i < children.size(); ++i) {
            QWidget* child = children[i];
            // Width and right edge are taken before the child grows but after its left neighbours
            // have pushed it. The old right edge decides who moves: controls starting at or beyond
            // it shift in every row, which keeps columns aligned, while those starting further
            // left stay.
            const int width = child->width();
            const int right = rightOf(child);
            FitControlsToTexts(child);
            // Adds what the child gained for its own children to what its text still lacks. A
            // group box that went from 100 to 120 gives 20 + 0, a button of 75 needing 90 gives 0
            // + 15.
            const int grown = child->width() - width + MissingWidth(child);
            if (grown <= 0)
                continue;
            SetWidth(child, width + grown);
            // A child that grew counts toward the new right edge even if it began past the
            // container's edge, and the final stretch to that edge leaves it out.
            grew[i] = true;
            for (QWidget* other : children)
                if (other != child && other->x() >= right)
                    other->move(other->x() + grown, other->y());
        }
        int newRight = 0;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (!pastEdge[i] || grew[i] || children[i]->x() != lefts[i])
                newRight = std::max(newRight, rightOf(children[i]));
        const int growth = newRight - formerRight;
        if (growth <= 0)
            return;
        // What reached the right edge reaches the new one.
        for (std::size_t i = 0; i < children.size(); ++i)
            if (!grew[i] && rights[i] == formerRight && rightOf(children[i]) < newRight)
                SetWidth(children[i], children[i]->width() + newRight - rightOf(children[i]));
        SetWidth(container, container->width() + growth);
    }
    QRV_CATCH("CQRVDialog::FitControlsToTexts()")
}

QRect CQRVDialog::ChooseWindowPlacement(const QRect& saved, const QSize& currentSize, const QRect& centreOver,
                                        const QRect& desktop) {
    // The desktop is shrunk on each side, so a saved window that only touches the outermost strip
    // is not accepted. Any overlap with the rest is enough; the window need not lie wholly inside.
    const QRect area = desktop.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
    // A rectangle turned inside out (a damaged profile) meets nothing.
    if (!saved.isEmpty() && saved.intersects(area))
        return saved;
    // The fallback keeps the current size and is not itself checked against the desktop.
    QRect centred(QPoint(0, 0), currentSize);
    centred.moveCenter(centreOver.center());
    return centred;
}

DWORD CQRVDialog::GetWindowTemplateID(const QWidget* window) {
    // A window without the property gives 0 as well, since an invalid QVariant converts to 0.
    return window ? window->property(kTemplateIdProperty).toUInt() : 0;
}

namespace {

// The dialog's rectangle as it is kept: its normal geometry (a maximised window keeps the one
// it returns to).
QRect CurrentPlacement(const QWidget& dialog) {
    // A child widget has no normal geometry, so a dialog used as a page falls back to its plain
    // geometry.
    const QRect normal = dialog.isWindow() ? dialog.normalGeometry() : QRect();
    return normal.isValid() ? normal : dialog.geometry();
}

}  // namespace

// Each missing value falls back to the current edge, so a dialog never saved keeps its place if
// that meets the desktop. Otherwise it is centred over the parent's window, or over the screen's
// available area when there is no parent.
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

// Bottom and Right are stored as top + height and left + width, one more than QRect::bottom() and
// right(). Top 100 and height 300 store 400, and loading takes 400 − 100 = 300 again; with QRect's
// own edges the window would lose a pixel on each round.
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
