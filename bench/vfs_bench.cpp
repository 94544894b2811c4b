// The file tree against the plain disk, measured side by side in each run:
// - reading every entry of a 200 MB archive of mixed files (4 of 25 MiB, 400 of 200 KiB,
//   5,000 of 4 KiB) through the tree, beside reading the archive file front to back in
//   128 KiB pieces, with the file in the page cache ("ratio": tree speed / reference speed);
// - mounting a folder of empty files, beside listing it ("ratio": mount time / listing time),
//   and how the mount time per file grows from 8,000 to 32,000 files ("growth", 1 = linear).
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsWriterWin32.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/archive/FukWriter.h"
#include "core/Messaging/MessageChannel.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/File.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Two groups of benchmarks share one process-wide core and file tree: one reads the entries of a
// generated archive through tree handles, the other mounts folders of empty files. The environment
// and the archive are function-local statics built on first use. The archive's constructor calls
// environment(), so the environment is finished first and destroyed after it. The loops take their
// own clock readings and pass them to SetIterationTime, which is why the registrations ask for
// manual time.
constexpr std::size_t kPiece = 128 * 1024;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What the file tree needs, brought up once for the program: the string database, the message
// central, the core's memory system, the per-frame tick and an empty tree.
class TreeEnvironment {
public:
    TreeEnvironment()
    {
        // No member keeps the string database or the message central; the destructor lets go of
        // them by clearing the instances.
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        Core::MessageCentral::replaceInstance(Core::makeRef<Core::MessageCentral>().get());
        kit::MemoryRouter::setCurrent(&m_core.initMemorySystem(Core::Core::kMemoryModeFreeList));
        m_internals = Core::makeRef<Core::CoreInternals>();
        Core::CoreInternals::replaceInstance(m_internals.get());
        m_root = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(m_root.get());
        m_root->createTree();
    }
    // Undoes the constructor in reverse. Members would otherwise be destroyed only after this
    // body, so the tree and the internals are reset by hand to be released before
    // quitMemorySystem(). m_core is declared first and therefore goes last.
    ~TreeEnvironment()
    {
        Core::FsRoot::replaceInstance(nullptr);
        m_root.reset();
        Core::CoreInternals::replaceInstance(nullptr);
        m_internals.reset();
        m_core.quitMemorySystem();
        Core::MessageCentral::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
    }
    TreeEnvironment(const TreeEnvironment&) = delete;
    TreeEnvironment& operator=(const TreeEnvironment&) = delete;

    Core::Core& core() { return m_core; }
    Core::FsNode* top() const { return m_root->root(); }

    // A new directory of the name in the root.
    Core::FsNode* directory(const char* name) const
    {
        // The local link is gone on return, so the caller gets a pointer without ownership, good
        // only while the tree holds the directory. No existing directory of the same name is
        // looked up first.
        const auto node = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name));
        Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, top());
        return node.get();
    }

private:
    Core::Core m_core;
    Core::RefPtr<Core::CoreInternals> m_internals;
    Core::RefPtr<Core::FsRoot> m_root;
};

TreeEnvironment& environment()
{
    static TreeEnvironment instance;
    return instance;
}

