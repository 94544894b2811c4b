#pragma once
// The video element: drives the net stream that the movie keeps beside the video clip (in its
// parent's "_videoNetStream"), chooses audio and subtitle tracks once the stream is open,
// reports the stream's status as GUI messages, passes the subtitle lines on and calls a time
// delegate once the play time reaches a set point.

#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "platform/movie/Value.h"
#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NGFxGUI {

class GuiVideo : public GuiFocusElement {
    NGFXGUI_TYPE(GuiVideo, GuiFocusElement)

public:
    // Report kinds.
    static constexpr std::int32_t kPlayStarted = 37;
    static constexpr std::int32_t kPlayStopped = 38;
    static constexpr std::int32_t kSeekDone = 39;
    static constexpr std::int32_t kStreamError = 40;
    static constexpr std::int32_t kStreamOpened = 41;

    using SubtitleDelegate = Core::Delegate<const std::string&>;
    using TimeDelegate = Core::Delegate<float>;

    GuiVideo(std::int32_t elementId, const char* path);
    ~GuiVideo() override;

    void bindClip() override;
    void releaseClip() override;
    void update(float dt) override;
    void onElementCall16() override { onStreamOpened(); }
    void onElementCall20(const char* first, float number, const char* third) override
    {
        onMovieValue(first, number, third);
    }
    void onElementCall21(const char* line) override { onSubtitle(line); }
    void onElementCall22(std::int32_t, std::int32_t) override { onStreamOpened(); }
    void onElementCall23(const char* level, const char* code) override { onStatus(level, code); }

    virtual void onMovieValue(const char*, float, const char*) {}
    virtual void onSubtitle(const char* line);
    virtual void onStreamOpened();
    virtual void onStatus(const char* level, const char* code);

    // Nothing without a name.
    void play(const char* fileName, bool loop);
    void close();
    void setPaused(bool paused);
    // Kept until the stream is open while it opens.
    void setAudioTrack(std::int32_t track, std::int32_t second);
    // A negative time clears the point.
    void setTimePoint(float seconds);
    void clear();

    // The game's file tree as the movies' net streams read it ("video/intro.vid").
    static std::optional<std::string> readFromFileTree(std::string_view name);

    SubtitleDelegate& subtitleDelegate() const { return *m_subtitleDelegate; }
    TimeDelegate& timeDelegate() const { return *m_timeDelegate; }
    bool isOpening() const { return m_opening; }
    const movie::Value& audioTracks() const { return m_audioTracks; }
    std::optional<std::int32_t> videoWidth() const { return m_width; }
    std::optional<std::int32_t> videoHeight() const { return m_height; }

private:
    bool invokeStream(const char* method, std::initializer_list<movie::Value> args);

    Core::RefPtr<SubtitleDelegate> m_subtitleDelegate;
    Core::RefPtr<TimeDelegate> m_timeDelegate;
    std::optional<std::int32_t> m_pendingTrack;
    std::optional<std::int32_t> m_pendingSecond;
    std::optional<std::int32_t> m_pendingSubtitle;
    bool m_opening = true;
    movie::Value m_audioTracks;
    std::optional<std::int32_t> m_width;
    std::optional<std::int32_t> m_height;
    std::optional<float> m_timePoint;
};
static_assert(GuiVideo::kTypeId == 0xACF5B7B6u);

} // namespace NGFxGUI
