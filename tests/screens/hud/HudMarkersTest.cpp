// The HUD's markers over a small movie of their clips, in a client whose state manager, send
// queue and proxies are real and whose simulation holds a small world with flotsam, sea battles
// and an attack on a cart train: what each marker shows for which value, what its clicks send,
// how the creation loops stop and how the marker groups keep their elements on their records.
#include "client/Action/Send/ActionConvoy.h"
#include "client/Simulation/Simulation.h"
#include "client/StateMgrFixture.h"
#include "client/Ui/UiProxyConvoy.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/movie/DisplayNode.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/HudMarkers.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ReplacedInstance.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NGFxGUI;

// ---- the movie --------------------------------------------------------------------------------

std::string frames(std::initializer_list<const char*> labels)
{
    // Each label becomes one frame, in list order, so the first label sits on frame 1. For
    // {"convoy", "treck"} the text holds two frames, and a clip stopped on the second reports
    // "treck".
    std::string text;
    for (const char* label : labels) {
        text += std::string("<frame label=\"") + label + "\"/>";
    }
    return text;
}

// The label tables in MarkerLabels are passed as arrays, which do not convert to an initializer
// list, so they need this overload. A braced list still picks the other one, because N cannot be
// deduced from it. The frame order is the order of the table.
template <std::size_t N>
std::string frames(const std::array<const char*, N>& labels)
{
    std::string text;
    for (const char* label : labels) {
        text += std::string("<frame label=\"") + label + "\"/>";
    }
    return text;
}

// Makes frames f1 to f<count> for icons that are checked by frame number instead of by label. A
// count of 0 gives an empty text, and the clip then lists no frames.
std::string numbered(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "<frame label=\"f" + std::to_string(i) + "\"/>";
    }
    return text;
}

// The inner text goes in as it stands, so nested calls build the tree, and each nesting adds one
// name to the dotted path the tests use. Clips share one position and size because the tests look
// them up by path. Names are not escaped, so they must be plain XML attribute text.
std::string clip(const std::string& name, const std::string& inside = {})
{
    return "<clip name=\"" + name + "\" x=\"0\" y=\"0\" width=\"20\" height=\"20\">" + inside + "</clip>";
}

// The inner name "textfeld" has to match what the fixture's text() and the colour checks read,
// which is the clip's path followed by ".textfeld".
std::string textClip(const std::string& name)
{
    return clip(name, "<text name=\"textfeld\" width=\"60\" height=\"20\" size=\"12\"/>");
}

// Index 3 gives "stadt_03". The child names must be the ones the marker binds and the tests read.
// The goods and event icons carry labelled frames because their tests ask for a label, while the
// town and office icons have four numbered frames because their tests ask for a frame number.
std::string townMarker(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "stadt_%02d", i);
    return clip(name, textClip("text_konvois") + textClip("text_trecks") + textClip("text_name") +
                          clip("icon_ware", clip("button_set", clip("icon", frames(MarkerLabels::kGoods)))) +
                          clip("icon_ereignis", clip("button_set", clip("icon", frames(MarkerLabels::kTownEvents)))) +
                          clip("button_stadt", clip("button_set", clip("icon_stadt_normal", numbered(4)) +
                                                                      clip("icon_stadt_over", numbered(4)) +
                                                                      clip("icon_kontor", numbered(4)))) +
                          clip("elemente", clip("button_info") + clip("button_handeln")) + clip("icon_ship") +
                          clip("icon_trek") + clip("icon_wappen"));
}

// The format must hold exactly one int conversion, as in "button_dorf_%02d", which gives
// "button_dorf_07" for 7. The hovered and the normal icon get the same frames, so a test can
// expect both to stop at the same place whichever of them is visible.
std::string markerButton(const char* format, int i, const char* over, const char* normal, const std::string& labels)
{
    char name[48];
    std::snprintf(name, sizeof name, format, i);
    return clip(name, clip("button_set", clip(over, labels) + clip(normal, labels)));
}

// Towns are a list of indexes and not a count, so that a test can leave a gap, as {0, 1, 3} does.
// The other fields are counts, and their clips are numbered from 0 without gaps. Tests set fields
// by designated initializers, which must follow the order of declaration here.
struct MovieShape {
    std::vector<int> towns = {0, 1};
    int hideouts = 2;
    int villages = 2;
    int flotsam = 3;
    int battles = 2;
};

// Markers of every kind lie side by side in "hud.towns", told apart by their name prefix. The
// emblem hangs beside that clip, directly under "hud", and each of its three icon states carries
// the full set of town keys as frame labels.
std::string markerMovie(const MovieShape& shape)
{
    std::string towns;
    for (int i : shape.towns) {
        towns += townMarker(i);
    }
    for (int i = 0; i < shape.hideouts; ++i) {
        towns += markerButton("button_versteck_%02d", i, "icon_versteck_over", "icon_versteck_normal", numbered(2));
    }
    for (int i = 0; i < shape.villages; ++i) {
        towns += markerButton("button_dorf_%02d", i, "icon_dorf_over", "icon_dorf_normal", numbered(2));
    }
    for (int i = 0; i < shape.flotsam; ++i) {
        towns += markerButton("button_flotsam_%02d", i, "icon_over", "icon_normal", numbered(3));
    }
    for (int i = 0; i < shape.battles; ++i) {
        towns += markerButton("button_seabattle_%02d", i, "icon_over", "icon_normal", frames({"convoy", "treck"}));
    }
    const std::string emblem =
        clip("scroll_t",
             clip("elemente",
                  clip("button_li", clip("button_set", clip("icon_normal", frames(MarkerLabels::kTownKeys)) +
                                                           clip("icon_over", frames(MarkerLabels::kTownKeys)) +
                                                           clip("icon_disabled", frames(MarkerLabels::kTownKeys))))));
    return "<movie width=\"1920\" height=\"1200\">" +
           clip("hud",
                "<clip name=\"towns\" x=\"0\" y=\"0\" width=\"1920\" height=\"1200\">" + towns + "</clip>" + emblem) +
           "</movie>";
}

// ---- the fixture ------------------------------------------------------------------------------

