/*
 * Drives the in-game HUD layer: speed buttons, chat in its several modes, fading user messages,
 * the scenario panel, the list of other players and the mouse tooltips. init() binds the movie's
 * clips and connects keys, widget messages and game signals to handlers, so nothing else here
 * works until it has returned true. Handlers read state from the proxies in m_context, write it
 * into the clips and send the player's commands back through the same proxies. updateAnimations()
 * runs the polled part, namely hover tooltips and the scenario text. m_chatMode decides which chat
 * clips show, and m_tooltipShown is shared by all hover sources.
 */
#include "screens/hud/GuiMainOverlay.h"

#include "client/GuiSignal.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyMission.h"
#include "client/Ui/UiProxyNet.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "screens/hud/AvatarList.h"
#include "screens/hud/ChatListItem.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace NGFxGUI {

// Pins the type id declared in the header: changing it there alone stops the build here.
static_assert(GuiMainOverlay::kTypeId == 0x1A99D974u);

namespace {

constexpr const char* kClickSound = "vl/gui/menu/buttonPress";
constexpr std::uint32_t kTweenFlags = GuiScreen::kMatchPath | GuiScreen::kRestartFromStart;
constexpr std::uint32_t kShadowPreset = 1;

// The speed and chat buttons stand along the top right, each this far from the board's right edge.
struct SpeedButtonPlace {
    const char* x;
    double fromRight;
};
// Neighbouring buttons stand 56 units apart. On a board 1280 units wide, button_chat_history lands
// at 1280 - 292 = 988 and button_superfastforward at 1280 - 68 = 1212.
constexpr SpeedButtonPlace kSpeedButtonPlaces[] = {{"button_chat_history._x", 292.0},
                                                   {"button_chat._x", 236.0},
                                                   {"button_pause._x", 180.0},
                                                   {"button_fastforward._x", 124.0},
                                                   {"button_superfastforward._x", 68.0}};

// What a build-status signal's argument tells the player.
constexpr const char* kBuildMessages[] = {"ID_GUI_BUILD_REQUIREMENT_GOLD_TITLE", "ID_GUI_BUILD_MSG_RESIDENT",
                                          "ID_GUI_BUILD_MSG_PRODUCTION_DOVAR", "ID_GUI_BUILD_MSG_PLACE_INVALID"};

// An element object can exist although its path led to no clip in the movie, so a non-null pointer
// alone does not prove that the part can be used.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// Yields -1 for a message that is not a GuiSignal. The handlers compare the result with 0, with 1
// or with a range starting at 0, so such a message never matches a real case.
std::int32_t signalArgument(const Core::Message& message)
{
    const auto* signal = dynamic_cast<const Client::GuiSignal*>(&message);
    return signal != nullptr ? signal->a() : -1;
}

// Gives six lower-case digits without a prefix, the form the text colour template is filled with:
// 0xFF turns into "0000ff". The mask drops everything above 24 bits, so the six digits and the
// terminator always fit into the buffer.
std::u16string hexColour(std::uint32_t colour)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06x", static_cast<unsigned>(colour & 0xFFFFFFu));
    return std::u16string(digits, digits + 6);
}

} // namespace

GuiMainOverlay::GuiMainOverlay(const char* path, const Context& context) : GuiScreen(path), m_context(context) {}

GuiMainOverlay::~GuiMainOverlay() = default;

