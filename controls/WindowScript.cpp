/*
 * Turns text lines from the standard input into actions on the program's widgets and writes the
 * answers to the standard output. OnInput gathers bytes in m_pending, cuts them into lines for
 * m_commands and posts one zero-delay timer for each line; RunNext then takes the oldest line and
 * passes it to Run. Run looks for its widget and sends it events, or adds a wait to m_waits, which
 * CheckWaits goes through again from m_waitTimer until it is met. Beside this, an event filter on
 * the application reports windows as they show. All of it runs from the event loop of one thread,
 * so the lists need no lock.
 */
#include "controls/WindowScript.h"

#include <unistd.h>

#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The period at which unmet waits are looked at again, so an answer may come about 50 ms after its
// widget shows.
constexpr int kWaitMs = 50;

// Removes every '&', a doubled one too: "Save && Close" becomes "Save  Close" with two spaces, and
// a command has to name it that way.
QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The class is compared exactly with the widget's own meta-object, so a subclass does not answer
// to the name of its base, and a class without Q_OBJECT goes by the nearest base that has it.
// Button texts match whether byClass is set or not.
bool Matches(QWidget* widget, const QString& name, bool byClass) {
    if (widget->objectName() == name)
        return true;
    if (byClass && QLatin1String(widget->metaObject()->className()) == name)
        return true;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    return button != nullptr && Plain(button->text()) == name;
}

// The window commands go to: the modal one while it is open, else the active one, else the first
// visible one.
QWidget* TargetWindow() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return window;
    // Reached when no top-level window is visible; the callers test for null.
    return nullptr;
}

// What a widget shows as its text.
QString WidgetText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    // A QTextBrowser is a QTextEdit as well, so its page is read here, without the markup.
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    // Windows are read by their title. For a child widget of another kind the title is usually
    // empty, so an "expect" with a piece of text is not met by it.
    return widget->windowTitle();
}

// QApplication has no focus widget while none of the program's windows is active. The window still
// remembers which child had the focus last, and that child is used then; the window itself takes
// the keys when it remembers none.
QWidget* FocusTarget() {
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    QWidget* window = TargetWindow();
    if (window == nullptr)
        return nullptr;
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
}

// Hands press and release straight to the widget without the window system, so they arrive even
// when the window is not active. sendEvent returns after the handling and takes no ownership,
// which is why the events can live on the stack.
void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace

void CWindowScript::Install() {
    // Just the exact value "1" switches the script on. The application must exist because it
    // becomes the script's parent and the object whose events are filtered.
    const char* value = std::getenv(kVariable);
    if (value == nullptr || std::strcmp(value, "1") != 0 || QCoreApplication::instance() == nullptr)
        return;
    // A further call finds the pointer set, so there is no second reader to take part of the input
    // and no second filter to report a window twice.
    static CWindowScript* script = nullptr;
    if (script == nullptr)
        script = new CWindowScript();
}

CWindowScript::CWindowScript() : QObject(QCoreApplication::instance()) {
    // Installed on the application, the filter sees the events of all its widgets, so windows made
    // later need no registration.
    qApp->installEventFilter(this);
    // The notifier calls when there is something to read, so the read in OnInput does not stall
    // the event loop.
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnInput(); });
    // The timer is set up but not started; Run starts it when a wait stays unmet.
    m_waitTimer.setInterval(kWaitMs);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { CheckWaits(); });
}

void CWindowScript::Say(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Output into a pipe is buffered in blocks, so without the flush the process at the other end
    // could wait for a line that is already written.
    std::fflush(stdout);
}

