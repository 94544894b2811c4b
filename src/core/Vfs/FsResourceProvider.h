#pragma once
#include "core/Vfs/FsMemoryProvider.h"

namespace Core {

// The program's built-in resources as files of the root, read in place without copying.
class FsResourceProvider : public FsMemoryProvider {
public:
    // Resource names longer than this are cut.
    static constexpr std::size_t kMaxNameLength = 127;

    // Inserts every non-empty resource into the directory under its lower-case name, behind
    // any file of that name already there.
    void insertResources(FsNode* directory);

    const char* name() const override { return "FsResourceProvider"; }
};

} // namespace Core
