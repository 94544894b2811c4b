// The main overlay over its bundled movie, with the client's proxies: the chat modes and their
// input, the recent lines and their ageing, the history's order and colours, the game-speed keys
// and what typing does to them, the user message's hold and fade, the hover tooltips, the
// avatar rows, the escaping of what peers send, and the movie's bindings, layout and texts.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionGame.h"
#include "client/ControlConfig.h"
#include "client/GuiSignal.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyNet.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTownInfo.h"
#include "core/Messaging/MessageCentral.h"
#include "database/TownMap/Building.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/AvatarList.h"
#include "screens/hud/ChatListItem.h"
#include "screens/hud/GuiMainOverlay.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "support/ReplacedInstance.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiMainOverlay;

// Converts one UTF-16 unit at a time, so that expected texts can be plain string literals. Every
// unit from 0x80 up becomes '?', and a surrogate pair therefore gives two of them; compare only
// ASCII texts through it.
std::string narrow(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// The overlay's templates, plain enough to read back.
class OverlayTexts : public l10ntest::LoadedTable {
public:
    // The colour template puts its first argument in brackets, which lets the history tests find a
    // line's colour by searching for '['. The plain and the HTML entry are the same here, so the
    // expected rows and history lines differ only by colour and line break.
    OverlayTexts() : LoadedTable({{"ID_GUI_NETWORK_CHAT_ENTRY", u"%1: %2"},
                                                   {"ID_GUI_NETWORK_CHAT_ENTRY_HTML", u"%1: %2"},
                                                   {"ID_GUI_TEXT_COLOR", u"[%1]%2"},
                                                   {"ID_HTML_TMPL_CENTER", u"<p align=\"center\">%1</p>"},
                                                   {"ID_GUI_BUILD_MSG_RESIDENT", u"Too few residents"}}) {}
};

// Runs the overlay on the real bundled movie, as the hosting player in slot 0. A test feeds the
// network proxy, posts messages or sends signals, then calls dispatch() so that the overlay sees
// them, and reads the outcome from the overlay, the movie's variables or the send queue.
class OverlayTest : public ClientTest::StateMgrFixture {
protected:
    // The unit is the same as that of the times given to say() and net().update(): a line said at
    // 5.0 is due to leave the recent list after 15.0.
    static constexpr float kDisplaySeconds = 10.0f;

    // The order matters: the display time, the proxies' client, the hosting state and the local
    // slot are in place before the overlay exists, and the view is attached before the element is
    // added and onLoaded() runs.
    OverlayTest()
    {
        client.options.current.values.game.chatDisplayTime = static_cast<std::int32_t>(kDisplaySeconds);
        client.proxies.connect(&client);
        client.server.state = Client::ServerAccess::kStateHosting;
        observation().setLocalPlayerSlot(0);
        const std::string text = ScreenTest::bundledMovie("GuiMainOverlay.swf");
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        EXPECT_TRUE(read.movie) << read.error;
        m_movie->attachView(std::make_unique<movie::MovieView>(read.movie));
        // The reference made by makeScreen ends with this statement, so it is the movie that keeps
        // the overlay alive afterwards. The cast gives back the concrete type for the tests'
        // direct calls.
        overlay = NGFxGUI::guiCast<GuiMainOverlay>(m_movie->addElement(
            ScreenTest::makeScreen<GuiMainOverlay>("_level0.overlay", {client.proxies, &client}).get(),
            NGFxGUI::crc32("_level0.overlay")));
        EXPECT_TRUE(m_movie->onLoaded());
        takeSignals();
    }
    ~OverlayTest() override
    {
        // The movie was built with a pointer to the proxies, so it is closed while they are still
        // connected. The members themselves are destroyed only after this body.
        m_movie->close();
        client.proxies.reset();
        observation().clear();
        sendQueue.clear();
    }

    // A player of the network game in the slot.
    void join(std::uint8_t slot, std::u16string_view name, std::uint8_t avatar = 1)
    {
        Shared::ClientInfo info;
        info.name = Core::WideString(name);
        // The peer id is kept different from the slot, 101 for slot 1, so that code mixing up the
        // two does not pass by chance.
        info.peerId = 100u + slot;
        info.avatar = avatar;
        net().onClientInfo(info, slot, 4);
    }
    void say(std::uint8_t slot, std::u16string_view line, float at)
    {
        // onChat takes no time of its own: the proxy's clock is moved to the moment of speaking
        // first, and the line's age counts from there. Calls in one test should therefore not go
        // back in time.
        net().update(at);
        net().onChat(slot, Core::WideString(line));
        dispatch();
    }
    void dispatch()
    {
        // Handling a message in one queue can post into the other, so a single pass could leave a
        // reply undelivered. Three rounds over both queues carry such a chain through; a longer
        // one would need more rounds.
        for (int i = 0; i < 3; ++i) {
            player->messageQueue().dispatchAll();
            m_movie->queue().dispatchAll();
        }
    }
    void frames(int count)
    {
        // One round is one animation step of the overlay followed by delivery of whatever it
        // posted. The count is in frames, not seconds, and the proxy's chat clock does not move
        // here.
        for (int i = 0; i < count; ++i) {
            overlay->updateAnimations();
            dispatch();
        }
    }
    Client::UiProxyNet& net() { return client.proxies.net(); }
    // Reads the list items rather than the movie's text fields, in item order, so the first entry
    // is the top row.
    std::vector<std::string> chatRows() const
    {
        std::vector<std::string> rows;
        for (std::int32_t i = 0; i < overlay->chatList()->itemCount(); ++i) {
            rows.push_back(narrow(overlay->chatList()->itemAt(i)->text));
        }
        return rows;
    }
    // Lists the commands of the game-speed requests in the order they were queued. Reading does
    // not remove them, so a test has to clear sendQueue before it looks at the next key alone.
    std::vector<std::uint8_t> speeds() const
    {
        std::vector<std::uint8_t> commands;
        for (const auto* request : queued<Client::ActionGameSpeed>()) {
            commands.push_back(request->payload().command);
        }
        return commands;
    }
    bool flag(const char* path) const
    {
        const movie::Value value = m_movie->instance()->getVariable(path);
        // Only a boolean true counts. A value of another type reads as false instead of being
        // converted, so a check for true also proves that the variable is a boolean.
        return value.isBool() && value.toBool();
    }
    double number(const char* path) const { return m_movie->instance()->getVariable(path).toNumber(); }

    // Element ids come from the message centre: without one every element's messages would be alike.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Declared after the centre it installs and before the movie: members are built in this order
    // and destroyed in reverse, so the replacement is in place for as long as the movie member
    // exists.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    OverlayTexts texts;
    Core::RefPtr<NGFxGUI::GuiMovieBase> m_movie =
        Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, &client.proxies, player);
    // Not owned; it is valid as long as m_movie holds the element.
    GuiMainOverlay* overlay = nullptr;
};

