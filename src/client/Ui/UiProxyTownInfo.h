#pragma once
// The town-information proxy: between the mouse and the three game views. The current view's
// pick fills the hovered references with what lies under the cursor; a click is dispatched by
// view kind to the proxy that handles that object (market, building screens, convoy orders,
// selections). It also picks the speech bubbles of the town's citizens and the screen point they
// are drawn at. Besides, it keeps what the views' tooltips read of the cursor: its pixel
// position, the cell under it, the nearest walker and the nearest soldier group. Main thread only.

#include "client/View/Object/CitizenBase.h"
#include "core/RefPtr.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/Flotsam.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "render/Camera.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Client {

class ClientData;

class UiProxyTownInfo {
public:
    static constexpr std::uint8_t kNoGate = 0xFF;
    static constexpr std::int32_t kNoGroup = -1;
    static constexpr std::uint8_t kNoPlot = 255;
    static constexpr std::uint16_t kNoGroupTalk = 0xFFFF;
    static constexpr std::int16_t kNoSeaPosition = -1;
    static constexpr float kNoTalk = -1.0f;
    // Seconds a bubble is shown.
    static constexpr float kTalkSeconds = 4.0f;
    // The camera command the wheel turns into outside the building placement.
    static constexpr std::uint32_t kZoomCommand = 13;
    // The organise window of the window table.
    static constexpr std::uint32_t kOrganiseWindow = 6;
    // A convoy from this state on trades no more.
    static constexpr std::uint32_t kFirstBusyConvoyState = 6;
    // The wealth class of a town without one; its topic is the last wealth topic.
    static constexpr std::int32_t kWealthTopicBase = 26;
    // The town's figures behind the citizens' topics: the tax feedback above which the taxes
    // are talked of (0 gladly borne .. 3 hardly borne), the citizens above which the town's
    // growth and buildings are, the citizens of a crowded town below the highest level, and the
    // fire protection's coverage below which it is.
    static constexpr std::uint32_t kBorneTaxFeedback = 1;
    static constexpr std::uint32_t kTalkativeTownCitizens = 2999;
    static constexpr std::uint32_t kCrowdedTownCitizens = 9900;
    static constexpr std::int32_t kHighestTownLevel = 3;
    static constexpr std::uint32_t kWellCoveredPercent = 90;

    // Where the cursor is and what the views' tooltips make of it.
    struct CursorInfo {
        float x = 0.0f; // pixels
        float y = 0.0f;
        std::uint16_t cellA = 0; // the cell fields the views' hover writes
        std::uint16_t cellB = 0;
        Core::RefPtr<Database::Data> tooltipRecord;
        bool aimingArrow = false; // set by the camera-control screen, shown by the sea-battle view
        bool overView = false;    // the cursor is over the 3-D view
        bool icon = false;
        bool hover = false;
    };

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The client time of the last frame.
    void setTime(float time) { m_now = time; }
    float time() const { return m_now; }
    // Forgets the game's hovered records and bubbles.
    void resetGame();
    // The client's shutdown.
    void reset();

    CursorInfo& cursorInfo() { return m_cursorInfo; }
    const CursorInfo& cursorInfo() const { return m_cursorInfo; }

    // What the view's pick found; each setter keeps an equal reference.
    void clearHover();
    void setHoveredTown(Database::Town* town) { assign(hoveredTown, town); }
    void setHoveredConvoy(Database::Convoy* convoy) { assign(hoveredConvoy, convoy); }
    void setHoveredTrek(Database::Trek* trek) { assign(hoveredTrek, trek); }
    void setHoveredShip(Database::Ship* ship) { assign(hoveredShip, ship); }
    void setHoveredBuilding(Database::Building* building) { assign(hoveredBuilding, building); }
    void setHoveredBattleShip(Database::SeaBattleShip* ship) { assign(hoveredBattleShip, ship); }
    void setHoveredFlotsam(Database::Flotsam* flotsam) { assign(hoveredFlotsam, flotsam); }
    void setHoveredSeaPosition(std::int16_t x, std::int16_t y)
    {
        m_hoveredSeaX = x;
        m_hoveredSeaY = y;
    }
    void setHoveredPlot(std::uint8_t plot) { m_hoveredPlot = plot; }
    std::int16_t hoveredSeaX() const { return m_hoveredSeaX; }
    std::int16_t hoveredSeaY() const { return m_hoveredSeaY; }
    std::uint8_t hoveredPlot() const { return m_hoveredPlot; }

