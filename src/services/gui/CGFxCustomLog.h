#pragma once
// The movie runtime's log: its messages are dropped.

#include "platform/movie/Loader.h"

namespace NGFxGUI {

class CGFxCustomLog : public movie::Log {
public:
    void LogMessageVarg(int, const char*, va_list) override {}
};

} // namespace NGFxGUI
