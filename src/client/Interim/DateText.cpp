/*
 * Logs the world time it is asked for and hands back an empty text.
 */
#include "client/Interim/DateText.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void dateText(std::uint32_t worldTime, Core::WideString& text)
{
    Interim::logCall("dateText(" + std::to_string(worldTime) + ")");
    text = Core::WideString();
}

} // namespace Client
