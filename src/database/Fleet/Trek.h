#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/SeaMap/Mover.h"
#include "database/Trade/LoadHistory.h"

#include <array>
#include <cstdint>

namespace Database {

class AutoTradeLogic;
class GoodsContainer;
class Town;
class Trader;

// A cart caravan of a trader that travels overland between towns along a land route.
class Trek : public Record<Trek> {
public:
    static constexpr const char* kTypeName = "Trek";
    static constexpr std::uint32_t kTypeVersion = 5;

    // Change bits; each setter marks a field's bit when the field changes.
    static constexpr std::uint32_t kChangeNoticeFlags = 0x1;
    static constexpr std::uint32_t kChangeFlags = 0x2;
    static constexpr std::uint32_t kChangeCarts = 0x4;
    static constexpr std::uint32_t kChangeGuards = 0x8;
    static constexpr std::uint32_t kChangeBattles = 0x10;

    // The cart train's flags.
    static constexpr std::uint8_t kFlagAiActive = 0x1;    // an AI event drives the train
    static constexpr std::uint8_t kFlagSold = 0x2;        // it has traded where it stands
    static constexpr std::uint8_t kFlagRouteActive = 0x4; // its route or expedition runs
    // The notice flags: what the owner has been told.
    static constexpr std::uint8_t kNoticeRouteError = 0x2;

    static constexpr std::uint32_t kDefaultMode = 3;
    // The mode whose load history starts at kInitialLoad (every other starts at 0).
    static constexpr std::uint32_t kLoadedMode = 1;
    static constexpr std::uint8_t kInitialLoad = 60;
    static constexpr std::int16_t kNoName = -1;
    static constexpr std::int32_t kNoValueAA = -1;
    static constexpr float kStartSpeed = 0.01f;


    Trek();
    ~Trek() override;

    // Joins the owner's and the location's trek lists (each when given) and stands on the
    // location's cell; record X and the trade logic are dropped.
    void initialize(Trader* owner, std::uint32_t mode, Town* location, GoodsContainer* cargo, std::int16_t nameValue);
    // Leaves the old location's list and joins the new one's, on its cell, at its world time;
    // nothing when the town is the current location.
    void setLocation(Town* town);
    // Shifts the cargo's fill percentage into the load history.
    void recordLoad();
    void setAutoTradeLogic(AutoTradeLogic* logic);
    // Leaves its owner's and location's lists and gives up all it holds.
    void dissolve();

    Trader* owner() const { return m_owner.get(); }
    Town* location() const { return m_location.get(); }
    Dataset* recordX() const { return m_recordX.get(); }
    void setRecordX(Dataset* record) { m_recordX = record; }
    GoodsContainer* cargo() const { return m_cargo.get(); }
    AutoTradeLogic* autoTradeLogic() const { return m_autoTrade.get(); }
    Mover& mover() { return m_mover; }
    const Mover& mover() const { return m_mover; }
    std::uint32_t mode() const { return m_mode; }
    const LoadHistory& loadHistory() const { return m_loadHistory; }
    void setLoadHistory(const LoadHistory& history) { m_loadHistory = history; }
    std::int16_t nameValue() const { return m_nameValue; }
    void setNameValue(std::int16_t value) { m_nameValue = value; }
    std::uint8_t noticeFlags() const { return m_noticeFlags; }
    std::uint8_t flags() const { return m_flags; }
    bool hasFlag(std::uint8_t flag) const { return (m_flags & flag) != 0; }
    void setNoticeFlags(std::uint8_t value) { store(m_noticeFlags, value, kChangeNoticeFlags); }
    void setNoticeFlag(std::uint8_t flag, bool on) { setNoticeFlags(withFlag(m_noticeFlags, flag, on)); }
    void setFlags(std::uint8_t value) { store(m_flags, value, kChangeFlags); }
    void setFlag(std::uint8_t flag, bool on) { setFlags(withFlag(m_flags, flag, on)); }
    std::int32_t valueAA() const { return m_valueAA; }
    void setValueAA(std::int32_t value) { m_valueAA = value; }
    std::uint32_t arrivalTime() const { return m_arrivalTime; }
    std::uint16_t cartCount() const { return m_carts; }
    std::uint16_t guardCount() const { return m_guards; }
    // The battles the train has fought.
    std::uint16_t battleCount() const { return m_battles; }
    void setCartCount(std::uint16_t value) { store(m_carts, value, kChangeCarts); }
    void setGuardCount(std::uint16_t value) { store(m_guards, value, kChangeGuards); }
    void setBattleCount(std::uint16_t value) { store(m_battles, value, kChangeBattles); }
    void setCounts(std::uint16_t carts, std::uint16_t guards, std::uint16_t battles)
    {
        setCartCount(carts);
        setGuardCount(guards);
        setBattleCount(battles);
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_owner, self.m_location, self.m_recordX, self.m_cargo, self.m_autoTrade, self.m_mover);
        v.field(self.m_mode, self.m_loadHistory, self.m_nameValue, self.m_noticeFlags, self.m_flags);
        v.since(version, 1, self.m_valueAA);
        v.since(version, 2, self.m_carts);
        v.since(version, 3, self.m_arrivalTime, 0u);
        v.since(version, 4, self.m_guards, std::uint16_t{0});
        v.since(version, 5, self.m_battles, std::uint16_t{0});
    }

private:
    friend struct SyncBody<Trek>;

    static std::uint8_t withFlag(std::uint8_t flags, std::uint8_t flag, bool on)
    {
        return static_cast<std::uint8_t>(on ? flags | flag : flags & ~flag);
    }

    template <class T>
    void store(T& member, T value, std::uint32_t bit)
    {
        if (member != value) {
            member = value;
            markChanged(bit);
        }
    }

    Core::RefPtr<Trader> m_owner;
    Core::RefPtr<Town> m_location;
    Core::RefPtr<Dataset> m_recordX;
    Core::RefPtr<GoodsContainer> m_cargo;
    Core::RefPtr<AutoTradeLogic> m_autoTrade;
    Mover m_mover;
    std::uint32_t m_mode = kDefaultMode;
    LoadHistory m_loadHistory = {};
    std::int16_t m_nameValue = kNoName;
    std::uint8_t m_noticeFlags = 0;
    std::uint8_t m_flags = 0;
    std::int32_t m_valueAA = kNoValueAA;
    std::uint32_t m_arrivalTime = 0; // world time when the trek entered its location
    std::uint16_t m_carts = 0;
    std::uint16_t m_guards = 0;
    std::uint16_t m_battles = 0;
};

} // namespace Database
