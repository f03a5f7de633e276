/*
 * Supplies the program's own side of launching: a map from names to dialog creators, message boxes
 * for questions and warnings, and a file dialog. The factory, the prompter and the chooser each
 * have one program-wide instance, made on first use, and SConsoleServices falls back on the last
 * two when its member is null. Boxes and dialogs take the active window as parent at the moment
 * they are made.
 */
#include "console/launch/LauncherServices.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <iterator>

#include "common/ProgramContext.h"
#include "controls/QRVFileDialogEx.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"

void TellNotRegistered(CLauncherPrompter& prompter, const std::string& name) {
    prompter.Tell(CProgramContext::Translate("lgTitle_Window_Not_Available"),
                  CProgramContext::Translate("lgMsgError_Window_Not_Available", name));
}

void CDialogFactory::Register(const std::string& name, Creator creator) {
    // Assigning through operator[] is what lets a second registration replace the first; insert
    // would keep the old creator.
    m_creators[name] = std::move(creator);
}

void CDialogFactory::Unregister(const std::string& name) {
    m_creators.erase(name);
}

bool CDialogFactory::IsRegistered(const std::string& name) const {
    return m_creators.count(name) != 0;
}

std::unique_ptr<CLaunchedDialog> CDialogFactory::Create(const std::string& name) const {
    auto found = m_creators.find(name);
    // A creator registered empty is refused like an unknown name, because calling an empty
    // std::function throws.
    if (found == m_creators.end() || !found->second) {
        ReportProblem("CDialogFactory::Create(): no dialog " + name + " is registered");
        return nullptr;
    }
    return found->second();
}

CDialogFactory& CDialogFactory::GetProgramFactory() {
    // Built on the first call, so a registration that runs during static initialisation finds the
    // factory ready.
    static CDialogFactory factory;
    return factory;
}

bool CMessageBoxPrompter::AskYesNo(const std::string& title, const std::string& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, ToQString(title), ToQString(text),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // An Enter pressed without reading answers No, and so does Escape, which Qt maps to the box's
    // only No button.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CMessageBoxPrompter::Tell(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, ToQString(title), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void CMessageBoxPrompter::Notify(const std::string& title, const std::string& text) {
    // On the heap because Notify returns while the box is still open; a local one would vanish at
    // once. WA_DeleteOnClose then frees it.
    auto* box = new QMessageBox(QMessageBox::Warning, ToQString(title), ToQString(text), QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the keyboard focus where it is, so that a key meant for another window does not close
    // the box.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

CMessageBoxPrompter& CMessageBoxPrompter::GetProgramPrompter() {
    static CMessageBoxPrompter prompter;
    return prompter;
}

bool CFileDialogChooser::Choose(const CFileChoice& choice, std::filesystem::path& path) {
    int filter = 0;
    return ChooseWithFilter(choice, path, filter);
}

bool CFileDialogChooser::ChooseWithFilter(const CFileChoice& choice, std::filesystem::path& path,
                                          int& filter) {
    CQRVFileDialogEx dialog(choice.open, ToQString(choice.defaultExtension), ToQString(choice.fileName),
                            choice.flags, ToQString(choice.filter), QApplication::activeWindow());
    dialog.setWindowTitle(ToQString(choice.title));
    const QStringList filters = CQRVFileDialogEx::ConvertFilter(ToQString(choice.filter));
    // The index counts from 1: with three filters, 2 selects filters[1], while 0 or 4 leaves the
    // dialog's own selection.
    if (choice.filterIndex > 0 && choice.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[choice.filterIndex - 1]);
    // A cancelled dialog leaves both path and filter as the caller passed them.
    if (dialog.DoModal() != CQRVFileDialogEx::kOk)
        return false;
    // The file system's own bytes, not the program's code page, so that every name opens.
    path = std::filesystem::path(QFile::encodeName(dialog.GetPathName()).toStdString());
    // Back to counting from 1: the second filter is found at index 1 and gives 2. A filter text
    // that is not in the list gives -1 + 1 = 0.
    filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

CFileDialogChooser& CFileDialogChooser::GetProgramChooser() {
    static CFileDialogChooser chooser;
    return chooser;
}

CLauncherPrompter& SConsoleServices::GetPrompter() const {
    return prompter != nullptr ? *prompter : CMessageBoxPrompter::GetProgramPrompter();
}

CFileChooser& SConsoleServices::GetChooser() const {
    return chooser != nullptr ? *chooser : CFileDialogChooser::GetProgramChooser();
}
