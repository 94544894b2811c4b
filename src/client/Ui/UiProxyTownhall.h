#pragma once
// The town hall's proxy: it opens and closes the town hall and its treasury, tax-rate, price
// guarantee and council-project windows, fills the records those screens show from the current
// town and player, and turns the mayor's and the citizens' choices into requests to the server.
// It keeps nothing but the open flag and its inside loop: every query reads the game state at
// the moment it is asked. The server checks every request again. Main thread only.

#include "client/Ui/UiBuildingInterior.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Client {

struct TownhallCandidateRow {
    Core::WideString firstName;
    Core::WideString lastName;
    Core::WideString title;
    float score = 0.0f;
};

struct TownhallElectionInfo {
    std::vector<TownhallCandidateRow> rows;
    Core::WideString mayorFirstName;
    Core::WideString mayorLastName;
    Core::WideString mayorTitle;
    float scale = 0.0f;
    std::uint16_t year = 0;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    bool mayStand = false;
    bool isMayor = false;
};

struct TownUpgradeInfo {
    // What the upgrade state says.
    static constexpr std::int32_t kMayUpgrade = 0;
    static constexpr std::int32_t kBuildingsMissing = 1;
    static constexpr std::int32_t kCitizensMissing = 2;
    static constexpr std::int32_t kTooExpensive = 3;
    static constexpr std::int32_t kUnderWay = 4;
    static constexpr std::int32_t kTopLevel = 5;

    std::int32_t treasury = 0;
    std::array<std::int32_t, 5> balanceTotals = {};
    std::int32_t balance = 0;
    std::int32_t upgradeValue = 0;
    std::array<std::uint8_t, 5> missing = {}; // 1 while still missing
    std::uint8_t taxRate = 0;
    std::int32_t level = 0;
    std::int32_t state = 0;
};

struct TownTreasuryInfo {
    std::int32_t treasury = 0;
    std::int32_t gold = 0;
    std::int32_t step = 0;
};

struct TaxRateInfo {
    std::string feedbackTextId;
    std::uint8_t rate = 0;
    std::uint8_t lowest = 0;
    std::uint8_t highest = 25;
};

struct GuaranteeInfo {
    std::int32_t good = Database::kNoGood;
    std::uint8_t percentage = 0;
    std::int32_t amount = 0;
};

struct GuaranteeCost {
    std::int32_t cost = 0;
    bool affordable = false;
};

struct CouncilProjectVotes {
    struct Place {
        std::uint8_t project = 0;
        float share = 0.0f; // percent
        std::int32_t missingGold = 0;
    };
    std::array<Place, 3> places = {};
    float noProjectShare = 0.0f;
    bool result = false;
};

struct CouncilProjectDonation {
    std::uint8_t project = 0;
    Core::WideString name;
    std::int32_t smallest = 0;
    std::int32_t step = 0;
};

struct TownDefenceState {
    // What the state says.
    static constexpr std::int32_t kRankTooLow = 0;
    static constexpr std::int32_t kOwnConvoyDefends = 1;
    static constexpr std::int32_t kOtherConvoyDefends = 2;
    static constexpr std::int32_t kNoConvoySelected = 3;
    static constexpr std::int32_t kConvoyUnfit = 4;
    static constexpr std::int32_t kMayDefend = 5;
    static constexpr std::int32_t kNoTown = 6;

    std::int32_t state = kNoTown;
    Core::WideString convoyName;
    std::int32_t cost = 0;
    std::int32_t minimum = 0;
};

struct TextAnswer {
    Core::WideString text;
    bool ok = false;
};

struct CellarMenu {
    Core::WideString title;
    Core::WideString description;
};

class UiProxyTownhall : public UiBuildingInterior {
public:
    // Windows of the window table.
    static constexpr std::uint32_t kWindow = 12;
    static constexpr std::uint32_t kTreasuryWindow = 24;
    static constexpr std::uint32_t kTaxRateWindow = 25;
    static constexpr std::uint32_t kGuaranteeWindow = 26;
    static constexpr std::uint32_t kDonationWindow = 34;
    // Dialog kinds.
    static constexpr std::int32_t kRankTooLowDialog = 3;
    static constexpr std::int32_t kOtherHomeTownDialog = 4;
    static constexpr std::int32_t kCandidacyDialog = 5;
    static constexpr std::int32_t kUpgradeDialog = 48;
    static constexpr std::int32_t kGuaranteeLimitDialog = 49;
    static constexpr std::int32_t kDefenceWithdrawnDialog = 50;
    static constexpr const char* kInsideLoop = "vl/town/buildings/townhallInsideLoop";
    static constexpr std::uint32_t kProjectCount = 14;
    static constexpr std::int32_t kTreasuryStep = 1000;

    UiProxyTownhall() : UiBuildingInterior(kWindow, kInsideLoop) {}

    // Opening and closing the town hall.
    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }

    void openTreasury();
    void openTaxRate();
    void openGuarantee();
    // A non-zero amount is taken out of the treasury (a negative one paid in).
    void closeTreasury(std::int32_t amount);
    void sendTaxRate(std::uint8_t rate);
    void sendGuarantee(std::uint32_t good, std::uint8_t percentage, std::uint32_t amount);
    void requestTownUpgrade();
    void standForMayor();
    void requestDefence();
    void sendDonation(std::int32_t amount, std::uint8_t project);
    void closeDonation();

    bool isMayor() const { return playerIsMayor(); }
    TownTreasuryInfo treasuryInfo() const;
    TaxRateInfo taxRateInfo() const;
    GuaranteeInfo guaranteeInfo(std::uint32_t slot) const;
    GuaranteeCost guaranteeCost(std::uint32_t good, std::uint8_t percentage, std::uint32_t amount) const;
    bool fillElection(TownhallElectionInfo& info) const;
    bool fillTownUpgrade(TownUpgradeInfo& info) const;
    TownDefenceState defenceState() const;
    TextAnswer projectPermissionText() const;
    std::uint32_t activeProjectCount() const;
    std::uint8_t activeProject(std::uint32_t n) const;
    bool activeProjectDonation(std::uint32_t n, CouncilProjectDonation& donation) const;
    TextAnswer projectDescriptionText(std::uint32_t project) const;
    TextAnswer projectInfoText(std::uint32_t project) const;
    bool townHasTower() const;
    CouncilProjectVotes projectVotes() const;
    std::uint32_t councilEventTime() const;
    CellarMenu cellarMenuText() const;

    // The donation step of a project's cost.
    static std::int32_t donationStep(std::uint32_t cost);

private:
    void requestWindow(std::uint32_t window, bool open) const;
    // The index in the town's project list of the n-th running project; -1 for none.
    std::int32_t activeProjectIndex(std::uint32_t n) const;
    TextAnswer projectText(std::uint32_t project, bool info) const;
};

} // namespace Client
