// The game proxy's options, display modes and key assignment over the user options and the
// controls of a client of the test's own, and the settings of the next new game.
#include "client/OptionsFolder.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/MissionProgress.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserAccount.h"
#include "render/Device.h"
#include "core/StringDatabase.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/Data/Files/DataMgr.h"
#include "render/DeviceCaps.h"
#include "render/DeviceObjects/StateSet.h"
#include "shared/Request/PlayerRequests.h"
#include "support/ClientServices.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::ControlBinding;
using Client::UiProxyGame;

// A device whose display modes and windowed state the test sets.
class DisplayDevice final : public Render::Device {
public:
    // The base class's default state set is made here, so code under test that asks this double
    // for its default states finds one.
    DisplayDevice() { m_defaultStateSet = create<Render::StateSet>(); }

    Core::RefPtr<Render::VertexBuffer> createVertexBuffer(const char*, const std::vector<std::uint16_t>&, std::uint32_t,
                                                          std::uint32_t) override
    {
        return {};
    }
    Core::RefPtr<Render::IndexBuffer> createIndexBuffer(const char*, std::uint32_t, bool, std::uint32_t) override
    {
        return {};
    }
    bool resetDevice() override { return true; }
    bool isLost() const override { return false; }
    void setStatisticsFlags(std::uint32_t) override {}
    // The last number is the refresh rate: the display mode test reads 1024 by 768 at 75 from an
    // entry ending in 75.
    Render::DisplayMode getDesktopMode() const override { return {1920, 1080, 7, 0, 60}; }
    // The first argument is ignored and the list is replaced, so what the proxy sees is exactly
    // the test's modes, in the test's order.
    void enumerateDisplayModes(std::uint32_t, std::vector<Render::DisplayMode>& list) const override { list = modes; }
    void getCaps(Render::DeviceCaps*) const override {}
    // The switch only flips the windowed flag and counts the call. The count lets a test prove
    // that storing an option did not touch the display.
    void displayModeSwitch(bool fullscreen) override
    {
        windowed = !fullscreen;
        ++switches;
    }
    bool isWindowed() const override { return windowed; }
    bool isFormatSupported(std::uint32_t, bool, bool) const override { return true; }
    void showCursor(bool) override {}
    void setCursor(std::int32_t, std::int32_t, Render::Surface*) override {}

    std::vector<Render::DisplayMode> modes;
    bool windowed = false;
    int switches = 0;
};

// A client that owns the device, account, queue, proxies and window state but only borrows the
// options and controls. The base's pointers lead into this object's own members, so it must stay
// where it was built.
class ProxyClient : public ClientTest::ClientDataDouble {
public:
    ProxyClient(Client::UserOptions& options, Client::ControlConfig& controls, Core::MessageQueue* queue)
        : m_options(options), m_controls(controls)
    {
        messageQueue = queue;
        device = &display;
        userAccount = &account;
    }
    Client::UserOptions* getUserOptions() override { return &m_options; }
    Client::ControlConfig* getControlConfig() override { return &m_controls; }
    Client::SendActionQueue* getSendQueue() override { return &sendQueue; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    DisplayDevice display;
    Client::UserAccount account;
    Client::SendActionQueue sendQueue;
    Client::UiProxySet proxies;
    Client::StateMgr state;

private:
    // Both references lead into the fixture's options folder, which therefore has to outlive this
    // client.
    Client::UserOptions& m_options;
    Client::ControlConfig& m_controls;
};

class GameOptionsTest : public ::testing::Test {
protected:
    // The folder is initialised first, because the options and controls the client borrows come
    // from it, and the proxies are connected last, when the client they will ask is ready. A
    // failed ASSERT here makes GoogleTest skip the test body, though TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(folder.started());
        ASSERT_TRUE(folder.initAll());
        client.state.init(&client, &client.sendQueue);
        client.proxies.connect(&client);
        services.clear();
    }
    // The proxies let go of the client while its members still exist. Left to the destructors,
    // state would already be gone when proxies is destroyed, since it is declared after it.
    void TearDown() override { client.proxies.reset(); }

