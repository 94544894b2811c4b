#include "client/Interim/Sound.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void Sound::setSoundContext(std::int32_t context, std::int32_t value)
{
    Interim::logCall("Sound::setSoundContext(" + std::to_string(context) + ", " + std::to_string(value) + ")");
}

} // namespace Client
