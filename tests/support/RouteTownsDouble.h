/*
 * Answers town lookups from a list that a test fills: add makes a town and stores it with its
 * index byte and office flag, and both queries search that list from the front.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/RouteTowns.h"
#include "database/Towns/Town.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TestSupport {

// Towns with the index bytes and offices a test gives them.
class RouteTownsDouble final : public Database::RouteTowns {
public:
    struct Place {
        Core::RefPtr<Database::Town> town;
        std::uint8_t index;
        bool office;
    };

    Database::Town* add(std::uint8_t index, bool office)
    {
        auto town = Core::makeRef<Database::Town>();
        town->index = index;
        // The list holds its own reference to the town, so the pointer returned outlives the local
        // one.
        places.push_back({town, index, office});
        return town.get();
    }

    Database::Town* townWithIndex(std::uint8_t index) const override
    {
        const auto at = std::find_if(places.begin(), places.end(), [index](const Place& p) { return p.index == index; });
        return at != places.end() ? at->town.get() : nullptr;
    }
    bool hasOfficeIn(const Database::Town& town) const override
    {
        const Place* place = find(town);
        return place != nullptr && place->office;
    }

    std::vector<Place> places;

private:
    const Place* find(const Database::Town& town) const
    {
        // Towns are matched by address, so another town object with the same index byte does not
        // match.
        const auto at = std::find_if(places.begin(), places.end(), [&town](const Place& p) { return p.town.get() == &town; });
        return at != places.end() ? &*at : nullptr;
    }
};

} // namespace TestSupport
