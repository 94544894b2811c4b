#pragma once
// The trading office's proxy: which town's office the office screen shows, its opening and
// closing with the office's inside sound loop, the figures of the screen's pages gathered into
// plain records, the player's orders to the office's administrator (store keeper) and guards, a
// clipboard of administrator settings to paste into another office, the home relocation and its
// three dialogs, and the switch between the towns where the player has offices. The office of an
// operation is looked up afresh each time: the player's office in the shown town. Main thread only.

#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"
#include "database/Trade/OrderEntry.h"
#include "database/Trade/StoreKeeper.h"
#include "database/World/GameDate.h"
#include "sound/EventSystem/Event.h"

#include <array>
#include <cstdint>

namespace Database {
class Office;
class StoreKeeper;
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
} // namespace Shared

namespace Client {

class ClientData;

// The settings part of a store keeper, word for word.
struct StoreKeeperSettings {
    std::array<std::int32_t, Database::StoreKeeper::kPlaceCount> priority = {};
    std::array<Database::OrderEntry, Database::kGoodCount> entries = {};
    std::uint32_t sellLockMask = 0;
    std::uint32_t buyLockMask = 0;
};

struct OfficePrivateInfo {
    Database::GameDate officeDate;
    Database::GameDate marriageDate;
    std::array<Database::GameDate, 4> childDates = {};
    Core::WideString homeTownName;
    Core::WideString spouseName;
    std::array<Core::WideString, 4> childNames;
    bool homeElsewhere = false;
    bool married = false;
    std::uint8_t childCount = 0;
    std::uint8_t spousePicture = 0;
    bool spouseIsHusband = false;
};

// 2c and 2c + 1: category c (rent, labour, tax, office, administrator, storage, security, other)
// over 30 and over 10 days; 16, 17 the sums; 18 production buildings, 19 houses, 20 storage
// buildings; 21 workers, 22 renters, 23 guards.
using OfficeResultInfo = std::array<std::int32_t, 24>;

struct OfficeStoreInfo {
    std::int32_t finishedStorageBuildings = 0;
    std::int32_t ownCapacity = 0;
    std::int32_t neededCapacity = 0;
    std::int32_t addedCapacity = 0;
    std::int32_t addedCapacityCost = 0;
    std::int32_t storageBuildingCost = 0;
    std::int32_t guards = 0;
    std::int32_t guardLimit = 0;
    std::int32_t guardCost = 0;
    std::uint8_t securityLevel = 0;
};

// Per good. The colour states: 0 "disable", 1 "yellow", 2 "red", 3 "normal".
struct OfficeGoodsInfo {
    std::array<std::uint32_t, Database::kGoodCount> stock = {};
    std::array<std::uint32_t, Database::kGoodCount> consumption = {};
    std::array<std::uint32_t, Database::kGoodCount> production = {};
    std::array<std::uint32_t, Database::kGoodCount> state = {};
};

// One active order of the administrator as the page lists it.
struct OfficeAdminGood {
    std::int32_t good = 0;
    std::int32_t amount = 0;
    std::int32_t price = 0;
    bool locked = false;
};

class UiProxyOffice {
public:
    static constexpr std::uint32_t kWindow = 20;
    static constexpr const char* kInsideLoop = "vl/town/buildings/officeInsideLoop";
    static constexpr std::int32_t kRelocationInvalidDialog = 61;
    static constexpr std::int32_t kRelocationCheckDialog = 62;
    static constexpr std::int32_t kRelocationResponseDialog = 63;
    static constexpr std::int32_t kMostGuards = 100;
    static constexpr std::int32_t kCitizensPerGuard = 10;
    static constexpr float kLowestFactor = 0.9f;
    static constexpr float kHighestFactor = 2.0f;
    static constexpr float kBuyPriceAllowance = 0.9f;

    UiProxyOffice() = default;
    ~UiProxyOffice();
    UiProxyOffice(const UiProxyOffice&) = delete;
    UiProxyOffice& operator=(const UiProxyOffice&) = delete;

