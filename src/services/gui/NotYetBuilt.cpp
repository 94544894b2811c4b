// The screen helpers' row lists come with the screen-helpers issue of the GUI; until then every
// insert appends the node at the end, so a list keeps the order of the calls, and moveDown
// leaves the list as it is.
#include "services/gui/ListNode.h"

namespace NGFxGUI {

namespace {

void append(ListNode& node, ListNode*& list)
{
    node.previous = nullptr;
    node.next = nullptr;
    if (list == nullptr) {
        list = &node;
        return;
    }
    ListNode* last = list;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = &node;
    node.previous = last;
}

} // namespace

// Stands for linking the node in as the first node.
void ListNode::pushFront(ListNode& node, ListNode*& list) { append(node, list); }

// Stands for swapping the node with its successor.
void ListNode::moveDown(ListNode&) {}

// Stands for the ranked insert of a laid-up ship row; keeps the town value and key byte.
void ListNode::insertOrdered(ListNode& node, ListNode*& list, std::int32_t townValue, std::uint8_t keyByte,
                             const std::uint32_t*)
{
    node.townValue = townValue;
    node.keyByte = keyByte;
    append(node, list);
}

} // namespace NGFxGUI
