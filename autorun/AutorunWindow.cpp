/*
 * Shows the menu's entries as a tree beside a page of instructions and passes clicks back to the
 * menu. The constructor reads Items() once, so the disabled rows and their reasons stay as they
 * were when the window was made, although RunTask looks at a page again on a click. The code
 * stored in a row links it to its task. Messages, immediate or late, leave through m_sink.
 */
#include "autorun/AutorunWindow.h"

#include <QtGui/QPainter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <filesystem>

namespace {

// The same colour as #A90E0A in the instructions' HTML (169 is A9, 14 is 0E, 10 is 0A); change
// them together.
const QColor kDarkRed(169, 14, 10);

QPixmap Banner() {
    QPixmap banner(720, 90);
    banner.fill(Qt::black);
    QPainter painter(&banner);
    painter.fillRect(QRect(0, 84, 720, 6), QColor(255, 255, 0));
    painter.setPen(QColor(255, 255, 0));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(34);
    painter.setFont(font);
    // The text box is 84 high, the banner's 90 less the 6 of the stripe, which centres the name in
    // the black part.
    painter.drawText(QRect(24, 0, 696, 84), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Vexola Handheld"));
    return banner;
}

}  // namespace

// The menu is kept by reference and must outlive the window.
CAutorunWindow::CAutorunWindow(CAutorunMenu& menu, QWidget* parent) : QDialog(parent), m_menu(menu) {
    setWindowTitle(QStringLiteral("Vexola Handheld"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* layout = new QGridLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(Banner());
    layout->addWidget(banner, 0, 0, 1, 2);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    QTreeWidgetItem* group = nullptr;
    // What cannot run, and why, for the instructions.
    QString unavailable;
    for (const SAutorunItem& entry : m_menu.Items()) {
        // A group hangs on the tree and other rows on the latest group, so the parent owns and
        // deletes them. This relies on Items() starting with a group, as group is null until then.
        QTreeWidgetItem* item = entry.group ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(group);
        item->setText(0, QString::fromStdString(entry.text));
        item->setData(0, Qt::UserRole, entry.data);
        if (!entry.unavailable.empty()) {
            item->setDisabled(true);
            item->setToolTip(0, QString::fromStdString(entry.unavailable));
            // Labels and addresses come from the settings file; escaping makes a "<" in them
            // appear as text instead of being read as markup.
            unavailable += QStringLiteral("<p><b>") + QString::fromStdString(entry.text).toHtmlEscaped() +
                           QStringLiteral("</b>: ") +
                           QString::fromStdString(entry.unavailable).toHtmlEscaped() + QStringLiteral("</p>");
        }
        if (entry.group) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            item->setForeground(0, kDarkRed);
            group = item;
        }
    }
    // Must follow the loop, as it expands the rows that exist now. The groups show no expand
    // control of their own.
    m_tree->expandAll();
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { Click(item); });
    layout->addWidget(m_tree, 1, 0);

    auto* instructions = new QTextEdit(this);
    instructions->setReadOnly(true);
    instructions->setHtml(
        QStringLiteral("<p><b><font color=\"#A90E0A\">Installation</font></b></p><p>Thank you for using "
                       "Vexola Handheld. To install the software to your pocket pc simply click on "
                       "<b>Install Vexola Handheld</b> at the left.</p>") +
        (unavailable.isEmpty()
             ? QString()
             : QStringLiteral("<p><b><font color=\"#A90E0A\">Not available here</font></b></p>") +
                   unavailable));
    layout->addWidget(instructions, 1, 1);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(0, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);

    // Click looks m_sink up when a message is shown, so a sink set later also receives failures of
    // openers started earlier.
    m_sink = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    resize(740, 520);
}

void CAutorunWindow::Click(QTreeWidgetItem* item) {
    // Tested here as well because Click is public and can be called without the tree.
    if (item == nullptr || item->isDisabled())
        return;
    // Read at the click, since the install task builds its argument from the folder current at
    // that moment.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // RunTask keeps a copy for late failures, and it holds this window's pointer: the launcher
    // must not call it once the window is gone.
    auto show = [this](const std::string& message) { m_sink(QString::fromStdString(message)); };
    const std::string message = m_menu.RunTask(item->data(0, Qt::UserRole).toInt(), current, show);
    if (!message.empty())
        show(message);
}
