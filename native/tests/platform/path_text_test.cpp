#include "platform/path_text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace mireval;
namespace fs = std::filesystem;

TEST(PathText, ReplacesWhatIsNotUtf8) {
#ifdef _WIN32
  // Windows names are UTF-16 and may hold a lone surrogate.
  const fs::path odd(std::wstring{L'a', L'\\', static_cast<wchar_t>(0xD800), L'\\', L'b'});
  EXPECT_EQ(platform::path_text(odd), "a\\\xEF\xBF\xBD\\b");
#else
  // POSIX names are bytes and need not be UTF-8.
  const fs::path odd("a/\xff/b");
  EXPECT_EQ(platform::path_text(odd), "a/\xEF\xBF\xBD/b");
#endif
  EXPECT_EQ(platform::generic_path_text(odd), "a/\xEF\xBF\xBD/b");
}

}  // namespace
