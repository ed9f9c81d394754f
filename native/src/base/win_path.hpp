// Windows path rules as a pure helper, so that code reasoning about Windows paths ("C:\p",
// "\\server\share", "\\?\C:\x") behaves the same on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::base::winpath {

enum class PrefixKind {
  None,
  Disk,          // C:
  Unc,           // \\server\share
  Verbatim,      // \\?\name
  VerbatimDisk,  // \\?\C:
  VerbatimUnc,   // \\?\UNC\server\share
  DeviceNs,      // \\.\name
};

enum class ComponentKind { CurDir, ParentDir, Normal };

struct Component {
  ComponentKind kind;
  std::string text;
  bool operator==(const Component&) const = default;
};

struct Parsed {
  PrefixKind prefix = PrefixKind::None;
  std::string prefix_text;  // as written, e.g. "C:" or "\\server\share"
  bool has_root = false;    // a separator right after the prefix (implied for UNC and verbatim)
  std::vector<Component> components;
};

Parsed parse(std::string_view path);

// Absolute: a prefix together with a root (UNC, verbatim and device prefixes always are).
bool is_absolute(std::string_view path);
// The last component when it is a normal name; none for "..", a bare prefix or root.
std::optional<std::string> file_name(std::string_view path);
// Whether Windows would not take `name` (one path component) as a file name of its own: a
// device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$; any letter case, with or
// without an extension, trailing dots and blanks ignored), or a name holding ":" (which names
// an alternate data stream of another file).
bool is_reserved_name(std::string_view name);
// Joins `rel` to `base` as Windows does: an absolute `rel` or one with a prefix replaces `base`;
// one with a root keeps only the prefix of `base`; otherwise one backslash between them.
std::string join(std::string_view base, std::string_view rel);

}  // namespace mireval::base::winpath
