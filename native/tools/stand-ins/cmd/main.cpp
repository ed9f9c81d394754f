// Linux stand-in for Windows' cmd: "cmd /C TOOL ARGS..." runs TOOL found on PATH with ARGS and
// passes its exit status on. A tool that cannot be found gives cmd's own message and exit
// code 1 (Windows' 9009 does not fit an exit status here).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_lookup.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || (std::string_view(argv[1]) != "/C" && std::string_view(argv[1]) != "/c")) {
    std::fprintf(stderr, "cmd stand-in: only \"cmd /C TOOL ARGS...\" is supported\n");
    return 1;
  }
  if (argc < 3) return 0;
  const std::string tool = argv[2];
  auto path = mireval::platform::find_executable(tool);
  if (!path) {
    std::fprintf(stderr,
                 "'%s' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n",
                 tool.c_str());
    return 1;
  }
  std::vector<char*> args(argv + 2, argv + argc);
  args.push_back(nullptr);
  ::execv(path->c_str(), args.data());
  std::perror("cmd stand-in: exec failed");
  return 1;
}
