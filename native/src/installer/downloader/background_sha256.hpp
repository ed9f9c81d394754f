// A SHA-256 digest of a download, computed on a thread of its own while the next pieces arrive,
// so that hashing overlaps the transfer instead of adding its time to it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sha256.hpp"

namespace mireval::installer {

class BackgroundSha256 {
 public:
  // Where no thread can be started the pieces are hashed as they are given.
  BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;
  ~BackgroundSha256();

  // Copies the piece for the hashing thread; waits while `kMostWaiting` bytes are still waiting
  // to be hashed, so a slow hash holds the download back instead of filling the memory.
  void update(std::string_view piece);
  // The digest of every piece given, as 64 lower-case hexadecimal digits; used up by it.
  std::string finish_hex();

  static constexpr std::size_t kMostWaiting = 8u << 20;

 private:
  void hash_waiting_pieces();
  // Lets the hashing thread hash what waits, then joins it; nothing when it is not running.
  void stop_worker();

  platform::Sha256 digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string waiting_;  // given, not yet taken by the hashing thread
  bool finishing_ = false;
  std::thread worker_;
};

}  // namespace mireval::installer
