#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "database/Geometry/CollisionBox.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Client {

// Asks the town view for one animation at a building, on the client's message queue: the
// animated object's asset, the animation it plays, its palette value, the building's footprint,
// how often it plays, the building object's id and the id of the object to make.
class MessageTownAnimationCreate : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, 32};

    MessageTownAnimationCreate(std::string assetName, std::string animationName, std::uint16_t paletteValue,
                               const Database::CollisionBox& placement, std::int32_t repeats,
                               std::uint32_t buildingObjectId, std::uint32_t animationId)
        : Core::Message(kId), assetName(std::move(assetName)), animationName(std::move(animationName)),
          paletteValue(paletteValue), placement(placement), repeats(repeats), buildingObjectId(buildingObjectId),
          animationId(animationId)
    {
    }

    std::string assetName;
    std::string animationName;
    std::uint16_t paletteValue;
    Database::CollisionBox placement;
    std::int32_t repeats;
    std::uint32_t buildingObjectId;
    std::uint32_t animationId;
};

} // namespace Client
