/*
 * Builds, measures, places and fades two tooltips. An attached element's focus message reaches one
 * shared routing object, whose handler for the element's kind builds a text from the host's
 * answers and shows it; the focus loss hides it. A text has to be set before the box is placed,
 * because placing uses the measured size. The mouse tooltip then runs through a chain of tweens
 * that continueFade moves on. Two global slots and their enabled flags are the shared state:
 * bindOverlay fills them, releaseClip empties them, and a busy info tooltip parks a new text until
 * endSubtitles.
 */
#include "services/gui/GuiTooltipp.h"

#include "core/Messaging/Message.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/Dialogs/DialogHost.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace NGFxGUI {

namespace {

// Null until bindOverlay has run and again after the tooltip's releaseClip. mouseEnabled and
// infoEnabled ask for the flag and the slot together, so a flag set without a bound tooltip
// enables nothing.
Core::RefPtr<GuiTooltipp> g_mouseTooltip;
Core::RefPtr<GuiTooltipp> g_infoTooltip;
bool g_mouseEnabled = false;
bool g_infoEnabled = false;
TooltipHost* g_host = nullptr;
TooltipHost g_neutralHost;

// Spares the callers a null check: without an installed host the neutral one answers, so townCount
// is 0 while texts still come from the localisation.
TooltipHost& facts() { return g_host != nullptr ? *g_host : g_neutralHost; }

// A null or empty id gives an empty text without asking the host.
std::u16string textOf(const char* id) { return id != nullptr && *id != '\0' ? facts().text(id) : std::u16string(); }

Core::WideString wide(std::u16string_view text) { return Core::WideString(text); }

// The localised template comes first and its placeholders are filled afterwards, so the
// translation decides where the values stand.
std::u16string withArgs(const char* id, Core::TextArgList args)
{
    Core::WideString text(textOf(id));
    Core::textReplaceArgs(text, args);
    return std::u16string(text.view());
}

std::u16string decimal(std::int32_t value)
{
    // Widening character by character works because std::to_string of an integer yields only ASCII
    // digits and perhaps a leading minus.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The name of town n ("ID_GUI_TOWN_%02d"); empty for a town the world does not have.
std::u16string townName(std::int32_t town)
{
    if (town < 0 || town >= facts().townCount()) {
        return {};
    }
    // The prefix has 12 characters, a town number at most 10 digits, and with the terminator that
    // makes 23 of the 32. Town 7 gives "ID_GUI_TOWN_07".
    char id[32];
    std::snprintf(id, sizeof id, "ID_GUI_TOWN_%02d", town);
    return textOf(id);
}

// The element that gained or lost the focus.
const GuiFocusElement* senderOf(const Core::Message& message)
{
    // A message of another type, or one without a sender, ends as null, and onAttachedFocus then
    // does nothing.
    const auto* gui = dynamic_cast<const GuiMessage*>(&message);
    return gui != nullptr ? gui->sender() : nullptr;
}

// What the attached elements' messages go to: one object for the whole run, so a screen's
// subscription never outlives its target, whichever movie closes first. It acts on the global
// tooltips as they are when the message arrives.
GuiTooltipp& routes()
{
    static GuiTooltipp instance("");
    return instance;
}

// The data id packs the town into the low byte and the reason it cannot be reached into the 16
// bits above. 0x205 is town 5 with reason 0x200: the town's name, the refusal, a line break and
// the harbour text. Reason 0 leaves the bare name.
std::u16string routeStopText(std::int32_t dataId)
{
    std::u16string text = townName(dataId & 0xFF);
    const std::int32_t reason = dataId & 0xFFFF00;
    if (reason == 0) {
        return text;
    }
    text += textOf("ID_GUI_TRADEROUTE_CANT_GO");
    // The break is markup, which works because setText hands the text to the field as HTML.
    text += u"<br>";
    switch (reason) {
    case 0x100: text += textOf("ID_GUI_TRADEROUTE_RIVER"); break;
    case 0x200: text += textOf("ID_GUI_TRADEROUTE_HARBOUR"); break;
    case 0x400:
        text += textOf(facts().hasSelectedConvoy() ? "ID_GUI_TRADEROUTE_ROADCONNECTION"
                                                   : "ID_GUI_TRADEROUTE_ROADCONNECTION_TREK");
        break;
    case 0x800: text += textOf("ID_GUI_TRADEROUTE_ROADCONSTRUCTION_TREK"); break;
    // A value that matches no case, such as the combination 0x300, ends after the refusal and the
    // break.
    default: break;
    }
    return text;
}

} // namespace

// The default goes straight to the localisation, so ids resolve even before a client installs its
// host.
std::u16string TooltipHost::text(const char* id) { return std::u16string(Core::fromTextId(id).view()); }

// ---- the builders ---------------------------------------------------------------------------

namespace {

// The text and delay of an attached element of the kind; none: nothing is shown.
struct Built {
    std::u16string text;
    // Frames the mouse tooltip waits unseen before it fades in.
    std::int32_t delay = GuiTooltipp::kQuickDelay;
};

// Reads the ids from the element at the moment of the focus, so data changed after attach is what
// gets shown. Returning nothing is the way to keep the tooltip closed; an empty text still opens
// it. kScreenInfo has no case here because onAttachedFocus deals with it before calling.
std::optional<Built> build(std::int32_t kind, const GuiFocusElement& element)
{
    TooltipHost& game = facts();
    const std::int32_t data = element.tooltipData();
    const std::int32_t tooltipId = element.getTooltipId();
    const auto fieldText = [&](std::int32_t delay) { return Built{textOf(game.tooltipFieldTextId(data)), delay}; };
    switch (kind) {
    case GuiTooltipp::kGood:
        // This id stands for no good, so it is caught before goodTextId is asked, and the data id
        // picks a plain field text instead.
        if (tooltipId == GuiTooltipp::kFieldTextGood) {
            return fieldText(GuiTooltipp::kQuickDelay);
        }
        return Built{textOf(game.goodTextId(tooltipId)), GuiTooltipp::kSlowDelay};
    case GuiTooltipp::kGoodWithBasePrice:
        if (tooltipId == GuiTooltipp::kFieldTextGood) {
            return fieldText(GuiTooltipp::kSlowDelay);
        }
        return Built{withArgs("ID_GUI_TTD_GOODS_WITH_BASEPRICE",
                              {textOf(game.goodTextId(tooltipId)), decimal(game.goodBasePrice(tooltipId))}),
                     GuiTooltipp::kSlowDelay};
    case GuiTooltipp::kFieldTextSlow: return fieldText(GuiTooltipp::kSlowDelay);
    case GuiTooltipp::kShipType: return Built{textOf(game.shipTypeTextId(data))};
    case GuiTooltipp::kRouteStop: return Built{routeStopText(data)};
    case GuiTooltipp::kTownName: return Built{townName(data)};
    case GuiTooltipp::kTownTrade: return Built{withArgs("ID_GUI_TOWN_INI_TRADE", {townName(data)})};
    case GuiTooltipp::kTownStatus: return Built{game.townStatusText(data, tooltipId)};
    case GuiTooltipp::kHideout: return Built{withArgs("ID_GUI_TTD_HIDEOUT_TMPL", {game.hideoutName(data)})};
    case GuiTooltipp::kSite: return Built{game.siteName(data)};
    case GuiTooltipp::kFlotsam: return Built{textOf("ID_GUI_TTD_FLOTSAM_UNKNOWN")};
    case GuiTooltipp::kSeaBattle: {
        // The parties may be players of the network game: their names are escaped.
        const auto [first, second] = game.battleNames(data);
        return Built{withArgs("ID_GUI_TTD_SEAMAP_SEABATTLE", {escapePeerText(first), escapePeerText(second)})};
    }
    case GuiTooltipp::kCaptain: {
        const auto skills = game.captainSkills(data);
        if (!skills) {
            return std::nullopt;
        }
        const auto& s = *skills;
        return Built{
            withArgs("ID_GUI_TTD_CAPTAIN_SKILLS", {decimal(s[0]), decimal(s[1]), decimal(s[2]), decimal(s[3])})};
    }
    // Another player chose this name and the field renders HTML, so it is escaped like the battle
    // parties. A new builder that shows text from a peer needs the same.
    case GuiTooltipp::kNetworkPlayer: return Built{escapePeerText(game.networkPlayerName(data))};
    // Serves kFieldText and kFieldTextOther, and also a kind that has no case.
    default: return fieldText(GuiTooltipp::kQuickDelay);
    }
}

} // namespace

// The kind is a template argument because the subscription takes a plain member function pointer,
// which has no room for a value. The handler runs on the routing object, which has no clip of its
// own, so it must work on the global tooltips and not on its own members.
template <std::int32_t Kind>
void GuiTooltipp::onAttachedFocus(const Core::Message& message)
{
    const GuiFocusElement* element = senderOf(message);
    if (element == nullptr) {
        return;
    }
    if (Kind == kScreenInfo) {
        // Centred across the stage (0) and at its lower edge (2). The -1 is not 0, so show fades
        // the band in instead of making it opaque at once.
        showInfo(wide(textOf(facts().infoTextId(element->tooltipData()))), kColour, true, 0, 2, -1);
        return;
    }
    if (const std::optional<Built> built = build(Kind, *element)) {
        showAtMouse(mouseTooltip(), wide(built->text), built->delay);
    }
}

// The sender is not looked at: whichever attached element loses the focus clears the mouse
// tooltip.
void GuiTooltipp::onAttachedFocusLost(const Core::Message&) { hide(mouseTooltip(), -1); }

void GuiTooltipp::onAttachedInfoFocusLost(const Core::Message&) { hide(infoTooltip(), -1); }

// Turns a kind known at run time into its template instance. A new kind needs a case here as well
// as in build, otherwise it shows the plain field text.
GuiTooltipp::Handler GuiTooltipp::focusHandler(std::int32_t kind)
{
    switch (kind) {
    case kGood: return &GuiTooltipp::onAttachedFocus<kGood>;
    case kGoodWithBasePrice: return &GuiTooltipp::onAttachedFocus<kGoodWithBasePrice>;
    case kFieldTextSlow: return &GuiTooltipp::onAttachedFocus<kFieldTextSlow>;
    case kShipType: return &GuiTooltipp::onAttachedFocus<kShipType>;
    case kRouteStop: return &GuiTooltipp::onAttachedFocus<kRouteStop>;
    case kTownName: return &GuiTooltipp::onAttachedFocus<kTownName>;
    case kTownTrade: return &GuiTooltipp::onAttachedFocus<kTownTrade>;
    case kScreenInfo: return &GuiTooltipp::onAttachedFocus<kScreenInfo>;
    case kTownStatus: return &GuiTooltipp::onAttachedFocus<kTownStatus>;
    case kHideout: return &GuiTooltipp::onAttachedFocus<kHideout>;
    case kSite: return &GuiTooltipp::onAttachedFocus<kSite>;
    case kFlotsam: return &GuiTooltipp::onAttachedFocus<kFlotsam>;
    case kSeaBattle: return &GuiTooltipp::onAttachedFocus<kSeaBattle>;
    case kCaptain: return &GuiTooltipp::onAttachedFocus<kCaptain>;
    case kNetworkPlayer: return &GuiTooltipp::onAttachedFocus<kNetworkPlayer>;
    default: return &GuiTooltipp::onAttachedFocus<kFieldText>;
    }
}

// ---- the element ----------------------------------------------------------------------------

GuiTooltipp::GuiTooltipp(const char* path) : GuiTextField(path) {}

GuiTooltipp::~GuiTooltipp() = default;

void GuiTooltipp::bindClip()
{
    GuiTextField::bindClip();
    // This subscription targets the tooltip itself and not the routing object, so each tooltip
    // hides itself when the option goes off. Without a player there is no queue to subscribe to.
    if (CGFxPlayer* shown = player()) {
        m_optionsConnection = shown->messageQueue().connect(kOptionsSignal, this, &GuiTooltipp::onOptions);
    }
}

void GuiTooltipp::releaseClip()
{
    // Goes first, so no options message reaches the tooltip while its clip is being released.
    m_optionsConnection.reset();
    // Compared before clearing, because bindOverlay may already have put a newer tooltip into the
    // slot, and releasing the old one must not switch that off.
    if (g_mouseTooltip.get() == this) {
        g_mouseTooltip.reset();
        g_mouseEnabled = false;
    }
    if (g_infoTooltip.get() == this) {
        g_infoTooltip.reset();
        g_infoEnabled = false;
    }
    GuiTextField::releaseClip();
}

void GuiTooltipp::onOptions(const Core::Message&)
{
    // Switching the option on needs no work here: the next focus shows the tooltip.
    if (!tooltipsOn()) {
        hide(this, -1);
    }
}

GuiTooltipp* GuiTooltipp::create(const char* path, GuiScreen* screen)
{
    GuiMovieBase* owner = screen != nullptr ? screen->movie() : nullptr;
    if (owner == nullptr || path == nullptr) {
        return nullptr;
    }
    const auto tooltip = Core::makeRef<GuiTooltipp>(path);
    // Getting back something other than the new object counts as a failed registration.
    if (owner->addElement(tooltip.get(), crc32(path)) != tooltip.get()) {
        return nullptr;
    }
    // The parent clip holds the text field and its background, so this hides both together.
    tooltip->setVariableBool("_parent._visible", false);
    // Keeps the field's x from the movie, so setInfoText can put it back there.
    tooltip->m_homeX = tooltip->getVariableNumber("_x", 0.0);
    // The local reference ends here, so the raw pointer is good only while something else holds
    // the tooltip. bindOverlay takes a reference of its own at once.
    return tooltip.get();
}

void GuiTooltipp::bindOverlay(GuiScreen* overlay)
{
    g_mouseTooltip = Core::RefPtr<GuiTooltipp>(create(kMouseClip, overlay));
    g_infoTooltip = Core::RefPtr<GuiTooltipp>(create(kInfoClip, overlay));
    for (GuiTooltipp* tooltip : {g_mouseTooltip.get(), g_infoTooltip.get()}) {
        if (tooltip != nullptr) {
            // A plain pointer without ownership. The tooltip uses it to start tweens and to read
            // the pointer's position, so the overlay must last as long as that use.
            tooltip->setOwner(overlay);
        }
    }
    // A tooltip that could not be created leaves its flag off without affecting the other. Earlier
    // setEnabled values are overwritten.
    g_mouseEnabled = g_mouseTooltip.get() != nullptr;
    g_infoEnabled = g_infoTooltip.get() != nullptr;
}

// The id names the tween that has just ended, and the next one starts: wait, fade in, hold, fade
// out. With the quick delay the run lasts 1 + 5 + 150 + 5 = 161 frames before the clip turns
// invisible. Ids outside the chain are ignored.
void GuiTooltipp::continueFade(GuiScreen* overlay, std::int32_t tweenId)
{
    if (overlay == nullptr) {
        return;
    }
    constexpr std::uint32_t kFlags = GuiScreen::kMatchPath | GuiScreen::kRestartFromStart;
    switch (tweenId) {
    case kWaitTween:
        overlay->startAnimation("tooltipp._alpha", kFadeFrames, GuiAnimation::kLinear, kFadeInTween, 0, kFlags, 0.0,
                                100.0);
        break;
    case kFadeInTween:
        // A tween from 100 to 100 changes nothing on screen; it is a timer whose end starts the
        // fade out.
        overlay->startAnimation("tooltipp._alpha", kHoldFrames, GuiAnimation::kLinear, kHoldTween, 0, kFlags, 100.0,
                                100.0);
        break;
    case kHoldTween:
        overlay->startAnimation("tooltipp._alpha", kFadeFrames, GuiAnimation::kLinear, kFadeOutTween, 0, kFlags, 100.0,
                                0.0);
        break;
    case kFadeOutTween: overlay->setVariableBool("tooltipp._visible", false); break;
    default: break;
    }
}

GuiTooltipp* GuiTooltipp::mouseTooltip() { return g_mouseTooltip.get(); }
GuiTooltipp* GuiTooltipp::infoTooltip() { return g_infoTooltip.get(); }
bool GuiTooltipp::mouseEnabled() { return g_mouseEnabled && g_mouseTooltip; }
bool GuiTooltipp::infoEnabled() { return g_infoEnabled && g_infoTooltip; }

void GuiTooltipp::setEnabled(bool mouse, bool info)
{
    g_mouseEnabled = mouse;
    g_infoEnabled = info;
}

void GuiTooltipp::setHost(TooltipHost* host) { g_host = host; }
TooltipHost* GuiTooltipp::host() { return g_host; }
bool GuiTooltipp::tooltipsOn() { return facts().tooltipsOn(); }
std::u16string GuiTooltipp::localText(const char* id) { return textOf(id); }

// Clips are placed in movie units, so the display's pixels are divided by the scale: 1920 at a
// scale of 1.5 gives 1280. Without a player, or with a scale that cannot be a divisor, the fixed
// viewport width stands in.
double GuiTooltipp::stageWidth() const
{
    const CGFxPlayer* shown = player();
    if (shown == nullptr || shown->uiScale <= 0.0) {
        return CGFxPlayer::kViewportWidth;
    }
    return std::trunc(static_cast<double>(shown->displayWidth) / shown->uiScale);
}

double GuiTooltipp::stageHeight() const
{
    const CGFxPlayer* shown = player();
    if (shown == nullptr || shown->uiScale <= 0.0) {
        return CGFxPlayer::kViewportHeight;
    }
    return std::trunc(static_cast<double>(shown->displayHeight) / shown->uiScale);
}

void GuiTooltipp::setText(const Core::WideString& text, std::uint32_t colour)
{
    // Opened wide before measuring, so a size left over from an earlier text does not wrap this
    // one. The measurements are read only after the text is in, since they describe what the field
    // holds.
    setSize(800.0, 800.0);
    setAlignment(kAlignLeft);
    setHtmlText(text.view());
    setTextColor(colour);
    m_width = getVariableNumber("textfeld.textWidth", 0.0);
    m_height = getVariableNumber("textfeld.textHeight", 0.0);
    // A text of 200 by 32 gives 32 / 16 + 5 = 7 extra, a width of 200 + 3 + 10 = 213 and a
    // background 39 high. m_height stays 32, so placeY works with the bare text height.
    const double extra = m_height > 16.0 ? m_height / 16.0 + 5.0 : 5.0;
    m_width = m_width + m_width * 0.015 + 10.0;
    setVariableNumber("_parent.background._width", m_width);
    setVariableNumber("_parent.background._height", m_height + extra);
}

void GuiTooltipp::setInfoText(const Core::WideString& text, std::uint32_t colour)
{
    setApplySize();
    if (fitEnabled() && clip().isDisplayObject()) {
        autoSize();
    }
    setHtmlText(text.view());
    setTextColor(colour);
    setAlignment(kAlignCenter);
    setVariableNumber("_x", m_homeX);
    // Takes the field's width and not the text's as setText does, because the text is centred
    // within the field.
    m_width = getVariableNumber("textfeld._width", 0.0);
    const double h = getVariableNumber("textfeld.textHeight", 0.0);
    // A text height of 22 gives 22 + 2 + 8 = 32. Unlike in setText, the margin is part of
    // m_height.
    m_height = h + h / 11.0 + 8.0;
    const double w = stageWidth();
    // The band reaches past both sides of the stage. With a stage of 1280 and a field of 800,
    // setInfoX(0) puts the parent at 240 and the background lies at -655 + 400 = -255 inside it:
    // from -15 to 1385 on the stage.
    setVariableNumber("_parent.background._width", w + 120.0);
    setVariableNumber("_parent.background._x", (-w - 30.0) / 2.0 + m_width / 2.0);
    setVariableNumber("_parent.background._height", m_height);
}

// Needs the width measured by setText or setInfoText. A box that would reach the right edge is
// moved back to end 10 units before it: on a stage of 1024, a width of 213 at x 900 comes to 1113,
// so x becomes 1024 - 223 = 801.
void GuiTooltipp::placeX(double x)
{
    const double w = stageWidth();
    if (m_width + x >= w) {
        x = w - (m_width + 10.0);
    }
    setVariableNumber("_parent._x", x);
    m_placedAtMouse = true;
}

// Beside the pointer the box goes below it by the offset, or directly above it when there is no
// room. On a stage of 768 with height 32 and offset 25, y 700 gives 725, while y 720 would end at
// 777 and gives 688. An info placement keeps a gap of 5 from y instead.
void GuiTooltipp::placeY(double y)
{
    const double h = stageHeight();
    double placed = 0.0;
    if (m_placedAtMouse) {
        placed = m_height + y + m_mouseOffset < h ? y + m_mouseOffset : y - m_height;
    } else {
        placed = m_height + y < h ? y + 5.0 : y - (m_height + 5.0);
    }
    setVariableNumber("_parent._y", placed);
    m_placedAtMouse = true;
}

void GuiTooltipp::setInfoX(std::int32_t mode)
{
    m_placedAtMouse = false;
    switch (mode) {
    case 0: placeX(stageWidth() / 2.0 - m_width / 2.0); break;
    case 1: placeX(0.0); break;
    // Trips placeX's edge test on purpose, which leaves the box 10 units before the right edge.
    case 2: placeX(stageWidth()); break;
    default: break;
    }
}

void GuiTooltipp::setInfoY(std::int32_t mode)
{
    // Has to be cleared again after setInfoX, because placeX sets it back to true and placeY would
    // then use the pointer's offset.
    m_placedAtMouse = false;
    switch (mode) {
    case 0: placeY(stageHeight() / 2.0 - m_height / 2.0); break;
    case 1: placeY(0.0); break;
    // Nothing fits below the stage's end, so placeY goes above it: 768 with a height of 32 gives
    // 768 - 37 = 731.
    case 2: placeY(stageHeight()); break;
    default: break;
    }
}

void GuiTooltipp::show(std::int32_t frames, bool infoMode)
{
    constexpr std::uint32_t kFlags = GuiScreen::kMatchPath | GuiScreen::kRestartFromStart;
    // This branch does not ask for the tooltip option. Here frames is a mere switch: 0 makes the
    // band opaque at once, other values fade it in over kFadeFrames.
    if (infoMode) {
        setVariableNumber("_parent._alpha", 0.0);
        if (m_owner != nullptr) {
            if (frames != 0) {
                m_owner->startAnimation("tooltipp_info._alpha", kFadeFrames, GuiAnimation::kLinear, 0, 0, kFlags, 0.0,
                                        100.0);
            } else {
                m_owner->setVariableNumber("tooltipp_info._alpha", 100.0);
            }
        }
        setVariableBool("_parent._visible", true);
        return;
    }
    if (!tooltipsOn()) {
        return;
    }
    // Skips the tween chain, so the tooltip stays until something hides it instead of fading out
    // by itself.
    if (frames <= -1) {
        setVariableNumber("_parent._alpha", 100.0);
        setVariableBool("_parent._visible", true);
        return;
    }
    // Visible but fully transparent: the wait is a tween from 0 to 0 over the given frames, and
    // its end lets continueFade start the fade in.
    setVariableNumber("_parent._alpha", 0.0);
    if (m_owner != nullptr) {
        m_owner->startAnimation("tooltipp._alpha", frames, GuiAnimation::kLinear, kWaitTween, 0, kFlags, 0.0, 0.0);
    }
    setVariableBool("_parent._visible", true);
}

void GuiTooltipp::showAtMouse(GuiTooltipp* tooltip, const Core::WideString& text, std::int32_t frames)
{
    if (tooltip == nullptr) {
        return;
    }
    const GuiScreen* owner = tooltip->m_owner;
    const double x = owner != nullptr ? owner->getMovieNumber("_level0._xmouse", 0.0) : 0.0;
    const double y = owner != nullptr ? owner->getMovieNumber("_level0._ymouse", 0.0) : 0.0;
    if (mouseEnabled()) {
        tooltip->setText(text, kColour);
        tooltip->placeX(x);
        tooltip->placeY(y);
        tooltip->show(frames, false);
    }
    tooltip->m_shown = true;
}

void GuiTooltipp::hide(GuiTooltipp* tooltip, std::int32_t frames)
{
    if (tooltip == nullptr) {
        return;
    }
    // The subtitles keep the tooltip for now. Dropping the parked text is enough, because
    // endSubtitles hides the tooltip when it finds none.
    if (tooltip->m_busy) {
        tooltip->m_pendingText = Core::WideString();
        return;
    }
    if (frames > -1 && tooltip->m_owner != nullptr) {
        tooltip->m_owner->startAnimation("tooltipp._alpha", kFadeFrames, GuiAnimation::kLinear, kFadeOutTween, 0,
                                         GuiScreen::kMatchPath | GuiScreen::kRestartFromStart, 99.0, 0.0);
    }
    tooltip->setVariableNumber("_parent._x", -1600.0);
    tooltip->setVariableBool("_parent._visible", false);
    tooltip->m_shown = false;
}

void GuiTooltipp::showInfo(const Core::WideString& text, std::uint32_t colour, bool infoMode, std::int32_t xMode,
                           std::int32_t yMode, std::int32_t frames)
{
    GuiTooltipp* info = infoTooltip();
    if (info == nullptr || !infoEnabled()) {
        return;
    }
    // One text can wait, and a newer one replaces it. The other arguments are kept too, so
    // endSubtitles can repeat the call unchanged.
    if (info->m_busy) {
        info->m_pendingText = text;
        info->m_pendingColour = colour;
        info->m_pendingInfoMode = infoMode;
        info->m_pendingXMode = xMode;
        info->m_pendingYMode = yMode;
        info->m_pendingFrames = frames;
        return;
    }
    if (infoMode) {
        info->setInfoText(text, colour);
    } else {
        info->setText(text, colour);
    }
    info->setInfoX(xMode);
    info->setInfoY(yMode);
    info->show(frames, infoMode);
}

void GuiTooltipp::endSubtitles()
{
    GuiTooltipp* info = infoTooltip();
    if (info == nullptr) {
        return;
    }
    // Cleared first, because hide and showInfo both test it and would otherwise leave the tooltip
    // as it is.
    info->m_busy = false;
    if (info->m_pendingText.isEmpty()) {
        hide(info, -1);
    } else {
        const Core::WideString pending = info->m_pendingText;
        showInfo(pending, info->m_pendingColour, info->m_pendingInfoMode, info->m_pendingXMode, info->m_pendingYMode,
                 info->m_pendingFrames);
    }
    // Emptied on both paths, so the same text is not repeated after the next subtitles.
    info->m_pendingText = Core::WideString();
}

void GuiTooltipp::attach(std::int32_t dataId, GuiFocusElement* element, GuiScreen* screen, std::int32_t kind)
{
    if (element == nullptr) {
        return;
    }
    element->setTooltipData(dataId);
    GuiMovieBase* movie = screen != nullptr ? screen->movie() : element->movie();
    GuiTooltipp& target = routes();
    // The subscription names the element by id and movie; the handler gets the element itself from
    // the message's sender.
    GuiScreen::connectTooltip(GuiMessage::kFocus, element->elementId(), movie, &target, focusHandler(kind));
    // The loss has to hide the same tooltip the focus opened: the info tooltip for kScreenInfo,
    // the mouse tooltip for the other kinds.
    GuiScreen::connectTooltip(GuiMessage::kUnfocus, element->elementId(), movie, &target,
                              kind == kScreenInfo ? &GuiTooltipp::onAttachedInfoFocusLost
                                                  : &GuiTooltipp::onAttachedFocusLost);
}

} // namespace NGFxGUI
