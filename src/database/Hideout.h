#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/SeaMapNode.h"

#include <cstdint>

namespace Database {

class HideoutData;
class World;

// A place on the world map: a pirate hideout, and the base of a town. What lies there is kept
// in its data part.
class Hideout : public Record<Hideout> {
public:
    static constexpr const char* kTypeName = "Hideout";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint8_t kNoIndex = 255;

    Hideout();
    ~Hideout() override;

    virtual bool isTown() const { return false; }
    // The data part's world; null without a data part.
    World* getWorld() const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.mapNode, self.index, self.region);
    }

    Core::RefPtr<HideoutData> dataPart; // not part of the body
    SeaMapNode mapNode;
    std::uint8_t index = kNoIndex; // among the world's towns or hideouts; a town's site
    std::uint8_t region = 0;
};

} // namespace Database
