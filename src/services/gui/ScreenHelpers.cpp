/*
 * Lays out dialog frames, empty-list panels and scroll masks, and fills order displays, charts and
 * minimaps, by setting variables and calling functions of the loaded movie by name. No state is
 * kept here: what a call sets stays in the movie, and several layouts read positions back from it,
 * so their results depend on what the movie holds at that moment. Texts are looked up by text id
 * and their placeholders filled in. Null screens and fields are checked at the entry points, and
 * callMovie drops a call when there is no movie view.
 */
#include "services/gui/ScreenHelpers.h"

#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiFocusElement.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/GuiTooltipp.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace NGFxGUI {

namespace {

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// The text of the id formed by the pattern with one number ("ID_GUI_TTTI_%02d").
Core::WideString textOfNumbered(const char* pattern, std::int32_t number)
{
    char id[64];
    std::snprintf(id, sizeof id, pattern, number);
    return Core::fromTextId(id);
}

// Changes text in place and hands back the same object. A caller that passes a local text and
// returns the result needs a by-value return type, or the reference would outlive the text.
Core::WideString& replaceArgs(Core::WideString& text, std::u16string_view first, std::u16string_view second)
{
    return Core::textReplaceArgs(text, Core::TextArgList{std::u16string(first), std::u16string(second)});
}

// Neither dialog layout below shows a member again, so laying out the same movie with another type
// keeps hidden what the first type hid.
void setHidden(GuiElement& element, const char* member) { element.setVariableBool(member, false); }

// A movie function of the element's movie, by name, with the arguments.
void callMovie(const GuiElement& element, const char* function, std::initializer_list<movie::Value> args)
{
    if (movie::MovieView* view = element.view()) {
        view->invoke(function, std::span<const movie::Value>(args.begin(), args.size()));
    }
}

// With y 0 the place is worked out so that the text ends at 670: a text 120 high goes to 670 - 120
// = 550. Any other y leaves the field where it is and only serves the mask. The mask is that of
// the panel's bg_pic, so too little room hides this picture while the panel's own _visible stays
// true.
void showEmptyPanel(GuiTextField* field, GuiElement& element, bool show, double y, const Core::WideString& text,
                    const std::string& panel)
{
    element.setVariableBool((panel + "._visible").c_str(), show);
    if (!show) {
        return;
    }
    // Text and size are set before textfeld.textHeight is read below, since the height depends on
    // them.
    if (field != nullptr) {
        field->setHtmlText(text.view());
        field->setTextColor(0);
        field->setAlignment(GuiTextField::kAlignCenter);
        field->setApplySize();
        if (field->fitEnabled()) {
            field->autoSize();
        }
    }
    constexpr double kPanelBottom = 670.0;
    if (y == 0.0) {
        if (field != nullptr) {
            y = kPanelBottom - field->getVariableNumber("textfeld.textHeight", 0.0);
            field->setVariableNumber("_y", y);
        } else {
            y = kPanelBottom;
        }
    }
    updateScrollMask(y, &element, panel + ".bg_pic");
}

// A point's x and z are multiplied by these to get movie coordinates, so x = 0.5 lands at 123.35.
constexpr float kMinimapScaleX = 246.7f;
constexpr float kMinimapScaleY = 185.1f;
constexpr std::uint32_t kMinimapFrameColour = 0xFEFBA6;

// A closed outline of minimap lines; one point gives one line to itself.
void drawOutline(const GuiElement& screen, const movie::Value& path, std::span<const MinimapPoint> points,
                 std::uint32_t colour)
{
    // The modulo leads the last point back to the first: three points give 0-1, 1-2 and 2-0. Two
    // points give the same line in both directions, and an empty span gives none.
    for (std::size_t k = 0; k < points.size(); ++k) {
        const MinimapPoint& from = points[k];
        const MinimapPoint& to = points[(k + 1) % points.size()];
        callMovie(screen, "drawMinimapLine",
                  {path, movie::Value(static_cast<double>(kMinimapScaleX * from.x)),
                   movie::Value(static_cast<double>(kMinimapScaleY * from.z)),
                   movie::Value(static_cast<double>(kMinimapScaleX * to.x)),
                   movie::Value(static_cast<double>(kMinimapScaleY * to.z)), movie::Value(static_cast<double>(colour)),
                   movie::Value(static_cast<double>(0.7f)), movie::Value(1.5)});
    }
}

} // namespace

