// The translation dialog's checks against a client fed by a result manager message by message
// (the table holds 1000 "12" and 2000 "7"), and the dialog as the operator uses it offscreen.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>

#include "console/launch/LauncherServices.h"
#include "console/lists/ListDialogs.h"
#include "console/lists/ListsArea.h"
#include "console/lists/ListsLaunch.h"
#include "console/lists/TranslationDialog.h"
#include "console/lists/TranslationsDialog.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/ConsolePages.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/tests/TarvexTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseTxTranslation.h"
#include "kernel/Format.h"

namespace translation_dialogs_test {

// Checks read what went out through TakeSent, which empties the sent list, so a message from an
// earlier step cannot satisfy a later expectation.
class TranslationDialogTest : public liststest::FedClientTest {
protected:
    // The base fixture is set up before Connect uses it, and the look is initialized before a
    // dialog is handed its address.
    void SetUp() override {
        FedClientTest::SetUp();
        Connect({});
        look.Initialize();
    }
    // The translations sent since the last call: "add 50003=9", "modify 2000=8".
    std::string TakeSent() {
        std::string text;
        for (const auto& message : module.operations.sent) {
            // Messages with other codes are left out of the text but cleared with the rest, so an
            // empty result means that no translation went out, not that nothing was sent.
            const WORD code = message->GetCode();
            if (code != DataMessage::kTxTranslationAdd && code != DataMessage::kTxTranslationModify)
                continue;
            // The fields are read from a copy rebuilt from the message's bytes, which leaves the
            // message held by the operations as it was.
            std::unique_ptr<CMessage> copy =
                MessageOf(Bytes(message->GetData(), message->GetData() + message->GetDataLength()), code);
            // The transponder stands in front of the record, so it has to be taken out first; the
            // record is then read from where this stops.
            DWORD transponder = 0;
            *copy >> transponder;
            CBaseTxTranslation record;
            record.MessageToTxTranslation(*copy);
            text += (text.empty() ? "" : " ") +
                    std::string(code == DataMessage::kTxTranslationAdd ? "add " : "modify ") +
                    std::to_string(transponder) + "=" + record.GetShortNumber();
        }
        module.operations.sent.clear();
        return text;
    }

    // Dialogs borrow this by address. As a fixture member it outlives the dialogs that are local
    // to a test.
    CQRVInterface look;
};

TEST_F(TranslationDialogTest, EntriesAreCheckedAgainstTheTableBeforeTheyGo) {
    using Result = CTranslationForm::EResult;
    struct Case {
        const char* name;
        // -1 asks for a new entry; another value is the transponder whose entry is edited. The
        // edit rows leave the typed transponder empty, and the message still carries 2000.
        int editing;
        const char* transponder;
        const char* shortNumber;
        Result result;
        // Empty for a committed entry, and also for a missing short number, which is refused
        // without a text.
        const char* message;
        const char* sent;
    };
    // The outcome depends on who holds the short number. While 2000 is edited, "7" is its own and
    // goes out as "modify 2000=7", but "12" belongs to 1000 and is refused. An empty transponder
    // is reported as number 0, and an edit of the absent 3000 counts as committed although nothing
    // is sent.
    const Case cases[] = {
        {"a new entry", -1, "50003", "9", Result::kCommitted, "", "add 50003=9"},
        {"a transponder already in the table", -1, "1000", "9", Result::kTransponderUsed,
         "Transponder [1000] is already used in a Translation.", ""},
        {"no transponder", -1, "", "9", Result::kTransponderUsed,
         "Transponder [0] is already used in a Translation.", ""},
        {"a short number another transponder holds", -1, "50003", "7", Result::kShortNumberUsed,
         "Short Number already used for Transponder [2000].", ""},
        {"an empty short number", -1, "50003", "", Result::kNoShortNumber, "", ""},
        {"short number 0", -1, "50003", "0", Result::kNoShortNumber, "", ""},
        {"edit keeps its own short number", 2000, "", "7", Result::kCommitted, "", "modify 2000=7"},
        {"edit takes another's short number", 2000, "", "12", Result::kShortNumberUsed,
         "Short Number already used for Transponder [1000].", ""},
        {"edit of an entry gone meanwhile", 3000, "", "8", Result::kCommitted, "", ""},
        {"a short number another transponder holds in capitals", -1, "50003", "x1", Result::kShortNumberUsed,
         "Short Number already used for Transponder [4000].", ""},
    };
    // Short numbers are told apart without regard to letter case.
    FromServer(DataMessage::kTxTranslationAdd, Concat({Le32(4000), Text("X1")}));
    // X1 on 4000 has to be in the table by now for the last row's x1 to collide with it. Sending
    // does not itself fill the client's table: the first row sends 50003=9, yet later rows use
    // 50003 again and are refused over the short number alone.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTranslationForm form(client, row.editing);
        const Result result = form.Apply(row.transponder, row.shortNumber);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(form.MessageText(result), row.message);
        // Taking the messages here also empties the list for the next row.
        EXPECT_EQ(TakeSent(), row.sent);
    }
    // A display code typed in lower case is read as its upper-case form.
    const std::string code = TransponderToString(0x6000000 + 17);
    std::string lower;
    // The cast to unsigned char is needed because std::tolower is undefined for a negative char
    // value other than EOF.
    for (char ch : code)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(CTranslationForm(client, -1).Apply(lower, "C9"), CTranslationForm::EResult::kCommitted);
    // The message carries the plain number behind the display code, 100663313, while the short
    // number keeps its capital C.
    EXPECT_EQ(TakeSent(), "add " + std::to_string(0x6000000 + 17) + "=C9");
}

