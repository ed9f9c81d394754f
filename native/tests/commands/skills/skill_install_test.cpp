// install_skill_package through the harness, against a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/ascii_case.hpp"
#include "commands/skills/zip_fixture.hpp"
#include "platform/path_text.hpp"
#include "support/local_http_server.hpp"
#include "support/test_support.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using test::reply;

// The SHA-256 of the package the fixture serves, worked out by the test from the served bytes.
std::string sha256_hex(const std::string& bytes, const fs::path& scratch) {
  // The digest comes from the system's sha256sum rather than the program's own hashing, so a
  // mistake there can't cancel itself out in the test. The scratch file is removed again once the
  // tool has read it.
  test::write_file(scratch, bytes);
  platform::Environment env;
  env.set("PATH", "/usr/bin:/bin");
  auto r = test::run("sha256sum", {scratch.string()}, env);
  fs::remove(scratch);
  // sha256sum prints the digest first and then the file name; 32 bytes in hex are the 64
  // characters kept here.
  return r.out.substr(0, 64);
}

// Gives each test its own folder, environment and HTTP server, with a small package already served
// at /pkg.zip. The harness answers with one line, "ok " or "err " followed by JSON, which is why
// the tests cut off three or four characters before parsing.
class InstallSkillPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(project);
    // The entries mix a folder, three compression methods and a name with backslashes, so an
    // ordinary install covers them all. The folder entry must not show up among the installed
    // files, and the backslashes must come back as slashes.
    test::make_zip(dir / "pkg.zip", {{"my-skill/", "", "stored", "dir"},
                                     {"my-skill/SKILL.md", "# skill", "deflate"},
                                     {"my-skill\\docs\\a.md", "a", "xz"}});
    package = test::read_file(dir / "pkg.zip");
    digest = sha256_hex(package, dir / "scratch");
    server.route("/pkg.zip", reply(200, package));
  }

  // Fills in the project folder and package address only when the key is absent, so a test names
  // just what it varies. A key given as null or blank is passed on unchanged.
  test::Run install(Json args) {
    if (!args.contains("projectPath")) args["projectPath"] = project.string();
    if (!args.contains("packageUrl")) args["packageUrl"] = server.url("/pkg.zip");
    return test::invoke(env, "install_skill_package", args.dump());
  }

  // Builds the whole expected output line. Going through Json gives the same escaping as the
  // answer: a message ending in C:\x is expected with its backslash doubled.
  static std::string err(const std::string& text) { return "err " + Json(text).dump() + "\n"; }

  // The downloaded package's temporary file is gone after every call.
  void expect_no_temp_file() const { EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "a temporary file was left behind"; }

  // Must stay the first member: the initializers of env and project below read it, and members are
  // initialized in the order of declaration.
  test::TempDir dir;
  platform::Environment env = test::sandbox_env(dir.path());
  fs::path project = dir / "project";
  test::LocalHttpServer server;
  std::string package;
  std::string digest;
  // The order matters, since it is compared as a list: the package's files in archive order.
  const std::vector<std::string> files{"my-skill/SKILL.md", "my-skill/docs/a.md"};
};

TEST_F(InstallSkillPackage, UnpacksIntoTheThreeDefaultFolders) {
  // The digest is sent in upper case and must still match, while a null installDirs selects the
  // default folders.
  auto r = install({{"sha256", base::ascii_upper(digest)}, {"installDirs", nullptr}});
  ASSERT_EQ(r.out.rfind("ok ", 0), 0u) << r.out;
  const Json answer = Json::parse(r.out.substr(3));
  const std::vector<std::string> dirs{(project / ".claude" / "skills").string(),
                                      (project / ".codex" / "skills").string(),
                                      (project / ".agents" / "skills").string()};
  const Json expected{{"install_dir", dirs[0]}, {"install_dirs", dirs}, {"installed_files", files}};
  EXPECT_EQ(answer, expected);
  EXPECT_EQ(answer.dump(), expected.dump()) << "the members keep their order";
  for (const auto& folder : dirs)
    EXPECT_EQ(test::read_file(platform::path_from_text(folder) / "my-skill" / "docs" / "a.md"), "a");
  expect_no_temp_file();
}

