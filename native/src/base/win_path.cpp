/*
 * Takes Windows path text apart by string work alone, never asking the file system. The parser
 * settles the prefix first and then cuts what follows into components; the absolute test, the file
 * name lookup and the join each parse afresh and read that result, so the prefix rules stand in
 * one place. The reserved-name check works apart from it, on a single component. Nothing is shared
 * between calls, so they can come in any order.
 */
#include "base/win_path.hpp"

#include "base/ascii_case.hpp"

namespace mireval::base::winpath {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the text up to the next separator (only "\" when verbatim).
std::size_t segment_end(std::string_view s, std::size_t from, bool verbatim) {
  std::size_t i = from;
  while (i < s.size() && !(verbatim ? s[i] == '\\' : is_separator(s[i]))) ++i;
  return i;
}

// Parses "server\share" (or "UNC\server\share" after the verbatim lead) and returns the end.
std::size_t server_share_end(std::string_view s, std::size_t from, bool verbatim) {
  std::size_t server_end = segment_end(s, from, verbatim);
  if (server_end >= s.size()) return server_end;
  return segment_end(s, server_end + 1, verbatim);
}

}  // namespace

Parsed parse(std::string_view path) {
  Parsed parsed;
  std::size_t pos = 0;
  bool verbatim = false;
  if (path.size() >= 4 && path.substr(0, 4) == "\\\\?\\") {
    verbatim = true;
    std::string_view rest = path.substr(4);
    if (rest.size() >= 4 && (rest.substr(0, 4) == "UNC\\" || rest.substr(0, 4) == "unc\\")) {
      parsed.prefix = PrefixKind::VerbatimUnc;
      // Starts at 8, past the 4 characters of the lead and the 4 of "UNC\": for
      // "\\?\UNC\server\share\x" the prefix ends at 20, right before "\x".
      pos = server_share_end(path, 8, true);
    } else if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
      parsed.prefix = PrefixKind::VerbatimDisk;
      pos = 6;
    } else {
      parsed.prefix = PrefixKind::Verbatim;
      pos = segment_end(path, 4, true);
    }
    parsed.has_root = true;
  } else if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '.' &&
             is_separator(path[3])) {
    parsed.prefix = PrefixKind::DeviceNs;
    pos = segment_end(path, 4, false);
    parsed.has_root = true;
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    const std::size_t end = server_share_end(path, 2, false);
    // "\\server" without a share is not a UNC prefix; treat it as a rooted path.
    const std::size_t server_end = segment_end(path, 2, false);
    // Demands a server and a share that are both non-empty. "\\server\share\x" gives server_end 8
    // and end 14, so it is UNC; "\\server\" gives 8 and 9, fails the last test, and keeps no
    // prefix but gains a root below, with "server" as a component.
    if (server_end > 2 && server_end < path.size() && end > server_end + 1) {
      parsed.prefix = PrefixKind::Unc;
      pos = end;
      parsed.has_root = true;
    }
  } else if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
    parsed.prefix = PrefixKind::Disk;
    pos = 2;
  }
  // Kept exactly as written, because join puts it back in front of a rooted path.
  parsed.prefix_text = std::string(path.substr(0, pos));

  const auto sep = [&](char c) { return verbatim ? c == '\\' : is_separator(c); };
  if (pos < path.size() && sep(path[pos])) {
    parsed.has_root = true;
  }
  bool first = true;
  // Runs of separators and a trailing one yield no empty components: "C:\a\\b\" gives "a" and "b".
  while (pos < path.size()) {
    while (pos < path.size() && sep(path[pos])) ++pos;
    if (pos >= path.size()) break;
    std::size_t end = pos;
    while (end < path.size() && !sep(path[end])) ++end;
    std::string_view text = path.substr(pos, end - pos);
    if (text == "." && !verbatim) {
      // "." counts only at the very start of a relative path.
      if (first && parsed.prefix == PrefixKind::None && !parsed.has_root) {
        parsed.components.push_back({ComponentKind::CurDir, "."});
      }
    } else if (text == ".." && !verbatim) {
      parsed.components.push_back({ComponentKind::ParentDir, ".."});
    } else {
      // In a verbatim path "." and ".." land here as ordinary names, since Windows does not
      // resolve them there.
      parsed.components.push_back({ComponentKind::Normal, std::string(text)});
    }
    first = false;
    pos = end;
  }
  return parsed;
}

bool is_absolute(std::string_view path) {
  const Parsed parsed = parse(path);
  // Both halves are needed: "C:x" has a prefix but no root, "\x" a root but no prefix, and neither
  // is absolute.
  return parsed.prefix != PrefixKind::None && parsed.has_root;
}

std::optional<std::string> file_name(std::string_view path) {
  const Parsed parsed = parse(path);
  if (parsed.components.empty() || parsed.components.back().kind != ComponentKind::Normal) {
    return std::nullopt;
  }
  return parsed.components.back().text;
}

std::string join(std::string_view base, std::string_view rel) {
  const Parsed r = parse(rel);
  if (r.prefix != PrefixKind::None) return std::string(rel);
  if (r.has_root) return parse(base).prefix_text + std::string(rel);
  std::string out(base);
  // A bare drive takes no backslash: "C:" and "x" give "C:x", relative to the drive's current
  // folder, where "C:\x" would start at its root.
  if (!out.empty() && !is_separator(out.back()) && !(out.size() == 2 && out[1] == ':')) out.push_back('\\');
  out.append(rel);
  return out;
}

bool is_reserved_name(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return true;
  // Cutting at the first dot comes before trimming, so "nul.tar.gz" leaves "nul" and "CON .txt"
  // leaves "CON ", whose blank is then dropped.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.remove_suffix(1);
  const std::string upper = ascii_upper(base);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) return true;
  }
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
  // The whole rest after three letters must match: "COM1" leaves "1" and is reserved, "COM10"
  // leaves "10" and is not.
  const std::string_view digit = std::string_view(upper).substr(3);
  // A digit, or the superscripts one, two and three, which Windows counts as well.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

}  // namespace mireval::base::winpath
