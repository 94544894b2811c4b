// The mission panel over a scripted mission host: what the list, the details, the buttons, the
// info part and the empty-list panel show for the missions of a town-hall panel and a logbook
// panel, the player's choices, the mission-change signal and the treasure map.
#include "GuiFixture.h"

#include "core/Messaging/MessageCentral.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMissions.h"
#include "services/gui/MissionHost.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GuiTest {
namespace {

using NGFxGUI::GuiMissions;
using NGFxGUI::MissionEntry;
using NGFxGUI::MissionState;
using NGFxGUI::TreasureMap;

// The mission signal as the client sends it: a the change, b the mission.
class MissionSignal : public Core::Message {
public:
    // The base class gets the message number and this class adds the two values. The host
    // recognises the signal by its type, not by that number.
    MissionSignal(std::int32_t change, std::int32_t mission)
        : Core::Message(NGFxGUI::kMissionSignalMessage), change(change), mission(mission)
    {
    }
    std::int32_t change;
    std::int32_t mission;
};

// The tests fill this by position in braces, so a new field belongs at the end, or the values of
// every test shift.
struct ScriptedMission {
    std::int32_t mode = 1;
    std::int32_t state = NGFxGUI::kMissionOffered;
    std::u16string title;
    std::int32_t avatar = 0;
    // Bits for the detail buttons: 1 is abort or delete, 2 accept, 4 fulfil and 8 repay.
    std::uint32_t flags = 0;
    std::u16string text;
    // False stands for a mission that the town check leaves out. A list request with the highest
    // mask bit set returns it all the same.
    bool listed = true;
    std::optional<TreasureMap> map;
};

// Answers the panel from a map that the tests edit directly. It writes down the requests for lists
// and details and the player's choices, while the plain queries stay out of the record so that
// tests can compare the calls exactly.
class ScriptedHost : public NGFxGUI::MissionHost {
public:
    // The mask holds one bit for each state number. The map is sorted by id, so the entries, and
    // with them the rows, come in id order however a test added them.
    std::vector<MissionEntry> listMissions(std::int32_t mode, std::int32_t mask) override
    {
        calls.push_back("list " + std::to_string(mode) + " " + std::to_string(mask));
        std::vector<MissionEntry> entries;
        for (const auto& [id, mission] : missions) {
            // Modes above 5 ask for the missions of every mode, which is how the logbook gets its
            // list with mode 6.
            const bool ofMode = mode > 5 || mission.mode == mode;
            // The shift is done unsigned, because the mask may have its highest bit set and is
            // then negative.
            const bool ofState = ((static_cast<std::uint32_t>(mask) >> mission.state) & 1u) != 0;
            // A negative mask skips the town check. For example, 0x80000032 asks for states 1, 4
            // and 5, listed or not.
            if (ofMode && ofState && (mission.listed || mask < 0)) {
                entries.push_back({id, mission.mode, mission.state});
            }
        }
        return entries;
    }
    // An unknown id gives no value, which is how the panel can tell a removed mission from one
    // that changed its state.
    std::optional<MissionState> missionInfo(std::int32_t id) override
    {
        const auto found = missions.find(id);
        return found != missions.end() ? std::optional<MissionState>(MissionState{found->second.mode, found->second.state})
                                       : std::nullopt;
    }
    // The count check comes first because operator[] would add an empty mission for an unknown id,
    // and that one would then turn up in the next list. The other queries here do the same.
    std::u16string missionTitle(std::int32_t id) override { return missions.count(id) != 0 ? missions[id].title : u""; }
    std::int32_t missionAvatar(std::int32_t id) override { return missions.count(id) != 0 ? missions[id].avatar : 0; }
    // The suffix " current" in the record tells a request that makes the mission the current one
    // from one that only reads it.
    std::uint32_t missionDetails(std::int32_t id, std::u16string& text, bool makeCurrent) override
    {
        calls.push_back("details " + std::to_string(id) + (makeCurrent ? " current" : ""));
        text = missions.count(id) != 0 ? missions[id].text : u"";
        return missions.count(id) != 0 ? missions[id].flags : 0;
    }
    // Gives the same text and flags as missionDetails() but leaves no entry in the calls.
    std::uint32_t detailButtons(std::int32_t id, std::u16string& text) override
    {
        text = missions.count(id) != 0 ? missions[id].text : u"";
        return missions.count(id) != 0 ? missions[id].flags : 0;
    }
    bool isListed(std::int32_t id) override { return missions.count(id) != 0 && missions[id].listed; }
    void acceptMission(std::int32_t id) override { calls.push_back("accept " + std::to_string(id)); }
    void abortOrDeleteMission(std::int32_t id) override { calls.push_back("abortOrDelete " + std::to_string(id)); }
    void fulfilMission(std::int32_t id) override { calls.push_back("fulfil " + std::to_string(id)); }
    std::optional<TreasureMap> treasureMapInfo(std::int32_t id) override
    {
        return missions.count(id) != 0 ? missions[id].map : std::nullopt;
    }
    // The three fixed answers below are the values that replace %1 in the texts of the town hall,
    // the guild hall and the town gate.
    std::u16string currentTownName() override { return u"Visby"; }
    std::int32_t guildPlayerCount() override { return 3; }
    std::u16string regionInfo() override { return u"the north"; }
    // For a message of another type the outputs stay untouched and the result is false.
    bool readMissionSignal(const Core::Message& message, std::int32_t& id, std::int32_t& change) override
    {
        const auto* signal = dynamic_cast<const MissionSignal*>(&message);
        if (signal == nullptr) {
            return false;
        }
        id = signal->mission;
        change = signal->change;
        return true;
    }

