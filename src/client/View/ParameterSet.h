#pragma once
#include "client/View/ParameterSetting.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/serialization/Fields.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Client {

// A named group of settings that a view applies together ("set_sea_map", "set_default_town",
// "set_sea_battle"): each drives its parameter over a cyclic phase from 0 to 1 (the fraction of
// the year, or the time of day).
class ParameterSet : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kTypeName = "ParameterSet";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = ParameterSet;

    ParameterSet() = default;
    // The name is interned.
    explicit ParameterSet(const char* name);

    using ParameterMap = std::map<std::string, Core::RefPtr<Render::BaseParameter>, std::less<>>;

    // Sets every setting's parameter, in order, to its curve's value at the phase t (held to
    // 0 … 1). A vector blends the two samples around t, across the wrap from the last sample to
    // the first; a matrix (four rows a sample) takes the sample at or before t. A single sample
    // is the value whatever t. Settings of other parameter kinds, and curves too short for one
    // sample, are left alone.
    void applyAt(float t) const;
    // Sets the one setting's parameter to its curve's value at t, as applyAt does.
    static void applySetting(const ParameterSetting& setting, float t);
    // Adds each setting's parameter under its name; a name already in the map keeps its entry.
    void collectByName(ParameterMap& map) const;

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