    UiProxyGame& game() { return client.proxies.game(); }
    Client::UserOptions& options() { return folder.client.options; }
    Client::OptionValues& values() { return options().current.values; }
    // Kinds come back in the order of the dialog list, so a test can compare both which dialogs
    // were asked for and how many; an empty result means that nothing was asked.
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    // The result points into the bindings vector, so adding a binding afterwards can leave it
    // dangling: add first, then look up.
    Client::KeyBinding& binding(std::uint32_t control)
    {
        for (Client::KeyBinding& entry : options().current.bindings) {
            if (entry.controlId == control) {
                return entry;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so some binding
        // must still be returned. The first one serves, which needs a list that is not empty.
        ADD_FAILURE() << "no binding of control " << control;
        return options().current.bindings.front();
    }

    // Declaration order matters: client is built from references into folder, so folder must come
    // first, and is then also destroyed last.
    OptionsTest::OptionsFolder folder{{}};
    TestSupport::ClientServices services;
    ProxyClient client{folder.client.options, folder.client.controls, folder.client.messageQueue};
};

TEST_F(GameOptionsTest, TheDecorationGradeSetsBothFactorsAndReadsTheHighestGradeNotAbove)
{
    game().setDecorationGrade(3);
    EXPECT_FLOAT_EQ(values().townView.objectsFactor, 0.6f);
    EXPECT_FLOAT_EQ(values().townView.citizenFactor, 0.6f);
    // Reading rounds down to a grade. 0.7 is still grade 3, 0.59 falls just short of the 0.6 of
    // grade 3 and gives 2, and a negative factor gives 0 instead of wrapping round in the unsigned
    // result.
    const struct {
        float objects;
        std::uint32_t grade;
    } cases[] = {{0.7f, 3}, {0.6f, 3}, {0.59f, 2}, {1.0f, 5}, {0.0f, 0}, {-1.0f, 0}};
    for (const auto& c : cases) {
        // Only the objects' factor changes here; the citizens' stays at 0.6 from the call above.
        // That 1.0 still reads as grade 5 shows that the grade is taken from the objects' factor
        // alone.
        values().townView.objectsFactor = c.objects;
        EXPECT_EQ(game().decorationGrade(), c.grade) << c.objects;
    }
}

TEST_F(GameOptionsTest, TheLowestShaderGradeIsOfferedOnlyToALevelAlreadyThere)
{
    // The table sits on both sides of the border: stored levels 0 and 1 are offered grade 1,
    // levels 2 and 4 end at grade 2. Level 0 is no row of the list itself.
    const struct {
        std::int32_t level;
        std::vector<std::int32_t> grades;
    } cases[] = {{0, {5, 4, 3, 2, 1}}, {1, {5, 4, 3, 2, 1}}, {2, {5, 4, 3, 2}}, {4, {5, 4, 3, 2}}};
    for (const auto& c : cases) {
        values().video.shaderPerformance = c.level;
        EXPECT_EQ(game().shaderGrades(), c.grades) << c.level;
    }
}

TEST_F(GameOptionsTest, OnlineWhileNotSignedInStoresLan)
{
    values().game.networkType = 0;
    // The test's account has not signed in, so the request for type 1 has to end as 0.
    game().setNetworkType(1);
    EXPECT_EQ(values().game.networkType, 0);
    // Writing the value directly goes round the setter's check, so the getter has to apply the
    // same rule by itself.
    values().game.networkType = 1; // read from a file written while signed in
    EXPECT_EQ(game().networkType(), 0) << "reads LAN unless signed in";
}

TEST_F(GameOptionsTest, ThePiratesListWritesTheActivityAndTheTradePauseTellsTheServer)
{
    // The list's values lie two above the activity that is stored and sent: 4 becomes 2, 3 becomes
    // 1 and 2 becomes 0.
    const struct {
        std::int32_t listValue;
        std::uint32_t activity;
    } cases[] = {{4, 2}, {3, 1}, {2, 0}};
    for (const auto& c : cases) {
        // With the queue emptied on each pass, its head can only be the action of this call and
        // not one left by the case before.
        client.sendQueue.clear();
        game().setPirateActivity(c.listValue);
        EXPECT_EQ(game().newGameSettings().activity, c.activity);
        EXPECT_EQ(game().pirateActivity(), c.listValue) << "read back without a world";
        // The cast gives null both for an empty queue and for an action of another type, so the
        // ASSERT below has to come before the payload is read.
        const auto* sent = dynamic_cast<const Client::ActionGameActivity*>(client.sendQueue.head());
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->payload().activity, c.activity);
    }
    client.sendQueue.clear();
    // One above the highest value of the list. It must be refused before anything is sent, or the
    // server would be told an activity of 3.
    game().setPirateActivity(5);
    EXPECT_TRUE(client.sendQueue.empty()) << "not a value of the list";

    game().setTradePauseOption(false);
    EXPECT_FALSE(values().game.pauseTrade);
    // The refused value left the queue empty, so the head is the trade pause's own action.
    const auto* pause = dynamic_cast<const Client::ActionGamePauseOnTrade*>(client.sendQueue.head());
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->payload().option);
}