    // The host reads this only when it is asked, so a test that edits it has to call refresh() or
    // send a signal before the panel shows the change.
    std::map<std::int32_t, ScriptedMission> missions;
    Lines calls;
};

// Builds a movie over the mission clips with a text table of its own. The host and the table live
// in this class, while the player that points to the host comes from the base class.
class GuiMissionsTest : public MovieFixture {
protected:
    static constexpr const char* kPanel = "_level0.screen.missions";
    static constexpr const char* kLogbook = "_level0.screen.log.missions";

    GuiMissionsTest()
    {
        // Most ids stand for themselves as their text, so a test can expect the id's name on the
        // screen. Only texts that take a value get a short sentence with %1.
        std::vector<l10ntest::Text> texts;
        for (const char* id :
             {"ID_GUI_ACCEPT", "ID_GUI_FULFILL", "ID_GUI_REPAY", "ID_GUI_MISSION_ABORT_BUTTON",
              "ID_GUI_MISSION_DELETE_BUTTON", "ID_GUI_MISSION_NO_ACTIVE_INFO", "ID_GUI_MISSION_ACTIVE_INFO",
              "ID_GUI_LOGBOOK_NO_MISSIONS", "ID_GUI_TAVERN_GUESTS_TITLE", "ID_GUI_TAVERN_GUESTS_NO",
              "ID_GUI_GUILDHALL_NO_MISSION", "ID_GUI_GUILDHALL_MISSION_ACTUAL_INFO_TEXT",
              "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_TITLE", "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_NO_MISSION"}) {
            // Widens the id character by character, which is right for plain ASCII names such as
            // these.
            texts.push_back({id, std::u16string(id, id + std::char_traits<char>::length(id))});
        }
        texts.push_back({"ID_GUI_TOWNHALL_MISSIONLIST_TITLE", u"Missions of %1"});
        texts.push_back({"ID_GUI_TOWNHALL_MISSIONLIST_NO_MISSIONS_INFO", u"Nothing to do in %1"});
        texts.push_back({"ID_GUI_GUILDHALL_MISSION_REQUIREMENT_TITLE", u"Guild"});
        texts.push_back({"ID_GUI_GUILDHALL_MISSION_INFO_TEXT", u"%1 done"});
        texts.push_back({"ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_INFO", u"Claims in %1"});
        m_table = l10ntest::buildTable(l10ntest::Layout::Wide, texts);
        // The bytes stay in a member for as long as the table is loaded, and the destructor
        // unloads it before they go.
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
        reload();
        player->missionHost = &host;
    }
    ~GuiMissionsTest() override
    {
        // The host is a member of this class and is destroyed before the base class with its
        // player, so the player must not keep the pointer.
        player->missionHost = nullptr;
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

    // A fresh movie over the fixture with its screen and the empty panels' text.
    void reload()
    {
        // The old movie is closed and replaced, so panels made before this call must not be used
        // afterwards. The missions and recorded calls of the host stay, which lets a test prepare
        // missions before or after a reload.
        movie->close();
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
        movie->attachView(fixtureView("ui/GuiMissions.swf"));
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        // The text field is not part of the panel. Each panel gets it through init() and writes
        // there what an empty panel has to say.
        board = add(Core::makeRef<NGFxGUI::GuiTextField>("_level0.screen.board"));
    }

    // Only creates the panel. Nothing is read from the host until init() is called, so a test can
    // still set up its missions in between.
    GuiMissions* makePanel(const char* path = kPanel)
    {
        return add(Core::makeRef<GuiMissions>(path));
    }
    // List choice 1 lists the offers. With 0 a running mission takes the place of the rows and its
    // details are shown at once.
    GuiMissions* townHall(std::int32_t listChoice)
    {
        GuiMissions* panel = makePanel();
        EXPECT_TRUE(panel->init(GuiMissions::kTownHall, listChoice, 3, board, true));
        return panel;
    }
    // Sits under a clip of its own, so its paths need kLogbook as the second argument of
    // panelPath().
    GuiMissions* logbook()
    {
        GuiMissions* panel = makePanel(kLogbook);
        EXPECT_TRUE(panel->init(GuiMissions::kLogbook, 0, 3, board, false));
        return panel;
    }

    // Makes the row of the mission current and reports the press, as a click on it does.
    void pick(GuiMissions& panel, std::int32_t id)
    {
        panel.list()->selectById(id);
        // Posting only queues the message. The panel learns of the new row when the queue is
        // dispatched, so without the next line its selection would stay the old one.
        panel.list()->post(NGFxGUI::GuiMessage::kChanged);
        movie->queue().dispatchAll();
    }
    void signal(std::int32_t change, std::int32_t id)
    {
        const auto message = Core::makeRef<MissionSignal>(change, id);
        // Mission signals travel through the player's queue, not through the movie's queue that
        // carries the presses. Tests change the host first, since the signal holds only the id and
        // the kind of change.
        player->messageQueue().post(*message);
        player->messageQueue().dispatchAll();
    }

    movie::Value value(const std::string& path) const { return view().getVariable(path); }
    std::string text(const std::string& path) const { return value(path + ".textfeld.text").toUtf8(); }
    // The HTML text without the markup the text field adds around it.
    std::string html(const std::string& path) const
    {
        std::string text = value(path + ".textfeld.htmlText").toUtf8();
        // Each round removes one tag: "<p>on the road</p>" first becomes "on the road</p>" and
        // then "on the road". A '<' without its '>' cuts off the rest of the text, so the loop
        // ends in that case too.
        for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<')) {
            const std::size_t close = text.find('>', open);
            text.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
        }
        return text;
    }
    bool shown(const std::string& path) const { return value(path + "._visible").toBool(); }
    double number(const std::string& path) const { return value(path).toNumber(); }
    std::string panelPath(const char* child, const char* panel = kPanel) const
    {
        return std::string(panel) + "." + child;
    }

