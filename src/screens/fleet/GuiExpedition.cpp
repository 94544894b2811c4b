/*
 * Collects a target spot and a return town and passes both to the expedition proxy. The child map
 * element owns the chosen spot; this window listens to its delegate to switch OK on or off and
 * reads the spot back when OK is pressed. Spots are held in picture pixels, so sendExpedition
 * scales them to expedition-map units first. init checks its controls before it connects anything
 * and starts the map element last, when the window is already listening.
 */
#include "screens/fleet/GuiExpedition.h"

#include "client/Ui/UiProxyExpedition.h"
#include "l10n/L10n.h"
#include "screens/fleet/GuiExpeditionElement.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <cmath>
#include <string>
#include <vector>

namespace NGFxGUI {

static_assert(GuiExpedition::kTypeId == 0xF2BF74F0u);

namespace {

constexpr const char* kClickSound = "vl/gui/menu/buttonPress";
constexpr const char* kOpenSound = "vl/gui/popup/open";
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;
// The return-town list's row width in movie units.
constexpr double kTownRowWidth = 440.0;

// Also false for a null pointer, so init can pass in controls whose creation failed.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

} // namespace

GuiExpedition::GuiExpedition(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiExpedition::~GuiExpedition() = default;

// The unsigned copy keeps sign bits out of the shift. For a spot packed from x 100 and y 50, high
// picks 100; with a picture 400 wide and a map 800 wide the result is 200.
std::int32_t GuiExpedition::spotToMap(std::int32_t packed, bool high, double pictureSize, double mapSize)
{
    const auto bits = static_cast<std::uint32_t>(packed);
    const double value = high ? static_cast<double>(bits >> 16) : static_cast<double>(bits & 0xFFFF);
    return GuiExpeditionElement::toMap(value, pictureSize, mapSize);
}

bool GuiExpedition::init()
{
    const std::string dialog = std::string(kDialog) + ".";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    // Each control reports under an id of its own, so that one press never reaches another's handler.
    m_ok = createButton(at("button_ok").c_str(), ControlParts::freshElementId(), 0, kClickSound);
    m_cancel = createButton(at("button_cancel").c_str(), ControlParts::freshElementId(), 0, kClickSound);
    m_label = createTextField(at("text_return_town").c_str());
    m_towns = createPullDownMenu(at("towns").c_str(), 0, ControlParts::freshElementId(), kTownRows, false);
    GuiMovieBase* own = movie();
    const std::string mapPath = at("expedition");
    if (own != nullptr && view() != nullptr && view()->getVariable(mapPath).isDisplayObject()) {
        auto made = Core::makeRef<GuiExpeditionElement>(mapPath.c_str(), m_context.expedition);
        // The element is kept only if the movie hands back this same object; any other answer
        // leaves m_map null, and the check below makes init fail.
        if (own->addElement(made.get(), crc32(mapPath.c_str())) == made.get()) {
            m_map = made;
        }
    }
    // m_map can be set only when own is not null, so passing this check also covers the unguarded
    // uses of own below.
    for (const GuiElement* element : {static_cast<const GuiElement*>(m_ok.get()),
                                      static_cast<const GuiElement*>(m_cancel.get()),
                                      static_cast<const GuiElement*>(m_map.get()),
                                      static_cast<const GuiElement*>(m_label.get()),
                                      static_cast<const GuiElement*>(m_towns.get())}) {
        if (!bound(element)) {
            return false;
        }
    }
    m_label->setTextFormatted(Core::fromTextId("ID_GUI_EXPEDITION_TEXT_TOWNS").view(), kAlignCentre, kBlack, true);
    if (GuiList* towns = m_towns->list()) {
        towns->setRowWidth(kTownRowWidth);
    }

    const std::string cancelPath = at("button_cancel");
    mapKeyDown(kCloseKey, cancelPath.c_str());
    m_cancel->addEventName(kCloseKey, "Action");

    m_size = readDialogSize(*this);
    own->setScreen(this);

    ControlParts::connectPart(own, m_ok->elementId(), GuiMessage::kPressed, this, &GuiExpedition::onOkPressed);
    ControlParts::connectPart(own, m_cancel->elementId(), GuiMessage::kPressed, this, &GuiExpedition::onCancelPressed);
    ControlParts::connectPart(own, m_towns->elementId(), GuiMessage::kChanged, this, &GuiExpedition::onTownChanged);
    // This connection is held by the window itself, not in the movie's list, so releaseClip can
    // cut it by hand.
    m_mapConnection = m_map->changed().connect(this, &GuiExpedition::onMapChanged);

    m_ok->setTextFormatted(Core::fromTextId("ID_GUI_OK").view(), kAlignCentre, kBlack, false);
    m_cancel->setTextFormatted(Core::fromTextId("ID_GUI_CANCEL").view(), kAlignCentre, kBlack, false);
    // No spot is chosen yet; onMapChanged enables OK once the map reports one.
    m_ok->setDisabled(false, false);

    fillTowns();

    // The background ends at the lower edge of OK: a top of 500 and a height of 40 would give 540.
    setDialogBackgroundHeight(m_ok->getVariableNumber("_y", 0.0) + m_ok->getVariableNumber("_height", 0.0), this);
    centerPopup(*this, m_size);

    // Mode 1 lets the player choose a spot on the coast as well as a port. The map's reset in here
    // does not invoke its delegate, so OK stays disabled as set above, and a failure of the map
    // makes the whole window fail to bind.
    return m_map->init(1, this, kInfoKind, "ID_GUI_EXPEDITION_TITLE", "ID_GUI_EXPEDITION_TEXT_INFO");
}

void GuiExpedition::fillTowns()
{
    std::int32_t preferred = 0;
    std::vector<Client::UiReturnTown> entries;
    m_context.expedition.returnTowns(preferred, entries);
    if (static_cast<std::int32_t>(entries.size()) != m_towns->itemCount()) {
        m_towns->clear();
        for (const Client::UiReturnTown& entry : entries) {
            m_towns->addItem(entry.id, entry.name.data(), static_cast<std::int32_t>(kBlack));
        }
    }
    // The proxy names the preferred town by id, the menu selects by position. With ids 3, 7, 9 and
    // 7 preferred, index becomes 1; if the id is not in the list, -1 goes to select.
    std::int32_t index = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == preferred) {
            index = static_cast<std::int32_t>(i);
            break;
        }
    }
    m_towns->select(index);
    m_towns->showCurrent();
}