// A folder of its own below the system's temporary folder, removed with what is in it.
class TempFolder {
public:
    // The random number in the name keeps a run away from folders that another run is using or has
    // left behind.
    explicit TempFolder(const char* name)
        : m_path(fs::temp_directory_path() / (std::string("merchant-bench-") + name + "-" +
                                              std::to_string(std::random_device()())))
    {
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // With an error code remove_all reports a failure instead of throwing out of the
        // destructor; whatever cannot be removed stays on the disk.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The archive of mixed files, written once by the archive writer from files in memory, mounted
// from the disk into "/data".
class MixedArchive {
public:
    // The size counts 32-bit words, not bytes: 26,214,400 words are 100 MiB, four times the
    // largest entry, which leaves room to cut entries at different offsets.
    MixedArchive() : m_folder("archive"), m_bytes(25u << 20)
    {
        std::mt19937 random(7);
        for (std::uint32_t& word : m_bytes) {
            word = random();
        }
        TreeEnvironment& env = environment();
        auto memory = Core::makeRef<Core::FsMemoryProvider>();
        const auto source = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, "data"));
        std::size_t at = 0;
        auto add = [&](Core::FsNode* directory, const std::string& name, std::uint32_t size) {
            // Each entry starts 4099 bytes after the previous one, and the modulus keeps offset
            // plus size inside the pool. For a 25 MiB entry it is 78,643,200; the movies start at
            // 4099, 8198, 12,297 and 16,396. The 5,404 entries advance 22,150,996 bytes in all, so
            // contents overlap but no two entries start at the same place. Larger counts or sizes
            // must keep the size below the pool's.
            at = (at + 4099) % (m_bytes.size() * sizeof(std::uint32_t) - size);
            auto buffer = Core::makeRef<Core::Buffer>(reinterpret_cast<const char*>(m_bytes.data()) + at, size);
            const auto node = Core::FsMemoryProvider::createNode(buffer.get(), memory.get(), name.c_str());
            Core::FsNode::insertInto(node.get(), 0, directory);
        };
        // The pointer returned stays usable because the source tree holds the folder until the
        // constructor ends.
        auto folder = [&](const std::string& name) {
            const auto node = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name.c_str()));
            Core::FsNode::insertInto(node.get(), 0, source.get());
            return node.get();
        };
        Core::FsNode* big = folder("video");
        for (int i = 0; i < 4; ++i) {
            add(big, "movie" + std::to_string(i) + ".bik", 25u << 20);
        }
        Core::FsNode* textures = folder("textures");
        for (int i = 0; i < 400; ++i) {
            add(textures, "tex" + std::to_string(i) + ".dds", 200u << 10);
        }
        for (int f = 0; f < 10; ++f) {
            Core::FsNode* small = folder("ini" + std::to_string(f));
            for (int i = 0; i < 500; ++i) {
                add(small, "entry" + std::to_string(i) + ".ini", 4u << 10);
            }
        }

        // The block releases the stream and the writer before the file's size is taken and the
        // file is mounted.
        m_path = (m_folder.path() / "mixed.fuk").string();
        {
            auto stream = Core::makeRef<Core::FsWriterWin32>(m_path);
            auto writer = Core::makeRef<Core::FukWriter>();
            writer->writeArchive(stream.get(), source.get(), {".bik", ".dds", ".ini"});
            // writeArchive() does not finish the job: the copying goes on in steps, and the loop
            // runs until a step returns something other than More.
            while (writer->copyStep() == Core::FukWriter::Step::More) {
            }
        }
        m_size = fs::file_size(m_path);

        m_disk = Core::makeRef<Core::FsProviderWin32>(env.core());
        // The disk folder has to be mounted first, because the archive is mounted from its own
        // node below "bench". Its entries then appear under "mixed".
        m_disk->mount(m_folder.path().c_str(), env.directory("bench"));
        m_archive = Core::makeRef<Core::FukProvider>();
        Core::FsNode* mounted = env.directory("mixed");
        Core::FukProvider::mount(env.top()->findChild("bench")->findChild("mixed.fuk"), m_archive.get(), mounted, 0);
        collect(mounted);
    }

    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }
    const std::vector<Core::FsNode*>& files() const { return m_files; }

private:
    // Walks depth first and gathers files only, in the tree's sibling order. The pointers hold no
    // reference, so they rely on the mounted nodes staying in the tree.
    void collect(Core::FsNode* directory)
    {
        for (Core::FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (child->isDirectory()) {
                collect(child);
            } else {
                m_files.push_back(child);
            }
        }
    }

    // Declared before the providers, so the folder is removed only after this object has released
    // its references to them.
    TempFolder m_folder;
    std::vector<std::uint32_t> m_bytes;
    std::string m_path;
    std::uint64_t m_size = 0;
    Core::RefPtr<Core::FsProviderWin32> m_disk;
    Core::RefPtr<Core::FukProvider> m_archive;
    std::vector<Core::FsNode*> m_files;
};