// Returns false when there is no movie or a required clip is not bound; up to that point no
// handler is connected and no key mapped. The order afterwards matters: sizes are measured and the
// chat mode applied before placePanels() runs, and messages are connected last, when each handler
// finds its widgets ready.
bool GuiMainOverlay::init()
{
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    GuiTooltipp::bindOverlay(this);

    const std::string base = std::string(getPath()) + ".";
    const auto at = [&base](const char* relative) { return base + relative; };
    const auto button = [&](const char* relative) {
        return Core::RefPtr<GuiButton>(
            createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, kClickSound));
    };
    m_fastForward = button("button_fastforward");
    m_superFastForward = button("button_superfastforward");
    m_pause = button("button_pause");
    m_chat = button("button_chat");
    m_historyButton = button("button_chat_history");
    m_historyExit = button("network_chat.chat_history.button_exit");
    m_message = createTextField(at("user_message.message").c_str());
    m_scenario = createTextField(at("scenario_info.mctext").c_str());
    m_input = createTextInput(at("network_chat.text_input").c_str(), ControlParts::freshElementId());
    m_chatList = createList(at("network_chat.chat_list").c_str(), ControlParts::freshElementId(),
                            GuiList::defaultRowFactory(), kChatRows, 1, 0);
    m_history = createScrollText(at("network_chat.chat_history").c_str(), ControlParts::freshElementId(),
                                 static_cast<std::int32_t>(GuiScrollText::kModeBottom));
    m_avatarList = createList(at("list_avatar").c_str(), ControlParts::freshElementId(),
                              &ClipListElement::create<AvatarListElement>, kAvatarRows, 1, 0);
    // The chat button, the history button and the history's exit button are missing from this list
    // on purpose: the screen works without them, and each is tested for null before use.
    // Everything listed is dereferenced later without a test, so an element taken out of the list
    // needs its own checks.
    for (const GuiElement* required :
         {static_cast<const GuiElement*>(m_fastForward.get()), static_cast<const GuiElement*>(m_superFastForward.get()),
          static_cast<const GuiElement*>(m_pause.get()), static_cast<const GuiElement*>(m_message.get()),
          static_cast<const GuiElement*>(m_scenario.get()), static_cast<const GuiElement*>(m_input.get()),
          static_cast<const GuiElement*>(m_chatList.get()), static_cast<const GuiElement*>(m_history.get()),
          static_cast<const GuiElement*>(m_avatarList.get()),
          static_cast<const GuiElement*>(GuiTooltipp::mouseTooltip()),
          static_cast<const GuiElement*>(GuiTooltipp::infoTooltip())}) {
        if (!bound(required)) {
            return false;
        }
    }

    if (CGFxPlayer* gui = player()) {
        own->connections().push_back(
            gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this, &GuiMainOverlay::onViewportChanged));
    }

    m_inputWidth = m_input->getVariableNumber("_width", 0.0);
    m_inputHeight = m_input->getVariableNumber("_height", 0.0);
    m_input->setSelectionMode(GuiTextInput::kSelectClear);
    m_input->setMaxChars(kMaxChars);
    m_input->setRestrict(kRestrict);
    // Measured once and kept, because placePanels() subtracts it from the board height every time
    // it places the chat panel. It has to be read before the first placePanels() call below.
    m_chatHeight = getVariableNumber("network_chat._height", 0.0);

    // updateScenarioInfo() reads this flag back as its record of whether the panel is up. Starting
    // hidden makes the first mission text count as new, so it gets written and placed.
    setVariableBool("scenario_info._visible", false);
    // placePanels() positions the panel from its bottom edge by reading its height, so the height
    // has to follow the length of the text.
    m_scenario->enableAutoHeight();
    m_message->setShadowFilter(15.9, 15.9, 10.0, 45.0, 0.0, 0, 0.6);
    applyTextShadowPreset(m_scenario.get(), kShadowPreset);

    // The proxy's gameRunning() value is used as the chat mode here. Anything outside kChatOff to
    // kChatHistory falls back to kChatOff, since applyChatMode() has no case for other values and
    // would hide the chat clips without resetting their contents.
    const std::int32_t mode = m_context.net.gameRunning();
    m_chatMode = mode >= kChatOff && mode <= kChatHistory ? mode : kChatOff;
    applyChatMode(m_chatMode);
    placePanels();
    for (std::int32_t row = 0; row < kChatRows; ++row) {
        // A row's text child is created on demand, so it must be ensured before the shadow can be
        // applied to it; rows without an element are skipped.
        if (GuiListElement* element = m_chatList->rowElement(row); element != nullptr && element->ensureTextChild()) {
            applyTextShadowPreset(element->textChild(), kShadowPreset);
        }
    }

    const std::string fastForwardPath = at("button_fastforward");
    const std::string superPath = at("button_superfastforward");
    // The two fast-forward keys are mapped for press and release because fast forward lasts as
    // long as the key is held. The pause and chat keys act once per press and need no release.
    mapKeyDown(kFastForwardKey, fastForwardPath.c_str());
    mapKeyUp(kFastForwardKey, fastForwardPath.c_str());
    mapKeyDown(kSuperFastForwardKey, superPath.c_str());
    mapKeyUp(kSuperFastForwardKey, superPath.c_str());
    mapKeyDown(kPauseKey, at("button_pause").c_str());
    mapKeyDown(kChatKey, at("button_chat").c_str());
    mapKeyDown(kChatHistoryKey, at("button_chat_history").c_str());
    m_fastForward->addEventName(kFastForwardKey, "Action");
    m_superFastForward->addEventName(kSuperFastForwardKey, "Action");
    m_pause->addEventName(kPauseKey, "Action");
    if (m_chat) {
        m_chat->addEventName(kChatKey, "Action");
    }
    if (m_historyButton) {
        m_historyButton->addEventName(kChatHistoryKey, "Action");
    }

    for (std::int32_t row = 0; row < kAvatarRows; ++row) {
        if (GuiListElement* element = m_avatarList->rowElement(row)) {
            element->setTooltipId(0);
            GuiTooltipp::attach(0, element, this, GuiTooltipp::kNetworkPlayer);
        }
    }
    m_avatarList->setVariableBool("_visible", false);
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    own->setScreen(this);

    // Ends of tweens come through the movie's own queue, whereas the game signals further down
    // come through the player's queue. A handler connected to the wrong one would simply never be
    // called.
    own->connections().push_back(own->queue().connect(GuiAniMessage::kId, this, &GuiMainOverlay::onAnimationEnd));
    ControlParts::connectPart(own, m_fastForward->elementId(), GuiMessage::kActionKeyDown, this,
                              &GuiMainOverlay::onFastForwardDown);
    ControlParts::connectPart(own, m_fastForward->elementId(), GuiMessage::kActionKeyUp, this,
                              &GuiMainOverlay::onFastForwardUp);
    // The super-fast-forward, pause and chat-history buttons take their keys and do nothing more.
    if (m_chat) {
        ControlParts::connectPart(own, m_chat->elementId(), GuiMessage::kPressed, this, &GuiMainOverlay::onChatPressed);
    }
    if (m_historyExit) {
        ControlParts::connectPart(own, m_historyExit->elementId(), GuiMessage::kPressed, this,
                                  &GuiMainOverlay::onHistoryExitPressed);
    }
    ControlParts::connectPart(own, m_input->elementId(), GuiMessage::kInputConfirmed, this,
                              &GuiMainOverlay::onInputConfirmed);
    ControlParts::connectPart(own, m_input->elementId(), GuiMessage::kInputCancelled, this,
                              &GuiMainOverlay::onInputCancelled);
    ControlParts::connectPart(own, m_avatarList->elementId(), GuiMessage::kChanged, this,
                              &GuiMainOverlay::onAvatarSelected);
    // Without a player the screen still initialises, but it then follows no game signals and shows
    // only what is set up here or polled each frame.
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        const auto on = [&](Client::GuiSignalId id, void (GuiMainOverlay::*method)(const Core::Message&)) {
            own->connections().push_back(queue.connect(Client::GuiSignal::messageId(id), this, method));
        };
        on(Client::GuiSignalId::BuildStatus, &GuiMainOverlay::onBuildStatus);
        on(Client::GuiSignalId::UserMessage, &GuiMainOverlay::onUserMessage);
        on(Client::GuiSignalId::Chat, &GuiMainOverlay::onChatLine);
        on(Client::GuiSignalId::NetworkOverlay, &GuiMainOverlay::onChatModeChanged);
        // A new day and mission progress share one handler, which rewrites the text even if the
        // panel is already visible.
        on(Client::GuiSignalId::NewDay, &GuiMainOverlay::onScenarioChanged);
        on(Client::GuiSignalId::MissionProgress, &GuiMainOverlay::onScenarioChanged);
        on(Client::GuiSignalId::NetworkPlayers, &GuiMainOverlay::onPlayersChanged);
        on(Client::GuiSignalId::GameShown, &GuiMainOverlay::onGameShown);
    }
    return true;
}

