// The screen helpers come with the screen-helpers issue of the GUI framework. Until then the
// row lists append every inserted node at the end, so a list keeps the order of the calls, and
// moveDown leaves the list as it is; the text helpers give what their callers can show and log
// each call in the one log of calls into services still to come.
#include "render/Interim/CallLog.h"
#include "services/gui/ListNode.h"
#include "services/gui/ScreenHelpers.h"

#include <string>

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


// Stands for the tooltip's entry lines under the title: the title alone, the entries logged.
Core::WideString buildIconTooltipText(std::span<const std::int32_t> entries, const Core::WideString& title)
{
    std::string call = "buildIconTooltipText(";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        call += (i == 0 ? "" : ", ") + std::to_string(entries[i]);
    }
    Render::Interim::logCall(call + ")");
    return title;
}

} // namespace NGFxGUI