class HudMarkers : public ClientTest::StateMgrFixture {
protected:
    // Builds from the data outward: the world first, then the simulation that holds it, then the
    // proxies that connect to the client, and last the local player and the sea map state. Later
    // steps use what earlier ones set up, so the order matters when something is added.
    HudMarkers()
    {
        TestSupport::TestWorld plan;
        // Both convoys lie at sea, away from the two town cells, so neither counts as a convoy in
        // a town. They belong to different traders, which gives the battle tests two sides.
        plan.town({.market = true, .cell = Database::SeaMapCell{10, 10}})
            .town({.market = true, .cell = Database::SeaMapCell{40, 12}})
            .trader({.home = 0, .player = true})
            .trader({.home = 1})
            .convoy({.owner = 0, .cell = Database::SeaMapCell{20, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 1, .cell = Database::SeaMapCell{22, 20}, .cargo = true, .ships = 1});
        // The addresses are taken from the plan before build() hands the world over, and are used
        // for as long as the world lives. They are plain pointers and keep nothing alive.
        home = &plan.townAt(0);
        Database::Town* away = &plan.townAt(1);
        own = &plan.traderAt(0);
        convoy = &plan.convoyAt(0);
        foreign = &plan.convoyAt(1);
        world = plan.build();
        // Called for its effect on the translation table; the returned ids are dropped here, and
        // tests ask again through id() when they need one.
        client.translation.getId(*convoy);
        client.translation.getId(*foreign);
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        client.proxies.townList().addTown(home);
        client.proxies.townList().addTown(away);
        observation().setLocalPlayer(own);
        observation().setLocalPlayerSlot(0);
        goTo(Client::StateMgr::kSeaMap);
        // Setting up the player and changing the state may queue actions. Emptying the queue here
        // lets each test count only what it causes itself.
        sendQueue.clear();
    }
    // Takes things down from the outside in. The movie goes first because it was given the address
    // of the client's proxies, then the battles and flotsam leave the world, then the proxies, the
    // observation and the simulation are reset.
    ~HudMarkers() override
    {
        releaseMovie();
        // The loop runs over a copy of the list that holds its own references. A battle that
        // leaves the world's list while it dissolves can then neither invalidate the iteration nor
        // be destroyed in the middle of the call. The attacks below are walked the same way.
        for (const auto& battle :
             std::vector<Core::RefPtr<Database::SeaBattle>>(world->seaBattles().begin(), world->seaBattles().end())) {
            battle->dissolve();
        }
        for (const auto& attack : std::vector<Core::RefPtr<Database::TrekBattle>>(world->trekBattles().begin(),
                                                                                  world->trekBattles().end())) {
            attack->release();
        }
        world->trekBattles().clear();
        world->flotsam().clear();
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        simulation.reset();
        // The simulation is a member of this class, while the client belongs to the base fixture
        // and outlives it. Without this the client would keep a pointer to a destroyed object.
        client.simulation = nullptr;
        client.translation.clear();
    }

    // Replaces any movie loaded before, so references and views taken from the old one must not be
    // used afterwards. A reading error is reported with EXPECT because ASSERT can only be used in
    // a function that returns void.
    GuiMovieBase& loadMovie(const MovieShape& shape = {})
    {
        releaseMovie();
        const std::string text = markerMovie(shape);
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        EXPECT_TRUE(result.movie) << result.error;
        m_movie = Core::makeRef<GuiMovieBase>(0, 3, &client.proxies, player);
        m_movie->attachView(std::make_unique<movie::MovieView>(result.movie));
        return *m_movie;
    }
    // Closes the movie before dropping the fixture's reference. The null check lets loadMovie()
    // call this on the first load and the destructor call it when a test never loaded a movie.
    void releaseMovie()
    {
        if (m_movie) {
            m_movie->close();
            m_movie = nullptr;
        }
    }
    // Neither this nor view() checks for a missing movie, so loadMovie() has to run first.
    GuiMovieBase& movie() { return *m_movie; }
    movie::MovieView& view() { return *m_movie->instance(); }
    // What the HUD gives its markers: the client's proxies and its state manager.
    NGFxGUI::MarkerContext markers()
    {
        return {client.proxies.convoy(), client.proxies.townInfo(), client.proxies.townList(),
                client.proxies.trade(), &client.state};
    }

    // Asks the view for the clip's property by path, so the tests see what arrived in the movie
    // and not only what the element object remembers. Several tests compare both.
    bool visible(const std::string& path) { return view().getVariable(path + "._visible").toBool(); }
    std::string label(const std::string& path) { return view().labelOf(path); }
    // Nodes count frames from 0 and the tests count from 1, hence the added one: node frame 2 is
    // returned as 3. A path without a node gives 0, which no existing clip can return, so a
    // mistyped path cannot pass as the first frame.
    std::size_t frame(const std::string& path)
    {
        const auto node = view().findNode(path);
        return node ? node->frame + 1 : 0;
    }
    std::string text(const std::string& path) { return view().getVariable(path + ".textfeld.text").toUtf8(); }
    // The messages of some ids on the movie's queue, in the order they are delivered.
    struct Recorder {
        // Holds a reference to each message, so its content can still be read after the queue has
        // delivered and let go of it.
        std::vector<Core::RefPtr<const Core::Message>> seen;
        void on(const Core::Message& message) { seen.emplace_back(&message); }
        std::vector<std::uint32_t> ids() const
        {
            std::vector<std::uint32_t> found;
            for (const auto& message : seen) {
                found.push_back(message->id());
            }
            return found;
        }
    };
    // The queue gets the recorder's address, so the recorder must outlive the connections. Tests
    // declare the recorder first and the returned connections after it, and since locals are
    // destroyed in reverse order the connections go first. The caller keeps the result in a named
    // variable for the whole test.
    std::vector<Core::DelegateBase::ConnectionRef> record(Recorder& recorder, std::initializer_list<std::uint32_t> ids)
    {
        std::vector<Core::DelegateBase::ConnectionRef> connections;
        for (std::uint32_t id : ids) {
            connections.push_back(movie().queue().connect(id, &recorder, &Recorder::on));
        }
        return connections;
    }

    // The local reference ends with this function, so the returned one is good only while the
    // world keeps the piece in its list. Erasing the piece or clearing the list ends that. The
    // position is given both as coordinates and as the cell, and here the two agree.
    Database::Flotsam& addFlotsam(std::uint32_t kind, Database::SeaMapCell cell)
    {
        auto flotsam = Core::makeRef<Database::Flotsam>();
        flotsam->initialize(kind, Database::Flotsam::kNoTimer, world.get());
        flotsam->node().setPosition(cell.x, cell.y, cell);
        flotsam->node().setBytes(1, 0);
        client.translation.getId(*flotsam);
        return *flotsam; // the world lists it
    }
    // The cast is there because the markers and the Ui records carry ids as signed numbers, and
    // comparing them with the unsigned id would mix signs.
    std::int32_t id(Database::Data& record) { return static_cast<std::int32_t>(client.translation.getId(record)); }
    std::vector<std::int32_t> ids(const std::vector<Core::RefPtr<FlotsamButton>>& elements)
    {
        std::vector<std::int32_t> found;
        for (const auto& element : elements) {
            found.push_back(element->id());
        }
        return found;
    }

    // The order of these members matters. The central must exist before it is installed on the
    // next line, and since members are destroyed in reverse, the replacement ends while the
    // central it points to is still alive.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    // Owns the records that the four pointers below refer to. It is declared after the simulation
    // and so destroyed before it, which is why the destructor resets the simulation by hand first.
    Database::WorldOwner world;
    Database::Town* home = nullptr;
    Database::Trader* own = nullptr;
    Database::Convoy* convoy = nullptr;
    Database::Convoy* foreign = nullptr;

private:
    Core::RefPtr<GuiMovieBase> m_movie;
};

// A minimap icon as the minimap group takes one: an id that is also the tooltip id.
class MinimapIcon : public GuiFocusElement {
public:
    explicit MinimapIcon(const char* path) : GuiFocusElement(path) {}
    std::int32_t id() const { return m_id; }
    // The group takes its element type as a template argument, so this is a plain method and not
    // an override. One call sets both values, and the battle test compares each with the record's
    // id.
    void setId(std::int32_t id)
    {
        m_id = id;
        setTooltipData(id);
    }

private:
    std::int32_t m_id = -1;
};

constexpr const char* kTown0 = "_level0.hud.towns.stadt_00";
constexpr const char* kFlotsam0 = "_level0.hud.towns.button_flotsam_00";

// ---- creation ---------------------------------------------------------------------------------

TEST_F(HudMarkers, TheCreationLoopsStopAtTheFirstMissingClipAndAtFortyTwo)
{
    // Each count covers a different way for a loop to end: a gap after two towns, no hideout clip
    // at all, 44 villages to run into the limit, a single piece of flotsam, and exactly 42
    // battles, where the limit must not cut off the last one.
    loadMovie({.towns = {0, 1, 3}, .hideouts = 0, .villages = 44, .flotsam = 1, .battles = 42});
    std::vector<Core::RefPtr<TownInfoButton>> towns;
    std::vector<Core::RefPtr<HideoutButton>> hideouts;
    std::vector<Core::RefPtr<VillageButton>> villages;
    std::vector<Core::RefPtr<FlotsamButton>> flotsam;
    std::vector<Core::RefPtr<SeabattleButton>> battles;
    createTownMarkers(towns, &movie(), markers());
    createMarkerButtons(hideouts, &movie(), markers());
    createMarkerButtons(villages, &movie(), markers());
    createMarkerButtons(flotsam, &movie(), markers());
    createMarkerButtons(battles, &movie(), markers());
    EXPECT_EQ(towns.size(), 2u) << "stadt_02 is missing: stadt_03 is never reached";
    EXPECT_EQ(hideouts.size(), 0u);
    EXPECT_EQ(villages.size(), 42u) << "never more than 42";
    EXPECT_EQ(flotsam.size(), 1u);
    EXPECT_EQ(battles.size(), 42u);
    for (std::size_t i = 0; i < towns.size(); ++i) {
        EXPECT_EQ(towns[i]->getTooltipId(), static_cast<std::int32_t>(i)) << "the user value is the index";
        // The movie finds its elements by the CRC of their full path, so this shows that creation
        // also registered the marker under the key that other code would look up.
        EXPECT_EQ(movie().findElement(crc32(towns[i]->getPath())), towns[i].get());
    }
    EXPECT_NE(towns[0]->elementId(), towns[1]->elementId());
    EXPECT_EQ(villages[41]->getPath(), std::string("_level0.hud.towns.button_dorf_41"));

    // Registering again keeps what the movie holds; without a movie nothing is made.
    view().clearCallLog();
    // The call log was emptied just before, so an empty log here means that registering the towns
    // a second time sent nothing to the view. The villages that follow add one entry each, in
    // index order.
    registerMarkers(&movie(), towns);
    EXPECT_TRUE(view().callLog().empty()) << "the town markers are only made sure of";
    registerMarkers(&movie(), villages);
    EXPECT_EQ(movie().findElement(crc32(villages[0]->getPath())), villages[0].get());
    ASSERT_EQ(view().callLog().size(), villages.size()) << "each gets the mouse handler";
    EXPECT_EQ(view().callLog()[0], "addMovieClipMouseHandler(\"_level0.hud.towns.button_dorf_00\", 13)");
    std::vector<Core::RefPtr<TownInfoButton>> none;
    createTownMarkers(none, nullptr, markers());
    EXPECT_TRUE(none.empty());
}

// ---- the town marker --------------------------------------------------------------------------

class TownMarker : public HudMarkers {
protected:
    // The markers are created in a fresh movie, and the queue is then emptied so that messages
    // left from creation do not show up in a test's recorder. The vector owns the marker, and the
    // raw pointer is only a shortcut. at() throws if creation gave no marker, where an index would
    // read past the end.
    TownMarker()
    {
        loadMovie();
        createTownMarkers(towns, &movie(), markers());
        marker = towns.at(0).get();
        movie().queue().dispatchAll();
    }
    // Passes town index 1 to the marker whose own index is 0, so a test can tell which of the two
    // numbers ended up in a tooltip. Tests that are not about goods or events pass ware 20 and
    // event 12, the values that hide those icons.
    void fill(std::int32_t ships, std::int32_t treks, std::int32_t ware, std::int32_t event)
    {
        marker->update(1, 0, "ID_GUI_TOWN_01", ships, treks, ware, event, false, false);
    }
    std::string at(const char* child) { return std::string(kTown0) + "." + child; }