// Tooltips are switched off while this screen's clip still exists; only then does the base class
// let go of it.
void GuiMainOverlay::releaseClip()
{
    GuiTooltipp::setEnabled(false, false);
    GuiScreen::releaseClip();
}

void GuiMainOverlay::onHide() { GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1); }

// Tells typing from playing: while it is true, onKeyDown() leaves the speed and talk keys to the
// base class, so letters in a chat line do not steer the game. Also false before init() has
// created the input.
bool GuiMainOverlay::chatInputFocused() const { return m_input && activeTextInput() == m_input.get(); }

// ---- keys -------------------------------------------------------------------------------------

bool GuiMainOverlay::onKeyDown(std::int32_t key)
{
    // Handled ahead of the focus test, so the history can be toggled while the player is typing.
    // The key then still travels on to the base class.
    if (key == kChatHistoryKey) {
        m_context.net.toggleOverlayPanel(kChatHistory);
    }
    if (!chatInputFocused()) {
        switch (key) {
        // Leaves the switch with break, not return: talking starts and the base class sees the key
        // as well. The speed keys return true and end there.
        case kPushToTalkKey: m_context.game.setTalkKey(true); break;
        case kSlowerKey: m_context.game.sendGameSpeed(false); return true;
        // Swallowed without effect, so the base class does not get to act on it.
        case kSuperFastForwardKey: return true;
        case kFastForwardKey:
            m_context.game.sendFastForward(true);
            m_fastForwardHeld = true;
            return true;
        case kFasterKey: m_context.game.sendGameSpeed(true); return true;
        default: break;
        }
    }
    return GuiScreen::onKeyDown(key);
}

