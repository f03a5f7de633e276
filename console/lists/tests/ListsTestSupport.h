// What the lists area's tests share: the operator's answers given in advance, and a client fed
// message by message by a result manager with a recording container in place of the kernel,
// whose sent competitor edits can be read back.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "console/lists/CompetitorCopyLoop.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVMenu.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/DataCodes.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/Message.h"

namespace liststest {

using clienttest::CompetitorFields;
using clienttest::DataSetFields;

// Each question takes the next answer (Cancel once they run out); every question and message is
// kept as "caption|text".
class ScriptedQuestions : public CCopyQuestions {
public:
    int AskUpdate(const std::string& caption, const std::string& question) override {
        asked.push_back(caption + "|" + question);
        if (answers.empty())
            return QuestionAnswer::kCancel;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Inform(const std::string& caption, const std::string& text) override {
        told.push_back(caption + "|" + text);
    }

    std::deque<int> answers;
    std::vector<std::string> asked;
    std::vector<std::string> told;
};

// The texts of a menu's items in order, "-" for a separator; "(g)" marks a grayed item, "(d)"
// the default one.
inline std::string MenuText(QMenu& menu) {
    std::string text;
    for (QAction* action : menu.actions()) {
        text += text.empty() ? "" : " | ";
        if (action->isSeparator()) {
            text += "-";
            continue;
        }
        text += action->text().toStdString();
        if (!action->isEnabled())
            text += "(g)";
        if (menu.defaultAction() == action)
            text += "(d)";
    }
    return text;
}

// Once the next popup menu shows (within ten seconds), `look` sees it, then the menu's item of
// `command` is clicked; with no enabled item of that command the menu is closed.
inline void AnswerNextMenu(DWORD command, std::function<void(QMenu&)> look = {},
                           std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                            std::chrono::seconds(10)) {
    QTimer::singleShot(10, [command, look, deadline] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            if (std::chrono::steady_clock::now() < deadline)
                AnswerNextMenu(command, look, deadline);
            else
                ADD_FAILURE() << "no menu opened";
            return;
        }
        if (look)
            look(*menu);
        for (QAction* action : menu->actions())
            if (CQRVMenu::GetActionCommand(action) == command && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
}

// TARVEX_SHOTS=DIR: a picture of `window` with the open `menu` drawn over it where it shows.
inline void SaveShotWithMenu(QWidget& window, QMenu& menu, const std::string& file) {
    const char* folder = std::getenv("TARVEX_SHOTS");
    if (folder == nullptr)
        return;
    const QPixmap under = window.grab();
    const QPoint at = menu.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
    QPixmap picture(std::max(under.width(), at.x() + menu.width()),
                    std::max(under.height(), at.y() + menu.height()));
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, under);
    painter.drawPixmap(at, menu.grab());
    painter.end();
    picture.save(QString::fromStdString((std::filesystem::path(folder) / file).string()));
}

// Yes/No questions answered from `yes` (No once it runs out), each kept as "title|text" with
// "|warning" when it showed the warning icon.
class AnsweringPrompter : public CLauncherPrompter {
public:
    bool AskYesNo(const std::string& title, const std::string& text, bool warning) override {
        asked.push_back(title + "|" + text + (warning ? "|warning" : ""));
        if (yes.empty())
            return false;
        const bool answer = yes.front();
        yes.pop_front();
        return answer;
    }
    void Tell(const std::string& title, const std::string& text) override {
        told.push_back(title + "|" + text);
    }

    std::deque<bool> yes;
    std::vector<std::string> asked;
    std::vector<std::string> told;
};

// One competitor edit the client sent: "add", "modify" or "remove", the owner and the record.
struct SentCompetitor {
    std::string what;
    DWORD owner = 0;
    CBaseCompetitor record;
};

// A client of a result manager that answers message by message (the data set of
// clienttest::DataSet), the test thread being the user-interface thread.
class FedClientTest : public consoletest::ProgramTest {
protected:
    void Connect(const DataSetFields& fields) {
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, clienttest::DataSet(fields));
        FromServer(ViewMessage::kViewsAll, clienttest::ViewNames({"lgView_Results"}));
        module.operations.sent.clear();
    }
    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    // The competitor messages sent since the last call, one entry per record; also how many
    // messages carried them.
    std::vector<SentCompetitor> TakeCompetitorEdits(int* messages = nullptr) {
        std::vector<SentCompetitor> edits;
        int count = 0;
        for (const auto& message : module.operations.sent) {
            const WORD code = message->GetCode();
            if (code != DataMessage::kCompetitorsAdd && code != DataMessage::kCompetitorsModify &&
                code != DataMessage::kCompetitorsRemove)
                continue;
            ++count;
            std::unique_ptr<CMessage> copy =
                MessageOf(Bytes(message->GetData(), message->GetData() + message->GetDataLength()), code);
            CMessage& read = *copy;
            DWORD owner = 0;
            int records = 0;
            read >> owner >> records;
            for (int i = 0; i < records; ++i) {
                SentCompetitor edit;
                edit.owner = owner;
                DWORD id = 0;
                read >> id;
                edit.record.SetID(id);
                if (code == DataMessage::kCompetitorsRemove) {
                    edit.what = "remove";
                } else {
                    edit.what = code == DataMessage::kCompetitorsAdd ? "add" : "modify";
                    edit.record.MessageToCompetitor(read);
                }
                edits.push_back(edit);
            }
        }
        module.operations.sent.clear();
        if (messages != nullptr)
            *messages = count;
        return edits;
    }
    // "add 12/Ahlberg" and so on, one per edit, joined with blanks.
    static std::string Describe(const std::vector<SentCompetitor>& edits) {
        std::string text;
        for (const SentCompetitor& edit : edits)
            text +=
                (text.empty() ? "" : " ") + edit.what + " " +
                (edit.what == "remove" ? std::to_string(edit.record.GetID())
                                       : edit.record.GetCarRegistration() + "/" + edit.record.GetLastName());
        return text;
    }

    static constexpr WORD kResultManager = 5;
    static constexpr DWORD kResultManagerProcess = 0x4242;

    FakeHostModule module;
    CRMComm client{&module};
    ScriptedQuestions questions;
};

}  // namespace liststest
