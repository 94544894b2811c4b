#pragma once
// The sample records (support/SampleRecords.h) with a fixture that installs a type library
// holding them and checks that no sample record outlives the test.
#include "core/StringDatabase.h"
#include "database/Teardown.h"
#include "support/SampleRecords.h"
#include "support/Singletons.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace RecordTest {

using Samples::Depot;
using Samples::Harbour;
using Samples::Link;
using Samples::Position;
using Samples::Reputation;
using Samples::Town;
using Samples::World;

inline int& g_live = Samples::g_live;

class RecordFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_live = 0;
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        Samples::registerSampleRecords(*Serialization::TypeLibrary::instance());
    }
    void TearDown() override
    {
        m_singletons.reset();
        EXPECT_EQ(g_live, 0) << "test records outlived the test";
    }

    static std::uint32_t keyOf(const char* name) { return Serialization::TypeLibrary::keyOf(name); }

    // Loads outside input into the target; the result says why when refused.
    template <class T>
    static Serialization::LoadResult loadChecked(const std::vector<std::uint8_t>& bytes, Core::RefPtr<T>& target)
    {
        return Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
    }
    // Loads outside input that must be accepted.
    template <class T>
    static Core::RefPtr<T> loadChecked(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<T> target;
        const Serialization::LoadResult result = loadChecked(bytes, target);
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return target;
    }
    // Loads the game's own data (damage is a fatal report).
    template <class T>
    static Core::RefPtr<T> loadGameData(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<T> target;
        Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
        return target;
    }

    // A world of two towns that refer to the world and to each other.
    static Core::RefPtr<World> smallWorld() { return Samples::smallWorld(); }

    // Takes a world apart before its last release.
    static void takeApart(World& world) { Database::takeApart(&world); }

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace RecordTest