bool GuiMainOverlay::onKeyUp(std::int32_t key)
{
    if (key == kPushToTalkKey) {
        // Asks whether the player is talking and not whether the chat has focus. A talk key
        // pressed before the chat input opened is therefore still released properly, and one typed
        // as a letter switches nothing.
        if (m_context.game.isLocalPlayerTalking()) {
            m_context.game.setTalkKey(false);
        }
        return GuiScreen::onKeyUp(key);
    }
    if (key == kFastForwardKey) {
        // Only the release of a press that switched fast forward on switches it off: a key typed
        // into the chat changes no speed.
        if (m_fastForwardHeld) {
            m_context.game.sendFastForward(false);
        }
        m_fastForwardHeld = false;
        return true;
    }
    return GuiScreen::onKeyUp(key);
}

// ---- chat -------------------------------------------------------------------------------------

void GuiMainOverlay::setChatMode(std::int32_t mode)
{
    m_chatMode = mode;
    m_context.net.setGameRunning(mode);
    applyChatMode(mode);
}

// Brings the clips in line with a mode without recording it, so callers set m_chatMode themselves.
// The input shows in kChatInput and kChatHistory, the short list in kChatLines and kChatInput, the
// history in kChatHistory alone. Contents are refilled on entry because a hidden view is not kept
// up to date by onChatLine().
void GuiMainOverlay::applyChatMode(std::int32_t mode)
{
    m_input->setVariableBool("_visible", mode == kChatInput || mode == kChatHistory);
    m_chatList->setVariableBool("_visible", mode == kChatLines || mode == kChatInput);
    m_history->setVariableBool("_visible", mode == kChatHistory);
    switch (mode) {
    case kChatOff:
        m_input->setDisabled(false, false);
        // The kept text is emptied together with the field; appendNewestHistoryLine() builds on
        // m_historyText, so the two must stay equal.
        m_historyText.clear();
        m_history->setText(m_historyText);
        break;
    case kChatLines:
        fillChatList();
        // Keyboard focus is taken from the input before it is deactivated. From here on
        // chatInputFocused() is false and the speed keys work again.
        setActiveTextInput(nullptr);
        m_input->onDeactivate();
        m_input->setDisabled(false, false);
        break;
    case kChatInput:
        m_input->setEnabled(true, true, true);
        setActiveTextInput(m_input.get());
        m_input->focusInput();
        fillChatList();
        break;
    case kChatHistory:
        m_input->setEnabled(true, true, true);
        setActiveTextInput(m_input.get());
        m_input->focusInput();
        fillChatHistory();
        break;
    default: break;
    }
}

// Rebuilds the short list from the newest lines that are still young enough. At most the first
// kChatRows entries are looked at, and an expired one uses up its place, so the list can hold
// fewer rows than that but never reaches further back.
void GuiMainOverlay::fillChatList()
{
    m_chatList->clear();
    const Client::UiProxyNet& net = m_context.net;
    const auto& lines = net.chatLines();
    const Core::WideString pattern = Core::fromTextId("ID_GUI_NETWORK_CHAT_ENTRY");
    const float now = net.time();
    const auto duration = static_cast<float>(net.chatDisplayTime());
    for (std::size_t i = 0; i < static_cast<std::size_t>(kChatRows) && i < lines.size(); ++i) {
        const Client::UiProxyNet::ChatLine& line = lines[i];
        // The limit itself counts as expired: with a display time of 10, a line stamped 90 is
        // shown at 99.5 but no longer at 100.
        if (!(now - line.time < duration)) {
            continue;
        }
        // A line can name a slot beyond the current player count. The text is then shown with an
        // empty name instead of reading an entry that is not there.
        const Client::UiProxyNet::PlayerEntry* speaker =
            line.slot < net.playerCount() ? net.playerEntry(line.slot) : nullptr;
        const std::u16string_view name = speaker != nullptr ? speaker->info.name.view() : std::u16string_view();
        const Core::WideString text = chatEntryText(pattern.view(), name, line.text.view());
        m_chatList->addItem(Core::makeRef<ChatListItem>(line.slot, std::u16string(text.view()).c_str()).get());
    }
    m_chatList->fillRows();
    m_chatList->refresh(false, false, false);
}