TEST_F(TranslationDialogTest, NextStartsTheNextEntryAndTheSwitchIsRemembered) {
    // Declared outside the block because both dialogs use it; it records what they tell the
    // operator instead of showing a message box.
    consoletest::ScriptedPrompter prompter;
    {
        // The inner scope destroys the adding dialog before the stored switch is read and the
        // editing dialog is opened.
        CTranslationDialog dialog;
        dialog.Initialize(&client, &look, nullptr);
        dialog.SetTransponderNr(-1);
        dialog.SetPrompter(&prompter);
        dialog.show();
        // The focus checks and the clicks below need a window that is really on screen, so the
        // test stops here if it does not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.GetNextButton()->isDefault()) << "Enter presses Next while adding";
        EXPECT_TRUE(dialog.GetDecoderInput()->isEnabled());
        dialog.GetTransponderEdit()->setText("50003");
        dialog.GetShortNumberEdit()->setText("9");
        consoletest::ExpectNothingClipped(dialog);
        consoletest::SaveShot(dialog, "translation-add.png");
        // A successful Next sends the entry, keeps the dialog open, empties both fields and puts
        // the focus back on the transponder, ready for the next one.
        QTest::mouseClick(dialog.GetNextButton(), Qt::LeftButton);
        EXPECT_EQ(TakeSent(), "add 50003=9");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.GetTransponderEdit()->text().isEmpty());
        EXPECT_TRUE(dialog.GetShortNumberEdit()->text().isEmpty());
        EXPECT_TRUE(dialog.GetTransponderEdit()->hasFocus());
        // A refused entry keeps the dialog open with what was typed.
        dialog.GetTransponderEdit()->setText("2000");
        dialog.GetShortNumberEdit()->setText("4");
        QTest::mouseClick(dialog.GetOKButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetTransponderEdit()->text(), "2000");
        // Title and text are recorded joined by a bar. The single element also shows that the
        // successful Next before it told the operator nothing.
        EXPECT_EQ(prompter.told,
                  std::vector<std::string>{
                      "Translation Warning|Transponder [2000] is already used in a Translation."});
        // The switch is ticked and the dialog then left with Escape: the setting is kept even
        // though no entry is sent.
        dialog.GetDecoderInput()->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(TakeSent(), "");
    }
    // The fallback of -1 differs from both switch states, so a key that was not written fails the
    // check instead of passing as off.
    EXPECT_EQ(
        m_profile->GetProfileInt(CTranslationDialog::kSection, CTranslationDialog::kDecoderInputKey, -1), 1);

    CTranslationDialog edit;
    edit.Initialize(&client, &look, nullptr);
    edit.SetTransponderNr(2000);
    edit.SetPrompter(&prompter);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_TRUE(edit.GetDecoderInput()->isChecked()) << "the switch comes back";
    // An edit fixes the transponder, so its field and the decoder switch are disabled and Next is
    // hidden. OK becomes the default button, which is why Return in the short number field commits
    // below.
    EXPECT_FALSE(edit.GetDecoderInput()->isEnabled());
    EXPECT_TRUE(edit.GetNextButton()->isHidden());
    EXPECT_FALSE(edit.GetTransponderEdit()->isEnabled());
    EXPECT_EQ(edit.GetTransponderEdit()->text(), "2000");
    EXPECT_EQ(edit.GetShortNumberEdit()->text(), "7");
    EXPECT_TRUE(edit.GetOKButton()->isDefault());
    consoletest::SaveShot(edit, "translation-edit.png");
    edit.GetShortNumberEdit()->setText("8");
    QTest::keyClick(edit.GetShortNumberEdit(), Qt::Key_Return);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(TakeSent(), "modify 2000=8");
}

