#pragma once
// A node of a screen's row list, linked (previous, next), with the figures the ordered insert
// ranks laid-up ship rows by. The caller owns the nodes and keeps the list pointer (its first
// node, none while empty).

#include <cstdint>

namespace NGFxGUI {

struct ListNode {
    ListNode* previous = nullptr;
    ListNode* next = nullptr;
    // What insertOrdered stores and ranks by: the caller's town value and the key byte that
    // indexes the key table, then the ship type and cargo capacity the caller fills in.
    std::int32_t townValue = -1;
    std::uint8_t keyByte = 0;
    std::uint8_t shipType = 0;
    std::uint16_t cargoCapacity = 0;

    // Links the node in as the list's new first node.
    static void pushFront(ListNode& node, ListNode*& list);
    // Swaps the node with its successor; nothing for the last node. The list pointer stays.
    static void moveDown(ListNode& node);
    // Links a laid-up ship node in at its place: by decreasing key table value of the key byte,
    // then by decreasing ship type and cargo capacity, before the nodes that rank equal with it.
    static void insertOrdered(ListNode& node, ListNode*& list, std::int32_t townValue, std::uint8_t keyByte,
                              const std::uint32_t* keyTable);
    // Joins the node's neighbours to each other and clears its links.
    static void unlink(ListNode& node);
};

} // namespace NGFxGUI
