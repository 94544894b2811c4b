#pragma once
// The core services started over a working folder of the test's own, filled with the given files
// before the start (so the file tree holds them at once); everything goes down again, the
// previous working folder comes back and the folder is removed at the end.
#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/CoreSingletons.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

using FolderFiles = std::vector<std::pair<std::string, std::string>>;

class StartedCore {
public:
    // `registerSingletons` registers the singletons the test's libraries need.
    explicit StartedCore(const FolderFiles& files, void (*registerSingletons)() = &Core::registerCoreSingletons)
    {
        static std::atomic<int> counter{0};
        m_folder = std::filesystem::temp_directory_path() /
                   ("merchant-core-" + std::to_string(std::random_device()()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (const auto& [path, bytes] : files) {
            write(path, bytes);
        }
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        registerSingletons();
        m_started = m_core.startup(Core::Core::kMemoryModeFreeList, false);
    }
    ~StartedCore()
    {
        m_core.shutdown();
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    StartedCore(const StartedCore&) = delete;
    StartedCore& operator=(const StartedCore&) = delete;

    bool started() const { return m_started; }
    Core::Core& core() { return m_core; }
    const std::filesystem::path& folder() const { return m_folder; }

    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path file = m_folder / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_folder / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // One frame: the per-frame tick, then the main thread's messages.
    static void frame()
    {
        if (const Core::CoreInternals* internals = Core::CoreInternals::instance()) {
            internals->tick();
        }
        if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
            queue->dispatchAll();
        }
    }

private:
    Core::Core m_core;
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
    bool m_started = false;
};

} // namespace TestSupport
