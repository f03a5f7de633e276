// The grid editor's two small dialogs and its note and data combos offscreen, on a client fed by
// the test as its result manager: the invert count kept in the profile, the layout dialog's
// defaults and what its OK and Cancel write to the default run, and the editor's combos filled
// from every run's notes and the competitor field list.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include "common/TarvexPackage.h"
#include "console/merges/StartingGridDialogs.h"
#include "console/merges/model/tests/MergesTestSupport.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"

namespace gridwindows_test {

using namespace mergestest;
using datatest::kGroupID;
using datatest::kRunID;
// SentDefaults picks out changes to this run by its ID, so a change sent for any other run is not
// taken for a write of the defaults.
constexpr DWORD kDefaultRun = 0x40000001;

// Each test gets a new fixture, and with it an empty folder for the profile, so a count stored by
// one test cannot show up in another.
class StartingGridWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt needs its application object before any widget is made.
        consoletest::TestApplication();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_profile = std::make_unique<CProfile>((m_folder.Path() / "Tarvex.ini").string());
        CProfile::SetProgramProfile(m_profile.get());
        m_look.Initialize();
    }
    void TearDown() override {
        // The members are destroyed only after TearDown, so the program-wide pointers are cleared
        // while the profile and the package still exist.
        CProfile::SetProgramProfile(nullptr);
        CPackage::SetProgramPackage(nullptr);
    }
    // The default run's parameters as the last synchronisation sent them.
    std::unique_ptr<CModifyRun> SentDefaults() {
        std::unique_ptr<CModifyRun> found;
        // Later matches replace earlier ones. Taking the list also empties it, which lets the
        // Cancel check see only what was sent after the OK check.
        for (const Sent& sent : fed.TakeSent())
            if (sent.code == DataMessage::kRunModify)
                if (auto run = ReadRun(sent); run->GetID() == kDefaultRun)
                    found = std::move(run);
        return found;
    }
    template <class Dialog>
    static void Open(Dialog& dialog) {
        dialog.show();
        // A fatal assertion needs a function that returns void. It ends Open alone; the calling
        // test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    CTarvexPackage m_package;
    TempFolder m_folder;
    std::unique_ptr<CProfile> m_profile;
    CQRVInterface m_look;
    FedClient fed;
};

TEST_F(StartingGridWindowsTest, TheInvertDialogKeepsTheLastCountAndAnEmptyEditInvertsNothing) {
    fed.Connect();
    struct Case {
        const char* typed;
        const char* shown;
        int count;
    };
    // Each opening shows what the one before stored.
    const std::vector<Case> cases = {{"4", "6", 4}, {"", "4", 0}, {"12", "", 12}};
    for (const Case& c : cases) {
        // A new dialog for each pass, so the shown count has to come from the stored one. The
        // first shows 6 with nothing stored and leaves 4; the second shows 4 and is emptied, which
        // counts as 0; the third then shows an empty edit, not "0".
        CInvertDialog dialog(nullptr);
        dialog.Initialize(&m_look, &fed.client);
        Open(dialog);
        EXPECT_EQ(c.shown, dialog.GetEdit()->text().toStdString()) << c.typed;
        dialog.GetEdit()->setText(c.typed);
        // QLineEdit::setText does not consult a validator, so a simulated key press is needed to
        // see that a letter is refused.
        QTest::keyClick(dialog.GetEdit(), Qt::Key_A);
        EXPECT_EQ(c.typed, dialog.GetEdit()->text().toStdString()) << "digits only";
        dialog.OnOK();
        EXPECT_EQ(c.count, dialog.GetCount()) << c.typed;
    }
}

