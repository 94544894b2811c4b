/*
 * Hands out a town's berths to ships and convoys, and fills the harbour from the port's records
 * when a town is shown. setTown frees the slots and copies the points, allocation writes a key
 * into a slot, and place turns the berth's index into two points. Slots and points share that
 * index. A kNone from allocation passes through place as an invalid result, so the calls can be
 * chained and only the place tested.
 */
#include "client/View/Helper/BerthTable.h"
#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/State/StateMgr.h"
#include "client/View/Helper/CitizenMgr.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/TownView.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Geometry/Vector2.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"

namespace Client {

namespace {

constexpr std::uint32_t kPlaceSpread = 16;
constexpr std::uint32_t kPlaceShift = 5;

} // namespace

BerthTable::BerthTable() = default;
BerthTable::~BerthTable() = default;

void BerthTable::setTown(std::uint8_t town, const Points& data)
{
    m_slots.clear();
    m_points.clear();
    m_length = data.length;
    // The start entries hold one per town and a closing one.
    if (data.start.empty() || town >= data.start.size() - 1) {
        m_town = kNone;
        m_cursor = kNone;
        return;
    }
    m_town = town;
    m_cursor = 0;
    // Neighbouring start entries bound a town's points: with starts 0, 4 and 9, town 1 has the
    // five berths at 4 to 8. The subtraction is signed, so a falling pair gives a negative count
    // and is turned away below instead of wrapping to a huge one.
    const std::int32_t count = std::int32_t{data.start[town + 1u]} - std::int32_t{data.start[town]};
    // The upper limit keeps berth indices, and a cursor standing at the count, below kNone in a
    // byte. A count outside the range leaves the town set but without slots, so allocations return
    // kNone.
    if (count < 1 || count > static_cast<std::int32_t>(kMaxBerths)) {
        return;
    }
    m_slots.assign(static_cast<std::size_t>(count), kFree);
    for (std::int32_t berth = 0; berth < count; ++berth) {
        std::size_t c = std::size_t{data.start[town]} + static_cast<std::size_t>(berth);
        // An index past the points falls back to the first point, or to the origin when there are
        // no points, so both vectors keep the same length.
        if (c >= data.points.size()) {
            c = 0;
        }
        const Database::Vector2 point = c < data.points.size() ? data.points[c] : Database::Vector2{};
        m_points.push_back({point.x, 0.0f, point.y, 0.0f});
    }
}

void BerthTable::reset()
{
    m_slots.clear();
    m_points.clear();
    m_town = kNone;
    m_cursor = kNone;
}

// Searches forward only and does not wrap. The cursor is passed by reference so that the caller
// decides whether the table's own cursor or a temporary copy advances. With slots 0 and 2 of five
// taken and the cursor at 0, the key gets berth 1 and the cursor moves to 3. When nothing is free
// the cursor stays as it was.
std::uint8_t BerthTable::allocate(std::uint8_t& cursor, std::int32_t key)
{
    const std::size_t count = m_slots.size();
    for (std::size_t i = cursor; i < count; ++i) {
        if (m_slots[i] != kFree) {
            continue;
        }
        m_slots[i] = key;
        std::size_t next = i + 1;
        while (next < count && m_slots[next] != kFree) {
            ++next;
        }
        cursor = static_cast<std::uint8_t>(next);
        return static_cast<std::uint8_t>(i);
    }
    return kNone;
}

// A key must not equal kFree, or the first free slot would be reported as its berth.
std::uint8_t BerthTable::find(std::int32_t key) const
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i] == key) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return kNone;
}

std::uint8_t BerthTable::moveKey(std::int32_t oldKey, std::int32_t newKey)
{
    const std::uint8_t berth = find(oldKey);
    if (berth == kNone) {
        return allocate(newKey);
    }
    m_slots[berth] = newKey;
    return berth;
}

void BerthTable::release(std::int32_t key)
{
    const std::uint8_t berth = find(key);
    if (berth == kNone) {
        return;
    }
    m_slots[berth] = kFree;
    // Allocation never looks before the cursor, so a berth freed there would be passed over if the
    // cursor stayed. With the cursor at 5, releasing berth 2 makes 2 the next one handed out.
    if (berth < m_cursor) {
        m_cursor = berth;
    }
}

