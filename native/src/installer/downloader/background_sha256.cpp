#include "installer/downloader/background_sha256.hpp"

#include <system_error>
#include <utility>

namespace mireval::installer {

BackgroundSha256::BackgroundSha256() {
  try {
    worker_ = std::thread([this] { hash_waiting_pieces(); });
  } catch (const std::system_error&) {
    // No thread: update() hashes in place.
  }
}

BackgroundSha256::~BackgroundSha256() { stop_worker(); }

void BackgroundSha256::stop_worker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void BackgroundSha256::update(std::string_view piece) {
  if (!worker_.joinable()) return digest_.update(piece);
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < kMostWaiting; });
    waiting_.append(piece);
  }
  changed_.notify_all();
}

void BackgroundSha256::hash_waiting_pieces() {
  std::string batch;
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) return;  // finishing, and nothing is left
    // The two buffers trade places: each keeps its capacity, so no piece is allocated anew.
    batch.clear();
    batch.swap(waiting_);
    lock.unlock();
    changed_.notify_all();
    digest_.update(batch);
    lock.lock();
  }
}

std::string BackgroundSha256::finish_hex() {
  stop_worker();
  return digest_.finish_hex();
}

}  // namespace mireval::installer
