#include "app/Archiver.h"

#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/archive/FukHelper.h"
#include "core/Vfs/archive/FukWriter.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"

#include <cstdio>
#include <string>
#include <vector>

namespace App {

namespace {

Core::ReportSink g_previousSink = nullptr;

// Shows the builder's and the writer's reports (what is written, what failed) on the
// standard output; everything else goes where it went before.
void archiverSink(std::uint32_t code, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport &&
        (code == Core::FukHelper::kReportCode || code == Core::FukWriter::kReportCode)) {
        std::string_view line(text, static_cast<std::size_t>(length));
        // "file(line) : Report from 'function' : message": the message is what matters here.
        if (const std::size_t at = line.find("' : "); at != std::string_view::npos) {
            line.remove_prefix(at + 4);
        }
        std::printf("archiver: %.*s", static_cast<int>(line.size()), line.data());
        if (!line.ends_with('\n')) {
            std::printf("\n");
        }
        std::fflush(stdout);
        return;
    }
    if (g_previousSink != nullptr) {
        g_previousSink(code, level, text, length);
    }
}

// The builder over a running tree; what went wrong.
std::vector<std::string> buildArchives(Core::CoreInternals& internals, Core::MessageQueue& systemQueue)
{
    const auto builder = Core::makeRef<Core::FukHelper>();
    // One frame: the per-frame tick (the disk watch among others), one builder step, then the
    // main thread's messages.
    bool working = true;
    while (working) {
        internals.tick();
        working = builder->step();
        systemQueue.dispatchAll();
    }
    return builder->errors();
}

} // namespace

int runArchiver(std::string_view commandLine)
{
    g_previousSink = Core::replaceReportSink(&archiverSink);

    auto* strings = new Core::StringDatabase();
    Core::StringDatabase::singletonRecord().instance = strings;
    auto* central = new Core::MessageCentral();
    Core::MessageCentral::installInstance(central);

    std::vector<std::string> errors;
    {
        Core::Core core;
        kit::MemoryRouter::setCurrent(&core.initMemorySystem(Core::Core::memoryModeForCommandLine(commandLine)));

        auto internals = Core::makeRef<Core::CoreInternals>();
        Core::CoreInternals::replaceInstance(internals.get());
        auto systemQueue = Core::makeRef<Core::MessageQueue>(Core::MessageChannel::kSystem);
        Core::ThreadSystemQueue::set(systemQueue.get());
        auto scheduler = Core::makeRef<Core::TaskScheduler>(core);
        Core::TaskScheduler::replaceInstance(scheduler.get());
        auto tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        tree->initialize(core);

        errors = buildArchives(*internals, *systemQueue);

        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        Core::TaskScheduler::replaceInstance(nullptr);
        scheduler.reset();
        Core::ThreadSystemQueue::release();
        systemQueue.reset();
        Core::CoreInternals::replaceInstance(nullptr);
        internals.reset();
        core.quitMemorySystem();
    }

    Core::MessageCentral::installInstance(nullptr);
    central->removeReference();
    Core::StringDatabase::singletonRecord().instance = nullptr;
    strings->removeReference();
    Core::replaceReportSink(g_previousSink);

    if (!errors.empty()) {
        std::fprintf(stderr, "merchant -archiver: %zu archive(s) not brought up to date:\n", errors.size());
        for (const std::string& error : errors) {
            std::fprintf(stderr, "  %s\n", error.c_str());
        }
        return 1;
    }
    std::printf("archiver: done\n");
    return 0;
}

} // namespace App
