// sprout-server: the reference game server (docs/reference-server.md).
//   sprout-server [--settings FILE]
// Settings come from FILE and SPROUT_SERVER_* environment variables; SIGINT or SIGTERM stops it.
#include <signal.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "server/GameServer.h"

int main(int argc, char** argv) {
    std::string settingsFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << "usage: sprout-server [--settings FILE]\n"
                         "Settings: FILE (flat JSON) and SPROUT_SERVER_<KEY> variables; see "
                         "docs/reference-server.md.\n";
            return 0;
        } else {
            std::cerr << "sprout-server: unknown argument " << arg << " (try --help)\n";
            return 2;
        }
    }
    // Wait for the stop signals on this thread; every other thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        sprout::server::GameServer server(sprout::server::ServerSettings::Load(settingsFile));
        if (!server.Start())
            return 1;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        engine::log::Info("sprout-server: {} received, stopping", strsignal(signal));
        server.Stop();
    } catch (const std::exception& e) {
        engine::log::Error("sprout-server: {}", e.what());
        return 1;
    }
    return 0;
}