TEST_F(GameOptionsTest, TheDisplayModesKeepTheLargeModesInDescendingOrder)
{
    // The modes are out of order on purpose. 640 by 480 is too small, while 2560 by 1440 and 1920
    // by 1440 are too large; the second shares its width with the kept 1920 by 1200, so the height
    // must be checked as well.
    client.display.modes = {{800, 600, 7, 0, 60},  {1920, 1200, 7, 0, 60}, {1024, 768, 7, 0, 75},
                            {640, 480, 7, 0, 60},  {2560, 1440, 7, 0, 60}, {1024, 768, 7, 0, 60},
                            {1920, 1440, 7, 0, 60}};
    game().buildDisplayModes();
    using Mode = UiProxyGame::DisplayMode;
    EXPECT_EQ(game().fullscreenModes(),
              (std::vector<Mode>{{1920, 1200, 60}, {1024, 768, 75}, {1024, 768, 60}, {800, 600, 60}}));
    // A window has no use for two rates of one size: 1024 by 768 at 75 and at 60 become a single
    // entry, which keeps the 75 that sorts first.
    EXPECT_EQ(game().windowModes(), (std::vector<Mode>{{1920, 1200, 60}, {1024, 768, 75}, {800, 600, 60}}));
}

TEST_F(GameOptionsTest, OnlyAChangeOfTheDisplayInUseIsConfirmed)
{
    struct Case {
        const char* name;
        bool deviceWindowed;
        bool fullScreenOption;
        bool changeWindowed;
        bool changeFullScreen;
        bool changed;
    };
    // Only the size belonging to the state in use counts as a change, and so does a device whose
    // windowed state disagrees with the full-screen option. In the last row no size is altered,
    // yet the device is windowed while the option asks for full screen.
    const Case cases[] = {
        {"a windowed size while full screen", false, true, true, false, false},
        {"the full-screen size while full screen", false, true, false, true, true},
        {"the windowed size while windowed", true, false, true, false, true},
        {"nothing", false, true, false, false, false},
        {"to full screen", true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.display.windowed = c.deviceWindowed;
        values().video.fullScreen = c.fullScreenOption;
        game().applyDisplayMode(); // the device takes the options as they are
        // Applying can switch the device and so overwrite the flag. It is put back so that the row
        // "to full screen" still has a windowed device facing a full-screen option when the
        // question is asked.
        client.display.windowed = c.deviceWindowed;
        // The dialog list outlives a pass, so a dialog asked for by an earlier row would otherwise
        // be counted for this one.
        client.proxies.dialogList().clear();
        if (c.changeWindowed) {
            values().video.windowedWidth += 8;
        }
        if (c.changeFullScreen) {
            values().video.fullScreenWidth += 8;
        }
        // The pending copy holds the confirmed display values. Emptying it makes the comparison
        // below meaningful: the two can only be equal again if askKeepOptions copied the present
        // values into it.
        options().pending.video = {};
        game().askKeepOptions();
        // A changed display asks and leaves the confirmed copy alone until the answer; an
        // unchanged one asks nothing and is copied straight away.
        EXPECT_EQ(dialogKinds().empty(), !c.changed);
        EXPECT_EQ(options().pending.video == values().video, !c.changed)
            << "unchanged displays are confirmed at once";
    }
}

TEST_F(GameOptionsTest, ARevertedDisplayTakesTheConfirmedValuesBack)
{
    // Opening has to come first: the refusal below falls back on the display values that were in
    // force when the window opened.
    game().showOptions(true, 2);
    ASSERT_TRUE(game().isOptionsOpen());
    const std::int32_t confirmed = values().video.fullScreenWidth;
    values().video.fullScreenWidth = confirmed + 8;
    // A refusal copies the confirmed values back over the current ones, so the added 8 is gone.
    game().keepOptions(false);
    EXPECT_EQ(values().video.fullScreenWidth, confirmed);

    values().video.fullScreenWidth = confirmed + 16;
    // An acceptance copies the other way, from the current values to the confirmed ones. From here
    // on a fallback leads to the width plus 16, no longer to the first width.
    game().keepOptions(true);
    EXPECT_EQ(options().pending.video.fullScreenWidth, confirmed + 16);

    // Closing drops what was not confirmed and writes the file.
    values().video.fullScreenWidth = confirmed + 24;
    game().showOptions(false, 0);
    EXPECT_FALSE(game().isOptionsOpen());
    EXPECT_EQ(values().video.fullScreenWidth, confirmed + 16);
    // The search takes in the line end, so a longer number that merely starts with the same digits
    // would not match.
    EXPECT_NE(folder.userFile("options.cfg").find("FullScreenWidth = " + std::to_string(confirmed + 16) + "\r\n"),
              std::string::npos);
}

TEST_F(GameOptionsTest, ARefusedOptionsWindowWritesNothing)
{
    const std::string before = folder.userFile("options.cfg");
    // With a request for the same window already queued, the one made by showOptions is refused.
    // The count of one below shows that no second request was added.
    client.state.pushWindowRequest(UiProxyGame::kOptionsWindow, true); // the window is on its way already
    game().showOptions(true, 1);
    EXPECT_FALSE(game().isOptionsOpen());
    EXPECT_EQ(client.state.windowRequests().size(), 1u);
    // Without a changed value the file would read the same even if closing wrote it, and the
    // comparison would prove nothing.
    values().video.fullScreenWidth += 8;
    game().showOptions(false, 0);
    EXPECT_EQ(folder.userFile("options.cfg"), before);
}

TEST_F(GameOptionsTest, AHeadingRowStartsNoKeyCapture)
{
    const auto& lines = folder.client.controls.descriptions().descriptions();
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.front().controlId, ControlBinding::kNoControl);
    // Row 0 is a heading without a control, -1 lies before the list and the size lies one past its
    // end. All three must be turned away before a capture begins or a dialog opens.
    for (const std::int32_t row : {0, -1, static_cast<std::int32_t>(lines.size())}) {
        game().askControlAssignment(row, 0);
        EXPECT_EQ(game().bindingControl(), ControlBinding::kNoControl) << row;
    }
    EXPECT_TRUE(dialogKinds().empty());

    // A heading cannot be assigned, but it is still drawn: its record carries the text and the
    // headline mark.
    Client::UiKeyRow record;
    game().fillKeyRow(0, record);
    EXPECT_EQ(record.text, lines.front().text);
    EXPECT_TRUE(record.headline);
}

