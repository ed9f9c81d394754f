// ZIP entry names as the archive stores them, read from its own headers: the bytes and the
// UTF-8 flag (bit 11) of each local header, in the order of the local headers, which is the
// order in which the archive library hands out the entries. Decoding them here, the same way
// on every system, keeps the archive library's own guesses (the system's code page) out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mireval::skills {

struct StoredZipName {
  std::string bytes;
  bool utf8_flag = false;
};

// None when the archive's directory cannot be read this way (the caller then keeps the
// archive library's names).
std::optional<std::vector<StoredZipName>> read_stored_zip_names(const std::filesystem::path& archive);

// The name as text. Flagged names must be UTF-8. Others are UTF-8 when they are valid UTF-8,
// else CP936 (simplified Chinese Windows) when they are valid GBK, else CP437 (the ZIP
// format's original code page, in which every byte is a character). None: flagged, not UTF-8.
std::optional<std::string> stored_name_text(const StoredZipName& name);

}  // namespace mireval::skills
