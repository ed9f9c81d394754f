// A 200 MB installer download from 127.0.0.1 through download_installer (HTTP client, partial
// file, SHA-256 verification, rename), against `curl -o` of the same file from the same server.
// Usage: bench-installer_download [SIZE_MB]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "installer/downloader/download_installer.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"

namespace fs = std::filesystem;
using namespace mireval;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void write_payload(const fs::path& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 random(42);
  std::string block(1 << 20, '\0');
  for (std::size_t done = 0; done < bytes; done += block.size()) {
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
      const std::uint64_t value = random();
      std::copy_n(reinterpret_cast<const char*>(&value), 8, block.data() + i);
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - done)));
  }
}

platform::ProcessRequest process(std::string program, std::vector<std::string> args, const platform::Environment& env) {
  platform::ProcessRequest request;
  request.program = std::move(program);
  request.args = std::move(args);
  request.env = env;
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
  const std::size_t bytes = megabytes << 20;
  const fs::path dir = platform::temp_dir() / fmt::format("mireval-bench-{}", std::random_device{}());
  fs::create_directories(dir / "www");
  const std::string file_name = "Git-bench-64-bit.exe";
  write_payload(dir / "www" / file_name, bytes);
  const std::string pin = platform::sha256_file_hex(dir / "www" / file_name).value();

  platform::Environment env = platform::env_store::snapshot();
  env.set("no_proxy", "127.0.0.1,localhost");
  platform::env_store::set("no_proxy", "127.0.0.1,localhost");
  const fs::path script = fs::path(__FILE__).parent_path() / "file_server.py";
  const fs::path port_file = dir / "port";
  const auto server = process("python3", {script.string(), (dir / "www").string(), port_file.string()}, env);
  if (auto started = platform::start_detached(server); !started) {
    fmt::print(stderr, "cannot start the file server: {}\n", started.error().text());
    return 1;
  }
  for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream port_in(port_file);
  std::string port;
  port_in >> port;
  const std::string base = "http://127.0.0.1:" + port;
  const std::string url = base + "/" + file_name;

  installer::InstallerSources sources{url, url, file_name, {pin, ""}};
  // The pin check reads the whole file once more; it is timed on its own after each round, so the
  // transfer can be compared with curl's as well as the whole download.
  double best_ours = 1e9, best_curl = 1e9, best_transfer = 1e9, verify_seconds = 0;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(dir / "cache");
    auto start = Clock::now();
    auto ours = installer::download_installer(sources, dir / "cache");
    const double total = seconds_since(start);
    if (!ours) {
      fmt::print(stderr, "download_installer failed: {}\n", ours.error());
      return 1;
    }
    start = Clock::now();
    (void)platform::sha256_file_hex(*ours);
    const double verify = seconds_since(start);
    if (total < best_ours) {
      best_ours = total;
      verify_seconds = verify;
    }
    best_transfer = std::min(best_transfer, total - verify);

    fs::remove(dir / "curl.out");
    start = Clock::now();
    auto curl = platform::run_process(process("curl", {"-s", "-o", (dir / "curl.out").string(), url}, env));
    best_curl = std::min(best_curl, seconds_since(start));
    if (!curl || curl->exit_code != 0 || fs::file_size(dir / "curl.out") != bytes) {
      fmt::print(stderr, "curl -o failed\n");
      return 1;
    }
  }
  (void)platform::run_process(process("curl", {"-s", "-o", "/dev/null", base + "/quit"}, env));
  fs::remove_all(dir);

  const double mb = static_cast<double>(bytes) / (1 << 20);
  fmt::print("{} MB from 127.0.0.1, best of {}\n", megabytes, kRounds);
  fmt::print("curl -o:            {:7.3f} s  {:8.1f} MB/s\n", best_curl, mb / best_curl);
  fmt::print("download_installer: {:7.3f} s  {:8.1f} MB/s  (of which SHA-256 check about {:.3f} s)\n", best_ours,
             mb / best_ours, verify_seconds);
  fmt::print("throughput ratio download_installer / curl -o: {:.2f}\n", best_curl / best_ours);
  fmt::print("transfer alone (without the check) / curl -o: {:.2f}\n", best_curl / best_transfer);
  return 0;
}