    std::vector<Core::RefPtr<TownInfoButton>> towns;
    TownInfoButton* marker = nullptr;
};

// The first half looks at the marker as binding left it, before any update. The second half
// updates it once and checks which parts took over the town index.
TEST_F(TownMarker, BindingHidesTheFocusPartsAndBindsEveryChild)
{
    EXPECT_FALSE(visible(at("elemente")));
    EXPECT_FALSE(visible(at("text_name")));
    // Hidden parts also start with no opacity, so making them visible alone does not bring them
    // into view.
    EXPECT_EQ(view().getVariable(at("elemente._alpha")).toNumber(), 0.0);
    EXPECT_EQ(view().getVariable(at("text_name._alpha")).toNumber(), 0.0);
    for (GuiElement* child : std::initializer_list<GuiElement*>{
             marker->shipCountText(), marker->trekCountText(), marker->nameText(), marker->wareIcon(),
             marker->eventIcon(), marker->townButton(), marker->infoButton(), marker->tradeButton(), marker->shipIcon(),
             marker->trekIcon()}) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(movie().findElement(crc32(child->getPath())), child) << child->getPath();
    }
    EXPECT_FALSE(marker->wareIcon()->isVisible()) << "ware 20 at first";
    EXPECT_EQ(marker->townButton()->getTooltipId(), -1);

