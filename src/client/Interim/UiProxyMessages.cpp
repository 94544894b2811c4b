#include "client/Interim/UiProxyMessages.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

// Stands for the message window and its sound; the text is not logged.
void UiProxyMessages::playSignal(std::uint32_t kind, std::uint32_t value, std::int32_t a, std::int32_t b,
                                 std::u16string_view)
{
    Interim::logCall("UiProxyMessages::playSignal(" + std::to_string(kind) + ", " + std::to_string(value) + ", " +
                     std::to_string(a) + ", " + std::to_string(b) + ")");
}

// Stands for the notice list and its signal to the GUI.
void UiProxyMessages::addNotice(std::int32_t a, std::int32_t b, std::int32_t c)
{
    Interim::logCall("UiProxyMessages::addNotice(" + std::to_string(a) + ", " + std::to_string(b) + ", " +
                     std::to_string(c) + ")");
}

} // namespace Client
