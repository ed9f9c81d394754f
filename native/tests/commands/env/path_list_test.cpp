#include "commands/env/path_list.hpp"

#include <gtest/gtest.h>

namespace {

using namespace mireval::env;
using Entries = std::vector<std::string>;

TEST(PathList, SplitsWithQuotesAndEmptyEntries) {
  EXPECT_EQ(split_path_entries("", ';'), Entries{""});
  EXPECT_EQ(split_path_entries("a;;b;", ';'), (Entries{"a", "", "b", ""}));
  EXPECT_EQ(split_path_entries("\"C:\\semi;colon\";%USERPROFILE%\\bin", ';'),
            (Entries{"C:\\semi;colon", "%USERPROFILE%\\bin"}));
  EXPECT_EQ(split_path_entries("a:\"b:c\"", ':'), (Entries{"a", "b:c"}));
}

TEST(PathList, AppendsOnlyWhatIsNotThere) {
  struct Case {
    std::string list, entry;
    char separator;
    std::string result;
  };
  const Case cases[] = {
      {"", "C:\\x", ';', "C:\\x"},
      {"C:\\a", "C:\\x", ';', "C:\\a;C:\\x"},
      {"C:\\a;", "C:\\x", ';', "C:\\a;;C:\\x"},      // a trailing ";" stays and gets a second one
      {"C:\\A;c:\\x", "C:\\X", ';', "C:\\A;c:\\x"},  // ASCII case is ignored...
      {"C:\\Ä", "C:\\ä", ';', "C:\\Ä;C:\\ä"},        // ...other case is not
      {"C:\\x\\", "C:\\x", ';', "C:\\x\\;C:\\x"},    // no trailing backslash removed
      {"C:\\a", "", ';', "C:\\a;"},
      {"C:\\a;", "", ';', "C:\\a;"},
      {"%SystemRoot%", "C:\\Windows", ';', "%SystemRoot%;C:\\Windows"},
      // An entry that holds the separator keeps its quotes, so it is read back as one entry.
      {"C:\\a", "C:\\semi;colon", ';', "C:\\a;\"C:\\semi;colon\""},
      {"C:\\a;\"C:\\semi;colon\"", "C:\\semi;colon", ';', "C:\\a;\"C:\\semi;colon\""},
      {"/usr/bin", "/opt/semi;colon", ':', "/usr/bin:/opt/semi;colon"},
      {"/usr/bin", "C:\\x", ':', "/usr/bin:\"C:\\x\""},
  };
  for (const auto& c : cases) {
    const std::string once = append_path_entry(c.list, c.entry, c.separator);
    EXPECT_EQ(once, c.result) << c.list << " + " << c.entry;
    EXPECT_EQ(append_path_entry(once, c.entry, c.separator), once) << "appended twice: " << c.entry;
  }
}

// Appending many entries at once gives what appending them one by one gives, empty entries
// included.
TEST(PathList, AppendsManyAsOneByOne) {
  struct Case {
    std::string list;
    Entries entries;
  };
  Entries many;
  for (int i = 0; i < 1'000; ++i) many.push_back("C:\\tools\\" + std::to_string(i % 700));
  const Case cases[] = {
      {"", {"", "C:\\x"}},
      {"", {"C:\\x", ""}},
      {"C:\\a", {"", "", "c:\\A", "C:\\b"}},
      {"C:\\a;", {"", "C:\\semi;colon", "C:\\SEMI;colon"}},
      {"C:\\tools\\7", many},
  };
  for (const auto& c : cases) {
    std::string one_by_one = c.list;
    for (const auto& entry : c.entries) one_by_one = append_path_entry(one_by_one, entry, ';');
    EXPECT_EQ(append_path_entries(c.list, c.entries, ';'), one_by_one) << c.list;
  }
}

TEST(PathList, ReadsThePathValueOfAListing) {
  struct Case {
    std::string listing;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"\r\nHKEY_CURRENT_USER\\Environment\r\n    Path    REG_EXPAND_SZ    %USERPROFILE%\\bin;C:\\用户\r\n\r\n",
       "%USERPROFILE%\\bin;C:\\用户"},
      {"\nHKEY_CURRENT_USER\\Environment\n    PATH    REG_SZ    C:\\a;C:\\REG_SZ\n", "C:\\a;C:\\REG_SZ"},
      {"    path    REG_EXPAND_SZ    \r\n", ""},
      // A Path line without a type word is passed over.
      {"    Path    REG_MULTI_SZ    x\r\n    Path    REG_SZ    y\r\n", "y"},
      {"ERROR: The system was unable to find the specified registry key or value.\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_reg_path_value(c.listing), c.value) << c.listing;
}

}  // namespace
