/*
 * Controls a net stream inside the movie by calling methods and setting variables on paths below
 * the clip's parent. play and close mark the stream as opening, and from then on a chosen audio
 * track is held back until onStreamOpened sends it. The stream's status strings are turned into
 * posted messages, subtitle lines go to a delegate, and update compares the play time with the set
 * point. readFromFileTree stands apart from this and uses no element state.
 */
#include "services/gui/Elements/GuiVideo.h"

#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/VideoDescriptor.h"
#include "services/gui/GuiMessage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace NGFxGUI {

GuiVideo::GuiVideo(std::int32_t elementId, const char* path)
    : GuiFocusElement(path, 0, elementId), m_subtitleDelegate(Core::makeRef<SubtitleDelegate>()),
      m_timeDelegate(Core::makeRef<TimeDelegate>())
{
}

GuiVideo::~GuiVideo() = default;

void GuiVideo::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
}

void GuiVideo::releaseClip()
{
    GuiElement::releaseClip();
    // The list was read from the movie, so it is not kept beyond the clip.
    m_audioTracks = movie::Value();
}

bool GuiVideo::invokeStream(const char* method, std::initializer_list<movie::Value> args)
{
    const std::vector<movie::Value> all(args);
    return invokeOnPath(getPath(), view(), method, all.data(), all.size());
}

void GuiVideo::play(const char* fileName, bool loop)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        return;
    }
    // Has to be set before setAudioTrack, which then stores -1 for both tracks and sends nothing.
    // This replaces any earlier pending choice, so a track for the new file must be chosen after
    // play.
    m_opening = true;
    setAudioTrack(-1, -1);
    // onStreamOpened adds 1 to this, so the stream gets subtitle track 0.
    m_pendingSubtitle = -1;
    // The size of the previous video is dropped; both stay empty until the new stream reports that
    // it is open.
    m_width.reset();
    m_height.reset();
    invokeStream("_parent._videoNetStream.setOpenTimeout", {movie::Value(0.0)});
    invokeStream("_parent._videoNetStream.play", {movie::Value::fromUtf8(fileName)});
    setVariableBool("_parent._videoNetStream.loop", loop);
}

void GuiVideo::close()
{
    m_opening = true;
    invokeStream("_parent._videoNetStream.close", {});
}

void GuiVideo::setPaused(bool paused) { invokeStream("_parent._videoNetStream.pause", {movie::Value(paused)}); }

void GuiVideo::setAudioTrack(std::int32_t track, std::int32_t second)
{
    if (m_opening) {
        m_pendingTrack = track;
        m_pendingSecond = second;
        return;
    }
    // Both go over as unsigned 32-bit numbers: -1 is 4294967295.
    invokeStream("_parent.setAudioTrack", {movie::Value(static_cast<double>(static_cast<std::uint32_t>(track))),
                                           movie::Value(static_cast<double>(static_cast<std::uint32_t>(second)))});
}

void GuiVideo::setTimePoint(float seconds)
{
    // 0 is a valid point and is met at the next update, since a missing time is read as 0.
    if (seconds < 0.0f) {
        m_timePoint.reset();
    } else {
        m_timePoint = seconds;
    }
}

void GuiVideo::clear() { invokeStream("clear", {}); }

void GuiVideo::update(float dt)
{
    GuiFocusElement::update(dt);
    if (!m_timePoint) {
        return;
    }
    const auto time = static_cast<float>(getVariableNumber("_parent._videoNetStream.time", 0.0));
    if (time >= *m_timePoint) {
        // Cleared before the call, so the point fires once and the delegate may set a new one
        // without losing it. With a point at 5.0 and frames at 4.98 and 5.01, the delegate gets
        // 5.01.
        m_timePoint.reset();
        m_timeDelegate->invoke(time);
    }
}

// A null line is passed on as an empty string, so the delegate is called for it too.
void GuiVideo::onSubtitle(const char* line) { m_subtitleDelegate->invoke(std::string(line != nullptr ? line : "")); }

void GuiVideo::onStreamOpened()
{
    const movie::MovieView* instance = view();
    const movie::Value tracks = instance != nullptr ? instance->getVariable(memberPath("_parent._audioTracks"))
                                                    : movie::Value();
    // Anything but an array, including the case of no view, leaves an empty value.
    m_audioTracks = tracks.type() == movie::Value::Type::Array ? tracks : movie::Value();
    m_width = getVariableInteger("_parent._videoInfo.width", 1);
    m_height = static_cast<std::int32_t>(std::trunc(getVariableNumber("_parent._videoInfo.height", 1.0)));
    // Must come before the pending tracks are sent; with the flag still set, setAudioTrack would
    // store them again and the resets below would drop them.
    m_opening = false;
    if (m_pendingTrack && m_pendingSecond) {
        setAudioTrack(*m_pendingTrack, *m_pendingSecond);
    }
    if (m_pendingSubtitle) {
        setVariableInteger("_parent._videoNetStream.subtitleTrack", *m_pendingSubtitle + 1);
    }
    m_pendingTrack.reset();
    m_pendingSecond.reset();
    m_pendingSubtitle.reset();
    // Posted last, so that a receiver finds the size and the track list filled in and may choose a
    // track at once.
    post(kStreamOpened);
}

void GuiVideo::onStatus(const char* level, const char* code)
{
    const std::string_view l(level != nullptr ? level : "");
    const std::string_view c(code != nullptr ? code : "");
    // The error level is reported whatever its code is; at the status level, codes other than
    // these three are ignored.
    if (l == "error") {
        post(kStreamError);
    } else if (l == "status") {
        if (c == "NetStream.Play.Start") {
            post(kPlayStarted);
        } else if (c == "NetStream.Play.Stop") {
            post(kPlayStopped);
        } else if (c == "NetStream.Seek.Notify") {
            post(kSeekDone);
        }
    }
}

// The name is brought to the form the hash is taken of, with a leading slash and in lower case:
// "Video/Intro.vid" becomes "/video/intro.vid".
std::optional<std::string> GuiVideo::readFromFileTree(std::string_view name)
{
    std::string path = !name.empty() && name.front() == '/' ? "" : "/";
    path += name;
    std::transform(path.begin(), path.end(), path.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const Core::FsRoot* tree = Core::FsRoot::instance();
    const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(Core::hashString(0, path.c_str())) : nullptr;
    if (node == nullptr || node->isDirectory()) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> size = node->getAttribute("size");
    // Checked before the file is opened, so an oversized one is not read into memory. A node
    // without a size attribute passes.
    if (size && *size > movie::VideoDescriptor::kMaxBytes) {
        return std::nullopt;
    }
    const Core::RefPtr<Core::FsHandle> handle = node->open();
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : nullptr;
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

} // namespace NGFxGUI
