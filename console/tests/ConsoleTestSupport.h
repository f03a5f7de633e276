// What the console's tests share: the one Qt application of the test program (the console's
// own, which reports exceptions that escape event handlers), a program folder with the product's
// package and the console's profile, and a kernel that only records what the frame asks of it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Package.h"
#include "common/TarvexPackage.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleApp.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "controls/Profile.h"
#include "controls/QRVDialog.h"
#include "controls/TextCodec.h"
#include "kernel/tests/NullKernel.h"
#include "platform/Path.h"
#include "platform/tests/FreePort.h"
#include "platform/tests/TempFolder.h"

namespace consoletest {

inline CConsoleApplication& TestApplication() {
    static CConsoleApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "console_tests";
        static char* argv[] = {name, nullptr};
        return new CConsoleApplication(argc, argv);
    }();
    return *application;
}

// The console ends itself with QCoreApplication::exit, which, without the application's event
// loop running, stays pending and ends every later modal run at once. Running the application's
// loop until it is asked to end again clears it.
inline void ClearQuitRequest() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A fresh program folder with the product's package (built-in English texts) and the console's
// profile in it, each the program's own while the test runs.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath("Tarvex"));
        CProfile::SetProgramProfile(m_profile.get());
    }
    void TearDown() override {
        CProfile::SetProgramProfile(nullptr);
        m_profile.reset();
        CPackage::SetProgramPackage(nullptr);
    }

    TempFolder m_folder;
    CTarvexPackage m_package;
    std::unique_ptr<CProfile> m_profile;
};

// The console's side of a race end to end: the Qt application, the product's package and a
// profile in a folder of the test's own, the program's own from before the race's server starts
// until after it stops. `Race` is the race fixture (simrace::SimulatedRaceTest); the test makes
// what it needs before the race in SetUpConsole and closes its windows, which hold views of the
// server, in CloseWindows, before the server goes.
template <class Race, class Package = CTarvexPackage>
class ConsoleRaceTest : public Race {
protected:
    void SetUp() override {
        TestApplication();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>((m_profileFolder.Path() / "Tarvex.ini").string());
        CProfile::SetProgramProfile(m_profile.get());
        SetUpConsole();
        Race::SetUp();
    }
    void TearDown() override {
        CloseWindows();
        Race::TearDown();
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
    }
    virtual void SetUpConsole() {}
    virtual void CloseWindows() {}

    Package m_package;
    TempFolder m_profileFolder;
    std::unique_ptr<CProfile> m_profile;
};

// A kernel that counts what the frame asks of it.
class FakeKernel : public CNullKernel {
public:
    int local = 1;
    int shutdowns = 0;

    BOOL RequestShutdown() override {
        ++shutdowns;
        return 1;
    }
    int GetLocalConnectionCount() override { return local; }
};

// The operator's answers, given in advance: each AskYesNo takes the next of `yes`, `otherwise`
// once they run out; every question and refusal is kept as "title|text", and for each question
// whether it showed the warning icon. The question whether to store letters the code page cannot
// hold is answered the same way and kept also as its Unicode "title|text" in `storeAsked`.
class ScriptedPrompter : public CLauncherPrompter {
public:
    bool AskStoreAsShown(const QString& title, const QString& text) override {
        storeAsked.push_back(title + QStringLiteral("|") + text);
        return CLauncherPrompter::AskStoreAsShown(title, text);
    }
    bool AskYesNo(const std::string& title, const std::string& text, bool warning) override {
        asked.push_back(title + "|" + text);
        warnings.push_back(warning);
        if (yes.empty())
            return otherwise;
        const bool answer = yes.front();
        yes.pop_front();
        return answer;
    }
    void Tell(const std::string& title, const std::string& text) override {
        told.push_back(title + "|" + text);
    }

    std::deque<bool> yes;
    bool otherwise = false;
    std::vector<std::string> asked;
    std::vector<bool> warnings;
    std::vector<std::string> told;
    std::vector<QString> storeAsked;
};

// The operator's file choices, given in advance: each Choose takes the next of `paths` (an empty
// path stands for Cancel, as do choices once they run out); every request is kept. A choice that
// tells its filter takes the next of `filters`, or leaves the one the dialog opened with.
class ScriptedFileChooser : public CFileChooser {
public:
    bool Choose(const CFileChoice& choice, std::filesystem::path& path) override {
        asked.push_back(choice);
        if (paths.empty())
            return false;
        path = paths.front();
        paths.pop_front();
        return !path.empty();
    }
    bool ChooseWithFilter(const CFileChoice& choice, std::filesystem::path& path, int& filter) override {
        filter = choice.filterIndex > 0 ? choice.filterIndex : 1;
        if (!filters.empty()) {
            filter = filters.front();
            filters.pop_front();
        }
        return Choose(choice, path);
    }

    std::deque<std::filesystem::path> paths;
    std::deque<int> filters;
    std::vector<CFileChoice> asked;
};

// A clock that shows what the test sets: Function() hands it to a class that takes its clock
// injected (a std::function returning QRVTIME), and Set or Advance move it.
class TestClock {
public:
    explicit TestClock(QRVTIME now = 0) : m_now(std::make_shared<QRVTIME>(now)) {}
    void Set(QRVTIME now) { *m_now = now; }
    void Advance(QRVTIME microseconds) { *m_now += microseconds; }
    QRVTIME Now() const { return *m_now; }
    // Stays valid when the clock object goes: it shares the time.
    std::function<QRVTIME()> Function() const {
        return [now = m_now] { return *now; };
    }

private:
    std::shared_ptr<QRVTIME> m_now;
};

