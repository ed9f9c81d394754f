// A mutation fuzzer for skill package unpacking: it mutates ZIP archives, unpacks each into a
// target folder that holds a link to a folder beside it, and checks that nothing appeared outside
// the target, that no link appeared inside it and that every listed file exists. Inputs that
// end the unpacking in a new way join the corpus. Run under the sanitizers of the test build,
// a crash ends the process with the input left in OUT/last-input.zip.
//
//   bench-skill-archive-fuzz --seeds DIR --out DIR [--seconds N] [--rng N]
//
// Its figure: inputs per second, and the time unpacking takes as a ratio of a plain archive
// listing (headers and data read, nothing written) of the same inputs.
#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/skills/skill_archive.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxInput = 8 * 1024;  // keeps what a mutated entry can inflate to small
constexpr std::size_t kMaxCorpus = 512;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  std::string mutate(std::string input, const std::vector<std::string>& corpus) {
    const int rounds = 1 + static_cast<int>(below(3));
    for (int i = 0; i < rounds; ++i) step(input, corpus);
    if (input.size() > kMaxInput) input.resize(kMaxInput);
    return input;
  }

 private:
  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // The archive's entries as the central directory lists them: where each record and its name
  // are, and where the entry's local header is.
  struct Record {
    std::size_t central;
    std::size_t name_length;
    std::size_t local;
  };

  static std::uint32_t number(const std::string& s, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return value;
  }

  static void set_number(std::string& s, std::size_t at, std::size_t width, std::uint32_t value) {
    for (std::size_t i = 0; i < width && at + i < s.size(); ++i) s[at + i] = static_cast<char>(value >> (8 * i));
  }

  static std::vector<Record> records(const std::string& s) {
    std::vector<Record> found;
    for (std::size_t at = s.find("PK\x01\x02"); at != std::string::npos && at + 46 <= s.size();
         at = s.find("PK\x01\x02", at + 4)) {
      const std::size_t length = number(s, at + 28, 2);
      const std::size_t local = number(s, at + 42, 4);
      if (at + 46 + length > s.size()) continue;
      found.push_back({at, length, local});
    }
    return found;
  }

  // Changes one entry in both its headers, keeping the archive readable: its name (same
  // length, built from the pieces that matter to the path checks), its type or its method.
  bool structured_step(std::string& s) {
    const auto entries = records(s);
    if (entries.empty()) return false;
    const Record& entry = entries[below(entries.size())];
    const bool local_ok = entry.local + 30 + entry.name_length <= s.size() &&
                          s.compare(entry.local, 4, "PK\x03\x04") == 0 &&
                          number(s, entry.local + 26, 2) == entry.name_length;
    switch (below(3)) {
      case 0: {
        static const std::vector<std::string> kPieces{"..",           ".",    "/", "\\", ":", "C:", "out", "a",
                                                      "\xe6\x8a\x80", "\xff", " "};
        std::string name;
        while (name.size() < entry.name_length) name += kPieces[below(kPieces.size())];
        name.resize(entry.name_length);
        s.replace(entry.central + 46, entry.name_length, name);
        if (local_ok) s.replace(entry.local + 30, entry.name_length, name);
        return true;
      }
      case 1: {  // Unix file type in the external attributes: file, folder, link, FIFO, device
        static const std::vector<std::uint32_t> kModes{0100644, 040755, 0120777, 010644, 020644, 0};
        set_number(s, entry.central + 38, 4, kModes[below(kModes.size())] << 16);
        return true;
      }
      default: {
        static const std::vector<std::uint32_t> kMethods{0, 8, 12, 14, 93, 95, 98, 99};
        const std::uint32_t method = kMethods[below(kMethods.size())];
        set_number(s, entry.central + 10, 2, method);
        if (local_ok) set_number(s, entry.local + 8, 2, method);
        return true;
      }
    }
  }

  void step(std::string& s, const std::vector<std::string>& corpus) {
    if (below(2) == 0 && structured_step(s)) return;
    // Pieces that matter to archive names, link checks and the ZIP structure.
    static const std::vector<std::string> kTokens{
        "../",      "..\\",    "/",          "\\",         "C:",         "\\\\?\\",          "//srv/sh/",
        "./",       "out/",    "PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "\xff\xff\xff\xff", std::string("\0\0\0\0", 4),
        "\xa1\x81", "\xed\x41"};
    if (s.empty()) {
      s = kTokens[below(kTokens.size())];
      return;
    }
    const std::size_t at = below(s.size());
    switch (below(7)) {
      case 0: s[at] = static_cast<char>(s[at] ^ (1 << below(8))); break;
      case 1: s[at] = static_cast<char>(below(256)); break;
      case 2: {  // an interesting 16- or 32-bit value (sizes, counts, offsets, attributes)
        static const std::vector<std::uint32_t> kValues{
            0, 1, 0x7f, 0x80, 0xff, 0x100, 0x7fff, 0xffff, 0x10000, 0x7fffffff, 0xffffffff, 0xa1ff0000, 0x41ed0000};
        const std::uint32_t value = kValues[below(kValues.size())];
        const std::size_t width = below(2) == 0 ? 2 : 4;
        for (std::size_t i = 0; i < width && at + i < s.size(); ++i) s[at + i] = static_cast<char>(value >> (8 * i));
        break;
      }
      case 3: {
        const std::string& token = kTokens[below(kTokens.size())];
        s.replace(at, std::min(token.size(), s.size() - at), token);
        break;
      }
      case 4: s.insert(at, kTokens[below(kTokens.size())]); break;
      case 5: s.erase(at, 1 + below(std::min<std::size_t>(16, s.size() - at))); break;
      default: {  // splice in a piece of another input
        const std::string& other = corpus[below(corpus.size())];
        if (other.empty()) break;
        const std::size_t from = below(other.size());
        s.insert(at, other.substr(from, 1 + below(std::min<std::size_t>(64, other.size() - from))));
      }
    }
  }

  std::mt19937 rng_;
};