// Formats one history line as coloured HTML ending in a line break. The caller must pass an index
// below count, and count must be the present number of chat lines: nothing is checked here, and
// the unsigned subtraction would wrap on a larger index.
std::u16string GuiMainOverlay::historyLine(std::size_t index, std::size_t count) const
{
    std::u16string text;
    const Client::UiProxyNet& net = m_context.net;
    const auto& lines = net.chatLines();
    // The proxy keeps the newest line first; the history counts from the oldest.
    const Client::UiProxyNet::ChatLine& line = lines[count - 1 - index];
    const Client::UiProxyNet::PlayerEntry* speaker =
        line.slot < net.playerCount() ? net.playerEntry(line.slot) : nullptr;
    const std::u16string_view name = speaker != nullptr ? speaker->info.name.view() : std::u16string_view();
    const Core::WideString entry =
        chatEntryText(Core::fromTextId("ID_GUI_NETWORK_CHAT_ENTRY_HTML").view(), name, line.text.view());
    // The newest line is always white and the colours alternate from there, so a line keeps
    // its colour while older lines join the history.
    const bool odd = (count % 2) != 0;
    // With three lines, indexes 0, 1 and 2 give white, kHistoryEvenColour, white; with four they
    // give kHistoryEvenColour, white, kHistoryEvenColour, white. The last one is white both times.
    const std::uint32_t colour = (index + (odd ? 1 : 0)) % 2 == 0 ? kHistoryEvenColour : kWhite;
    Core::WideString coloured = Core::fromTextId("ID_GUI_TEXT_COLOR");
    Core::textReplaceArgs(coloured, {hexColour(colour), std::u16string(entry.view())});
    text = coloured.view();
    text += u"<br>";
    return text;
}

void GuiMainOverlay::fillChatHistory()
{
    m_historyText.clear();
    const std::size_t count = m_context.net.chatLines().size();
    // Oldest first: the newest line stands at the bottom, where new lines are appended.
    for (std::size_t i = 0; i < count; ++i) {
        m_historyText += historyLine(i, count);
    }
    // historyLine() ends on white, and recording that here lets appendNewestHistoryLine() give the
    // next line the other colour.
    m_lastHistoryColour = kWhite;
    m_history->setText(m_historyText);
}

// Extends the kept text instead of rebuilding it, so lines on screen keep their colours. A rebuild
// would flip them: after white, kHistoryEvenColour, white, a fourth line added here takes
// kHistoryEvenColour, while fillChatHistory() would make that line white and shift the three above
// it.
void GuiMainOverlay::appendNewestHistoryLine()
{
    const std::size_t count = m_context.net.chatLines().size();
    if (count == 0) {
        return;
    }
    // The line below the last one takes the other colour.
    const Client::UiProxyNet::ChatLine& line = m_context.net.chatLines().front();
    const Client::UiProxyNet& net = m_context.net;
    const Client::UiProxyNet::PlayerEntry* speaker =
        line.slot < net.playerCount() ? net.playerEntry(line.slot) : nullptr;
    const std::u16string_view name = speaker != nullptr ? speaker->info.name.view() : std::u16string_view();
    const Core::WideString entry =
        chatEntryText(Core::fromTextId("ID_GUI_NETWORK_CHAT_ENTRY_HTML").view(), name, line.text.view());
    m_lastHistoryColour = m_lastHistoryColour == kWhite ? kHistoryEvenColour : kWhite;
    Core::WideString text = Core::fromTextId("ID_GUI_TEXT_COLOR");
    Core::textReplaceArgs(text, {hexColour(m_lastHistoryColour), std::u16string(entry.view())});
    m_historyText += text.view();
    m_historyText += u"<br>";
    m_history->setText(m_historyText);
}

// ---- avatars, messages, scenario ----------------------------------------------------------------

