// Linux stand-in for Windows' powershell: without -Command, an interactive POSIX shell (the
// user's login shell, else /bin/sh) in the same folder and environment, for terminal
// sessions; with -Command TEXT, TEXT run by /bin/sh, for the windows and scripts.
//
//   powershell [-NoLogo] [-NoProfile] [-ExecutionPolicy POLICY] [-NoExit] [-Command TEXT...]
//
// Options are matched without regard to letter case, as PowerShell does. -NoLogo and
// -NoProfile need nothing here: a shell prints no banner, and it is not started as a login
// shell, so no profile script is read. -NoExit keeps a window open; there is none here, so it
// changes nothing. As in PowerShell, -Command takes every argument after it, joined by blanks.
// An unknown option gives a message and exit code 1.
//
// TEXT is handed to /bin/sh with PowerShell's single-quoted strings ('...', where a doubled
// quote stands for one; U+2018 to U+201B are quotes too) turned into the shell's quoting.
// The cmdlets of Windows app packages and of the start menu fail with a message and exit
// code 1, and a leading switch of the console's output encoding is dropped (output here is
// UTF-8 already). A leading "Set-Location -LiteralPath '...'" changes to that folder itself,
// taking every character literally ("~" alone is the home folder, as in PowerShell); when the
// folder cannot be entered it says so on standard error and the rest still runs, as there.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii_case.hpp"

namespace {

using mireval::base::contains_ignoring_case;
using mireval::base::equal_ignoring_case;

struct Options {
  std::string execution_policy;
  bool no_exit = false;
  std::optional<std::string> command;
};

// One row per option: its name and whether it takes a value. New options join this table.
struct OptionSpec {
  const char* name;
  bool takes_value;
  void (*apply)(Options&, const std::string& value);
};

const OptionSpec kOptions[] = {
    {"-NoLogo", false, [](Options&, const std::string&) {}},
    {"-NoProfile", false, [](Options&, const std::string&) {}},
    {"-ExecutionPolicy", true, [](Options& o, const std::string& value) { o.execution_policy = value; }},
    {"-NoExit", false, [](Options& o, const std::string&) { o.no_exit = true; }},
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (equal_ignoring_case(argv[i], "-Command")) {
      std::string text;
      for (int j = i + 1; j < argc; ++j) {
        if (j > i + 1) text += ' ';
        text += argv[j];
      }
      options.command = text;
      return true;
    }
    const OptionSpec* option = nullptr;
    for (const OptionSpec& candidate : kOptions) {
      if (equal_ignoring_case(argv[i], candidate.name)) option = &candidate;
    }
    if (option == nullptr) {
      std::fprintf(stderr, "powershell stand-in: unsupported argument \"%s\"\n", argv[i]);
      return false;
    }
    std::string value;
    if (option->takes_value) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "powershell stand-in: %s needs a value\n", option->name);
        return false;
      }
      value = argv[++i];
    }
    option->apply(options, value);
  }
  return true;
}

std::string login_shell() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_shell != nullptr) {
    const std::string shell = entry->pw_shell;
    if (!shell.empty() && ::access(shell.c_str(), X_OK) == 0) return shell;
  }
  return "/bin/sh";
}

// The length of a PowerShell single quote at the start of `text` (U+0027, or U+2018 to
// U+201B as E2 80 98..9B), 0 when there is none.
std::size_t single_quote_length(std::string_view text) {
  if (!text.empty() && text[0] == '\'') return 1;
  if (text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x80' && text[2] >= '\x98' && text[2] <= '\x9B') return 3;
  return 0;
}

// The single-quoted string at the start of `text`, which starts with a quote: its value (a
// doubled quote stands for the first of the two), and whether it was closed before the text
// ended. `text` is moved past it.
struct SingleQuoted {
  std::string value;
  bool closed = false;
};

SingleQuoted take_single_quoted(std::string_view& text) {
  text.remove_prefix(single_quote_length(text));
  SingleQuoted quoted;
  while (!text.empty()) {
    const std::size_t quote = single_quote_length(text);
    if (quote == 0) {
      quoted.value.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    const std::string_view mark = text.substr(0, quote);
    text.remove_prefix(quote);
    const std::size_t next = single_quote_length(text);
    if (next == 0) {
      quoted.closed = true;
      return quoted;
    }
    quoted.value.append(mark);
    text.remove_prefix(next);
  }
  return quoted;
}

// PowerShell's single-quoted strings in the shell's quoting; double-quoted strings and
// everything else are copied as they are.
std::string to_shell_quoting(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    if (text[0] == '"') {
      const std::size_t end = text.find('"', 1);
      const std::size_t n = end == std::string_view::npos ? text.size() : end + 1;
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    if (single_quote_length(text) == 0) {
      out.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    out.push_back('\'');
    for (const char c : take_single_quoted(text).value) {
      if (c == '\'') {
        out.append("'\\''");
      } else {
        out.push_back(c);
      }
    }
    out.push_back('\'');
  }
  return out;
}

// Moves `text` past the word `word` (any letter case) and the blanks after it; there must be
// at least one.
bool take_word(std::string_view& text, std::string_view word) {
  if (text.size() < word.size() || !equal_ignoring_case(text.substr(0, word.size()), word)) return false;
  std::string_view rest = text.substr(word.size());
  if (rest.empty() || !std::isspace(static_cast<unsigned char>(rest[0]))) return false;
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest[0]))) rest.remove_prefix(1);
  text = rest;
  return true;
}

// A leading "Set-Location -LiteralPath '...'" (and the ";" after it) done here and taken off
// `text`; any other text is left as it is.
void change_location(std::string& text) {
  std::string_view rest = text;
  if (!take_word(rest, "Set-Location") || !take_word(rest, "-LiteralPath")) return;
  if (single_quote_length(rest) == 0) return;
  const SingleQuoted quoted = take_single_quoted(rest);
  if (!quoted.closed) return;
  const std::string& folder = quoted.value;
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (!rest.empty() && rest[0] != ';') return;
  if (!rest.empty()) rest.remove_prefix(1);
  const char* home = std::getenv("HOME");
  const std::string target = folder == "~" && home != nullptr ? std::string(home) : folder;
  if (::chdir(target.c_str()) != 0) {
    std::fprintf(stderr, "Set-Location: Cannot find path '%s': %s\n", folder.c_str(), std::strerror(errno));
  }
  text = std::string(rest);
}

int run_command(std::string text) {
  for (const char* cmdlet : {"Get-AppxPackage", "Add-AppxPackage", "Get-StartApps"}) {
    if (contains_ignoring_case(text, cmdlet)) {
      std::fprintf(stderr, "powershell stand-in: %s is not available: Windows app packages exist only on Windows\n",
                   cmdlet);
      return 1;
    }
  }
  constexpr std::string_view kOutputEncoding = "[Console]::OutputEncoding = ";
  if (text.starts_with(kOutputEncoding)) {
    const std::size_t end = text.find(';');
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    while (!text.empty() && text[0] == ' ') text.erase(0, 1);
  }
  change_location(text);
  const std::string script = to_shell_quoting(text);
  const char* args[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  ::execv("/bin/sh", const_cast<char**>(args));
  std::perror("powershell stand-in: exec failed");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 1;
  if (options.command) return run_command(*options.command);
  const std::string shell = login_shell();
  std::vector<char*> args{const_cast<char*>(shell.c_str()), const_cast<char*>("-i"), nullptr};
  ::execv(shell.c_str(), args.data());
  std::perror("powershell stand-in: exec failed");
  return 1;
}
