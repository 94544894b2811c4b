/*
 * Connects the GUI player's full-screen video screen with the video proxy. setClient registers
 * this object as the player's host, and the calls that follow are passed to the proxy by the
 * entry's serial. The player is held by reference, so it can still be told when this host goes.
 */
#include "client/Ui/UiVideoHost.h"

#include "client/ClientData.h"
#include "client/GuiSignal.h"
#include "client/Ui/UiProxyVideo.h"

#include <algorithm>

namespace Client {

// The GUI library keeps its own copy of the message number; the build stops if the two drift
// apart.
static_assert(GuiSignal::messageId(GuiSignalId::VideoPause) == NGFxGUI::kVideoPauseSignalMessage);

UiVideoHost::~UiVideoHost() { leavePlayer(); }

void UiVideoHost::setClient(ClientData* client)
{
    leavePlayer();
    m_player = client != nullptr ? client->getGuiPlayer() : nullptr;
    if (m_player) {
        m_player->videoHost = this;
    }
}

void UiVideoHost::leavePlayer()
{
    // A player that has taken another host since keeps it.
    if (m_player && m_player->videoHost == this) {
        m_player->videoHost = nullptr;
    }
    m_player.reset();
}

std::int32_t UiVideoHost::fullScreenVideo() { return m_video.creditsVideo(); }

bool UiVideoHost::videoInfo(std::int32_t serial, NGFxGUI::VideoPlayInfo& info)
{
    UiVideoInfo entry;
    if (!m_video.videoInfo(serial, entry)) {
        return false;
    }
    info.video = entry.video;
    info.loop = entry.loop;
    info.audioTrack = entry.audioTrack;
    info.audioValue = entry.audioValue;
    info.subtitles.clear();
    // The configuration keeps each line's end; the screen times a line by its duration.
    for (const Subtitle& line : entry.subtitles) {
        // A line from 2.0 to 5.5 lasts 3.5; one that ends before it starts gets 0 instead of a
        // negative duration.
        info.subtitles.push_back({line.start, std::max(0.0f, line.end - line.start), line.textId});
    }
    return true;
}

void UiVideoHost::onVideoStarted(std::int32_t serial) { m_video.onVideoStarted(serial); }

void UiVideoHost::onVideoEnded(std::int32_t serial) { m_video.onVideoEnded(serial); }

bool UiVideoHost::readPauseSignal(const Core::Message& message, bool& paused)
{
    const auto* signal = dynamic_cast<const GuiSignal*>(&message);
    if (signal == nullptr || signal->signal() != GuiSignalId::VideoPause) {
        return false;
    }
    paused = signal->a() != 0;
    return true;
}

} // namespace Client