// A height of 600 gives a mask of 596, a middle part of 516 and the bottom part at 576.
// layoutDialogBackground sets the same mask and bottom members with other offsets, so of the two
// the later call wins.
void setDialogBackgroundHeight(double height, GuiScreen* screen)
{
    if (screen == nullptr) {
        return;
    }
    screen->setVariableNumber("dialog.bg.mask._height", height - 4.0);
    screen->setVariableNumber("dialog.bg.middle._height", height - 84.0);
    screen->setVariableNumber("dialog.bg.bottom._y", height - 24.0);
}

void attachCloseButtonTooltip(GuiFocusElement* closeButton, GuiScreen* screen)
{
    if (closeButton != nullptr) {
        closeButton->setTooltipId(kCloseButtonTooltip);
        // The field text's tooltip 20 frames after the pointer enters, hidden at once as it leaves.
        GuiTooltipp::attach(kCloseButtonTooltip, closeButton, screen, GuiTooltipp::kFieldTextSlow);
    }
}

void layoutDialogBackground(bool showInfoButton, double height, GuiScreen* screen, GuiFocusElement* closeButton)
{
    if (screen == nullptr) {
        return;
    }
    // Up to 883 the bottom part sits at the height itself and the mask is 34 shorter: 600 gives
    // 600 and 566. Above that the mask is hidden and the bottom part stays at 806, however large
    // the height.
    constexpr double kLongest = 883.0;
    if (height > kLongest) {
        setHidden(*screen, "dialog.bg.mask._visible");
        screen->setVariableNumber("dialog.bg.bottom._y", 806.0);
    } else {
        screen->setVariableNumber("dialog.bg.mask._height", height - 34.0);
        screen->setVariableNumber("dialog.bg.bottom._y", height);
    }
    if (!showInfoButton) {
        setHidden(*screen, "dialog.bg.button_info._visible");
    }
    attachCloseButtonTooltip(closeButton, screen);
}

void layoutDialogButtonBars(GuiScreen* screen, std::int32_t type, bool showInfoButton, bool illustrated,
                            GuiFocusElement* closeButton)
{
    if (screen == nullptr) {
        return;
    }
    // The upper bar moves right by half of the thirds it does not use. With _x 100 and _width 300,
    // type 1 gives 100 + (300 - 100) / 2 = 200 and type 2 gives 150. The shift adds to the current
    // _x, so the bar must stand at its unshifted place when this runs.
    const std::int32_t thirds = type % 3;
    double barX = 0.0;
    if (thirds != 0) {
        const double width = screen->getVariableNumber("dialog.bg.buttons_oben._width", 0.0);
        const double x0 = screen->getVariableNumber("dialog.bg.buttons_oben._x", 0.0);
        barX = x0 + (width - width * thirds / 3.0) / 2.0;
    }
    static constexpr const char* kButton1 = "dialog.bg.buttons_oben.button_1._visible";
    static constexpr const char* kButton2 = "dialog.bg.buttons_oben.button_2._visible";
    static constexpr const char* kLower = "dialog.bg.buttons_unten._visible";
    static constexpr const char* kOver3 = "dialog.bg.over_3._visible";
    static constexpr const char* kOver6 = "dialog.bg.over_6._visible";
    struct Row {
        std::initializer_list<const char*> hidden;
        bool movesBar;
    };
    // Indexed by type, so the order of the rows matters. Types 3 and 6 keep both button_1 and
    // button_2 and leave the bar in place; the types that hide one or both of them while the bar
    // shows also move it.
    static const Row kRows[] = {
        {{"dialog.bg.buttons_oben._visible", kLower, kOver3, kOver6, "dialog.bg.woodboard._visible"}, false},
        {{kButton1, kButton2, kLower, kOver6}, true},
        {{kButton2, kLower, kOver6}, true},
        {{kLower, kOver6}, false},
        {{kButton1, kButton2, kOver3}, true},
        {{kButton2, kOver3}, true},
        {{kOver3}, false},
    };
    // A type outside 0 to 6 changes neither bar, but the info button, the close button and the
    // picture are still handled below.
    if (type >= 0 && type < static_cast<std::int32_t>(std::size(kRows))) {
        const Row& row = kRows[type];
        for (const char* member : row.hidden) {
            setHidden(*screen, member);
        }
        if (row.movesBar) {
            screen->setVariableNumber("dialog.bg.buttons_oben._x", barX);
        }
    }
    if (!showInfoButton) {
        setHidden(*screen, "dialog.bg.button_info._visible");
    }
    attachCloseButtonTooltip(closeButton, screen);
    if (illustrated) {
        // For types above 3 the picture is lowered by the distance from over_3 to over_6: at 500
        // and 560 it gets y 60. The value is set outright, so repeated calls do not add up.
        const double y = type > 3 ? screen->getVariableNumber("dialog.bg.over_6._y", 0.0) -
                                        screen->getVariableNumber("dialog.bg.over_3._y", 0.0)
                                  : 0.0;
        screen->setVariableNumber("dialog.illu.pic._y", y);
    }
}

