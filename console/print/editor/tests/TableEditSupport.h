// What the tests of tables edited in place share: view columns and result rows as the result
// manager sends them, the editor window over a client those rows are fed to, a table column
// with its texts, and a row of a column selection dialog ticked with the pointer.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>

#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/editor/EditListCtrl.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/editor/tests/TemplateTestSupport.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/layout/tests/PrintTestSupport.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/tests/QtTestSupport.h"
#include "datamodel/tests/FakeModule.h"

namespace tableedittest {

inline CVGColumn Column(const std::string& key, const std::string& caption, int width,
                        BYTE alignment = kAlignLeft) {
    return CVGColumn(kColumnText, caption, key, width, alignment);
}

// The view columns position, number, name and laps (right-aligned, as wide as given).
inline std::vector<CVGColumn> ResultColumns(int lapsWidth) {
    return {Column("lgHeader_Pos", "Pos", 40), Column("lgHeader_No", "No.", 50),
            Column("lgHeader_Name", "Name", 120), Column("lgHeader_Laps", "Laps", lapsWidth, kAlignRight)};
}

// A result row of those columns.
inline viewfeed::Row Result(DWORD id, const std::string& name, int laps) {
    return {id,
            {viewfeed::Text(std::to_string(id)), viewfeed::Text(std::to_string(10 + id)),
             viewfeed::Text(name), viewfeed::Text(std::to_string(laps))}};
}

inline std::unique_ptr<CTableColumn> TableColumn(const std::string& key, const std::string& caption,
                                                 int width, const SLogFont& cellFont,
                                                 const SLogFont& headerFont) {
    auto column = std::make_unique<CTableColumn>();
    column->key = key;
    column->viewTitle = caption;
    column->headerText = caption;
    column->width = width;
    column->cellFont = cellFont;
    column->headerFont = headerFont;
    return column;
}

// Ticks (or clears) the dialog row with that text as the operator does, with a click.
inline void ClickRow(QListWidget& rows, const std::string& text) {
    const auto found = rows.findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_EQ(1, found.size()) << text;
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(found.front()).center());
}

// The column selection dialog over the column editor `list`, as the editor's menu opens it, with
// the row of that text ticked with a click and OK pressed; a picture of it is kept under `shot`
// (with TARVEX_SHOTS set) before OK.
inline void TickInColumnDialog(CEditListCtrl& list, CRMComm& client, CQRVInterface& look,
                               const std::string& row, const char* shot = nullptr) {
    CColumnSelectionDlg dialog;
    dialog.Initialize(&client, &look);
    dialog.SetListCtrl(&list, list.GetView());
    dialog.show();
    ClickRow(*dialog.List(), row);
    if (shot != nullptr)
        printtest::SaveShot(dialog.grab().toImage(), shot);
    dialog.OnOK();
}

// The editor window in edit mode over an empty document, its client fed by the test, the program
// profile in a folder of its own with the column editor's hint switched off.
class FedEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        look.Initialize();
        profile.WriteProfileInt(CInfoDialog::kSection, CInfoDialog::kKey, 0);
        CProfile::SetProgramProfile(&profile);
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        window.GetWorkspace()->NewDocument();
        window.SetEditMode(true);
    }
    void TearDown() override { CProfile::SetProgramProfile(nullptr); }

    QApplication& application = controlstest::TestApplication();
    printtest::SProgramPackage package;
    QTemporaryDir folder;
    CProfile profile{folder.filePath("console.ini").toStdString()};
    CQRVInterface look;
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    templatetest::CTestPrinters printers;
    CMainWnd window{&client, &look, nullptr, &printers};
};

}  // namespace tableedittest