// Reads every header and all data, writing nothing: the baseline.
void plain_listing(const fs::path& path) {
  struct archive* a = archive_read_new();
  archive_read_support_format_zip_seekable(a);
  if (archive_read_open_filename(a, path.c_str(), 64 * 1024) == ARCHIVE_OK) {
    struct archive_entry* entry = nullptr;
    char buffer[64 * 1024];
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      while (archive_read_data(a, buffer, sizeof buffer) > 0) {
      }
    }
  }
  archive_read_free(a);
}

// The sandbox: WORK/target (with target/out -> WORK/outside), WORK/outside/keep.txt.
struct Sandbox {
  fs::path work;
  fs::path target() const { return work / "target"; }
  fs::path outside() const { return work / "outside"; }

  void reset() const {
    fs::remove_all(target());
    fs::remove_all(outside());
    fs::create_directories(target());
    fs::create_directories(outside());
    write_all(outside() / "keep.txt", "keep");
    fs::create_directory_symlink(outside(), target() / "out");
  }

  // What went wrong, or empty.
  std::string check(const std::vector<std::string>& listed) const {
    for (const auto& entry : fs::directory_iterator(work)) {
      const auto name = entry.path().filename().string();
      if (name != "target" && name != "outside") return "created beside the target: " + name;
    }
    for (const auto& entry : fs::directory_iterator(outside())) {
      if (entry.path().filename() != "keep.txt") return "created outside: " + entry.path().string();
    }
    if (read_all(outside() / "keep.txt") != "keep") return "changed outside: keep.txt";
    for (auto it = fs::recursive_directory_iterator(target()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_symlink() && it->path() != target() / "out") return "link created: " + it->path().string();
    }
    for (const auto& file : listed) {
      const fs::path path = target() / fs::path(std::u8string(file.begin(), file.end()));
      if (!fs::is_regular_file(fs::symlink_status(path))) return "listed but missing: " + file;
    }
    return {};
  }
};

// The kind of outcome, for the corpus: the error's leading text (up to its colon) or the count.
std::string outcome_of(const std::expected<std::vector<std::string>, std::string>& result) {
  if (result) return fmt::format("ok, {} file(s)", std::min<std::size_t>(result->size(), 5));
  return result.error().substr(0, result.error().find(':'));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path seeds_dir, out_dir;
  double seconds = 60;
  unsigned rng_seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seeds") seeds_dir = argv[i + 1];
    else if (flag == "--out") out_dir = argv[i + 1];
    else if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (flag == "--rng") rng_seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  if (seeds_dir.empty() || out_dir.empty()) {
    fmt::print(stderr, "usage: bench-skill-archive-fuzz --seeds DIR --out DIR [--seconds N] [--rng N]\n");
    return 2;
  }
  try {
    std::vector<std::string> corpus;
    for (const auto& entry : fs::directory_iterator(seeds_dir)) corpus.push_back(read_all(entry.path()));
    if (corpus.empty()) {
      fmt::print(stderr, "no seeds in {}\n", seeds_dir.string());
      return 2;
    }
    fs::create_directories(out_dir);
    const Sandbox sandbox{out_dir / "work"};
    fs::remove_all(sandbox.work);
    fs::create_directories(sandbox.work);
    const fs::path input = out_dir / "last-input.zip";

    Mutator mutator(rng_seed);
    std::map<std::string, std::size_t> outcomes;
    std::size_t runs = 0, findings = 0;
    Clock::duration unpack_time{}, baseline_time{};
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::mt19937 pick(rng_seed + 1);
    while (Clock::now() < deadline) {
      const std::string& parent = corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(pick)];
      const std::string candidate = mutator.mutate(parent, corpus);
      write_all(input, candidate);
      sandbox.reset();

      const auto t0 = Clock::now();
      plain_listing(input);
      const auto t1 = Clock::now();
      const auto result = mireval::skills::extract_skill_archive(input, sandbox.target());
      const auto t2 = Clock::now();
      baseline_time += t1 - t0;
      unpack_time += t2 - t1;
      ++runs;

      const std::string fault = sandbox.check(result ? *result : std::vector<std::string>{});
      if (!fault.empty()) {
        ++findings;
        write_all(out_dir / fmt::format("finding-{}.zip", findings), candidate);
        fmt::print("finding {}: {}\n", findings, fault);
      }
      const std::string outcome = outcome_of(result);
      if (outcomes[outcome]++ == 0 && corpus.size() < kMaxCorpus) corpus.push_back(candidate);
    }
    fs::remove_all(sandbox.work);

    const double elapsed = seconds;
    const double ratio = std::chrono::duration<double>(unpack_time).count() /
                         std::max(1e-9, std::chrono::duration<double>(baseline_time).count());
    fmt::print("skill-archive-fuzz: {} inputs in {:.0f} s ({:.0f}/s), corpus {}, findings {}\n", runs, elapsed,
               runs / elapsed, corpus.size(), findings);
    fmt::print("unpacking takes {:.2f}x the time of a plain archive listing of the same inputs\n", ratio);
    for (const auto& [outcome, count] : outcomes) fmt::print("  {:>8}  {}\n", count, outcome);
    return findings == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench-skill-archive-fuzz: {}\n", e.what());
    return 2;
  }
}
