/*
 * Logs the creation and closing of movies, and hands back no movie for a path registered through
 * failLoading.
 */
#include "services/gui/Interim/CGFxPlayer.h"

#include "render/Interim/CallLog.h"

namespace NGFxGUI {

CGFxPlayer::CGFxPlayer() : m_queue(Core::makeRef<Core::MessageQueue>()) {}

Core::RefPtr<CGFxMovie> CGFxPlayer::createMovie(const char* path, std::int32_t layer, std::int32_t order, bool focus)
{
    Render::Interim::logCall("CGFxPlayer::createMovie(" + std::string(path) + ", " + std::to_string(layer) + ", " +
                             std::to_string(order) + ", " + std::to_string(focus ? 1 : 0) + ")");
    // The call is logged before this test, so a failed load still appears in the log as a
    // createMovie line.
    if (m_failing.contains(path)) {
        return nullptr;
    }
    return Core::makeRef<CGFxMovie>(path, layer, order, focus);
}

void CGFxPlayer::closeMovie(CGFxMovie* movie)
{
    if (movie != nullptr) {
        Render::Interim::logCall("CGFxPlayer::closeMovie(" + movie->path() + ")");
    }
}

} // namespace NGFxGUI
