#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

namespace Core {
class Buffer;
} // namespace Core

namespace Components {

// The content of "/ini/assets.dat" while a loose "/assets" folder is mounted: the compiled form
// of every asset file directly in that folder, built anew each time the file is opened.
class AssetDbHandle : public Core::FsGeneratedHandleAsync {
public:
    // The compiled database, or none without the folder.
    static Core::RefPtr<Core::Buffer> build();

    Core::RefPtr<Core::Buffer> generate() override { return build(); }
};

} // namespace Components
