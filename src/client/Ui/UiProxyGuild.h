#pragma once
// The guild hall's proxy: page by page what the guild of the current town and the alderman's
// office show (membership terms, privileges, the alderman's candidacy and tasks, the town
// charts), the player's privilege purchases and answers to the alderman's tasks, the requests
// for fresh statistics while a statistics table is shown, and the hall's inside sound loop.
// Main thread only.

#include "client/Ui/UiProxyStatistics.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"
#include "sound/EventSystem/Event.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Database {
class EventWorldEldermanEvent;
class Guild;
struct Statistics;
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
} // namespace Shared

namespace Client {

class ClientData;

struct UiGuildJoinInfo {
    std::uint32_t allowed = 0;
    std::uint8_t termsValue = 10;
    std::int32_t fee = 0;
    std::int32_t rank = 0;
    // 1 when met: rank, standing, money.
    std::uint8_t rankMet = 0;
    std::uint8_t standingMet = 0;
    std::uint8_t moneyMet = 0;
};

struct UiGuildPrivilege {
    std::int32_t kind = 4;
    std::uint32_t owned = 0;
    std::uint32_t unavailable = 0;
    std::int32_t termsValue = 10;
    float price = 0.0f;
    std::int32_t term = 0;
    std::uint8_t rankMet = 0;
    std::uint8_t standingMet = 0;
    std::uint8_t moneyMet = 0;
    // The expedition privilege only: the player's home-town guild is another one.
    std::uint8_t homeGuild = 0;
};

struct UiGuildCandidacy {
    std::int32_t first = 0;
    std::int32_t second = -1;
    std::int32_t third = 10;
    std::uint8_t allowed = 0;
    std::uint8_t pending = 0;
    std::int32_t last = 0;
};

// A merchant of the world as the guild hall lists him.
struct UiGuildMerchant {
    Core::WideString firstName;
    Core::WideString lastName;
    // 8 for the players, else the home town's region (3 without a home town).
    std::int32_t region = 0;
    std::int32_t homeTown = -1; // the home town's index
    std::int32_t unused = 0;
    std::int32_t rank = 0;
    float standing = 0.0f; // 0..1
};

// The merchants by standing, highest first, with the world's alderman and his next election.
struct UiGuildMerchants {
    std::vector<UiGuildMerchant> merchants;
    Core::WideString aldermanFirstName;
    Core::WideString aldermanLastName;
    std::uint8_t playerIsAlderman = 0;
    // The step of the world's election event; 0 without one.
    std::uint32_t electionDate = 0;
};

// The towns by inhabitants or size.
struct UiGuildTownRow {
    Core::WideString name;
    std::uint32_t inhabitants = 0;
    std::uint32_t size = 0; // the town's wealth level
    const char* sizeText = "";
};
struct UiGuildTownTable {
    std::vector<UiGuildTownRow> rows;
    std::uint32_t totalInhabitants = 0;
    std::int32_t count = 0;
};

// The towns that produce a good, by their output, highest first.
struct UiGuildGoodsRow {
    Core::WideString name;
    std::uint32_t inhabitants = 0;
    std::int32_t businesses = 0; // the workplaces of the good's slots in 25s
    std::int32_t output = 0;     // what those workplaces make, in barrels
};
struct UiGuildGoodsTable {
    std::vector<UiGuildGoodsRow> rows;
    std::int32_t count = 0;
};

// An alderman's task with its text and the answers he may give.
struct UiGuildTaskInfo {
    struct Answer {
        std::int32_t value = 0;
        const char* textKey = "";
    };
    std::string textKey;
    Core::WideString text; // the key's text with its parameters
    std::int32_t taskId = 0;
    std::vector<Answer> answers;
};

class UiProxyGuild {
public:
    // The guild hall in the window table.
    static constexpr std::uint32_t kWindow = 10;
    static constexpr std::int32_t kPageMembership = 0;
    static constexpr std::int32_t kPagePrivileges = 1;
    static constexpr std::int32_t kPageMerchants = 2;
    static constexpr std::int32_t kPageCandidacy = 3;
    static constexpr std::int32_t kPageTasks = 4;
    static constexpr std::int32_t kPageHomePrivilege = 5;
    static constexpr std::int32_t kPageCharts = 6;
    static constexpr std::int32_t kPageTownTable = 7;
    static constexpr std::int32_t kPageGoodsTable = 8;
    static constexpr std::int32_t kPageClosed = 9;
    // Milliseconds of client time between two statistics requests of a table page.
    static constexpr float kRefreshInterval = 4000.0f;
    // The information requests' kinds.
    static constexpr std::uint8_t kRequestTowns = 1;
    static constexpr std::uint8_t kRequestGoods = 2;
    // The chart towns: the whole world, and none.
    static constexpr std::int32_t kWholeWorld = -1;
    static constexpr std::int32_t kNoTown = -2;
    // The candidacy: the rank to be above and the guild missions done to be above.
    static constexpr std::uint8_t kCandidateRankAbove = 8;
    static constexpr std::uint32_t kCandidateMissionsAbove = 2;
    static constexpr std::int32_t kDialogCandidateAccepted = 2;
    static constexpr std::int32_t kDialogCandidateRejected = 1;
    static constexpr const char* kInsideLoop = "vl/town/buildings/guildInsideLoop";

