// Save descriptions and file names come from the user's save folder. Splitting a description
// and reading a network save's number must never end the process or read outside the text: the
// first half of the input is read as a UTF-16 description, the second as a file name.
#include "client/Ui/UiProxyGame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t half = size / 2 & ~std::size_t{1};
    std::u16string description(half / 2, u'\0');
    for (std::size_t i = 0; i < description.size(); ++i) {
        description[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    Client::UiSaveEntry entry;
    Client::UiProxyGame::splitDescription(description, entry);
    // Every text is a piece of the description.
    for (const Core::WideString* text : {&entry.dateText, &entry.playTimeText, &entry.modeText}) {
        if (text->view().size() > description.size()) {
            std::abort();
        }
    }
    const std::string_view name(reinterpret_cast<const char*>(data + half), size - half);
    if (const auto number = Client::UiProxyGame::networkSaveNumber(name)) {
        // One more is still a number.
        if (*number + 1 == 0) {
            std::abort();
        }
    }
    return 0;
}
