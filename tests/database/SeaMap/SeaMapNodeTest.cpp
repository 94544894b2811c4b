// The sea map's proximity lists as the nodes see them: linking, unlinking and keeping the
// order by cellX (not increasing along next links).
#include "database/SeaMap/SeaMapGrid.h"
#include "database/SeaMap/SeaMapNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Database::SeaMapCell;
using Database::SeaMapGrid;
using Database::SeaMapNode;

// The cellX of every node from head along next links.
std::vector<std::uint16_t> order(const SeaMapNode& head)
{
    std::vector<std::uint16_t> cells;
    for (const SeaMapNode* node = &head; node != nullptr; node = node->next()) {
        cells.push_back(node->cell().x);
        if (node->next() != nullptr) {
            // Checks the back link too, so a list that reads right forwards but is broken
            // backwards fails. EXPECT is used because ASSERT needs a function that returns void.
            EXPECT_EQ(node->next()->prev(), node) << "links disagree";
        }
    }
    return cells;
}

class SeaMapNodeTest : public ::testing::Test {
protected:
    // A list of nodes at the given cells, linked in that order.
    void build(const std::vector<std::uint16_t>& cells)
    {
        for (const std::uint16_t x : cells) {
            nodes.push_back(std::make_unique<SeaMapNode>());
            nodes.back()->setPosition(x, 0, SeaMapCell{x, 0});
        }
        // Runs from the last but one node to the first, since a node is linked before one that is
        // already in place. The cells must not be empty, as size() - 1 is unsigned.
        for (std::size_t i = nodes.size() - 1; i-- > 0;) {
            nodes[i]->linkBefore(*nodes[i + 1], kList);
            // linkBefore gave the node its neighbour's position, so its own is set again: of 30,
            // 20, 10 the middle one stands at 10 for a moment.
            nodes[i]->setPosition(cells[i], 0, SeaMapCell{cells[i], 0});
        }
    }

    static constexpr std::int16_t kList = 3;
    std::vector<std::unique_ptr<SeaMapNode>> nodes;
};

TEST_F(SeaMapNodeTest, MoveNodeLinksBeforeTheAnchorAndSorts)
{
    build({30, 20, 10});
    SeaMapNode moving;
    // Linked before 10, the node then moves up past 20 and stops behind 30. The anchor need not be
    // near the final place: below, 5 is linked at the head and ends last, 40 is linked at the tail
    // and ends first.
    SeaMapGrid::moveNode(SeaMapCell{25, 7}, *nodes[2], moving, kList, 0.5f);
    EXPECT_EQ(order(*nodes[0]), (std::vector<std::uint16_t>{30, 25, 20, 10}));
    EXPECT_EQ(moving.listId(), kList);
    EXPECT_EQ(moving.x(), 25.0f);
    EXPECT_EQ(moving.y(), 7.0f);
    EXPECT_EQ(moving.heading(), 0.5f);

    // Moved again further down the list, and past its start.
    SeaMapGrid::moveNode(SeaMapCell{5, 0}, *nodes[0], moving, kList, 0.0f);
    EXPECT_EQ(order(*nodes[0]), (std::vector<std::uint16_t>{30, 20, 10, 5}));
    SeaMapGrid::moveNode(SeaMapCell{40, 0}, *nodes[2], moving, kList, 0.0f);
    EXPECT_EQ(moving.next(), nodes[0].get());
    EXPECT_EQ(moving.prev(), nullptr);
    EXPECT_EQ(order(moving), (std::vector<std::uint16_t>{40, 30, 20, 10}));
}

TEST_F(SeaMapNodeTest, EqualCellsNeverMoveANode)
{
    build({20, 20, 20});
    // Equal cells are in order already, so the node must stay; a sort that moved on ties would
    // swap it with a neighbour.
    nodes[1]->resort();
    EXPECT_EQ(nodes[0]->next(), nodes[1].get());
    EXPECT_EQ(nodes[1]->next(), nodes[2].get());
}

TEST_F(SeaMapNodeTest, LinkBeforeTakesTheOtherNodesPlaceWithoutSorting)
{
    build({30, 10});
    nodes[1]->setHeading(1.25f);
    SeaMapNode node;
    node.setPosition(99.5f, 1.0f, SeaMapCell{99, 1});
    // Overwrites the node's own position of 99.5 with that of the other node, heading included.
    node.linkBefore(*nodes[1], kList);
    EXPECT_EQ(order(*nodes[0]), (std::vector<std::uint16_t>{30, 10, 10}));
    EXPECT_EQ(node.x(), 10.0f);
    EXPECT_EQ(node.heading(), 1.25f);
}

TEST_F(SeaMapNodeTest, UnlinkJoinsTheNeighboursAndADestroyedNodeLeavesItsList)
{
    build({30, 20, 10});
    SeaMapNode& middle = nodes[1]->unlink();
    EXPECT_EQ(&middle, nodes[1].get());
    EXPECT_EQ(middle.listId(), SeaMapNode::kNotLinked);
    EXPECT_EQ(middle.next(), nullptr);
    EXPECT_EQ(middle.prev(), nullptr);
    EXPECT_EQ(order(*nodes[0]), (std::vector<std::uint16_t>{30, 10}));

    {
        // The node dies at the end of this block while still linked; its destructor has to join 30
        // and 10, or they would point at a dead object.
        SeaMapNode passing;
        SeaMapGrid::moveNode(SeaMapCell{15, 0}, *nodes[2], passing, kList, 0.0f);
        EXPECT_EQ(order(*nodes[0]), (std::vector<std::uint16_t>{30, 15, 10}));
    }
    EXPECT_EQ(order(*nodes[0]), (std::vector<std::uint16_t>{30, 10}));
}

} // namespace
