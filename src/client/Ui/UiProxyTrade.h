#pragma once
// The market trade screen's proxy: which two parties trade (a town market or an office on the
// market side; a convoy, cart train or office on the own side), the 20 goods rows with both
// parties' stocks, the amount and price of one planned trade from the screen's slider, and the
// trade request to the server. It opens and closes the market window, switches the trade pause
// through the game proxy and tells the server which town's market the player has open. It
// never changes the client's records: a trade shows once the server's actions have arrived and
// the rows are filled again. Main thread only.

#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"

#include <array>
#include <cstdint>

namespace Database {
class GoodsContainer;
class Trader;
} // namespace Database

namespace Client {

class ClientData;

// One party's view of one good.
struct UiTradeSide {
    std::uint32_t amount = 0;
    std::int32_t price = 0;  // the stored average price, truncated; 0 for a town market
    std::uint8_t level = 0;  // 0..4, a town market's only
    std::uint8_t changed = 0; // the good's change bit
};

// One line of the goods list.
struct UiTradeRow {
    static constexpr std::int32_t kNoGood = static_cast<std::int32_t>(Database::kNoGood);

    std::int32_t good = kNoGood;
    std::int32_t unitPrice = 0; // the town market's; 0 when an office is the market side
    UiTradeSide market;
    UiTradeSide own;
};

class UiProxyTrade {
public:
    // The trading pairs: market side with own side.
    static constexpr std::int32_t kConvoyTown = 0;
    static constexpr std::int32_t kOfficeTown = 1;
    static constexpr std::int32_t kConvoyOffice = 2;
    static constexpr std::int32_t kCartTown = 3;
    static constexpr std::int32_t kOfficeCart = 4;
    static constexpr std::int32_t kNoPair = 5; // just opened: the first pair is chosen next
    // The market window of the window table.
    static constexpr std::uint32_t kWindow = 0;
    static constexpr std::int32_t kGoodCount = static_cast<std::int32_t>(Database::kGoodCount);
    // Slider steps reach the whole scale at this count.
    static constexpr std::uint32_t kFullSteps = 40;
    static constexpr std::uint32_t kMinScale = 200;
    static constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;
    // A convoy state from which it can no longer trade.
    static constexpr std::uint32_t kFirstBusyConvoyState = 6;

    UiProxyTrade() = default;
    ~UiProxyTrade();
    UiProxyTrade(const UiProxyTrade&) = delete;
    UiProxyTrade& operator=(const UiProxyTrade&) = delete;

    ClientData* client() const { return m_client; }
    // Takes the client; row i holds good i; no selection, no capacities, not open. True.
    bool connect(ClientData* client);
    // Lets go of the parties and clears the selection and capacities.
    void reset();

    // Opens the market of the observed trade town, else of the town the player is in.
    void open(bool viewOnly);
    // Closes the market window and tells the server no market is open.
    void close();
    // The next trading pair.
    void switchParties();
    void selectGood(std::int32_t good);
    // The planned trade from steps, at a town market quoted as the server carries it out (a
    // purchase the money pays only partly comes to the units it covers): true when it may be sent.
    bool recompute();
    // Sends the planned trade and puts the slider back to zero.
    void commit();
    void refreshRows();
    void fillRow(UiTradeRow& row) const;
    void updateCapacities();
    // The slider curve: steps 0..40 over the scale.
    static std::uint32_t amountForSteps(std::uint32_t scale, std::uint32_t steps);
    // How many goods (from good 0) the player's rank lets him trade.
    std::int32_t tradeableGoodsCount() const;

    // The market buttons of a town of the town list.
    void openMarketOfListTown(std::int32_t index);
    void enterMarketOfListTown(std::int32_t index);
    void viewMarketOfListTown(std::int32_t index);
    // 2 with an office or a convoy there, 1 in the town the player is in, else 0.
    std::int32_t marketAccess(std::int32_t index) const;
    bool hasGoodsView() const;
    // The player's next or previous office becomes the market.
    void cycleOffice(bool forward);
    void useOffice(Database::Office* office);

    // Puts the market into the open state with the pair without any parties or requests: for
    // the tests of the received actions that close it.
    void setMarketState(bool open, std::int32_t pair)
    {
        m_open = open;
        m_pair = pair;
    }
    bool isOpen() const { return m_open; }
    bool isViewOnly() const { return m_viewOnly; }
    std::int32_t pair() const { return m_pair; }
    // Kept for the received actions, which read the pair by this name.
    std::int32_t partyPair() const { return m_pair; }
    Database::Town* town() const { return m_town.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Office* office() const { return m_office.get(); }
    Database::Trek* trek() const { return m_trek.get(); }
    const std::array<UiTradeRow, kGoodCount>& rows() const { return m_rows; }
    const UiTradeRow& selection() const { return m_selection; }
    std::int32_t total() const { return m_total; }
    std::uint32_t amount() const { return m_amount; }
    bool isValid() const { return m_valid; }
    std::int32_t steps() const { return m_steps; }
    void setSteps(std::int32_t steps) { m_steps = steps; }
    bool isSell() const { return m_sell; }

    struct Capacities {
        std::uint32_t marketTotal = 0;
        std::uint32_t marketCapacity = 0;
        std::uint32_t marketLimit = 0;
        std::uint32_t ownTotal = 0;
        std::uint32_t ownCapacity = 0;
        std::uint32_t ownLimit = 0;
    };
    const Capacities& capacities() const { return m_capacities; }

private:
    void clearSelection();
    void releaseParties();
    // The market side's and the own side's goods, none when the pair has none.
    const Database::GoodsContainer* marketGoods() const;
    const Database::GoodsContainer* ownGoods() const;
    void sendTownTrade(Database::Town* town);
    void setTradePause(bool pause);
    // Sets the trade town and opens the market.
    void openAt(Database::Town* town, bool viewOnly);
    Database::Trader* player() const;

    ClientData* m_client = nullptr;
    std::int32_t m_pair = kNoPair;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::Trek> m_trek;
    bool m_viewOnly = false;
    bool m_open = false;
    std::array<UiTradeRow, kGoodCount> m_rows{};
    UiTradeRow m_selection;
    std::int32_t m_total = 0;
    std::uint32_t m_amount = 0;
    bool m_valid = false;
    std::int32_t m_steps = 0;
    bool m_sell = false;
    Capacities m_capacities;
};

} // namespace Client