BerthTable::Place BerthTable::place(std::uint32_t berth) const
{
    if (berth >= m_slots.size() || berth >= m_points.size()) {
        return {false, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, m_length, 0.0f}};
    }
    const anim::Vector4& p = m_points[berth];
    return {true, p, {p.x, 0.0f, p.z - m_length, 0.0f}};
}

std::uint8_t BerthTable::shipSlot(bool hasOwner, std::uint32_t ownerKind, std::uint32_t placeValue, std::int32_t key)
{
    if (!hasOwner) {
        return kNone;
    }
    if (ownerKind == kInTurnOwnerKind) {
        return allocate(key);
    }
    // A place value of 14 gives (14 + 5) % 16 = 3, so the search begins three berths after the
    // cursor; the berths skipped stay free.
    const std::uint32_t start = std::uint32_t{m_cursor} + (placeValue + kPlaceShift) % kPlaceSpread;
    std::uint8_t cursor = start < m_slots.size() ? static_cast<std::uint8_t>(start) : m_cursor;
    return allocate(cursor, key);
}

// The ship's type serves as the place value, so ships of one type begin at the same offset from
// the cursor.
std::uint8_t BerthTable::shipSlot(const Database::Ship& ship, std::int32_t key)
{
    const Database::Trader* owner = ship.owner();
    return shipSlot(owner != nullptr, owner != nullptr ? owner->kind : 0, ship.type(), key);
}

namespace {

// The direction runs from p1 to p0; for a valid berth that is straight along +z.
float headingOf(const BerthTable::Place& place)
{
    return Shared::headingAngle(Database::Vector4{place.p0.x - place.p1.x, place.p0.y - place.p1.y,
                                                  place.p0.z - place.p1.z, 0.0f});
}

} // namespace

void setUpHarbour(TownView& view)
{
    ClientData* client = view.client();
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    Database::Town* town = view.town();
    Objects* objects = view.objects();
    BerthTable& berths = view.berths();
    // Emptied before the checks, so an early return leaves no berths of the previous town behind.
    berths.reset();
    if (state == nullptr || town == nullptr || objects == nullptr) {
        return;
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(client);
    BerthTable::Points points;
    // Without rules the points stay empty and the table gets no berths; the citizens are still set
    // up, but no convoy or ship finds a place.
    if (rules != nullptr) {
        points = {rules->townMaps.anchorStart, rules->townMaps.anchors, rules->seaMapMovement.anchorPointLength};
    }
    berths.setTown(town->index, points);
    view.citizens().init(town, client, objects);
    Database::HideoutData* port = town->dataPart.get();
    if (port == nullptr) {
        return;
    }
    Database::Trader* player = state->observation().localPlayer();
    for (const auto& held : port->convoys) {
        Database::Convoy* convoy = held.get();
        if (convoy == nullptr || player == nullptr || convoy->owner() != player) {
            continue;
        }
        const BerthTable::Place place = berths.placeNew(static_cast<std::int32_t>(objects->serialOf(convoy)));
        if (!place.valid) {
            continue;
        }
        TownBerth berth;
        berth.approach = place.p0;
        berth.berth = place.p0;
        berth.wind = {view.wind().x, view.wind().y, view.wind().z, 0.0f};
        Components::Object* object = objects->createTownConvoy(convoy, berth);
        if (object != nullptr && (convoy->flagWord() & Database::Convoy::kStateFlag) != 0) {
            objects->attachIcons(object, 0, 0);
        }
    }
    // The test for a null player keeps ships without an owner from counting as the player's. With
    // no local player the first pass takes nothing and the second goes through them all.
    const auto placeShips = [&](bool players) {
        for (const auto& held : port->laidUpShips) {
            Database::Ship* ship = held.get();
            if (ship == nullptr || (ship->owner() == player && player != nullptr) != players) {
                continue;
            }
            const auto key = static_cast<std::int32_t>(objects->serialOf(ship));
            const BerthTable::Place place = berths.place(berths.shipSlot(*ship, key));
            if (!place.valid) {
                continue;
            }
            // The ship is placed by the middle of its berth: p0.z = 10 with a length of 4 gives
            // p1.z = 6 and a middle at z = 8.
            const anim::Vector4 middle{(place.p0.x + place.p1.x) * 0.5f, 0.0f, (place.p0.z + place.p1.z) * 0.5f, 0.0f};
            objects->createTownShip(ship, middle, headingOf(place));
        }
    };
    // The player's ships choose first, while more berths are free; the other ships take what
    // remains.
    placeShips(true);
    placeShips(false);
}

} // namespace Client
