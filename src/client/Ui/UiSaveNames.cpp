// The two readers of what the user's save folder holds: a save's description, split into the
// texts the load-and-save screen shows, and a network save's number in its file name. Both read
// within the text's bounds whatever it holds.
#include "client/Ui/UiProxyGame.h"

#include <algorithm>
#include <limits>

namespace Client {

namespace {

Core::WideString slice(std::u16string_view text, std::size_t from, std::size_t to)
{
    from = std::min(from, text.size());
    to = std::clamp(to, from, text.size());
    return Core::WideString(text.substr(from, to - from));
}

constexpr std::size_t kNone = std::u16string_view::npos;

} // namespace

void UiProxyGame::splitDescription(std::u16string_view d, UiSaveEntry& entry)
{
    const std::size_t n = d.size();
    const std::size_t h = d.find(u'#');
    const std::size_t a = d.find(u'&', h == kNone ? 0 : h);
    std::size_t h2 = kNone;
    const auto takePortrait = [&] {
        const char16_t letter = a + 1 < n ? d[a + 1] : u'\0';
        entry.portrait = letter < u'A' ? 0 : static_cast<std::uint8_t>(letter - u'A');
    };
    if (h != kNone && h > 0) {
        entry.dateText = slice(d, 0, h);
        if (a != kNone) {
            entry.playTimeText = slice(d, h + 1, a);
            takePortrait();
            h2 = d.find(u'#', a);
        } else {
            h2 = d.find(u'#', h + 1);
            entry.playTimeText = slice(d, h + 1, h2 == kNone ? n : h2);
        }
    } else if (a != kNone && a > 0) {
        // No date before a '#': the portrait and the mode are still read. Without any '#' the
        // text before the '&' stands as the date.
        if (h == kNone) {
            entry.dateText = slice(d, 0, a);
        }
        takePortrait();
        h2 = d.find(u'#', a);
    } else if (a == kNone) {
        entry.dateText = Core::WideString(d);
    }
    if (h2 != kNone && h2 > 0) {
        entry.modeText = slice(d, h2 + 1, n);
    }
}

std::optional<std::uint32_t> UiProxyGame::networkSaveNumber(std::string_view fileName)
{
    constexpr std::size_t kMinLength = 5;
    constexpr std::size_t kKindLetter = 2;
    if (fileName.size() < kMinLength || fileName[kKindLetter] != 'n') {
        return std::nullopt;
    }
    // Below the largest value, so that one more still is a number.
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max() - 1;
    std::uint64_t number = 0;
    for (std::size_t i = kKindLetter + 1; i < fileName.size() && fileName[i] >= '0' && fileName[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>(fileName[i] - '0');
        if (number > kLimit) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(number);
}

} // namespace Client
