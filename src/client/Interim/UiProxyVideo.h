#pragma once
// Stand-in for the video UI proxy until the UI data layer exists: whether a full-screen video
// runs, which tests set; event videos, speeches and advisor hints are logged
// ("UiProxyVideo::playEventSpeech(31, 770)", towns and ids by their network id).

#include <cstdint>
#include <optional>

namespace Database {
class Town;
} // namespace Database

namespace Client {

class ClientData;

class UiProxyVideo {
public:
    // Video kinds 3 and 5 play full screen.
    static constexpr std::uint32_t kFullScreenKindA = 3;
    static constexpr std::uint32_t kFullScreenKindB = 5;

    // Whether a full-screen video is playing.
    bool isVideoRunning() const { return m_videoRunning; }
    void setVideoRunning(bool running) { m_videoRunning = running; }
    // A video of the kind starts (running when it plays full screen) or, with none, ends.
    void setPlayingKind(std::optional<std::uint32_t> kind)
    {
        m_videoRunning = kind && (*kind == kFullScreenKindA || *kind == kFullScreenKindB);
    }

    // Queues the event's video while event videos are on.
    void playEventSpeech(std::uint32_t event, std::int32_t value);
    // Plays an advisor hint unless one played lately or it was given already.
    void playAdvisorHint(std::uint32_t hint, std::int32_t value);
    // Plays the category's video or speech for the town, with per-category cool-downs.
    void playEventVideo(Database::Town* town, std::uint32_t category);
    // Shows a video event of a kind (4: the mission event of the mission with the id).
    void showEvent(std::uint32_t kind, std::uint32_t id, std::int32_t parameter);
    // Queues a rival's message video about the town.
    void queueRivalMessage(Database::Town* town, std::int32_t value, std::uint8_t flag);

    ClientData* client() const { return m_client; }
    // Joins the proxy set (logged "UiProxyVideo::connect").
    void connect(ClientData* client);
    // Forgets the game's videos (logged "UiProxyVideo::resetGame").
    void resetGame();
    // The client's shutdown (logged).
    void reset();

private:
    ClientData* m_client = nullptr;
    bool m_videoRunning = false;
};

} // namespace Client