void GuiMainOverlay::fillAvatarList()
{
    m_avatarList->clear();
    std::vector<Client::UiNetPlayerRow> rows;
    m_context.net.fillPlayerList(rows);
    Client::StateMgr* states = m_context.states;
    // Without a state manager the local slot is unknown, and kNoSlot stands in so that no player
    // with a real slot is mistaken for the local one.
    const std::uint8_t local = states != nullptr ? states->observation().localPlayerSlot() : Client::UiProxyNet::kNoSlot;
    for (const Client::UiNetPlayerRow& row : rows) {
        // The list shows the other players only, and a row without an avatar has nothing to draw.
        // Skipped rows leave no gap, so an item's position in the list is not its slot; the slot
        // travels inside the item.
        if (row.slot == local || row.avatar == Client::UiProxyNet::kNoSlot) {
            continue;
        }
        auto item = Core::makeRef<AvatarListItem>(row.slot, 2);
        item->name = row.name;
        item->secondText = row.traderText;
        item->slot = row.slot;
        item->avatar = row.avatar;
        item->town = row.tradeTown;
        item->fastForward = row.speedFlag != 0;
        item->further = row.muted;
        item->speech = row.talking;
        item->seaBattle = row.observing != 0;
        item->paused = row.valueH;
        m_avatarList->addItem(item.get());
    }
    m_avatarList->fillRows();
    m_avatarList->refresh(false, false, false);
}

// Shows a message in three stages. The alpha tween from 100 to 99 is barely visible and serves as
// a timer for the hold; its end makes onAnimationEnd() start the fade from 99 to 0, and the end of
// the fade hides the clip.
void GuiMainOverlay::showUserMessage(const Core::WideString& text)
{
    Core::WideString html = Core::fromTextId("ID_HTML_TMPL_CENTER");
    Core::textReplaceArg(html, text.view());
    // Centred also where the field does not read the template's paragraph alignment.
    m_message->setAlignment(GuiTextField::kAlignCenter);
    m_message->setHtmlText(html.view());
    m_message->setTextColor(kWhite);
    setVariableBool("user_message._visible", true);
    startAnimation("user_message._alpha", kMessageHoldFrames, GuiAnimation::kLinear, kMessageHoldTween, 0, kTweenFlags,
                   100.0, 99.0);
}

// Called each frame with rewrite false, when it touches the panel only as text appears or
// vanishes, and from onScenarioChanged() with true, when visible text is replaced too. A text that
// is fetched but empty counts as none and hides the panel.
void GuiMainOverlay::updateScenarioInfo(bool rewrite)
{
    Core::WideString text;
    const bool has = m_context.mission.campaignMissionText(text) && !text.isEmpty();
    const bool shown = getVariableBool("scenario_info._visible");
    if (has) {
        if (!shown || rewrite) {
            setVariableBool("scenario_info._visible", true);
            m_scenario->setHtmlText(text.view());
            m_scenario->setTextColor(kWhite);
            // Comes after both steps above: placePanels() skips the scenario panel while it is
            // hidden, and the position depends on the height of the new text.
            placePanels();
        }
    } else if (shown) {
        setVariableBool("scenario_info._visible", false);
    }
}

// Places all panels in board units, which are display pixels divided by the UI scale: 1920 pixels
// at scale 1.5 make a width of 1280, so the message sits at x 640. A missing or non-positive scale
// counts as 1, which also avoids a division by zero, and without a player the default viewport
// size is used.
void GuiMainOverlay::placePanels()
{
    const CGFxPlayer* gui = player();
    const double scale = gui != nullptr && gui->uiScale > 0.0 ? gui->uiScale : 1.0;
    const double width = gui != nullptr ? std::floor(gui->displayWidth / scale) : CGFxPlayer::kViewportWidth;
    const double height = gui != nullptr ? std::floor(gui->displayHeight / scale) : CGFxPlayer::kViewportHeight;
    setVariableNumber("user_message._x", width * 0.5);
    for (const SpeedButtonPlace& place : kSpeedButtonPlaces) {
        setVariableNumber(place.x, width - place.fromRight);
    }
    setVariableNumber("network_chat._x", 20.0);
    setVariableNumber("network_chat._y", height - (m_chatHeight + 60.0));
    setVariableNumber("list_avatar._x", 32.0);
    setVariableNumber("list_avatar._y", height - (getVariableNumber("list_avatar._height", 0.0) + 10.0));
    // A hidden scenario panel keeps its old position; updateScenarioInfo() calls back here once it
    // has made the panel visible.
    if (!getVariableBool("scenario_info._visible")) {
        return;
    }
    setVariableNumber("scenario_info._y", height - getVariableNumber("scenario_info._height", 0.0) - 10.0);
    double x = 15.0;
    // There can be more players than visible rows, so the count is capped before it is used as a
    // row index.
    const std::int32_t rows = std::min(m_avatarList->itemCount(), kAvatarRows);
    if (rows > 0) {
        if (const GuiListElement* last = m_avatarList->rowElement(rows - 1)) {
            // The row's x is relative to the list, so the list's own x is added. With the list at
            // 32 and a last row at 150 that is 50 wide, the panel starts at 232, just right of the
            // last avatar. With no avatars it starts at 15.
            x = getVariableNumber("list_avatar._x", 0.0) + last->getVariableNumber("_x", 0.0) +
                last->getVariableNumber("_width", 0.0);
        }
    }
    setVariableNumber("scenario_info._x", x);
}