// Checks the state right after loading, before any signal or chat: both tooltips are reachable
// through the static accessors, the avatar list and the scenario info start hidden, and the chat
// and message clips have their positions.
TEST_F(OverlayTest, InitBindsTheOverlayAndPublishesBothTooltips)
{
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(NGFxGUI::GuiTooltipp::mouseTooltip(), nullptr);
    ASSERT_NE(NGFxGUI::GuiTooltipp::infoTooltip(), nullptr);
    EXPECT_TRUE(NGFxGUI::GuiTooltipp::mouseEnabled());
    EXPECT_TRUE(NGFxGUI::GuiTooltipp::infoEnabled());
    EXPECT_FALSE(flag("_level0.overlay.list_avatar._visible"));
    EXPECT_FALSE(flag("_level0.overlay.scenario_info._visible"));
    EXPECT_DOUBLE_EQ(number("_level0.overlay.network_chat._x"), 20.0);
    EXPECT_DOUBLE_EQ(number("_level0.overlay.user_message._x"), 960.0);

    // The fixture's destructor still closes the movie after this, so a release followed by a close
    // has to work too.
    overlay->releaseClip();
    EXPECT_FALSE(NGFxGUI::GuiTooltipp::mouseEnabled()) << "the release withdraws the tooltips";
    EXPECT_FALSE(NGFxGUI::GuiTooltipp::infoEnabled());
}

