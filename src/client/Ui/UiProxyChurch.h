#pragma once
// The church's proxy: it opens and closes the church, runs the player's prayer for five
// seconds, and prices and sends the donation, the indulgence and the feeding of the poor.
// Every request is checked again by the server. Main thread only.

#include "client/Ui/UiBuildingInterior.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>

namespace Client {

struct ChurchFeedingRow {
    std::int32_t good = Database::kNoGood;
    std::int32_t amount = 0;
    bool enough = false;
};

struct ChurchFeedingInfo {
    std::array<ChurchFeedingRow, 3> small = {};
    std::array<ChurchFeedingRow, 4> big = {};
    bool smallMissing = false;
    bool bigMissing = false;
    bool noOffice = true;
    std::int32_t state = 0;
};

struct ChurchDonationInfo {
    bool affordable = false;
    std::int32_t price = -1;
};

struct ChurchIndulgenceInfo {
    bool affordable = false;
    float sum = 0.0f;
    std::int32_t price = 0;
};

class UiProxyChurch : public UiBuildingInterior {
public:
    static constexpr std::uint32_t kWindow = 22;
    static constexpr const char* kInsideLoop = "vl/town/buildings/churchInsideLoop";
    static constexpr const char* kPraySound = "vl/town/atmo/pray";
    static constexpr float kPrayerSeconds = 5.0f;
    // The GUI signal that starts and ends the prayer's picture.
    static constexpr std::uint32_t kPrayerSignal = 8;

    UiProxyChurch() : UiBuildingInterior(kWindow, kInsideLoop) {}

    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }
    // Once a frame with the client clock.
    void update(float now);
    float lastUpdate() const { return m_lastUpdate; }
    float prayerEnd() const { return m_prayerEnd; }

    void pray();
    bool churchName(Core::WideString& text) const;
    ChurchDonationInfo donationInfo() const;
    void donate();
    ChurchIndulgenceInfo indulgenceInfo() const;
    void buyIndulgence();
    ChurchFeedingInfo feedingInfo() const;
    void requestFeeding(std::int32_t size);

private:
    float m_prayerEnd = 0.0f;
    float m_lastUpdate = 0.0f;
};

} // namespace Client
