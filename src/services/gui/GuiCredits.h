#pragma once
// The full-screen video screen of the front end: it plays the credits, the campaign's intro and
// the boot video that the video queue has due, with their subtitles in the info tooltip, over a
// background that covers the screen. The video keeps its aspect, centred with bands where the
// screen's shape differs. The video's start and end go back to the queue, which decides what
// follows; a right click or the cancel key ends the video early.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/SubtitleHelper.h"

#include <cstdint>

namespace NGFxGUI {

class GuiVideo;
class VideoHost;

class GuiCredits : public GuiScreen {
    NGFXGUI_TYPE(GuiCredits, GuiScreen)

public:
    static constexpr const char* kBackgroundPath = "_level0.credits.dialog.bg";
    static constexpr const char* kVideoPath = "_level0.credits.dialog.group_video.video";
    // The input code of the cancel key.
    static constexpr std::int32_t kCancelKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::int32_t kRightButton = 2;
    // The GUI state numbers the screen tells the client.
    static constexpr std::int32_t kStateCredits = 3;
    static constexpr std::int32_t kStateNone = 0;

    explicit GuiCredits(const char* path);
    ~GuiCredits() override;

    // Binds the background and the video, lays them out, becomes the movie's active screen and
    // starts the due video; false when the background or the video clip is missing.
    bool bindElements() override;
    bool onMouseUp(std::int32_t button, double x, double y) override;
    bool onKeyDown(std::int32_t key) override;
    void releaseClip() override;

    GuiVideo* video() const { return m_video.get(); }
    SubtitleHelper* subtitles() const { return m_subtitles.get(); }
    GuiFocusElement* background() const { return m_background.get(); }
    // The serial of the video the screen plays; 0 for none.
    std::int32_t currentVideo() const { return m_current; }
    float dialogWidth() const { return m_dialogWidth; }
    float dialogHeight() const { return m_dialogHeight; }

private:
    VideoHost* host() const;
    // The screen in movie units: the display size over the UI scale, in whole units.
    double screenWidth() const;
    double screenHeight() const;
    void layout();
    void fitVideo();
    void startDueVideo();
    // Tells the queue that its full-screen video ended (-1 when it has none).
    void endQueuedVideo();
    // The right button's and the cancel key's stop: the queue's video ends, the element closes
    // and the subtitles stop with their text gone.
    void stopVideo();
    void tellState(std::int32_t state) const;

    void onDisplayChanged(const Core::Message&);
    void onVideoStarted(const Core::Message&);
    void onVideoStopped(const Core::Message&);
    void onVideoError(const Core::Message&);
    void onVideoOpened(const Core::Message&);
    void onPauseSignal(const Core::Message& message);

    Core::RefPtr<GuiFocusElement> m_background;
    Core::RefPtr<GuiVideo> m_video;
    Core::RefPtr<SubtitleHelper> m_subtitles;
    float m_dialogWidth = 0.0f;
    float m_dialogHeight = 0.0f;
    std::int32_t m_current = 0;
};

} // namespace NGFxGUI
