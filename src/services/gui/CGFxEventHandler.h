#pragma once
// The movies' user events: the cursor shape a movie asks for becomes the game's cursor through
// the player's cursor manager (arrow and hand the normal cursor, the I-beam the text cursor).

#include "platform/movie/Loader.h"

#include <cstdint>

namespace NGFxGUI {

class CGFxPlayer;

class CGFxEventHandler : public movie::UserEventHandler {
public:
    // The game's cursors.
    static constexpr std::int32_t kCursorNormal = 0;
    static constexpr std::int32_t kCursorText = 1;

    explicit CGFxEventHandler(CGFxPlayer* player) : m_player(player) {}
    void HandleEvent(movie::MovieView& movie, const movie::UserEvent& event) override;

private:
    CGFxPlayer* m_player;
};

} // namespace NGFxGUI
