/*
 * Checks a list that holds pointers it does not own and carries one cursor for walking in both
 * directions. GetHead and GetTail place the cursor, and GetNext and GetPrev move it, either from
 * where it stands or from an element passed in, which is looked up first. The tests fix what
 * happens at both ends, for an unknown element, on removal in mid-walk and on copying. The fixture
 * starts each test with a, b, c and d in that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/PointerList.h"

namespace pointer_list_test {

struct Item {
    std::string name;
};

class PointerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Item* item : {&a, &b, &c, &d})
            list.Add(item);
    }

    // Names of a forward walk that passes the current element to GetNext.
    std::string WalkWithCurrent() {
        std::string names;
        // Each step looks the element up again, so this walk needs every element to be in the list
        // once and to stay there.
        for (Item* item = list.GetHead(); item != nullptr; item = list.GetNext(item))
            names += item->name;
        return names;
    }

    // Declared before the list, so the elements are destroyed after the list that points to them.
    Item a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Item stranger{"x"};
    CPointerList<Item> list;
};

TEST_F(PointerListTest, WalksForwardWithTheCursorOrWithTheCurrentElement) {
    EXPECT_EQ(WalkWithCurrent(), "abcd");

    std::string names;
    for (Item* item = list.GetHead(); item != nullptr; item = list.GetNext())
        names += item->name;
    EXPECT_EQ(names, "abcd");

    // At the end the cursor stays at the end.
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetNext(nullptr), nullptr);
}

TEST_F(PointerListTest, GetNextWithAnElementPutsTheCursorOnIt) {
    EXPECT_EQ(list.GetHead(), &a);
    // The cursor jumps from a past b: the element passed in counts, not the old position.
    EXPECT_EQ(list.GetNext(&c), &d);
    EXPECT_EQ(list.GetNext(&a), &b);
    EXPECT_EQ(list.GetNext(), &c);
    EXPECT_EQ(list.GetNext(&d), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
}

TEST_F(PointerListTest, AnElementNotInTheListSendsTheCursorToTheEnd) {
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetNext(&stranger), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
    // Stepping back from the end gives the last element.
    EXPECT_EQ(list.GetPrev(), &d);

    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetPrev(&stranger), nullptr);
    EXPECT_EQ(list.GetPrev(), &d);
}

TEST_F(PointerListTest, WalksBackwardAndStopsAtTheFirstElement) {
    std::string names;
    for (Item* item = list.GetTail(); item != nullptr; item = list.GetPrev(item))
        names += item->name;
    EXPECT_EQ(names, "dcba");
    // The cursor stays on the first element.
    EXPECT_EQ(list.GetPrev(), nullptr);
    // The backward walk ended on a, not in front of it, so the next element is b.
    EXPECT_EQ(list.GetNext(), &b);
    EXPECT_EQ(list.GetPrev(&c), &b);
    EXPECT_EQ(list.GetPrev(), &a);
}

TEST(PointerList, EmptyListGivesNullEverywhere) {
    CPointerList<Item> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetPrev(), nullptr);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_FALSE(list.Remove(nullptr));
}

TEST_F(PointerListTest, RemovingTheCurrentElementDuringAWalkMissesNothing) {
    std::string names;
    // Steps without an argument, because a removed item could no longer be looked up and would
    // send the cursor to the end.
    for (Item* item = list.GetHead(); item != nullptr; item = list.GetNext()) {
        names += item->name;
        // The elements behind a removed one move up by one place, so the cursor has to give way
        // too. Otherwise removing a would put b in its place and the next step would skip to c.
        if (item == &b || item == &a)
            list.Remove(item);
    }
    EXPECT_EQ(names, "abcd");
    EXPECT_EQ(WalkWithCurrent(), "cd");
}

TEST_F(PointerListTest, RemoveTakesTheFirstOccurrenceAndLaterElementsMoveUp) {
    // The list is now a b c d b. Removing b takes the one at index 1, which leaves a c d b and the
    // other b at index 3.
    list.Add(&b);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.Find(&b), 1);
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_EQ(WalkWithCurrent(), "acdb");
    EXPECT_EQ(list.GetAt(1), &c);
    EXPECT_EQ(list.Find(&b), 3);
    EXPECT_EQ(list.Find(&stranger), -1);
    EXPECT_FALSE(list.Remove(&stranger));
    EXPECT_EQ(list.GetAt(4), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    // The elements were never the list's: they are all still usable.
    EXPECT_EQ(a.name + b.name + c.name + d.name, "abcd");
}

TEST_F(PointerListTest, CopyHoldsTheSamePointersAndCursor) {
    list.GetHead();
    list.GetNext();  // cursor on b
    CPointerList<Item> copy(list);
    // Both lists step from b to c; the copy's step does not move the original's cursor.
    EXPECT_EQ(copy.GetNext(), &c);
    EXPECT_EQ(list.GetNext(), &c);
    copy.Remove(&a);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(copy.GetCount(), 3);
}

TEST(PointerList, DestroyingTheListLeavesOwnedElementsToTheirOwner) {
    std::vector<std::unique_ptr<Item>> owner;
    {
        CPointerList<Item> list;
        for (int i = 0; i < 100; ++i) {
            // The vector may move its unique_ptrs as it grows, but the items stay where they are,
            // so the pointers in the list remain valid.
            owner.push_back(std::make_unique<Item>(Item{std::to_string(i)}));
            list.Add(owner.back().get());
        }
        EXPECT_EQ(list.GetTail()->name, "99");
    }
    // Had the list deleted them, the sanitizer would report the owner's second delete.
    EXPECT_EQ(owner[42]->name, "42");
}

}  // namespace pointer_list_test