// TARVEX_SHOTS=DIR saves a picture of the window there under `file` (a PNG name); without it
// nothing is saved.
inline void SaveShot(QWidget& window, const std::string& file) {
    if (const char* folder = std::getenv("TARVEX_SHOTS"))
        window.grab().save(QString::fromStdString((std::filesystem::path(folder) / file).string()));
}

namespace detail {

// Every visible label and check box shows its whole text, every button its text with a margin.
inline void ExpectShowsWholeTexts(const QWidget& dialog) {
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isVisible())
            continue;
        SCOPED_TRACE(child->objectName().toStdString());
        if (auto* button = qobject_cast<const QPushButton*>(child)) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text().remove('&')) + 12,
                      button->width())
                << button->text().toStdString();
        } else if (qobject_cast<const QLabel*>(child) || qobject_cast<const QCheckBox*>(child)) {
            EXPECT_LE(child->sizeHint().width(), child->width());
        }
    }
}

inline void SetControlText(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
}

inline QString GetControlText(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return QString();
}

}  // namespace detail

// The captions of a list's shown columns whose caption or shown cells are cut while the list has
// free room right of its last column: empty once the list showed whatever it could whole.
inline std::vector<std::string> ColumnsCutBesideRoom(const QTreeView& list) {
    std::vector<std::string> cut;
    const QHeaderView& header = *list.header();
    if (list.viewport()->width() - header.length() <= 0)
        return cut;
    const QAbstractItemView& view = list;  // its measure of the shown cells is public there
    for (int position = 0; position < header.count(); ++position) {
        const int column = header.logicalIndex(position);
        if (column < 0 || header.isSectionHidden(column))
            continue;
        const int needed = std::max(view.sizeHintForColumn(column), header.sectionSizeHint(column));
        if (needed > header.sectionSize(column))
            cut.push_back(list.model()->headerData(column, Qt::Horizontal).toString().toStdString() + " (" +
                          std::to_string(header.sectionSize(column)) + " of " + std::to_string(needed) +
                          " px)");
    }
    return cut;
}

// The language files the program ships, as the build put them into the program folder (the
// test program's own folder).
inline std::vector<CLanguageFile> ShippedLanguages() {
    std::vector<CLanguageFile> languages;
    const std::filesystem::path folder =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".lang")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (std::optional<CLanguageFile> language = ReadLanguageFile(file.string()))
            languages.push_back(std::move(*language));
    return languages;
}

// Every visible label and check box of the dialog shows its whole text, every button its text
// with a margin: as the dialog is, and in each language the program ships. For those, the
// controls that the dialog translated from language keys take that language's texts, the dialog
// makes room for them as it does when it opens (CQRVDialog::FitControlsToTexts), and afterwards
// every text and place is put back as it was. A text that makes room pushes the controls right
// of it; no control may be pushed past the right edge of a window that cannot grow with them.
inline void ExpectNothingClipped(const QWidget& dialog) {
    detail::ExpectShowsWholeTexts(dialog);
    // The dialog is changed only while it is checked.
    auto* window = const_cast<QWidget*>(&dialog);
    struct Saved {
        QPointer<QWidget> widget;
        QRect geometry;
        QSize minimum;
        QSize maximum;
        QString text;
    };
    for (const CLanguageFile& language : ShippedLanguages()) {
        SCOPED_TRACE(language.name);
        const std::map<std::string, std::string> texts(language.entries.begin(), language.entries.end());
        std::vector<Saved> saved;
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* widget : widgets)
            saved.push_back({widget, widget->geometry(), widget->minimumSize(), widget->maximumSize(),
                             detail::GetControlText(widget)});
        const auto pastRightEdge = [window](const QWidget* widget) {
            const int edge =
                window->maximumWidth() < QWIDGETSIZE_MAX ? window->maximumWidth() : window->width();
            return widget != window && widget->isVisible() &&
                   widget->mapTo(window, QPoint(widget->width(), 0)).x() > edge;
        };
        std::set<const QWidget*> pastBefore;
        for (const QWidget* widget : widgets)
            if (pastRightEdge(widget))
                pastBefore.insert(widget);
        bool translated = false;
        for (QWidget* widget : widgets) {
            std::string key = FromQString(widget->property(CQRVDialog::kLanguageKeyProperty).toString());
            const std::size_t colon = key.find(':');
            if (colon != std::string::npos)
                key.erase(colon, 1);
            const auto found = texts.find(key);
            if (key.empty() || found == texts.end())
                continue;
            detail::SetControlText(widget,
                                   ToQString(found->second + (colon != std::string::npos ? ":" : "")));
            translated = true;
        }
        if (!translated)
            continue;
        CQRVDialog::FitControlsToTexts(window);
        detail::ExpectShowsWholeTexts(*window);
        for (const QWidget* widget : widgets)
            EXPECT_FALSE(!pastBefore.contains(widget) && pastRightEdge(widget))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " "
                << FromQString(detail::GetControlText(widget)) << " is pushed past the window's right edge";
        for (const Saved& was : saved) {
            if (!was.widget)
                continue;
            if (!was.text.isNull())
                detail::SetControlText(was.widget, was.text);
            was.widget->setMinimumSize(was.minimum);
            was.widget->setMaximumSize(was.maximum);
            was.widget->setGeometry(was.geometry);
        }
    }
}

// One area's registration (its Register<Area>Area) with its dialogs going to `dialogs` and its
// commands and pages to tables of no one, for tests that open the area's dialogs alone.
inline void RegisterAreaDialogs(void (*area)(const SConsoleAreaRegistry&), CDialogFactory& dialogs) {
    CConsoleCommandTable commands;
    CConsolePageTable pages;
    area({dialogs, commands, pages});
}

}  // namespace consoletest
