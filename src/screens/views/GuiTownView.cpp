/*
 * Ties three buttons of the town view's movie to game actions and lets a GUI signal show or hide
 * the movie. init() creates and labels the buttons, then registers the screen and connects the
 * handlers. A press reaches onPressed by element id and becomes an office request or a window
 * request. The handlers read m_buttons unchecked, so they rely on init() connecting them only once
 * all three are bound.
 */
#include "screens/views/GuiTownView.h"

#include "client/GuiSignal.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxyTownList.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <string>

namespace NGFxGUI {

static_assert(GuiTownView::kTypeId == 0x97682A6Au);

namespace {

// An element can exist while its clip is no display object, so both are tested.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// Same order as m_buttons: entry 0 labels button_1.
constexpr const char* kTexts[] = {"ID_GUI_START_EDITOR", "ID_GUI_CREATE_OBJECT", "ID_GUI_PERFORMANCE_TEST"};

} // namespace

GuiTownView::GuiTownView(const char* path, const Context& context) : GuiScreen(path), m_context(context) {}

GuiTownView::~GuiTownView() = default;

GuiButton* GuiTownView::button(std::int32_t number) const
{
    return number >= 1 && number <= 3 ? m_buttons[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

bool GuiTownView::init()
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // Names in the movie count from 1: index 0 gives "<path>.button_1".
        const std::string path = std::string(getPath()) + ".button_" + std::to_string(i + 1);
        m_buttons[i] = Core::RefPtr<GuiButton>(
            createButton(path.c_str(), ControlParts::freshElementId(), 0, GuiButton::kDefaultClickSound));
        // One missing button fails the screen before anything is connected.
        if (!bound(m_buttons[i].get())) {
            return false;
        }
        if (m_buttons[i]->ensureTextChild()) {
            m_buttons[i]->textChild()->setTextFormatted(Core::fromTextId(kTexts[i]).view(), GuiTextField::kAlignLeft,
                                                        0, false);
        }
    }
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    own->setScreen(this);
    for (const auto& entry : m_buttons) {
        ControlParts::connectPart(own, entry->elementId(), GuiMessage::kPressed, this, &GuiTownView::onPressed);
    }
    // Without a player init() still succeeds, but the screen does not follow GuiShown.
    if (CGFxPlayer* gui = player()) {
        own->connections().push_back(gui->messageQueue().connect(
            Client::GuiSignal::messageId(Client::GuiSignalId::GuiShown), this, &GuiTownView::onShown));
    }
    return true;
}

void GuiTownView::onPressed(const Core::Message& message)
{
    const std::int32_t id = static_cast<const GuiMessage&>(message).elementId();
    if (id == m_buttons[1]->elementId()) {
        m_context.townList.requestOffice();
    } else if (id == m_buttons[2]->elementId()) {
        // Null without a client; the press then has no effect.
        Client::StateMgr* states = m_context.states;
        if (states != nullptr && states->canOpenWindow(kPerformanceTestWindow, true)) {
            states->pushWindowRequest(kPerformanceTestWindow, true);
        }
    }
    // Button 1 (the editor) does nothing.
}

void GuiTownView::onShown(const Core::Message& message)
{
    const auto& signal = static_cast<const Client::GuiSignal&>(message);
    if (movie::MovieView* instance = view()) {
        // Any value of a() but 0 shows the movie.
        instance->setVariable("_level0._visible", movie::Value(signal.a() != 0));
    }
}

} // namespace NGFxGUI