// Init's answer over the movie text; the movie is closed again, so the tooltips it published
// are withdrawn.
bool initOverlay(const std::string& text)
{
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Client::UiProxySet proxies;
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, &proxies, player.get());
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    // Init's expected answer for a damaged movie is false as well, so a text that cannot be read
    // is reported here; otherwise it would look like a correctly refused clip.
    EXPECT_TRUE(read.movie) << read.error;
    if (!read.movie) {
        return false;
    }
    movie->attachView(std::make_unique<movie::MovieView>(read.movie));
    auto screen = ScreenTest::makeScreen<GuiMainOverlay>("_level0.overlay", {proxies, nullptr});
    movie->addElement(screen.get(), screen->key());
    // Init is called directly, not through onLoaded(), because its own answer is what the caller
    // wants. The answer is kept in a local so that the movie can be closed before returning.
    const bool bound = screen->init();
    movie->close();
    return bound;
}

// The untouched movie must bind first; without that, the refusals below would prove nothing. Each
// round then starts from a fresh copy with one clip renamed, so every refusal belongs to a single
// clip.
TEST(OverlayMovie, InitFailsWithoutARequiredClip)
{
    const std::string bundled = ScreenTest::bundledMovie("GuiMainOverlay.swf");
    ASSERT_FALSE(bundled.empty());
    EXPECT_TRUE(initOverlay(bundled));
    for (const char* clip : {"button_fastforward", "button_superfastforward", "button_pause", "user_message",
                             "scenario_info", "text_input", "chat_list", "chat_history", "list_avatar",
                             "tooltipp_info"}) {
        std::string text = bundled;
        // The closing quote belongs to the search text: it keeps a name from matching a longer one
        // that starts the same way, such as button_chat and button_chat_history.
        const std::string tag = std::string("<clip name=\"") + clip + "\"";
        const std::size_t at = text.find(tag);
        ASSERT_NE(at, std::string::npos) << clip;
        text.replace(at, tag.size(), std::string("<clip name=\"") + clip + "_gone\"");
        EXPECT_FALSE(initOverlay(text)) << clip;
    }
    // The chat buttons are not required.
    std::string text = bundled;
    const std::size_t at = text.find("<clip name=\"button_chat\"");
    // 24 is the length of the searched tag up to and including its closing quote: 12 characters
    // before the name, 11 for button_chat and the quote. If the tag were not found, replace would
    // throw and fail the test.
    text.replace(at, 24, "<clip name=\"button_gone\"");
    EXPECT_TRUE(initOverlay(text));
}

