/*
 * Draws the expedition map with the ports the proxy reports and keeps the one spot the player has
 * chosen. init binds the clips, wires the mouse and ends in hideAll, which clears the display and
 * has refreshPorts place the ports. refreshPorts turns map positions into picture pixels and
 * stores them packed in m_portSpots; this packed value is also how a port is recognised later.
 * Presses on a port go to selectPort and presses on the coast to onCoastDown, and both record
 * their result through setChosenSpot, which informs the owner. A port signal places the ports anew
 * and drops the choice.
 */
#include "screens/fleet/GuiExpeditionElement.h"

#include "client/GuiSignal.h"
#include "client/GuiSignals.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyExpedition.h"
#include "database/GameNumbers.h"
#include "l10n/L10n.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/GuiTooltipp.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace NGFxGUI {

static_assert(GuiExpeditionElement::kTypeId == 0xC4C85342u);

namespace {

constexpr const char* kClickSound = "vl/gui/menu/buttonPress";
constexpr std::int32_t kPortMouseMask = 13;
constexpr std::int32_t kCoastMouseMask = 7;
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignRight = 1;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kTitleColour = 0xDACFBB;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kFounderColour = 0x00327E;
constexpr std::int32_t kNoGood = static_cast<std::int32_t>(Database::kNoGood);

// Frame labels of the goods icon, indexed by good number, so their order must follow the goods.
// fillGoods also reads the entry at kNoGood for an icon without a good, so the table must reach
// that far.
constexpr const char* kGoodLabels[] = {"holz",  "ziegel", "getreide", "hanf",    "wolle", "metalle",  "honig",
                                       "salz",  "mwaren", "met",      "tuch",    "bier",  "fisch",    "kleidung",
                                       "kaese", "pech",   "felle",    "fleisch", "wein",  "gewuerze", "leer"};

bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// x takes the upper 16 bits and y the lower: 300 and 20 give 19660820. The mask keeps the sign
// bits of a negative y out of x, and the unsigned type keeps the shift free of signed overflow.
std::int32_t pack(std::int32_t x, std::int32_t y)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) & 0xFFFF));
}

} // namespace

// The delegate exists from construction on, because GuiExpedition connects to it before it calls
// init.
GuiExpeditionElement::GuiExpeditionElement(const char* path, Client::UiProxyExpedition& expedition)
    : GuiGroupElement(path), m_expedition(expedition), m_changed(Core::makeRef<Core::Delegate<std::uint32_t>>())
{
    m_portSpots.fill(kNoSpot);
}

GuiExpeditionElement::~GuiExpeditionElement() = default;

// Adding 0.5 before truncating rounds positive values to the nearest pixel: on a map 1000 wide and
// a picture 500 wide, 150 gives 75 and 151 gives 76. A map size of zero yields 0 instead of a
// division by zero.
std::int32_t GuiExpeditionElement::toPicture(double value, double mapSize, double pictureSize)
{
    return mapSize > 0.0 ? static_cast<std::int32_t>(std::trunc(value * pictureSize / mapSize + 0.5)) : 0;
}

// Reverses toPicture only up to rounding: with the same sizes, 151 becomes pixel 76 and comes back
// as 152, so a port's spot can differ slightly from its position on the map.
std::int32_t GuiExpeditionElement::toMap(double value, double pictureSize, double mapSize)
{
    return pictureSize > 0.0 ? static_cast<std::int32_t>(std::trunc(value * mapSize / pictureSize + 0.5)) : 0;
}

std::array<double, 2> GuiExpeditionElement::mapSize() const
{
    const std::array<float, 2> size = m_expedition.mapSize();
    return {static_cast<double>(size[0]), static_cast<double>(size[1])};
}

