#pragma once
// Record classes of the project's own, for tests, fuzzing and benchmarks: together their field
// lists use every form, an older layout of each kind, a class derived from another record
// class, an enumeration with its range and a member its class's release keeps. Their root,
// "SampleWorld", is at version 4 like the game's world root.
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/WideString.h"
#include "database/Dataset.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "services/serialization/Fields.h"
#include "services/serialization/TypeInfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Samples {

using Serialization::Stored;

inline int g_live = 0; // sample records alive

// Counts the sample records alive; its body part is the body head.
class Counted : public Database::Dataset {
public:
    Counted() { ++g_live; }
    ~Counted() override { --g_live; }
};

class Town;

// A structure whose layout changed: layout 0 stored one packed u32.
struct Position {
    static constexpr std::uint8_t kLayoutVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        if (version == 0) {
            v.convert(self, Stored<std::uint32_t>{}, [](auto& position, std::uint32_t packed) {
                position.x = static_cast<std::uint16_t>(packed >> 16);
                position.y = static_cast<std::uint16_t>(packed);
            });
            return;
        }
        v.field(self.x, self.y);
    }

    std::uint16_t x = 0xFFFF;
    std::uint16_t y = 0xFFFF;
};

// Reached through plain structure pointers; it holds a record.
struct Reputation {
    static constexpr std::uint8_t kLayoutVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.town, self.value);
    }

    Core::RefPtr<Town> town;
    std::int32_t value = 0;
};

class World : public Database::Record<World, Counted> {
public:
    static constexpr const char* kTypeName = "SampleWorld";
    static constexpr std::uint32_t kTypeVersion = 4;

    World();
    ~World() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.towns, self.capital);
    }

    Database::RecordArray<Town> towns;
    Core::RefPtr<Town> capital;
};

// Layout history: version 2 added the rating and dropped a flag byte; before it the wealth was
// stored in hundreds.
class Town : public Database::Record<Town, Counted> {
public:
    static constexpr const char* kTypeName = "SampleTown";
    static constexpr std::uint32_t kTypeVersion = 2;
    static constexpr std::uint8_t kDefaultRating = 50;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.wealth, self.stock, self.name, self.tag, self.world, self.reputations, self.history,
                self.position);
        if (version >= 2) {
            v.field(self.rating);
        } else {
            v.skip(Stored<std::uint8_t>{}); // the flag
            v.onLoad(self, [](auto& town) { town.wealth *= 100; });
        }
    }

    std::uint32_t wealth = 0;
    std::array<std::uint16_t, 4> stock = {1, 2, 3, 4};
    Core::WideString name;
    const char* tag = "";
    Core::RefPtr<World> world;
    std::vector<std::shared_ptr<Reputation>> reputations;
    std::vector<std::uint32_t> history;
    Position position;
    std::uint8_t rating = kDefaultRating;
};

inline World::World() = default;
inline World::~World() = default;

// A record whose member must be a Town.
class Harbour : public Database::Record<Harbour, Counted> {
public:
    static constexpr const char* kTypeName = "Harbour";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.town);
    }

    Core::RefPtr<Town> town;
};

// One reference to any record: chains and cycles of any depth.
class Link : public Database::Record<Link, Counted> {
public:
    static constexpr const char* kTypeName = "Link";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.next);
    }

    Core::RefPtr<Counted> next;
};

// Derived from another record class: its body opens with the harbour's whole body. Layout 0
// stored the small value as one signed byte and had no capacity.
class Depot : public Database::Record<Depot, Harbour> {
public:
    static constexpr const char* kTypeName = "Depot";
    static constexpr std::uint32_t kTypeVersion = 1;
    static constexpr std::uint16_t kDefaultCapacity = 7;

    enum class Kind : std::uint8_t { Store, Yard, Count };

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.things);
        v.enumeration(self.kind, Kind::Count);
        v.field(self.cells, self.corners, self.notes, self.levels);
        if (version >= 1) {
            v.field(self.small);
        } else {
            v.as(self.small, Stored<std::int8_t>{});
        }
        v.since(version, 1, self.capacity, kDefaultCapacity);
        v.kept(self.keeper);
    }

    Database::RecordArray<Counted> things;
    Kind kind = Kind::Store;
    std::vector<Position> cells;
    std::array<Position, 2> corners = {};
    std::vector<std::shared_ptr<Reputation>> notes;
    std::array<std::array<std::uint32_t, 2>, 3> levels = {};
    std::uint16_t small = 0;
    std::uint16_t capacity = 0;
    Core::RefPtr<Counted> keeper; // its release keeps it
};

