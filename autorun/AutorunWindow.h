// The start menu's window: the banner, the task tree (groups bold and dark red) and the
// instructions; a click on a task runs it through CAutorunMenu.
#pragma once

#include <QtWidgets/QDialog>
#include <functional>

#include "autorun/AutorunMenu.h"

class QTreeWidget;
class QTreeWidgetItem;

class CAutorunWindow : public QDialog {
public:
    CAutorunWindow(CAutorunMenu& menu, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return m_tree; }
    // Runs the item's task as a click does.
    void Click(QTreeWidgetItem* item);
    // How a message is shown (a message box unless a test says otherwise).
    void SetMessageSink(std::function<void(const QString&)> sink) { m_sink = std::move(sink); }

private:
    CAutorunMenu& m_menu;
    QTreeWidget* m_tree = nullptr;
    std::function<void(const QString&)> m_sink;
};
