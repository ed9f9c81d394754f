// A ZIP archive read through its central directory, entry after entry, on a file opened by the
// standard library (so the file's name needs no conversion for the archive library).
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/skills/zip_names.hpp"

struct archive;
struct archive_entry;

namespace mireval::skills {

struct ArchiveEntryInfo {
  std::string name;        // UTF-8 (see stored_name_text); lossy when `name_valid` is false
  bool name_valid = true;  // false: flagged as UTF-8 but not UTF-8
  bool is_link = false;
};

class ZipReader {
 public:
  ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  // Opens the file; the error is the system's error text.
  std::expected<void, std::string> open_file(const std::filesystem::path& path);
  // Reads the archive's directory; the error is the archive library's text.
  std::expected<void, std::string> read_directory();
  // The next entry, or none after the last; the error is the archive library's text.
  std::expected<std::optional<ArchiveEntryInfo>, std::string> next_entry();
  // Hands the current entry's decompressed contents to `sink` piece by piece. The error is the
  // archive library's text, or the sink's.
  using DataSink = std::function<std::expected<void, std::string>(std::string_view piece)>;
  std::expected<void, std::string> copy_data(const DataSink& sink);

 private:
  // What the archive library reads from: the open file and one buffer for its pieces.
  struct Source {
    std::ifstream file;
    std::array<char, 64 * 1024> buffer{};
  };

  std::string error_text() const;
  std::expected<std::optional<ArchiveEntryInfo>, std::string> read_header();
  // The entry's name from the archive's own headers, checked against the archive library's.
  std::expected<ArchiveEntryInfo, std::string> entry_name(struct archive_entry* entry);

  struct archive* archive_;
  std::unique_ptr<Source> source_;
  std::optional<std::vector<StoredZipName>> stored_names_;
  std::size_t index_ = 0;
  // The first entry, read with the directory and not handed out yet.
  std::optional<std::optional<ArchiveEntryInfo>> first_;
};

// Whether the file is a ZIP archive without any entry: one end-of-central-directory record
// (with its comment) and nothing else. The archive library calls such a file unrecognised.
bool is_empty_zip(const std::filesystem::path& path);

}  // namespace mireval::skills
