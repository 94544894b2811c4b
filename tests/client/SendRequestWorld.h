#pragma once
// Records for the client's requests to name, each mapped by a Translation under a known id, and
// one record it does not map; the stream of a request as the send queue writes it.
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientDataDouble.h"
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/StoreKeeper.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "shared/Sync/Translation.h"
#include "support/Bytes.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SendTest {

// The ids the world's records are mapped under.
enum Id : std::uint32_t {
    kPlayer = 1,
    kTown,
    kConvoy,
    kSecondConvoy,
    kShip,
    kBuilding,
    kOffice,
    kKeeper,
    kTrain,
    kGuild,
    kTask,
    kMission,
    kBattle,
    kBattleShip,
    kEnemyShip,
    kYard,
    kRoute,
    kFlotsam,
    kHideout,
    kTower,
    kRival,
    kOwnShip,
};
// What a mapped id of a record the Translation does not hold is written as.
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

// The player's battle ship and a second one of his sail with the rival's enemy ship.
struct RequestWorld {
    RequestWorld()
    {
        player->playerData = Core::makeRef<Database::PlayerData>();
        ship->setOwner(player.get());
        ownHull->setOwner(player.get());
        rivalHull->setOwner(rival.get());
        battleShip->initialize(nullptr, ownHull.get());
        ownShip->initialize(nullptr, ownHull.get());
        enemyShip->initialize(nullptr, rivalHull.get());
        Database::Data* const records[] = {player.get(),     town.get(),   convoy.get(),     secondConvoy.get(),
                                           ship.get(),       building.get(), office.get(),   keeper.get(),
                                           train.get(),      guild.get(),  task.get(),       mission.get(),
                                           battle.get(),     battleShip.get(), enemyShip.get(), yard.get(),
                                           route.get(),      flotsam.get(), hideout.get(),   tower.get(),
                                           rival.get(),      ownShip.get()};
        for (Database::Data* record : records) {
            translation.getId(*record);
        }
        owner.translation = &translation;
        queue.setOwner(&owner);
        queue.setSink([this](std::vector<std::uint8_t> stream) { sent.push_back(std::move(stream)); });
    }
    ~RequestWorld()
    {
        queue.clear();
        battleShip->releaseReferences();
        ownShip->releaseReferences();
        enemyShip->releaseReferences();
        translation.clear();
    }
    RequestWorld(const RequestWorld&) = delete;
    RequestWorld& operator=(const RequestWorld&) = delete;

    // The stream of one request pushed alone (the queue takes over the reference).
    std::vector<std::uint8_t> streamOf(Shared::Cl2SvAction* request)
    {
        sent.clear();
        queue.push(request);
        queue.send();
        return sent.empty() ? std::vector<std::uint8_t>{} : sent.front();
    }

    // A client object that holds only the Translation.
    struct Owner : ClientTest::ClientDataDouble {
        Shared::Translation* translation = nullptr;
        Shared::Translation* getTranslation() override { return translation; }
    };

    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Convoy> convoy = Core::makeRef<Database::Convoy>();
    Core::RefPtr<Database::Convoy> secondConvoy = Core::makeRef<Database::Convoy>();
    Core::RefPtr<Database::Ship> ship = Core::makeRef<Database::Ship>();
    Core::RefPtr<Database::Building> building = Core::makeRef<Database::Building>();
    Core::RefPtr<Database::Office> office = Core::makeRef<Database::Office>();
    Core::RefPtr<Database::StoreKeeper> keeper = Core::makeRef<Database::StoreKeeper>();
    Core::RefPtr<Database::Trek> train = Core::makeRef<Database::Trek>();
    Core::RefPtr<Database::Guild> guild = Core::makeRef<Database::Guild>();
    Core::RefPtr<Database::EventWorldEldermanEvent> task = Core::makeRef<Database::EventWorldEldermanEvent>();
    Core::RefPtr<Database::Mission> mission = Core::makeRef<Database::Mission>();
    Core::RefPtr<Database::SeaBattle> battle = Core::makeRef<Database::SeaBattle>();
    Core::RefPtr<Database::SeaBattleShip> battleShip = Core::makeRef<Database::SeaBattleShip>();
    Core::RefPtr<Database::SeaBattleShip> enemyShip = Core::makeRef<Database::SeaBattleShip>();
    Core::RefPtr<Database::ShipYard> yard = Core::makeRef<Database::ShipYard>();
    Core::RefPtr<Database::AutoTradeLogic> route = Core::makeRef<Database::AutoTradeLogic>();
    Core::RefPtr<Database::Flotsam> flotsam = Core::makeRef<Database::Flotsam>();
    Core::RefPtr<Database::Hideout> hideout = Core::makeRef<Database::Hideout>();
    Core::RefPtr<Database::Building> tower = Core::makeRef<Database::Building>();
    Core::RefPtr<Database::Trader> rival = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::SeaBattleShip> ownShip = Core::makeRef<Database::SeaBattleShip>();
    Core::RefPtr<Database::Ship> ownHull = Core::makeRef<Database::Ship>();
    Core::RefPtr<Database::Ship> rivalHull = Core::makeRef<Database::Ship>();
    // Never mapped.
    Core::RefPtr<Database::Building> stranger = Core::makeRef<Database::Building>();

    Shared::Translation translation;
    Owner owner;
    Client::SendActionQueue queue;
    std::vector<std::vector<std::uint8_t>> sent;
};

// One request of a table: how it is built and the bytes it must give (its type byte first).
struct RequestRow {
    std::string name;
    std::function<Shared::Cl2SvAction*(RequestWorld&)> build;
    std::vector<std::uint8_t> bytes;
};

// Expected bytes with the widths the requests use.
class Wire {
public:
    explicit Wire(std::uint8_t type) { m_bytes.u8(type); }
    Wire& u8(std::uint8_t v)
    {
        m_bytes.u8(v);
        return *this;
    }
    Wire& u16(std::uint16_t v)
    {
        m_bytes.u16(v);
        return *this;
    }
    Wire& u32(std::uint32_t v)
    {
        m_bytes.u32(v);
        return *this;
    }
    Wire& s32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Wire& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    Wire& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    // The wide text's count with the terminating zero, then its units when there is more than it.
    Wire& text(const std::u16string& units)
    {
        u32(static_cast<std::uint32_t>(units.size() + 1));
        if (!units.empty()) {
            for (char16_t unit : units) {
                u16(unit);
            }
            u16(0);
        }
        return *this;
    }
    operator std::vector<std::uint8_t>() const { return m_bytes.get(); } // NOLINT: reads like the bytes

private:
    TestSupport::Bytes m_bytes;
};

inline Core::WideString wide(const char* utf8)
{
    Core::WideString text;
    text.assignUtf8(utf8);
    return text;
}

} // namespace SendTest
