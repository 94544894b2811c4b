// The road numbers of the client's database-update wrapper: the town view of the current town
// learns of each road added, changed or removed, by the road's index.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "database/Towns/Town.h"

#include <algorithm>

namespace Client {

namespace {

// Change kinds of the road message.
constexpr std::uint32_t kRoadAdded = 0;
constexpr std::uint32_t kRoadRemoved = 1;
constexpr std::uint32_t kRoadChanged = 2;

std::uint32_t roadCount(const Database::Town& town) { return static_cast<std::uint32_t>(town.map.roads().segmentCount()); }

// The road message for a road of the town the town view shows.
void postRoad(const Reaction& reaction, Database::Town* town, std::uint32_t changeKind, std::uint32_t road)
{
    if (reaction.isCurrentTown(town)) {
        reaction.postMade<MessageTownUpdate>(town, changeKind, road);
    }
}

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionRoadCreate>::execute(Shared::ActionContext& context)
{
    apply(context);
    Database::Town* town = this->town();
    if (town == nullptr) {
        return;
    }
    const Reaction reaction(client());
    const std::uint32_t road = path().committedId;
    if (road < roadCount(*town)) {
        postRoad(reaction, town, kRoadAdded, road);
    } else {
        postRoad(reaction, town, kRoadChanged, path().startRoad);
    }
}

// Told before the road goes; the road's index names it.
template <>
void ActionDbUpdate<Shared::DbActionRoadRemove>::execute(Shared::ActionContext& context)
{
    Database::Town* town = this->town();
    if (town != nullptr && road() < roadCount(*town)) {
        postRoad(Reaction(client()), town, kRoadRemoved, road());
    }
    apply(context);
}

template <>
void ActionDbUpdate<Shared::DbActionRoadExpand>::execute(Shared::ActionContext& context)
{
    apply(context);
    postRoad(Reaction(client()), town(), kRoadChanged, road());
}

template <>
void ActionDbUpdate<Shared::DbActionRoadExpandMerge>::execute(Shared::ActionContext& context)
{
    apply(context);
    postRoad(Reaction(client()), town(), kRoadChanged, roadA());
}

// A split that added a road: the split road changed and the new one, numbered with the count
// before the split, was added.
template <>
void ActionDbUpdate<Shared::DbActionRoadSplit>::execute(Shared::ActionContext& context)
{
    Database::Town* town = this->town();
    record().roadCount = town != nullptr
                             ? static_cast<std::uint16_t>(std::min<std::uint32_t>(roadCount(*town), 0xFFFE))
                             : DbUpdateRecord<Shared::DbActionRoadSplit>::kNoTown;
    apply(context);
    const std::uint16_t before = record().roadCount;
    if (town == nullptr || before >= roadCount(*town)) {
        return;
    }
    const Reaction reaction(client());
    postRoad(reaction, town, kRoadChanged, road());
    postRoad(reaction, town, kRoadAdded, before);
}

template <>
void ActionDbUpdate<Shared::DbActionRoadTransform>::execute(Shared::ActionContext& context)
{
    apply(context);
    postRoad(Reaction(client()), town(), kRoadChanged, road());
}

} // namespace Client
