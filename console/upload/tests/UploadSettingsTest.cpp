// The service account: the password's protected form, and the account dialog on a real timing
// server, opened as the console's Account entry opens it.
#include "console/upload/UploadSettingsDialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <string>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/launch/Launcher.h"
#include "console/launch/LauncherServices.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/upload/UploadDialogs.h"
#include "console/upload/UploadLaunch.h"
#include "console/upload/model/VexolaAccount.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace account_test {

// Works on the static functions of CVexolaAccount alone, so it needs neither a server nor a
// window: first the round trip, then values that must read empty, then the key taken from
// settings.
TEST(VexolaAccountTest, APasswordIsStoredProtectedAndReadsBack) {
    const CVexolaAccount::Key key = CVexolaAccount::BuiltInKey();
    // The empty password, one with a space and punctuation, and one with bytes above 0x7F. In the
    // last, the letter t ends the first hex escape because it is no hex digit.
    for (const std::string& password :
         {std::string(), std::string("s3cret pass/~"), std::string("\xE9t\xE9")}) {
        const std::string stored = CVexolaAccount::Protect(password, key);
        EXPECT_TRUE(CVexolaAccount::IsProtected(stored));
        // Searching for an empty string succeeds at position 0, so the empty password would fail
        // this check whatever was stored. A control character is looked for in its place.
        EXPECT_EQ(stored.find(password.empty() ? "\x01" : password), std::string::npos);
        EXPECT_EQ(CVexolaAccount::Unprotect(stored, key), password);
        // Because the same password and key give a different text on each call, stored values
        // can't be compared with each other. Tests must use IsProtected or Unprotect.
        EXPECT_NE(CVexolaAccount::Protect(password, key), stored) << "each store has its own nonce";
    }
    // Plain values from before read unchanged; a value for another key or damaged reads empty.
    EXPECT_EQ(CVexolaAccount::Unprotect("legacy", key), "legacy");
    EXPECT_EQ(CVexolaAccount::Unprotect("", key), "");
    CVexolaAccount::Key other = key;
    // A single flipped bit is the smallest possible difference between two keys, and it must
    // already be enough to lose the password.
    other[0] ^= 1;
    const std::string stored = CVexolaAccount::Protect("s3cret", key);
    EXPECT_EQ(CVexolaAccount::Unprotect(stored, other), "");
    std::string damaged = stored;
    // An A becomes B and anything else becomes A, so the character surely changes, whatever the
    // nonce made of it.
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
    EXPECT_EQ(CVexolaAccount::Unprotect(damaged, key), "");
    // Unlike "legacy", this text is not handed back as a plain password: the marker counts even
    // with nothing behind it.
    EXPECT_EQ(CVexolaAccount::Unprotect("vxp1:", key), "");

    // The key setting: empty gives the built-in key; a malformed one is refused without its value.
    EXPECT_EQ(CVexolaAccount::KeyFromSettings([](const std::string&) { return std::string(); }), key);
    const CVexolaAccount::Key chosen = CVexolaAccount::KeyFromSettings(
        [](const std::string&) { return std::string("00112233445566778899AABBCCDDEEFF"); });
    // The 32 hex digits make 16 bytes, 00 to FF in steps of 0x11. The last pair must land in byte
    // 15, which shows that the whole text was read.
    EXPECT_EQ(chosen[15], 0xFF);
    try {
        CVexolaAccount::KeyFromSettings([](const std::string&) { return std::string("secretsecret"); });
        ADD_FAILURE() << "a malformed key was taken";
    } catch (CQRVException* error) {
        // The exception is thrown as a pointer and belongs to whoever catches it. The report is
        // taken as a string before the delete, so that the checks below don't touch the freed
        // object.
        const std::string report = error->TraceLine();
        delete error;
        // The report has to name the setting so that the operator can find it, but must not repeat
        // the value, which may be a mistyped key.
        EXPECT_NE(report.find("AccountKey"), std::string::npos);
        EXPECT_EQ(report.find("secretsecret"), std::string::npos);
    }
}

TEST(UploadSettingsDialogTest, WithoutADefaultRunOkStoresNothing) {
    consoletest::TestApplication();
    CRMComm empty(nullptr);
    ASSERT_EQ(empty.GetDefaultRun(), nullptr);
    CUploadSettingsDialog dialog;
    // Neither a default run nor a look is there, so the dialog must open and close without both.
    dialog.Initialize(&empty, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.GetUserEdit()->text(), "");
    EXPECT_EQ(dialog.GetPasswordEdit()->text(), "");
    dialog.GetUserEdit()->setText("club");
    dialog.GetOkButton()->click();
    // OK closes the dialog as accepted although there was no run to store the account in, and it
    // must not create one either.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(empty.GetDefaultRun(), nullptr);
}

class AccountServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        // The application object has to exist before the font is asked for and before a test
        // builds a widget.
        consoletest::TestApplication();
        // A fatal failure in a called function returns from that function alone. This wrapper ends
        // SetUp as well, so the lines below don't run without a client.
        ASSERT_NO_FATAL_FAILURE(StartWithClient(servertest::kQuietDecoders));
        m_look.Initialize(QApplication::font());
        ASSERT_NE(Client().GetDefaultRun(), nullptr);
    }

    // Reads the client's present state of the default run. A value just written may not be there
    // yet, which is why the tests poll this through PumpUntil.
    std::string Stored(const char* name) { return Client().GetDefaultRun()->GetParameterString(name); }

    // Stores parameters of the default run as another console would, and waits for them.
    void StoreRaw(const std::vector<std::pair<std::string, std::string>>& values) {
        // Changes are made on the copy from RunGetModify, and Synchronize comes after the last of
        // them.
        CModifyRun* copy = Client().RunGetModify(Client().GetDefaultRun());
        for (const auto& [name, value] : values)
            copy->SetParameterString(name, value);
        Client().Synchronize();
        PumpUntil(
            [&] {
                for (const auto& [name, value] : values)
                    if (Stored(name.c_str()) != value)
                        return false;
                return true;
            },
            "the stored values did not come back");
    }

    // Dialogs and launchers get a pointer to it, so it lives in the fixture and outlasts those
    // created inside a test.
    CQRVInterface m_look;
};