void showEmptyListText(GuiTextField* field, GuiScreen* screen, bool show, double y, const Core::WideString& text)
{
    if (screen != nullptr) {
        showEmptyPanel(field, *screen, show, y, text, "dialog.empty");
    }
}

void showEmptyListTextInParent(GuiTextField* field, GuiElement* element, bool show, double y,
                               const Core::WideString& text)
{
    if (element != nullptr) {
        showEmptyPanel(field, *element, show, y, text, "_parent.empty");
    }
}

void updateScrollMask(double bottom, GuiElement* element, std::string_view panel)
{
    // Member paths are formed in buffers of 256 characters.
    constexpr std::size_t kLongestPanel = 255 - std::string_view(".abdeckung._y").size();
    // The longest suffixes added below, ".abdeckung._y" and ".mask._height", have 13 characters,
    // so a panel path may have up to 242. A longer one leaves the movie untouched.
    if (element == nullptr || panel.size() > kLongestPanel) {
        return;
    }
    const std::string base(panel);
    // The mask ends 20 above bottom, and abdeckung is put at that same edge: with bottom 550 and
    // mask._y 120 the mask is 410 high and abdeckung sits at 530. Exactly 30 is still enough.
    // Below that only _visible changes, and a later call with more room shows the panel again.
    const double height = bottom - element->getVariableNumber((base + ".mask._y").c_str(), 0.0) - 20.0;
    if (height < 30.0) {
        element->setVariableBool((base + "._visible").c_str(), false);
        return;
    }
    element->setVariableNumber((base + ".mask._height").c_str(), height);
    element->setVariableNumber((base + ".abdeckung._y").c_str(), bottom - 20.0);
    element->setVariableBool((base + "._visible").c_str(), true);
}

void applyTextShadowPreset(GuiTextField* field, std::uint32_t preset)
{
    if (field == nullptr) {
        return;
    }
    struct Shadow {
        float blurX, blurY, strength, distance, alpha;
    };
    static constexpr Shadow kPresets[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      {2.0f, 2.3f, 1.8f, 2.0f, 100.0f}, {0.1f, 0.1f, 0.8f, 2.0f, 74.0f},
        {15.9f, 15.9f, 10.0f, 0.0f, 0.6f}, {50.9f, 50.9f, 20.0f, 0.0f, 0.9f},
    };
    // An index past the table, such as 5 or a negative number turned unsigned, falls to entry 0,
    // so the all-zero entry has to stay first.
    const Shadow& s = kPresets[preset < std::size(kPresets) ? preset : 0];
    field->setShadowFilter(s.blurX, s.blurY, s.strength, 45.0, s.distance, 0, s.alpha);
}

