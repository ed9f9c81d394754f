#include "commands/skills/archive_reader.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "commands/skills/file_errors.hpp"

namespace mireval::skills {
namespace {

// Without a UTF-8 character type the archive library gives no UTF-8 form of non-ASCII names.
void use_utf8_character_type() {
  static std::once_flag once;
  std::call_once(once, [] { std::setlocale(LC_CTYPE, "C.UTF-8"); });
}

template <typename Source>
la_ssize_t read_piece(struct archive* archive, void* data, const void** buffer) {
  auto& source = *static_cast<Source*>(data);
  errno = 0;
  source.file.read(source.buffer.data(), static_cast<std::streamsize>(source.buffer.size()));
  if (source.file.bad()) {
    archive_set_error(archive, errno != 0 ? errno : EIO, "%s", errno_text(errno).c_str());
    return ARCHIVE_FATAL;
  }
  *buffer = source.buffer.data();
  return static_cast<la_ssize_t>(source.file.gcount());
}

template <typename Source>
la_int64_t seek_to(struct archive*, void* data, la_int64_t offset, int whence) {
  auto& source = *static_cast<Source*>(data);
  source.file.clear();  // a read up to the end leaves eof set, which would stop the seek
  const auto direction = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
  source.file.seekg(offset, direction);
  if (!source.file) return ARCHIVE_FATAL;
  return static_cast<la_int64_t>(source.file.tellg());
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace

ZipReader::ZipReader() : archive_(archive_read_new()), source_(std::make_unique<Source>()) {
  use_utf8_character_type();
  // Only ZIP, read through its central directory; no filters.
  archive_read_support_format_zip_seekable(archive_);
}

ZipReader::~ZipReader() { archive_read_free(archive_); }

std::string ZipReader::error_text() const {
  const char* text = archive_error_string(archive_);
  // Some of its texts end with a line break.
  return text != nullptr ? std::string(base::trim(base::decode_utf8_lossy(text))) : "unknown archive error";
}

std::expected<void, std::string> ZipReader::open_file(const std::filesystem::path& path) {
  errno = 0;
  source_->file.open(path, std::ios::binary);
  if (!source_->file) return std::unexpected(errno_text(errno));
  stored_names_ = read_stored_zip_names(path);
  return {};
}

std::expected<void, std::string> ZipReader::read_directory() {
  archive_read_set_callback_data(archive_, source_.get());
  archive_read_set_read_callback(archive_, read_piece<Source>);
  archive_read_set_seek_callback(archive_, seek_to<Source>);
  if (archive_read_open1(archive_) != ARCHIVE_OK) return std::unexpected(error_text());
  // The central directory is read with the first header.
  auto first = read_header();
  if (!first) return std::unexpected(first.error());
  first_ = std::move(*first);
  return {};
}

std::expected<std::optional<ArchiveEntryInfo>, std::string> ZipReader::next_entry() {
  if (first_) return *std::exchange(first_, std::nullopt);
  return read_header();
}

std::expected<std::optional<ArchiveEntryInfo>, std::string> ZipReader::read_header() {
  struct archive_entry* entry = nullptr;
  const int status = archive_read_next_header(archive_, &entry);
  if (status == ARCHIVE_EOF) return std::nullopt;
  // Warnings (an unknown extra field, say) still give a usable entry.
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return std::unexpected(error_text());
  auto info = entry_name(entry);
  if (!info) return std::unexpected(info.error());
  info->is_link = archive_entry_filetype(entry) == AE_IFLNK || archive_entry_symlink(entry) != nullptr ||
                  archive_entry_hardlink(entry) != nullptr;
  return info;
}

std::expected<ArchiveEntryInfo, std::string> ZipReader::entry_name(struct archive_entry* entry) {
  const char* library_name = archive_entry_pathname_utf8(entry);
  StoredZipName stored;
  if (stored_names_ && index_ < stored_names_->size()) {
    stored = (*stored_names_)[index_];
    // A plain ASCII name reads the same both ways (but for "\", which the library turns into
    // "/"); when it does not, the two disagree on which entry this is.
    const bool ascii = std::all_of(stored.bytes.begin(), stored.bytes.end(), [](char c) { return (c & 0x80) == 0; });
    std::string same = stored.bytes;
    std::replace(same.begin(), same.end(), '\\', '/');
    if (ascii && library_name != nullptr && same != library_name) {
      return std::unexpected(std::string("the archive's entries do not match its directory"));
    }
  } else if (library_name != nullptr) {
    stored = {library_name, true};
  } else if (const char* raw = archive_entry_pathname(entry)) {
    stored = {raw, false};
  } else {
    ++index_;
    return ArchiveEntryInfo{"", false, false};  // neither form: flagged as UTF-8 but not UTF-8
  }
  ++index_;
  auto text = stored_name_text(stored);
  if (!text) return ArchiveEntryInfo{base::decode_utf8_lossy(stored.bytes), false, false};
  return ArchiveEntryInfo{std::move(*text), true, false};
}

std::expected<void, std::string> ZipReader::copy_data(const DataSink& sink) {
  std::vector<char> piece(64 * 1024);
  for (;;) {
    const la_ssize_t count = archive_read_data(archive_, piece.data(), piece.size());
    if (count < 0) return std::unexpected(error_text());
    if (count == 0) return {};
    if (auto taken = sink(std::string_view(piece.data(), static_cast<std::size_t>(count))); !taken) return taken;
  }
}

bool is_empty_zip(const std::filesystem::path& path) {
  constexpr std::size_t kRecord = 22;  // end-of-central-directory record without its comment
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(file.tellg());
  if (size < kRecord || size > kRecord + 0xFFFF) return false;
  std::string bytes(size, '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), static_cast<std::streamsize>(size))) return false;
  if (bytes.compare(0, 4, "PK\x05\x06") != 0) return false;
  const bool no_entries = little_endian(bytes, 8, 2) == 0 && little_endian(bytes, 10, 2) == 0;
  const bool no_directory = little_endian(bytes, 12, 4) == 0;
  return no_entries && no_directory && kRecord + little_endian(bytes, 20, 2) == size;
}

}  // namespace mireval::skills
