/*
 * Writes a last message straight to standard error and ends the process without the usual cleanup.
 */
#include "platform/os/Fatal.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace os {

namespace {

void writeAll(std::string_view text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, p, left);
        if (written <= 0) {
            return;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

void showFatalMessage(std::string_view title, std::string_view text)
{
    // The message bypasses the stdio buffers, so they are emptied first to keep the output in
    // order.
    std::fflush(stdout);
    std::fflush(stderr);
    writeAll(title);
    writeAll("\n");
    writeAll(text);
    if (text.empty() || text.back() != '\n') {
        writeAll("\n");
    }
}

void exitProcess(int code)
{
    // _Exit need not flush open streams, so buffered output could be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace os
