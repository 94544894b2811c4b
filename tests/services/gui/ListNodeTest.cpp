/*
 * Checks a doubly linked list whose links are part of the rows themselves, while the rows' memory
 * stays in the tests' own arrays and vectors. The list is nothing but a pointer to its first node:
 * pushing and ordered insertion update that pointer, whereas moving a node down gets only the node
 * and leaves the pointer to the caller. After the operations a helper walks the list forward,
 * collects the ids and compares the back links, so one comparison covers both directions. Ordered
 * insertion is checked by a table of cases and then with a node that is already linked.
 */
#include "services/gui/ListNode.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using NGFxGUI::ListNode;

// The links sit in the base class, so order() can cast a node back to its row. That holds only as
// long as the lists here contain nothing but rows.
struct Row : ListNode {
    int id = 0;
};

// The ids from the first node on, checking every back link on the way.
std::vector<int> order(const ListNode* list)
{
    std::vector<int> ids;
    // Starts at null, so a walk that does not begin at the real first node fails on its first back
    // link.
    const ListNode* previous = nullptr;
    for (const ListNode* node = list; node != nullptr; node = node->next) {
        EXPECT_EQ(node->previous, previous) << "back link of row " << static_cast<const Row*>(node)->id;
        ids.push_back(static_cast<const Row*>(node)->id);
        previous = node;
    }
    return ids;
}

TEST(ListNode, PushFrontPutsEachNewNodeFirstAndMovesANodeAlreadyInTheList)
{
    std::array<Row, 3> rows{};
    ListNode* list = nullptr;
    for (int i = 0; i < 3; ++i) {
        rows[i].id = i + 1;
        ListNode::pushFront(rows[i], list);
    }
    EXPECT_EQ(order(list), (std::vector<int>{3, 2, 1}));
    ListNode::pushFront(rows[0], list);
    EXPECT_EQ(order(list), (std::vector<int>{1, 3, 2})) << "the last row is unlinked, then put first";
    // Linking the first node in front of itself would make a loop, and order() would not come to
    // an end.
    ListNode::pushFront(rows[0], list);
    EXPECT_EQ(order(list), (std::vector<int>{1, 3, 2})) << "the first row stays first";
}

TEST(ListNode, MoveDownSwapsWithTheSuccessorAndLeavesTheLastAlone)
{
    std::array<Row, 3> rows{};
    ListNode* list = nullptr;
    // Counting down makes row 1 the last one pushed, so the list reads 1, 2, 3.
    for (int i = 2; i >= 0; --i) {
        rows[i].id = i + 1;
        ListNode::pushFront(rows[i], list);
    }
    ASSERT_EQ(order(list), (std::vector<int>{1, 2, 3}));
    ListNode::moveDown(rows[2]);
    EXPECT_EQ(order(list), (std::vector<int>{1, 2, 3})) << "the last row has nothing below it";
    ListNode::moveDown(rows[1]);
    EXPECT_EQ(order(list), (std::vector<int>{1, 3, 2}));
    ListNode::moveDown(rows[0]);
    EXPECT_EQ(list, &rows[0]) << "the list pointer is the caller's to bring back";
    // Row 3 is the first node now, while the list pointer still names row 1 in the middle. The
    // walk has to start from the new first node.
    EXPECT_EQ(order(&rows[2]), (std::vector<int>{3, 1, 2}));
}

struct Ship {
    int id;
    std::uint8_t key;
    std::uint8_t type;
    std::uint16_t capacity;
};

TEST(ListNode, InsertOrderedRanksByKeyValueThenTypeThenCapacityNewRowsBeforeEqualOnes)
{
    // Key bytes 0..3 index the values 5, 3, 4, 5: bytes 0 and 3 share a value.
    const std::uint32_t keys[] = {5, 3, 4, 5};
    struct Case {
        const char* what;
        std::vector<Ship> existing; // inserted in this order first
        Ship added;
        std::vector<int> expected;
    };
    // Higher key values come first: bytes 0, 2 and 1 stand for 5, 4 and 3, so byte 2 lands between
    // the other two. Type and capacity count only between rows of the same key byte: byte 3 goes
    // before byte 0 of equal value in spite of its smaller type. Type outranks capacity, so type 3
    // with 90 stays behind type 4 with 10.
    const std::vector<Case> cases = {
        {"a middle key value goes between", {{1, 0, 1, 10}, {2, 1, 1, 10}}, {3, 2, 1, 10}, {1, 3, 2}},
        {"equal in key byte, type and capacity: before the first", {{1, 0, 1, 10}, {2, 1, 1, 10}}, {3, 0, 1, 10},
         {3, 1, 2}},
        {"another key byte of the same value: before it", {{1, 0, 4, 90}}, {2, 3, 1, 10}, {2, 1}},
        {"same key byte, smaller type: after", {{1, 0, 4, 10}}, {2, 0, 3, 90}, {1, 2}},
        {"same key byte and type, smaller capacity: after", {{1, 0, 4, 20}}, {2, 0, 4, 10}, {1, 2}},
        {"the lowest value goes to the end", {{1, 0, 1, 10}, {2, 2, 1, 10}}, {3, 1, 9, 99}, {1, 2, 3}},
        {"into an empty list", {}, {1, 1, 1, 1}, {1}},
    };
    for (const Case& c : cases) {
        // Sized once for all rows, because the list links them by address and a growing vector
        // would move them.
        std::vector<Row> rows(c.existing.size() + 1);
        ListNode* list = nullptr;
        auto insert = [&](Row& row, const Ship& ship) {
            // Type and capacity are not arguments of the insertion, so they must be in the row
            // before the call ranks it.
            row.id = ship.id;
            row.shipType = ship.type;
            row.cargoCapacity = ship.capacity;
            ListNode::insertOrdered(row, list, 100 + ship.id, ship.key, keys);
            EXPECT_EQ(row.townValue, 100 + ship.id);
            EXPECT_EQ(row.keyByte, ship.key);
        };
        for (std::size_t i = 0; i < c.existing.size(); ++i) {
            insert(rows[i], c.existing[i]);
        }
        insert(rows.back(), c.added);
        EXPECT_EQ(order(list), c.expected) << c.what;
    }
}

TEST(ListNode, InsertOrderedTakesANodeOutOfItsOldPlaceAndFindsTheFirstFromAMovedPointer)
{
    const std::uint32_t keys[] = {1, 2, 3};
    std::array<Row, 3> rows{};
    ListNode* list = nullptr;
    for (std::uint8_t i = 0; i < 3; ++i) {
        rows[i].id = i + 1;
        // The key values rise from 1 to 3, so each new row goes to the front.
        ListNode::insertOrdered(rows[i], list, 0, i, keys);
    }
    ASSERT_EQ(order(list), (std::vector<int>{3, 2, 1}));
    list = &rows[0]; // a pointer left at the last row
    // Row 3 is the first node at this moment. Taking it out makes row 2 the first, and the list
    // pointer, which stood at row 1, must end up there.
    ListNode::insertOrdered(rows[2], list, 0, 0, keys);
    EXPECT_EQ(order(list), (std::vector<int>{2, 3, 1})) << "row 3, now of the lowest value, goes before its equal";
}

} // namespace
