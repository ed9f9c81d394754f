#include <gtest/gtest.h>

#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;

test::Run test_invoke(const platform::Environment& env, const std::string& name, const std::string& json) {
  return test::run(platform::path_text(test::bin_dir() / "test-invoke"), {name, json}, env);
}

class Harness : public ::testing::Test {
 protected:
  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path());
};

TEST_F(Harness, GetPlatformAnswersWindowsWhateverThePayload) {
  for (const char* payload : {"{}", R"({"a":1})", "null", "[1,2]", R"("text")"}) {
    auto r = test::invoke(env, "get_platform", std::string(payload));
    EXPECT_EQ(r.exit_code, 0) << payload;
    EXPECT_EQ(r.out, "ok \"windows\"\n") << payload;
  }
  EXPECT_EQ(test::invoke(env, "get_platform").out, "ok \"windows\"\n");
}

TEST_F(Harness, NamesAreMatchedExactly) {
  for (const char* name : {"Get_platform", "get_platform ", " get_platform", "get_platfor", ""}) {
    auto r = test::invoke(env, name);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "err \"Command " + std::string(name) + " not found\"\n") << "[" << name << "]";
  }
}

TEST_F(Harness, UsageErrorsExitWithTwo) {
  EXPECT_EQ(test::run(platform::path_text(test::invoke_program()), {}, env).exit_code, 2);
  EXPECT_EQ(test::invoke(env, "get_platform", "{not json").exit_code, 2);
  EXPECT_EQ(test::run(platform::path_text(test::invoke_program()), {"a", "{}", "extra"}, env).exit_code, 2);
}

TEST_F(Harness, DecodesEveryKindThroughTheRealSurface) {
  auto ok = test_invoke(
      env, "test_echo",
      R"({"text":"中文","flag":false,"small":65535,"big":18446744073709551615,"maybeFlag":null,"list":["x"],"extra":1})");
  EXPECT_EQ(ok.out,
            "ok {\"text\":\"中文\",\"flag\":false,\"small\":65535,\"big\":18446744073709551615,\"maybeText\":null,"
            "\"maybeFlag\":null,\"maybeBig\":null,\"list\":[\"x\"]}\n");
  auto bad = test_invoke(env, "test_echo", R"({"text":"a","flag":"no","small":-1})");
  EXPECT_EQ(
      bad.out,
      "err \"invalid args `flag` for command `test_echo`: invalid type: string \\\"no\\\", expected a boolean\"\n");
}

TEST_F(Harness, AsyncRejectionArrivesFromTheTask) {
  auto bad = test_invoke(env, "test_async_echo", R"({"text":"a","list":[1]})");
  EXPECT_EQ(bad.exit_code, 0);
  EXPECT_EQ(
      bad.out,
      "err \"invalid args `list` for command `test_async_echo`: invalid type: integer `1`, expected a string\"\n");
}

TEST_F(Harness, EventsFromWorkerThreadsPrintInOrderBeforeTheAnswer) {
  auto r = test_invoke(env, "test_emit", R"({"count":200})");
  ASSERT_EQ(r.lines.size(), 201u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(r.lines[i], "event test-progress {\"n\":" + std::to_string(i) + "}");
  EXPECT_EQ(r.lines.back(), "ok 200");
}

TEST_F(Harness, ScriptModeAnswersInOrderAndWaitsForAsyncAnswers) {
  const std::string script =
      "# comment\n"
      "test_sleep_async {\"ms\":300}\n"
      "get_platform\n"
      "\n"
      "wait 10\n"
      "test_emit {\"count\":2}\n"
      "wait-event test-progress 1000\n"
      "wait-event test-progress 1000\n"
      "wait-event test-progress 50\n"
      "nope {}\n";
  auto r = test::run(platform::path_text(test::bin_dir() / "test-invoke"), {"-"}, env, script);
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<std::string> expected = {
      "ok \"windows\"", "event test-progress {\"n\":0}", "event test-progress {\"n\":1}",
      "ok 2",           "timeout test-progress",         "err \"Command nope not found\"",
      "ok 300",  // the asynchronous answer, waited for after the end of input
  };
  EXPECT_EQ(r.lines, expected);
}

TEST_F(Harness, ScriptWithInvalidJsonIsAUsageError) {
  auto r = test::invoke_script(env, "get_platform {oops\n");
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
