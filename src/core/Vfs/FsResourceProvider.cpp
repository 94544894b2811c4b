/*
 * Turns the executable's resources into memory nodes of the given directory, one for each resource
 * that has data.
 */
#include "core/Vfs/FsResourceProvider.h"

#include "core/Vfs/Buffer.h"
#include "platform/os/ExecutableResources.h"

#include <string>

namespace Core {

void FsResourceProvider::insertResources(FsNode* directory)
{
    for (const os::ExecutableResource& resource : os::executableResources()) {
        if (resource.data == nullptr || resource.size == 0) {
            continue;
        }
        std::string name(resource.name);
        // Cut first, then lowered: two long names that agree in their first 127 characters, letter
        // case aside, end up with the same name.
        name.resize(std::min(name.size(), kMaxNameLength));
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        // The buffer is given the resource's own address and a size narrowed to 32 bits.
        const auto buffer = makeRef<Buffer>(resource.data, static_cast<std::uint32_t>(resource.size));
        const FsNode::Link node = createNode(buffer.get(), this, name.c_str());
        FsNode::insertInto(node.get(), FsNode::kInsertBehind, directory);
    }
}

} // namespace Core