TEST_F(AccountServerTest, TheDialogShowsAPlainPasswordAndStoresItProtected) {
    {
        CUploadSettingsDialog dialog;
        dialog.Initialize(&Client(), &m_look);
        dialog.show();
        EXPECT_EQ(dialog.GetUserEdit()->text(), "") << "no account yet";
        EXPECT_EQ(dialog.GetPasswordEdit()->text(), "");
        dialog.GetOkButton()->click();
        // Even an empty password is stored in its protected form, so this parameter shows that OK
        // has stored something, while the user name alone would look the same as before.
        PumpUntil([&] { return CVexolaAccount::IsProtected(Stored(CVexolaAccount::kPasswordParameter)); },
                  "the empty account was not stored");
        EXPECT_EQ(Stored(CVexolaAccount::kUserParameter), "");
    }
    StoreRaw({{CVexolaAccount::kUserParameter, "club"}, {CVexolaAccount::kPasswordParameter, "legacy pass"}});
    {
        CUploadSettingsDialog dialog;
        dialog.Initialize(&Client(), &m_look);
        dialog.show();
        EXPECT_EQ(dialog.GetUserEdit()->text(), "club");
        EXPECT_EQ(dialog.GetPasswordEdit()->text(), "legacy pass");
        EXPECT_EQ(dialog.GetPasswordEdit()->echoMode(), QLineEdit::Password);
        // Cancel after editing stores nothing.
        dialog.GetUserEdit()->setText("someone else");
        dialog.GetCancelButton()->click();
    }
    // An unrelated parameter written after the cancel. Once it is back, a store made by the
    // cancelled dialog would have had its time to show, so the two checks below mean something.
    StoreRaw({{"VexolaMark", "1"}});
    EXPECT_EQ(Stored(CVexolaAccount::kUserParameter), "club");
    EXPECT_EQ(Stored(CVexolaAccount::kPasswordParameter), "legacy pass");
    {
        CUploadSettingsDialog dialog;
        dialog.Initialize(&Client(), &m_look);
        dialog.show();
        // OK without any edit is enough to replace a plain password by its protected form.
        dialog.GetOkButton()->click();
    }
    PumpUntil([&] { return CVexolaAccount::IsProtected(Stored(CVexolaAccount::kPasswordParameter)); },
              "the plain password was not stored again protected");
    EXPECT_EQ(Stored(CVexolaAccount::kPasswordParameter).find("legacy"), std::string::npos);
    const std::optional<CVexolaAccount> account =
        CVexolaAccount::Read(Client(), CVexolaAccount::BuiltInKey());
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->user, "club");
    EXPECT_EQ(account->password, "legacy pass");
}

TEST_F(AccountServerTest, TheAccountEntryOpensTheDialogWithTheLinkToRegister) {
    CVexolaAccount account;
    account.user = "club";
    account.password = "s3cret";
    ASSERT_TRUE(account.Write(Client(), CVexolaAccount::BuiltInKey()));
    PumpUntil([&] { return Stored(CVexolaAccount::kUserParameter) == "club"; },
              "the account did not come back");

    CDialogFactory factory;
    RegisterUploadDialogs(factory);
    consoletest::ScriptedPrompter prompter;
    CLauncher launcher(nullptr, &factory, &prompter);
    launcher.Initialize(SConsoleServices{.client = &Client(), .look = &m_look});
    bool seen = false;
    // Queued before the dialog opens, because EditUploadSettings returns only when the modal
    // dialog has closed. The function runs inside that dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CUploadSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "the Account entry opened no account dialog";
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Vexola Account Settings");
        EXPECT_EQ(dialog->GetUserEdit()->text(), "club");
        EXPECT_EQ(dialog->GetPasswordEdit()->text(), "s3cret");
        EXPECT_TRUE(dialog->GetNewUserLink()->text().startsWith("Not Registered yet?"));
        const auto* badge = dialog->findChild<CQRVStatic*>(QString::number(CUploadSettingsDialog::kIdLogo));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->GetPictureWidth(), 56);
        std::vector<std::string> opened;
        // Takes the place of the real opener, so the click records the address and starts no
        // browser.
        dialog->SetOpener([&](const std::string& address) {
            opened.push_back(address);
            return true;
        });
        dialog->GetNewUserLink()->Clicked();
        EXPECT_EQ(opened, std::vector<std::string>{CVexolaService::kDefaultRegister});
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        consoletest::ExpectNothingClipped(*dialog);
        consoletest::SaveShot(*dialog, "upload_account_settings.png");
        // Closing the dialog ends its modal loop and lets EditUploadSettings return.
        dialog->GetCancelButton()->click();
    });
    uploadlaunch::EditUploadSettings(launcher);
    // If the function never ran, none of its checks did either, and the test would pass without
    // having looked at anything.
    EXPECT_TRUE(seen);
}

}  // namespace account_test
