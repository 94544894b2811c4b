#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/ResourceBase.h"

namespace Core {

class Buffer;

// A resource of a file bytes manager: the file's bytes.
class FileBytesResource : public ResourceBase {
public:
    using ResourceBase::ResourceBase;

    // The file's bytes while loaded, else none; taken under the manager's lock, so that a
    // reload on the main thread does not change it underneath.
    RefPtr<Buffer> buffer() const;
};

} // namespace Core
