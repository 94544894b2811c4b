#pragma once
// The runtime's video read callback: nothing is done when a video's data is asked for or read.

#include "platform/movie/Loader.h"

namespace NGFxGUI {

class VideoReadCallback : public movie::VideoReadCallback {
public:
    void OnReadRequested() override {}
    void OnReadCompleted() override {}
};

} // namespace NGFxGUI
