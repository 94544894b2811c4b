#include "client/Interim/UiProxyVideo.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Towns/Town.h"

#include <string>

namespace Client {

// Each stands for the proxy's queue of videos and speeches.
void UiProxyVideo::playEventSpeech(std::uint32_t event, std::int32_t value)
{
    Interim::logCall("UiProxyVideo::playEventSpeech(" + std::to_string(event) + ", " + std::to_string(value) + ")");
}

void UiProxyVideo::playAdvisorHint(std::uint32_t hint, std::int32_t value)
{
    Interim::logCall("UiProxyVideo::playAdvisorHint(" + std::to_string(hint) + ", " + std::to_string(value) + ")");
}

void UiProxyVideo::playEventVideo(Database::Town* town, std::uint32_t category)
{
    Interim::logCall("UiProxyVideo::playEventVideo(" + Interim::idText(town) + ", " + std::to_string(category) + ")");
}

} // namespace Client