// Covers both outcomes of confirming: an empty line in the single-line mode, which queues nothing
// and returns to the recent lines, and a typed line in the history mode, which queues one chat
// action and leaves the mode as it was.
TEST_F(OverlayTest, AnEmptyConfirmedLineSendsNothingButClosesTheInput)
{
    join(0, u"Anna");
    // The value handed to the proxy here is the chat mode. The overlay takes it over only when the
    // messages are delivered, hence the dispatch before each check.
    net().setGameRunning(GuiMainOverlay::kChatInput);
    dispatch();
    ASSERT_EQ(overlay->chatMode(), GuiMainOverlay::kChatInput);
    EXPECT_TRUE(flag("_level0.overlay.network_chat.text_input._visible"));
    EXPECT_EQ(overlay->activeTextInput(), overlay->chatInput());

    overlay->chatInput()->post(NGFxGUI::GuiMessage::kInputConfirmed);
    dispatch();
    EXPECT_TRUE(queued<Client::ActionGameChat>().empty());
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatLines);
    EXPECT_EQ(net().gameRunning(), GuiMainOverlay::kChatLines) << "the proxy is told";
    EXPECT_FALSE(flag("_level0.overlay.network_chat.text_input._visible"));

    // A line is sent; in the history mode the input stays open for the next.
    net().setGameRunning(GuiMainOverlay::kChatHistory);
    dispatch();
    // Character events go to the focused field, so the text field is focused before the typing;
    // the confirmation then has four characters to send.
    m_movie->instance()->invoke("Selection.setFocus", {movie::Value::fromUtf8(
                                                          "_level0.overlay.network_chat.text_input.textfeld")});
    for (const char16_t c : std::u16string_view(u"Ahoy")) {
        m_movie->instance()->handleCharEvent(c);
    }
    overlay->chatInput()->post(NGFxGUI::GuiMessage::kInputConfirmed);
    dispatch();
    // Asserted, since the next line reads the first entry and an empty queue would have none.
    ASSERT_EQ(queued<Client::ActionGameChat>().size(), 1u);
    EXPECT_EQ(narrow(queued<Client::ActionGameChat>()[0]->payload().text.view()), "Ahoy");
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatHistory);
    EXPECT_EQ(overlay->activeTextInput(), overlay->chatInput());
}

// The list has two limits, a count of five and an age of ten seconds. The first part exceeds the
// count while every line is still young; the second lets the age alone empty the list.
TEST_F(OverlayTest, TheRecentListShowsAtMostFiveLinesYoungerThanTheDisplayTime)
{
    join(0, u"Anna");
    join(1, u"Bert");
    net().setGameRunning(GuiMainOverlay::kChatLines);
    dispatch();
    say(1, u"one", 0.0f);
    say(0, u"two", 4.0f);
    EXPECT_EQ(chatRows(), (std::vector<std::string>{"Anna: two", "Bert: one"})) << "the newest first";
    // With these, seven lines have been said and all are at most five seconds old, so only the
    // limit of five can hold rows back.
    for (int i = 0; i < 5; ++i) {
        say(1, u"more", 5.0f);
    }
    EXPECT_EQ(chatRows().size(), 5u);

    // At 10.5 s the first line is older than the display time: it leaves on the proxy's update.
    net().update(kDisplaySeconds + 4.5f);
    dispatch();
    overlay->fillChatList();
    EXPECT_EQ(chatRows().size(), 5u);
    // At 30.0 even the youngest lines are 25 seconds old.
    net().update(kDisplaySeconds + 20.0f);
    dispatch();
    EXPECT_TRUE(chatRows().empty()) << "every line has aged out";

    // A speaker beyond the player list has no name.
    say(0, u"fresh", kDisplaySeconds + 20.0f);
    // This line was said at 30.0, the clock's present time, so its age is zero and it stands
    // alone; the aged lines do not come back with it.
    EXPECT_EQ(chatRows(), (std::vector<std::string>{"Anna: fresh"}));
}

// A refill of the history assigns the two colours by distance from the newest line, not by
// speaker. Bert's first line is white while it is alone and d28a11 once Anna's has followed it.
TEST_F(OverlayTest, HistoryReadsOldestToNewestAndTheNewestLineIsAlwaysWhite)
{
    join(0, u"Anna");
    join(1, u"Bert");
    // The colour of a history line among all of them: the one in brackets before the entry.
    const auto lastColour = [this] {
        const std::string text = narrow(overlay->historyText());
        const std::size_t open = text.rfind('[');
        return text.substr(open + 1, 6);
    };
    for (const int count : {1, 2, 3, 4}) {
        say(static_cast<std::uint8_t>(count % 2), u"line " + std::u16string(1, static_cast<char16_t>(u'0' + count)),
            static_cast<float>(count));
        // The history is refilled after each line, since its colours depend on how many lines
        // follow. With both odd and even counts, a colouring that started from the oldest line
        // would fail on some of them.
        overlay->fillChatHistory();
        EXPECT_EQ(lastColour(), "ffffff") << count << " lines";
    }
    EXPECT_EQ(narrow(overlay->historyText()),
              "[d28a11]Bert: line 1<br>[ffffff]Anna: line 2<br>[d28a11]Bert: line 3<br>[ffffff]Anna: line 4<br>");

    // In the history mode a new line is appended below the newest, in the other colour.
    net().setGameRunning(GuiMainOverlay::kChatHistory);
    dispatch();
    say(1, u"line 5", 6.0f);
    const std::string text = narrow(overlay->historyText());
    EXPECT_EQ(text.substr(text.size() - 24), "[d28a11]Bert: line 5<br>") << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 5) << "the newest line, not the oldest again";
}

