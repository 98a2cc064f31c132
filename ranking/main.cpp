// potamop-ranking: the score-ranking page the game-over screen invites the
// player to. It confirms a typed score by its check number and proves a
// score by re-running its game record with the game's own code.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string_view>
#include <thread>

#include "ranking/board/store.h"
#include "ranking/options.h"
#include "ranking/routes/server.h"
#include "ranking/storage/open_store.h"
#include "ranking/submissions/prover.h"
#include "ranking/tools/commands.h"

using namespace potamop::ranking;

int main(int argc, char** argv) {
  // The operator's commands, each with its own options (ranking/tools/).
  if (argc > 1 && std::string_view(argv[1]) == "copy") return RunCopy({argv + 2, argv + argc});
  if (argc > 1 && std::string_view(argv[1]) == "check") return RunCheck({argv + 2, argv + argc});
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "potamop-ranking: %s\n", options.error().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // SIGINT and SIGTERM are taken by one thread of ours; every other thread
  // (the request threads included) inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<Store> store;
  try {
    store = OpenStore(options->db);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "potamop-ranking: %s\n", e.what());
    return 2;
  }

  ServerConfig config;
  config.base = options->base;
  config.origin = options->origin;
  RankingServer server(*store, GameProver(), config);
  if (const auto listening = server.Listen(options->host, options->port); !listening) {
    std::fprintf(stderr, "potamop-ranking: %s\n", listening.error().c_str());
    return 2;
  }
  const bool v6 = options->host.find(':') != std::string::npos;
  std::printf("potamop-ranking: listening on http://%s%s%s:%d%s/\n", v6 ? "[" : "", options->host.c_str(),
              v6 ? "]" : "", server.port(), options->base.c_str());
  std::fflush(stdout);

  // The server runs until a stop signal; then it answers what it is making
  // (within a grace) and drops slow and idle clients.
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
  });
  server.Run();
  stopper.join();
  return 0;
}
