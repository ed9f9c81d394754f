/*
 * Checks how CallArgs turns a command's JSON payload into typed values, and what it says when it
 * can't. The first two tests describe each command as a Reader, run its reads through read_error
 * and compare one string: the rejection text, or the marker `<decoded>`. Those readers drop the
 * values they read, so returned values are checked in the last test, which calls CallArgs
 * directly. A CallArgs is used in two steps: do all the reads, then test the object itself, since
 * a failed read leaves its error there.
 */
#include <gtest/gtest.h>

#include <functional>

#include "webview/call_args.hpp"

namespace {

using namespace mireval::webview;

// A command's name and how it reads its arguments, as the command rows do.
struct Reader {
  // Ends up in the rejection text after "for command", so the expected strings must spell it the
  // same way.
  std::string name;
  // What the reads return is thrown away; only their order, keys and types matter, because the
  // first read that fails decides the error.
  std::function<void(CallArgs&)> read;
};

// Runs every read before looking at the result. The readers don't stop after a failure, so the
// text that comes back relies on CallArgs keeping its first error. The JSON must be well formed:
// Json::parse throws on bad syntax, which would fail the test without giving a rejection text.
std::string read_error(const Reader& r, const std::string& json) {
  const Json payload = Json::parse(json);
  CallArgs in(r.name, payload, Wording::Typed);
  r.read(in);
  return in ? "<decoded>" : in.error();
}

TEST(CallArgs, RejectionTexts) {
  // Two required strings, so the cases can show the error moving on: `{}` is rejected for `tool`,
  // and `{"tool":"npm"}` for `url`.
  const Reader set_mirror{"set_mirror", [](CallArgs& in) {
                            in.text("tool");
                            in.text("url");
                          }};
  // `cwd` is read first, so the cases aimed at a later argument must carry a valid one, or its
  // absence would be reported instead.
  const Reader spawn{"spawn_terminal", [](CallArgs& in) {
                       in.text("cwd");
                       in.optional_text("command");
                       in.optional_text("agent");
                       in.u16("cols");
                       in.u16("rows");
                     }};
  // A single u64 read, which lets the cases feed each wrong JSON type to the same check.
  const Reader kill{"kill_terminal", [](CallArgs& in) { in.u64("id"); }};
  // The second argument replaces the default "a string" at the end of the rejection.
  const Reader node{"check_node_version", [](CallArgs& in) { in.text("versionStr", "a borrowed string"); }};
  // Optional means that the key may be absent, not that a wrong type is let through: "yes" is
  // still rejected.
  const Reader batch{"install_all_software", [](CallArgs& in) { in.optional_boolean("force"); }};
  // Both cases leave out `sha256` and still get as far as `installDirs`. There a value that is no
  // list fails as a whole ("expected a sequence"), while `["a",3]` fails on its element 3
  // ("expected a string").
  const Reader skills{"install_skill_package", [](CallArgs& in) {
                        in.text("projectPath");
                        in.text("packageUrl");
                        in.optional_text("sha256");
                        in.optional_text_list("installDirs");
                      }};
  // The number 1 does not count as true.
  const Reader pin{"set_session_project_pinned", [](CallArgs& in) { in.boolean("pinned"); }};
  struct Case {
    // Points at one of the readers above, which must outlive the table.
    const Reader* r;
    std::string json;
    std::string error;
  };
  // Left without its closing brace so that a case can append members. The case that does so
  // repeats `cols`, giving 80 and then 70000, and its expected text holds because the parser keeps
  // the last of two equal keys.
  const std::string s = R"({"cwd":"C:\\p","cols":80,"rows":24)";
  const Case cases[] = {
      {&set_mirror, "{}", "invalid args `tool` for command `set_mirror`: command set_mirror missing required key tool"},
      {&set_mirror, "[1]",
       "invalid args `tool` for command `set_mirror`: command set_mirror missing required key tool"},
      {&set_mirror, "null",
       "invalid args `tool` for command `set_mirror`: command set_mirror missing required key tool"},
      {&set_mirror, R"({"tool":null})",
       "invalid args `tool` for command `set_mirror`: invalid type: null, expected a string"},
      {&set_mirror, R"({"tool":"npm"})",
       "invalid args `url` for command `set_mirror`: command set_mirror missing required key url"},
      // Only the first bad argument in table order is reported.
      {&set_mirror, R"({"tool":1,"url":2})",
       "invalid args `tool` for command `set_mirror`: invalid type: integer `1`, expected a string"},
      {&spawn, s + R"(,"cols":70000})",
       "invalid args `cols` for command `spawn_terminal`: invalid value: integer `70000`, expected u16"},
      {&spawn, R"({"cwd":"","cols":-1,"rows":1})",
       "invalid args `cols` for command `spawn_terminal`: invalid value: integer `-1`, expected u16"},
      {&spawn, R"({"cwd":"","cols":80.5,"rows":1})",
       "invalid args `cols` for command `spawn_terminal`: invalid type: floating point `80.5`, expected u16"},
      {&spawn, R"({"cwd":"","cols":80.0,"rows":1})",
       "invalid args `cols` for command `spawn_terminal`: invalid type: floating point `80.0`, expected u16"},
      {&spawn, R"({"cwd":"","cols":8e1,"rows":1})",
       "invalid args `cols` for command `spawn_terminal`: invalid type: floating point `80.0`, expected u16"},
      {&spawn, R"({"cwd":"","command":5,"cols":1,"rows":1})",
       "invalid args `command` for command `spawn_terminal`: invalid type: integer `5`, expected a string"},
      {&kill, R"({"id":"7"})",
       "invalid args `id` for command `kill_terminal`: invalid type: string \"7\", expected u64"},
      {&kill, R"({"id":"a\"b\\c\nd\u0001"})",
       "invalid args `id` for command `kill_terminal`: invalid type: string \"a\\\"b\\\\c\\nd\\u{1}\", expected u64"},
      {&kill, R"({"id":true})",
       "invalid args `id` for command `kill_terminal`: invalid type: boolean `true`, expected u64"},
      {&kill, R"({"id":[]})", "invalid args `id` for command `kill_terminal`: invalid type: sequence, expected u64"},
      {&kill, R"({"id":{}})", "invalid args `id` for command `kill_terminal`: invalid type: map, expected u64"},
      {&kill, R"({"id":-5})",
       "invalid args `id` for command `kill_terminal`: invalid value: integer `-5`, expected u64"},
      {&node, R"({"versionStr":22})",
       "invalid args `versionStr` for command `check_node_version`: invalid type: integer `22`, expected a borrowed "
       "string"},
      {&batch, R"({"force":"yes"})",
       "invalid args `force` for command `install_all_software`: invalid type: string \"yes\", expected a boolean"},
      {&skills, R"({"projectPath":"","packageUrl":"","installDirs":["a",3]})",
       "invalid args `installDirs` for command `install_skill_package`: invalid type: integer `3`, expected a string"},
      {&skills, R"({"projectPath":"","packageUrl":"","installDirs":"a"})",
       "invalid args `installDirs` for command `install_skill_package`: invalid type: string \"a\", expected a "
       "sequence"},
      {&pin, R"({"pinned":1})",
       "invalid args `pinned` for command `set_session_project_pinned`: invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(*c.r, c.json), c.error) << c.json;
}

// Numbers appear in rejection texts as integers when they are JSON integers that fit 64 bits,
// and otherwise as the shortest decimals that read back as the same double.
TEST(CallArgs, NumberFormsInRejectionTexts) {
  // Reads `cwd` and `cols` alone. The payload built below has no `rows`, so reading that too would
  // turn the accepted 65535 into a rejection.
  const Reader spawn{"spawn_terminal", [](CallArgs& in) {
                       in.text("cwd");
                       in.u16("cols");
                     }};
  const Reader kill{"kill_terminal", [](CallArgs& in) { in.u64("id"); }};
  struct Case {
    const Reader* r;
    // Kept as text and pasted into the payload, so that the parser sees the exact spelling.
    // `80.0`, `8e1` and `800E-1` would be the same double in C++, and 18446744073709551616 fits no
    // 64-bit integer.
    std::string number;
    std::string detail;  // empty: accepted
  };
  // The rows sit on both sides of each limit. 65535 is the largest u16. 18446744073709551615 is
  // the largest u64, so it passes for `id` but is an invalid value for `cols`; one more makes it a
  // double, and the rejection changes from "invalid value" to "invalid type". Doubles switch to
  // exponent form between 1e15 and 1e16, and between 0.00001 and 1e-6.
  const Case cases[] = {
      {&spawn, "70000", "invalid value: integer `70000`, expected u16"},
      {&spawn, "-1", "invalid value: integer `-1`, expected u16"},
      {&spawn, "65535", ""},
      {&spawn, "18446744073709551615", "invalid value: integer `18446744073709551615`, expected u16"},
      {&kill, "18446744073709551615", ""},
      {&kill, "-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
      {&spawn, "80.5", "invalid type: floating point `80.5`, expected u16"},
      {&spawn, "80.0", "invalid type: floating point `80.0`, expected u16"},
      {&spawn, "8e1", "invalid type: floating point `80.0`, expected u16"},
      {&spawn, "800E-1", "invalid type: floating point `80.0`, expected u16"},
      {&spawn, "0.1", "invalid type: floating point `0.1`, expected u16"},
      {&spawn, "-0.0", "invalid type: floating point `-0.0`, expected u16"},
      {&spawn, "-2.5", "invalid type: floating point `-2.5`, expected u16"},
      {&spawn, "123456789.125", "invalid type: floating point `123456789.125`, expected u16"},
      {&spawn, "1e15", "invalid type: floating point `1000000000000000.0`, expected u16"},
      {&spawn, "1e16", "invalid type: floating point `1e16`, expected u16"},
      {&spawn, "1.5e16", "invalid type: floating point `1.5e16`, expected u16"},
      {&spawn, "0.00001", "invalid type: floating point `0.00001`, expected u16"},
      {&spawn, "1e-6", "invalid type: floating point `1e-6`, expected u16"},
      {&spawn, "1e-7", "invalid type: floating point `1e-7`, expected u16"},
      {&spawn, "-2.5e-7", "invalid type: floating point `-2.5e-7`, expected u16"},
      {&spawn, "1.7976931348623157e308", "invalid type: floating point `1.7976931348623157e308`, expected u16"},
      {&spawn, "5e-324", "invalid type: floating point `5e-324`, expected u16"},
      // Integers beyond 64 bits are read as doubles.
      {&kill, "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {&kill, "-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected u64"},
  };
  for (const auto& c : cases) {
    // The reader is recognised by its address, so a third reader would wrongly get `id` here. The
    // reference is bound to a temporary string, which therefore lives until the end of the loop
    // body.
    const std::string& key = c.r == &spawn ? "cols" : "id";
    // The table holds only the part after the colon. For `80.5` this puts "invalid args `cols` for
    // command `spawn_terminal`: " in front of it.
    const std::string expected =
        c.detail.empty() ? "<decoded>" : "invalid args `" + key + "` for command `" + c.r->name + "`: " + c.detail;
    // The number is written under both keys, and each reader looks only at its own: 70000 gives
    // `{"cwd":"","cols":70000,"id":70000}`.
    EXPECT_EQ(read_error(*c.r, R"({"cwd":"","cols":)" + c.number + R"(,"id":)" + c.number + "}"), expected) << c.number;
  }
}

TEST(CallArgs, AcceptedValues) {
  // Covers an optional key that is null (`command`), one that is absent (`agent`), and a key that
  // is not read at all (`extra`), which must not cause a rejection.
  const Json spawn = Json::parse(R"({"cwd":"~","command":null,"cols":0,"rows":65535,"extra":[1]})");
  CallArgs in("spawn_terminal", spawn, Wording::Typed);
  EXPECT_EQ(in.text("cwd"), "~");
  EXPECT_EQ(in.optional_text("command"), std::nullopt);
  EXPECT_EQ(in.optional_text("agent"), std::nullopt);
  // 0 and 65535 are the two ends of the u16 range, and both must be accepted.
  EXPECT_EQ(in.u16("cols"), 0);
  EXPECT_EQ(in.u16("rows"), 65535);
  EXPECT_TRUE(in);

  // 18446744073709551615 has no exact double: it would round up to 18446744073709551616. Getting
  // it back unchanged shows that it was read as an integer.
  const Json read = Json::parse(R"({"id":18446744073709551615,"afterSeq":3})");
  CallArgs big("read_terminal_buffer", read, Wording::Typed);
  EXPECT_EQ(big.u64("id"), UINT64_MAX);
  EXPECT_EQ(big.optional_u64("afterSeq"), 3u);
  EXPECT_TRUE(big);

  // The other arguments of this command are missing, which does no harm: a key is checked only
  // when it is read.
  const Json skills = Json::parse(R"({"installDirs":["a","b"]})");
  CallArgs dirs("install_skill_package", skills, Wording::Typed);
  // The parentheses around the vector keep the macro from splitting its arguments at the comma
  // between the braces.
  EXPECT_EQ(dirs.optional_text_list("installDirs"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(dirs);
}

}  // namespace