    ScriptedHost host;
    NotingScreen* screen = nullptr;
    NGFxGUI::GuiTextField* board = nullptr;
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Declared after the central because its initializer reads it. Members are destroyed in
    // reverse, so the replacement ends before the central goes.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};

private:
    l10ntest::Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(GuiMissionsTest, OffersFillTheListWithTitlesAvatarsAndStatesUnderTheTownsHeadline)
{
    host.missions[11] = {1, NGFxGUI::kMissionOffered, u"Bring wood", 2, 0, u"", true, {}};
    host.missions[12] = {1, NGFxGUI::kMissionOffered, u"Lost cargo", 0, 0, u"", true, {}};
    host.missions[13] = {1, NGFxGUI::kMissionOffered, u"Done deal", 4, 0, u"", true, {}};
    // This mission and the next two each fail one condition of the list: 16 is running, 14 belongs
    // to another mode and 15 does not pass the town check.
    host.missions[16] = {1, NGFxGUI::kMissionRunning, u"Under way", 4, 0, u"", true, {}};
    host.missions[14] = {0, NGFxGUI::kMissionOffered, u"Tavern job", 1, 0, u"", true, {}};
    host.missions[15] = {1, NGFxGUI::kMissionOffered, u"Elsewhere", 1, 0, u"", false, {}};
    GuiMissions* panel = townHall(1);

    ASSERT_EQ(panel->list()->itemCount(), 3)
        << "running missions, other modes and missions the town check leaves out stay away";
    struct Row {
        const char* title;
        double avatarFrame;
        const char* status;
    };
    // The avatar's frame is its number plus one, as frames count from 1: avatar 2 shows frame 3
    // and avatar 0 shows frame 1.
    const Row rows[] = {{"Bring wood", 3, "none"}, {"Lost cargo", 1, "none"}, {"Done deal", 5, "none"}};
    for (int i = 0; i < 3; ++i) {
        const std::string row = panelPath("list_missions.list_item_") + std::to_string(i);
        SCOPED_TRACE(row);
        EXPECT_TRUE(shown(row));
        EXPECT_EQ(html(row + ".button_set.mctext"), rows[i].title);
        EXPECT_EQ(number(row + ".button_set.icon_avatar._currentframe"), rows[i].avatarFrame);
        EXPECT_EQ(view().labelOf(row + ".button_set.icon_status.icon"), rows[i].status);
    }
    EXPECT_EQ(text(panelPath("info.headline")), "Missions of Visby");
    EXPECT_EQ(html(panelPath("info.text_info")), "ID_GUI_MISSION_NO_ACTIVE_INFO");
    EXPECT_TRUE(shown(panelPath("info")));
    // Works out as 210. With an empty list the info part stands 60 lower, as a later test checks.
    EXPECT_EQ(number(panelPath("info._y")), 300.0 - 20.0 - (40.0 + 30.0)) << "above the list's rows";
    // -1 means that no mission is selected. With list choice 1 the panel does not pick an offer by
    // itself.
    EXPECT_EQ(panel->selectedMission(), -1);
    EXPECT_FALSE(shown(panelPath("mission_details")));
    EXPECT_TRUE(shown("_level0.screen.empty")) << "no details: the empty panel stands in";
}

TEST_F(GuiMissionsTest, ListChoiceZeroWithARunningMissionShowsItsDetailsAndNoRows)
{
    host.missions[11] = {1, NGFxGUI::kMissionOffered, u"Bring wood", 0, 2, u"offer", true, {}};
    // Flag 1 alone gives just the abort button, which for a running mission carries the abort text
    // and not the delete text.
    host.missions[21] = {1, NGFxGUI::kMissionRunning, u"Under way", 0, 1, u"<p>on the road</p>", true, {}};
    GuiMissions* panel = townHall(0);

    EXPECT_EQ(panel->selectedMission(), 21);
    EXPECT_EQ(panel->list()->itemCount(), 0);
    EXPECT_TRUE(shown(panelPath("mission_details")));
    // Only a part of the text is searched for, so whatever else the field holds does not matter.
    EXPECT_NE(html(panelPath("mission_details.scrolltext.mctext")).find("on the road"), std::string::npos);
    EXPECT_EQ(html(panelPath("info.text_info")), "ID_GUI_MISSION_ACTIVE_INFO");
    EXPECT_EQ(text(panelPath("mission_details.button_accept.button_set.mctext")), "ID_GUI_MISSION_ABORT_BUTTON");
    EXPECT_FALSE(shown("_level0.screen.empty"));

    // With list choice 1 the same missions list the offer and keep the running one out.
    host.calls.clear();
    GuiMissions* other = makePanel("_level0.screen.log.missions");
    ASSERT_TRUE(other->init(GuiMissions::kTownHall, 1, 3, board, false));
    ASSERT_EQ(other->list()->itemCount(), 1);
    EXPECT_EQ(other->list()->itemAt(0)->id, 11);
}

TEST_F(GuiMissionsTest, NoMissionAtAllSaysSoAndLeavesNoRowBehind)
{
    host.missions[11] = {1, NGFxGUI::kMissionOffered, u"Bring wood", 0, 2, u"", true, {}};
    GuiMissions* panel = townHall(1);
    ASSERT_EQ(panel->list()->itemCount(), 1);

    // The missions vanish without a signal, so refresh() alone has to notice it and also hide the
    // row that was filled before.
    host.missions.clear();
    panel->refresh();
    EXPECT_EQ(panel->list()->itemCount(), 0);
    EXPECT_FALSE(shown(panelPath("list_missions.list_item_0")));
    EXPECT_EQ(html(panelPath("info.text_info")), "Nothing to do in Visby");
    // Works out as 270, which is 60 below the place over a filled list.
    EXPECT_EQ(number(panelPath("info._y")), 300.0 - 20.0 + 60.0 - (40.0 + 30.0)) << "over the empty list";
}

TEST_F(GuiMissionsTest, ASelectedMissionLeavingTheListClearsTheSelection)
{
    host.missions[11] = {1, NGFxGUI::kMissionOffered, u"Bring wood", 0, 2, u"wood text", true, {}};
    host.missions[12] = {1, NGFxGUI::kMissionOffered, u"Bring salt", 0, 2, u"salt text", true, {}};
    GuiMissions* panel = townHall(1);

    // Stands for a click on the row: it selects the mission, opens its details and hides the empty
    // panel.
    pick(*panel, 12);
    EXPECT_EQ(panel->selectedMission(), 12);
    EXPECT_TRUE(shown(panelPath("mission_details")));
    EXPECT_NE(html(panelPath("mission_details.scrolltext.mctext")).find("salt text"), std::string::npos);
    EXPECT_FALSE(shown("_level0.screen.empty"));
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "details 12 current"), host.calls.end())
        << "an offer shown in the details becomes the current one";

