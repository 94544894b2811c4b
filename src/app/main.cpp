#include "app/Archiver.h"
#include "app/CommandLine.h"
#include "app/CoreSession.h"
#include "app/WebFrontend.h"
#include "l10n/L10n.h"

#include <cstdio>
#include <string_view>
#include <vector>

#ifndef MERCHANT_VERSION
#define MERCHANT_VERSION "0.0.0"
#endif

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const App::CommandLine commandLine = App::CommandLine::parse(arguments);
    if (commandLine.version) {
        std::printf("merchant %s\n", MERCHANT_VERSION);
        return 0;
    }
    if (commandLine.buildArchives) {
        return App::runArchiver(commandLine);
    }
    if (commandLine.httpActive) {
        return App::WebFrontend::run(commandLine);
    }

    // Without a mode: the core comes up over the working folder, with the user's folder and the
    // main string table, and goes down again.
    App::CoreSession session(commandLine);
    if (!session.started()) {
        std::fprintf(stderr, "merchant: the core services could not start\n");
        return 1;
    }
    std::printf("Merchant House %s\n", MERCHANT_VERSION);
    std::printf("ID_TEST: %s\n", Core::fromTextId("ID_TEST").toUtf8Buffer().c_str());
    std::printf("user folder: %s\n", session.userFolderMounted() ? "mounted at /user" : "not available");
    return 0;
}
