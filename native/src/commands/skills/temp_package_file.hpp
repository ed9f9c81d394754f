// The downloaded package's temporary file: ".tmp" and six random characters in the user's
// temporary folder, created exclusively and removed when it goes out of scope.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace mireval::skills {

// Letters and digits picked at random, for names nobody can guess beforehand.
std::string random_characters(std::size_t count);

class TempPackageFile {
 public:
  // Error: "Failed to create temp file: {}".
  static std::expected<TempPackageFile, std::string> create();

  TempPackageFile(TempPackageFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempPackageFile(const TempPackageFile&) = delete;
  TempPackageFile& operator=(const TempPackageFile&) = delete;
  TempPackageFile& operator=(TempPackageFile&&) = delete;
  // Removes the file; a failure to remove it is ignored.
  ~TempPackageFile();

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` as the whole file. Error: "Failed to save skill package: {} at path {}".
  std::expected<void, std::string> write(std::string_view bytes) const;

 private:
  explicit TempPackageFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace mireval::skills