    fill(0, 0, 20, 0);
    // The parts have different classes, and a braced list in a range loop needs one common type to
    // be deduced, so every pointer is cast to the shared base.
    for (GuiFocusElement* part :
         {static_cast<GuiFocusElement*>(marker->townButton()), static_cast<GuiFocusElement*>(marker->infoButton()),
          static_cast<GuiFocusElement*>(marker->tradeButton()), static_cast<GuiFocusElement*>(marker->shipIcon()),
          static_cast<GuiFocusElement*>(marker->trekIcon())}) {
        EXPECT_EQ(part->getTooltipId(), 1) << "the town index on " << part->getPath();
    }
}

TEST_F(TownMarker, WareAndEventIconsFollowTheirIndexes)
{
    struct Case {
        std::int32_t ware;
        std::int32_t event;
        bool wareShown;
        const char* wareLabel;
        bool eventShown;
        const char* eventLabel;
    };
    // Ware 19 is the last one shown and 20 hides the icon; event 11 is the last one shown, and 12
    // and -1 hide it. Events 0 and 6 stop at the same label, so labels are not unique per event.
    // All rows run on one marker, so a later row must also undo what an earlier one showed: ware
    // goes shown, hidden, shown.
    const Case cases[] = {
        {3, 0, true, "hanf", true, "sea"},
        {20, 6, false, nullptr, true, "sea"},
        {19, 11, true, "gewuerze", true, "harbourfee"},
        {0, 12, true, "holz", false, nullptr},
        {20, -1, false, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ware) + "/" + std::to_string(c.event));
        fill(0, 0, c.ware, c.event);
        EXPECT_EQ(visible(at("icon_ware")), c.wareShown);
        if (c.wareShown) {
            EXPECT_EQ(label(at("icon_ware.button_set.icon")), c.wareLabel);
            EXPECT_EQ(marker->wareIcon()->getTooltipId(), c.ware) << "the good for the rare-good tooltip";
        }
        EXPECT_EQ(visible(at("icon_ereignis")), c.eventShown);
        if (c.eventShown) {
            EXPECT_EQ(label(at("icon_ereignis.button_set.icon")), c.eventLabel);
            // The label cannot tell events 0 and 6 apart, so the tooltip data has to keep the
            // event index itself.
            EXPECT_EQ(marker->eventIcon()->tooltipData(), c.event);
        }
    }
}

TEST_F(TownMarker, CountsShowOnlyAboveZero)
{
    fill(2, 5, 20, 12);
    EXPECT_TRUE(visible(at("icon_ship")));
    EXPECT_EQ(text(at("text_konvois")), "2");
    // One update moves the two counts in different ways: ships fall from 2 to 0 and lose both icon
    // and text, while treks fall from 5 to 3 and stay visible with the new number.
    fill(0, 3, 20, 12);
    EXPECT_FALSE(visible(at("icon_ship")));
    EXPECT_FALSE(visible(at("text_konvois")));
    EXPECT_FALSE(marker->shipCountText()->isVisible());
    EXPECT_EQ(text(at("text_konvois")), "2") << "a hidden count keeps its old text";
    EXPECT_TRUE(visible(at("icon_trek")));
    EXPECT_TRUE(visible(at("text_trecks")));
    EXPECT_EQ(text(at("text_trecks")), "3");
}

TEST_F(TownMarker, TheNameColourAndOfficeIconFollowTheirFlags)
{
    // The second argument is the icon frame counted from 0, so 2 has to stop the town icon at
    // frame 3. Both flags are set here and both cleared in the second half, so the crest, the name
    // colour and the office icon are each seen in two states.
    marker->update(1, 2, "ID_GUI_TOWN_01", 0, 0, 20, 12, true, true);
    EXPECT_TRUE(visible(at("icon_wappen")));
    EXPECT_EQ(view().getVariable(at("text_name.textfeld.textColor")).toNumber(), 0.0);
    EXPECT_TRUE(visible(at("button_stadt.button_set.icon_kontor")));
    // The office icon depends on a byte of the player's data, also counted from 0. Reading the
    // expected value from the player keeps the test right if the test world hands out another one.
    EXPECT_EQ(frame(at("button_stadt.button_set.icon_kontor")), 1u + own->playerData->byteA());
    EXPECT_EQ(frame(at("button_stadt.button_set.icon_stadt_normal")), 3u) << "icon frame + 1";
    EXPECT_FALSE(visible(at("button_stadt.button_set.icon_stadt_over")));

    marker->update(1, 2, "ID_GUI_TOWN_01", 0, 0, 20, 12, false, false);
    EXPECT_FALSE(visible(at("icon_wappen")));
    EXPECT_EQ(view().getVariable(at("text_name.textfeld.textColor")).toNumber(), double{0x444444});
    EXPECT_FALSE(visible(at("button_stadt.button_set.icon_kontor")));
}

