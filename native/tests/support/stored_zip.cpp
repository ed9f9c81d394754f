#include "support/stored_zip.hpp"

#include <cstdint>
#include <string_view>

namespace mireval::test {
namespace {

std::uint32_t crc32_of(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string body;
  std::string directory;
  for (const auto& [name, data] : files) {
    const auto offset = static_cast<std::uint32_t>(body.size());
    // Shared by the local header and the directory entry: version 2.0, UTF-8 names, stored,
    // 1980-01-01 00:00, digest, sizes, name length, no extra field.
    const auto fields = [&](std::string& out) {
      for (std::uint32_t value : {20u, 0x0800u, 0u, 0u, 0x21u}) put16(out, value);
      put32(out, crc32_of(data));
      put32(out, static_cast<std::uint32_t>(data.size()));
      put32(out, static_cast<std::uint32_t>(data.size()));
      put16(out, static_cast<std::uint32_t>(name.size()));
      put16(out, 0);
    };
    put32(body, 0x04034b50);
    fields(body);
    body += name + data;
    put32(directory, 0x02014b50);
    put16(directory, 20);
    fields(directory);
    for (int i = 0; i < 3; ++i) put16(directory, 0);  // comment, disk, internal attributes
    put32(directory, 0);                              // external attributes
    put32(directory, offset);
    directory += name;
  }
  std::string zip = body + directory;
  put32(zip, 0x06054b50);
  for (std::uint32_t value : {0u, 0u}) put16(zip, value);
  for (int i = 0; i < 2; ++i) put16(zip, static_cast<std::uint32_t>(files.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size()));
  put32(zip, static_cast<std::uint32_t>(body.size()));
  put16(zip, 0);
  return zip;
}

}  // namespace mireval::test
