#pragma once
// Stand-in for the GUI player until the GUI exists: the movies it creates and closes, and its
// message queue, on which the client's GUI signals arrive once the queue is subscribed to the
// client's signal dispatcher. Nothing creates it yet; tests put one in place.

#include "services/gui/Interim/CGFxMovie.h"
#include "core/CountedSingleton.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <set>
#include <string>

namespace NGFxGUI {

class CGFxPlayer : public Core::ReferencedObject, public Core::CountedSingleton<CGFxPlayer> {
public:
    static constexpr const char* kSingletonName = "CGFxPlayer";

    CGFxPlayer();

    Core::MessageQueue& messageQueue() const { return *m_queue; }

    // Logs "CGFxPlayer::createMovie(<path>, <layer>, <order>, <focus>)"; none when the movie
    // cannot be loaded.
    Core::RefPtr<CGFxMovie> createMovie(const char* path, std::int32_t layer, std::int32_t order, bool focus);
    // Logs "CGFxPlayer::closeMovie(<path>)".
    void closeMovie(CGFxMovie* movie);
    // Test seam: movies of this path fail to load.
    void failLoading(std::string path) { m_failing.insert(std::move(path)); }

private:
    Core::RefPtr<Core::MessageQueue> m_queue;
    std::set<std::string> m_failing;
};

} // namespace NGFxGUI