MixedArchive& mixedArchive()
{
    static MixedArchive instance;
    return instance;
}

// The archive file front to back in 128 KiB pieces; the bytes read.
std::uint64_t readArchiveFile(const std::string& path, std::vector<char>& piece)
{
    // Reads by absolute offset, with the running total as the next position. A result of zero or
    // less ends the loop, so an error looks like the end of the file and shows only as a smaller
    // total.
    const os::File file = os::File::openRead(path);
    std::uint64_t done = 0;
    for (;;) {
        const std::int64_t n = file.readAt(piece.data(), piece.size(), done);
        if (n <= 0) {
            return done;
        }
        done += static_cast<std::uint64_t>(n);
    }
}

// Each handle keeps its own position, so repeated reads move through the entry. With full reads a
// 200 KiB entry takes one of 128 KiB, one of 72 KiB and a last one that returns nothing. Opening
// the handles is part of the measured work.
std::uint64_t readEntriesInPieces(const std::vector<Core::FsNode*>& files, std::vector<char>& piece)
{
    std::uint64_t done = 0;
    for (const Core::FsNode* file : files) {
        const Core::RefPtr<Core::FsHandle> handle = file->open();
        for (;;) {
            const std::int32_t n = handle->read(piece.data(), static_cast<std::int32_t>(piece.size()));
            if (n <= 0) {
                break;
            }
            done += static_cast<std::uint64_t>(n);
        }
    }
    return done;
}

// The unused second parameter keeps the signature equal to readEntriesInPieces, so that
// archiveRead can take either as an EntryReader. An entry without a buffer adds nothing to the
// total.
std::uint64_t readEntriesWhole(const std::vector<Core::FsNode*>& files, std::vector<char>&)
{
    std::uint64_t done = 0;
    for (const Core::FsNode* file : files) {
        const Core::RefPtr<Core::Buffer> all = file->open()->readAll();
        done += all ? all->size() : 0;
    }
    return done;
}

using EntryReader = std::uint64_t (*)(const std::vector<Core::FsNode*>&, std::vector<char>&);

// Reference and tree take turns within each iteration, so a change in the machine's load tends to
// touch both sums. Only the tree's time is reported as iteration time; the reference shows up in
// the counters alone.
void archiveRead(benchmark::State& state, EntryReader readEntries)
{
    MixedArchive& archive = mixedArchive();
    std::vector<char> piece(kPiece);
    readArchiveFile(archive.path(), piece); // warm
    double referenceSeconds = 0;
    double treeSeconds = 0;
    std::uint64_t referenceBytes = 0;
    std::uint64_t treeBytes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        referenceBytes += readArchiveFile(archive.path(), piece);
        const double reference = secondsSince(start);
        const Clock::time_point middle = Clock::now();
        treeBytes += readEntries(archive.files(), piece);
        const double tree = secondsSince(middle);
        referenceSeconds += reference;
        treeSeconds += tree;
        state.SetIterationTime(tree);
    }
    // Speeds are compared rather than times because the two sides need not read the same number of
    // bytes: the archive file is more than its entries' contents. Units are decimal megabytes, so
    // 200,000,000 bytes in 0.1 s give 2,000.
    const double referenceSpeed = static_cast<double>(referenceBytes) / referenceSeconds / 1e6;
    const double treeSpeed = static_cast<double>(treeBytes) / treeSeconds / 1e6;
    state.counters["entries"] = static_cast<double>(archive.files().size());
    state.counters["archive_MB"] = static_cast<double>(archive.size()) / 1e6;
    state.counters["reference_MBps"] = referenceSpeed;
    state.counters["tree_MBps"] = treeSpeed;
    state.counters["ratio"] = treeSpeed / referenceSpeed;
}