// Returns false when a required clip is missing. Port buttons and goods icons are not among the
// required ones; a missing one is passed over wherever they are used.
bool GuiExpeditionElement::init(std::int32_t mode, GuiScreen* screen, std::int32_t infoKind, const char* titleId,
                                const char* textId)
{
    m_mode = mode;
    m_screen = screen;
    m_infoKind = infoKind;
    const std::string base = std::string(getPath()) + ".";
    const auto at = [&base](const std::string& relative) { return base + relative; };
    const auto text = [&](const std::string& relative) {
        return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str()));
    };
    const auto focus = [&](const std::string& relative) {
        return Core::RefPtr<GuiFocusElement>(createFocusElement(at(relative).c_str(), ControlParts::freshElementId()));
    };
    const auto button = [&](const std::string& relative, const char* sound) {
        return Core::RefPtr<GuiButton>(createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, sound));
    };

    m_info = button("button_info", kClickSound);
    m_headline = text("headline");
    m_infoText = text("text_info");
    m_townInfo = focus("group_towninfo");
    for (std::size_t i = 0; i < kPortButtons; ++i) {
        char name[16];
        // Port clips count from town_00 with two digits, whereas the goods icons below count from
        // 1 without padding.
        std::snprintf(name, sizeof name, "town_%02u", static_cast<unsigned>(i));
        m_ports[i] = button(name, nullptr);
        if (m_ports[i]) {
            m_ports[i]->addMouseHandler(kPortMouseMask);
        }
    }
    m_spotIcon = focus("icon_marker");
    m_highlight = focus("icon_highlight");
    m_portName = text("text_name");
    m_foundLabel = text("group_towninfo.text_found");
    m_founder = text("group_towninfo.text_founder");
    m_sizeLabel = text("group_towninfo.text_size");
    m_stars = focus("group_towninfo.icon_sterne");
    m_buyLabel = text("group_towninfo.text_buy");
    m_sellLabel = text("group_towninfo.text_sell");
    for (std::size_t i = 0; i < 2; ++i) {
        m_buyIcons[i] = button("group_towninfo.icon_ware_buy_" + std::to_string(i + 1), nullptr);
        m_sellIcons[i] = button("group_towninfo.icon_ware_sell_" + std::to_string(i + 1), nullptr);
    }
    m_picture = focus("group_map.map_overlay");
    m_unknownRegion = text("text_unknown_region");

    const std::string coastPath = at("button_coast");
    GuiMovieBase* own = movie();
    // A null movie also makes this false, so the return below guards the later uses of own.
    const bool coastClip = own != nullptr && view() != nullptr && view()->getVariable(coastPath).isDisplayObject();
    const GuiElement* required[] = {m_info.get(),      m_headline.get(), m_infoText.get(),  m_portName.get(),
                                    m_foundLabel.get(), m_founder.get(),  m_sizeLabel.get(), m_stars.get(),
                                    m_buyLabel.get(),  m_sellLabel.get(), m_picture.get(),  m_unknownRegion.get()};
    for (const GuiElement* element : required) {
        if (!bound(element)) {
            return false;
        }
    }
    if (!coastClip) {
        return false;
    }
    m_coast = Core::makeRef<GuiMouseControlButton>(coastPath.c_str(), ControlParts::freshElementId(), 0, kClickSound);
    // If the movie does not take this very button, the reference is dropped again so that m_coast
    // never points to an unregistered control.
    if (own->addElement(m_coast.get(), m_coast->key()) != m_coast.get()) {
        m_coast.reset();
        return false;
    }
    m_coast->addMouseHandler(kCoastMouseMask);

    // Must be known before hideAll at the end, since refreshPorts scales the port positions with
    // these two values.
    m_mapWidth = getVariableNumber("group_map._width", kDefaultMapWidth);
    m_mapHeight = getVariableNumber("group_map._height", kDefaultMapHeight);

    m_headline->setTextFormatted(Core::fromTextId(titleId).view(), kAlignCentre, kTitleColour, false);
    m_infoText->setTextFormatted(Core::fromTextId(textId).view(), kAlignCentre, kBlack, true);
    m_portName->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_TITLE_NO_REGION").view(), kAlignCentre,
                                 kTitleColour, true);
    m_foundLabel->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_TEXT_FOUND").view(), kAlignRight, kBlack,
                                   false);
    m_sizeLabel->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_TOWN_SIZE").view(), kAlignRight, kBlack, false);
    m_buyLabel->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_TITLE_BUY").view(), kAlignLeft, kBlack, false);
    m_sellLabel->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_TITLE_SELL").view(), kAlignLeft, kBlack,
                                  false);
    m_unknownRegion->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_UNKNOWN_REGION").view(), kAlignCentre,
                                      kBlack, true);

    GuiTooltipp::attach(infoKind, m_info.get(), screen, GuiTooltipp::kScreenInfo);
    // Each goods tooltip is attached once with no good; fillGoods later only swaps its data, so
    // choosing another port needs no new attachment.
    for (auto* icons : {&m_buyIcons, &m_sellIcons}) {
        for (const auto& icon : *icons) {
            if (icon) {
                icon->setVariableBool("prod._visible", false);
                GuiTooltipp::attach(kNoGood, icon.get(), screen, GuiTooltipp::kGood);
            }
        }
    }
    // All port buttons share one handler, which finds the pressed one by comparing the sender with
    // m_ports.
    for (const auto& port : m_ports) {
        if (port) {
            ControlParts::connectPart(own, port->elementId(), GuiMessage::kPressed, this,
                                      &GuiExpeditionElement::onPortPressed);
        }
    }
    ControlParts::connectPart(own, m_coast->elementId(), GuiMessage::kLeftButtonDown, this,
                              &GuiExpeditionElement::onCoastDown);
    ControlParts::connectPart(own, m_coast->elementId(), GuiMessage::kMouseMove, this,
                              &GuiExpeditionElement::onCoastMove);
    // Without a player the ports are still read by hideAll below, but the signal cannot refresh
    // them.
    if (CGFxPlayer* gui = player()) {
        own->connections().push_back(gui->messageQueue().connect(
            Client::GuiSignal::messageId(Client::GuiSignalId::ExpeditionPorts), this,
            &GuiExpeditionElement::onPortsSignal));
    }

    hideAll();
    return true;
}