    // The world position under the cursor; in the sea battle it also aims or targets.
    void setPickPosition(float x, float y, float z, float w);
    const std::array<float, 4>& pickPosition() const { return m_pickPosition; }
    // Button 0 left, 1 right; the release flag for the sea map's release.
    void click(std::int32_t button, bool released = false);
    void release();
    void wheel(std::int32_t steps);
    bool isAiming() const { return m_aiming; }
    void setAiming(bool aiming) { m_aiming = aiming; }
    bool isPicking() const { return m_picking; }
    bool hoverActive() const { return m_hoverActive; }
    void setHoverActive(bool active) { m_hoverActive = active; }
    // Held while the market screen's office button is down.
    bool modifier() const { return m_modifier; }
    void setModifier(bool on) { m_modifier = on; }

    // Speech bubbles.
    void showCitizenTalk(CitizenBase* citizen);
    void showGroupTalk(std::uint32_t group);
    // 0 when nothing is shown, else the citizen's talk (1) or the group index + 1 (the screen
    // point written).
    std::int32_t talkAnchor(Render::Vector4& screen);
    const CitizenBase* talkCitizen() const { return m_talkCitizen.get(); }
    const std::u16string& talkText() const { return m_talkText; }
    // What the bubble's text puts for its "%1": the town's name for the topics of the town, the
    // scarce or plentiful good's name for those of the goods; empty for the others.
    const std::u16string& talkArgument() const { return m_talkArgument; }
    float talkUntil() const { return m_talkUntil; }
    std::uint16_t groupTalk() const { return m_groupTalk; }
    // The topics a citizen of the kinds that talk about their town may choose from, in order.
    std::vector<std::int32_t> townTopics(const CitizenBase& citizen, std::int32_t& scarceGood,
                                         std::int32_t& plentifulGood) const;

    // The town view's own picks: the building, convoy, ship and cart train (counted) and the gate.
    Core::RefPtr<Database::Building> hoveredBuilding;
    Core::RefPtr<Database::Convoy> hoveredConvoy;
    Core::RefPtr<Database::Ship> hoveredShip;
    Core::RefPtr<Database::Trek> hoveredTrek;
    Core::RefPtr<Database::Town> hoveredTown;
    Core::RefPtr<Database::SeaBattleShip> hoveredBattleShip;
    Core::RefPtr<Database::Flotsam> hoveredFlotsam;
    std::uint8_t hoveredGate = kNoGate;

    // The citizens' pick hands over the walker nearest to the cursor's ground point, or none; it
    // lives in the citizens' manager and is valid until its next pick.
    void setNearestWalker(const CitizenBase* walker) { m_nearestWalker = walker; }
    const CitizenBase* nearestWalker() const { return m_nearestWalker; }
    // The nearest soldier group of a running town battle when no walker is near, else -1.
    void setNearestGroup(std::int32_t group) { m_nearestGroup = group; }
    std::int32_t nearestGroup() const { return m_nearestGroup; }
    // The cursor position (pixels) the pick is made for.
    void setCursor(float x, float y)
    {
        m_cursorX = x;
        m_cursorY = y;
    }
    float cursorX() const { return m_cursorX; }
    float cursorY() const { return m_cursorY; }

private:
    template <class T>
    static void assign(Core::RefPtr<T>& slot, T* record)
    {
        if (slot.get() != record) {
            slot = record;
        }
    }
    // Clears the hover and lets the current view pick again.
    void pickAgain();
    std::int32_t viewKind() const;
    void clickTownView(bool right);
    void clickSeaMap(std::int32_t button, bool released);
    void clickSeaBattle(bool flag);
    void openBuilding(Database::Building& building);
    void clearTalk();
    Database::Trader* player() const;

    ClientData* m_client = nullptr;
    std::array<float, 4> m_pickPosition{};
    Core::RefPtr<CitizenBase> m_talkCitizen;
    std::u16string m_talkText;
    std::u16string m_talkArgument;
    float m_talkUntil = kNoTalk;
    float m_now = 0.0f;
    std::int16_t m_hoveredSeaX = kNoSeaPosition;
    std::int16_t m_hoveredSeaY = kNoSeaPosition;
    std::uint16_t m_groupTalk = kNoGroupTalk;
    bool m_aiming = false;
    bool m_picking = false;
    bool m_hoverActive = false;
    std::uint8_t m_hoveredPlot = kNoPlot;
    bool m_modifier = false;

    CursorInfo m_cursorInfo;
    const CitizenBase* m_nearestWalker = nullptr;
    std::int32_t m_nearestGroup = kNoGroup;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
};

} // namespace Client
