#pragma once
// Record classes of the tests' own, written with the record forms: a stand-in of the world
// root registered as "World" at version 4, and a town-like record with a member of every form.
#include "core/StringDatabase.h"
#include "support/Singletons.h"
#include "database/Dataset.h"
#include "database/RecordArray.h"
#include "database/RecordForms.h"
#include "services/serialization/InternedString.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace RecordTest {

using Database::BinaryInArchive;
using Database::BinaryOutArchive;

inline int g_live = 0; // test records alive

class Probe : public Database::Dataset {
public:
    Probe() { ++g_live; }
    ~Probe() override { --g_live; }
};

class Town;

// A structure by value whose layout changed: version 0 stored one packed u32.
struct Position {
    static constexpr std::uint8_t kLayoutVersion = 1;

    void save(BinaryOutArchive& out) const
    {
        out.saveScalar(x);
        out.saveScalar(y);
    }
    void load(BinaryInArchive& in, std::uint8_t version)
    {
        if (version == 0) {
            const auto packed = in.loadScalar<std::uint32_t>();
            x = static_cast<std::uint16_t>(packed >> 16);
            y = static_cast<std::uint16_t>(packed);
            return;
        }
        x = in.loadScalar<std::uint16_t>();
        y = in.loadScalar<std::uint16_t>();
    }

    std::uint16_t x = 0xFFFF;
    std::uint16_t y = 0xFFFF;
};

// Reached through a plain structure pointer; it holds a record.
struct Reputation {
    static constexpr std::uint8_t kLayoutVersion = 0;

    void save(BinaryOutArchive& out) const
    {
        Database::saveReference(out, town);
        out.saveScalar(value);
    }
    void load(BinaryInArchive& in, std::uint8_t)
    {
        Database::loadReference(in, town);
        value = in.loadScalar<std::int32_t>();
    }

    Core::RefPtr<Town> town;
    std::int32_t value = 0;
};

class World : public Probe {
public:
    static constexpr std::uint32_t kTypeVersion = 4;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReferences(out, towns);
        Database::saveReference(out, capital);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        Database::loadReferences(in, towns);
        Database::loadReference(in, capital);
    }
    void dropReferences()
    {
        towns.clear();
        capital.reset();
    }

    Database::RecordArray<Town> towns;
    Core::RefPtr<Town> capital;
};

// Layout history: version 2 added the rating and dropped a flag byte; before it the wealth was
// stored in hundreds.
class Town : public Probe {
public:
    static constexpr std::uint32_t kTypeVersion = 2;
    static constexpr std::uint8_t kDefaultRating = 50;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        out.saveScalar(wealth);
        Database::saveFixedArray<std::uint16_t>(out, stock);
        Database::saveWideText(out, name);
        const auto length = static_cast<std::uint32_t>(std::strlen(tag));
        out.saveScalar(length);
        out.saveBinary(tag, static_cast<int>(length));
        Database::saveReference(out, world);
        Database::saveVersion(out);
        out.saveScalar(static_cast<std::uint32_t>(reputations.size()));
        for (const auto& reputation : reputations) {
            Database::saveStructurePointer(out, reputation);
        }
        Database::saveScalars(out, history);
        Database::saveStructure(out, position);
        out.saveScalar(rating);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t version)
    {
        Database::loadHead(in, *this);
        wealth = in.loadScalar<std::uint32_t>();
        Database::loadFixedArray<std::uint16_t>(in, stock);
        Database::loadWideText(in, name);
        tag = Serialization::readInternedString(in);
        Database::loadReference(in, world);
        Database::loadVersion(in);
        const std::uint32_t count = in.readCount(4);
        reputations.clear();
        reputations.reserve(in.capacityFor(count, 4));
        for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
            std::shared_ptr<Reputation> reputation;
            Database::loadStructurePointer(in, reputation);
            reputations.push_back(std::move(reputation));
        }
        Database::loadScalars(in, history);
        Database::loadStructure(in, position);
        if (version >= 2) {
            rating = in.loadScalar<std::uint8_t>();
        } else {
            in.loadScalar<std::uint8_t>(); // the dropped flag
            wealth *= 100;
        }
    }
    void dropReferences()
    {
        world.reset();
        reputations.clear();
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

// A record whose member must be a Town.
class Harbour : public Probe {
public:
    static constexpr std::uint32_t kTypeVersion = 0;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReference(out, town);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        Database::loadReference(in, town);
    }
    void dropReferences() { town.reset(); }

    Core::RefPtr<Town> town;
};

// Installs a type library with the test records and a string database; checks that no test
// record outlives the test.
class RecordFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_live = 0;
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
        library.registerType<World>("World");
        library.registerType<Town>("Town");
        library.registerType<Harbour>("Harbour");
    }
    void TearDown() override
    {
        m_singletons.reset();
        EXPECT_EQ(g_live, 0) << "test records outlived the test";
    }

    static std::uint32_t keyOf(const char* name) { return Serialization::TypeLibrary::keyOf(name); }

    // A world of two towns that refer to the world and to each other.
    static Core::RefPtr<World> smallWorld()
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
        luebeck->name.assignUtf8("Lübeck");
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

    // Takes a world apart before its last release.
    static void takeApart(World& world)
    {
        for (const auto& town : world.towns) {
            if (town) {
                town->dropReferences();
            }
        }
        if (world.capital) {
            world.capital->dropReferences();
        }
        world.dropReferences();
    }

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace RecordTest