// A placeholder inside a name or a line must come out as typed: the name %2 is shown as %2 and is
// not replaced by the line. The limits are 20 characters for the name and 120 for the line,
// counted before escaping: the tagged name has 10 characters and is shown whole, although its
// escaped form has 22.
TEST_F(OverlayTest, PeerTextIsCutAndEscapedAndPlaceholdersAreFilledOnce)
{
    struct Case {
        std::u16string name;
        std::u16string line;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {u"%2", u"hi", "%2: hi"},
        {u"<b>Eve</b>", u"a & b", "&lt;b&gt;Eve&lt;/b&gt;: a &amp; b"},
        {u"Q\"", u"%1%%", "Q&quot;: %1%%"},
        {std::u16string(30, u'n'), std::u16string(200, u'x'), std::string(20, 'n') + ": " + std::string(120, 'x')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(NGFxGUI::chatEntryText(u"%1: %2", c.name, c.line).view()), c.shown);
    }
}

// While no text is being typed, pressing fast forward sends command 2 and releasing it sends 3, so
// the speed lasts as long as the key is held. The other keys are checked on their press alone.
TEST_F(OverlayTest, TheFastForwardKeyHoldsFastForwardAndTypingChangesNoSpeed)
{
    EXPECT_TRUE(overlay->onKeyDown(GuiMainOverlay::kFastForwardKey));
    EXPECT_TRUE(overlay->onKeyUp(GuiMainOverlay::kFastForwardKey));
    EXPECT_EQ(speeds(), (std::vector<std::uint8_t>{2, 3}));
    sendQueue.clear();

    // Each key is paired with the commands its press must queue. The super fast forward key is
    // taken by the overlay, as the true answer shows, yet queues nothing here.
    const struct {
        std::int32_t key;
        std::vector<std::uint8_t> sent;
    } keys[] = {{GuiMainOverlay::kFasterKey, {0}},
                {GuiMainOverlay::kSlowerKey, {1}},
                {GuiMainOverlay::kSuperFastForwardKey, {}}};
    for (const auto& key : keys) {
        EXPECT_TRUE(overlay->onKeyDown(key.key)) << std::hex << key.key;
        EXPECT_EQ(speeds(), key.sent) << std::hex << key.key;
        sendQueue.clear();
    }

    // From here the chat input is the active text input. The queue was cleared after the last key
    // above, so any command found at the end came from the typing.
    net().setGameRunning(GuiMainOverlay::kChatInput);
    dispatch();
    ASSERT_EQ(overlay->activeTextInput(), overlay->chatInput());
    for (const std::int32_t key : {GuiMainOverlay::kFastForwardKey, GuiMainOverlay::kFasterKey,
                                   GuiMainOverlay::kSlowerKey, GuiMainOverlay::kSuperFastForwardKey}) {
        // False means the overlay did not take the key. The release is sent as well, because a
        // lone release of fast forward could otherwise still queue its command.
        EXPECT_FALSE(overlay->onKeyDown(key));
        overlay->onKeyUp(key);
    }
    EXPECT_TRUE(speeds().empty()) << "keys typed into the chat change no speed";
}

