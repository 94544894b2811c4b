/*
 * Gives a test the town-map tables of a data set and lays towns from them. SetUp creates the
 * singletons before it reads the tables into data; layTown fills a new town from those tables and
 * keeps it in laid. TearDown goes the other way: it takes the towns apart, drops the references
 * and resets the singletons last.
 */
#pragma once
// The bundled data set's town tables, read once per test, and towns laid from them.
#include "core/IniDocument.h"
#include "core/RefPtr.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace RoadTest {

class DataSetTowns : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        TestSupport::readDataSetTownMaps(*data);
    }
    void TearDown() override
    {
        for (auto& town : laid) {
            Database::takeApart(town.get());
        }
        laid.clear();
        m_singletons.reset();
    }

    std::size_t townCount() const { return data->towns.size(); }
    const Shared::TownMapData& tables() const { return data->townMaps; }

    // laid shares ownership of the new town, so the returned reference outlives the call. The
    // index is narrowed to eight bits: 256 would become 0.
    Database::Town& layTown(std::size_t index)
    {
        auto town = Core::makeRef<Database::Town>();
        town->index = static_cast<std::uint8_t>(index);
        Shared::DbActionTownCreateTown::setUpTownMap(*town, tables());
        laid.push_back(town);
        return *town;
    }

    Core::RefPtr<Shared::DataMgr> data = Core::makeRef<Shared::DataMgr>();
    std::vector<Core::RefPtr<Database::Town>> laid;

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace RoadTest