// Does nothing without a chosen spot, whatever state the OK button is in. x is scaled by the
// widths and y by the heights, each on its own, so picture and map may differ in proportions.
void GuiExpedition::sendExpedition()
{
    if (m_map == nullptr || m_map->chosenSpot() == GuiExpeditionElement::kNoSpot) {
        return;
    }
    Client::UiProxyExpedition& expedition = m_context.expedition;
    const std::array<float, 2> size = expedition.mapSize();
    const std::int32_t x = spotToMap(m_map->chosenSpot(), true, m_map->mapWidth(), size[0]);
    const std::int32_t y = spotToMap(m_map->chosenSpot(), false, m_map->mapHeight(), size[1]);
    // The current id is asked for only when the menu has rows; -1 stands for no return town.
    const std::int32_t town = m_towns->itemCount() > 0 ? m_towns->currentId() : -1;
    expedition.sendExpedition(town, x, y);
}

void GuiExpedition::onOkPressed(const Core::Message&) { sendExpedition(); }

void GuiExpedition::onCancelPressed(const Core::Message&) { close(); }

void GuiExpedition::close()
{
    m_context.expedition.openScreen(false);
}

// The delegate's argument is ignored; the spot is read back from the map, which stores it before
// it reports.
void GuiExpedition::onMapChanged(std::uint32_t)
{
    const bool chosen = m_map != nullptr && m_map->chosenSpot() != GuiExpeditionElement::kNoSpot;
    if (chosen) {
        m_ok->setEnabled(true, true, true);
    } else {
        m_ok->setDisabled(false, false);
    }
}

bool GuiExpedition::onMouseUp(std::int32_t button, double x, double y)
{
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        // Button 2 works in two steps: an open pull-down list is folded first, and only the next
        // release closes the window.
        if (m_towns != nullptr && m_towns->isOpen()) {
            m_towns->setOpen(false);
        } else {
            close();
        }
    }
    return handled;
}

// The connection is cut before the base class releases the clip, so a late report from the map
// cannot reach a window whose controls are going away.
void GuiExpedition::releaseClip()
{
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), -1);
    m_mapConnection.reset();
    GuiScreen::releaseClip();
}

} // namespace NGFxGUI
