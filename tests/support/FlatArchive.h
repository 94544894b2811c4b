/*
 * Assembles an archive in memory as header, node records, entry records, name block and then file
 * data, with the start of the data and each file padded to the format's alignment. Nodes and
 * entries run in parallel: file i has index i in both, and the root directory comes last at index
 * count. Offsets are computed before anything is written, so the size calculation and the writing
 * order must stay in step.
 */
#pragma once
// The bytes of a ".fuk" archive whose root directory holds the given files (at least one), in
// the given order, for tests that put archives on disk.
#include "core/Vfs/archive/FukFormat.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

inline std::string flatArchive(const std::vector<std::pair<std::string, std::string>>& files)
{
    using Core::FukFormat;
    const auto count = static_cast<std::uint32_t>(files.size());
    std::string names;
    std::vector<FukFormat::NodeRecord> nodes;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Files are chained as siblings, the last one ending the chain, and each names the root's
        // index as its parent. With two files, node 0 points on to node 1 and both have parent 2.
        const std::int32_t next = i + 1 < count ? static_cast<std::int32_t>(i + 1) : FukFormat::kNoNode;
        nodes.push_back({next, FukFormat::kNoNode, static_cast<std::int32_t>(count),
                         static_cast<std::uint32_t>(names.size())});
        // Names are found by byte offset and end in a zero: "a" and "bc" start at 0 and 2, and
        // "root" at 5.
        names += files[i].first;
        names += '\0';
    }
    // The root's first child is fixed at node 0, which is why at least one file is needed.
    nodes.push_back({FukFormat::kNoNode, 0, FukFormat::kNoNode, static_cast<std::uint32_t>(names.size())});
    names += "root";
    names += '\0';

    const std::uint64_t tables = FukFormat::kHeaderSize +
                                 (count + 1) * std::uint64_t{FukFormat::kNodeRecordSize + FukFormat::kEntryRecordSize} +
                                 names.size();
    // Entry offsets count from the start of the archive, so the first file begins at the aligned
    // end of the tables.
    std::uint64_t offset = FukFormat::alignUp(tables);
    std::vector<FukFormat::EntryRecord> entries;
    std::string data;
    for (const auto& file : files) {
        const auto size = static_cast<std::uint32_t>(file.second.size());
        // The size recorded, twice, is the unpadded one; padding only moves the next file's
        // offset.
        entries.push_back({size, size, static_cast<std::uint32_t>(offset)});
        std::string padded = file.second;
        padded.resize(FukFormat::alignUp(padded.size()), '\0');
        data += padded;
        offset += padded.size();
    }
    // The root has no data but still takes an empty entry, keeping both tables at count + 1
    // records.
    entries.push_back({});

    std::string bytes(FukFormat::kHeaderSize, '\0');
    FukFormat::Header header;
    header.nodeCount = count + 1;
    header.nameBlockSize = static_cast<std::uint32_t>(names.size());
    FukFormat::writeHeader(reinterpret_cast<unsigned char*>(bytes.data()), header);
    for (const auto& node : nodes) {
        unsigned char record[FukFormat::kNodeRecordSize];
        FukFormat::writeNode(record, node);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    for (const auto& entry : entries) {
        unsigned char record[FukFormat::kEntryRecordSize];
        FukFormat::writeEntry(record, entry);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    bytes += names;
    // Pads to the same boundary the first offset was computed from; without it every entry would
    // point too far into the data.
    bytes.resize(FukFormat::alignUp(bytes.size()), '\0');
    return bytes + data;
}

} // namespace TestSupport
