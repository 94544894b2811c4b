#pragma once
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

namespace Sound {

// A parameter of an event (such as "region" or "season") with its range.
class EventParameter : public Core::ReferencedObject {
public:
    virtual void setValue(float value) = 0;
    virtual float getValue() = 0; // 0.0 without a kit parameter
    virtual void getRange(float& minimum, float& maximum) = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
};

} // namespace Sound