TEST_F(TownMarker, TheTradeButtonShowsWhereTheSelectedVehicleCanTrade)
{
    fill(0, 0, 20, 12);
    EXPECT_FALSE(marker->tradeButton()->isVisible()) << "no convoy and no office in town 1";
    // Gives the player an office in the town whose index fill() passes. Nothing else changes
    // between the two updates, so the office alone accounts for the button appearing.
    TestSupport::TestWorld::addOffice(*own, *client.proxies.townList().town(1));
    fill(0, 0, 20, 12);
    EXPECT_TRUE(marker->tradeButton()->isVisible());
    EXPECT_TRUE(visible(at("elemente.button_handeln")));
}

TEST_F(TownMarker, MovingFromTheTownButtonToTheInfoButtonReportsTheLossBeforeTheNewFocus)
{
    // The HUD fades the info and trade buttons in on the marker's kind 1 and holds them on its
    // kind 4: the focus of the info button must follow the loss of the town button.
    fill(0, 0, 20, 12);
    // The recorded ids combine the marker's element id with the message kind. The recorder
    // therefore hears only what the marker itself reports, not the messages its child buttons send
    // to it.
    const std::uint32_t gained = GuiMessage::messageId(marker->elementId(), GuiMessage::kFocus);
    const std::uint32_t lost = GuiMessage::messageId(marker->elementId(), GuiMessage::kUnfocus);
    Recorder recorder;
    const auto connections = record(recorder, {gained, lost});
    // The parts report through the queue and the marker reports on: dispatched in order.
    marker->townButton()->focus();
    movie().queue().dispatchAll();
    EXPECT_EQ(recorder.ids(), std::vector<std::uint32_t>({gained}));
    EXPECT_TRUE(visible(at("button_stadt.button_set.icon_stadt_over")));
    EXPECT_FALSE(visible(at("button_stadt.button_set.icon_stadt_normal")));
    // From here on the recorder is not emptied again, so the last check sees both moves together:
    // loss and gain for the info button, then loss and gain for the trade button.
    recorder.seen.clear();
    marker->townButton()->unfocus();
    marker->infoButton()->focus();
    movie().queue().dispatchAll();
    EXPECT_EQ(recorder.ids(), std::vector<std::uint32_t>({lost, gained}));
    EXPECT_TRUE(visible(at("button_stadt.button_set.icon_stadt_normal")));
    marker->infoButton()->unfocus();
    marker->tradeButton()->focus();
    movie().queue().dispatchAll();
    EXPECT_EQ(recorder.ids(), std::vector<std::uint32_t>({lost, gained, lost, gained}));
}

TEST_F(TownMarker, AButtonTwoReleaseNotifiesOnlyOverTheTownIcon)
{
    fill(0, 0, 20, 12);
    // The element id fills the bits above the lower 16 and the notification code the lower ones:
    // element 5 would give 0x50000 + 0x2201 = 0x52201. The cast comes before the shift so that it
    // works on an unsigned value.
    const std::uint32_t notification = (static_cast<std::uint32_t>(marker->elementId()) << 16) + 0x2201u;
    Recorder recorder;
    const auto connections = record(recorder, {notification});
    EXPECT_TRUE(marker->onMouseUp(2, 0.0, 0.0)) << "handled in every case";
    movie().queue().dispatchAll();
    EXPECT_TRUE(recorder.seen.empty()) << "the town button is not hovered";
    marker->townButton()->focus();
    // Button 1 is released while the town icon is hovered and is handled too, yet the queue below
    // delivers a single message. That message must therefore come from button 2.
    EXPECT_TRUE(marker->onMouseUp(1, 0.0, 0.0));
    EXPECT_TRUE(marker->onMouseUp(2, 0.0, 0.0));
    movie().queue().dispatchAll();
    ASSERT_EQ(recorder.seen.size(), 1u);
    // The cast rests on the recorder being connected to this one id, so no other message type can
    // be in the list. If more ids are recorded here, the id has to be checked first.
    const auto& message = static_cast<const GuiUserNotificationMessage&>(*recorder.seen[0]);
    EXPECT_EQ(message.subValue, 1);
    EXPECT_EQ(message.value, 0) << "the marker's user value";
    EXPECT_EQ(message.second, 0);
}

// The order in which the two convoys come up is not fixed by the test: it takes whichever is
// chosen first and then asks for the other, then for the first again. The fixture's own convoy
// lies at sea and must not turn up in the round.
TEST_F(TownMarker, TheShipIconSelectsThePlayersConvoysInTheTownInTurn)
{
    Database::Convoy& first = TestSupport::TestWorld::addConvoy(*own, home, {.cargo = true, .ships = 1});
    Database::Convoy& second = TestSupport::TestWorld::addConvoy(*own, home, {.cargo = true, .ships = 1});
    client.translation.getId(first);
    client.translation.getId(second);
    marker->update(0, 0, "ID_GUI_TOWN_00", 2, 0, 20, 12, false, false);
    // The press only puts messages on the queue. The selection changes when they are dispatched,
    // so it is read after that.
    const auto press = [&] {
        marker->shipIcon()->press(true);
        movie().queue().dispatchAll();
        return observation().convoy();
    };
    const Database::Convoy* chosen = press();
    ASSERT_TRUE(chosen == &first || chosen == &second);
    const Database::Convoy* next = press();
    EXPECT_TRUE(next != chosen && (next == &first || next == &second)) << "the next one in the town";
    EXPECT_EQ(press(), chosen) << "and round again";
}

// ---- the emblem -------------------------------------------------------------------------------

TEST_F(HudMarkers, TheEmblemStopsAtTheTownKeyAndWithoutATownAtNoLabel)
{
    loadMovie();
    // The emblem is not made by one of the creation loops, so the test builds it and adds it to
    // the movie under the CRC of its path, the same key the markers use.
    auto emblem = Core::makeRef<TownEmblemButton>(TownEmblemButton::kPath, 1, 0, nullptr);
    movie().addElement(emblem.get(), crc32(TownEmblemButton::kPath));
    EXPECT_EQ(emblem->typeId(), GuiButton::kTypeId);
    EXPECT_STREQ(emblem->typeName(), "GuiButton");
    const std::string set = std::string(TownEmblemButton::kPath) + ".button_set.";
    // The number only chooses the label; the test then calls a show method and finds that icon
    // stopped at it. Number 3 gives "london" on the normal icon and, after the focus, on the
    // hovered one.
    emblem->setTownNumber(3);
    emblem->showNormal();
    EXPECT_EQ(label(set + "icon_normal"), "london");
    EXPECT_TRUE(visible(set + "icon_normal"));
    EXPECT_FALSE(visible(set + "icon_over"));
    emblem->focus();
    EXPECT_EQ(label(set + "icon_over"), "london");
    EXPECT_TRUE(visible(set + "icon_over"));
    EXPECT_FALSE(visible(set + "icon_normal"));

    emblem->setTownNumber(TownEmblemButton::kNoTown);
    // Empties the log so that it holds just the calls of showDisabled(). The comparison with a
    // single entry also shows that making the icon visible leaves no entry of its own.
    view().clearCallLog();
    emblem->showDisabled();
    EXPECT_TRUE(visible(set + "icon_disabled"));
    EXPECT_EQ(view().callLog(), std::vector<std::string>({set + "icon_disabled.gotoAndStop(\"\")"}));
}