TEST_F(GameOptionsTest, ACapturedKeyLeavesTheOtherControlsOfItsGroupOnly)
{
    const auto& lines = folder.client.controls.descriptions().descriptions();
    const Client::ControlConfig& controls = folder.client.controls;
    // An assignable row, another control of its group and a control of another group.
    std::int32_t row = -1;
    // The row doubles as the stop condition: as soon as it is no longer -1 the loop ends, so it
    // holds the first line that has a control.
    for (std::size_t i = 0; i < lines.size() && row < 0; ++i) {
        if (lines[i].controlId != ControlBinding::kNoControl) {
            row = static_cast<std::int32_t>(i);
        }
    }
    ASSERT_GE(row, 0);
    const std::uint32_t own = lines[static_cast<std::size_t>(row)].controlId;
    std::uint32_t sameGroup = ControlBinding::kNoControl;
    std::uint32_t otherGroup = ControlBinding::kNoControl;
    for (const Client::KeyBinding& entry : options().current.bindings) {
        if (entry.controlId == own) {
            continue;
        }
        // The reference picks which of the two results this binding may fill, and the test below
        // it fills each only once. The row's own control was skipped above, as it would otherwise
        // count as a member of its own group.
        std::uint32_t& slot = controls.getGroup(entry.controlId) == controls.getGroup(own) ? sameGroup : otherGroup;
        if (slot == ControlBinding::kNoControl) {
            slot = entry.controlId;
        }
    }
    ASSERT_NE(sameGroup, ControlBinding::kNoControl);
    ASSERT_NE(otherGroup, ControlBinding::kNoControl);
    constexpr std::uint32_t kKey = 0x21; // F
    // The key is placed in the second slot here although the first slot is the one being assigned,
    // so the clean-up has to search both slots of every control in the group.
    binding(sameGroup).key2 = kKey;
    binding(otherGroup).key1 = kKey;

    // The second argument is the slot: 0 means the first key, which is why key1 is checked after
    // the capture.
    game().askControlAssignment(row, 0);
    EXPECT_EQ(game().bindingControl(), own);
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyGame::kControlAssignmentDialog}));
    // The capture takes the key for the control remembered by askControlAssignment, so the two
    // calls must come in this order.
    game().bindCapturedKey(static_cast<std::int32_t>(kKey));
    EXPECT_EQ(binding(own).key1, kKey);
    EXPECT_EQ(binding(sameGroup).key2, ControlBinding::kNoKey);
    EXPECT_EQ(binding(otherGroup).key1, kKey) << "another group keeps its key";
    EXPECT_EQ(game().bindingControl(), ControlBinding::kNoControl) << "the capture has ended";

    Client::UiKeyRow record;
    game().fillKeyRow(row, record);
    EXPECT_EQ(record.firstKey, "EKI_F");
}