TEST_F(InstallSkillPackage, UnpacksIntoTheGivenFoldersBelowTheBase) {
  struct Case {
    std::string project_path;
    Json install_dirs;
    std::vector<fs::path> expected;
  };
  const fs::path home = dir / "home";
  // Blanks around the project path are dropped. A folder given twice is installed without error
  // and reported twice. A blank project path means the home folder, and an empty list gives the
  // same three defaults as null.
  const std::vector<Case> cases{
      {project.string(), Json::array({"skills/custom"}), {project / "skills" / "custom"}},
      {"  " + project.string() + "\t", Json::array({"a", "a"}), {project / "a", project / "a"}},
      {" ", Json::array(), {home / ".claude" / "skills", home / ".codex" / "skills", home / ".agents" / "skills"}},
  };
  for (const auto& c : cases) {
    auto r = install({{"projectPath", c.project_path}, {"installDirs", c.install_dirs}});
    ASSERT_EQ(r.out.rfind("ok ", 0), 0u) << r.out;
    const Json answer = Json::parse(r.out.substr(3));
    // Stops the test on a wrong size, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(answer["install_dirs"].size(), c.expected.size()) << r.out;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(answer["install_dirs"][i], c.expected[i].string());
      EXPECT_EQ(test::read_file(c.expected[i] / "my-skill" / "SKILL.md"), "# skill");
    }
    EXPECT_EQ(answer["installed_files"], Json(files));
    expect_no_temp_file();
  }
}

TEST_F(InstallSkillPackage, RefusesAMissingBaseBeforeDownloading) {
  // Covers a base that exists but is a plain file, which gets the same answer as a missing one.
  test::write_file(dir / "a-file", "x");
  for (const fs::path& base : {dir / "missing", dir / "a-file"}) {
    EXPECT_EQ(install({{"projectPath", base.string()}}).out, err("Please select an existing project directory"));
  }
  // A bad element of installDirs is refused while the arguments are read.
  EXPECT_EQ(install({{"installDirs", Json::array({"ok", 1})}}).out,
            err("invalid args `installDirs` for command `install_skill_package`: invalid type: integer `1`, expected a "
                "string"));
  // Zero requests show that all three refusals came before the download.
  EXPECT_EQ(server.count("/pkg.zip"), 0);
}

TEST_F(InstallSkillPackage, ReportsDownloadFailures) {
  // Announces the full length but sends only 10 bytes, so the failure comes while the body is
  // being read.
  server.route("/cut.zip", reply(200, package.substr(0, 10)).announce_length(package.size()));
  // A server that stops sending: the download ends once it has received nothing for the idle
  // time (60 s, one here).
  env.set("MIREVAL_SKILL_DOWNLOAD_IDLE_TIMEOUT_S", "1");
  // Here the stall comes in the body, in the next route before the response head. That decides
  // whether the error starts with "Failed to read" or "Failed to download".
  server.route("/silent.zip", reply(200, package).stall_body(std::chrono::seconds(60)));
  server.route("/no-answer.zip", reply(200, package).stall_head(std::chrono::seconds(60)));
  struct Case {
    std::string url;
    std::string error_prefix;
  };
  // No route exists for /missing.zip, hence the 404. Only prefixes are compared, so the wording
  // after them is left open for the cases that give no reason.
  const std::vector<Case> cases{
      {server.url("/missing.zip"), "Skill package download failed: 404 Not Found"},
      {server.url("/cut.zip"), "Failed to read skill package: "},
      {server.url("/silent.zip"), "Failed to read skill package: Operation too slow"},
      {server.url("/no-answer.zip"), "Failed to download skill package: Operation too slow"},
      {"http://127.0.0.1:1/pkg.zip", "Failed to download skill package: "},
      {"not an address", "Failed to download skill package: "},
  };
  for (const auto& c : cases) {
    auto r = install({{"packageUrl", c.url}});
    ASSERT_EQ(r.out.rfind("err ", 0), 0u) << r.out;
    EXPECT_EQ(Json::parse(r.out.substr(4)).get<std::string>().rfind(c.error_prefix, 0), 0u) << r.out;
    expect_no_temp_file();
  }
  EXPECT_FALSE(fs::exists(project / ".claude"));
}

