/*
 * Plays the video that the player's host has due and reports its start and end back to that host.
 * bindElements finds the clips, connects the handlers and then starts the due serial; from there
 * messages from the video and the player drive the screen. The serial is kept in m_current, and
 * while it is 0 the handlers for the video's own messages do nothing. The host is reached through
 * the player on each use and may be missing, so every use checks it.
 */
#include "services/gui/GuiCredits.h"

#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/VideoHost.h"

#include <cmath>
#include <optional>

namespace NGFxGUI {

static_assert(GuiCredits::kTypeId == 4189748793u);

GuiCredits::GuiCredits(const char* path) : GuiScreen(path) {}

GuiCredits::~GuiCredits() = default;

VideoHost* GuiCredits::host() const
{
    const CGFxPlayer* shown = player();
    return shown != nullptr ? shown->videoHost : nullptr;
}

bool GuiCredits::bindElements()
{
    m_background = createFocusElementWithMask(kBackgroundPath, 0, false, 0);
    // The fresh element id becomes part of the message ids connected below, which ties those
    // handlers to this video.
    m_video = createVideo(kVideoPath, ControlParts::freshElementId());
    if (m_video) {
        m_subtitles = Core::makeRef<SubtitleHelper>(m_video.get());
    }
    const auto bound = [](const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); };
    // Leaving here means no handler has been connected yet. Past this point m_video and
    // m_subtitles both exist, which startDueVideo relies on.
    if (!bound(m_background.get()) || !bound(m_video.get())) {
        return false;
    }

    m_dialogWidth = static_cast<float>(getVariableNumber("dialog._width", 0.0));
    m_dialogHeight = static_cast<float>(getVariableNumber("dialog._height", 0.0));
    layout();
    GuiMovieBase* own = movie();
    if (own != nullptr) {
        own->setScreen(this);
        Core::MessageQueue& queue = own->queue();
        const std::int32_t id = m_video->elementId();
        own->connections().push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kPlayStarted), this, &GuiCredits::onVideoStarted));
        own->connections().push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kPlayStopped), this, &GuiCredits::onVideoStopped));
        own->connections().push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kStreamError), this, &GuiCredits::onVideoError));
        own->connections().push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kStreamOpened), this, &GuiCredits::onVideoOpened));
        // The viewport and pause messages come from the player's queue, not the movie's, so they
        // need connections of their own.
        if (CGFxPlayer* shown = player()) {
            own->connections().push_back(shown->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this,
                                                                       &GuiCredits::onDisplayChanged));
            own->connections().push_back(
                shown->messageQueue().connect(kVideoPauseSignalMessage, this, &GuiCredits::onPauseSignal));
        }
    }
    // Started only after the connections are made, so that messages the video gives rise to find
    // their handlers.
    startDueVideo();
    tellState(kStateCredits);
    return true;
}

// A display 1366 wide at a UI scale of 1.5 gives 910.67, cut to 910. A missing player or a scale
// of 0 or less gives the default viewport width, which also keeps the division valid.
double GuiCredits::screenWidth() const
{
    const CGFxPlayer* shown = player();
    if (shown == nullptr || shown->uiScale <= 0.0) {
        return CGFxPlayer::kViewportWidth;
    }
    return std::trunc(static_cast<double>(shown->displayWidth) / shown->uiScale);
}

double GuiCredits::screenHeight() const
{
    const CGFxPlayer* shown = player();
    if (shown == nullptr || shown->uiScale <= 0.0) {
        return CGFxPlayer::kViewportHeight;
    }
    return std::trunc(static_cast<double>(shown->displayHeight) / shown->uiScale);
}

void GuiCredits::layout()
{
    // The dialog goes to the origin first, because the background and the video lie inside it and
    // their positions count from its corner.
    setVariableNumber("dialog._x", 0.0);
    setVariableNumber("dialog._y", 0.0);
    if (m_background) {
        m_background->setVariableNumber("_x", 0.0);
        m_background->setVariableNumber("_y", 0.0);
        m_background->setVariableNumber("_width", screenWidth());
        m_background->setVariableNumber("_height", screenHeight());
    }
    fitVideo();
}

// Fits the video into the screen without distorting it. A 1280x720 video on a 1024x768 screen has
// aspect 1.78 against 1.33, so it takes the full width, a height of 576 and a y of 96. A 640x480
// video on 1280x720 keeps the full height, with a width of 960 and an x of 160.
void GuiCredits::fitVideo()
{
    if (!m_video) {
        return;
    }
    // A size the video has not reported (or an empty one) counts as 1.
    const auto dimension = [](std::optional<std::int32_t> value) {
        return value && *value > 0 ? static_cast<double>(*value) : 1.0;
    };
    // With neither size reported the aspect is 1 and the video is laid out as a square;
    // onVideoOpened fits it again later.
    const double aspect = dimension(m_video->videoWidth()) / dimension(m_video->videoHeight());
    const double w = screenWidth();
    const double h = screenHeight();
    double width = aspect * h;
    double height = h;
    // The check on h keeps the division valid; a height of 0 leaves both sizes 0.
    if (h > 0.0 && aspect > w / h) {
        width = w;
        height = w / aspect;
    }
    m_video->setVariableNumber("_width", width);
    m_video->setVariableNumber("_height", height);
    // Centred in movie units: the movie's scale takes them to the screen.
    m_video->setVariableNumber("_x", (w - width) / 2.0);
    m_video->setVariableNumber("_y", (h - height) / 2.0);
}

