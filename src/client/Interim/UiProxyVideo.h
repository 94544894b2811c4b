#pragma once
// Stand-in for the video UI proxy until the UI data layer exists: whether a full-screen video
// runs, which tests set.

namespace Client {

class UiProxyVideo {
public:
    bool isVideoRunning() const { return m_videoRunning; }
    void setVideoRunning(bool running) { m_videoRunning = running; }

private:
    bool m_videoRunning = false;
};

} // namespace Client
