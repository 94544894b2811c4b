/*
 * Gives the sea-battle windows their emblems and an opponent name fit for HTML text. The functions
 * keep no state: they read the arguments and the state manager's local player, and showSideEmblem
 * changes the screen it is given. It picks the frame label through townEmblemLabel, while the
 * player's own emblem goes by frame number instead.
 */
#include "screens/seabattle/GuiSeabattleShared.h"

#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "services/gui/Dialogs/GuiGenericDialog.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/GuiTooltipp.h"

#include <iterator>
#include <string>

namespace NGFxGUI {

namespace {

// The position is the town number, so the order must not change. A lost comma would merge two
// names and shift the rest, which the size check below catches.
constexpr const char* kTownEmblems[] = {
    "edinborough", "scarborough", "boston",   "london",     "bruegge",   "haarlem",     "groningen",
    "koeln",       "bremen",      "hamburg",  "luebeck",    "rostock",   "ripen",       "flensburg",
    "aalborg",     "naevsted",    "bergen",   "stavanger",  "oslo",      "stockholm",   "goeteborg",
    "malmoe",      "alhus",       "visby",    "stettin",    "danzig",    "thorn",       "koenigsberg",
    "riga",        "reval",       "helsinki", "novgorod",   "nimwegen",  "minden",      "berlin",
    "erfurt",      "posen",       "warschau", "breslau",    "kaunas"};
static_assert(std::size(kTownEmblems) == 40);

// The pirate emblem's description among the tooltip texts.
constexpr std::int32_t kPirateEmblemTooltip = 61;

} // namespace

const char* townEmblemLabel(std::int32_t town)
{
    return town >= 0 && town < static_cast<std::int32_t>(std::size(kTownEmblems)) ? kTownEmblems[town] : nullptr;
}

std::int32_t playerEmblemFrame(const Client::StateMgr* states)
{
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    // Frame 1 is also the frame of town 0; town 39 gets frame 40.
    if (player == nullptr || !player->homeTown) {
        return 1;
    }
    return static_cast<std::int32_t>(player->homeTown->index) + 1;
}

void showSideEmblem(GuiScreen& screen, const char* emblem, std::int32_t kind, std::uint8_t number)
{
    // Frames are set by a path relative to the screen, but the tooltip needs the full path with
    // the screen's own in front.
    const std::string relative(emblem);
    const std::string icon = relative + ".icon";
    const std::string absolute = std::string(screen.getPath()) + "." + relative;
    if (kind == kPirateEmblem) {
        screen.gotoAndStopChild(icon.c_str(), "pirat");
        screen.createTooltipElement(absolute.c_str(), &screen, kPirateEmblemTooltip, GuiTooltipp::kFieldText, 0,
                                    ControlParts::freshElementId());
        return;
    }
    // A number of 40 or more leaves the icon's frame as it is; the tooltip is still made.
    if (const char* label = townEmblemLabel(number)) {
        screen.gotoAndStopChild(icon.c_str(), label);
    }
    screen.createTooltipElement(absolute.c_str(), &screen, number, GuiTooltipp::kTownName, 0,
                                ControlParts::freshElementId());
}

Core::WideString htmlSafeName(const Core::WideString& name)
{
    std::u16string_view text = name.view();
    // Cutting comes before escaping so that no escape sequence is split; the result may therefore
    // exceed 20 characters.
    if (text.size() > static_cast<std::size_t>(kMaxPeerNameLength)) {
        text = text.substr(0, static_cast<std::size_t>(kMaxPeerNameLength));
    }
    return Core::WideString(escapeHtml(text));
}

} // namespace NGFxGUI
