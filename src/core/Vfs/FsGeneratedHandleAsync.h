#pragma once
#include "core/Vfs/FsGeneratedHandle.h"

namespace Core {

// A generated handle whose asynchronous read runs on the "worker" thread, so that its
// content is generated there.
class FsGeneratedHandleAsync : public FsGeneratedHandle {
public:
    ConnectionRef readAsync(const ReadMethod& method, const Message& request) override;
};

} // namespace Core
