#pragma once
// The video queue's side of the full-screen video screen: the entry due, what to play for it
// (its subtitles in the screen's timing: start and duration), and the screen's reports of the
// video's start and end. The proxy aggregate installs it on the client's GUI player while it is
// connected. Main thread only.

#include "core/RefPtr.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/VideoHost.h"

namespace Client {

class ClientData;
class UiProxyVideo;

class UiVideoHost final : public NGFxGUI::VideoHost {
public:
    explicit UiVideoHost(UiProxyVideo& video) : m_video(video) {}
    UiVideoHost(const UiVideoHost&) = delete;
    UiVideoHost& operator=(const UiVideoHost&) = delete;
    ~UiVideoHost() override;

    // Installs this host on the client's GUI player; none takes it out again.
    void setClient(ClientData* client);

    std::int32_t fullScreenVideo() override;
    bool videoInfo(std::int32_t serial, NGFxGUI::VideoPlayInfo& info) override;
    void onVideoStarted(std::int32_t serial) override;
    void onVideoEnded(std::int32_t serial) override;
    bool readPauseSignal(const Core::Message& message, bool& paused) override;

private:
    void leavePlayer();

    UiProxyVideo& m_video;
    Core::RefPtr<NGFxGUI::CGFxPlayer> m_player;
};

} // namespace Client
