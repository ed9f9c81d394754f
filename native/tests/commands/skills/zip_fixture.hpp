// ZIP archives for the skill package tests, written by make_zip.py beside this file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mireval::test {

struct ZipEntry {
  std::string name;
  std::string data;
  std::string method = "stored";  // stored, deflate, lzma, xz, zstd
  std::string kind = "file";      // file, dir, link (data: the link's target)
  std::string name_hex = "";      // when set: the name's bytes, in hexadecimal, in place of `name`
  bool utf8_flag = true;          // the ZIP UTF-8 flag of the name
};

// Writes the archive to `path` (its folder must exist).
void make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace mireval::test
