#pragma once
// The shipyard screen's proxy: it opens and closes a town's shipyard, keeps what the player has
// chosen on each page (a ship type to build, an own ship or convoy to repair, upgrade or sell, an
// offered ship to buy), fills the values and rows the pages show, checks the player's choices
// against the shared rules and sends them to the server, and drives the 3-D preview of the chosen
// ship type ("img://3d/shipyard"). It waits for no answer: results come back as changes of the
// client's records, after which the screen asks again. Main thread only.

#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/World/GameDate.h"
#include "client/View/Helper/ShipRig.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Components {
class Object;
}

namespace Database {
class ShipYard;
class Town;
class Trader;
} // namespace Database

namespace Render {
class Texture;
}

namespace Sound {
class Event;
}

namespace Shared {
class DataMgr;
}

namespace Client {

class ClientData;
class GameCam;
class ObjectView;
class Observation;
class StateMgr;

// A convoy or a ship the player may have repaired, with the key the list is ordered by (the
// convoy's cargo capacity, the ship's capacity).
struct RepairCandidate {
    Core::RefPtr<Database::Convoy> convoy;
    Core::RefPtr<Database::Ship> ship;
    std::uint32_t key = 0;
    bool isConvoy = false;

    bool empty() const { return !convoy && !ship; }
    bool sameAs(const RepairCandidate& other) const
    {
        return isConvoy == other.isConvoy && convoy == other.convoy && ship == other.ship;
    }
};

// What the construction page shows of a ship type.
struct ShipBuildInfo {
    std::uint32_t capacity = 0;
    std::uint16_t minSpeed = 0;
    std::uint16_t maxSpeed = 0;
    std::uint16_t hull = 0; // thousands
    std::uint8_t manoeuvrability = 0;
    bool deepDraught = false;
    std::int32_t dailyCosts = 0;
    std::vector<std::pair<std::uint8_t, std::int32_t>> materials; // good, amount
    std::int32_t surcharge = 0;
    std::int32_t cost = 0;
    std::int32_t buildDays = 0;
    bool affordable = false;
};

// What the repair page shows of the chosen convoy or ship.
struct ShipRepairInfo {
    Core::WideString name;
    std::int32_t hull = 0; // thousands
    std::int32_t maximumHull = 0;
    std::int32_t shipCount = 0;
    std::int32_t repairCost = 0;
    std::int32_t repairTime = 0;
    bool affordable = false;
};

// What the upgrade, buy and sale pages show of the chosen ship.
struct ShipInfo {
    static constexpr std::uint8_t kNoShip = 255;

    std::uint8_t shipType = kNoShip;
    std::uint8_t upgradeLevel = 0;
    std::uint8_t highestLevel = 0;
    std::uint32_t capacity = 0;
    std::uint32_t hull = 0; // thousands, rounded up
    std::uint32_t maximumHull = 0;
    std::uint32_t guns = 0;
    // Upgrade page.
    std::int16_t capacityLoss = 0;
    std::int32_t gunsGained = 0;
    std::int32_t upgradeCost = 0;
    bool inConvoy = false;
    // Buy page.
    std::int32_t offerPrice = 0;
    // Sale page.
    std::int32_t salePrice = 0;
    bool valid = false;
    bool affordable = false;
};

// One line of the order list.
struct ShipyardOrderRow {
    static constexpr std::uint8_t kBuild = 0;
    static constexpr std::uint8_t kUpgrade = 1;
    static constexpr std::uint8_t kRepair = 2;

    Core::WideString firstName;
    Core::WideString lastName;
    Database::GameDate date;
    std::uint32_t completionStep = 0;
    std::int32_t price = 0;        // own build orders only
    std::int16_t orderIndex = -1;  // own build orders only
    std::uint8_t shipType = 0;
    std::uint8_t kind = kBuild;
    bool own = false;
};

class UiProxyShipyard {
public:
    // The shipyard's window of the window table.
    static constexpr std::uint32_t kWindow = 11;
    static constexpr std::uint8_t kNoType = 255;
    // Dialog kinds.
    static constexpr std::int32_t kCancelDialog = 35;
    static constexpr std::int32_t kAlreadyBuildingDialog = 36;
    static constexpr std::int32_t kConfirmBuildDialog = 37;
    static constexpr std::int32_t kDisbandDialog = 58;
    // The user message of a sale that would leave a convoy's cargo without a ship.
    static constexpr std::uint32_t kCargoLeftMessage = 18;
    // Selection modes of the ship and convoy steps.
    static constexpr std::int32_t kUpgradeMode = 0;
    static constexpr std::int32_t kSaleMode = 1;
    // A convoy in port waiting for the shipyard.
    static constexpr std::uint32_t kConvoyInPortState = 3;
    // Convoys in at most this condition are worth a repair.
    static constexpr float kRepairCondition = 0.99f;
    static constexpr const char* kInsideLoop = "vl/town/buildings/shipyardInsideLoop";

