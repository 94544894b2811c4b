#pragma once
// What the full-screen video screen asks of the game's video queue: which entry is due, what to
// play for it, and where the video's start and end are reported. The client installs one host on
// the GUI player; without a host the screen plays nothing.

#include "core/Messaging/Message.h"
#include "services/gui/SubtitleHelper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {

// The GUI signal that pauses and resumes the full-screen video on the GUI player's queue:
// signal 86 as (86 << 16) + 0x1102.
inline constexpr std::uint32_t kVideoPauseSignalMessage = (86u << 16) + 0x1102u;

// What a screen needs to play a queued entry.
struct VideoPlayInfo {
    std::string video; // the file name, lower case
    bool loop = false;
    std::int32_t audioTrack = -1;
    std::int32_t audioValue = -1;
    std::vector<SubtitleHelper::Entry> subtitles;
};

class VideoHost {
public:
    virtual ~VideoHost() = default;

    // The serial of the full-screen video due now (the only queued entry, a credits, intro or
    // boot video, while the front end runs); -1 for none.
    virtual std::int32_t fullScreenVideo() = 0;
    // False when the queue has no entry of the serial.
    virtual bool videoInfo(std::int32_t serial, VideoPlayInfo& info) = 0;
    virtual void onVideoStarted(std::int32_t serial) = 0;
    // An unknown serial (-1, 0) changes nothing.
    virtual void onVideoEnded(std::int32_t serial) = 0;
    // The pause flag of a pause signal; false for any other message.
    virtual bool readPauseSignal(const Core::Message& message, bool& paused) = 0;
};

} // namespace NGFxGUI
