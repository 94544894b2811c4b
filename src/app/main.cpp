#include "app/Archiver.h"
#include "app/WebFrontend.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef MERCHANT_VERSION
#define MERCHANT_VERSION "0.0.0"
#endif

int main(int argc, char** argv)
{
    std::string commandLine;
    bool archiver = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("merchant %s\n", MERCHANT_VERSION);
            return 0;
        }
        archiver = archiver || std::strcmp(argv[i], "-archiver") == 0;
        commandLine += ' ';
        commandLine += argv[i];
    }
    if (archiver) {
        return App::runArchiver(commandLine);
    }
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (App::WebFrontend::requested(arguments)) {
        return App::WebFrontend::run(arguments);
    }
    std::printf("Merchant House %s\n", MERCHANT_VERSION);
    return 0;
}
