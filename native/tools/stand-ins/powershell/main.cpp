// Linux stand-in for Windows' powershell in terminal sessions: an interactive POSIX shell (the
// user's login shell, else /bin/sh) in the same folder and environment.
//
//   powershell [-NoLogo] [-NoProfile] [-ExecutionPolicy POLICY]
//
// Options are matched without regard to letter case, as PowerShell does. -NoLogo and
// -NoProfile need nothing here: a shell prints no banner, and it is not started as a login
// shell, so no profile script is read. An unknown option gives a message and exit code 1.
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string execution_policy;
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
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : kOptions) {
      if (::strcasecmp(argv[i], candidate.name) == 0) spec = &candidate;
    }
    if (spec == nullptr) {
      std::fprintf(stderr, "powershell stand-in: unsupported argument \"%s\"\n", argv[i]);
      return false;
    }
    std::string value;
    if (spec->takes_value) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "powershell stand-in: %s needs a value\n", spec->name);
        return false;
      }
      value = argv[++i];
    }
    spec->apply(options, value);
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 1;
  const std::string shell = login_shell();
  std::vector<char*> args{const_cast<char*>(shell.c_str()), const_cast<char*>("-i"), nullptr};
  ::execv(shell.c_str(), args.data());
  std::perror("powershell stand-in: exec failed");
  return 1;
}
