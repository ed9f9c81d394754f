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
};

// Writes the archive to `path` (its folder must exist).
void make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace mireval::test