TEST_F(GameOptionsTest, AStoreOnlyButtonWritesItsOwnOptionAndNothingElse)
{
    using Flag = UiProxyGame::OptionFlag;
    using Values = Client::OptionValues;
    const struct {
        Flag flag;
        // Each function returns a reference into whichever values it is given, so the same entry
        // can alter the expected copy without touching the real options.
        std::function<bool&(Values&)> option;
    } cases[] = {
        {Flag::Tooltips, [](Values& v) -> bool& { return v.game.tooltips; }},
        {Flag::EventVideos, [](Values& v) -> bool& { return v.game.eventVideosEnabled; }},
        {Flag::AdvisorVideos, [](Values& v) -> bool& { return v.game.advisorVideosEnabled; }},
        {Flag::LockCamera, [](Values& v) -> bool& { return v.game.lockCamera; }},
        {Flag::FullScreen, [](Values& v) -> bool& { return v.video.fullScreen; }},
        {Flag::VSync, [](Values& v) -> bool& { return v.video.vsync; }},
        {Flag::Shadow, [](Values& v) -> bool& { return v.townView.shadow; }},
        {Flag::Particles, [](Values& v) -> bool& { return v.video.particles; }},
        {Flag::PostEffects, [](Values& v) -> bool& { return v.video.postEffects; }},
        {Flag::CloudShadow, [](Values& v) -> bool& { return v.townView.cloudShadow; }},
    };
    // Mode and switch count are taken before the loop, so the checks at its end cover all the
    // flags together, FullScreen and VSync included.
    const Render::DisplayMode shown = client.display.getFullscreenMode();
    const int switches = client.display.switches;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flag));
        // With both values tried, at least one of the two passes must really change the option,
        // whatever it was before.
        for (const bool on : {false, true}) {
            // The whole set of options is copied and one field altered. Comparing everything
            // afterwards catches a button that writes to its neighbour as well.
            Values expected = values();
            c.option(expected) = on;
            game().setOptionFlag(c.flag, on);
            EXPECT_EQ(values(), expected);
            EXPECT_EQ(game().optionFlag(c.flag), on);
        }
    }
    EXPECT_TRUE(client.sendQueue.empty());
    EXPECT_EQ(client.display.switches, switches) << "the display waits for Apply";
    EXPECT_EQ(client.display.getFullscreenMode(), shown);
}