// ---- hideouts and villages --------------------------------------------------------------------

TEST_F(HudMarkers, HideoutsAlwaysShowAnIconAndVillagesOnlyInStateSeven)
{
    loadMovie();
    std::vector<Core::RefPtr<HideoutButton>> hideouts;
    std::vector<Core::RefPtr<VillageButton>> villages;
    createMarkerButtons(hideouts, &movie(), markers());
    createMarkerButtons(villages, &movie(), markers());
    const std::string hideout = "_level0.hud.towns.button_versteck_00.button_set.icon_versteck_";
    const std::string village = "_level0.hud.towns.button_dorf_00.button_set.icon_dorf_";
    struct Case {
        std::int32_t state;
        bool hovered;
        bool normal;
        bool over;
        std::size_t frame;
    };
    // Frame 2 belongs to state 6 and frame 1 to states 5 and 7. Hovering only swaps which icon is
    // visible, and both icons are stopped at the same frame, so a later hover finds the right
    // picture.
    const Case hideoutCases[] = {
        {5, false, true, false, 1}, {6, false, true, false, 2}, {6, true, false, true, 2}, {7, true, false, true, 1}};
    for (const Case& c : hideoutCases) {
        SCOPED_TRACE("hideout state " + std::to_string(c.state) + (c.hovered ? " hovered" : ""));
        // The hover is set before the state, so setState() has to choose the icon from the hover
        // the button already remembers. The same elements serve all rows, so the hover is also
        // taken away explicitly.
        c.hovered ? hideouts[0]->focus() : hideouts[0]->unfocus();
        hideouts[0]->setState(c.state);
        EXPECT_EQ(visible(hideout + "normal"), c.normal);
        EXPECT_EQ(visible(hideout + "over"), c.over);
        EXPECT_EQ(frame(hideout + "normal"), c.frame);
        EXPECT_EQ(frame(hideout + "over"), c.frame);
    }
    // In state 5 neither icon may appear even under the mouse. State 7 then has to bring one back,
    // and the hover decides which.
    const Case villageCases[] = {
        {5, false, false, false, 1}, {5, true, false, false, 1}, {7, false, true, false, 1}, {7, true, false, true, 1}};
    for (const Case& c : villageCases) {
        SCOPED_TRACE("village state " + std::to_string(c.state) + (c.hovered ? " hovered" : ""));
        c.hovered ? villages[0]->focus() : villages[0]->unfocus();
        villages[0]->setState(c.state);
        EXPECT_EQ(visible(village + "normal"), c.normal);
        EXPECT_EQ(visible(village + "over"), c.over);
    }
    hideouts[0]->setId(77);
    EXPECT_EQ(hideouts[0]->tooltipData(), 77) << "the id is the tooltip id";
    EXPECT_EQ(hideouts[0]->getTooltipId(), 0) << "the user value stays the index";
}

// ---- flotsam and battles ----------------------------------------------------------------------

