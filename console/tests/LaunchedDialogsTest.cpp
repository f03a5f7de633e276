// Every dialog and wizard frame that the console's launchers, the shell's commands and the
// championship manager open by name is registered by the console at start by the
// areas. A name missing here would open nothing when the operator clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/areas/ConsoleAreas.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleApp.h"
#include "console/tests/ConsoleTestSupport.h"

namespace launcheddialogs_test {

TEST(LaunchedDialogs, TheConsoleRegistersEveryNameItOpens) {
    consoletest::TestApplication();
    CDialogFactory factory;
    RegisterConsoleAreas(factory);

    std::vector<std::string> names;
    for (int index = 0; index < static_cast<int>(ELaunchedDialog::kCount); ++index)
        names.emplace_back(LaunchedDialogName(static_cast<ELaunchedDialog>(index)));
    for (const char* name : ChampionshipDialogName::kAll)
        names.emplace_back(name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(factory.IsRegistered(name));
        EXPECT_NE(factory.Create(name), nullptr);
    }
}

}  // namespace launcheddialogs_test