TEST_F(GameOptionsTest, TheGraphicsListsStoreOnlyTheGradesOfferedAndWaitForApply)
{
    // Grade 4 is the known starting point: 0 and 6 lie just outside the offered grades and -1 is
    // negative, and each must leave the 4 in place.
    values().townView.details = 4;
    for (const std::int32_t refused : {0, 6, -1}) {
        game().setGraphicsDetails(refused);
        EXPECT_EQ(game().graphicsDetails(), 4) << refused;
    }
    for (const std::int32_t grade : UiProxyGame::detailGrades()) {
        game().setGraphicsDetails(grade);
        EXPECT_EQ(values().townView.details, grade) << "a row of the list";
    }
    // Writing a grade and reading it back goes through the float factors, so this also guards
    // against rounding that would lose a grade on the way.
    for (const std::int32_t grade : UiProxyGame::decorationGrades()) {
        game().setDecorationGrade(static_cast<std::uint32_t>(grade));
        EXPECT_EQ(game().decorationGrade(), static_cast<std::uint32_t>(grade));
    }

    // What may be stored depends on what is stored now. From 4, grade 1 is refused and 2 accepted;
    // from 0, grade 1 is accepted, just as shaderGrades offers it.
    values().video.shaderPerformance = 4;
    game().setShaderGrade(1);
    EXPECT_EQ(game().shaderGrade(), 4) << "grade 1 is not offered above it";
    game().setShaderGrade(2);
    EXPECT_EQ(values().video.shaderPerformance, 2);
    values().video.shaderPerformance = 0;
    game().setShaderGrade(1);
    EXPECT_EQ(values().video.shaderPerformance, 1);

    const Render::DisplayMode shown = client.display.getFullscreenMode();
    using Mode = UiProxyGame::DisplayMode;
    game().setFullscreenMode(Mode{1600, 900, 75});
    EXPECT_EQ(values().video.fullScreenWidth, 1600);
    EXPECT_EQ(values().video.fullScreenHeight, 900);
    EXPECT_EQ(values().video.fullScreenRate, 75);
    EXPECT_EQ(game().fullscreenMode(), (Mode{1600, 900, 75}));
    EXPECT_EQ(client.display.getFullscreenMode(), shown) << "the device waits for Apply";
    values().video.fullScreenRate = -1; // the desktop's rate
    // A stored rate of -1 is handed out as 0 and the size is kept.
    EXPECT_EQ(game().fullscreenMode(), (Mode{1600, 900, 0}));
}

TEST_F(GameOptionsTest, TheVoiceModesKeyRowNamesTheFirstPushToTalkKey)
{
    // The texts are supplied by the test, so the result does not hang on a language file. The %1
    // marks the place where the key's name goes in.
    const l10ntest::Bytes table = l10ntest::buildTable(
        l10ntest::Layout::Wide,
        {{"ID_GUI_OPTIONS_VOICECHAT_MODE_KEY", u"Press %1"}, {"ID_GUI_OPTIONS_VOICECHAT_MODE_SPEECH", u"Speak"}});
    const NL10nIntern::TableHandle handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    ASSERT_NE(handle, nullptr);
    // The rows are fetched anew at each call, so they follow the changes to the keys below, and
    // their texts are copied so that they outlast the fetched rows.
    const auto rows = [&] {
        std::vector<std::u16string> texts;
        for (const Core::WideString& row : game().voiceModeRows()) {
            texts.emplace_back(row.view());
        }
        return texts;
    };
    // The bundled controls have no push-to-talk key yet: the test gives it one.
    Client::KeyBinding entry;
    entry.controlId = UiProxyGame::kPushToTalkControl;
    // The entry must be added before the reference to it is taken, because push_back may move the
    // whole vector.
    options().current.bindings.push_back(entry);
    Client::KeyBinding& talk = binding(UiProxyGame::kPushToTalkControl);
    constexpr std::uint32_t kKeyF = 0x21;
    constexpr std::uint32_t kKeyG = 0x22;
    talk.key1 = ControlBinding::kNoKey;
    talk.key2 = kKeyF;
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"Press EKI_F", u"Speak"})) << "the first slot holds none";
    // Both slots now hold a key, G in the first and F in the second, and the first one wins.
    talk.key1 = kKeyG;
    EXPECT_EQ(rows().front(), u"Press EKI_G");
    talk.key1 = ControlBinding::kNoKey;
    talk.key2 = ControlBinding::kNoKey;
    // With no key at all the placeholder is replaced by nothing, so the blank before it remains at
    // the end.
    EXPECT_EQ(rows().front(), u"Press ");

    // The mode is the row's index, and it is stored as a flag the other way round: row 1, speech,
    // turns push-to-talk off.
    game().setVoiceMode(1);
    EXPECT_EQ(game().voiceMode(), 1);
    EXPECT_FALSE(values().game.pushToTalk);
    game().setVoiceMode(0);
    EXPECT_EQ(game().voiceMode(), 0);
    // The library is shared by the whole process, so the table has to be taken out again before
    // its bytes go out of scope. After the load the checks are all EXPECT, so a failed one does
    // not skip this.
    NL10nIntern::CL10nLib::instance().unload(handle);
}