    // A refresh builds the rows anew, so both the panel's selection and the mark on the new record
    // have to survive it.
    panel->refresh();
    EXPECT_EQ(panel->selectedMission(), 12) << "a refresh keeps a selection that stays listed";
    EXPECT_TRUE(panel->list()->findItemById(12)->selected);

    // The mission has to be gone from the host before the signal, because the panel asks the host
    // again when it arrives.
    host.missions.erase(12);
    signal(NGFxGUI::kMissionRemoved, 12);
    EXPECT_EQ(panel->selectedMission(), -1);
    EXPECT_EQ(panel->list()->itemCount(), 1);
    EXPECT_FALSE(shown(panelPath("mission_details")));
    EXPECT_TRUE(shown("_level0.screen.empty"));
}

TEST_F(GuiMissionsTest, TheDetailButtonsFollowTheFlagsAndStandCentredAlone)
{
    struct Case {
        std::uint32_t flags;
        std::int32_t state;
        bool accept;        // the abort or delete button
        bool cancel;        // the accept, fulfil or repay button
        double acceptX;
        double cancelX;
        const char* acceptLabel;
        const char* cancelLabel;
    };
    // Two visible buttons stand at 100 and 300. One alone moves to 200, midway between them, while
    // the hidden one keeps its place. Flags 5 are 4 + 1, so fulfil and abort show together, and
    // the state decides between abort and delete.
    const Case cases[] = {
        {1, NGFxGUI::kMissionOffered, true, false, 200, 300, "ID_GUI_MISSION_DELETE_BUTTON", ""},
        {2, NGFxGUI::kMissionOffered, false, true, 100, 200, "", "ID_GUI_ACCEPT"},
        {3, NGFxGUI::kMissionOffered, true, true, 100, 300, "ID_GUI_MISSION_DELETE_BUTTON", "ID_GUI_ACCEPT"},
        {5, NGFxGUI::kMissionRunning, true, true, 100, 300, "ID_GUI_MISSION_ABORT_BUTTON", "ID_GUI_FULFILL"},
        {8, NGFxGUI::kMissionRunning, false, true, 100, 200, "", "ID_GUI_REPAY"},
        {1, NGFxGUI::kMissionRunning, true, false, 200, 300, "ID_GUI_MISSION_ABORT_BUTTON", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " state " + std::to_string(c.state));
        // A fresh movie for each case, because the panel moves the buttons and the places of one
        // case would carry over to the next.
        reload();
        host.missions.clear();
        host.missions[7] = {1, c.state, u"Job", 0, c.flags, u"details", true, {}};
        GuiMissions* panel = townHall(0);
        // An offer has to be picked from the list, whereas with list choice 0 a running mission is
        // selected as soon as the panel starts.
        if (c.state == NGFxGUI::kMissionOffered) {
            pick(*panel, 7);
        }
        ASSERT_EQ(panel->selectedMission(), 7);
        const std::string accept = panelPath("mission_details.button_accept");
        const std::string cancel = panelPath("mission_details.button_cancel");
        EXPECT_EQ(shown(accept), c.accept);
        EXPECT_EQ(shown(cancel), c.cancel);
        EXPECT_EQ(number(accept + "._x"), c.acceptX);
        EXPECT_EQ(number(cancel + "._x"), c.cancelX);
        if (c.accept) {
            EXPECT_EQ(text(accept + ".button_set.mctext"), c.acceptLabel);
        }
        if (c.cancel) {
            EXPECT_EQ(text(cancel + ".button_set.mctext"), c.cancelLabel);
        }
    }
}

