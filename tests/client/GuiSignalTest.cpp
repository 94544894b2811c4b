/*
 * Checks how numbered GUI signals travel from the dispatcher to whoever listens for them. A send
 * puts the signal on the queues subscribed at that moment, and a listener connected to a message
 * id hears it when its queue is dispatched. The id is the signal's number in the upper bits with
 * 0x1102 in the lower sixteen. Some tests drain the queues by hand to compare their whole content,
 * others connect a listener and dispatch. The last test runs the same path through the GUI player,
 * whose update does the dispatching.
 */
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/GuiSignals.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "services/gui/CGFxPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Client::GuiSignalId;

// Compiles only while every id of the catalogue has one name: a second name for a number is a
// duplicate case, and -Wswitch asks for every name.
constexpr bool catalogued(GuiSignalId id)
{
    using enum GuiSignalId;
    // There is no default label, because one would keep -Wswitch quiet about a name missing from
    // the list. A new signal needs its case here.
    switch (id) {
    case Market:
    case Cargo:
    case OfficeStorage:
    case Rank:
    case OfficeBalance:
    case StoreKeeper:
    case TradeParties:
    case TownAdministration:
    case Church:
    case Research:
    case Council:
    case OfficeGuards:
    case Selection:
    case TownViewEntered:
    case TownViewLeft:
    case ShipSelection:
    case FleetRow:
    case FleetList:
    case FleetListShown:
    case LaidUpShipRemoved:
    case Player:
    case OfficeFounded:
    case Convoy:
    case TownPresence:
    case Carts:
    case PlayerBuildings:
    case LaidUpShips:
    case TownShares:
    case Towns:
    case Tower:
    case Citizens:
    case NewDay:
    case Journey:
    case ConvoyState:
    case ConvoyName:
    case ConvoyHealth:
    case ShipFlag:
    case ShipyardConvoy:
    case ShipUpgraded:
    case ShipyardShip:
    case ShipSold:
    case LaidUpShipWear:
    case TradeRoute:
    case RouteStop:
    case SavedRoutes:
    case ShipyardOrders:
    case Building:
    case ElderMan:
    case ElderEvents:
    case SeaBattleEntered:
    case SeaBattleLeft:
    case BattleShipSelection:
    case BattleShip:
    case BattleShipHovered:
    case TowerFlag:
    case BuildStatus:
    case GatePreview:
    case GuiShown:
    case GameSpeed:
    case SaveList:
    case Mission:
    case Statistics:
    case Chronicle:
    case UserMessage:
    case Hint:
    case Advisor:
    case Pirates:
    case CameraMoved:
    case Hideouts:
    case TownSites:
    case VideoPanel:
    case VideoReplay:
    case View:
    case ExpeditionPorts:
    case TownSailors:
    case Options:
    case SessionList:
    case NetworkPlayers:
    case PanelB:
    case PanelA:
    case Construction:
    case Chat:
    case NetworkOverlay:
    case VideoPause:
    case TownDefence:
    case UserName:
    case AvatarChoice:
    case Account:
    case MissionProgress:
    case GameShown:
        return true;
    }
    // Reached by a value that matches none of the names, such as a cast from an unlisted number.
    // The return also gives the function a result on every path.
    return false;
}
// One call is enough: the check lies in compiling the switch, not in the value asked for. It also
// keeps the function in use.
static_assert(catalogued(GuiSignalId::Market));

// A copy of what a message carried, so that it can be compared after the message is gone. Equality
// covers the message id as well as the signal, so a signal sent under another one's id fails the
// comparison.
struct Received {
    std::uint32_t id;
    GuiSignalId signal;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    bool operator==(const Received&) const = default;
};

// Every signal waiting on the queue, oldest first.
std::vector<Received> take(Core::MessageQueue& queue)
{
    std::vector<Received> received;
    // An empty queue gives a null reference, which ends the loop. The queue is drained by this, so
    // a second call returns just what was sent in between.
    while (const Core::RefPtr<const Core::Message> message = queue.pop()) {
        // The cast is unchecked and holds because these tests put nothing but GuiSignal messages
        // on the queues.
        const auto& signal = static_cast<const Client::GuiSignal&>(*message);
        received.push_back({message->id(), signal.signal(), signal.a(), signal.b(), signal.c()});
    }
    return received;
}

// Appends each delivery to one list. Connected under several ids, the same listener shows the
// order across them, which a listener for each id could not.
class SignalListener {
public:
    void onSignal(const Core::Message& message)
    {
        const auto& signal = static_cast<const Client::GuiSignal&>(message);
        received.push_back({message.id(), signal.signal(), signal.a(), signal.b(), signal.c()});
    }
    std::vector<Received> received;
};

// The queues are counted references beside those the dispatcher takes on subscribing. Which of
// them are subscribed is left to each test, so "other" can also serve as a queue that must stay
// empty.
class GuiSignalTest : public ::testing::Test {
protected:
    Client::GuiSignalDispatcher dispatcher;
    Core::RefPtr<Core::MessageQueue> gui = Core::makeRef<Core::MessageQueue>();
    Core::RefPtr<Core::MessageQueue> other = Core::makeRef<Core::MessageQueue>();
};