TEST_F(GameOptionsTest, TheLanguageCodeNamesAFolderOnlyWhenItIsTwoToFourLetters)
{
    // Length alone is not enough: "../x" and "de/E" have four characters but would leave or split
    // the folder's path. "d" and "deDEx" fall just outside two to four, and accepted codes come
    // back in lower case.
    const struct {
        const char* language;
        const char* code;
    } cases[] = {{"deDE", "dede"}, {"en", "en"}, {"enUS", "enus"}, {"d", ""},
                 {"deDEx", ""},    {"../x", ""}, {"de/E", ""},     {"", ""}};
    for (const auto& c : cases) {
        values().game.language = c.language;
        EXPECT_EQ(game().localeCode(), c.code) << c.language;
    }
}

// The new-game screen's settings need no client.
TEST(NewGameSettings, AModeSetsItsHomeTownAndClearsTheLaterSettingsButThePirates)
{
    UiProxyGame game;
    game.connect(nullptr);
    auto& settings = game.newGameSettings();
    const auto home = [&] { return game.profile().choices[Shared::PlayerCreateRequest::kHomeTownChoice]; };
    // Every setting gets a value other than 0, so one that was cleared can be told from one that
    // was never touched.
    const auto fill = [&] {
        settings.townCount = 2;
        settings.difficulty = 1;
        settings.activity = 2;
        settings.townSize = 1;
        settings.randomProduction = 1;
    };
    fill();
    game.setGameMode(3);
    EXPECT_EQ(home(), 11);
    EXPECT_EQ(settings.townCount, 0);
    EXPECT_EQ(settings.difficulty, 0);
    EXPECT_EQ(settings.townSize, 0);
    EXPECT_EQ(settings.randomProduction, 0u);
    EXPECT_EQ(settings.activity, 2u) << "the pirates' activity stays";

    // The first mode cleared the settings, so they are filled again to show that mode 0 leaves
    // them alone.
    fill();
    game.setGameMode(0);
    EXPECT_EQ(home(), 10) << "a changed mode";
    EXPECT_EQ(settings.townCount, 2) << "the free game keeps the settings";
    EXPECT_EQ(settings.randomProduction, 1u);
    // Town 14 stands for a choice of the player's. Setting the mode already in force must not put
    // the mode's own town, 10, over it.
    game.profile().choices[Shared::PlayerCreateRequest::kHomeTownChoice] = 14;
    game.setGameMode(0);
    EXPECT_EQ(home(), 14) << "the same mode again";

    // Each step is a change from the mode before it, 0 to 5 to 7 to 2, so the home town is set
    // every time.
    for (const auto& [mode, town] : {std::pair{5, 9}, std::pair{7, 19}, std::pair{2, 10}}) {
        game.setGameMode(mode);
        EXPECT_EQ(home(), town) << mode;
    }
}

TEST(NewGameSettings, AHomeTownNotOfferedBecomesTheFirstOffered)
{
    // The towns' names live in the string database.
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> strings;
    // An instance that another part of the program has set up is used as it is. Otherwise the
    // replacement is held by the optional, which is declared first and so outlasts the rules and
    // the game.
    if (Core::StringDatabase::instance() == nullptr) {
        strings.emplace(Core::makeRef<Core::StringDatabase>().get());
    }
    const auto rules = Core::makeRef<Shared::DataMgr>();
    rules->towns.resize(9);
    for (const std::size_t town : {2u, 5u, 7u}) {
        rules->towns[town].townType = 3;
    }
    // The setting townCount is an index into these counts: index 0 offers two towns and index 1
    // three. Towns 2, 5 and 7 are the candidates, taken in ascending order.
    rules->gameRules.newGame.townSets = {2, 3};
    UiProxyGame game;
    game.connect(nullptr);
    auto& home = game.profile().choices[Shared::PlayerCreateRequest::kHomeTownChoice];
    // The last column is a position in the offered list, not a town: with 2, 5 and 7 offered, home
    // town 7 is choice 2. In the first row 7 is not among 2 and 5, so the home becomes 2 at
    // position 0.
    const struct {
        std::uint8_t countIndex;
        std::uint8_t home;
        std::vector<std::uint8_t> offered;
        std::uint8_t homeAfter;
        std::int32_t choice;
    } cases[] = {
        {0, 7, {2, 5}, 2, 0},    // not among the two offered
        {0, 5, {2, 5}, 5, 1},
        {1, 7, {2, 5, 7}, 7, 2},
        {2, 7, {}, 0, 0},        // no count for the index: nothing offered
    };
    for (const auto& c : cases) {
        game.newGameSettings().townCount = c.countIndex;
        // The home town is set before the build, because building the list is what corrects it.
        home = c.home;
        game.buildHomeTownChoices(rules.get());
        std::vector<std::uint8_t> offered;
        game.homeTownChoiceList(offered);
        EXPECT_EQ(offered, c.offered) << int(c.countIndex);
        EXPECT_EQ(home, c.homeAfter);
        EXPECT_EQ(game.homeTownChoice(), c.choice);
    }
}

