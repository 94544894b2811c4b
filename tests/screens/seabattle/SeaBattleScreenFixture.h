/*
 * Provides the common ground for tests that drive sea-battle windows from proxy call to queued
 * request. A test builds convoys and a battle, asks the proxy for a window and fetches the screen
 * with screenAt(), which carries out the window requests and remembers the movie. The helpers that
 * pump messages or read texts, numbers and visibility work on that remembered movie, so they need
 * a successful screenAt() first. What the client would send is then read from the send queue.
 */
#pragma once
// A client whose state manager, send queue and GUI player are real, with the built screens
// registered, a player's armed convoy and a pirate's convoy in a sea battle the client observes:
// the sea-battle windows open through the sea-battle proxy over their bundled movies.
#include "client/Action/Send/ActionSeaBattle.h"
#include "client/QueuedRequests.h"
#include "client/StateMgrFixture.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "platform/movie/MovieView.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ScreenTest {

class SeaBattleScreens : public ClientTest::StateMgrFixture {
protected:
    static constexpr std::uint32_t kFullHull = 100000; // thousandths

    // The screens are registered before any window can be requested. The queue is emptied last, so
    // requests caused by the setup or by entering the sea map do not count in a test.
    SeaBattleScreens()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        client.proxies.connect(&client);
        observation().setLocalPlayer(trader);
        observation().setLocalPlayerSlot(0);
        goTo(Client::StateMgr::kSeaMap);
        sendQueue.clear();
    }
    // Tears down from the outside in: the movies go first, while the proxies and the observed
    // battle still exist, then the observation, the proxies and the queue, and the battles last.
    ~SeaBattleScreens() override
    {
        player->closeAllMovies();
        player->purgeClosedMovies();
        observation().clear();
        observation().destroy();
        client.proxies.reset();
        sendQueue.clear();
        client.translation.clear();
        // Works on a copy that holds its own references, so the loop stays valid even if
        // dissolving a battle changes the world's list.
        const std::vector<Core::RefPtr<Database::SeaBattle>> battles(world->seaBattles().begin(),
                                                                     world->seaBattles().end());
        for (const auto& battle : battles) {
            battle->dissolve();
        }
    }

    Client::UiProxySeaBattle& proxy() { return client.proxies.seaBattle(); }

    // A convoy of the trader at sea with an empty hold of the capacity, armed ships first.
    Database::Convoy& convoyOf(Database::Trader& owner, std::uint32_t armed, std::uint32_t unarmed,
                               std::uint32_t capacity)
    {
        Database::Convoy& convoy =
            TestSupport::TestWorld::addConvoy(owner, nullptr, {.cargo = true, .ships = armed + unarmed});
        convoy.cargo()->setCapacity(capacity);
        for (std::size_t i = 0; i < convoy.ships().size(); ++i) {
            Database::Ship& ship = *convoy.ships()[i];
            // With armed = 1 and unarmed = 2, ship 0 gets the flag and ships 1 and 2 do not.
            ship.setFlag(i < armed);
            ship.setMaximumHitPoints(kFullHull);
            ship.setHitPoints(kFullHull);
        }
        return convoy;
    }
    // The battle starts undecided, and a test sets the outcome itself. The world's list keeps a
    // reference, so the returned battle outlives the local pointer. Ships are placed convoy by
    // convoy, the first convoy's before the second's.
    Database::SeaBattle& battleOf(Database::Convoy& first, Database::Convoy& second,
                                  std::uint8_t kind = Database::SeaBattle::kKindAtSea)
    {
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(world.get(), &first, &second, kind, Database::SeaBattle::kUndecided);
        world->seaBattles().push_back(battle);
        for (Database::Convoy* convoy : {&first, &second}) {
            for (const auto& ship : convoy->ships()) {
                auto placed = Core::makeRef<Database::SeaBattleShip>();
                placed->initialize(battle.get(), ship.get());
                battle->ships().push_back(placed);
                // The id itself is not needed; the call is made for its effect on the translation,
                // which the destructor clears.
                client.translation.getId(*placed);
            }
        }
        return *battle;
    }

    // The screen of the type on the clip, once the window requests are carried out.
    template <class Screen>
    Screen* screenAt(const char* clip)
    {
        state().processWindowRequests();
        for (const auto& movie : player->movies()) {
            if (auto* screen = NGFxGUI::guiCast<Screen>(movie->findElement(NGFxGUI::crc32(clip)))) {
                // Set on success alone: after a null result the helpers still read the movie found
                // before, or have none at all.
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // The movie's queue runs a second time because handling the player's messages can post new
    // ones to it.
    void dispatch() const
    {
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    std::vector<std::pair<std::uint32_t, bool>> states() const
    {
        std::vector<std::pair<std::uint32_t, bool>> found;
        for (const auto* request : ClientTest::queuedRequests<Client::ActionSeaBattleState>(sendQueue)) {
            found.emplace_back(request->payload().state, request->payload().flag);
        }
        return found;
    }
    // Takes the path of the clip around the field and adds the field itself, so "a.b" reads
    // "a.b.textfeld.text". number() adds nothing and needs the property in its path, such as
    // "._width".
    std::string text(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }
    std::string html(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + ".textfeld.htmlText").c_str()).toUtf8();
    }
    double number(const std::string& path) const { return m_movie->instance()->getVariable(path.c_str()).toNumber(); }
    bool visible(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + "._visible").c_str()).toBool();
    }
    std::string frameLabel(const std::string& path) const
    {
        return m_movie->instance()->labelOf(path);
    }

    // Element ids come from the message centre.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Takes the pointer from the member above, so the two must stay in this order. The world comes
    // after both and is destroyed before them.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town()
                                     .trader({.home = 0, .player = true})
                                     .trader({.kind = Database::Trader::kFirstPirateKind})
                                     .trader({.kind = Database::Trader::kTownTrader, .home = 0})
                                     .build();
    Database::Trader* trader = world->traders()[0].get();
    Database::Trader* pirate = world->pirates().traders[0][0].get();
    // Index 1 although it is the third trader built: the pirate is kept in the world's separate
    // pirate lists.
    Database::Trader* townTrader = world->traders()[1].get();
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

} // namespace ScreenTest