bool CWindowScript::eventFilter(QObject* watched, QEvent* event) {
    // The isWidgetType test is what makes the static_cast below valid. A window that is hidden and
    // shown again is reported again.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // Menus, combo box lists and tool tips are windows too, but of other types, and are left
        // out.
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) {
            // Told once the showing is over: a dialog translates its texts as it shows.
            QPointer<QWidget> shown(widget);
            // The window may be deleted before the timer fires; the guarded pointer is null then
            // and nothing is reported.
            QTimer::singleShot(0, this, [shown] {
                if (!shown)
                    return;
                Say(QStringLiteral("window: ") + shown->windowTitle());
                if (auto* box = qobject_cast<QMessageBox*>(shown.data()))
                    Say(QStringLiteral("message: ") + box->text());
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void CWindowScript::OnInput() {
    char buffer[4096];
    // One read for one notification: a second could block. A line longer than the buffer gathers
    // in m_pending over several calls.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A descriptor at its end stays readable, so an enabled notifier would fire without pause.
    // Commands already queued and waits still open go on.
    if (got <= 0) {
        // The input ended (or failed): nothing more comes.
        m_notifier->setEnabled(false);
        return;
    }
    m_pending.append(buffer, static_cast<qsizetype>(got));
    // "key Tab\nclick O" queues "key Tab" and keeps "click O" until its newline arrives. Decoding
    // whole lines keeps a UTF-8 character that was split between two reads intact. Trimming also
    // removes spaces at the end of a text to be typed.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        m_commands << QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        // There is one timer for each queued line. If a command opens a modal dialog, the dialog's
        // own event loop fires the remaining timers, and the queue moves on while that command has
        // not yet returned.
        QTimer::singleShot(0, this, [this] { RunNext(); });
    }
}

void CWindowScript::RunNext() {
    if (m_commands.isEmpty())
        return;
    // The line leaves the list before it runs: Run can enter a nested event loop that calls
    // RunNext again, which would otherwise run the same line twice.
    Run(m_commands.takeFirst());
}

// The modal window comes first but is not the sole choice: a name it does not hold is still looked
// for in the other windows. Hidden widgets are passed over, so of two with the same name the
// visible one is found.
QWidget* CWindowScript::FindWidget(const QString& name, bool byClass) {
    QList<QWidget*> windows;
    if (QWidget* modal = QApplication::activeModalWidget())
        windows << modal;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!windows.contains(window))
            windows << window;
    for (QWidget* window : windows) {
        if (!window->isVisible())
            continue;
        if (Matches(window, name, byClass))
            return window;
        for (QWidget* child : window->findChildren<QWidget*>())
            if (child->isVisible() && Matches(child, name, byClass))
                return child;
    }
    return nullptr;
}

void CWindowScript::Run(const QString& line) {
    // "fill name Ann Lee" gives the command "fill" and the argument "name Ann Lee"; the fill
    // branch cuts again at the next space and types "Ann Lee". A name used with "fill" or "expect"
    // therefore cannot hold a space.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString command = space < 0 ? line : line.left(space);
    const QString argument = space < 0 ? QString() : line.mid(space + 1);
    if (command == QLatin1String("type") || command == QLatin1String("fill")) {
        QWidget* target = nullptr;
        QString text = argument;
        if (command == QLatin1String("type")) {
            target = FocusTarget();
        } else {
            const qsizetype at = argument.indexOf(QLatin1Char(' '));
            target = FindWidget(at < 0 ? argument : argument.left(at), false);
            text = at < 0 ? QString() : argument.mid(at + 1);
            // A combo box without an edit part stays the target itself. A null target passes
            // through the cast as null and is answered below.
            if (auto* combo = qobject_cast<QComboBox*>(target);
                combo != nullptr && combo->lineEdit() != nullptr)
                target = combo->lineEdit();
            // Nothing is cleared: with this reason a QLineEdit does not select its text as it does
            // on Tab, so the typed characters join what it holds.
            if (target != nullptr)
                target->setFocus(Qt::OtherFocusReason);
        }
        if (target == nullptr || !target->isEnabled()) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        // Key code 0 with the character as the event's text is enough, since edit fields insert
        // the text and not the code.
        for (const QChar c : text)
            SendKey(target, 0, QString(c));
    } else if (command == QLatin1String("key")) {
        static const QList<QPair<QString, int>> keys = {{QStringLiteral("Return"), Qt::Key_Return},
                                                        {QStringLiteral("Enter"), Qt::Key_Enter},
                                                        {QStringLiteral("Escape"), Qt::Key_Escape},
                                                        {QStringLiteral("Tab"), Qt::Key_Tab}};
        QWidget* target = FocusTarget();
        // 0 stands for a name that is not in the list.
        int key = 0;
        for (const auto& [name, code] : keys)
            if (name == argument)
                key = code;
        if (target == nullptr || key == 0) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        SendKey(target, key, key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
    } else if (command == QLatin1String("click")) {
        QWidget* widget = FindWidget(argument, false);
        if (widget == nullptr || !widget->isEnabled()) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // A slot that opens a modal dialog holds this call until the dialog closes, so nothing
            // is done with the widget afterwards.
            button->click();
            return;
        }
        // Widgets that are no buttons get a real press and release at their middle: 101 by 20
        // pixels gives (50.5, 10).
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        const QPointF global = widget->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        // The second button argument is the state once the event has happened: left held after the
        // press, none after the release.
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    } else if (command == QLatin1String("menu")) {
        // Exactly two parts are accepted, so an entry of a submenu or one with a slash in its text
        // is not found.
        const QStringList path = argument.split(QLatin1Char('/'));
        QMainWindow* main = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMainWindow*>(window);
                candidate != nullptr && window->isVisible())
                main = candidate;
        QAction* found = nullptr;
        if (main != nullptr && path.size() == 2) {
            for (QAction* popup : main->menuBar()->actions())
                if (Plain(popup->text()) == path[0] && popup->menu() != nullptr) {
                    // As when it opens: the menu brings its entries' states up to date.
                    emit popup->menu()->aboutToShow();
                    // Read after the signal, because its slots may change the entries. Of several
                    // with the same text the last one counts.
                    for (QAction* entry : popup->menu()->actions())
                        if (Plain(entry->text()) == path[1])
                            found = entry;
                }
        }
        // Triggering a disabled action does nothing and says nothing, so it is answered as
        // missing.
        if (found == nullptr || !found->isEnabled()) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        found->trigger();
    } else if (command == QLatin1String("link")) {
        // A link of the page that a visible text browser shows, as a tap on it.
        QTextBrowser* found = nullptr;
        if (QWidget* window = TargetWindow())
            for (QTextBrowser* browser : window->findChildren<QTextBrowser*>())
                if (browser->isVisible() &&
                    browser->toHtml().contains(QStringLiteral("href=\"") + argument + QLatin1Char('"')))
                    found = browser;
        if (found == nullptr) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        // This runs the slots connected to the signal; it does not make the browser load the
        // target itself.
        emit found->anchorClicked(QUrl(argument));
    } else if (command == QLatin1String("wait") || command == QLatin1String("expect")) {
        // "expect NAME PIECE" keeps the piece behind a tab: names hold no tabs.
        QString wait = argument;
        if (command == QLatin1String("expect")) {
            // "expect Title Summer Cup" is kept as "Title\tSummer Cup". Without a piece the tab
            // ends the string, and the empty piece is found in any text.
            const qsizetype at = argument.indexOf(QLatin1Char(' '));
            wait = at < 0 ? argument + QLatin1Char('\t')
                          : argument.left(at) + QLatin1Char('\t') + argument.mid(at + 1);
        }
        // A wait does not hold up the commands behind it: the next line runs while this one is
        // open, and answers come in the order in which waits are met. The check at once answers a
        // wait that is already met without the timer.
        m_waits << wait;
        CheckWaits();
        if (!m_waits.isEmpty())
            m_waitTimer.start();
    } else if (command == QLatin1String("rows")) {
        QWidget* widget = FindWidget(argument, false);
        auto* list = qobject_cast<QAbstractItemView*>(widget);
        // The name may also be that of a widget around the list.
        if (list == nullptr && widget != nullptr)
            list = widget->findChild<QAbstractItemView*>();
        if (list == nullptr || list->model() == nullptr) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        // Counts the rows directly below the view's root; rows nested under them in a tree are not
        // included.
        Say(QStringLiteral("rows: ") + argument + QLatin1Char(' ') +
            QString::number(list->model()->rowCount(list->rootIndex())));
    } else if (command == QLatin1String("grab")) {
        QWidget* window = TargetWindow();
        // save takes the format from the file's suffix and returns false if it cannot write, so a
        // bad path is answered as missing too.
        if (window == nullptr || !window->grab().save(argument)) {
            Say(QStringLiteral("missing: ") + line);
            return;
        }
        Say(QStringLiteral("grabbed: ") + argument);
    } else if (!command.isEmpty()) {
        // An unknown command is answered like one that found nothing; an empty line gets no
        // answer.
        Say(QStringLiteral("missing: ") + line);
    }
}

void CWindowScript::CheckWaits() {
    // The index moves on just when the wait stays: removing entry 1 of three brings the former
    // entry 2 to index 1, which a step would skip.
    for (qsizetype i = 0; i < m_waits.size();) {
        const qsizetype tab = m_waits[i].indexOf(QLatin1Char('\t'));
        const QString name = tab < 0 ? m_waits[i] : m_waits[i].left(tab);
        QWidget* widget = FindWidget(name, true);
        bool done = widget != nullptr && widget->isEnabled();
        // The piece is compared with the text as it stands; line breaks become spaces in the
        // answer alone, which has to stay on one line.
        if (done && tab >= 0) {
            const QString text = WidgetText(widget);
            done = text.contains(m_waits[i].mid(tab + 1));
            if (done)
                Say(QStringLiteral("text: ") + name + QLatin1Char(' ') +
                    QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        } else if (done) {
            Say(QStringLiteral("shown: ") + name);
        }
        if (done)
            m_waits.removeAt(i);
        else
            ++i;
    }
    if (m_waits.isEmpty())
        m_waitTimer.stop();
}
