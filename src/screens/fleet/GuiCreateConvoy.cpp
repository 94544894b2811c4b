/*
 * Asks for a name and hands it to one of two proxies. init fixes m_trekMode once, and the title,
 * the question, the default name, the creating call and the closing call all follow that flag. The
 * OK button tracks the input: it is disabled while the trimmed text is empty, and onOkPressed
 * tests the text again before anything is created. OK, Cancel and mouse button 2 all end in close,
 * which only tells the proxy and leaves the clip alone.
 */
#include "screens/fleet/GuiCreateConvoy.h"

#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTrekList.h"
#include "core/MT19937.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Names/NameMgr.h"

#include <string>

namespace NGFxGUI {

static_assert(GuiCreateConvoy::kTypeId == 0xDFE5E0ABu);

namespace {

constexpr const char* kClickSound = "vl/gui/menu/buttonPress";
constexpr const char* kOpenSound = "vl/gui/popup/open";
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;
// Modulus of the random draw: results run from 0 to 254, so the value fits the uint8_t that
// convoyNameKey takes.
constexpr std::uint32_t kNameDraws = 255;

// A control counts as bound only when it was created and its clip is a display object in the
// movie; a null pointer is answered without touching the clip.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

GuiCreateConvoy::GuiCreateConvoy(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiCreateConvoy::~GuiCreateConvoy() = default;

// Two indexes close in from the ends. Five letters with one blank before and a blank and a tab
// after have size 8; begin stops at 1 and end at 6, which leaves the five letters. In text of
// blanks only, begin reaches end, the second loop does not run and the result is empty.
Core::WideString GuiCreateConvoy::trimmed(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return Core::WideString(text.substr(begin, end - begin));
}

bool GuiCreateConvoy::init()
{
    // A cart train when its proxy holds the town of a new one, else a convoy.
    m_trekMode = m_context.trekList.heldTown() != nullptr && !m_context.trekList.organizing();
    const std::string dialog = std::string(kDialog) + ".";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    m_ok = createButton(at("button_ok").c_str(), ControlParts::freshElementId(), 0, kClickSound);
    m_cancel = createButton(at("button_exit").c_str(), ControlParts::freshElementId(), 0, kClickSound);
    m_title = createTextField(at("title").c_str());
    m_question = createTextField(at("text1").c_str());
    m_input = createTextInput(at("text_input").c_str(), ControlParts::freshElementId());
    // All five controls are dereferenced without a test further down, so init must give up here,
    // before the first connection is made.
    for (const GuiElement* element : {static_cast<const GuiElement*>(m_ok.get()),
                                      static_cast<const GuiElement*>(m_cancel.get()),
                                      static_cast<const GuiElement*>(m_title.get()),
                                      static_cast<const GuiElement*>(m_question.get()),
                                      static_cast<const GuiElement*>(m_input.get())}) {
        if (!bound(element)) {
            return false;
        }
    }
    m_input->setMaxChars(kMaxChars);
    m_input->setRestrict(kRestrict);
    m_input->setSelectionMode(GuiTextInput::kSelectAll);
    // The size is read before the background height is changed, and this stored value serves the
    // centring below and the one after each viewport change.
    m_size = readDialogSize(*this);
    setDialogBackgroundHeight(kContentHeight, this);

    const std::string exitPath = at("button_exit");
    mapKeyDown(kCloseKey, exitPath.c_str());
    m_cancel->addEventName(kCloseKey, "Action");
    GuiMovieBase* own = movie();
    own->setScreen(this);
    ControlParts::connectPart(own, m_ok->elementId(), GuiMessage::kPressed, this, &GuiCreateConvoy::onOkPressed);
    ControlParts::connectPart(own, m_cancel->elementId(), GuiMessage::kPressed, this,
                              &GuiCreateConvoy::onCancelPressed);
    ControlParts::connectPart(own, m_input->elementId(), GuiMessage::kInputConfirmed, this,
                              &GuiCreateConvoy::onInputCommitted);
    ControlParts::connectPart(own, m_input->elementId(), GuiMessage::kTextChanged, this,
                              &GuiCreateConvoy::onInputChanged);
    // Without a player the pop-up still works; it is just not centred again when the viewport
    // changes.
    if (CGFxPlayer* gui = player()) {
        own->connections().push_back(
            gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this, &GuiCreateConvoy::onViewportChanged));
    }

    m_ok->setTextFormatted(Core::fromTextId("ID_GUI_OK").view(), kAlignCentre, kBlack, false);
    m_cancel->setTextFormatted(Core::fromTextId("ID_GUI_CANCEL").view(), kAlignCentre, kBlack, false);
    Core::WideString title = Core::fromTextId("ID_HTML_TMPL_CENTER_BOLD");
    Client::replaceAll(title, Core::WideString(u"%1"),
                       Core::fromTextId(m_trekMode ? "ID_GUI_TREK_CREATE" : "ID_GUI_KONVOI_CREATE"));
    m_title->setHtmlText(title.view());
    m_question->setTextFormatted(
        Core::fromTextId(m_trekMode ? "ID_GUI_TREK_NAME_QUESTION" : "ID_GUI_KONVOI_NAME_QUESTION").view(), kAlignCentre,
        kBlack, false);

    m_defaultName = makeDefaultName();
    m_input->setTextFormatted(m_defaultName.view(), kAlignCentre, kBlack, false);
    // A nameless convoy is never sent: OK waits for a name that is not blank.
    if (trimmed(m_defaultName.view()).isEmpty()) {
        m_ok->setDisabled(false, false);
    }
    centerPopup(*this, m_size);
    return true;
}

// The word for a cart train is fixed; a convoy's name is drawn by the region of the town where the
// observed ship lies. The result is empty without a ship, a town, a usable region, name tables or
// a key, and init then disables OK.
Core::WideString GuiCreateConvoy::makeDefaultName() const
{
    if (m_trekMode) {
        return Core::fromTextId("ID_GUI_TREK");
    }
    const Database::Ship* ship = m_context.states != nullptr ? m_context.states->observation().ship() : nullptr;
    const Database::Town* town = nullptr;
    if (ship != nullptr) {
        // A ship in a convoy lies where the convoy is; one without a convoy lies where it is laid
        // up.
        const Database::Hideout* place =
            ship->convoy() != nullptr ? ship->convoy()->location() : ship->layUpLocation();
        // The cast gives null both for a missing place and for a hideout that is not a town, and
        // either case leads to kNoRegion.
        town = dynamic_cast<const Database::Town*>(place);
    }
    const std::uint32_t region = town != nullptr ? town->region : kNoRegion;
    // The draw is taken before the region is tested, so it advances the generator by one even when
    // no name results; moving it below the test would shift the numbers drawn afterwards. A raw
    // value of 600 gives 90.
    const std::uint32_t draw = m_context.random != nullptr ? m_context.random->nextUInt32() % kNameDraws : 0;
    const Shared::NameMgr* names = m_context.names;
    if (region >= kNoRegion || names == nullptr) {
        return Core::WideString();
    }
    const std::string key = names->convoyNameKey(static_cast<std::uint8_t>(draw), region);
    return key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
}

Core::WideString GuiCreateConvoy::inputText() const
{
    return Core::WideString(std::u16string_view(m_input->getTextFieldText().toWide()));
}

// The flag from init picks the proxy, not the present state of the cart-train proxy, so the
// closing call matches the creating call even if creating has changed that state.
void GuiCreateConvoy::close()
{
    if (m_trekMode) {
        m_context.trekList.closeCreate();
    } else {
        m_context.convoy.closeCreateConvoy();
    }
}

void GuiCreateConvoy::onOkPressed(const Core::Message&)
{
    const Core::WideString name = inputText();
    if (trimmed(name.view()).isEmpty()) {
        // Nothing nameless is sent.
    } else if (m_trekMode) {
        m_context.trekList.createTrek(name);
    } else {
        m_context.convoy.createConvoy(name);
    }
    // Reached from every branch, so OK on a blank field ends just as Cancel does.
    close();
}

void GuiCreateConvoy::onCancelPressed(const Core::Message&) { close(); }

// Confirming the input only tidies the field by writing the trimmed name back; nothing is created
// until OK is pressed.
void GuiCreateConvoy::onInputCommitted(const Core::Message&)
{
    const Core::WideString name = trimmed(inputText().view());
    m_input->setTextFormatted(name.view(), kAlignCentre, kBlack, false);
}

// Applies the same blank test as onOkPressed, so three spaces disable OK and the first visible
// character enables it.
void GuiCreateConvoy::onInputChanged(const Core::Message&)
{
    if (trimmed(inputText().view()).isEmpty()) {
        m_ok->setDisabled(false, false);
    } else {
        m_ok->setEnabled(true, true, true);
    }
}

void GuiCreateConvoy::onViewportChanged(const Core::Message&) { centerPopup(*this, m_size); }

bool GuiCreateConvoy::onMouseUp(std::int32_t button, double x, double y)
{
    // The base class sees the release first, and its answer is returned unchanged even when button
    // 2 closes the pop-up.
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        close();
    }
    return handled;
}

} // namespace NGFxGUI
