// The mirror lists: their defaults, their reading, and what may never be in them.
#include "commands/env/mirror_lists.hpp"

#include <gtest/gtest.h>

#include "mireval/build_settings.hpp"

namespace {

using namespace mireval;
using Lines = std::vector<std::string>;

TEST(MirrorLists, DefaultsAreTheDomesticMirrorsInOrder) {
  EXPECT_EQ(env::npm_registry_mirrors(),
            (Lines{"https://registry.npmmirror.com", "https://mirrors.cloud.tencent.com/npm/",
                   "https://repo.huaweicloud.com/repository/npm/"}));
  EXPECT_EQ(env::pypi_index_mirrors(),
            (Lines{"https://pypi.tuna.tsinghua.edu.cn/simple", "https://mirrors.aliyun.com/pypi/simple/",
                   "https://pypi.mirrors.ustc.edu.cn/simple/"}));
}

// The addresses reach npm and pip through cmd, which would act on any of these.
TEST(MirrorLists, BuiltInListsHoldNoCharacterThatCmdInterprets) {
  for (const auto& setting : {settings::NPM_REGISTRY_MIRRORS, settings::PYPI_INDEX_MIRRORS}) {
    const std::string_view value = setting.built_in;
    EXPECT_EQ(value.find_first_of("&|^%\"<>"), std::string_view::npos) << setting.name << " = " << value;
    for (const auto& entry : env::split_mirror_list(value)) EXPECT_EQ(entry.rfind("https://", 0), 0u) << entry;
  }
}

TEST(MirrorLists, SplitsAtSemicolonsKeepingEachAddressAsWritten) {
  struct Case {
    std::string list;
    Lines entries;
  };
  for (const Case& c : {Case{"", {}}, Case{";; ;", {}}, Case{"https://a/", {"https://a/"}},
                        Case{" https://a ;https://b/simple/;", {"https://a", "https://b/simple/"}}}) {
    EXPECT_EQ(env::split_mirror_list(c.list), c.entries) << c.list;
  }
}

}  // namespace
