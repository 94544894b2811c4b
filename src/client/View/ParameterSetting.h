/*
 * Pairs one shader parameter with the time curve that sets its value, as a reference-counted
 * record that can be serialised.
 */
#pragma once
#include "client/View/TimeData.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/BaseParameter.h"
#include "services/serialization/Fields.h"

#include <cstdint>

namespace Client {

// Binds a context parameter to the curve that drives it.
class ParameterSetting : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kTypeName = "ParameterSetting";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = ParameterSetting;

    ParameterSetting() = default;
    ParameterSetting(Render::BaseParameter* parameter, TimeData* timeData) : parameter(parameter), timeData(timeData) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        // Both pointers go through the visitor in this order, which is the stored order.
        v.field(self.parameter, self.timeData);
    }

    // Either pointer may be null; ParameterSet::applySetting then skips the setting.
    Core::RefPtr<Render::BaseParameter> parameter;
    Core::RefPtr<TimeData> timeData;
};

} // namespace Client
