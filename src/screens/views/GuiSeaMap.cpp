/*
 * Runs a small sea map screen with an exit button and a list of towns to enter. init binds both,
 * makes the screen the movie's current one, connects the two handlers and fills the list. Each row
 * carries the town's list index as its id, and that id is what a choice hands back to the town
 * list.
 */
#include "screens/views/GuiSeaMap.h"

#include "client/Ui/UiProxyNet.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiScreenFlags.h"
#include "l10n/L10n.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <string>
#include <vector>

namespace NGFxGUI {

static_assert(GuiSeaMap::kTypeId == 0xAA97CBE9u);

namespace {

bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

} // namespace

GuiSeaMap::GuiSeaMap(const char* path, const Context& context) : GuiScreen(path), m_context(context) {}

GuiSeaMap::~GuiSeaMap() = default;

// Both controls are checked before the screen is set and the handlers are connected, so a failed
// init changes neither.
bool GuiSeaMap::init()
{
    const std::string root = std::string(getPath()) + ".";
    m_exit = Core::RefPtr<GuiButton>(
        createButton((root + "button_1").c_str(), ControlParts::freshElementId(), 0, GuiButton::kDefaultClickSound));
    // The label is written only if the button has its clip and a text child can be had, since
    // textChild is used unchecked in the next line.
    if (bound(m_exit.get()) && m_exit->ensureTextChild()) {
        m_exit->textChild()->setTextFormatted(Core::fromTextId("ID_GUI_EXIT_GAME").view(), GuiTextField::kAlignLeft, 0,
                                              false);
    }
    m_towns = Core::RefPtr<GuiList>(createList((root + "townlist").c_str(), ControlParts::freshElementId(),
                                               GuiList::defaultRowFactory(), kRows, 1, 0));
    GuiMovieBase* own = movie();
    if (own == nullptr || !bound(m_exit.get()) || !bound(m_towns.get())) {
        return false;
    }
    own->setScreen(this);
    ControlParts::connectPart(own, m_exit->elementId(), GuiMessage::kPressed, this, &GuiSeaMap::onExitPressed);
    ControlParts::connectPart(own, m_towns->elementId(), GuiMessage::kChanged, this, &GuiSeaMap::onTownChosen);
    fillTownList();
    return true;
}

// Can be called again at any time after init: the old rows are removed first, so no town appears
// twice. The rows are filled and refreshed once, after the last item is added.
void GuiSeaMap::fillTownList()
{
    m_towns->clear();
    std::vector<Client::UiTownListEntry> entries;
    m_context.townList.buildTownEntries(entries);
    for (const Client::UiTownListEntry& entry : entries) {
        // Kept in a local so that the characters passed to addTextItem stay valid during the call.
        const Core::WideString name = Core::fromTextId(entry.nameKey.c_str());
        m_towns->addTextItem(name.data(), entry.listIndex, 0, static_cast<std::int32_t>(GuiTextField::kAlignLeft));
    }
    m_towns->fillRows();
    m_towns->refresh(false, false, true);
}

void GuiSeaMap::onExitPressed(const Core::Message&)
{
    m_context.net.closeNetworkDialog();
    m_context.flags.gameLeave = false;
}

void GuiSeaMap::onTownChosen(const Core::Message&)
{
    // A change report can arrive while the list is empty; there is no town to enter then, and a
    // missing current item is skipped in the same way.
    if (m_towns->itemCount() == 0) {
        return;
    }
    if (const GuiListItem* chosen = m_towns->currentItem()) {
        m_context.townList.enterTown(chosen->id);
    }
}

} // namespace NGFxGUI
