/*
 * Builds chat texts out of a template and peer strings, and writes a list row's text and colour
 * into its text child.
 */
#include "screens/hud/ChatListItem.h"

#include "core/TextPlaceholders.h"
#include "services/gui/Dialogs/DialogHost.h"
#include "services/gui/Elements/GuiTextField.h"

namespace NGFxGUI {

Core::WideString chatEntryText(std::u16string_view pattern, std::u16string_view name, std::u16string_view line)
{
    Core::WideString text(pattern);
    Core::textReplaceArgs(text, {escapePeerText(name, kMaxPeerNameChars), escapePeerText(line, kMaxPeerLineChars)});
    return text;
}

ChatListItem::ChatListItem(std::int32_t slot, const char16_t* text)
    : GuiListItem(slot, static_cast<std::int32_t>(kColour), text, static_cast<std::int32_t>(GuiTextField::kAlignLeft))
{
}

void ChatListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    if (row->ensureTextChild()) {
        // Set as HTML, so markup characters in the text take effect: peer strings have to be
        // escaped beforehand, as chatEntryText does.
        row->textChild()->setHtmlText(text);
        row->textChild()->setTextColor(static_cast<std::uint32_t>(colour));
    }
}

} // namespace NGFxGUI
