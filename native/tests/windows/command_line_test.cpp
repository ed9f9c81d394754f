// The command lines we build, split again by the system's own CommandLineToArgvW.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "base/win_cmdline.hpp"
#include "platform/windows/wide.hpp"

namespace {

using namespace mireval;

std::vector<std::string> split_by_the_system(const std::string& line) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(platform::to_wide(line).c_str(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(platform::to_utf8(wide[i]));
  LocalFree(wide);
  return args;
}

TEST(CommandLineToArgvW, SplitsOurLinesBackIntoTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"plain", "two words", "tab\there"},
      {"", "empty before", ""},
      {R"(say "hi")", R"("quoted")", R"(")"},
      {R"(C:\dir\)", R"(C:\dir with space\)", R"(a\\b)", R"(trailing\\)"},
      {R"(back\"quote)", R"(\\\")", R"(\)"},
      {"中文 参数", "emoji 😀", "--flag=value"},
      {"--registry", "https://registry.example.com/", "%PATH%", "a&b|c<d>e^f"},
  };
  for (const auto& args : cases) {
    const std::string program = R"(C:\Program Files\nodejs\node.exe)";
    const std::string line = base::windows_command_line(program, args);
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(split_by_the_system(line), expected) << line;
  }
}

}  // namespace