TEST_F(StartingGridWindowsTest, TheLayoutDialogShowsTheDefaultsAndWritesOnlyOnOK) {
    DataSetFields fields;
    fields.defaults = {{"EvenRows", "9"}};  // a count no entry shows
    fed.Connect(fields);
    {
        CStartingGridLayoutDialog dialog(nullptr);
        dialog.Initialize(&fed.client, &m_look);
        Open(dialog);
        EXPECT_TRUE(dialog.GetAscending()->GetCheck());
        EXPECT_FALSE(dialog.GetDescending()->GetCheck());
        EXPECT_TRUE(dialog.GetPoleLeft()->GetCheck());
        EXPECT_EQ(1, dialog.GetOddRows()->currentIndex());
        // -1 is Qt's index for no current entry. OK must still write the stored 9 and not a number
        // worked out from this index.
        EXPECT_EQ(-1, dialog.GetEvenRows()->currentIndex());
        EXPECT_EQ(0, dialog.GetNumbering()->currentIndex());
        EXPECT_EQ(6, dialog.GetOddRows()->count());
        dialog.GetDescending()->click();
        dialog.GetPoleRight()->click();
        EXPECT_FALSE(dialog.GetAscending()->GetCheck());
        EXPECT_FALSE(dialog.GetPoleLeft()->GetCheck());
        dialog.GetNumbering()->setCurrentIndex(1);
        dialog.OnOK();
    }
    std::unique_ptr<CModifyRun> sent = SentDefaults();
    // Fatal, because the checks below read through the pointer.
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(0, sent->GetParameterValue("Ascending"));
    EXPECT_EQ(0, sent->GetParameterValue("PoleLeft"));
    EXPECT_EQ(9, sent->GetParameterValue("EvenRows")) << "written back unchanged";
    EXPECT_EQ(2, sent->GetParameterValue("OddRows"));
    EXPECT_EQ(1, sent->GetParameterValue("AlphaNumeric"));

    CStartingGridLayoutDialog cancelled(nullptr);
    cancelled.Initialize(&fed.client, &m_look);
    Open(cancelled);
    // Something is changed before the dialog is rejected, so an empty result shows that Cancel
    // wrote nothing, not that there was nothing to write.
    cancelled.GetDescending()->click();
    cancelled.done(QDialog::Rejected);
    EXPECT_EQ(nullptr, SentDefaults());
}

TEST_F(StartingGridWindowsTest, TheEditorOffersEveryRunsNotesOnceAndTheStoredData) {
    DataSetFields fields;
    fields.competitorFields = {{"Team", 0}, {"Sponsor", 0}, {"lgHeader_Starting_Grid_Comment", 0}};
    fed.Connect(fields);
    // Adds a run as the server would. Empty data leaves the parameter out altogether, the case
    // that expects -1 below. The name comes from the low byte of the ID: 0x40000011 gives "Heat
    // 17".
    auto run = [&](DWORD id, const std::string& header, const std::string& footer, const std::string& data) {
        std::vector<std::pair<std::string, std::string>> parameters = {{"StartingGridHeader", header},
                                                                       {"StartingGridFooter", footer}};
        if (!data.empty())
            parameters.push_back({"StartingGridData", data});
        fed.FromServer(DataMessage::kRunAdd,
                       RunBytes(id, kGroupID, "Heat " + std::to_string(id & 0xFF), 0, parameters));
    };
    run(0x40000011, "B note", "Good luck", "1");
    run(0x40000012, "A note", "Good luck", "");
    run(0x40000013, "", "", "1000");
    struct Case {
        DWORD run;
        std::string header;
        int data;
    };
    for (const Case& c :
         std::vector<Case>{{0x40000011, "B note", 1}, {0x40000012, "A note", -1}, {0x40000013, "", 1000}}) {
        CStartingGridDialog editor(nullptr);
        editor.Initialize(&fed.client, &m_look, nullptr);
        editor.SetRunID(c.run);
        Open(editor);
        // Three runs give two entries: the empty header is not offered. "A note" stands first
        // although its run came second, so the order is not that of arrival.
        EXPECT_EQ(2, editor.GetHeaderCombo()->count());
        EXPECT_EQ("A note", editor.GetHeaderCombo()->itemText(0).toStdString());
        EXPECT_EQ(1, editor.GetFooterCombo()->count()) << "one entry for two runs";
        EXPECT_EQ(c.header, editor.GetHeaderCombo()->currentText().toStdString());
        // None, the fields but the last, the class.
        ASSERT_EQ(4, editor.GetAddDataCombo()->count());
        EXPECT_EQ("Sponsor", editor.GetAddDataCombo()->itemText(2).toStdString());
        // Compares the value attached to the entry, not its position: 1000 is expected from a
        // combo of four entries.
        EXPECT_EQ(c.data, editor.GetAddDataCombo()->currentData().toInt()) << c.run;
        editor.OnCancel();
    }
}

}  // namespace gridwindows_test