TEST_F(InstallSkillPackage, RefusesBeforeUnpackingAnything) {
  struct Case {
    Json args;
    std::string error;
  };
  // The checksum is compared without trimming: a blank before or after the right digest is a
  // mismatch, though letter case is ignored. In the case with "ok" and "../x", the good folder
  // comes first and still must not be created.
  const std::vector<Case> cases{
      {{{"sha256", std::string(64, '0')}}, "Skill package checksum mismatch"},
      {{{"sha256", " " + digest}}, "Skill package checksum mismatch"},
      {{{"sha256", digest + " "}}, "Skill package checksum mismatch"},
      {{{"sha256", ""}}, "Skill package checksum mismatch"},
      {{{"sha256", digest}, {"installDirs", Json::array({"ok", "../x"})}}, "Skill archive contains unsafe path: ../x"},
      {{{"installDirs", Json::array({"C:\\x"})}}, "Skill archive contains unsafe path: C:\\x"},
      {{{"installDirs", Json::array({"."})}}, "Skill archive contains an empty path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install(c.args).out, err(c.error)) << c.args.dump();
    expect_no_temp_file();
  }
  // One request per case, seven in all.
  EXPECT_EQ(server.count("/pkg.zip"), static_cast<int>(cases.size())) << "each refusal comes after the download";
  EXPECT_TRUE(fs::is_empty(project));
}

// Version 2 has a folder where version 1 had a file: each of the three targets ends up with
// version 2 as a whole.
TEST_F(InstallSkillPackage, AnUpdateReplacesAFileWhereTheNewVersionHasAFolder) {
  test::make_zip(dir / "v1.zip", {{"my-skill/SKILL.md", "v1"}, {"my-skill/reference", "v1 reference"}});
  test::make_zip(dir / "v2.zip", {{"my-skill/SKILL.md", "v2"}, {"my-skill/reference/api.md", "api"}});
  server.route("/v1.zip", reply(200, test::read_file(dir / "v1.zip")));
  server.route("/v2.zip", reply(200, test::read_file(dir / "v2.zip")));
  // This install has to succeed, or the next one would meet empty folders and replace nothing.
  ASSERT_EQ(install({{"packageUrl", server.url("/v1.zip")}}).out.rfind("ok ", 0), 0u);
  auto r = install({{"packageUrl", server.url("/v2.zip")}});
  ASSERT_EQ(r.out.rfind("ok ", 0), 0u) << r.out;
  EXPECT_EQ(Json::parse(r.out.substr(3))["installed_files"],
            Json::array({"my-skill/SKILL.md", "my-skill/reference/api.md"}));
  for (const char* agent : {".claude", ".codex", ".agents"}) {
    const fs::path skill = project / agent / "skills" / "my-skill";
    EXPECT_EQ(test::read_file(skill / "SKILL.md"), "v2") << agent;
    EXPECT_EQ(test::read_file(skill / "reference" / "api.md"), "api") << agent;
  }
  expect_no_temp_file();
}

// A package that fails in any entry changes none of the target folders.
TEST_F(InstallSkillPackage, AFailingEntryLeavesEveryTargetAsItWas) {
  // Has the same name as the package's first entry, which precedes the bad one. Writing entries
  // straight into the target would overwrite it before the refusal.
  test::write_file(project / ".claude" / "skills" / "good.md", "installed before");
  test::make_zip(dir / "bad.zip", {{"good.md", "g"}, {"../evil.md", "e"}});
  server.route("/bad.zip", reply(200, test::read_file(dir / "bad.zip")));
  EXPECT_EQ(install({{"packageUrl", server.url("/bad.zip")}}).out,
            err("Skill archive contains unsafe path: ../evil.md"));
  EXPECT_EQ(test::read_file(project / ".claude" / "skills" / "good.md"), "installed before");
  EXPECT_FALSE(fs::exists(project / ".codex" / "skills"));
  // This is where ../evil.md would land when resolved from .claude/skills.
  EXPECT_FALSE(fs::exists(project / ".claude" / "evil.md"));
  expect_no_temp_file();
}

}  // namespace
