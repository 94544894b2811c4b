/*
 * Edits an intrusive doubly linked list by rewiring the nodes' own pointers, without allocating.
 * Ordered insertion detaches the node, stores its new figures, then walks from the first node to
 * the first one that does not rank ahead of it.
 */
#include "services/gui/ListNode.h"

namespace NGFxGUI {

namespace {

ListNode* firstOf(ListNode* node)
{
    while (node != nullptr && node->previous != nullptr) {
        node = node->previous;
    }
    return node;
}

// The node c stands before n in a laid-up ship list.
bool ranksBefore(const ListNode& c, const ListNode& n, const std::uint32_t* keyTable)
{
    if (keyTable[c.keyByte] > keyTable[n.keyByte]) {
        return true;
    }
    // Ship type and capacity are compared only between nodes with the same key byte. Full equality
    // yields false, which puts a new node ahead of its equals.
    if (c.keyByte != n.keyByte) {
        return false;
    }
    if (c.shipType != n.shipType) {
        return c.shipType > n.shipType;
    }
    return c.cargoCapacity > n.cargoCapacity;
}

void linkBefore(ListNode& node, ListNode& successor)
{
    node.next = &successor;
    node.previous = successor.previous;
    if (successor.previous != nullptr) {
        successor.previous->next = &node;
    }
    successor.previous = &node;
}

} // namespace

void ListNode::unlink(ListNode& node)
{
    if (node.previous != nullptr) {
        node.previous->next = node.next;
    }
    if (node.next != nullptr) {
        node.next->previous = node.previous;
    }
    node.previous = nullptr;
    node.next = nullptr;
}

void ListNode::pushFront(ListNode& node, ListNode*& list)
{
    if (list == nullptr) {
        list = &node;
        return;
    }
    // Without this return the node would be linked before itself, forming a loop.
    if (list == &node) {
        return;
    }
    unlink(node);
    linkBefore(node, *list);
    list = &node;
}

// With A, B, C, D, moving B down gives A, C, B, D. If the node was first, the caller's list
// pointer still points at it, now in second place.
void ListNode::moveDown(ListNode& node)
{
    ListNode* successor = node.next;
    if (successor == nullptr) {
        return;
    }
    ListNode* before = node.previous;
    ListNode* after = successor->next;
    if (before != nullptr) {
        before->next = successor;
    }
    successor->previous = before;
    successor->next = &node;
    node.previous = successor;
    node.next = after;
    if (after != nullptr) {
        after->previous = &node;
    }
}

void ListNode::insertOrdered(ListNode& node, ListNode*& list, std::int32_t townValue, std::uint8_t keyByte,
                             const std::uint32_t* keyTable)
{
    // The list pointer must leave the node before unlinking clears its links, or the remaining
    // nodes would be lost; a lone node leaves it null.
    if (list == &node) {
        list = node.next != nullptr ? node.next : node.previous;
    }
    unlink(node);
    // The town value is only stored; ranking does not read it.
    node.townValue = townValue;
    node.keyByte = keyByte;
    if (list == nullptr) {
        list = &node;
        return;
    }
    list = firstOf(list);
    ListNode* current = list;
    for (;;) {
        if (!ranksBefore(*current, node, keyTable)) {
            linkBefore(node, *current);
            break;
        }
        if (current->next == nullptr) {
            current->next = &node;
            node.previous = current;
            break;
        }
        current = current->next;
    }
    // If the node went in ahead of the old first node, the list pointer is now one step behind, so
    // it is moved back.
    list = firstOf(list);
}

} // namespace NGFxGUI
