// "slot.spin" over HTTP with 8 clients against a hello-world server of the same HTTP library in
// the same run: the ratio shows what the game server's own work costs per request. Each client
// keeps one connection and sends its requests one after another, as the game does.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "HttpFront.h"

namespace {

using namespace marq::server;
namespace fs = std::filesystem;

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 250;

// A game server on an ephemeral port with its database in a temporary folder.
struct GameFixture {
  GameFixture() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("marq_bench_server_" + std::to_string(rd()));
    ServerOptions options;
    options.dataDir = dir;
    options.log = false;
    game = std::make_unique<GameServer>(options);
    std::string error;
    if (!game->start(error)) throw std::runtime_error(error);
    front = std::make_unique<HttpFront>(*game, false);
    port = front->bind(0);
    thread = std::thread([this] { front->run(); });
    front->waitUntilRunning();
    for (int c = 0; c < kClients; ++c) tokens.push_back(login("bench" + std::to_string(c)));
  }
  ~GameFixture() {
    front->stop();
    thread.join();
    front.reset();
    game.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string login(const std::string& instId) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post(std::string(kBasePath) + "login.php",
                           "instId=" + instId +
                               "&platform=android&appVer=1.2.0&model=x&textureRender=1&res=2&"
                               "notId=&lastMsgId=&lastMsgRequestTS=&email=",
                           "application/x-www-form-urlencoded");
    Json::Value v;
    if (!res || !parseJson(res->body, v)) throw std::runtime_error("login failed");
    client.Post("/control/set", "{\"instId\":\"" + instId + "\",\"balance\":1000000000000}",
                "application/json");
    return v["response"]["token"].asString();
  }
  fs::path dir;
  std::unique_ptr<GameServer> game;
  std::unique_ptr<HttpFront> front;
  std::thread thread;
  int port = -1;
  std::vector<std::string> tokens;
};

// The library's own minimum: one handler that answers a short JSON envelope.
struct HelloFixture {
  HelloFixture() {
    http.Post("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"status\":\"1\",\"error\":\"\",\"response\":{}}", "application/json");
    });
    port = bindLoopbackServer(http, 0);  // the game server's transport settings
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HelloFixture() {
    http.stop();
    thread.join();
  }
  httplib::Server http;
  std::thread thread;
  int port = -1;
};

// The "msgRequestTS" of a reply, which the game sends back as its ticker cursor.
std::string tickerCursor(const std::string& reply) {
  const std::string key = "\"msgRequestTS\":\"";
  std::size_t at = reply.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return reply.substr(at, reply.find('"', at) - at);
}

// Requests per second of kClients threads, each sending kRequestsPerClient requests in turn; the
// body of a request is made from the client's number and its previous reply.
double requestsPerSecond(int port, const std::string& path,
                         const std::function<std::string(int, const std::string&)>& body,
                         std::atomic<int>& failures) {
  auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);  // as libcurl, the game's client, does
      std::string previous;
      for (int i = 0; i < kRequestsPerClient; ++i) {
        auto res = client.Post(path, body(c, previous), "application/x-www-form-urlencoded");
        if (!res || res->status != 200 || res->body.find("\"status\":\"1\"") == std::string::npos)
          ++failures;
        if (res) previous = res->body;
      }
    });
  }
  for (auto& t : clients) t.join();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return kClients * kRequestsPerClient / seconds;
}

void BM_SlotSpinAgainstHelloWorld(benchmark::State& state) {
  GameFixture game;
  HelloFixture hello;
  std::atomic<int> failures{0};
  int round = 0;
  double spins = 0, hellos = 0;
  for (auto _ : state) {
    ++round;
    // The ticker cursor of the previous reply, as the game sends it, so no spin is a resend.
    spins += requestsPerSecond(
        game.port, std::string(kBasePath) + "game1/slot.spin.php",
        [&](int c, const std::string& previous) {
          return "token=" + game.tokens[static_cast<std::size_t>(c)] +
                 "&b=1&l=20&lastMsgId=&lastMsgRequestTS=" + tickerCursor(previous);
        },
        failures);
    hellos += requestsPerSecond(
        hello.port, "/hello", [](int c, const std::string&) { return "n=" + std::to_string(c); },
        failures);
  }
  state.counters["spin_per_s"] = spins / round;
  state.counters["hello_per_s"] = hellos / round;
  state.counters["ratio"] = spins / hellos;
  state.counters["failures"] = failures.load();
}
BENCHMARK(BM_SlotSpinAgainstHelloWorld)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The game server's own work per spin without HTTP, as one client sees it: GameServer::handle
// hands each request to the server's request thread and waits for its stored reply.
void BM_SlotSpinInProcess(benchmark::State& state) {
  GameFixture game;
  HttpRequest request;
  request.path = "game1/slot.spin.php";
  std::string previous;
  for (auto _ : state) {
    request.body = "token=" + game.tokens[0] +
                   "&b=1&l=20&lastMsgId=&lastMsgRequestTS=" + tickerCursor(previous);
    HttpReply reply = game.game->handle(request);
    previous = std::move(reply.body);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotSpinInProcess)->Unit(benchmark::kMicrosecond);