TEST_F(GuiMissionsTest, TheButtonsActOnTheSelectedMission)
{
    host.missions[7] = {1, NGFxGUI::kMissionOffered, u"Job", 0, 3, u"details", true, {}};
    GuiMissions* panel = townHall(1);

    // The clip named for cancelling holds the accept button, so this press would accept a mission
    // if one were selected.
    panel->cancelButton()->press(true);
    movie->queue().dispatchAll();
    EXPECT_TRUE(std::none_of(host.calls.begin(), host.calls.end(),
                             [](const std::string& call) { return call.starts_with("accept"); }))
        << "nothing without a selection";

    pick(*panel, 7);
    // Removes the requests made by the pick, so that the exact comparison below sees only what the
    // buttons caused.
    host.calls.clear();
    panel->cancelButton()->press(true);
    panel->acceptButton()->press(true);
    // Both presses wait in the queue and are handled in the order they were made, hence accept
    // comes before abortOrDelete.
    movie->queue().dispatchAll();
    EXPECT_EQ(host.calls, (Lines{"accept 7", "abortOrDelete 7"}));
    EXPECT_TRUE(panel->keepsDetails()) << "an accept with list choice 1 keeps the details";

    panel->setVisible(false);
    // Hiding the panel ends the state in which an accepted offer keeps its details.
    EXPECT_FALSE(panel->keepsDetails());
    EXPECT_FALSE(shown(kPanel));

    // A running mission's fulfil button.
    host.missions[7] = {1, NGFxGUI::kMissionRunning, u"Job", 0, 4, u"details", true, {}};
    // Closes the movie of the first panel, so from here on only the new one is used. The mission
    // is already running in the host, and list choice 0 therefore selects it at the start.
    reload();
    GuiMissions* running = townHall(0);
    // Starting the panel has already asked for lists and details, which must not count in the
    // comparison below.
    host.calls.clear();
    running->cancelButton()->press(true);
    movie->queue().dispatchAll();
    EXPECT_EQ(host.calls, (Lines{"fulfil 7"}));
}