void GuiExpeditionElement::releaseClip()
{
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), -1);
    GuiGroupElement::releaseClip();
}

// Only the pair -1, -1 hides the icon; a point such as -1, 5 just left of the picture is still
// shown. Positions are relative to the picture, and kPictureX and kPictureY shift them into the
// coordinates of this element.
void GuiExpeditionElement::showSpot(GuiFocusElement* icon, std::int32_t x, std::int32_t y)
{
    if (icon == nullptr) {
        return;
    }
    const bool shown = x != -1 || y != -1;
    icon->setShown(shown);
    icon->setVariableNumber("_x", shown ? x + kPictureX : -1.0);
    icon->setVariableNumber("_y", shown ? y + kPictureY : -1.0);
}

// The town details and the unknown-region text exclude each other. The Port state only switches
// the two; selectPort fills in the name, founder, stars and goods.
void GuiExpeditionElement::setRegionText(RegionText state)
{
    switch (state) {
    case RegionText::NoRegion:
        m_townInfo->setShown(false);
        m_unknownRegion->setShown(true);
        m_unknownRegion->setHtmlText(Core::fromTextId("ID_GUI_EXPEDITION_TEXT_NO_REGION").view());
        m_portName->setText(Core::fromTextId("ID_GUI_EXPEDITION_TITLE_NO_REGION").view());
        break;
    case RegionText::Coast:
        m_townInfo->setShown(false);
        m_unknownRegion->setShown(true);
        m_unknownRegion->setText(
            Core::fromTextId(m_openCoast ? "ID_GUI_EXPEDITION_UNKNOWN_REGION" : "ID_GUI_EXPEDITION_ALL_PORTS").view());
        m_portName->setText(Core::fromTextId("ID_GUI_EXPEDITION_TITLE_UNKNOWN_REGION").view());
        break;
    case RegionText::Port:
        m_townInfo->setShown(true);
        m_unknownRegion->setShown(false);
        break;
    }
}

// Resets the display without invoking the delegate. The values cleared here are the starting
// point; refreshPorts, called last, puts in the ports and the coast flag the proxy reports.
void GuiExpeditionElement::hideAll()
{
    for (std::size_t i = 0; i < kPortButtons; ++i) {
        showSpot(m_ports[i].get(), -1, -1);
        m_portSpots[i] = kNoSpot;
    }
    showSpot(m_spotIcon.get(), -1, -1);
    showSpot(m_highlight.get(), -1, -1);
    setRegionText(RegionText::NoRegion);
    loadMapPicture();
    m_chosenSpot = kNoSpot;
    m_openCoast = false;
    refreshPorts();
}