TEST_F(GuiSignalTest, SignalsArriveOnASubscribedQueueUnderTheirOwnMessageId)
{
    dispatcher.subscribe(*gui);
    SignalListener listener;
    const auto view =
        gui->connect(Client::GuiSignal::messageId(GuiSignalId::View), &listener, &SignalListener::onSignal);
    const auto battleShip =
        gui->connect(Client::GuiSignal::messageId(GuiSignalId::BattleShip), &listener, &SignalListener::onSignal);

    dispatcher.send(GuiSignalId::View, 0, -1, 0);
    dispatcher.send(GuiSignalId::BattleShip, 9, 1234, -7);
    dispatcher.send(GuiSignalId::Market, 0, -1, 0); // nobody listens to it
    EXPECT_TRUE(listener.received.empty()) << "delivered when the GUI dispatches its queue";
    gui->dispatchAll();

    // View is number 75, or 0x4B, so its id is 0x4B0000 + 0x1102 = 0x4B1102; BattleShip is 52, or
    // 0x34, which gives 0x341102. The Market signal was on the queue too but has no listener, so
    // it leaves no entry.
    const std::vector<Received> expected = {{0x4B1102u, GuiSignalId::View, 0, -1, 0},
                                            {0x341102u, GuiSignalId::BattleShip, 9, 1234, -7}};
    EXPECT_EQ(listener.received, expected);
}

TEST_F(GuiSignalTest, EachSubscribedQueueGetsEverySignalOnce)
{
    dispatcher.subscribe(*gui);
    dispatcher.subscribe(*other);
    // The repeated subscription must not add a second entry for the same queue, or the signal
    // below would arrive on it twice.
    dispatcher.subscribe(*gui);

    dispatcher.send(GuiSignalId::Chat, 1, -1, 0);

    const std::vector<Received> expected = {{0x541102u, GuiSignalId::Chat, 1, -1, 0}};
    EXPECT_EQ(take(*gui), expected);
    EXPECT_EQ(take(*other), expected);
}

TEST_F(GuiSignalTest, AnUnsubscribedQueueHearsNoMoreWhileTheOthersDo)
{
    dispatcher.subscribe(*gui);
    dispatcher.subscribe(*other);
    // Sent while both queues are subscribed. Unsubscribing stops later signals but leaves this one
    // waiting on the queue, where take still finds it.
    dispatcher.send(GuiSignalId::Selection, 0, -1, 0);
    dispatcher.unsubscribe(*gui);
    dispatcher.unsubscribe(*gui); // a second time changes nothing
    dispatcher.send(GuiSignalId::ShipSelection, 0, -1, 0);

    EXPECT_EQ(take(*gui), (std::vector<Received>{{0xC1102u, GuiSignalId::Selection, 0, -1, 0}}));
    EXPECT_EQ(take(*other), (std::vector<Received>{{0xC1102u, GuiSignalId::Selection, 0, -1, 0},
                                                   {0xF1102u, GuiSignalId::ShipSelection, 0, -1, 0}}));
}

TEST_F(GuiSignalTest, WithoutASubscriberASignalGoesNowhere)
{
    // The two sends cover both ways to have no subscriber: before the first subscription and after
    // the last one is gone. The first also shows that a signal is not stored for a queue that
    // subscribes later.
    dispatcher.send(GuiSignalId::Account, 4, -1, 0);
    dispatcher.subscribe(*gui);
    dispatcher.unsubscribe(*gui);
    dispatcher.send(GuiSignalId::Account, 7, -1, 0);

    EXPECT_TRUE(gui->isEmpty());
    EXPECT_TRUE(other->isEmpty());
}

TEST_F(GuiSignalTest, ASubscribedQueueStaysAliveUntilItIsUnsubscribed)
{
    // The plain pointer stays usable after the reset because the dispatcher holds the remaining
    // reference. The last line gives that up as well, so the pointer must not be used after it.
    Core::MessageQueue* queue = other.get();
    dispatcher.subscribe(*queue);
    other.reset();

    dispatcher.send(GuiSignalId::GameSpeed, 0, -1, 0);
    EXPECT_FALSE(queue->isEmpty());
    dispatcher.unsubscribe(*queue);
}

} // namespace

namespace {

// What a screen subscribed to one signal on the GUI player's queue receives.
struct SignalReceiver {
    // Keeps the three values without the id, since the connection already settles which signal can
    // arrive.
    void onSignal(const Core::Message& message)
    {
        const auto& signal = static_cast<const Client::GuiSignal&>(message);
        values.push_back({signal.a(), signal.b(), signal.c()});
    }
    std::vector<std::vector<std::int32_t>> values;
};

TEST(GuiSignalPlayerTest, ASignalReachesTheScreenSubscribedOnTheGuiPlayersQueueAtTheUpdate)
{
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Client::GuiSignalDispatcher dispatcher;
    dispatcher.subscribe(player->messageQueue());
    SignalReceiver receiver;
    // The id is worked out by hand instead of through messageId: 93 is 0x5D, so it comes to
    // 0x5D1102. It must agree with the id the dispatcher's message gets for the same number in the
    // send below.
    const auto connection = player->messageQueue().connect((93u << 16) + 0x1102u, &receiver, &SignalReceiver::onSignal);
    dispatcher.send(static_cast<GuiSignalId>(93), 1, 2, 3);
    EXPECT_TRUE(receiver.values.empty()) << "delivered when the queue is dispatched";
    // A time step of zero is enough, as the player's update dispatches its queue whether or not
    // time has passed.
    player->update(0.0f);
    EXPECT_EQ(receiver.values, (std::vector<std::vector<std::int32_t>>{{1, 2, 3}}));
    dispatcher.unsubscribe(player->messageQueue());
}

} // namespace
