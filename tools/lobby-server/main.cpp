// merchant-lobby [--port N] [--bind ADDRESS] [--max-connections N] [--key-file PATH]: the lobby
// and punch-through service the players' games reach (port 61115 unless told). Serves until
// SIGINT or SIGTERM.
//
// The lobby connections are sealed with the service's long-term key pair, kept in the key file
// (merchant-lobby.key in the working folder unless told): its secret key, readable by its owner
// only. Without the file a new pair is made there at the first start. The public key is printed
// at every start; the games hold it as "PublicKey" in "/ini/lobby.ini".
#include "platform/net/lobby/LobbyKeyFile.h"
#include "platform/net/lobby/LobbyServer.h"
#include "platform/os/Clock.h"
#include "platform/os/StopSignal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool readNumber(const char* text, unsigned long maximum, unsigned long& out)
{
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value > maximum || text[0] == '-') {
        return false;
    }
    out = value;
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: merchant-lobby [--port N] [--bind ADDRESS] [--max-connections N] [--key-file PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    net::LobbyServer::Settings settings;
    std::string keyFile = "merchant-lobby.key";
    // Every option takes a value: the options go in pairs.
    for (int i = 1; i < argc; i += 2) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long number = 0;
        if (std::strcmp(option, "--port") == 0 && readNumber(value, 65535, number)) {
            settings.port = static_cast<std::uint16_t>(number);
        } else if (std::strcmp(option, "--bind") == 0 && value != nullptr) {
            settings.bindAddress = value;
        } else if (std::strcmp(option, "--max-connections") == 0 && readNumber(value, 4000, number) && number > 0) {
            settings.maxConnections = static_cast<unsigned int>(number);
        } else if (std::strcmp(option, "--key-file") == 0 && value != nullptr && value[0] != '\0') {
            keyFile = value;
        } else {
            return usage();
        }
    }

    const net::lobby2::KeyFileResult keys = net::lobby2::loadOrCreateKeyFile(keyFile);
    if (!keys.keys) {
        std::fprintf(stderr, "merchant-lobby: %s\n", keys.error.c_str());
        return 1;
    }
    settings.keys = keys.keys;
    if (keys.created) {
        std::printf("merchant-lobby: new key pair in %s\n", keyFile.c_str());
    }

    net::LobbyServer server;
    if (!server.start(settings)) {
        std::fprintf(stderr, "merchant-lobby: cannot listen on port %u\n", static_cast<unsigned>(settings.port));
        return 1;
    }
    os::StopSignal::watch();
    std::printf("merchant-lobby: serving on port %u\n", static_cast<unsigned>(server.port()));
    std::printf("merchant-lobby: public key %s\n", net::lobby2::toHex(server.publicKey()).c_str());
    std::fflush(stdout);
    while (!os::StopSignal::requested()) {
        server.update();
        os::sleepMs(5);
    }
    server.shutdown();
    os::StopSignal::unwatch();
    std::printf("merchant-lobby: stopped\n");
    return 0;
}
