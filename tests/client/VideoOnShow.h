#pragma once
// A tutorial video on show in the client's video queue: it holds the game's pause while it lasts.
// The client gets a configuration that names one tutorial video for the time.
#include "ClientDataDouble.h"
#include "client/ClientConfig.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyVideo.h"

#include <gtest/gtest.h>

namespace ClientTest {

class VideoOnShow {
public:
    VideoOnShow(ClientDataDouble& client, Client::UiProxySet& proxies)
        : m_client(client), m_video(proxies.video()), m_previous(client.clientConfig)
    {
        m_config.data.tutorialVideos = {"Tutorial00"};
        m_client.clientConfig = &m_config;
        if (m_video.client() == nullptr) {
            m_video.connect(&m_client);
        }
        m_video.playTutorial(0);
        EXPECT_TRUE(m_video.holdsPause()) << "the tutorial is on show";
    }
    ~VideoOnShow() { end(); }
    VideoOnShow(const VideoOnShow&) = delete;
    VideoOnShow& operator=(const VideoOnShow&) = delete;

    // Ends the video; the client keeps its own configuration again.
    void end()
    {
        if (m_ended) {
            return;
        }
        m_ended = true;
        m_video.clearAll();
        m_client.clientConfig = m_previous;
    }

private:
    ClientDataDouble& m_client;
    Client::UiProxyVideo& m_video;
    Client::ClientConfig* m_previous;
    Client::ClientConfig m_config;
    bool m_ended = false;
};

} // namespace ClientTest
