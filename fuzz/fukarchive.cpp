// Archives in the user's folder come from outside the game. The checked mount must decline a
// damaged archive without reading out of bounds or ending the process; every file of an
// archive it accepts must read back within the archive, and writing the accepted tree again
// must give an archive that mounts.
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsWriterHandle.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/archive/FukWriter.h"
#include "platform/kit/SingletonList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Core::FsNode;
using Core::FukProvider;
using Core::RefPtr;

// A write stream into memory.
class MemoryWriter final : public Core::FsWriterHandle {
public:
    bool isOk() const override { return true; }
    std::int32_t write(const void* buffer, std::int32_t count) override
    {
        const std::size_t end = m_position + static_cast<std::size_t>(count);
        if (end > bytes.size()) {
            bytes.resize(end);
        }
        std::memcpy(bytes.data() + m_position, buffer, static_cast<std::size_t>(count));
        m_position = end;
        return count;
    }
    void flush() override {}
    bool seekTellSupported() const override { return true; }
    Result seek(std::int32_t offset, int whence) override { return seek64(offset, whence); }
    std::int32_t tell() const override { return static_cast<std::int32_t>(m_position); }
    Result seek64(std::int64_t offset, int whence) override
    {
        if (whence != SeekStart || offset < 0) {
            return Failure;
        }
        m_position = static_cast<std::size_t>(offset);
        return Success;
    }
    std::int64_t tell64() const override { return static_cast<std::int64_t>(m_position); }

    std::vector<char> bytes;

private:
    std::size_t m_position = 0;
};

Core::FsMemoryProvider* g_memory = nullptr;

FsNode::Link archiveNode(std::vector<char> bytes)
{
    auto buffer = RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(bytes)));
    return Core::FsMemoryProvider::createNode(buffer.get(), g_memory, "input.fuk");
}

// Reads every file below the directory whole; each must lie inside the archive.
void readAll(const FsNode* directory, std::size_t archiveSize)
{
    for (const FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isDirectory()) {
            readAll(child, archiveSize);
            continue;
        }
        const RefPtr<Core::FsHandle> handle = child->open();
        if (!handle) {
            continue; // an entry whose stored size differs from its size
        }
        const RefPtr<Core::Buffer> content = handle->readAll();
        if (!content || content->size() > archiveSize || child->getAttribute("size") != content->size()) {
            __builtin_trap();
        }
    }
}

// Mounts the bytes into a directory of the tree (mode 1 when asked), reads them and, when
// `rewrite`, writes the accepted tree into a new archive that must mount again.
void mountAndRead(std::vector<char> bytes, FsNode* parent, int mode, bool rewrite)
{
    const std::size_t archiveSize = bytes.size();
    const FsNode::Link archive = archiveNode(std::move(bytes));
    const auto directory = FsNode::Link::adopt(new FsNode(nullptr, 0, true, "mnt"));
    if (parent != nullptr) {
        FsNode::insertInto(directory.get(), FsNode::kInsertInFront, parent);
    }
    auto provider = Core::makeRef<FukProvider>();
    if (FukProvider::mountChecked(archive.get(), provider.get(), directory.get(), mode) !=
        FukProvider::MountResult::Mounted) {
        if (provider->nodeCount() != 0) {
            __builtin_trap(); // a declined archive leaves nothing behind
        }
    } else {
        readAll(directory.get(), archiveSize);
        if (rewrite) {
            MemoryWriter out;
            const auto writer = Core::makeRef<Core::FukWriter>();
            if (writer->writeArchive(&out, directory.get(), {""})) {
                Core::FukWriter::Step step = Core::FukWriter::Step::More;
                while (step == Core::FukWriter::Step::More) {
                    step = writer->copyStep();
                }
                if (step == Core::FukWriter::Step::Finished) {
                    const FsNode::Link again = archiveNode(std::move(out.bytes));
                    auto second = Core::makeRef<FukProvider>();
                    const auto target = FsNode::Link::adopt(new FsNode(nullptr, 0, true, "again"));
                    if (FukProvider::mountChecked(again.get(), second.get(), target.get(), 0) !=
                        FukProvider::MountResult::Mounted) {
                        __builtin_trap(); // what the writer wrote, the reader must take
                    }
                    FsNode::removeProviderNodes(target.get(), second.get());
                }
            }
        }
        FsNode::removeProviderNodes(directory.get(), provider.get());
    }
    if (parent != nullptr) {
        FsNode::removeChild(parent, directory.get());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    auto* tree = new Core::FsRoot();
    Core::FsRoot::replaceInstance(tree);
    tree->removeReference();
    tree->createTree();
    g_memory = new Core::FsMemoryProvider();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    FsNode* root = Core::FsRoot::instance()->root();
    mountAndRead(bytes, root, FsNode::kInsertInFront, false); // in the tree: paths are checked too
    mountAndRead(bytes, nullptr, FsNode::kInsertBehind, true);
    return 0;
}
