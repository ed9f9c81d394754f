// When two names are one file on Windows: its file systems drop a name's trailing dots and
// blanks and compare names without regard to letter case, so "Notes.md", "notes.md." and
// "NOTES.md " all name one file there.
#pragma once

#include <string>
#include <string_view>

namespace mireval::base::winpath {

// Whether Windows would drop the end of `name` (one path component): a trailing "." or " ".
// "." and ".." themselves are not names.
bool has_trailing_dot_or_blank(std::string_view name);

// The key under which Windows finds a relative path of plain names ("/" or "\" between them,
// UTF-8): each name without its trailing dots and blanks and with its letters in upper case as
// NTFS compares them (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the fullwidth
// Latin letters), names joined by "/". Two paths with one key name one file there.
std::string file_key(std::string_view relative);

}  // namespace mireval::base::winpath