    // Binds the client; none lets go of the shown town and the loop. The clipboard stays.
    void setClient(ClientData* client);
    ClientData* client() const { return m_client; }

    // Opens the screen on the player's office in the current town, or closes it.
    void setOpen(bool open, bool storagePage = false);
    bool isOpen() const { return m_open; }
    bool opensOnStoragePage() const { return m_storagePage; }
    Database::Town* shownTown() const { return m_shownTown.get(); }
    const ::Sound::Event* insideLoop() const { return m_insideLoop.get(); }

    bool getPrivateInfo(OfficePrivateInfo& info) const;
    bool getResultInfo(OfficeResultInfo& info) const;
    bool getStoreInfo(OfficeStoreInfo& info) const;
    bool getGoodsInfo(OfficeGoodsInfo& info) const;

    void hireAdministrator() const;
    void dismissAdministrator() const;
    // Side 0 buys, side 1 sells.
    void activateGood(std::uint32_t good, std::uint32_t side) const;
    void deactivateGood(std::uint32_t good, std::uint32_t side) const;
    void toggleBuyLock(std::uint32_t good) const;
    void toggleSellLock(std::uint32_t good) const;
    std::uint8_t countBuyGoods() const;
    std::uint8_t countSellGoods() const;
    bool getBuyGood(std::uint32_t n, OfficeAdminGood& good) const;
    bool getSellGood(std::uint32_t n, OfficeAdminGood& good) const;
    void setBuyLimit(std::uint32_t good, std::int32_t amount, std::int32_t price) const;
    void setSellLimit(std::uint32_t good, std::int32_t amount, std::int32_t price) const;
    // The factor a price of the good is sent as: buy prices get 0.9 added; within 0.9..2.0.
    float limitFactor(std::uint32_t good, std::int32_t price, std::uint32_t side) const;
    std::int32_t amountLimit(std::uint32_t good) const;
    // The rule tables' base price of the good (a 16-bit value) and the administrator's daily wage.
    std::int32_t basePrice(std::uint32_t good) const;
    std::int32_t administratorWage() const;

    void copyAdminSettings();
    void pasteAdminSettings() const;
    bool canPasteAdminSettings() const;
    bool clipboardFilled() const { return m_clipboardFilled; }
    const StoreKeeperSettings& clipboard() const { return m_clipboard; }

    void setGuards(std::uint8_t count) const;
    std::int32_t guardLimit() const;

    void requestRelocation() const;
    void confirmRelocation() const;
    // What moving home costs the player: his rank × 5 / 2.
    std::int32_t relocationCost() const;
    std::int32_t playerRank() const;

    void nextOfficeTown();
    void previousOfficeTown();
    std::int32_t townListIndex() const;
    // "ID_GUI_TOWN_%02d" of the shown town's list entry; empty when it is not listed.
    Core::WideString shownTownName() const;
    bool isShownOffice(const Database::Office* office) const;

    // The player, and his office and its store keeper in the shown town; null when missing.
    Database::Trader* player() const;
    Database::Office* office() const;
    Database::StoreKeeper* storeKeeper() const;

    static void copyStoreKeeperSettings(const Database::StoreKeeper& keeper, StoreKeeperSettings& settings);

private:
    const Shared::DataMgr* rules() const;
    bool orderActive(std::uint32_t good, std::uint32_t side) const;
    std::uint8_t countGoods(std::uint32_t side) const;
    bool getGood(std::uint32_t n, std::uint32_t side, OfficeAdminGood& good) const;
    void setLimit(std::uint32_t good, std::int32_t amount, std::int32_t price, std::uint32_t side) const;
    void toggleLock(std::uint32_t good, std::uint32_t side) const;
    bool relocationAllowed() const;
    void openDialog(std::int32_t kind) const;
    void switchOfficeTown(bool forward);

    ClientData* m_client = nullptr;
    StoreKeeperSettings m_clipboard;
    bool m_clipboardFilled = false;
    bool m_open = false;
    bool m_storagePage = false;
    Core::RefPtr<Database::Town> m_shownTown;
    Core::RefPtr<::Sound::Event> m_insideLoop;
};

} // namespace Client