// Chooses text and icon by status and writes both at the end. The caller's name can be overwritten
// when townIndex is -1: statuses 1, 5, 6 and 11 put the on-route text in it, and 0 and 10 put
// otherName in it if there is a value. A caller that still needs the old name has to copy it
// first.
void setRouteOrderIcon(GuiTextFieldUtility* field, std::uint32_t orderType, Core::WideString& name,
                       const Core::WideString& otherName, bool hasValue, double value, std::int32_t townIndex)
{
    if (field == nullptr || orderType > 11) {
        return;
    }
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.1f", value);
    const std::u16string days = ascii(digits);
    // A lambda without a written return type returns by value, so the reference from replaceArgs
    // is copied before the local text ends.
    const auto route = [&days](std::u16string_view town) {
        Core::WideString text = Core::fromTextId("ID_GUI_ORDER_ON_ROUTE_NUM");
        return replaceArgs(text, town, days);
    };
    const auto townOrLying = [&name, townIndex] {
        if (townIndex == -1) {
            name = Core::fromTextId("ID_GUI_ORDER_ON_ROUTE");
        }
        return name;
    };
    Core::WideString text;
    const char* icon = nullptr;
    switch (orderType) {
    case 0:
    case 10:
        // Without a value there is no number to show: the field gets "?" and name stays as it was.
        if (hasValue) {
            if (townIndex == -1) {
                name.assign(otherName);
            }
            text = route(name.view());
        } else {
            text = Core::WideString(u"?");
        }
        icon = orderType == 0 ? "reise" : "weg";
        break;
    case 1: text = townOrLying(); icon = "anker"; break;
    case 11: text = townOrLying(); icon = "stadt"; break;
    case 5: text = townOrLying(); icon = "schutz"; break;
    case 6: text = townOrLying(); icon = "pirat"; break;
    case 2:
        // Here 0 as well as -1 counts as no town, while townOrLying tests for -1 alone.
        text = townIndex >= 1 ? name : route(otherName.view());
        icon = "route";
        break;
    case 3: {
        text = Core::fromTextId("ID_GUI_ORDER_ANCHORED_NUM");
        replaceArgs(text, name.view(), days);
        icon = "werft";
        break;
    }
    case 4: text = Core::fromTextId("ID_GUI_ORDER_BATTLE"); icon = "kampf"; break;
    case 7: {
        const Core::WideString outgoing = Core::fromTextId("ID_GUI_ORDER_OUTGOING");
        text = Core::fromTextId("ID_GUI_ORDER_ON_ROUTE_NUM");
        replaceArgs(text, otherName.view(), outgoing.view());
        icon = "reise";
        break;
    }
    case 8: text = Core::fromTextId("ID_GUI_ORDER_EMERGENCY"); icon = "werft"; break;
    case 9: text = Core::fromTextId("ID_GUI_KONVOI_EXPEDITION"); icon = "route"; break;
    // Not reached while the check at the top stops at 11, as 0 to 11 each have a case. It keeps a
    // null icon from gotoAndStopChild should that bound be raised without a new case.
    default: return;
    }
    field->setText(text.view(), 0);
    field->gotoAndStopChild("_parent.icon", icon);
}

void resetPirateRow(PirateRow& row) { row = PirateRow{}; }

Core::WideString formatInteger(std::int32_t value) { return Core::WideString(ascii(std::to_string(value))); }

// The colour is written without prefix or leading zeros: 0xFFFF00 becomes "ffff00", but 0x0000FF
// just "ff".
Core::WideString formatColoredText(std::uint32_t colour, const Core::WideString& text)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", colour);
    Core::WideString result = Core::fromTextId("ID_GUI_TEXT_COLOR");
    return replaceArgs(result, ascii(hex), text.view());
}

Core::WideString formatPing(std::int32_t milliseconds)
{
    Core::WideString result = Core::fromTextId("ID_FMT_PING");
    Core::textReplaceArg(result, ascii(std::to_string(milliseconds)));
    return result;
}

// Each entry number picks two texts: 3 reads ID_GUI_TT_ICON_BUILDING_03 and ID_GUI_TTTI_03, which
// fill a line template in that order. The first entry has a template of its own, and the later
// ones share the other. The lines are joined with nothing between them, so any line break has to
// come from the texts.
Core::WideString buildIconTooltipText(std::span<const std::int32_t> entries, const Core::WideString& title)
{
    if (entries.empty()) {
        return title;
    }
    std::u16string lines;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Core::WideString line = Core::fromTextId(i == 0 ? "ID_GUI_TT_ICON_LINE_TMPL" : "ID_GUI_TT_ICON_LINE_TMPL_END");
        replaceArgs(line, textOfNumbered("ID_GUI_TT_ICON_BUILDING_%02d", entries[i]).view(),
                    textOfNumbered("ID_GUI_TTTI_%02d", entries[i]).view());
        lines += line.view();
    }
    Core::WideString result = Core::fromTextId("ID_GUI_TT_ICON_TMPL");
    return replaceArgs(result, title.view(), lines);
}