void GuiExpeditionElement::loadMapPicture()
{
    if (m_picture == nullptr || view() == nullptr) {
        return;
    }
    // The movie's own function loads the picture and finds its target by path, hence the need for
    // both the clip and the view.
    view()->invoke("load3DImage", {movie::Value::fromUtf8(m_picture->getPath()), movie::Value::fromUtf8(kMapPicture)},
                   nullptr);
}

// Port number i in the proxy's list gets button i, and buttons beyond the end of the list are
// hidden and lose their spot. The chosen spot is cleared too, since after a change in the list it
// may no longer belong to the same port.
void GuiExpeditionElement::refreshPorts()
{
    std::vector<Client::UiExpeditionPort> ports;
    bool openCoast = false;
    m_expedition.ports(ports, openCoast);
    m_openCoast = openCoast;
    // The coastline shows only where a press on the coast can choose a spot: in mode 1 and while
    // the proxy reports the coast open.
    setVariableBool("group_map.coastline._visible", m_mode == 1 && m_openCoast);
    const std::array<double, 2> size = mapSize();
    for (std::size_t i = 0; i < kPortButtons; ++i) {
        GuiButton* button = m_ports[i].get();
        if (button == nullptr) {
            continue;
        }
        if (i < ports.size()) {
            const std::int32_t x = toPicture(ports[i].x, size[0], m_mapWidth);
            const std::int32_t y = toPicture(ports[i].y, size[1], m_mapHeight);
            showSpot(button, x, y);
            button->setChecked(false);
            // The rounded pixel position is stored, not the map position; selectPort must repeat
            // the same conversion to find the port again.
            m_portSpots[i] = pack(x, y);
        } else {
            showSpot(button, -1, -1);
            m_portSpots[i] = kNoSpot;
        }
    }
    m_chosenSpot = kNoSpot;
    showSpot(m_spotIcon.get(), -1, -1);
    showSpot(m_highlight.get(), -1, -1);
    setRegionText(RegionText::NoRegion);
}

void GuiExpeditionElement::fillGoods(std::array<Core::RefPtr<GuiButton>, 2>& icons,
                                     const std::array<std::int32_t, 2>& goods)
{
    for (std::size_t i = 0; i < icons.size(); ++i) {
        GuiButton* icon = icons[i].get();
        if (icon == nullptr) {
            continue;
        }
        const std::int32_t good = goods[i];
        // Valid goods run from 0 to just below kNoGood. Good 3 shows the frame "hanf", while -1
        // hides the icon and sets it to the empty frame and tooltip, so nothing stays over from
        // the previous port.
        const bool has = good >= 0 && good < kNoGood;
        icon->setShown(has);
        icon->gotoAndStopChild("button_set.icon", kGoodLabels[has ? good : kNoGood]);
        icon->setTooltipData(has ? good : kNoGood);
    }
}

void GuiExpeditionElement::setChosenSpot(std::int32_t spot)
{
    // The spot is stored before the call because listeners read it back through chosenSpot(); the
    // 0 passed along carries no information.
    m_chosenSpot = spot;
    m_changed->invoke(0);
}

void GuiExpeditionElement::selectPort(std::size_t index)
{
    const std::int32_t spot = m_portSpots[index];
    // A button without a port, or the port already chosen, changes nothing and sends no report.
    if (spot == kNoSpot || spot == m_chosenSpot) {
        return;
    }
    m_chosenSpot = kNoSpot;
    showSpot(m_spotIcon.get(), -1, -1);
    showSpot(m_highlight.get(), -1, -1);
    std::vector<Client::UiExpeditionPort> ports;
    bool openCoast = false;
    // Only positions are kept between calls, so the name, founder, stars and goods are fetched
    // afresh for the press.
    m_expedition.ports(ports, openCoast);
    const std::array<double, 2> size = mapSize();
    for (std::size_t i = 0; i < kPortButtons; ++i) {
        GuiButton* button = m_ports[i].get();
        if (button == nullptr) {
            continue;
        }
        // Unchecking all the others makes the port buttons behave as one group with at most one
        // checked.
        if (i != index) {
            button->setChecked(false);
            continue;
        }
        for (const Client::UiExpeditionPort& port : ports) {
            // Ports are matched by packed pixel position, so this conversion must stay identical
            // to the one in refreshPorts. The first match ends the search.
            if (pack(toPicture(port.x, size[0], m_mapWidth), toPicture(port.y, size[1], m_mapHeight)) != spot) {
                continue;
            }
            setRegionText(RegionText::Port);
            m_portName->setText(port.name.view());
            Core::WideString founder = Core::fromTextId("ID_FMT_TRADER_NAME");
            Client::textReplaceArgs2(founder, port.founderFirstName, port.founderLastName);
            m_founder->setTextFormatted(founder.view(), kAlignLeft, kFounderColour, false);
            // The star count doubles as the frame number; with zero stars the clip is hidden.
            m_stars->setShown(port.stars != 0);
            m_stars->gotoAndStopFrame(port.stars);
            fillGoods(m_buyIcons, port.goodsBought);
            fillGoods(m_sellIcons, port.goodsSold);
            button->setChecked(true);
            setChosenSpot(spot);
            break;
        }
    }
}