// ---- per frame --------------------------------------------------------------------------------

void GuiMainOverlay::hoverKey(GuiTooltipp* tooltip, std::int32_t key, const Core::WideString& text, std::int32_t& last)
{
    if (key >= 0) {
        if (key != last || !m_tooltipShown) {
            GuiTooltipp::showAtMouse(tooltip, text, -1);
            m_tooltipShown = true;
            last = key;
        }
        return;
    }
    // The source hides the tooltip only if it had a key of its own before. Otherwise an idle ship
    // check would remove the tooltip that the building check has just shown in the same frame.
    if (m_tooltipShown && last != kNoHover) {
        GuiTooltipp::hide(tooltip, -1);
        m_tooltipShown = false;
    }
    last = kNoHover;
}

void GuiMainOverlay::hoverBuilding(GuiTooltipp* tooltip)
{
    Core::WideString text;
    const std::int32_t key = m_context.building.hoveredBuildingTooltip(text);
    // Building keys run the opposite way to those in hoverKey(): values below kNoBuilding are
    // hits, and kNoBuilding or more means no building. That is why this source has its own method
    // and its own marker for nothing shown.
    if (key < kNoBuilding) {
        if (key != m_lastBuildingKey || !m_tooltipShown) {
            GuiTooltipp::showAtMouse(tooltip, text, -1);
            m_tooltipShown = true;
            m_lastBuildingKey = key;
        }
    } else if (m_tooltipShown && m_lastBuildingKey != kBuildingNothingShown) {
        GuiTooltipp::hide(tooltip, -1);
        m_tooltipShown = false;
        m_lastBuildingKey = kBuildingNothingShown;
    }
}

void GuiMainOverlay::updateAnimations()
{
    GuiScreen::updateAnimations();
    GuiTooltipp* tooltip = GuiTooltipp::mouseTooltip();
    // Only a tooltip placed at the mouse follows it; one placed elsewhere stays where it is.
    if (tooltip != nullptr && tooltip->isShown() && tooltip->placedAtMouse()) {
        tooltip->placeX(getMovieNumber("_level0._xmouse", 0.0));
        tooltip->placeY(getMovieNumber("_level0._ymouse", 0.0));
    }
    // The order sets the precedence: when a building and a ship are newly hovered in the same
    // frame, the ship's text replaces the building's, and a convoy's would replace both.
    hoverBuilding(tooltip);
    Core::WideString text;
    // The call fills text and returns the key before hoverKey() starts. Since text is passed by
    // reference, hoverKey() sees the filled string whichever argument is evaluated first.
    hoverKey(tooltip, m_context.convoy.hoveredShipTooltip(text), text, m_lastShipKey);
    hoverKey(tooltip, m_context.convoy.hoveredConvoyTooltip(text), text, m_lastConvoyKey);
    updateScenarioInfo(false);
}

// ---- handlers ---------------------------------------------------------------------------------

void GuiMainOverlay::onAnimationEnd(const Core::Message& message)
{
    const auto* ended = dynamic_cast<const GuiAniMessage*>(&message);
    if (ended == nullptr) {
        return;
    }
    switch (ended->tweenId) {
    case kMessageHoldTween:
        startAnimation("user_message._alpha", kMessageFadeFrames, GuiAnimation::kLinear, kMessageFadeTween, 0,
                       kTweenFlags, 99.0, 0.0);
        break;
    case kMessageFadeTween: setVariableBool("user_message._visible", false); break;
    // Tweens that are not the message's own are handed to the tooltip code, which runs its fades
    // on this screen and depends on this call to carry on.
    default: GuiTooltipp::continueFade(this, ended->tweenId); break;
    }
}