TEST_F(GuiMissionsTest, AnAcceptedOfferKeepsItsDetailsWhenItStartsRunning)
{
    host.missions[7] = {1, NGFxGUI::kMissionOffered, u"Job", 0, 2, u"job text", true, {}};
    host.missions[8] = {1, NGFxGUI::kMissionOffered, u"Other", 0, 2, u"other text", true, {}};
    GuiMissions* panel = townHall(1);
    pick(*panel, 7);
    panel->cancelButton()->press(true);
    movie->queue().dispatchAll();
    // The accept alone does not change the mission in this host. The panel only remembers to keep
    // the details for the moment when the state does change.
    ASSERT_TRUE(panel->keepsDetails());

    host.missions[7].state = NGFxGUI::kMissionRunning;
    // Mission 7 is no longer an offer and loses its row, so without the kept details the panel
    // would clear them as it does for a removed mission.
    signal(NGFxGUI::kMissionChanged, 7);
    EXPECT_EQ(panel->list()->itemCount(), 1);
    EXPECT_EQ(panel->list()->findItemById(7), nullptr);
    EXPECT_TRUE(shown(panelPath("mission_details")));
    EXPECT_NE(html(panelPath("mission_details.scrolltext.mctext")).find("job text"), std::string::npos);
    EXPECT_FALSE(shown("_level0.screen.empty"));

    // Choosing another mission ends it.
    pick(*panel, 8);
    EXPECT_FALSE(panel->keepsDetails());
    EXPECT_NE(html(panelPath("mission_details.scrolltext.mctext")).find("other text"), std::string::npos);
}

TEST_F(GuiMissionsTest, MissionSignalsReachOnlyAShownPanel)
{
    host.missions[11] = {1, NGFxGUI::kMissionOffered, u"Bring wood", 0, 2, u"", true, {}};
    GuiMissions* panel = townHall(1);
    ASSERT_EQ(panel->list()->itemCount(), 1);

    host.missions[12] = {1, NGFxGUI::kMissionOffered, u"Bring salt", 0, 2, u"", true, {}};
    // The host already knows mission 12 here, so an unchanged row count can only come from the
    // panel ignoring the signal.
    panel->setVisible(false);
    signal(NGFxGUI::kMissionAdded, 12);
    EXPECT_EQ(panel->list()->itemCount(), 1) << "a hidden panel ignores the signal";

    panel->setVisible(true);
    // Sends the signal again now that the panel is visible, and this time the new offer gets its
    // row.
    signal(NGFxGUI::kMissionAdded, 12);
    EXPECT_EQ(panel->list()->itemCount(), 2);

    // An offer that starts running leaves the list of offers.
    host.missions[12].state = NGFxGUI::kMissionRunning;
    // The panel reads the new state from the host. No offer was accepted through the panel here,
    // so the row simply goes.
    signal(NGFxGUI::kMissionChanged, 12);
    ASSERT_EQ(panel->list()->itemCount(), 1);
    EXPECT_EQ(panel->list()->itemAt(0)->id, 11);
}

