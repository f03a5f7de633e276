#include "controls/QRVFileDialogEx.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include "kernel/QRVException.h"

namespace {

// Keeps, among the root folder's siblings, only the root: the tree then starts at the root, which
// can be chosen itself, and nothing above or beside it shows.
class RootOnlyProxy : public QSortFilterProxyModel {
public:
    RootOnlyProxy(QFileSystemModel* model, const QString& root, QObject* parent)
        : QSortFilterProxyModel(parent), m_model(model), m_root(root) {
        setSourceModel(model);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex root = m_model->index(m_root);
        if (parent != root.parent())
            return true;
        return row == root.row();
    }

private:
    QFileSystemModel* m_model;
    QString m_root;
};

}  // namespace

CQRVFileDialogEx::CQRVFileDialogEx(bool open, const QString& defaultExtension, const QString& fileName,
                                   DWORD flags, const QString& filter, QWidget* parent)
    : QFileDialog(parent) {
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (open)
        setFileMode((flags & kAllowMultiSelect) ? QFileDialog::ExistingFiles
                    : (flags & kFileMustExist)  ? QFileDialog::ExistingFile
                                                : QFileDialog::AnyFile);
    else
        setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(flags & kOverwritePrompt));
    if (!defaultExtension.isEmpty())
        setDefaultSuffix(defaultExtension.startsWith(u'.') ? defaultExtension.mid(1) : defaultExtension);
    const QStringList filters = ConvertFilter(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (!fileName.isEmpty()) {
        const QFileInfo file(fileName);
        if (file.path() != QStringLiteral("."))
            setDirectory(file.path());
        selectFile(file.fileName());
    }
}

CQRVFileDialogEx::~CQRVFileDialogEx() = default;

int CQRVFileDialogEx::DoModal() {
    return exec() == QDialog::Accepted && !selectedFiles().isEmpty() ? kOk : kCancel;
}

QString CQRVFileDialogEx::GetPathName() const {
    if (result() != QDialog::Accepted)
        return QString();
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : QDir::toNativeSeparators(files.first());
}

QString CQRVFileDialogEx::GetFileName() const {
    return QFileInfo(GetPathName()).fileName();
}

QString CQRVFileDialogEx::GetFileExt() const {
    return QFileInfo(GetPathName()).suffix();
}

QString CQRVFileDialogEx::GetFileTitle() const {
    return QFileInfo(GetPathName()).completeBaseName();
}

QStringList CQRVFileDialogEx::ConvertFilter(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        if (description.isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // Every file, as the filters of the other platform spell it.
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(u' ')));
    }
    return filters;
}

CQRVDirDialog::CQRVDirDialog() = default;

CQRVDirDialog::~CQRVDirDialog() = default;

bool CQRVDirDialog::CheckFolder(const QString&, QString& statusText) {
    statusText.clear();
    return true;
}

QString CQRVDirDialog::TrimStartFolder(const QString& folder) {
    QString trimmed = folder;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    if (trimmed.endsWith(u'\\') || trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed;
}

bool CQRVDirDialog::DoBrowse(QWidget* parent) {
    QRV_TRY {
        const QString start = TrimStartFolder(m_startFolder);
        QString root;
        if (!m_rootFolder.isEmpty()) {
            const QFileInfo info(m_rootFolder);
            if (!info.isDir())
                return false;
            root = info.absoluteFilePath();
        }

        QDialog browser(parent);
        browser.setObjectName(QStringLiteral("CQRVDirDialog"));
        browser.setWindowTitle(
            m_caption.isEmpty() ? QCoreApplication::translate("QFileDialog", "Find Directory") : m_caption);
        auto* layout = new QVBoxLayout(&browser);
        auto* instruction =
            new QLabel(m_instruction.isEmpty() ? QStringLiteral("Open") : m_instruction, &browser);
        instruction->setObjectName(QStringLiteral("instruction"));
        instruction->setWordWrap(true);
        layout->addWidget(instruction);

        auto* model = new QFileSystemModel(&browser);
        model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        model->setRootPath(root.isEmpty() ? QDir::rootPath() : root);
        auto* tree = new QTreeView(&browser);
        tree->setObjectName(QStringLiteral("tree"));
        tree->setHeaderHidden(true);
        QAbstractItemModel* shown = model;
        RootOnlyProxy* proxy = nullptr;
        if (!root.isEmpty()) {
            proxy = new RootOnlyProxy(model, root, &browser);
            shown = proxy;
        }
        tree->setModel(shown);
        for (int column = 1; column < model->columnCount(); ++column)
            tree->hideColumn(column);
        // The path of an item of the tree, and the tree's item of a path.
        auto pathOf = [&](const QModelIndex& index) {
            return model->filePath(proxy ? proxy->mapToSource(index) : index);
        };
        auto indexOf = [&](const QString& path) {
            const QModelIndex index = model->index(path);
            return proxy ? proxy->mapFromSource(index) : index;
        };
        if (proxy)
            tree->setRootIndex(proxy->mapFromSource(model->index(root).parent()));
        layout->addWidget(tree, 1);

        auto* status = new QLabel(&browser);
        status->setObjectName(QStringLiteral("status"));
        status->setVisible(m_statusText);
        layout->addWidget(status);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &browser);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &browser, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &browser, &QDialog::reject);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ok->setEnabled(false);

        auto check = [&, this](const QModelIndex& current) {
            const QString path = current.isValid() ? pathOf(current) : QString();
            QString text;
            const bool acceptable = !path.isEmpty() && CheckFolder(path, text);
            if (m_statusText)
                status->setText(text);
            ok->setEnabled(acceptable);
        };
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &browser,
                         [&](const QModelIndex& current, const QModelIndex&) { check(current); });
        if (!start.isEmpty()) {
            const QModelIndex startIndex = indexOf(start);
            if (startIndex.isValid()) {
                tree->setCurrentIndex(startIndex);
                tree->scrollTo(startIndex);
            }
        }
        browser.resize(360, 420);
        if (browser.exec() != QDialog::Accepted)
            return false;
        const QModelIndex chosen = tree->currentIndex();
        if (!chosen.isValid())
            return false;
        m_folder = pathOf(chosen);
        return !m_folder.isEmpty();
    }
    QRV_CATCH("CQRVDirDialog::DoBrowse()")
}