TEST_F(HudMarkers, FlotsamKindsGiveTheIconFrames)
{
    loadMovie();
    std::vector<Core::RefPtr<FlotsamButton>> flotsam;
    createMarkerButtons(flotsam, &movie(), markers());
    const std::string icon = std::string(kFlotsam0) + ".button_set.icon_";
    struct Case {
        std::uint8_t kind;
        std::int32_t state;
    };
    // Kind 2 gives frame 1, kind 3 frame 3, and kinds 0, 1 and 4 share frame 2. Kind 5 and the
    // out-of-range 200 give state 0, which hides the icons. Kind 2 comes again after 5 to show
    // that a hidden icon returns.
    const Case cases[] = {{2, 1}, {3, 3}, {0, 2}, {1, 2}, {4, 2}, {5, 0}, {2, 1}, {200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        Client::UiFlotsamPositionInfo record;
        record.id = 9;
        record.kind = c.kind;
        flotsam[0]->update(record);
        EXPECT_EQ(flotsam[0]->state(), c.state);
        EXPECT_EQ(visible(icon + "normal"), c.state != 0);
        EXPECT_FALSE(visible(icon + "over"));
        // State 0 is no frame number, since frames count from 1, so there is nothing to compare
        // while the icons are hidden.
        if (c.state != 0) {
            EXPECT_EQ(frame(icon + "normal"), static_cast<std::size_t>(c.state));
            EXPECT_EQ(frame(icon + "over"), static_cast<std::size_t>(c.state));
        }
    }
    EXPECT_EQ(flotsam[0]->id(), 9);
    EXPECT_EQ(flotsam[0]->tooltipData(), 9);
}

TEST_F(HudMarkers, ABattleMarkerStopsAtTreckForACartTrainAndAtConvoyOtherwise)
{
    loadMovie();
    std::vector<Core::RefPtr<SeabattleButton>> battles;
    createMarkerButtons(battles, &movie(), markers());
    const std::string icon = "_level0.hud.towns.button_seabattle_00.button_set.icon_";
    // The marker is reused and goes cart train, convoy, cart train, so each update has to move the
    // icons away from the label left by the one before.
    for (const bool trek : {true, false, true}) {
        Client::UiSeabattlePositionInfo record;
        record.id = 4;
        record.trek = trek;
        battles[0]->update(record);
        EXPECT_EQ(label(icon + "normal"), trek ? "treck" : "convoy");
        EXPECT_EQ(label(icon + "over"), trek ? "treck" : "convoy");
        EXPECT_TRUE(visible(icon + "normal"));
    }
}

TEST_F(HudMarkers, FlotsamMarkersKeepTheirPiecesFromOneUpdateToTheNext)
{
    loadMovie();
    std::vector<Core::RefPtr<FlotsamButton>> elements;
    createMarkerButtons(elements, &movie(), markers());
    ASSERT_EQ(elements.size(), 3u);
    MarkerGroup<Client::UiFlotsamPositionInfo, FlotsamButton> group;
    group.setSize(1920.0, 1200.0);
    // Binding puts every element on the free list; update() then moves elements between the free
    // and the placed list. The elements vector keeps owning them as well.
    group.bind(client.proxies.convoy(), elements);
    EXPECT_FALSE(group.minimap());
    EXPECT_EQ(group.free().size(), 3u);

    Database::Flotsam& first = addFlotsam(1, {30, 30});
    Database::Flotsam& second = addFlotsam(3, {31, 30});
    group.update();
    ASSERT_EQ(group.placed().size(), 2u);
    // The test does not rely on the order of the first placement. It finds each piece's element by
    // id and from then on compares addresses, which is how it can tell a kept element from another
    // one showing the same record.
    const FlotsamButton* ofFirst =
        group.placed()[0]->id() == id(first) ? group.placed()[0].get() : group.placed()[1].get();
    const FlotsamButton* ofSecond =
        ofFirst == group.placed()[0].get() ? group.placed()[1].get() : group.placed()[0].get();
    EXPECT_EQ(ofSecond->id(), id(second));
    EXPECT_TRUE(ofFirst->isVisible());
    EXPECT_EQ(ofSecond->state(), 3);
    // With two of three elements placed, exactly one is left. It is remembered because the next
    // new piece has to take it, and not the element that becomes free in the same update.
    const FlotsamButton* spare = group.free().at(0).get();

    group.update();
    ASSERT_EQ(group.placed().size(), 2u);
    for (const auto& element : group.placed()) {
        EXPECT_TRUE(element.get() == ofFirst || element.get() == ofSecond) << "the same elements";
        EXPECT_EQ(element.get() == ofFirst ? id(first) : id(second), element->id());
    }

    // The first piece is gone and a third appears: the first's element goes back hidden, the
    // new piece takes the first free element, which was free before.
    ASSERT_EQ(world->flotsam().size(), 2u);
    // The world may hold the last reference to this piece, so the reference named first must not
    // be used after this line. The checks below use only the element that used to show it.
    world->flotsam().erase(world->flotsam().begin());
    Database::Flotsam& third = addFlotsam(2, {32, 30});
    group.update();
    ASSERT_EQ(group.placed().size(), 2u);
    // The surviving element moves up to the front of the placed list and the new one follows
    // behind it. The freed element joins the free list only after the new piece was served, so it
    // is the one left over.
    EXPECT_EQ(group.placed()[0].get(), ofSecond);
    EXPECT_EQ(group.placed()[1].get(), spare) << "the first free element";
    EXPECT_EQ(group.placed()[1]->id(), id(third));
    EXPECT_EQ(group.free().size(), 1u);
    EXPECT_EQ(group.free()[0].get(), ofFirst);
    EXPECT_FALSE(ofFirst->isVisible());
    EXPECT_FALSE(visible(ofFirst->getPath()));

    // Kind 5 hides both icons while the marker stays placed.
    Database::Flotsam& fifth = addFlotsam(5, {33, 30});
    group.update();
    ASSERT_EQ(group.placed().size(), 3u);
    const FlotsamButton& hiddenIcons = *group.placed()[2];
    EXPECT_EQ(hiddenIcons.id(), id(fifth));
    EXPECT_TRUE(hiddenIcons.isVisible());
    EXPECT_FALSE(visible(std::string(hiddenIcons.getPath()) + ".button_set.icon_normal"));
    EXPECT_FALSE(visible(std::string(hiddenIcons.getPath()) + ".button_set.icon_over"));

    // More pieces than elements: the extra ones are not shown; none at all returns every element.
    addFlotsam(1, {34, 30});
    // The world now has four pieces, the second, third and fifth and this one, for three elements.
    // The surplus piece simply finds no element, and the group carries on.
    group.update();
    EXPECT_EQ(group.placed().size(), 3u);
    EXPECT_TRUE(group.free().empty());
    world->flotsam().clear();
    group.update();
    EXPECT_TRUE(group.placed().empty());
    EXPECT_EQ(group.free().size(), 3u);
    for (const auto& element : elements) {
        EXPECT_FALSE(visible(element->getPath()));
    }

    // Clearing the group also unbinds it and empties its own lists. The buttons live on in the
    // elements vector.
    group.clear();
    EXPECT_FALSE(group.isBound());
    EXPECT_TRUE(group.free().empty());
}

TEST_F(HudMarkers, BattleMarkersPlaceSeaBattlesAndAttacksOnTheCartTrains)
{
    loadMovie();
    std::vector<Core::RefPtr<SeabattleButton>> elements;
    createMarkerButtons(elements, &movie(), markers());
    MarkerGroup<Client::UiSeabattlePositionInfo, SeabattleButton> group;
    group.setSize(1000.0, 600.0);
    group.bind(client.proxies.convoy(), elements);

    auto battle = Core::makeRef<Database::SeaBattle>();
    battle->initialize(world.get(), convoy, foreign, 5, 0);
    // The node gets its place by hand, since the records' positions are later turned into the clip
    // coordinates that the test compares.
    battle->mapNode().setPosition(20.0f, 20.0f, {20, 20});
    world->seaBattles().push_back(battle);
    client.translation.getId(*battle);
    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(own, 1, home, nullptr, 0);
    auto attack = Core::makeRef<Database::TrekBattle>();
    attack->initialize(world.get(), trek.get(), 1.0f, 0);
    world->trekBattles().push_back(attack);
    client.translation.getId(*attack);

    group.update();
    std::vector<Client::UiSeabattlePositionInfo> records;
    // The test fetches the same records the group works from, so the expected coordinates come
    // from the proxy and not from fixed numbers that would depend on the map's size.
    client.proxies.convoy().seaBattlePositions(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].trek);
    EXPECT_TRUE(records[1].trek) << "the attacks follow the battles";
    ASSERT_EQ(group.placed().size(), 2u);
    for (const auto& element : group.placed()) {
        const bool isTrek = element->id() == id(*attack);
        EXPECT_TRUE(isTrek || element->id() == id(*battle));
        EXPECT_EQ(label(std::string(element->getPath()) + ".button_set.icon_normal"), isTrek ? "treck" : "convoy");
        const Client::UiSeabattlePositionInfo& record = records[isTrek ? 1 : 0];
        // The position runs from -1 to 1 and is scaled to the group's size, then cut to a whole
        // number: for width 1000, -1 gives 0, 0 gives 500 and 1 gives 1000. The vertical axis is
        // turned over: for height 600, 1 gives 0 at the top and -1 gives 600.
        EXPECT_EQ(element->getElementDouble("_x", -1.0),
                  static_cast<double>(static_cast<std::int32_t>((record.position[0] + 1.0) * 1000.0 * 0.5)));
        EXPECT_EQ(element->getElementDouble("_y", -1.0),
                  static_cast<double>(static_cast<std::int32_t>((record.position[1] - 1.0) * 600.0 * -0.5)));
    }

    // The minimap icons of the same records: placed by their minimap fractions, their icon
    // restarted, the record's id taken as id and tooltip id.
    std::vector<Core::RefPtr<MinimapIcon>> icons;
    // The icons reuse the clips of the battle buttons, so the movie needs no minimap of its own.
    // They are not made by a creation loop, so each one has to be given its movie and bound to its
    // clip here before the group may use it.
    for (const auto& element : elements) {
        icons.push_back(Core::makeRef<MinimapIcon>(element->getPath()));
        icons.back()->setMovie(&movie());
        icons.back()->bindClip();
    }
    MarkerGroup<Client::UiSeabattlePositionInfo, MinimapIcon> minimap;
    minimap.bind(client.proxies.convoy(), icons);
    EXPECT_TRUE(minimap.minimap());
    view().clearCallLog();
    minimap.update();
    ASSERT_EQ(minimap.placed().size(), 2u);
    for (const auto& icon : minimap.placed()) {
        const Client::UiSeabattlePositionInfo& record = icon->id() == records[0].id ? records[0] : records[1];
        EXPECT_EQ(icon->id(), record.id);
        EXPECT_EQ(icon->tooltipData(), record.id);
        // Minimap fractions are scaled by 246 across and 184 down and are not cut to whole
        // numbers: 0.5 would give 123 and 92. The fraction is widened to double before the
        // multiplication so that the exact comparison holds.
        EXPECT_EQ(icon->getElementDouble("_x", -1.0), static_cast<double>(record.minimap[0]) * 246.0);
        EXPECT_EQ(icon->getElementDouble("_y", -1.0), static_cast<double>(record.minimap[1]) * 184.0);
        const std::string restart = std::string(icon->getPath()) + ".icon.gotoAndPlay(1)";
        // The log was emptied just before the update, so a match shows that this update restarted
        // the icon. Other calls may stand in the log too, so the entry is searched for instead of
        // comparing the whole list.
        EXPECT_NE(std::ranges::find(view().callLog(), restart), view().callLog().end()) << restart;
    }
}