void GuiCredits::startDueVideo()
{
    VideoHost* queue = host();
    // Without a host the value is -1 and both branches below are passed over; 0 from the host
    // means that nothing is due.
    const std::int32_t due = queue != nullptr ? queue->fullScreenVideo() : -1;
    if (due == 0) {
        return;
    }
    VideoPlayInfo info;
    if (queue != nullptr && queue->videoInfo(due, info)) {
        m_video->clear();
        m_video->play(info.video.c_str(), info.loop);
        m_video->setAudioTrack(info.audioTrack, info.audioValue);
        m_subtitles->setSubtitles(info.subtitles);
        m_subtitles->start();
        m_current = due;
    } else if (queue != nullptr) {
        // The host has no info for the due serial, so nothing plays and m_current still holds the
        // earlier serial, or 0 if there was none.
        queue->onVideoEnded(m_current);
    }
}

void GuiCredits::endQueuedVideo()
{
    if (VideoHost* queue = host()) {
        // The serial is asked of the host at this moment and can differ from m_current.
        queue->onVideoEnded(queue->fullScreenVideo());
    }
}

// Reports the end before closing the element. m_current is left as it is; onKeyDown clears it
// itself afterwards.
void GuiCredits::stopVideo()
{
    endQueuedVideo();
    if (m_video) {
        m_video->close();
    }
    // The info tooltip is emptied only while subtitles run, so a text shown for another reason is
    // left alone.
    if (m_subtitles && m_subtitles->isActive()) {
        // The line goes before the stop, so that an info text waiting behind the subtitles
        // still shows.
        if (GuiTooltipp* info = GuiTooltipp::infoTooltip()) {
            info->setInfoText(Core::WideString(), GuiTooltipp::kColour);
        }
        m_subtitles->stop();
    }
}

void GuiCredits::tellState(std::int32_t state) const
{
    const CGFxPlayer* shown = player();
    if (shown != nullptr && shown->stateHook) {
        shown->stateHook(state);
    }
}

bool GuiCredits::onMouseUp(std::int32_t button, double x, double y)
{
    // The base class sees every button, the right one included, but a right click counts as
    // handled whatever it returned.
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button != kRightButton) {
        return handled;
    }
    stopVideo();
    return true;
}

bool GuiCredits::onKeyDown(std::int32_t key)
{
    // Cancel is taken only while a serial is set. After the first cancel m_current is 0, so a
    // second one goes to the base class.
    if (key != kCancelKey || m_current == 0) {
        return GuiScreen::onKeyDown(key);
    }
    stopVideo();
    m_current = 0;
    return true;
}

void GuiCredits::releaseClip()
{
    // The subtitle helper was given a raw pointer to the video, so it goes before anything else is
    // taken down.
    m_subtitles.reset();
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), -1);
    endQueuedVideo();
    tellState(kStateNone);
    GuiScreen::releaseClip();
}

void GuiCredits::onDisplayChanged(const Core::Message&) { layout(); }

void GuiCredits::onVideoStarted(const Core::Message&)
{
    if (m_current != 0) {
        if (VideoHost* queue = host()) {
            queue->onVideoStarted(m_current);
        }
    }
}

// Once the cancel key has cleared m_current, a stop message handled later is not reported, since
// stopVideo has already told the host.
void GuiCredits::onVideoStopped(const Core::Message&)
{
    if (m_current != 0) {
        if (VideoHost* queue = host()) {
            queue->onVideoEnded(m_current);
        }
    }
}

void GuiCredits::onVideoError(const Core::Message&)
{
    if (m_current != 0) {
        endQueuedVideo();
    }
}

void GuiCredits::onVideoOpened(const Core::Message&)
{
    if (m_current != 0) {
        fitVideo();
    }
}

void GuiCredits::onPauseSignal(const Core::Message& message)
{
    bool paused = false;
    VideoHost* queue = host();
    // readPauseSignal both tells whether the message could be read and fills in the flag; when it
    // returns false the video keeps its state.
    if (m_video && queue != nullptr && queue->readPauseSignal(message, paused)) {
        m_video->setPaused(paused);
    }
}

} // namespace NGFxGUI