// Transponder 3000 is not in the table. The form reports kCommitted for such an edit, as the table
// of cases above shows, but the dialog ends with Rejected, so its caller sees no change.
TEST_F(TranslationDialogTest, AnEntryGoneBeforeTheDialogOpensClosesWithoutAChange) {
    CTranslationDialog dialog;
    dialog.Initialize(&client, &look, nullptr);
    dialog.SetTransponderNr(3000);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.GetShortNumberEdit()->text().isEmpty());
    dialog.GetShortNumberEdit()->setText("8");
    QTest::mouseClick(dialog.GetOKButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(TakeSent(), "");
}

// The console module as the program starts it: Tools > Translation Table opens the translations
// dialog that this area registers, which shows the table's view.
class ToolsEntryTest : public consoletest::ProgramTest {};

TEST_F(ToolsEntryTest, TheToolsEntryOpensTheTranslationsDialog) {
    CConsolePageTable pages;
    // The dialogs go into the program-wide factory, which outlasts this test; hence the two
    // Unregister calls at the end.
    RegisterListsArea({CDialogFactory::GetProgramFactory(), CConsoleCommandTable::GetProgramTable(), pages});
    {
        QMdiArea area;
        area.resize(1000, 700);
        area.show();
        // The host area is set before the module is created and initialized, so that the module's
        // window can find it.
        CTarvex::SetHostArea(&area);
        FakeContainerOperations operations;
        auto module = std::make_unique<CTarvex>();
        module->SetContainer(&operations, nullptr, 0, 1);
        module->OnInitialize();
        tarvextest::ResultManager server(*module->GetResultManagerClient());
        server.Connect({{1, "Oval"}}, {{0x80000001, "Spring", 1677672000}});
        std::string opened;
        // Queued before the command because the dialog is modal: OnCommand does not return until
        // it closes, so the checks have to run from the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<CTranslationsDialog*>(modal)) {
                opened = dialog->windowTitle().toStdString();
                EXPECT_NE(dialog->GetList()->GetView(), nullptr) << "the list asked for its view";
                dialog->reject();
            } else if (modal != nullptr) {
                // Another modal window is closed as well, so that a wrong dialog fails the title
                // check below instead of blocking the test.
                modal->close();
            }
        });
        module->GetChildWnd()->OnCommand(ConsoleCommand::kTranslationTable);
        // The title stays empty if no translations dialog was active when the timer fired.
        EXPECT_EQ(opened, "Transponder Translations");
        // The module goes first, while the host area and the operations it was given still exist;
        // then the pointer to the local area is withdrawn.
        module.reset();
        CTarvex::SetHostArea(nullptr);
    }
    // Leaves the shared factory without this area's two translation dialogs for tests that run
    // later in the same process.
    CDialogFactory::GetProgramFactory().Unregister(listslaunch::kTranslations);
    CDialogFactory::GetProgramFactory().Unregister(listslaunch::kTranslation);
}

}  // namespace translation_dialogs_test
