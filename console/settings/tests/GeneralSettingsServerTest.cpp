// End to end: the general settings dialog of one console changes the console-wide defaults on a
// real timing server, and a second console reads them from its own mirror. This process's console
// kernel hosts two console modules, each with its own result-manager client (two clients of the
// result manager, as two consoles are); the dialog works on the first one's client. The test
// thread is the user-interface thread while it pumps; nothing sleeps.
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "client/RMComm.h"
#include "client/tests/RMServerTestSupport.h"
#include "console/settings/GeneralSettingsDlg.h"
#include "console/settings/GeneralSettingsPages.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseField.h"
#include "datamodel/Run.h"

namespace general_settings_server_test {

using namespace DefaultRunSettings;
using First = clienttest::RMClientModule<0x31>;
using Second = clienttest::RMClientModule<0x33>;

class GeneralSettingsServerTest : public clienttest::RMServerTest {
protected:
    void SetUp() override {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(servertest::kQuietDecoders));
        m_look.Initialize();
    }

    CQRVInterface m_look;
};

TEST_F(GeneralSettingsServerTest, ASecondConsoleReadsTheDefaultsTheFirstConsoleSet) {
    CRMComm& first = First::Slot()->Client();
    CRMComm& second = Second::Slot()->Client();
    // A new server has its default run and its competitor fields, and none of the defaults yet.
    ASSERT_NE(first.GetDefaultRun(), nullptr);
    ASSERT_NE(second.GetDefaultRun(), nullptr);
    ASSERT_GE(second.FieldGetCount(kCompetitorFieldList), kFieldCount);
    EXPECT_EQ(second.GetDefaultRun()->GetParameterString(kEnableOval), "");

    CGeneralSettingsDialog dialog;
    dialog.Initialize(&first, &m_look, nullptr);
    dialog.show();
    dialog.GetGeneralPage()->GetEdit(0)->setText("Nation");
    dialog.GetStartingGridPage()->GetDescend()->click();
    dialog.GetStartingGridPage()->GetOddRows()->setCurrentIndex(2);
    dialog.GetOvalDefaultsPage()->GetOval()->click();
    dialog.GetDriverIDPage()->GetEnable()->click();
    dialog.GetOKButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    PumpUntil(
        [&] {
            const CRun* run = second.GetDefaultRun();
            const CBaseField* field = second.FieldGetHead(kCompetitorFieldList, 0);
            return run != nullptr && run->GetParameterString(kDriverID) == "1" && field != nullptr &&
                   field->GetName() == "Nation";
        },
        "the second console did not see the new defaults");
    const CRun* run = second.GetDefaultRun();
    EXPECT_EQ(run->GetParameterString(kAscending), "0");
    EXPECT_EQ(run->GetParameterString(kPoleLeft), "1");
    EXPECT_EQ(run->GetParameterString(kOddRows), "3");
    EXPECT_EQ(run->GetParameterString(kEvenRows), "2");
    EXPECT_EQ(run->GetParameterString(kEnableOval), "1");
    EXPECT_EQ(run->GetParameterString(kLineupMethod), "1");
    // The scheme an absent "Lineup Scheme" shows.
    EXPECT_EQ(run->GetParameterString(kLineupScheme), "1");
    EXPECT_EQ(run->GetParameterString(kClassifiedText), kNotClassified);
    // The first console's own mirror changed with the same broadcast.
    PumpUntil([&] { return first.GetDefaultRun()->GetParameterString(kDriverID) == "1"; },
              "the first console's mirror did not change");

    // A dialog opened on the second console shows them.
    CGeneralSettingsDialog again;
    again.Initialize(&second, &m_look, nullptr);
    again.show();
    EXPECT_EQ(again.GetGeneralPage()->GetEdit(0)->text(), QStringLiteral("Nation"));
    EXPECT_TRUE(again.GetStartingGridPage()->GetDescend()->GetCheck());
    EXPECT_EQ(again.GetStartingGridPage()->GetOddRows()->currentIndex(), 2);
    EXPECT_TRUE(again.GetOvalDefaultsPage()->GetOval()->isChecked());
    EXPECT_TRUE(again.GetDriverIDPage()->GetEnable()->isChecked());
    again.GetCancelButton()->click();
}

}  // namespace general_settings_server_test
