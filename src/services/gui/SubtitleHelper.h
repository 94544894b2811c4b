#pragma once
// Plays a timed list of subtitle texts in the info tooltip while a video element plays: the
// video's time point wakes the helper at each entry's start and end. While the list runs the
// info tooltip is busy and other info requests wait until the end. Main thread only.

#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace NGFxGUI {

class GuiVideo;

class SubtitleHelper : public Core::ReferencedObject {
public:
    struct Entry {
        float start = 0.0f;    // seconds
        float duration = 0.0f; // seconds
        std::string textId;    // empty: the entry only moves the cue on
    };

    // Listens to the video's stream reports and its time point.
    explicit SubtitleHelper(GuiVideo* video);
    ~SubtitleHelper() override;
    SubtitleHelper(const SubtitleHelper&) = delete;
    SubtitleHelper& operator=(const SubtitleHelper&) = delete;

    // Stops what runs, then keeps a copy of the list.
    void setSubtitles(const std::vector<Entry>& entries);
    // Stops what runs; a non-empty list starts from its first entry.
    void start();
    void stop();
    void onVideoTime(float seconds);

    bool isActive() const { return m_active; }
    std::int32_t currentIndex() const { return m_index; }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void onStreamStarted(const Core::Message& message);
    void onStreamEnded(const Core::Message& message);

    std::vector<Entry> m_entries;
    bool m_active = false;
    std::int32_t m_index = 0;
    Core::RefPtr<GuiVideo> m_video;
    Core::DelegateBase::ConnectionRef m_timeConnection;
    std::vector<Core::DelegateBase::ConnectionRef> m_streamConnections;
};

} // namespace NGFxGUI