// The second message arrives ten frames before the first one's hold ends. With a hold of 60, the
// check after it falls 109 frames after the first message but only 59 after the second, so it
// passes only if the count began again.
TEST_F(OverlayTest, ANewUserMessageRestartsItsHoldAndFade)
{
    guiSignals.send(Client::GuiSignalId::BuildStatus, 1, -1, 0);
    dispatch();
    EXPECT_TRUE(flag("_level0.overlay.user_message._visible"));
    EXPECT_NE(narrow(overlay->userMessage()->text()).find("Too few residents"), std::string::npos);
    frames(GuiMainOverlay::kMessageHoldFrames - 10);
    EXPECT_DOUBLE_EQ(number("_level0.overlay.user_message._alpha") >= 99.0 ? 1.0 : 0.0, 1.0) << "still held";

    guiSignals.send(Client::GuiSignalId::BuildStatus, 1, -1, 0);
    dispatch();
    frames(GuiMainOverlay::kMessageHoldFrames - 1);
    EXPECT_GE(number("_level0.overlay.user_message._alpha"), 99.0) << "the second message holds its own 60 frames";
    // These frames go past the end of the hold and about halfway into the fade, where the alpha
    // must lie strictly between its ends while the clip is still visible.
    frames(2 + GuiMainOverlay::kMessageFadeFrames / 2);
    const double fading = number("_level0.overlay.user_message._alpha");
    EXPECT_LT(fading, 99.0);
    EXPECT_GT(fading, 0.0);
    EXPECT_TRUE(flag("_level0.overlay.user_message._visible"));
    // Half the fade has already passed, so another full fade length goes beyond its end.
    frames(GuiMainOverlay::kMessageFadeFrames);
    EXPECT_FALSE(flag("_level0.overlay.user_message._visible")) << "hidden when the fade ends";

    // An argument outside the four build reasons shows nothing.
    guiSignals.send(Client::GuiSignalId::BuildStatus, 4, -1, 0);
    dispatch();
    EXPECT_FALSE(flag("_level0.overlay.user_message._visible"));
}

// The mouse tooltip is shared between screens, and the overlay looks at the hovered building every
// frame. It must therefore remember whether the tooltip on display is its own, or it would hide
// another screen's on the next frame.
TEST_F(OverlayTest, TheBuildingTooltipHidesOnlyWhatItShowed)
{
    NGFxGUI::GuiTooltipp* tooltip = NGFxGUI::GuiTooltipp::mouseTooltip();
    ASSERT_NE(tooltip, nullptr);
    // Another screen's tooltip stays while no building is under the pointer.
    NGFxGUI::GuiTooltipp::showAtMouse(tooltip, Core::WideString(u"a button"), -1);
    frames(3);
    EXPECT_TRUE(tooltip->isShown());
    EXPECT_EQ(overlay->lastBuildingKey(), GuiMainOverlay::kBuildingNothingShown);
    // Hidden by hand, so that the tooltip seen below can only have been shown by the overlay.
    NGFxGUI::GuiTooltipp::hide(tooltip, -1);

    auto house = Core::makeRef<Database::Building>();
    house->initializeFromPlot({}, 49, 0);
    // Both the hover flag and the building are set before the frame runs, as the overlay reads
    // this state during its update.
    client.proxies.townInfo().cursorInfo().hover = true;
    client.proxies.townInfo().setHoveredBuilding(house.get());
    frames(1);
    EXPECT_TRUE(overlay->tooltipShown());
    // The key is 12544: the building's 49 stands above a low byte that is zero here.
    EXPECT_EQ(overlay->lastBuildingKey(), 49 * 256);
    EXPECT_TRUE(tooltip->isShown());

    // The hover flag stays set and only the building goes, which must be enough to hide the
    // overlay's own tooltip and reset its key.
    client.proxies.townInfo().setHoveredBuilding(nullptr);
    frames(1);
    EXPECT_FALSE(overlay->tooltipShown());
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_EQ(overlay->lastBuildingKey(), GuiMainOverlay::kBuildingNothingShown);
    client.proxies.townInfo().clearHover();
}

