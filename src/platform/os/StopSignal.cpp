/*
 * Turns SIGINT and SIGTERM into one flag for ordinary code to poll. The handler does nothing but
 * store to a sig_atomic_t, which a signal handler may do at any moment. The actions saved on
 * installing are what unwatch puts back.
 */
#include "platform/os/StopSignal.h"

#include <atomic>
#include <csignal>
#include <signal.h>

namespace os {

namespace {

volatile std::sig_atomic_t g_requested = 0;
std::atomic<bool> g_watching{false};
struct sigaction g_previousInterrupt{};
struct sigaction g_previousTerminate{};

extern "C" void onStopSignal(int) { g_requested = 1; }

} // namespace

bool StopSignal::watch()
{
    // A second installation would save our own handler as the previous one, and unwatch could no
    // longer restore the original.
    if (g_watching.exchange(true)) {
        return true;
    }
    struct sigaction action{};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    // System calls that support it resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    const bool interrupt = ::sigaction(SIGINT, &action, &g_previousInterrupt) == 0;
    const bool terminate = ::sigaction(SIGTERM, &action, &g_previousTerminate) == 0;
    return interrupt && terminate;
}

void StopSignal::unwatch()
{
    if (!g_watching.exchange(false)) {
        return;
    }
    ::sigaction(SIGINT, &g_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
}

bool StopSignal::requested() { return g_requested != 0; }

void StopSignal::reset() { g_requested = 0; }

void StopSignal::request() { g_requested = 1; }

} // namespace os
