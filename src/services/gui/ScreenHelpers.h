#pragma once
// Free operations the screens share; they keep no state. The standard dialog frame of a movie
// (background height, button bars, the close button), the panel in place of an empty list and
// the scroll masks, text shadow presets, the order display of fleet rows, the statistics chart
// and the minimap drawn through movie functions, small texts, and conversions of view
// coordinates, time stamps and locale names. Every clip access does nothing on an element
// without a movie, so all of it is harmless before a movie is loaded.

#include "core/WideString.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace NGFxGUI {

class CGFxPlayer;
class GuiButton;
class GuiElement;
class GuiFocusElement;
class GuiScreen;
class GuiTextField;
class GuiTextFieldUtility;

// The tooltip data id of a dialog's close button.
inline constexpr std::int32_t kCloseButtonTooltip = 67;

// The standard frame "dialog.bg" under the screen's clip.
void setDialogBackgroundHeight(double height, GuiScreen* screen);
void layoutDialogBackground(bool showInfoButton, double height, GuiScreen* screen, GuiFocusElement* closeButton);
// Bar types 1..3 show the upper bar alone, 4..6 both; 0 neither; the type counts modulo 3 for
// how many of the upper bar's buttons stay.
void layoutDialogButtonBars(GuiScreen* screen, std::int32_t type, bool showInfoButton, bool illustrated,
                            GuiFocusElement* closeButton);
// The close button's tooltip: data id 67 and the field text's tooltip while the pointer is on it.
void attachCloseButtonTooltip(GuiFocusElement* closeButton, GuiScreen* screen);

// Shows or hides "dialog.empty" (or an element's "_parent.empty") with the text; y 0 puts the
// text's lower edge at 670.
void showEmptyListText(GuiTextField* field, GuiScreen* screen, bool show, double y, const Core::WideString& text);
void showEmptyListTextInParent(GuiTextField* field, GuiElement* element, bool show, double y,
                               const Core::WideString& text);
// Sizes the panel's mask for a lower edge at bottom; hides the panel when under 30 remain.
void updateScrollMask(double bottom, GuiElement* element, std::string_view panel);

// Presets 1..4; any other clears the shadow.
void applyTextShadowPreset(GuiTextField* field, std::uint32_t preset);
// The label of a page or tab button: white with shadow preset 2 while its page shows, black
// without a shadow otherwise. A button without a label is left as it is.
void lightTabLabel(GuiButton* button, bool lit);
// The order display of a fleet or cart-train row by its status; townIndex -1 for none. The name
// may be changed in place. Statuses above 11 leave the field and icon as they are.
void setRouteOrderIcon(GuiTextFieldUtility* field, std::uint32_t orderType, Core::WideString& name,
                       const Core::WideString& otherName, bool hasValue, double value, std::int32_t townIndex);

// A row of the tavern's list of pirates: four leading values, three texts and whether the
// pirate is active.
struct PirateRow {
    std::int32_t id = 0;
    std::int32_t date = 0;
    std::int32_t link = 0;
    std::int32_t bounty = 0;
    Core::WideString name;
    Core::WideString seaArea;
    Core::WideString hideoutArea;
    bool active = false;
};
// Clears the row before it is filled again.
void resetPirateRow(PirateRow& row);

Core::WideString formatInteger(std::int32_t value);
// "ID_GUI_TEXT_COLOR" with the colour in lower-case hexadecimal and the text.
Core::WideString formatColoredText(std::uint32_t colour, const Core::WideString& text);
Core::WideString formatPing(std::int32_t milliseconds);
// The icon tooltip of building entries under a title; no entry gives the title.
Core::WideString buildIconTooltipText(std::span<const std::int32_t> entries, const Core::WideString& title);
// The mouse tooltips of the town-info icons, shown after one frame: the rare good of the
// element's tooltip id, and the town icon text of its tooltip data id.
void showRareGoodTooltip(const GuiFocusElement* element);
void showTownIconTooltip(const GuiFocusElement* element);

// The chart grid and one polyline per series; the series colours are fixed, from the 13th
// series on grey. Nothing is drawn for a maximum not above the minimum or no months.
void drawStatisticGraph(GuiScreen* screen, const char* path, std::int32_t months, std::int32_t pointsPerMonth,
                        std::int32_t minimum, std::int32_t maximum, const std::vector<std::vector<std::int32_t>>& series);

// A point of the view: x and z are used.
struct MinimapPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct MinimapShip {
    std::vector<MinimapPoint> points;
    std::int32_t count = 0;
    std::uint32_t colour = 0; // low 24 bits the colour, high byte the opacity 0..255
    std::uint8_t size = 0;
};

inline constexpr const char* kMinimapShipsPath = "_level0.hud.board_r.minimap_ships";

void drawMinimapFrame(GuiScreen* screen, const char* path, std::span<const MinimapPoint> outline);
void drawMinimapShips(GuiScreen* hud, std::span<const MinimapShip> ships);

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
// View coordinates -1..1 (y up) to pixels of the player's logical display (display size over
// its scale); the stage's size without a player.
ScreenPoint viewToScreen(float x, float y, const CGFxPlayer* player);

struct LocalPoint {
    float x = 0.0f;
    float y = 0.0f;
};
// The point less the element's global position; none without an element or its movie.
std::optional<LocalPoint> globalToLocal(const GuiElement* element, LocalPoint point);

struct LocalTime {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};
// A file time stamp (seconds since 1999-12-31 23:00:00 UTC, as the file tree keeps them) in
// the machine's local time.
LocalTime timeStampToLocalTime(std::int32_t timeStamp);

// "deDE" gives "de", "enUS" and "enGB" "en", anything else " ".
const char* languageCode(const char* locale);

} // namespace NGFxGUI