// The clips are named by hand, with paths relative to the overlay, so renaming one in the movie
// means renaming it here too.
TEST(OverlayMovie, ButtonsAndFieldsLieOnTheStageAndOnScreenApart)
{
    ScreenTest::expectMovieLayout(
        {"GuiMainOverlay.swf", "_level0.overlay", &ScreenTest::screenOf<GuiMainOverlay>,
         {{"",
           {"button_chat_history", "button_chat", "button_pause", "button_fastforward", "button_superfastforward"},
           {"network_chat.text_input", "network_chat.chat_list", "network_chat.chat_history",
            "network_chat.chat_history.button_exit"}},
          // Placed above the display's bottom whenever it is shown.
          {"scenario_info.", {}, {"mctext"}, {}, true}}});
}

// Reads the control defaults from the source tree, not a table made for the test, so removing a
// binding there or changing an id in the overlay shows up here.
TEST(OverlayControls, TheSpeedAndChatControlsAreBoundByTheControlsFile)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/controldefaults.xml");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Client::ControlConfig controls;
    ASSERT_TRUE(controls.applyXml(text.c_str()));
    for (const std::int32_t id : {GuiMainOverlay::kFastForwardKey, GuiMainOverlay::kSuperFastForwardKey,
                                  GuiMainOverlay::kPauseKey, GuiMainOverlay::kChatKey, GuiMainOverlay::kSlowerKey,
                                  GuiMainOverlay::kFasterKey, GuiMainOverlay::kChatHistoryKey,
                                  GuiMainOverlay::kPushToTalkKey}) {
        const auto& list = controls.controls();
        const auto found = std::find_if(list.begin(), list.end(), [id](const Client::ControlBinding& control) {
            // The overlay's key constants are signed and the binding's id is unsigned; the cast
            // keeps the comparison within one type.
            return control.id == static_cast<std::uint32_t>(id);
        });
        // Asserted, because the next line dereferences the result.
        ASSERT_NE(found, list.end()) << std::hex << id;
        EXPECT_NE(found->key1, Client::ControlBinding::kNoKey) << std::hex << id;
    }
}

// The fixture replaces the texts with its own five templates, so the other tests would pass even
// if the real tables lacked them. This one looks up those five and the overlay's further ids in
// the real tables.
TEST(OverlayTexts, TheOverlaysTextIdsStandInBothLocaleTables)
{
    const char* ids[] = {"ID_HTML_TMPL_CENTER", "ID_GUI_NETWORK_CHAT_ENTRY", "ID_GUI_NETWORK_CHAT_ENTRY_HTML",
                         "ID_GUI_TEXT_COLOR", "ID_GUI_BUILD_REQUIREMENT_GOLD_TITLE", "ID_GUI_BUILD_MSG_RESIDENT",
                         "ID_GUI_BUILD_MSG_PRODUCTION_DOVAR", "ID_GUI_BUILD_MSG_PLACE_INVALID",
                         "ID_GUI_TOWN_INI_TRADE", "ID_GUI_TTD_AVATAR_SPEECH", "ID_GUI_TTD_AVATAR_FASTFORWARD",
                         "ID_GUI_TTD_AVATAR_SEABATTLE", "ID_GUI_TTD_AVATAR_PAUSE"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace

namespace {

// Cancelling means different things in the two modes with an input: the single-line input returns
// to the recent lines, while the history stays open until its exit button is pressed.
TEST_F(OverlayTest, EscapeInTheInputClosesOnlyTheLineInput)
{
    net().setGameRunning(GuiMainOverlay::kChatInput);
    dispatch();
    overlay->chatInput()->post(NGFxGUI::GuiMessage::kInputCancelled);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatLines);

    net().setGameRunning(GuiMainOverlay::kChatHistory);
    dispatch();
    overlay->chatInput()->post(NGFxGUI::GuiMessage::kInputCancelled);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatHistory) << "the history closes with its exit button";
    overlay->historyExitButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatLines);
}

} // namespace