// The benchmark's graph: a ledger of entries, each referring to the one before and to a town.
class Entry;

class Ledger : public Database::Record<Ledger, Counted> {
public:
    static constexpr const char* kTypeName = "Ledger";
    static constexpr std::uint32_t kTypeVersion = 0;

    Ledger();
    ~Ledger() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.towns, self.entries);
    }

    Database::RecordArray<Town> towns;
    Database::RecordArray<Entry> entries;
};

class Entry : public Database::Record<Entry, Counted> {
public:
    static constexpr const char* kTypeName = "Entry";
    static constexpr std::uint32_t kTypeVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.amount, self.price, self.good, self.previous, self.town);
    }

    std::uint32_t amount = 0;
    float price = 0;
    std::uint16_t good = 20;
    Core::RefPtr<Entry> previous;
    Core::RefPtr<Town> town;
};

inline Ledger::Ledger() = default;
inline Ledger::~Ledger() = default;

inline void registerSampleRecords(Serialization::TypeLibrary& library)
{
    library.registerType<World>();
    library.registerType<Town>();
    library.registerType<Harbour>();
    library.registerType<Link>();
    library.registerType<Depot>();
    library.registerType<Ledger>();
    library.registerType<Entry>();
}

// A world of two towns that refer to the world and to each other, and a structure shared by
// both towns that holds a town.
inline Core::RefPtr<World> smallWorld()
{
    auto world = Core::makeRef<World>();
    world->setId(1);
    auto hamburg = Core::makeRef<Town>();
    auto luebeck = Core::makeRef<Town>();
    hamburg->setId(10);
    hamburg->wealth = 5000;
    hamburg->name.assignUtf8("Hamburg");
    hamburg->tag = Core::StringDatabase::instance()->intern("hanse");
    hamburg->world = world.get();
    hamburg->history = {7, 8, 9};
    hamburg->position = Position{3, 4};
    hamburg->rating = 70;
    luebeck->setId(11);
    luebeck->name.assignUtf8("L\xC3\xBC" "beck");
    luebeck->world = world.get();
    auto reputation = std::make_shared<Reputation>();
    reputation->town = hamburg.get();
    reputation->value = -3;
    hamburg->reputations = {reputation, nullptr};
    luebeck->reputations = {reputation}; // shared
    world->towns = {hamburg, luebeck};
    world->capital = luebeck.get();
    return world;
}

// A depot with every member set: things of several classes (among them the depot itself and a
// world), a structure pointer met twice, a kept reference closing a cycle.
inline Core::RefPtr<Depot> fullDepot()
{
    auto depot = Core::makeRef<Depot>();
    depot->setId(40);
    Core::RefPtr<World> world = smallWorld();
    depot->town = world->towns[0];
    auto link = Core::makeRef<Link>();
    link->setId(41);
    link->next = depot.get();
    depot->things = {world.get(), link.get(), nullptr, depot.get()};
    depot->kind = Depot::Kind::Yard;
    depot->cells = {Position{1, 2}, Position{3, 4}};
    depot->corners = {Position{5, 6}, Position{7, 8}};
    auto note = std::make_shared<Reputation>();
    note->town = world->capital;
    note->value = 12;
    depot->notes = {note, note, nullptr};
    depot->levels = {{{1, 2}, {3, 4}, {5, 6}}};
    depot->small = 0xFFFE;
    depot->capacity = 300;
    depot->keeper = link.get();
    return depot;
}

// The benchmark's graph: a ledger of `towns` towns and `entries` entries.
inline Core::RefPtr<Ledger> makeLedger(int towns, int entries)
{
    auto ledger = Core::makeRef<Ledger>();
    ledger->setId(1);
    for (int i = 0; i < towns; ++i) {
        auto town = Core::makeRef<Town>();
        town->setId(static_cast<std::uint32_t>(2 + i));
        ledger->towns.push_back(std::move(town));
    }
    ledger->entries.reserve(static_cast<std::size_t>(entries));
    Entry* previous = nullptr;
    for (int i = 0; i < entries; ++i) {
        auto entry = Core::makeRef<Entry>();
        entry->setId(static_cast<std::uint32_t>(2 + towns + i));
        entry->amount = static_cast<std::uint32_t>(i * 3);
        entry->price = static_cast<float>(i) * 0.5f;
        entry->good = static_cast<std::uint16_t>(i % 20);
        entry->previous = previous;
        if (towns > 0) {
            entry->town = ledger->towns[static_cast<std::size_t>(i % towns)].get();
        }
        previous = entry.get();
        ledger->entries.push_back(std::move(entry));
    }
    return ledger;
}

} // namespace Samples