TEST_F(HudMarkers, RightButtonReleasesSendTheMarkersOrders)
{
    loadMovie();
    std::vector<Core::RefPtr<FlotsamButton>> flotsam;
    createMarkerButtons(flotsam, &movie(), markers());
    Database::Flotsam& piece = addFlotsam(1, {21, 20});
    Client::UiFlotsamPositionInfo record;
    // The marker takes the id of a real piece in the world, because the order sent on the click is
    // about that piece.
    record.id = id(piece);
    record.kind = 1;
    flotsam[0]->update(record);
    observation().observeConvoy(convoy);
    // Selecting the convoy may itself queue actions. Emptying the queue here leaves only what the
    // two clicks send.
    sendQueue.clear();

    flotsam[0]->onMouseUp(1, 0.0, 0.0);
    movie().queue().dispatchAll();
    EXPECT_TRUE(queued<Client::ActionPlayerFlotsamConvoy>().empty()) << "a left click does nothing";
    flotsam[0]->onMouseUp(2, 0.0, 0.0);
    movie().queue().dispatchAll();
    EXPECT_EQ(queued<Client::ActionPlayerFlotsamConvoy>().size(), 1u);
}

TEST_F(HudMarkers, ABattleMarkersRightReleaseSendsTheSelectedConvoyTowardTheBattle)
{
    loadMovie();
    std::vector<Core::RefPtr<SeabattleButton>> battles;
    createMarkerButtons(battles, &movie(), markers());
    auto battle = Core::makeRef<Database::SeaBattle>();
    battle->initialize(world.get(), convoy, foreign, 5, 0);
    battle->mapNode().setPosition(25.0f, 26.0f, {25, 26});
    world->seaBattles().push_back(battle);
    const auto dialogs = [&] { return client.proxies.dialogList().entries().size(); };
    // Each call gives the marker a fresh record with the wanted id and then releases button 2 over
    // it, dispatching the queue so that the order is carried out before the dialogs are counted.
    const auto release = [&](std::int32_t id) {
        Client::UiSeabattlePositionInfo record;
        record.id = id;
        battles[0]->update(record);
        battles[0]->onMouseUp(2, 0.0, 0.0);
        movie().queue().dispatchAll();
    };

    release(id(*battle));
    EXPECT_EQ(dialogs(), 0u) << "no convoy selected";
    // A repairing convoy asks first whether to break off the repair, holding the battle's cell.
    observation().observeConvoy(convoy);
    // The mode is set before the release with the unknown id. The convoy would already ask its
    // question there, so the missing dialog can only be due to the id.
    convoy->setMode(Client::UiProxyConvoy::kStateRepairing);
    release(12345);
    EXPECT_EQ(dialogs(), 0u) << "no battle of that id";
    release(id(*battle));
    ASSERT_EQ(dialogs(), 1u);
    EXPECT_EQ(client.proxies.dialogList().entries()[0]->kind, Client::UiProxyConvoy::kAbortRepairDialog);
    // The question leaves the order open: the target is stored in the proxy while the dialog waits
    // for an answer.
    EXPECT_NE(client.proxies.convoy().pendingTarget(), Client::UiProxyConvoy::kNoTarget);
}

} // namespace