// Subtracts the picture's global origin, which the movie reports, from the mouse position. A mouse
// x of 350.6 with an origin of 120 gives 230, the fraction being cut off. An axis whose call fails
// keeps an origin of 0.
std::array<double, 2> GuiExpeditionElement::localMouse(double x, double y) const
{
    double originX = 0.0;
    double originY = 0.0;
    if (movie::MovieView* instance = view(); instance != nullptr && m_picture != nullptr) {
        const movie::Value path = movie::Value::fromUtf8(m_picture->getPath());
        movie::Value answer;
        if (instance->invoke("getGlobalXPos", {path}, &answer)) {
            originX = answer.toNumber();
        }
        if (instance->invoke("getGlobalYPos", {path}, &answer)) {
            originY = answer.toNumber();
        }
    }
    return {std::trunc(x - originX), std::trunc(y - originY)};
}

void GuiExpeditionElement::onPortPressed(const Core::Message& message)
{
    const auto& report = static_cast<const GuiMessage&>(message);
    for (std::size_t i = 0; i < kPortButtons; ++i) {
        if (m_ports[i] && m_ports[i].get() == report.sender()) {
            selectPort(i);
            return;
        }
    }
}

void GuiExpeditionElement::onCoastDown(const Core::Message& message)
{
    if (m_mode != 1) {
        return;
    }
    const auto& report = static_cast<const GuiMouseButtonMessage&>(message);
    const std::array<double, 2> local = localMouse(report.at[0], report.at[1]);
    const auto x = static_cast<std::int32_t>(local[0]);
    const auto y = static_cast<std::int32_t>(local[1]);
    // Must run before setChosenSpot, since the checked button is found by comparing its spot with
    // the old choice.
    for (std::size_t i = 0; i < kPortButtons; ++i) {
        if (m_ports[i] && m_chosenSpot != kNoSpot && m_portSpots[i] == m_chosenSpot) {
            m_ports[i]->setChecked(false);
        }
    }
    setRegionText(RegionText::Coast);
    showSpot(m_spotIcon.get(), x, y);
    showSpot(m_highlight.get(), -1, -1);
    // While the coast is closed the marker still moves to the press, but the choice becomes
    // kNoSpot. The delegate is invoked in either case, so GuiExpedition enables or disables OK to
    // match.
    setChosenSpot(m_openCoast ? pack(x, y) : kNoSpot);
}

void GuiExpeditionElement::onCoastMove(const Core::Message& message)
{
    const auto& report = static_cast<const GuiMouseMoveMessage&>(message);
    // The highlight follows the mouse only where a press would choose a spot; otherwise each move
    // hides it.
    if (m_openCoast && m_mode == 1) {
        const std::array<double, 2> local = localMouse(report.to[0], report.to[1]);
        showSpot(m_highlight.get(), static_cast<std::int32_t>(local[0]), static_cast<std::int32_t>(local[1]));
    } else {
        showSpot(m_highlight.get(), -1, -1);
    }
}

// Placing the ports also drops the current choice, so a spot picked before the signal has to be
// picked again.
void GuiExpeditionElement::onPortsSignal(const Core::Message&)
{
    refreshPorts();
    loadMapPicture();
}

} // namespace NGFxGUI