    UiProxyShipyard();
    ~UiProxyShipyard();
    UiProxyShipyard(const UiProxyShipyard&) = delete;
    UiProxyShipyard& operator=(const UiProxyShipyard&) = delete;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }

    // Opens or closes the shipyard; a refused window request changes nothing.
    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }
    bool isOpen() const { return m_open; }
    // Per frame: the models the preview replaced go.
    void update();
    // The client's shutdown: closed without a window request, nothing selected, no preview.
    void reset();

    // The screen's own fields: whether it shows the construction page, and the build list's
    // position its arrows step.
    bool followsBuildPage() const { return m_followBuildPage; }
    void setFollowBuildPage(bool follow) { m_followBuildPage = follow; }
    std::int32_t buildSelection() const { return m_buildSelection; }
    void setBuildSelection(std::int32_t position) { m_buildSelection = position; }
    const std::vector<std::uint8_t>& buildList() const { return m_buildList; }
    // The build list's entry at the selection while the construction page is shown, else none.
    std::uint8_t selectedBuildType() const;

    // Construction page.
    bool getBuildInfo(std::uint8_t shipType, ShipBuildInfo& info) const;
    void askBuild();
    bool buildCompletionDate(Database::GameDate& date) const;
    void requestBuild();

    // Order list, ordered by completion.
    void fillOrderList(std::vector<ShipyardOrderRow>& rows) const;
    void askCancel(std::int32_t index);
    void requestCancel();

    // Repair page.
    bool getRepairInfo(ShipRepairInfo& info);
    void selectNextRepair(bool reportChange);
    void selectPreviousRepair();
    void requestRepair();
    const RepairCandidate& repairSelection() const { return m_repair; }

    // Upgrade page.
    bool getUpgradeInfo(ShipInfo& info);
    void requestUpgrade();

    // Buy page.
    bool getBuyInfo(ShipInfo& info);
    void selectNextOffer(bool reportChange);
    void selectPreviousOffer();
    void requestBuy();

    // Sale page.
    bool getSaleInfo(ShipInfo& info);
    void requestSell();
    void confirmSell();

    // The convoy and ship steps of the upgrade (mode 0) and sale (mode 1) pages.
    void selectConvoy(std::int32_t mode, bool force, bool resetShip);
    void selectPreviousConvoy(std::int32_t mode);
    void selectShip(std::int32_t mode, bool force);
    void selectPreviousShip(std::int32_t mode);
    void clearShip();
    Database::Ship* selectedShip() const { return m_ship.get(); }
    Database::Convoy* selectedConvoy() const { return m_convoy.get(); }

    // The preview.
    void updatePreview();
    Render::Texture* getPreviewTexture() const;
    ObjectView* preview() const { return m_preview.get(); }
    std::uint8_t shownType() const { return m_shownType; }
    std::uint32_t previewObject() const { return m_previewObject; }

private:
    struct RememberedCancel {
        std::uint32_t price = 0;
        std::uint32_t duration = 0;
        std::int32_t index = -1;
    };

    StateMgr* states() const;
    Observation* observation() const;
    Database::Trader* player() const;
    Database::Town* town() const;
    Database::ShipYard* yard() const;
    const Shared::DataMgr* rules() const;
    std::uint32_t worldTime() const;
    bool affords(std::int64_t cost) const;
    void openDialog(std::int32_t kind) const;
    void signal(std::uint32_t id) const;

    void open();
    void closeNow();
    void createPreview();
    void releasePreview();
    void removePreviewModel();
    void onSelectionSignal(const Core::Message& message);

    std::vector<RepairCandidate> collectRepairCandidates() const;
    std::vector<Core::RefPtr<Database::Ship>> collectOffers() const;
    void stepRepair(bool forward, bool reportChange);
    void stepOffer(bool forward, bool reportChange);
    void handSelectionsToState();
    // Whether the ship may take the mode's step: its next level (0), its sale by the player (1).
    bool qualifies(const Database::Ship& ship, std::int32_t mode) const;
    // The player's convoys in the town's port that can be served, ascending by id.
    std::vector<Database::Convoy*> serviceableConvoys() const;
    std::vector<Database::Ship*> laidUpShipsByCapacity(std::int32_t mode) const;
    void observeConvoy();
    void observeShip();
    void sell(Database::Ship& ship);
    void fillShip(const Database::Ship* ship, ShipInfo& info) const;

    ClientData* m_client = nullptr;
    bool m_open = false;
    RememberedCancel m_cancel;
    std::int32_t m_buildSelection = 0;
    std::vector<std::uint8_t> m_buildList;
    RepairCandidate m_repair;
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<ObjectView> m_preview;
    Core::RefPtr<GameCam> m_camera;
    std::uint32_t m_previewObject = 0;
    std::uint8_t m_shownType = kNoType;
    std::vector<Core::RefPtr<Components::Object>> m_pendingObjects;
    ShipRig m_rig;
    bool m_followBuildPage = true;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
    Core::RefPtr<::Sound::Event> m_sound;
};

} // namespace Client