TEST(NewGameSettings, AScenarioOpensOnceTheScenariosItWaitsForWeighLessThanAHundred)
{
    const auto rules = Core::makeRef<Shared::DataMgr>();
    rules->gameRules.scenarioOrder = {3, 2, 255, 7, 255, 255, 4, 5};
    // The row belongs to the scenario that waits and the column to the one it waits for. Unplayed,
    // scenarios 2 and 4 weigh 60 + 50 = 110 against scenario 3, which reaches the limit of 100 and
    // keeps it closed.
    rules->gameRules.scenarioMatrix[3][2] = 60;
    rules->gameRules.scenarioMatrix[3][4] = 50;
    rules->gameRules.scenarioMatrix[3][3] = 200; // its own entry does not count
    Client::MissionProgress progress;
    progress.bestScores.fill(Client::MissionProgress::kNoScore);
    std::vector<Client::UiScenarioRow> rows;

    UiProxyGame::fillScenarioList(*rules, &progress, rows);
    std::vector<std::int32_t> modes;
    for (const auto& row : rows) {
        modes.push_back(row.mode);
    }
    // Of the first six entries 3, 2, 255, 7, 255 and 255 the three that are no mode drop out; 4
    // and 5 stand in the seventh and eighth place and are not read.
    EXPECT_EQ(modes, (std::vector<std::int32_t>{3, 2, 7})) << "the first six entries, modes 2 to 7 only";
    EXPECT_FALSE(rows[0].open) << "60 + 50 still to play";
    EXPECT_TRUE(rows[1].open);

    // A score for scenario 2 takes its 60 away, which leaves 50, below the limit. Scenario 3's own
    // score does not open it; it comes back as the row's unlocked value.
    progress.bestScores[2] = 1;
    progress.bestScores[3] = 7;
    // The same vector is passed again, so the list must be built afresh: rows added behind the old
    // ones would leave the closed row in front.
    UiProxyGame::fillScenarioList(*rules, &progress, rows);
    EXPECT_TRUE(rows[0].open) << "50 still to play";
    EXPECT_EQ(rows[0].unlocked, 7u);
}

TEST(NewGameSettings, TheSexMovesThePortraitIntoItsRange)
{
    UiProxyGame game;
    game.connect(nullptr);
    auto& portrait = game.profile().choices[Shared::PlayerCreateRequest::kAvatarChoice];
    portrait = 3;
    // The two ranges lie eight apart, so portrait 3 becomes 11 and keeps its place within the
    // range; switching back takes the 8 off again.
    game.setFemale(true);
    EXPECT_EQ(portrait, 11);
    std::vector<std::uint8_t> choices;
    game.portraitChoices(choices);
    EXPECT_EQ(choices, (std::vector<std::uint8_t>{8, 9, 10, 11, 12, 13, 14, 15}));
    game.setFemale(false);
    EXPECT_EQ(portrait, 3);
    // Portrait 12 is already in the range from 8 to 15, so it must stay as it is instead of moving
    // on to 20.
    portrait = 12;
    game.setFemale(true);
    EXPECT_EQ(portrait, 12);
}

TEST(FrontEndData, TheLogoHasItsSizeBeforeItIsLoadedAndTheVersionComesFromTheBuild)
{
    UiProxyGame game;
    // This proxy was never connected to a client. The logo answers with a fixed size so that a
    // layout can be made before the picture is there, while the background has no such size and
    // answers 0.
    EXPECT_EQ(game.logoWidth(), 350u);
    EXPECT_EQ(game.logoHeight(), 64u);
    EXPECT_EQ(game.backgroundWidth(), 0u);
    EXPECT_EQ(game.backgroundHeight(), 0u);
    Core::WideString version;
    EXPECT_TRUE(game.versionText(version));
}

} // namespace
