// Text typed by the player and names from peers arrive as UTF-8 and are converted to UTF-16.
#include "core/WideString.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Core::WideString wide;
    wide.assignUtf8(text.c_str());
    const std::string back = wide.toUtf8Buffer();
    Core::WideString again;
    again.assignUtf8(back.c_str());
    if (!(again == wide)) {
        __builtin_trap();
    }
    return 0;
}
