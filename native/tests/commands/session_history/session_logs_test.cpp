#include "commands/session_history/session_logs.hpp"

#include <gtest/gtest.h>

namespace {

using namespace mireval::session_history;

TEST(SessionTitles, TrimmedAndCutAfter96Characters) {
  const std::string a96(96, 'a');
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {" \u3000\t", std::nullopt},
      {"  title\n", "title"},
      {a96, a96},
      {"\u00A0" + a96 + "b ", a96 + "..."},
      {std::string(100, 'x'), std::string(96, 'x') + "..."},
  };
  for (const auto& [text, title] : cases) EXPECT_EQ(truncate_session_title(text), title) << text.value_or("(none)");
}

TEST(SessionSort, NewestFirstNullsLastStable) {
  auto item = [](std::string id, std::optional<std::uint64_t> updated) {
    SessionHistoryItem i;
    i.session_id = std::move(id);
    i.updated_at = updated;
    return i;
  };
  std::vector<SessionHistoryItem> items = {item("n1", std::nullopt), item("a", 5), item("b", 9), item("c", 5),
                                           item("n2", std::nullopt), item("d", 0)};
  sort_session_items(items);
  std::vector<std::string> order;
  for (const auto& i : items) order.push_back(i.session_id);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c", "d", "n1", "n2"}));
}

TEST(SessionLogNames, OnlyTheExactJsonlExtension) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.jsonl", true},  {"a.b.jsonl", true},    {"..jsonl", true}, {".jsonl", false},
      {"a.JSONL", false}, {"a.jsonl.bak", false}, {"jsonl", false},  {"dir/x.jsonl", true},
  };
  for (const auto& [name, listed] : cases) EXPECT_EQ(has_jsonl_extension(name), listed) << name;
}

}  // namespace
