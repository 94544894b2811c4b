// The screens' text helpers come with the screen-helpers issue of the GUI framework; until then
// these bodies give what their callers can show and log each call in the one log of calls into
// services still to come.
#include "render/Interim/CallLog.h"
#include "services/gui/ScreenHelpers.h"

#include <string>

namespace NGFxGUI {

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
