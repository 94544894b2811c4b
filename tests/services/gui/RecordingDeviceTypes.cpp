#include "platform/render/RecordingDevice.h"

namespace {

// This program's tests read the recording device's log whatever device type they set up.
[[maybe_unused]] const bool kRecordingEveryType = (d3d::setRecordingEveryDeviceType(true), true);

} // namespace