void drawStatisticGraph(GuiScreen* screen, const char* path, std::int32_t months, std::int32_t pointsPerMonth,
                        std::int32_t minimum, std::int32_t maximum, const std::vector<std::vector<std::int32_t>>& series)
{
    if (screen == nullptr || path == nullptr) {
        return;
    }
    static constexpr std::uint32_t kColours[] = {0xFFFF00, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x00FFFF,
                                                 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080};
    constexpr std::uint32_t kFurtherColour = 0x808080;
    constexpr double kWidth = 467.0;
    constexpr double kHeight = 403.0;
    constexpr double kBaseline = 370.0;
    constexpr double kSpan = 337.0;
    const movie::Value clip = movie::Value::fromUtf8(path);
    // Clearing and drawing the grid come before the bounds are checked, so a chart without a
    // usable scale shows an empty grid instead of the previous lines.
    callMovie(*screen, "clearStatistik", {clip});
    callMovie(*screen, "drawStatistikGrid",
              {clip, movie::Value(0.0), movie::Value(0.0), movie::Value(kWidth), movie::Value(kHeight),
               movie::Value(static_cast<double>(months) + 1.0), movie::Value(static_cast<double>(0x744F35)),
               movie::Value(100.0)});
    // Equal bounds or no points have no scale: no lines.
    if (maximum <= minimum || months <= 0 || pointsPerMonth <= 0) {
        return;
    }
    // The width is split into months * pointsPerMonth steps, so a series needs one value more than
    // that to reach the right edge: 12 months of 4 points make steps of about 9.73, and the 49th
    // value lands at 467. Further values run past it.
    const double step = kWidth / months / pointsPerMonth;
    // Taken in double because the difference of two distant 32-bit bounds could overflow. yOf puts
    // the minimum at 370 and the maximum at 33, so with bounds 0 and 100 the value 50 lands at
    // 201.5. Values outside the bounds are not clamped.
    const double range = static_cast<double>(maximum) - static_cast<double>(minimum);
    const auto yOf = [&](std::int32_t v) { return kBaseline - kSpan * (static_cast<double>(v) - minimum) / range; };
    for (std::size_t i = 0; i < series.size(); ++i) {
        const std::vector<std::int32_t>& values = series[i];
        const std::uint32_t colour = i < std::size(kColours) ? kColours[i] : kFurtherColour;
        // Compared as j + 1 because size() - 1 would wrap around for an empty series. A single
        // value gives no line.
        for (std::size_t j = 0; j + 1 < values.size(); ++j) {
            callMovie(*screen, "drawStatistikLine",
                      {clip, movie::Value(step * static_cast<double>(j)), movie::Value(yOf(values[j])),
                       movie::Value(step * static_cast<double>(j + 1)), movie::Value(yOf(values[j + 1])),
                       movie::Value(static_cast<double>(colour))});
        }
    }
}

void drawMinimapFrame(GuiScreen* screen, const char* path, std::span<const MinimapPoint> outline)
{
    if (screen == nullptr || path == nullptr) {
        return;
    }
    const movie::Value clip = movie::Value::fromUtf8(path);
    // Clearing first means that an empty outline removes the previous frame.
    callMovie(*screen, "clearMinimapLines", {clip});
    drawOutline(*screen, clip, outline, kMinimapFrameColour);
}

