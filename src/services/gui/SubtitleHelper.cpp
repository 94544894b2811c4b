/*
 * Steps through the subtitle list with two pieces of state, m_active and m_index. start arms the
 * video's time point at 0; each call of onVideoTime then works out which entry is due, shows it
 * and sets the time point for the next change. Once the index passes the last entry, stop ends the
 * run. A stream start evaluates the list at time 0, while a stream end or error stops it.
 */
#include "services/gui/SubtitleHelper.h"

#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/GuiTooltipp.h"

namespace NGFxGUI {

// With a null video nothing is connected, and the list moves only when onVideoTime is called
// directly. A video without a movie still gives its time reports, but no stream reports.
SubtitleHelper::SubtitleHelper(GuiVideo* video) : m_video(video)
{
    if (video == nullptr) {
        return;
    }
    if (GuiMovieBase* movie = video->movie()) {
        Core::MessageQueue& queue = movie->queue();
        const std::int32_t id = video->elementId();
        m_streamConnections.push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kPlayStarted), this, &SubtitleHelper::onStreamStarted));
        m_streamConnections.push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kPlayStopped), this, &SubtitleHelper::onStreamEnded));
        m_streamConnections.push_back(
            queue.connect(GuiMessage::messageId(id, GuiVideo::kStreamError), this, &SubtitleHelper::onStreamEnded));
    }
    m_timeConnection = video->timeDelegate().connect(this, &SubtitleHelper::onVideoTime);
}

SubtitleHelper::~SubtitleHelper()
{
    // Stops while the video is still held, so that its time point is reset and the tooltip's
    // subtitles are ended before the connections go.
    stop();
    m_timeConnection.reset();
    m_streamConnections.clear();
}

void SubtitleHelper::setSubtitles(const std::vector<Entry>& entries)
{
    // m_index counts into the old list, so the run ends before the entries are replaced.
    stop();
    m_entries = entries;
}

void SubtitleHelper::start()
{
    stop();
    if (m_entries.empty()) {
        return;
    }
    m_index = 0;
    m_active = true;
    if (GuiTooltipp* info = GuiTooltipp::infoTooltip()) {
        info->setBusy(true);
    }
    if (m_video) {
        m_video->setTimePoint(0.0f);
    }
}

void SubtitleHelper::stop()
{
    // Several paths lead here, so a second stop returns at once and endSubtitles runs once per
    // started list.
    if (!m_active) {
        return;
    }
    // The state is cleared before the calls below, so a call that comes back into this object from
    // them finds the list inactive.
    m_index = 0;
    m_active = false;
    if (m_video) {
        m_video->setTimePoint(-1.0f);
    }
    GuiTooltipp::endSubtitles();
}

void SubtitleHelper::onStreamStarted(const Core::Message&) { onVideoTime(0.0f); }

void SubtitleHelper::onStreamEnded(const Core::Message&) { stop(); }

void SubtitleHelper::onVideoTime(float seconds)
{
    // One call may pass over several entries, which must be in time order because the index only
    // moves forward. With entries 0 to 2 s and 5 to 6 s, a call at 2.0 finishes the first (2.0 >=
    // 0 + 2), finds the second not yet due and sets the time point to 5; the call at 5.0 shows it
    // and sets 6.
    while (m_active) {
        if (m_index < 0 || static_cast<std::size_t>(m_index) >= m_entries.size()) {
            stop();
            return;
        }
        const Entry& entry = m_entries[static_cast<std::size_t>(m_index)];
        GuiTooltipp* info = GuiTooltipp::infoTooltip();
        if (seconds >= entry.start + entry.duration) {
            ++m_index;
            if (info != nullptr && GuiTooltipp::tooltipsOn()) {
                info->setVariableNumber("_parent._alpha", 0.0);
                info->setVariableBool("_parent._visible", true);
            }
            continue;
        }
        if (seconds < entry.start) {
            if (m_video) {
                m_video->setTimePoint(entry.start);
            }
            return;
        }
        if (!entry.textId.empty() && info != nullptr) {
            info->setInfoText(Core::WideString(GuiTooltipp::localText(entry.textId.c_str())), GuiTooltipp::kColour);
            info->setInfoX(0);
            info->setPlacedAtMouse(false);
            info->placeY(info->stageHeight());
            if (GuiScreen* owner = info->owner()) {
                owner->setVariableNumber("tooltipp_info._alpha", 100.0);
            }
            info->setVariableBool("_parent._visible", true);
        }
        if (m_video) {
            m_video->setTimePoint(entry.start + entry.duration);
        }
        return;
    }
}

} // namespace NGFxGUI