void GuiMainOverlay::onFastForwardDown(const Core::Message&)
{
    m_context.game.sendFastForward(true);
}

void GuiMainOverlay::onFastForwardUp(const Core::Message&)
{
    m_context.game.sendFastForward(false);
}

void GuiMainOverlay::onChatPressed(const Core::Message&)
{
    // Leaves m_chatMode alone; onChatModeChanged() is the place where a mode set in the proxy
    // reaches this screen.
    m_context.net.toggleOverlayPanel(kChatInput);
}

void GuiMainOverlay::onHistoryExitPressed(const Core::Message&)
{
    if (m_chatMode != kChatLines) {
        setChatMode(kChatLines);
    }
}

void GuiMainOverlay::onInputConfirmed(const Core::Message&)
{
    // Read before any mode change, because setChatMode(kChatLines) deactivates the input.
    const Core::WideString line(std::u16string_view(m_input->getTextFieldText().toWide()));
    if (!line.isEmpty()) {
        m_context.net.sendChat(line);
    }
    // An empty line sends nothing but still closes the input. In the history the input stays open
    // and is focused again, so that several lines can be written in a row.
    if (m_chatMode == kChatInput) {
        setChatMode(kChatLines);
    } else if (m_chatMode == kChatHistory) {
        setActiveTextInput(m_input.get());
        m_input->focusInput();
    }
}

void GuiMainOverlay::onInputCancelled(const Core::Message&)
{
    // Cancelling closes the single-line input only; the history stays open until its exit button
    // or its key is used.
    if (m_chatMode == kChatInput) {
        setChatMode(kChatLines);
    }
}

void GuiMainOverlay::onAvatarSelected(const Core::Message&)
{
    Client::StateMgr* states = m_context.states;
    // The window is requested only if the state manager allows it at this moment; otherwise the
    // click has no effect.
    if (states != nullptr && states->canOpenWindow(kNetworkPlayersWindow, true)) {
        states->requestWindow(kNetworkPlayersWindow, true);
    }
}

void GuiMainOverlay::onBuildStatus(const Core::Message& message)
{
    const std::int32_t reason = signalArgument(message);
    // The argument is an index into kBuildMessages, so the order of that table is part of the
    // signal's meaning: 2 shows the production message. Arguments of 4 and above, and the -1 of a
    // foreign message, show nothing.
    if (reason >= 0 && reason < static_cast<std::int32_t>(std::size(kBuildMessages))) {
        showUserMessage(Core::fromTextId(kBuildMessages[reason]));
    }
}

void GuiMainOverlay::onUserMessage(const Core::Message& message)
{
    const std::int32_t kind = signalArgument(message);
    Core::WideString text;
    // The sign is tested before the cast, as -1 would otherwise turn into a huge message number.
    if (kind >= 0 && m_context.messages.messageText(static_cast<std::uint32_t>(kind), text)) {
        showUserMessage(text);
    }
}

void GuiMainOverlay::onChatLine(const Core::Message& message)
{
    // The short list is rebuilt at every chat signal, which also drops expired lines. The history
    // is extended only when the argument is 0, so other chat signals do not append the newest line
    // a second time.
    if (m_chatMode == kChatLines || m_chatMode == kChatInput) {
        fillChatList();
    } else if (m_chatMode == kChatHistory && signalArgument(message) == 0) {
        appendNewestHistoryLine();
    }
}

void GuiMainOverlay::onChatModeChanged(const Core::Message&)
{
    const std::int32_t mode = m_context.net.gameRunning();
    m_chatMode = mode >= kChatOff && mode <= kChatHistory ? mode : kChatOff;
    applyChatMode(m_chatMode);
}

void GuiMainOverlay::onScenarioChanged(const Core::Message&) { updateScenarioInfo(true); }

void GuiMainOverlay::onPlayersChanged(const Core::Message&)
{
    fillAvatarList();
    // The scenario panel stands beside the last avatar, so a changed number of players can move
    // it.
    placePanels();
}

void GuiMainOverlay::onGameShown(const Core::Message& message)
{
    // Only the argument 1 shows the avatars; every other value, including -1, hides them.
    m_avatarList->setVariableBool("_visible", signalArgument(message) == 1);
}

void GuiMainOverlay::onViewportChanged(const Core::Message&) { placePanels(); }

} // namespace NGFxGUI
