/*
 * Turns each request for a video, speech or hint into one line of the call log and plays nothing.
 * Towns appear by their id text, numbers in decimal, in the order of the parameters. The only
 * state changed here is the client pointer, set by connect and dropped by reset.
 */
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

void UiProxyVideo::showEvent(std::uint32_t kind, std::uint32_t id, std::int32_t parameter)
{
    Interim::logCall("UiProxyVideo::showEvent(" + std::to_string(kind) + ", " + std::to_string(id) + ", " +
                     std::to_string(parameter) + ")");
}

void UiProxyVideo::queueRivalMessage(Database::Town* town, std::int32_t value, std::uint8_t flag)
{
    // std::to_string has no overload for 8-bit values, so the flag is promoted to int and logged
    // as a number: 1 gives "1", not the character with that code.
    Interim::logCall("UiProxyVideo::queueRivalMessage(" + Interim::idText(town) + ", " + std::to_string(value) +
                     ", " + std::to_string(flag) + ")");
}

void UiProxyVideo::connect(ClientData* client)
{
    Interim::logCall("UiProxyVideo::connect");
    m_client = client;
}

void UiProxyVideo::resetGame() { Interim::logCall("UiProxyVideo::resetGame"); }

void UiProxyVideo::reset()
{
    Interim::logCall("UiProxyVideo::reset");
    // Only the client goes; whether a video is running stays as it was last set.
    m_client = nullptr;
}

} // namespace Client
