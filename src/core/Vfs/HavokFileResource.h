#pragma once
#include "core/Vfs/FileBytesResource.h"

namespace Core {

// A resource of the kit's data file manager: the file's bytes.
class HavokFileResource : public FileBytesResource {
public:
    using FileBytesResource::FileBytesResource;
};

} // namespace Core
