// CWindowScript: a program's windows driven and reported through its standard input and output,
// for the tests that start a program as a process (under the offscreen platform nothing else
// reaches its windows). It does nothing unless the environment variable TARVEX_WINDOW_SCRIPT is
// "1" when the program starts; then it writes one line for each top-level window that shows,
//     window: <title>
// and reads commands, one a line, from the standard input:
//     type TEXT        the text typed into the widget that has the focus
//     fill NAME TEXT   the text typed into the visible widget of that object name (the edit
//                      part of a combo box), which takes the focus first
//     key NAME         Return, Enter, Escape or Tab pressed there
//     click NAME       a click on the visible widget of that object name (a button also by its
//                      text, without the mnemonic's '&'), in the modal window when one is open
//     menu A/B         the entry B of the menu A of the main window's menu bar
//     link HREF        a tap on the link to HREF of the page a visible text browser shows
//     wait NAME        "shown: NAME" once a widget of that object name or class shows, enabled
//     expect NAME TEXT "text: NAME <its text>" once such a widget shows a text holding TEXT
//     grab FILE        the active window (or else the first visible one) saved as a PNG,
//                      then "grabbed: FILE"
//     rows NAME        "rows: NAME <count>", the rows of the list that the visible widget of
//                      that object name is or holds (its item view's model), at once
// A command that finds nothing to act on says so ("missing: ...") and the next one runs. Commands
// run one at a time from the event loop, so a click that opens a modal window does not hold up
// the ones after it, which then reach that window.
//
// Ownership: made once by Install, a child of the application. Threads: the user-interface
// thread.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

class QSocketNotifier;
class QWidget;

class CWindowScript : public QObject {
public:
    static constexpr const char* kVariable = "TARVEX_WINDOW_SCRIPT";

    // Makes the script when the environment asks for it; call once the application exists.
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWindowScript();

    void OnInput();
    void RunNext();
    void Run(const QString& line);
    void CheckWaits();
    static void Say(const QString& line);
    static QWidget* FindWidget(const QString& name, bool byClass);

    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
    QStringList m_commands;
    QStringList m_waits;
    QTimer m_waitTimer;
};