TEST_F(GuiMissionsTest, EachModeHasItsTextsWithItsValue)
{
    // The three info texts belong to three situations that the loop goes through in order: no
    // mission at all, offers only, and a running mission.
    struct Case {
        std::int32_t mode;
        const char* headline;
        const char* noMission;
        const char* noneRunning;
        const char* running;
    };
    // The values come from the host: the town's name for the town hall, the player count 3 for the
    // guild hall and the region for the town gate. The gate uses the same text with and without a
    // running mission.
    const Case cases[] = {
        {GuiMissions::kTavern, "ID_GUI_TAVERN_GUESTS_TITLE", "ID_GUI_TAVERN_GUESTS_NO", "ID_GUI_MISSION_NO_ACTIVE_INFO",
         "ID_GUI_MISSION_ACTIVE_INFO"},
        {GuiMissions::kTownHall, "Missions of Visby", "Nothing to do in Visby", "ID_GUI_MISSION_NO_ACTIVE_INFO",
         "ID_GUI_MISSION_ACTIVE_INFO"},
        {GuiMissions::kGuildHall, "Guild", "ID_GUI_GUILDHALL_NO_MISSION", "3 done",
         "ID_GUI_GUILDHALL_MISSION_ACTUAL_INFO_TEXT"},
        {GuiMissions::kTownGate, "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_TITLE",
         "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_NO_MISSION", "Claims in the north", "Claims in the north"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Each mode starts in a fresh movie and with an empty host, so that no text of the mode
        // before can pass the checks.
        reload();
        host.missions.clear();
        GuiMissions* panel = makePanel();
        ASSERT_TRUE(panel->init(c.mode, 0, 3, board, true));
        EXPECT_EQ(text(panelPath("info.headline")), c.headline);
        EXPECT_EQ(html(panelPath("info.text_info")), c.noMission);

        // An offer is enough to leave the "no mission" text, although nothing is running yet.
        host.missions[11] = {c.mode, NGFxGUI::kMissionOffered, u"Job", 0, 2, u"", true, {}};
        panel->refresh();
        EXPECT_EQ(html(panelPath("info.text_info")), c.noneRunning);

        // The offer stays in place beside it, so the change of the text is due to the running
        // mission alone.
        host.missions[12] = {c.mode, NGFxGUI::kMissionRunning, u"Run", 0, 1, u"", true, {}};
        panel->refresh();
        EXPECT_EQ(html(panelPath("info.text_info")), c.running);
    }
}

TEST_F(GuiMissionsTest, AnEmptyLogbookSaysSo)
{
    // An offer does not belong in the logbook, so this mission must not keep it from counting as
    // empty.
    host.missions[11] = {1, NGFxGUI::kMissionOffered, u"Only an offer", 0, 2, u"", true, {}};
    GuiMissions* panel = logbook();

    EXPECT_EQ(panel->list()->itemCount(), 0);
    EXPECT_EQ(panel->selectedMission(), -1);
    // An empty logbook hides its whole clip, unlike a town-hall panel without missions, which
    // stays visible with its info text.
    EXPECT_FALSE(shown(kLogbook));
    EXPECT_TRUE(shown("_level0.screen.log.empty"));
    EXPECT_EQ(html("_level0.screen.board"), "ID_GUI_LOGBOOK_NO_MISSIONS");
    // The cast makes the mask the negative number -2147483598, which is how the host writes it
    // down. Its bits 1, 4 and 5 choose the states and the highest bit skips the town check.
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "list 6 " + std::to_string(static_cast<std::int32_t>(0x80000032u))),
              host.calls.end())
        << "running, failed and done missions of every mode, the town check skipped";
}

