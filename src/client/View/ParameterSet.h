#pragma once
#include "client/View/ParameterSetting.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/serialization/Fields.h"

#include <cstdint>
#include <vector>

namespace Client {

// A named group of settings that a view applies together ("set_sea_map", "set_default_town",
// "set_sea_battle").
class ParameterSet : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kTypeName = "ParameterSet";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = ParameterSet;

    ParameterSet() = default;
    // The name is interned.
    explicit ParameterSet(const char* name);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
        v.field(self.settings);
    }

    const char* name = "";
    std::vector<Core::RefPtr<ParameterSetting>> settings;
};

} // namespace Client
