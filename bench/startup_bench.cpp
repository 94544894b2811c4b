// The program's start without a mode, from launch to exit, on the bundled data (working folder
// data/, as scripts/run starts it): the core comes up, the rule tables and the navigation map are
// built, everything goes down again. Beside the same program started only to print its version
// plus the core session coming up and going down in this process, which is that start without
// the rule tables and the map (counter "per_bare_start"), and beside the version start alone
// ("per_version").
#include "app/CommandLine.h"
#include "app/CoreSession.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using BenchReference::referenceSeconds;

const std::filesystem::path kData = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";

// The program built beside this benchmark, or another build of it named by
// MERCHANT_BENCH_PROGRAM (to compare two builds on the same machine).
const char* program()
{
    const char* other = std::getenv("MERCHANT_BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? other : MERCHANT_PROGRAM;
}

// Runs the program in data/ with its output dropped; false unless it exits with 0.
bool runProgram(const char* argument)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(kData.c_str()) != 0 || freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(126);
        }
        execl(program(), program(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgramStart(benchmark::State& state)
{
    if (!runProgram("--version") || !runProgram(nullptr)) {
        state.SkipWithError("the program did not run");
        return;
    }
    const double version = referenceSeconds([] { runProgram("--version"); });
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(kData);
    const App::CommandLine commandLine = App::CommandLine::parse({});
    const double session = referenceSeconds([&] { App::CoreSession up(commandLine); });
    std::filesystem::current_path(before);

    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runProgram(nullptr);
        spent += std::chrono::steady_clock::now() - start;
    }
    const double seconds = BenchReference::secondsPerIteration(state, spent);
    state.counters["per_bare_start"] = seconds / (version + session);
    state.counters["per_version"] = seconds / version;
}
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
