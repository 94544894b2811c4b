#pragma once
// A line of the network chat as the overlay shows it: the row of the recent-lines list, and the
// formatting every chat text goes through. Speaker names and lines come from peers: they are cut
// (names to 20, lines to 120 characters) and their HTML specials escaped before they meet a
// template, and the template's placeholders are filled in one pass, so a name "%2" stays "%2".

#include "core/WideString.h"
#include "services/gui/Elements/GuiList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace NGFxGUI {

inline constexpr std::size_t kMaxPeerNameChars = 20;
inline constexpr std::size_t kMaxPeerLineChars = 120;

// The template ("%1" the speaker, "%2" the line) filled with the peer's name and line, both cut
// and escaped.
Core::WideString chatEntryText(std::u16string_view pattern, std::u16string_view name, std::u16string_view line);

// A row of the recent-lines list: id = the speaker's slot, its text written as HTML into the
// row's text child in the row colour.
class ChatListItem : public GuiListItem {
public:
    static constexpr std::uint32_t kColour = 0xFFFFFF;

    ChatListItem(std::int32_t slot, const char16_t* text);

    void fillRow(GuiListElement* row, bool force) override;
};

} // namespace NGFxGUI
