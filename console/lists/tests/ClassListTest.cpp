// The class list over a client fed by a result manager message by message: what it counts, how
// bursts of changes fold into one rebuild on its timers (driven here by hand), how the choice
// follows class names and reaches the database window once per change, and its delete.
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "console/lists/ClassListCtrl.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "console/lists/tests/ListsTestSupport.h"
#include "controls/QRVInterface.h"
#include "datamodel/Event.h"

namespace class_list_test {

// Timers that run only when the test moves time on.
class ManualTimers : public CListTimers {
public:
    // Starting an id that already runs replaces it and its due time: started at 0 for 100 ms and
    // again at 40, it fires at 140 and not at 100. The rebuild test rests on this.
    void Start(unsigned id, int milliseconds, std::function<void()> fire) override {
        m_timers[id] = {m_now + milliseconds, std::move(fire)};
    }
    void Kill(unsigned id) override { m_timers.erase(id); }
    // Fires everything due up to the new time, earliest first, and searches again after each one,
    // because a callback may start or kill timers. A timer started by a callback still fires in
    // this call if it falls due in time.
    void Advance(int milliseconds) {
        const int until = m_now + milliseconds;
        for (;;) {
            auto due = m_timers.end();
            // The strict comparison lets the lower id win when two timers are due together, so the
            // order is the same in every run.
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second.first <= until &&
                    (due == m_timers.end() || it->second.first < due->second.first))
                    due = it;
            if (due == m_timers.end())
                break;
            // Time stops at the due moment, so a timer started inside the callback counts from
            // there and not from the end of the step.
            m_now = due->second.first;
            // Moved out and erased before the call: the callback may start the same id again, and
            // erasing afterwards would remove that new timer.
            std::function<void()> fire = std::move(due->second.second);
            m_timers.erase(due);
            fire();
        }
        m_now = until;
    }

private:
    int m_now = 0;
    std::map<unsigned, std::pair<int, std::function<void()>>> m_timers;
};

// Records each choice the list reports, in order, so a test can see both what was told and how
// often. It offers no database list.
class Owner : public CClassListOwner {
public:
    void OnClassesSelected(const std::vector<std::string>& names) override { told.push_back(names); }
    CDatabaseCompetitorListCtrl* GetDatabaseList() override { return nullptr; }
    std::vector<std::vector<std::string>> told;
};

using liststest::CompetitorFields;

