#pragma once
#include "core/Vfs/archive/FukHelper.h"

namespace App {

// The archive builder as a start-up request: one builder step per frame until it has no more
// work.
class FukHelperHelper : public Core::FukHelper {
public:
    // One step unless finished; true once finished.
    bool init();
    bool finished() const { return m_finished; }

private:
    bool m_finished = false;
};

} // namespace App
