// Fakes of the pseudo-console parts, for the terminal bodies and the reader loop.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/terminal/terminal_session.hpp"
#include "platform/pty.hpp"

namespace mireval::test {

// Gives the scripted reads one by one, then the end of the output.
class FakeReader : public platform::PtyReader {
 public:
  explicit FakeReader(std::vector<std::string> reads) : reads_(reads.begin(), reads.end()) {}
  std::expected<std::size_t, std::string> read(char* buffer, std::size_t capacity) override {
    if (reads_.empty()) return 0;
    std::string next = std::move(reads_.front());
    reads_.pop_front();
    if (next == "<fail>") return std::unexpected(std::string("read failed"));
    const std::size_t n = std::min(next.size(), capacity);
    std::copy_n(next.data(), n, buffer);
    if (n < next.size()) reads_.push_front(next.substr(n));
    return n;
  }

 private:
  std::deque<std::string> reads_;
};

// Records what is written and flushed; fails the write numbered `fail_at` (from 0). Used by
// the session's input thread: read `log` once the write has been answered. The log outlives
// the writer, which goes with the session's input.
class FakeWriter : public platform::PtyWriter {
 public:
  // "write:N" and "flush" in order
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  int fail_at = -1;
  std::expected<void, std::string> write_all(std::string_view bytes) override {
    if (writes_++ == fail_at) return std::unexpected(std::string("Broken pipe (os error 32)"));
    log->push_back("write:" + std::to_string(bytes.size()));
    return {};
  }
  std::expected<void, std::string> flush() override {
    log->push_back("flush");
    return {};
  }

 private:
  int writes_ = 0;
};

class FakeChild : public platform::PtyChild {
 public:
  explicit FakeChild(int* kills) : kills_(kills) {}
  std::expected<void, std::string> kill() override {
    ++*kills_;
    return {};
  }

 private:
  int* kills_;
};

class FakeConsole : public platform::PseudoConsole {
 public:
  std::string resize_error;
  std::vector<std::pair<int, int>>* resizes = nullptr;  // (cols, rows)
  std::expected<void, std::string> resize(platform::PtySize size) override {
    if (!resize_error.empty()) return std::unexpected(resize_error);
    if (resizes) resizes->emplace_back(size.cols, size.rows);
    return {};
  }
  std::expected<std::unique_ptr<platform::PtyChild>, std::string> spawn(const platform::PtyCommand&) override {
    return std::unexpected(std::string("fake console"));
  }

 protected:
  std::expected<std::unique_ptr<platform::PtyReader>, std::string> open_reader() override {
    return std::unexpected(std::string("fake console"));
  }
  std::expected<std::unique_ptr<platform::PtyWriter>, std::string> open_writer() override {
    return std::unexpected(std::string("fake console"));
  }
};

// A session on fake parts (the input thread is real).
inline std::shared_ptr<terminal::TerminalSession> fake_session(std::uint64_t id, std::unique_ptr<FakeConsole> console,
                                                               std::unique_ptr<platform::PtyChild> child,
                                                               std::unique_ptr<FakeWriter> writer) {
  auto input = terminal::TerminalInput::start(std::move(writer));
  if (!input) throw std::runtime_error(input.error());
  return std::make_shared<terminal::TerminalSession>(id, std::move(console), std::move(child), std::move(*input));
}

// Waits for an outcome handed to a callback; a callback never called gives "no answer".
template <typename T>
class Outcome {
 public:
  std::function<void(std::expected<T, std::string>)> callback() {
    return [promise = promise_](std::expected<T, std::string> outcome) { promise->set_value(std::move(outcome)); };
  }
  std::expected<T, std::string> get() {
    auto future = promise_->get_future();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      return std::unexpected(std::string("no answer"));
    }
    return future.get();
  }

 private:
  std::shared_ptr<std::promise<std::expected<T, std::string>>> promise_ =
      std::make_shared<std::promise<std::expected<T, std::string>>>();
};

// Collects emitted events as "NAME JSON" lines.
struct EventLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  commands::AppHandle handle() {
    return commands::AppHandle([this](const std::string& name, const nlohmann::ordered_json& payload) {
      std::lock_guard lock(mutex);
      lines.push_back(name + " " + payload.dump());
    });
  }
};

}  // namespace mireval::test
