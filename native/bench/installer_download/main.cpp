// The whole install path of an installer (download_installer from 127.0.0.1: HTTP client,
// partial file, SHA-256 in the sink, rename; then the check right before the installer would be
// started) against `curl -o` of the same file from the same server. The two run in pairs, one
// after the other, and each pair gives the ratio curl time / our time (1.0: as fast as curl).
// Usage: bench-installer_download [SIZE_MB] [PAIRS]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "commands/env/vendor_installers.hpp"
#include "installer/downloader/download_installer.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"

namespace fs = std::filesystem;
using namespace mireval;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Fills the file with pseudo-random bytes in 1 MiB blocks, so a large payload needs only one block
// of memory. The fixed seed gives the same bytes on every run with the same size.
void write_payload(const fs::path& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 random(42);
  std::string block(1 << 20, '\0');
  for (std::size_t done = 0; done < bytes; done += block.size()) {
    // Each draw fills 8 bytes; the block size is a multiple of 8, so no byte keeps its initial
    // zero.
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
      const std::uint64_t value = random();
      std::copy_n(reinterpret_cast<const char*>(&value), 8, block.data() + i);
    }
    // The last write is cut to what remains, so the file is exactly `bytes` long, which the size
    // check after curl relies on.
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
  const int pairs = argc > 2 ? std::stoi(argv[2]) : 7;
  // The shift multiplies by 2^20: the default 200 gives 209,715,200 bytes.
  const std::size_t bytes = megabytes << 20;
  const fs::path dir = platform::temp_dir() / fmt::format("mireval-bench-{}", std::random_device{}());
  fs::create_directories(dir / "www");
  const std::string file_name = "Git-bench-64-bit.exe";
  write_payload(dir / "www" / file_name, bytes);
  // The digest is taken from the very file that is served, so the install path has a matching pin
  // to check; value() throws if hashing fails.
  const std::string pin = platform::sha256_file_hex(dir / "www" / file_name).value();

  platform::Environment env = platform::env_store::snapshot();
  env.set("no_proxy", "127.0.0.1,localhost");
  // The proxy exemption is set twice because env, handed to the child processes, was filled before
  // this change to the process's own store.
  platform::env_store::set("no_proxy", "127.0.0.1,localhost");
  const fs::path script = fs::path(MIREVAL_BENCH_DIR) / "file_server.py";
  const fs::path port_file = dir / "port";
  const auto server = process("python3", {script.string(), (dir / "www").string(), port_file.string()}, env);
  if (auto started = platform::start_detached(server); !started) {
    fmt::print(stderr, "cannot start the file server: {}\n", started.error().text());
    return 1;
  }
  // The port file signals that the server is up. The wait is bounded: 200 polls of 25 ms, about 5
  // s.
  for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream port_in(port_file);
  std::string port;
  port_in >> port;
  const std::string base = "http://127.0.0.1:" + port;
  const std::string url = base + "/" + file_name;

  installer::InstallerSources sources{url, url, file_name, {pin, ""}};
  std::vector<double> ratios, ours_times, curl_times;
  for (int pair = 0; pair < pairs; ++pair) {
    // Emptied before the clock starts, so that each pair downloads again and cannot reuse the
    // previous pair's file.
    fs::remove_all(dir / "cache");
    auto start = Clock::now();
    auto ours = env::ready_installer(sources, dir / "cache", true);
    const double ours_time = seconds_since(start);
    if (!ours) {
      fmt::print(stderr, "the install path failed: {}\n", ours.error());
      return 1;
    }

    // Without this, a file left by the previous pair could pass the size check below.
    fs::remove(dir / "curl.out");
    start = Clock::now();
    auto curl = platform::run_process(process("curl", {"-s", "-o", (dir / "curl.out").string(), url}, env));
    const double curl_time = seconds_since(start);
    // Without -f, curl exits with 0 even on an HTTP error answer, so the size is compared too. It
    // is read only once curl has succeeded, since file_size throws on a missing file.
    if (!curl || curl->exit_code != 0 || fs::file_size(dir / "curl.out") != bytes) {
      fmt::print(stderr, "curl -o failed\n");
      return 1;
    }
    ours_times.push_back(ours_time);
    curl_times.push_back(curl_time);
    // Above 1 means the install path was faster: 0.50 s for curl against 0.40 s gives 1.25.
    ratios.push_back(curl_time / ours_time);
  }
  (void)platform::run_process(process("curl", {"-s", "-o", "/dev/null", base + "/quit"}, env));
  // Comes after the /quit request, because the server's www folder lies inside this directory.
  fs::remove_all(dir);

  using bench::median_of;
  const auto ratio = bench::summary_of(ratios);
  // Counted in units of 2^20 bytes, so the speeds below are MiB per second.
  const double mb = static_cast<double>(bytes) / (1 << 20);
  fmt::print("{} MB from 127.0.0.1, {} pairs (ours, curl) one after the other\n", megabytes, pairs);
  fmt::print("baseline curl -o:   median {:7.3f} s  {:8.1f} MB/s\n", median_of(curl_times), mb / median_of(curl_times));
  fmt::print(
      "install path:       median {:7.3f} s  {:8.1f} MB/s  (download, SHA-256 in the sink, check before start)\n",
      median_of(ours_times), mb / median_of(ours_times));
  fmt::print("speed ratio (curl time / our time), per pair: median {:.2f}, min {:.2f}, max {:.2f}  (target >= 0.90)\n",
             ratio.median, ratio.min, ratio.max);
  // The printed target is not enforced: a ratio below it still exits with 0.
  return 0;
}