void BM_ArchiveEntriesIn128KiBPieces(benchmark::State& state) { archiveRead(state, &readEntriesInPieces); }
BENCHMARK(BM_ArchiveEntriesIn128KiBPieces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArchiveEntriesReadWhole(benchmark::State& state) { archiveRead(state, &readEntriesWhole); }
BENCHMARK(BM_ArchiveEntriesReadWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A folder of empty files, made once per count.
const fs::path& emptyFiles(int count)
{
    // Keeps the folders until the program ends, so benchmarks asking for the same count share one.
    // Entries of a std::map do not move when others are added, and the path lives in the
    // TempFolder, so a caller may hold two returned paths at once.
    static std::map<int, std::unique_ptr<TempFolder>> folders;
    std::unique_ptr<TempFolder>& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<TempFolder>(("files" + std::to_string(count)).c_str());
        for (int i = 0; i < count; ++i) {
            // The temporary stream creates the file and closes it at the end of the statement,
            // leaving it empty.
            std::ofstream(folder->path() / ("file" + std::to_string(i) + ".sav"));
        }
    }
    return folder->path();
}

double listSeconds(const fs::path& folder)
{
    const Clock::time_point start = Clock::now();
    std::size_t names = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Looking at each name makes the listing build it, and the count gives the loop a result
        // that must be kept.
        names += entry.path().filename().native().size() != 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(names);
    return secondsSince(start);
}

// Mounts the folder into a directory of the root (the watch included) and takes it out again;
// the seconds the mount took.
double mountSeconds(const fs::path& folder)
{
    TreeEnvironment& env = environment();
    Core::FsNode* directory = env.directory("mounted");
    // A reference of its own keeps the directory alive until the function returns, whatever
    // removeProviderNodes() takes out of the tree.
    const Core::FsNode::Link hold(directory);
    auto provider = Core::makeRef<Core::FsProviderWin32>(env.core());
    const Clock::time_point start = Clock::now();
    provider->mount(folder.c_str(), directory);
    // The clock is read before the removal, so only the mount is counted. The removal then takes
    // this provider's nodes out, so that they do not pile up over the iterations.
    const double seconds = secondsSince(start);
    Core::FsNode::removeProviderNodes(env.top(), provider.get());
    return seconds;
}

void BM_FolderMount(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const fs::path& folder = emptyFiles(count);
    listSeconds(folder); // warm
    double list = 0;
    double mount = 0;
    for (auto _ : state) {
        const double reference = listSeconds(folder);
        const double tree = mountSeconds(folder);
        list += reference;
        mount += tree;
        state.SetIterationTime(tree);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["listing_ms"] = list / iterations * 1e3;
    state.counters["mount_ms"] = mount / iterations * 1e3;
    // Total seconds over iterations, then over files: 0.8 s in five iterations at 8,000 files is
    // 160 ms per mount, or 20 µs per file.
    state.counters["mount_us_per_file"] = mount / iterations / count * 1e6;
    state.counters["ratio"] = mount / list;
}
BENCHMARK(BM_FolderMount)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The mount time per file at 32,000 files over the time per file at 8,000, measured in turns.
void BM_FolderMountGrowth(benchmark::State& state)
{
    const fs::path& small = emptyFiles(8000);
    const fs::path& large = emptyFiles(32000);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state) {
        const double a = mountSeconds(small);
        const double b = mountSeconds(large);
        smallSeconds += a;
        largeSeconds += b;
        state.SetIterationTime(a + b);
    }
    // Both sums cover the same number of iterations, so that number cancels out. If 8,000 files
    // take 0.16 s (20 µs each) and 32,000 take 0.8 s (25 µs each), the growth is 1.25.
    state.counters["growth"] = (largeSeconds / 32000) / (smallSeconds / 8000);
}
BENCHMARK(BM_FolderMountGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
