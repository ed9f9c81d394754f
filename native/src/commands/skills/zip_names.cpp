/*
 * Reads entry names as raw bytes from a ZIP archive's local headers and, as a separate step, turns
 * such bytes into text. The end record leads to the central directory, its records to local header
 * offsets, and those to the names. A failed read or a wrong signature yields nullopt for the whole
 * archive, not a partial list.
 */
#include "commands/skills/zip_names.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>

#include "base/text.hpp"
#include "platform/code_page.hpp"

namespace mireval::skills {
namespace {

// The end record is 22 bytes plus a comment whose length is a 16-bit field, so searching the last
// 65557 bytes is enough.
constexpr std::uint64_t kMaxComment = 0xFFFF;
constexpr std::size_t kEndRecord = 22;

// The caller must ensure that `at + width` lies within `bytes`. Bytes 34 12 (hex) give 0x1234; the
// cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

class Reader {
 public:
  explicit Reader(const std::filesystem::path& path) : file_(path, std::ios::binary) {
    file_.seekg(0, std::ios::end);
    size_ = file_ ? static_cast<std::uint64_t>(file_.tellg()) : 0;
  }
  std::uint64_t size() const { return size_; }
  std::optional<std::string> read(std::uint64_t at, std::uint64_t count) {
    // Offsets come from the archive and may be huge. Subtracting avoids the wrap that `at + count`
    // could suffer, and the check precedes the allocation, so a false length cannot ask for more
    // than the file's size.
    if (at > size_ || count > size_ - at) return std::nullopt;
    std::string bytes(count, '\0');
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(at));
    if (!file_.read(bytes.data(), static_cast<std::streamsize>(count))) return std::nullopt;
    return bytes;
  }

 private:
  std::ifstream file_;
  std::uint64_t size_ = 0;
};

struct Directory {
  std::uint64_t offset;
  std::uint64_t size;
};

// The central directory's place, from the end record (and its ZIP64 form where needed).
std::optional<Directory> find_directory(Reader& reader) {
  const std::uint64_t tail_size = std::min<std::uint64_t>(reader.size(), kEndRecord + kMaxComment);
  auto tail = reader.read(reader.size() - tail_size, tail_size);
  if (!tail || tail->size() < kEndRecord) return std::nullopt;
  // Searches backwards, starting where a full 22-byte record still fits, so the fixed fields read
  // below are inside the tail.
  const std::size_t end = tail->rfind(std::string_view("PK\x05\x06", 4), tail->size() - kEndRecord);
  if (end == std::string::npos) return std::nullopt;
  Directory directory{little_endian(*tail, end + 16, 4), little_endian(*tail, end + 12, 4)};
  if (directory.offset != 0xFFFFFFFF && directory.size != 0xFFFFFFFF) return directory;
  // ZIP64: the locator right before the end record names the ZIP64 end record.
  const std::uint64_t end_at = reader.size() - tail_size + end;
  if (end_at < 20) return std::nullopt;
  auto locator = reader.read(end_at - 20, 20);
  if (!locator || locator->compare(0, 4, "PK\x06\x07") != 0) return std::nullopt;
  auto record = reader.read(little_endian(*locator, 8, 8), 56);
  if (!record || record->compare(0, 4, "PK\x06\x06") != 0) return std::nullopt;
  return Directory{little_endian(*record, 48, 8), little_endian(*record, 40, 8)};
}

// The local header offset of the directory record at `at`, its ZIP64 field included.
std::optional<std::uint64_t> local_offset(std::string_view record, std::size_t name_length, std::size_t extra_length) {
  std::uint64_t offset = little_endian(record, 42, 4);
  if (offset != 0xFFFFFFFF) return offset;
  // Within bounds only because the caller has checked the record's lengths first.
  std::string_view extra = record.substr(46 + name_length, extra_length);
  while (extra.size() >= 4) {
    const auto id = little_endian(extra, 0, 2);
    const auto size = little_endian(extra, 2, 2);
    if (size > extra.size() - 4) return std::nullopt;
    if (id == 0x0001) {
      // Only the fields whose 32-bit value is 0xFFFFFFFF are there, in this order.
      std::size_t at = 4;
      if (little_endian(record, 24, 4) == 0xFFFFFFFF) at += 8;
      if (little_endian(record, 20, 4) == 0xFFFFFFFF) at += 8;
      // With both sizes in ZIP64 form, `at` is 4 + 8 + 8 = 20, so the field must hold at least 24
      // bytes.
      if (at + 8 > 4 + size) return std::nullopt;
      return little_endian(extra, at, 8);
    }
    extra.remove_prefix(4 + size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<StoredZipName>> read_stored_zip_names(const std::filesystem::path& archive) {
  Reader reader(archive);
  auto directory = find_directory(reader);
  if (!directory) return std::nullopt;
  auto records = reader.read(directory->offset, directory->size);
  if (!records) return std::nullopt;
  // The archive library reads each local header once, in offset order.
  std::set<std::uint64_t> offsets;
  for (std::size_t at = 0; at + 46 <= records->size();) {
    const std::string_view record = std::string_view(*records).substr(at);
    if (record.compare(0, 4, "PK\x01\x02") != 0) return std::nullopt;
    const auto name_length = static_cast<std::size_t>(little_endian(record, 28, 2));
    const auto extra_length = static_cast<std::size_t>(little_endian(record, 30, 2));
    const auto comment_length = static_cast<std::size_t>(little_endian(record, 32, 2));
    if (46 + name_length + extra_length + comment_length > record.size()) return std::nullopt;
    auto offset = local_offset(record, name_length, extra_length);
    if (!offset) return std::nullopt;
    offsets.insert(*offset);
    at += 46 + name_length + extra_length + comment_length;
  }
  std::vector<StoredZipName> names;
  for (const std::uint64_t offset : offsets) {
    auto header = reader.read(offset, 30);
    if (!header || header->compare(0, 4, "PK\x03\x04") != 0) return std::nullopt;
    auto name = reader.read(offset + 30, little_endian(*header, 26, 2));
    if (!name) return std::nullopt;
    // Bit 11 of the flags (0x0800) declares the name to be UTF-8.
    names.push_back({std::move(*name), (little_endian(*header, 6, 2) & 0x0800) != 0});
  }
  return names;
}

// Valid UTF-8 wins even without the flag, while flagged bytes that are invalid give nullopt.
// Unflagged names try GBK before code page 437, which has a character for every byte and would
// leave GBK no turn.
std::optional<std::string> stored_name_text(const StoredZipName& name) {
  if (base::is_valid_utf8(name.bytes)) return name.bytes;
  if (name.utf8_flag) return std::nullopt;
  if (auto gbk = platform::decode_code_page(name.bytes, platform::CodePage::Gbk)) return gbk;
  return platform::decode_code_page(name.bytes, platform::CodePage::Dos437);
}

}  // namespace mireval::skills
