#include "platform/kit/TickSource.h"

namespace kit {

namespace {
std::unique_ptr<TickSource>& clockSlot()
{
    static std::unique_ptr<TickSource> clock;
    return clock;
}
} // namespace

TickSource* TickSource::instance() { return clockSlot().get(); }

void TickSource::replaceInstance(std::unique_ptr<TickSource> clock) { clockSlot() = std::move(clock); }

} // namespace kit
