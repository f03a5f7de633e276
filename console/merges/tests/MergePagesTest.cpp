// The merge wizard's general page offscreen in the merge frame: the definition shown, the method
// and invert box following a confirmed type, Next waiting for a name and refusing without a
// method, and the choices written back into the definition.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "console/merges/MergeDialog.h"
#include "console/merges/MergeGeneralPage.h"
#include "console/shell/WizardFrames.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVComboBox.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"

namespace mergepages_test {

using MergeGeneralPageTest = consoletest::ProgramTest;

// The merge frame with its general page only, around `info`.
struct SGeneralWizard {
    // The lambda keeps references to this struct and to `info`, so both have to stay in place for
    // as long as the wizard can ask for pages.
    explicit SGeneralWizard(CMergeInfo& info)
        : look(MakeLook()),
          wizard(MergeWizardFrame(false),
                 [this, &info](const CWizardPageInfo& page, CWizardDialog* frame) -> CWizardPageCallback* {
                     // Returning null for the other page classes of the frame leaves the general
                     // page as the single one.
                     if (std::string(page.pageClass) != "CMergeGeneralPage")
                         return nullptr;
                     general = new CMergeGeneralPage(frame);
                     general->Initialize(nullptr, look.get(), &info);
                     return general;
                 }) {
        wizard.Initialize(nullptr, look.get());
    }
    static std::unique_ptr<CQRVInterface> MakeLook() {
        auto made = std::make_unique<CQRVInterface>();
        made->Initialize();
        return made;
    }
    // Declared before the wizard, which is handed a pointer to it, so it is destroyed after the
    // wizard.
    std::unique_ptr<CQRVInterface> look;
    // Stands before the wizard so that its null initializer has run before any page can be made;
    // placed after it, the initializer could wipe a pointer already set.
    CMergeGeneralPage* general = nullptr;
    CTableWizardDialog wizard;
};

// Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
// hand to reach the code that follows a confirmed choice.
void Confirm(CQRVComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

TEST_F(MergeGeneralPageTest, ShowsTheDefinitionAndWritesTheConfirmedChoicesBack) {
    CMergeInfo info;
    info.m_name = "Heats";
    info.m_sortType = CMergeInfo::kSortPoints;
    info.m_descending = 1;
    info.m_calculateType = CMergeInfo::kCalculateMax;  // not offered: no method shown
    SGeneralWizard frame(info);
    frame.wizard.show();
    // The visibility checks below need a shown window, because a widget in a hidden one reports
    // itself as not visible.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame.wizard));
    CMergeGeneralPage& page = *frame.general;
    EXPECT_EQ(frame.wizard.GetTitleControl()->text().toStdString(), "General Settings");
    EXPECT_EQ(page.NameEdit()->text(), QStringLiteral("Heats"));
    EXPECT_EQ(page.TypeCombo()->count(), 4);
    // The type shown comes from two fields together: sorting by points and the descending flag.
    EXPECT_EQ(page.TypeCombo()->currentIndex(), kMergeTypeMostPoints);
    EXPECT_FALSE(page.InvertBox()->isVisible());
    EXPECT_EQ(page.CalculationCombo()->count(), 3);
    EXPECT_EQ(page.CalculationCombo()->currentIndex(), -1);
    // Next depends on the name alone. The missing method is found in OnNext, which returns 0 to
    // stay on the page.
    EXPECT_TRUE(page.IsNextEnabled());
    page.NameEdit()->setText("Heats 1-3");
    EXPECT_EQ(page.OnNext(), 0) << "no method yet";
    // The name is written back even though the page refused to move on.
    EXPECT_EQ(info.m_name, "Heats 1-3");

    // Confirming a type also picks a method for it, so the empty method box now shows the minimum.
    Confirm(page.TypeCombo(), kMergeTypeBestLap);
    EXPECT_EQ(page.CalculationCombo()->currentData().toInt(), CMergeInfo::kCalculateMin);
    EXPECT_TRUE(page.InvertBox()->isVisible());
    EXPECT_TRUE(page.InvertBox()->isChecked());
    consoletest::SaveShot(frame.wizard, "merge-general-page.png");
    consoletest::ExpectNothingClipped(frame.wizard);

    page.NameEdit()->clear();
    EXPECT_FALSE(page.IsNextEnabled());
    // The page answers at once, but the frame's button follows later, hence the wait of up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.wizard.GetNextButton()->isEnabled(); }, 2000));
    page.NameEdit()->setText("Qualifying");
    page.InvertBox()->setChecked(false);
    Confirm(page.TypeCombo(), kMergeTypeLaps);
    page.CalculationCombo()->setCurrentIndex(1);
    // A disabled button ignores clicks, so the click has to wait until the frame has enabled it
    // again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.wizard.GetNextButton()->isEnabled(); }, 2000));
    QTest::mouseClick(frame.wizard.GetNextButton(), Qt::LeftButton);
    EXPECT_EQ(info.m_name, "Qualifying");
    // The laps type is stored as the race sort, and index 1 of the methods as the average.
    EXPECT_EQ(info.m_sortType, CMergeInfo::kSortRace);
    EXPECT_EQ(info.m_descending, 0);
    EXPECT_EQ(info.m_calculateType, CMergeInfo::kCalculateAverage);
}

}  // namespace mergepages_test
