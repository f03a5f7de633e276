// The championship area's tests on a real timing server with two consoles: the first console's
// client is the one the test drives, the second console's championship list shows what reached
// another console through the server. The package gives the windows their English texts.
//
// Threads: the test's thread, the console kernel's user-interface thread.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/tests/RMServerTestSupport.h"
#include "common/Package.h"
#include "common/TarvexPackage.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/model/Championship.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/ServerDataBuilder.h"
#include "controls/QRVInterface.h"

namespace championshiptest {

using First = clienttest::ClientModule;
using Second = clienttest::SecondClientModule;

// The championship of `list` named `name`; nullptr when it holds none.
inline CChampionship* Find(CChampionshipList& list, const std::string& name) {
    return consoletest::FindByName(name, list.GetHead(), [&list] { return list.GetNext(); });
}

class TwoConsoleServerTest : public clienttest::RMServerTest {
protected:
    // The server and both consoles, once both have the complete data set.
    void Start() {
        consoletest::TestApplication();
        ASSERT_NO_FATAL_FAILURE(StartWithTwoClients(servertest::kQuietDecoders));
        m_look.Initialize();
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_second.Initialize(&Second::Slot()->Client());
    }
    void TearDown() override {
        CPackage::SetProgramPackage(nullptr);
        m_second.Initialize(nullptr);
        clienttest::RMServerTest::TearDown();
    }

    CQRVInterface m_look;
    CTarvexPackage m_package;
    CChampionshipList m_second;
};

}  // namespace championshiptest
