#pragma once
// Stand-in for the client's GUI record until the GUI framework exists: the GUI start-up, the input
// handler and the movie player's frame, logged; it starts at once.

namespace Client {

class GuiHost {
public:
    bool start();
    void updateInput();
    // Moves the movies on by the seconds since the last advance.
    void advance(float seconds);
    // Hands the movie player's queued messages to their handlers.
    void dispatchMessages();
    void display();
    void shutdown();
};

} // namespace Client