    UiProxyGuild() = default;
    ~UiProxyGuild();
    UiProxyGuild(const UiProxyGuild&) = delete;
    UiProxyGuild& operator=(const UiProxyGuild&) = delete;

    ClientData* client() const { return m_client; }
    // Takes the client: the start values, closed.
    void connect(ClientData* client);
    void setClient(ClientData* client) { m_client = client; }
    // Per frame, with the client time (seconds since start).
    void update(float time);
    float lastUpdate() const { return m_time; }
    bool isOpen() const { return m_open; }
    // Opens or closes the guild hall's window (Algorithms of the proxy contract).
    void setOpen(bool open);
    // The proxy set's closing of the building screens.
    void close(bool open) { setOpen(open); }

    std::int32_t page() const { return m_page; }
    // "ID_NAME_GUILD_%d" of the current town; empty without one.
    Core::WideString guildName() const;
    bool joinInfo(UiGuildJoinInfo& info);
    bool privileges(std::array<UiGuildPrivilege, 4>& entries);
    bool merchants(UiGuildMerchants& list);
    bool candidacy(UiGuildCandidacy& candidacy);
    void applyCandidacy();
    bool openTasks(std::vector<std::int32_t>& ids);
    bool homePrivilege();
    bool taskInfo(std::int32_t taskId, UiGuildTaskInfo& info);
    void answerTask(std::int32_t taskId, std::int32_t answer);
    void buyPrivilege(std::int32_t privilege);
    // The player stands as a candidate for the alderman's office; false without player data.
    bool playerFlag() const;
    // The charts of the statistics page.
    bool townChart(UiStatistic& chart);
    bool goodsChart(UiStatistic& chart);
    // The table pages, which the hall refreshes every four seconds while shown.
    void townTable(bool byInhabitants, UiGuildTownTable& table);
    void goodsTable(std::int32_t good, UiGuildGoodsTable& table);
    void showTownTable() { m_page = kPageTownTable; }
    void showGoodsTable() { m_page = kPageGoodsTable; }

    // The chart choices: a good or a town (its place in the town list) for each series.
    struct GoodChoice {
        std::int32_t good = Database::kNoGood;
        std::uint8_t produced = 0; // by the current town
        bool operator==(const GoodChoice&) const = default;
    };
    struct TownChoice {
        Core::WideString name;
        std::int32_t index = kNoTown;
    };
    // The twenty goods, those the current town produces flagged.
    std::vector<GoodChoice> chartGoods() const;
    // The good of a series 0..3; good 20 for another series or without a town in the rules' towns.
    GoodChoice chartSeriesGood(std::int32_t series) const;
    // Optionally the empty choice, the whole world, then the world's towns by name.
    std::vector<TownChoice> chartTownChoices(bool withEmpty) const;
    TownChoice chartTownName(std::int32_t series) const;
    TownChoice goodsChartTownName() const;

    std::array<std::int32_t, 4>& chartGoodSelection() { return m_chartGoods; }
    std::array<std::int32_t, 4>& chartTowns() { return m_chartTowns; }
    std::int32_t goodsChartTown() const { return m_goodsChartTown; }
    void setGoodsChartTown(std::int32_t index) { m_goodsChartTown = index; }
    bool percentChart() const { return m_percentChart; }
    void setPercentChart(bool percent) { m_percentChart = percent; }
    bool allMonths() const { return m_allMonths; }
    void setAllMonths(bool all) { m_allMonths = all; }
    float refreshTimer() const { return m_refreshTimer; }
    ::Sound::Event* insideLoop() const { return m_insideLoop.get(); }

private:
    // The chart page with the chart cleared and its months set; none without a world or months.
    const Database::Statistics* openChart(UiStatistic& chart);
    // The town of the town list's index; none outside the list.
    const Database::Town* listedTown(std::int32_t index) const;
    Database::Trader* player() const;
    Database::Town* town() const;
    Database::World* world() const;
    const Shared::DataMgr* rules() const;
    void sendRequest(std::uint8_t kind) const;
    Database::EventWorldEldermanEvent* openTask(std::int32_t taskId) const;
    // The name byte of the pirate with the network id; 0 without one.
    std::uint8_t pirateNameByte(std::uint32_t networkId) const;
    TownChoice townChoice(std::int32_t index, bool withEmpty) const;

    ClientData* m_client = nullptr;
    float m_time = 0.0f;
    bool m_open = false;
    std::int32_t m_page = kPageClosed;
    // Milliseconds since the last statistics request, counted on the table pages.
    float m_refreshTimer = 0.0f;
    // The client time the timer last counted from; below zero before the first frame counted.
    float m_refreshFrom = -1.0f;
    std::array<std::int32_t, 4> m_chartGoods = {0, 1, 2, 3};
    std::int32_t m_goodsChartTown = kWholeWorld;
    std::array<std::int32_t, 4> m_chartTowns = {kWholeWorld, kNoTown, kNoTown, kNoTown};
    bool m_percentChart = false;
    bool m_allMonths = false;
    Core::RefPtr<::Sound::Event> m_insideLoop;
};

} // namespace Client