TEST_F(GuiMissionsTest, TheLogbookListsEveryModesMissionsAndDropsRemovedOnes)
{
    host.missions[11] = {1, NGFxGUI::kMissionRunning, u"Running", 0, 1, u"run", true, {}};
    // Not listed by the town check, yet it must appear, because the logbook's mask skips that
    // check.
    host.missions[12] = {0, NGFxGUI::kMissionDone, u"Done", 0, 1, u"done", false, {}};
    host.missions[13] = {3, NGFxGUI::kMissionOffered, u"Offer", 0, 2, u"", true, {}};
    host.missions[14] = {2, NGFxGUI::kMissionFailed, u"Failed", 0, 1, u"failed", true, {}};
    GuiMissions* panel = logbook();
    // Missions 11, 12 and 14 in id order. Offer 13 is left out because of its state, and the
    // differing modes play no part.
    ASSERT_EQ(panel->list()->itemCount(), 3);
    EXPECT_TRUE(shown(kLogbook));
    // In the order of the rows: the running mission has no mark, the done one "ok" and the failed
    // one "fail".
    const char* states[] = {"none", "ok", "fail"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view().labelOf(panelPath("list_missions.list_item_", kLogbook) + std::to_string(i) +
                                 ".button_set.icon_status.icon"),
                  states[i])
            << i;
    }

    pick(*panel, 12);
    EXPECT_EQ(panel->selectedMission(), 12);
    EXPECT_TRUE(shown(panelPath("mission_details", kLogbook)));
    EXPECT_EQ(text(panelPath("mission_details.button_accept.button_set.mctext", kLogbook)),
              "ID_GUI_MISSION_DELETE_BUTTON");

    // The state stays the same and only the title changes, so the signal has to renew the text of
    // a row that is already there.
    host.missions[11].title = u"Renamed";
    signal(NGFxGUI::kMissionChanged, 11);
    EXPECT_EQ(html(panelPath("list_missions.list_item_0.button_set.mctext", kLogbook)), "Renamed");

    // Mission 12 is the selected one, so its removal must take the row, the selection and the
    // details away together.
    host.missions.erase(12);
    signal(NGFxGUI::kMissionRemoved, 12);
    EXPECT_EQ(panel->list()->itemCount(), 2);
    EXPECT_EQ(panel->selectedMission(), -1);
    EXPECT_FALSE(shown(panelPath("mission_details", kLogbook)));
}

TEST_F(GuiMissionsTest, TheTreasureMapShowsItsSectionCrossAndCoveredPieces)
{
    struct Case {
        std::uint32_t revealed;
        std::vector<bool> pieces;
    };
    // Bit n - 1 uncovers piece n, and the list tells which covers are still visible. 0b101 removes
    // covers 1 and 3, and 0x1FF removes all nine.
    const Case cases[] = {
        {0, {true, true, true, true, true, true, true, true, true}},
        {0b101, {false, true, false, true, true, true, true, true, true}},
        {0x1FF, {false, false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("revealed " + std::to_string(c.revealed));
        reload();
        host.missions.clear();
        host.missions[5] = {0, NGFxGUI::kMissionRunning, u"Treasure", 0, 1, u"", true,
                            TreasureMap{0.25, 0.5, 0.1, 0.2, true, c.revealed}};
        GuiMissions* panel = logbook();
        pick(*panel, 5);
        const std::string map = panelPath("treasure_map", kLogbook);
        ASSERT_TRUE(shown(map));
        // For a mission with a treasure map, the map takes the place of the text details.
        EXPECT_FALSE(shown(panelPath("mission_details", kLogbook)));
        EXPECT_FALSE(shown("_level0.screen.log.empty"));
        for (int n = 1; n <= 9; ++n) {
            EXPECT_EQ(shown(map + ".part_" + std::to_string(n)), c.pieces[static_cast<std::size_t>(n - 1)]) << n;
        }
        // The masks are 150 × 600: the picture is scaled by 0.5 and 2.
        EXPECT_EQ(number(map + ".map._width"), 1024.0);
        EXPECT_EQ(number(map + ".map._height"), 2048.0);
        // The picture is shifted left by the section's share of its scaled width: 20 - 256 = -236.
        // Downwards it is 30 - 1024 = -994.
        EXPECT_EQ(number(map + ".map._x"), 20.0 - 0.25 * 1024.0);
        EXPECT_EQ(number(map + ".map._y"), 30.0 - 0.5 * 2048.0);
        // The cross lands at 40 and 50. The comparison allows for float rounding because 0.1 and
        // 0.2 have no exact binary form, unlike the 0.25 and 0.5 above.
        EXPECT_FLOAT_EQ(number(map + ".icon_x._x"), 20.0 + 0.1 * 200.0);
        EXPECT_FLOAT_EQ(number(map + ".icon_x._y"), 30.0 + 0.2 * 100.0);
        EXPECT_TRUE(shown(map + ".icon_x"));
    }
}

TEST_F(GuiMissionsTest, APanelWithoutItsClipsRefusesToStart)
{
    // The panel can be created for a path without clips. It is init() that finds them missing and
    // returns false.
    GuiMissions* panel = makePanel("_level0.screen.nowhere");
    EXPECT_FALSE(panel->init(GuiMissions::kTavern, 1, 3, board, true));
}

} // namespace
} // namespace GuiTest
