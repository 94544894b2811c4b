/*
 * Plays a video clip's stream as a small state machine on the movie's clock, without decoding a
 * picture. Calls from the movie arrive through invoke, which changes state and time but reads no
 * file; the next advance opens the file, and later ones move the time on. The position is kept in
 * the stream object's "time" member, and events go to the clip through the view. Clip and parent
 * are held weakly, so a stream does not keep them alive.
 */
#include "platform/movie/NetStream.h"

#include "platform/movie/DisplayNode.h"
#include "platform/movie/MovieView.h"

#include <cmath>

namespace movie {

std::shared_ptr<NetStream> NetStream::attach(MovieView& view, DisplayNode& clip)
{
    DisplayNode* parent = clip.parent();
    if (parent == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<NetStream>(new NetStream(view, clip.shared_from_this(), parent->shared_from_this()));
}

NetStream::NetStream(MovieView& view, const std::shared_ptr<DisplayNode>& clip,
                     const std::shared_ptr<DisplayNode>& parent)
    : m_view(&view), m_clip(clip), m_parent(parent), m_object(Value::newObject())
{
    m_object.setMember("time", Value(0.0));
    m_object.setMember("loop", Value(false));
    m_object.setMember("subtitleTrack", Value(0.0));
    parent->setMember(kStreamMember, m_object);
    Value info = Value::newObject();
    info.setMember("width", Value(0.0));
    info.setMember("height", Value(0.0));
    parent->setMember(kInfoMember, info);
    parent->setMember(kTracksMember, Value::newArray());
}

double NetStream::time() const { return m_object.getMember("time").toNumber(); }

void NetStream::setTime(double seconds) { m_object.setMember("time", Value(seconds)); }

// The holder picks the set of methods: the stream object, the clip's parent or the clip itself.
// False means that the call is not this stream's, so the caller can try elsewhere.
bool NetStream::invoke(const Value& holder, std::string_view method, std::span<const Value> args)
{
    if (holder.isObject() && !holder.isDisplayObject() && holder == m_object) {
        if (method == "play") {
            // Without a string argument the name is empty, and the next advance reports the stream
            // as not found without asking the file source.
            play(!args.empty() && args[0].isString() ? args[0].toUtf8() : std::string());
            return true;
        }
        if (method == "pause") {
            // A bool sets the pause; a call without one toggles it.
            m_paused = !args.empty() && args[0].isBool() ? args[0].toBool() : !m_paused;
            return true;
        }
        if (method == "close") {
            m_state = State::Closed;
            m_paused = false;
            setTime(0.0);
            return true;
        }
        return method == "setOpenTimeout";
    }
    const std::shared_ptr<DisplayNode> node = holder.node();
    if (!node) {
        return false;
    }
    // The track choice and the clip's picture belong to the decoder, which a descriptor lacks.
    if (node == m_parent.lock() && method == "setAudioTrack") {
        return true;
    }
    return node == m_clip.lock() && method == "clear";
}

void NetStream::play(const std::string& name)
{
    m_name = name;
    m_state = State::Opening;
    m_paused = false;
    setTime(0.0);
}

void NetStream::report(std::initializer_list<Value> args)
{
    if (const std::shared_ptr<DisplayNode> clip = m_clip.lock()) {
        m_view->fireCallback(clip->path(), args);
    }
}

void NetStream::open()
{
    std::optional<std::string> bytes;
    if (!m_name.empty() && m_view->fileSource()) {
        bytes = m_view->fileSource()(m_name);
    }
    VideoReadResult read;
    if (bytes) {
        read = readVideoDescriptor(bytes->data(), bytes->size());
    }
    if (!read.ok) {
        m_state = State::Missing;
        report({Value(23), Value::fromUtf8("error"), Value::fromUtf8("NetStream.Play.StreamNotFound")});
        return;
    }
    // State, size and tracks are in place before the first report, so a handler that looks at them
    // sees the new file's values.
    m_video = read.video;
    m_state = State::Playing;
    if (const std::shared_ptr<DisplayNode> parent = m_parent.lock()) {
        Value info = parent->getMember(kInfoMember);
        info.setMember("width", Value(static_cast<double>(m_video.width)));
        info.setMember("height", Value(static_cast<double>(m_video.height)));
        Value tracks = Value::newArray();
        for (const std::string& track : m_video.audioTracks) {
            tracks.pushBack(Value::fromUtf8(track));
        }
        parent->setMember(kTracksMember, tracks);
    }
    report({Value(22), Value(m_video.width), Value(m_video.height)});
    report({Value(16)});
    report({Value(23), Value::fromUtf8("status"), Value::fromUtf8("NetStream.Play.Start")});
}

void NetStream::advance(double seconds)
{
    // The advance that opens the file plays none of it: its seconds are not counted and the time
    // stays 0.
    if (m_state == State::Opening) {
        open();
        return;
    }
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (m_state != State::Playing || m_paused || !(seconds > 0.0)) {
        return;
    }
    double at = time() + seconds;
    if (at >= m_video.duration) {
        // With a duration of 10, a step of 1 from 9.5 gives 10.5 and wraps to 0.5 without a
        // report. The test for a positive duration keeps fmod from dividing by 0.
        if (m_object.getMember("loop").toBool() && m_video.duration > 0.0) {
            at = std::fmod(at, m_video.duration);
        } else {
            at = m_video.duration;
            // Set before the report, so that a handler which calls play again is not overwritten
            // afterwards.
            m_state = State::Stopped;
            setTime(at);
            report({Value(23), Value::fromUtf8("status"), Value::fromUtf8("NetStream.Play.Stop")});
            return;
        }
    }
    setTime(at);
}

} // namespace movie
