#pragma once
// The net stream of a video clip: "initVideo" gives the clip's parent a stream object
// "_videoNetStream" (play, pause, close, setOpenTimeout; members loop, time, subtitleTrack), the
// size "_videoInfo", the track names "_audioTracks" and the method "setAudioTrack". A played
// file is a video descriptor read through the view's file source; the stream plays it by the
// movie clock and tells the clip what a stream would:
//
//   22 (width, height), 16          the file is open (the advance after play)
//   23 ("status", "NetStream.Play.Start")
//   23 ("status", "NetStream.Play.Stop")         the end, unless it loops
//   23 ("error", "NetStream.Play.StreamNotFound")  no such file, or one that is refused
//
// A paused stream keeps its time, a closed one goes back to 0; a looping one starts again from 0.

#include "platform/movie/Value.h"
#include "platform/movie/VideoDescriptor.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace movie {

class DisplayNode;
class MovieView;

class NetStream {
public:
    // The bytes of a named file, or none.
    using FileSource = std::function<std::optional<std::string>(std::string_view name)>;

    static constexpr const char* kStreamMember = "_videoNetStream";
    static constexpr const char* kInfoMember = "_videoInfo";
    static constexpr const char* kTracksMember = "_audioTracks";

    // Made by "initVideo" for the video clip, which must have a parent.
    static std::shared_ptr<NetStream> attach(MovieView& view, DisplayNode& clip);

    // The stream's own methods, and those of the clip's parent and of the clip: true when handled.
    bool invoke(const Value& holder, std::string_view method, std::span<const Value> args);
    void advance(double seconds);

    bool isOpen() const { return m_state == State::Playing || m_state == State::Stopped; }
    bool isPaused() const { return m_paused; }
    double time() const;
    const std::shared_ptr<DisplayNode> clip() const { return m_clip.lock(); }

private:
    enum class State { Idle, Opening, Missing, Playing, Stopped, Closed };

    NetStream(MovieView& view, const std::shared_ptr<DisplayNode>& clip, const std::shared_ptr<DisplayNode>& parent);

    void play(const std::string& name);
    void open();
    void report(std::initializer_list<Value> args);
    void setTime(double seconds);

    MovieView* m_view;
    std::weak_ptr<DisplayNode> m_clip;
    std::weak_ptr<DisplayNode> m_parent;
    Value m_object;
    State m_state = State::Idle;
    bool m_paused = false;
    std::string m_name;
    VideoDescriptor m_video;
};

} // namespace movie