namespace {

// Of three players only Bert in slot 1 gets a row: Anna is the local player in slot 0, and Cleo's
// 255 means no avatar. The row's id is the player's slot.
TEST_F(OverlayTest, AvatarRowsShowTheOtherPlayersAndTheirState)
{
    join(0, u"Anna", 2);
    join(1, u"Bert", 4);
    join(2, u"Cleo", 255);
    // The entry is changed before the signals are sent, so the row is filled with this town and
    // speed. Were the entry absent, the icon checks below would fail.
    if (auto* entry = net().playerEntry(1)) {
        entry->info.tradeTown = 9;
        entry->info.speedFlag = 1;
    }
    guiSignals.send(Client::GuiSignalId::NetworkPlayers, 0, -1, 0);
    guiSignals.send(Client::GuiSignalId::GameShown, 1, -1, 0);
    dispatch();
    EXPECT_TRUE(flag("_level0.overlay.list_avatar._visible"));
    ASSERT_EQ(overlay->avatarList()->itemCount(), 1) << "not the local player, not one without an avatar";
    EXPECT_EQ(overlay->avatarList()->itemAt(0)->id, 1);
    const std::string row = "_level0.overlay.list_avatar.list_item_0.button_set.";
    EXPECT_TRUE(flag((row + "icon_town._visible").c_str()));
    EXPECT_TRUE(flag((row + "icon_ff._visible").c_str()));
    EXPECT_FALSE(flag((row + "icon_pause._visible").c_str()));
    EXPECT_FALSE(flag((row + "icon_battle._visible").c_str()));
    auto* element = NGFxGUI::guiCast<NGFxGUI::AvatarListElement>(overlay->avatarList()->rowElement(0));
    // The cast gives null for a row of another type, so this is asserted before the icons are
    // read.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->townIcon()->getTooltipId(), 9);
    EXPECT_EQ(element->stateIcon(3)->tooltipData(), 148) << "the pause icon has the pause tooltip";
    EXPECT_EQ(element->stateIcon(2)->tooltipData(), 146);

    // The labels cover towns 0 to 39. The pairs test both ends, one town between them, the first
    // number past the end and 255; the last two must give null.
    const struct {
        std::int32_t town;
        const char* label;
    } towns[] = {{0, "edinborough"}, {10, "luebeck"}, {39, "kaunas"}, {40, nullptr}, {255, nullptr}};
    for (const auto& town : towns) {
        const char* label = NGFxGUI::avatarTownLabel(town.town);
        // Null is turned into \"none\" on both sides, since a string cannot be built from a null
        // pointer, and strings are compared so that the text counts and not the address.
        EXPECT_EQ(std::string(label != nullptr ? label : "none"), std::string(town.label != nullptr ? town.label : "none"))
            << town.town;
    }
}

} // namespace

namespace {

TEST_F(OverlayTest, TheChatKeysOpenTheInputAndTheHistory)
{
    goTo(Client::StateMgr::kTown);
    // Set again after the change to the town, so that the chat controls find a network game
    // whatever that change did to the server state.
    client.server.state = Client::ServerAccess::kStateHosting;
    overlay->chatButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatInput);
    overlay->chatButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatLines) << "the chat button again closes the input";

    // The history key works as a switch like the chat button: the first press opens the history
    // and hides the recent list, the second returns to the recent lines.
    overlay->onKeyDown(GuiMainOverlay::kChatHistoryKey);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatHistory);
    EXPECT_TRUE(flag("_level0.overlay.network_chat.chat_history._visible"));
    EXPECT_FALSE(flag("_level0.overlay.network_chat.chat_list._visible"));
    overlay->onKeyDown(GuiMainOverlay::kChatHistoryKey);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatLines);

    // Outside a network game the history key does nothing.
    client.server.state = Client::ServerAccess::kStateLocal;
    overlay->onKeyDown(GuiMainOverlay::kChatHistoryKey);
    dispatch();
    EXPECT_EQ(overlay->chatMode(), GuiMainOverlay::kChatLines);
}

} // namespace
