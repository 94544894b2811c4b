// Names and chat lines of peers as the overlay shows them: the bytes become UTF-16 text (two
// bytes a unit), the first byte says where the name ends and the line begins. The escaped name
// and line hold no markup of their own, keep within their caps, read back as the start of what
// was sent, and the chat template is filled in one pass.
#include "screens/hud/ChatListItem.h"
#include "services/gui/Dialogs/DialogHost.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

// The escaped text read back; fails on markup the escaper should have replaced.
std::u16string unescaped(std::u16string_view text)
{
    static constexpr std::u16string_view kEntities[][2] = {
        {u"&amp;", u"&"}, {u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&quot;", u"\""}, {u"&#39;", u"'"}};
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c == u'<' || c == u'>' || c == u'"' || c == u'\'') {
            fail();
        }
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& entity : kEntities) {
            if (text.substr(i, entity[0].size()) == entity[0]) {
                out += entity[1];
                i += entity[0].size();
                known = true;
                break;
            }
        }
        if (!known) {
            fail();
        }
    }
    return out;
}

void checkCut(std::u16string_view sent, std::size_t cap, std::u16string_view escaped)
{
    const std::u16string back = unescaped(escaped);
    if (back.size() > cap || sent.substr(0, back.size()) != back) {
        fail();
    }
    // Only a surrogate pair at the cap may shorten the cut by one.
    const std::size_t expected = sent.size() < cap ? sent.size() : cap;
    if (back.size() != expected && back.size() + 1 != expected) {
        fail();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::u16string text;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        // A zero ends an argument of the substitution; the peers' texts never hold one.
        text += unit == 0 ? u'?' : unit;
    }
    const std::size_t split = text.empty() ? 0 : data[0] % (text.size() + 1);
    const std::u16string_view name = std::u16string_view(text).substr(0, split);
    const std::u16string_view line = std::u16string_view(text).substr(split);

    const std::u16string shownName = NGFxGUI::escapePeerText(name, NGFxGUI::kMaxPeerNameChars);
    const std::u16string shownLine = NGFxGUI::escapePeerText(line, NGFxGUI::kMaxPeerLineChars);
    checkCut(name, NGFxGUI::kMaxPeerNameChars, shownName);
    checkCut(line, NGFxGUI::kMaxPeerLineChars, shownLine);

    // One pass: the filled template is the escaped name, the separator and the escaped line,
    // whatever placeholders they hold.
    const Core::WideString entry = NGFxGUI::chatEntryText(u"<b>%1:</b> %2", name, line);
    if (entry.view() != u"<b>" + shownName + u":</b> " + shownLine) {
        fail();
    }
    return 0;
}