void drawMinimapShips(GuiScreen* hud, std::span<const MinimapShip> ships)
{
    if (hud == nullptr) {
        return;
    }
    const movie::Value clip = movie::Value::fromUtf8(kMinimapShipsPath);
    // Each call redraws the ships from scratch, so an empty list just clears them and a ship
    // without points does not appear.
    callMovie(*hud, "clearMinimapShips", {clip});
    for (const MinimapShip& ship : ships) {
        const std::uint32_t colour = ship.colour & 0xFFFFFFu;
        // A single point is drawn from y to y + size at the same x, with size passed again as the
        // last argument. The opacity byte is divided by 256, so 128 gives 0.5 and 255 about 0.996.
        // drawOutline takes no opacity, so that byte has no effect on ships with several points.
        if (ship.points.size() == 1) {
            const double x = kMinimapScaleX * ship.points[0].x;
            const double y = kMinimapScaleY * ship.points[0].z;
            callMovie(*hud, "drawMinimapShipsRect",
                      {clip, movie::Value(x), movie::Value(y), movie::Value(x), movie::Value(y + ship.size),
                       movie::Value(static_cast<double>(colour)), movie::Value((ship.colour >> 24) / 256.0),
                       movie::Value(static_cast<double>(ship.size))});
        } else if (ship.points.size() > 1) {
            drawOutline(*hud, clip, ship.points, colour);
        }
    }
}

ScreenPoint viewToScreen(float x, float y, const CGFxPlayer* player)
{
    std::int32_t width = CGFxPlayer::kViewportWidth;
    std::int32_t height = CGFxPlayer::kViewportHeight;
    // A scale of 0 or less cannot be divided by and falls back to the stage size, as a missing
    // player does. A display of 1920 by 1080 at scale 1.5 counts as 1280 by 720.
    if (player != nullptr && player->uiScale > 0.0) {
        width = static_cast<std::int32_t>(player->displayWidth / player->uiScale);
        height = static_cast<std::int32_t>(player->displayHeight / player->uiScale);
    }
    // y is flipped because it grows upward in the view and downward on the screen: at 1280 by 720
    // the point (0.5, 0.5) becomes (960, 180). The casts cut toward zero, and points outside -1..1
    // are not clamped.
    return ScreenPoint{static_cast<std::int32_t>(static_cast<float>(width) / 2.0f * (x + 1.0f)),
                       static_cast<std::int32_t>(static_cast<float>(height) / 2.0f * (1.0f - y))};
}

std::optional<LocalPoint> globalToLocal(const GuiElement* element, LocalPoint point)
{
    movie::MovieView* view = element != nullptr ? element->view() : nullptr;
    if (view == nullptr) {
        return std::nullopt;
    }
    // The movie is asked for the position on each call, so the result follows an element that has
    // moved. Only the offset is taken off, not a scale or rotation: (300, 200) with the element at
    // (250, 180) gives (50, 20).
    const movie::Value path = movie::Value::fromUtf8(element->getPath());
    movie::Value x;
    movie::Value y;
    view->invoke("getGlobalXPos", {path}, &x);
    view->invoke("getGlobalYPos", {path}, &y);
    return LocalPoint{point.x - static_cast<float>(x.toNumber()), point.y - static_cast<float>(y.toNumber())};
}

LocalTime timeStampToLocalTime(std::int32_t timeStamp)
{
    // The file tree counts from 1999-12-31 23:00:00 UTC.
    constexpr std::int64_t kEpochOffset = 946681200;
    // Widened to 64 bits before the sum, as a large stamp plus the offset passes the 32-bit range.
    // Stamp 0 is midnight of 2000-01-01 on a machine one hour ahead of UTC.
    const std::time_t seconds = static_cast<std::time_t>(static_cast<std::int64_t>(timeStamp) + kEpochOffset);
    std::tm fields{};
    // On failure the result is all zeros; its month and day 0 occur in no real date, so a caller
    // can tell it apart.
    if (localtime_r(&seconds, &fields) == nullptr) {
        return {};
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return LocalTime{static_cast<std::uint16_t>(fields.tm_year + 1900), static_cast<std::uint8_t>(fields.tm_mon + 1),
                     static_cast<std::uint8_t>(fields.tm_mday),        static_cast<std::uint8_t>(fields.tm_hour),
                     static_cast<std::uint8_t>(fields.tm_min),         static_cast<std::uint8_t>(fields.tm_sec)};
}

// The result is never null and points to a string literal, so it stays valid and must not be
// freed. The match is exact, including case: "dede" gives " ".
const char* languageCode(const char* locale)
{
    if (locale == nullptr) {
        return " ";
    }
    if (std::strcmp(locale, "deDE") == 0) {
        return "de";
    }
    if (std::strcmp(locale, "enUS") == 0 || std::strcmp(locale, "enGB") == 0) {
        return "en";
    }
    return " ";
}

} // namespace NGFxGUI
