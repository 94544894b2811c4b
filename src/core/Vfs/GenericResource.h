#pragma once
#include "core/Vfs/FileBytesResource.h"

namespace Core {

// A resource of the generic manager: a file's bytes.
class GenericResource : public FileBytesResource {
public:
    using FileBytesResource::FileBytesResource;
};

} // namespace Core
