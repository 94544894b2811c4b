#pragma once
#include "../VfsFixture.h"

#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/archive/FukFormat.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VfsTest {

// An archive laid out by hand, so that tests can damage any field of it.
struct RawArchive {
    Core::FukFormat::Header header;
    std::vector<Core::FukFormat::NodeRecord> nodes;
    std::vector<Core::FukFormat::EntryRecord> entries;
    std::string names;
    std::string data; // everything after the tables and their padding

    // "pack" holding a.txt ("hello") and sub/b.txt ("world!"): a.txt 0, b.txt 1, sub 2, pack 3.
    static RawArchive sample()
    {
        RawArchive a;
        a.names = std::string("a.txt\0b.txt\0sub\0pack\0", 21);
        a.nodes = {{2, -1, 3, 0}, {-1, -1, 2, 6}, {-1, 1, 3, 12}, {-1, 0, -1, 16}};
        // Tables end at 16 + 4 * 28 + 21 = 149, padded to 160.
        a.entries = {{5, 5, 160}, {6, 6, 176}, {}, {}};
        a.data = std::string("hello") + std::string(11, '\0') + "world!" + std::string(10, '\0');
        a.header.nodeCount = 4;
        a.header.nameBlockSize = 21;
        return a;
    }

    std::string bytes() const
    {
        std::vector<unsigned char> out(Core::FukFormat::kHeaderSize);
        Core::FukFormat::writeHeader(out.data(), header);
        for (const auto& node : nodes) {
            unsigned char record[Core::FukFormat::kNodeRecordSize];
            Core::FukFormat::writeNode(record, node);
            out.insert(out.end(), record, record + sizeof record);
        }
        for (const auto& entry : entries) {
            unsigned char record[Core::FukFormat::kEntryRecordSize];
            Core::FukFormat::writeEntry(record, entry);
            out.insert(out.end(), record, record + sizeof record);
        }
        std::string text(out.begin(), out.end());
        text += names;
        text.resize(Core::FukFormat::alignUp(text.size()), '\0');
        return text + data;
    }
};

// The whole content of a file node, or a marker saying why there is none.
inline std::string contentOf(const Core::FsNode* node)
{
    if (node == nullptr) {
        return "<no node>";
    }
    auto handle = node->open();
    if (!handle) {
        return "<no handle>";
    }
    const Core::RefPtr<Core::Buffer> all = handle->readAll();
    return all ? std::string(all->data(), all->size()) : "<none>";
}

// A file node of the memory provider over the bytes.
inline Core::FsNode::Link memoryFile(Core::FsMemoryProvider* provider, const char* name, const std::string& bytes)
{
    std::vector<char> array(bytes.begin(), bytes.end());
    auto buffer = Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::move(array)));
    return Core::FsMemoryProvider::createNode(buffer.get(), provider, name);
}

} // namespace VfsTest