class ClassListTest : public liststest::FedClientTest {
protected:
    // Castell has no class and the two Seniors are visible. Competitors 4 and 5 are placeholders
    // that keep Junior and Rookie in the list with a count of 0. Dahl and Eklund are hidden
    // afterwards, by messages, since SendHidden copies competitors the client must already have.
    void SetUp() override {
        FedClientTest::SetUp();
        liststest::DataSetFields fields;
        fields.database = {
            CompetitorFields{1, "CAR-1", "Ahlberg", "Senior"},
            CompetitorFields{2, "CAR-2", "Brenner", "Senior"},
            CompetitorFields{3, "CAR-3", "Castell", ""},
            CompetitorFields{4, "", "ClassCompetitor", "Junior"},
            CompetitorFields{5, "", "ClassCompetitor", "Rookie"},
            CompetitorFields{6, "CAR-6", "Dahl", "Rookie"},
            CompetitorFields{7, "CAR-7", "Eklund", "Veteran"},
        };
        Connect(fields);
        // Dahl and Eklund are hidden.
        for (DWORD id : {6u, 7u})
            SendHidden(id);
        look.Initialize();
        ListPicture::MakeClassPictures(pictures);
        list.Initialize(&client, &look, &owner, nullptr, &pictures, &timers);
        list.SetPrompter(&prompter);
        list.resize(220, 200);
    }
    // Sends the server's change message for one competitor: the database id, a count of 1, then
    // the record with its flags set to 1. The id must exist, as the found competitor is
    // dereferenced. Sending the same id again changes no value but still reaches the list as a
    // change.
    void SendHidden(DWORD id) {
        CModifyCompetitor competitor;
        competitor = *client.CompetitorFind(kDatabase, id);
        competitor.SetFlags(1);
        Bytes body = Le32(kDatabase);
        const Bytes count = Le32(1);
        body.insert(body.end(), count.begin(), count.end());
        const Bytes record = clienttest::Written([&](CKXBuffer& b) { competitor.CompetitorToMessage(b); });
        body.insert(body.end(), record.begin(), record.end());
        FromServer(DataMessage::kCompetitorsModify, body);
    }
    // Clears first and then adds row by row, so the selection passes through partial states; the
    // list's timer must fold them into one choice.
    void Select(const std::vector<int>& items) {
        list.clearSelection();
        for (int item : items)
            list.selectionModel()->select(list.model()->index(item, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // One "name=count" pair for each row in list order, so a single comparison checks names,
    // counts and sorting.
    std::string Shown() {
        std::string text;
        for (int item = 0; item < list.model()->rowCount(); ++item)
            text += (text.empty() ? "" : " ") + list.model()->index(item, 0).data().toString().toStdString() +
                    "=" + list.model()->index(item, 1).data().toString().toStdString();
        return text;
    }

    static constexpr DWORD kDatabase = 0x80000000;
    // The list is a member: the application comes first.
    bool m_application = (consoletest::TestApplication(), true);
    CQRVInterface look;
    CQRVImageList pictures;
    ManualTimers timers;
    Owner owner;
    consoletest::ScriptedPrompter prompter;
    // Declared last and so destroyed first, while the look, pictures, timers, owner and prompter
    // lent to it still exist.
    CClassListCtrl list;
};

// Veteran gets no row, since its one competitor is hidden and it has no placeholder; Rookie has a
// hidden competitor too but stays through its placeholder. Rows appear only when the rebuild timer
// has fired, and disconnecting empties the list.
TEST_F(ClassListTest, ClassesCountTheirRealVisibleCompetitors) {
    EXPECT_EQ(CClassList::Count(*client.EventFind(kDatabase)),
              (std::vector<CClassEntry>{{"", 1}, {"Junior", 0}, {"Rookie", 0}, {"Senior", 2}}));
    EXPECT_EQ(list.model()->rowCount(), 0) << "nothing before the connection";
    list.ConnectClasses();
    timers.Advance(CClassListCtrl::kRebuildDelay);
    EXPECT_EQ(Shown(), "No Class=1 Junior=0 Rookie=0 Senior=2");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    consoletest::SaveShot(list, "class-list.png");
    list.DisconnectClasses();
    EXPECT_EQ(list.model()->rowCount(), 0);
}

TEST_F(ClassListTest, TenChangesWithinATenthOfASecondRebuildOnce) {
    list.ConnectClasses();
    timers.Advance(CClassListCtrl::kRebuildDelay);
    ASSERT_EQ(list.GetRebuilds(), 1);
    for (int change = 0; change < 10; ++change) {
        // Competitors 1 and 2 take turns, 10 ms apart, so the ten changes span 100 ms and each one
        // pushes the rebuild back.
        SendHidden(change % 2 == 0 ? 1 : 2);
        timers.Advance(10);
    }
    EXPECT_EQ(list.GetRebuilds(), 1) << "the timer starts again with every change";
    timers.Advance(CClassListCtrl::kRebuildDelay);
    EXPECT_EQ(list.GetRebuilds(), 2);
    EXPECT_EQ(Shown(), "No Class=1 Junior=0 Rookie=0") << "both seniors are hidden now";
    // A long wait shows that no second rebuild was left waiting.
    timers.Advance(1000);
    EXPECT_EQ(list.GetRebuilds(), 2);
}

// The rows start as No Class 0, Junior 1, Rookie 2, Senior 3. The fourth selection picks the same
// three rows in reverse, so nothing new is told.
TEST_F(ClassListTest, TheChoiceFollowsClassNamesAndIsToldOncePerChange) {
    list.ConnectClasses();
    timers.Advance(CClassListCtrl::kRebuildDelay);
    Select({3});
    timers.Advance(CClassListCtrl::kClickChoiceDelay);
    Select({1, 3});
    timers.Advance(CClassListCtrl::kClickChoiceDelay);
    Select({1, 2, 3});
    timers.Advance(CClassListCtrl::kClickChoiceDelay);
    Select({3, 2, 1});
    timers.Advance(CClassListCtrl::kClickChoiceDelay);
    EXPECT_EQ(owner.told, (std::vector<std::vector<std::string>>{
                              {"Senior"}, {"Junior", "Senior"}, {"Junior", "Rookie", "Senior"}}))
        << "the same set again tells nothing";

    // Junior's placeholder goes: Senior moves up a place and stays chosen, Rookie too.
    Bytes removal = Le32(kDatabase);
    // The removal body is the database id, a count of 1 and competitor 4.
    for (const Bytes& part : {Le32(1), Le32(4)})
        removal.insert(removal.end(), part.begin(), part.end());
    FromServer(DataMessage::kCompetitorsRemove, removal);
    timers.Advance(CClassListCtrl::kRebuildDelay);
    EXPECT_EQ(Shown(), "No Class=1 Rookie=0 Senior=2");
    // Rookie is now row 1 and Senior row 2: keeping the old row numbers 1 to 3 would not give
    // these names, so the choice must be restored by name.
    EXPECT_EQ(list.GetSelectedNames(), (std::vector<std::string>{"Rookie", "Senior"}));
    // The change came from a rebuild and not from a click, so it is told after its own delay.
    timers.Advance(CClassListCtrl::kChangeChoiceDelay);
    EXPECT_EQ(owner.told.back(), (std::vector<std::string>{"Rookie", "Senior"}));
}

// Rookie shows a count of 0, yet deleting it must remove two competitors: placeholder 5 and the
// hidden Dahl, 6.
TEST_F(ClassListTest, DeletingAClassRemovesEveryDatabaseCompetitorOfIt) {
    list.ConnectClasses();
    timers.Advance(CClassListCtrl::kRebuildDelay);
    Select({2});
    std::vector<std::string> menu;
    for (const CTreeMenuEntry& entry : list.GetContextMenu())
        menu.push_back(entry.text + (entry.grayed ? "(g)" : "") + (entry.isDefault ? "(d)" : ""));
    EXPECT_EQ(menu,
              (std::vector<std::string>{"Add a New Class", "&Modify Rookie\t(Enter)(d)", "Delete Rookie"}));
    // The answers are used in order: No for the first delete, Yes for the second.
    prompter.yes = {false, true};
    list.OnCommand(CClassListCtrl::kDeleteClass);
    EXPECT_TRUE(TakeCompetitorEdits().empty()) << "No deletes nothing";
    list.OnCommand(CClassListCtrl::kDeleteClass);
    EXPECT_EQ(Describe(TakeCompetitorEdits()), "remove 5 remove 6")
        << "the hidden one and the placeholder too";
    EXPECT_EQ(prompter.asked.back(),
              "Delete Classes|Do you want to delete the selected classes? Every competitor of these "
              "classes is removed from the competitor database.");
    EXPECT_TRUE(list.GetSelectedNames().empty());
}

}  // namespace class_list_test
