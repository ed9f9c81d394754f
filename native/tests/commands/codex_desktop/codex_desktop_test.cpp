#include "commands/codex_desktop/codex_desktop.hpp"

#include <gtest/gtest.h>

#include "commands/launchers/recording_fakes.hpp"
#include "nlohmann/json.hpp"
#include "support/local_http_server.hpp"

namespace {

using namespace mireval;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kUtf8Output = "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; ";

// The package file named in an Add-AppxPackage script, as the shell sees it.
constexpr const char* kPackageOfScript = "p=${6#*-Path \\'}\np=${p%\\'}\np=$(printf '%s' \"$p\" | sed \"s/''/'/g\")\n";

class CodexDesktop : public ::testing::Test, protected test::FakeProgramSandbox {
 protected:
  CodexDesktop() {
    fs::create_directories(*env.get("TMPDIR"));
    server.route("/latest/win", test::reply(200, "PACKAGE-BYTES"));
    env.set("MIREVAL_CODEX_DESKTOP_PACKAGE_URL", server.url());
  }

  std::vector<std::string> run(const std::string& script) {
    auto r = test::invoke_script(env, script);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.lines;
  }
  std::string call(const std::string& name) {
    auto lines = run(name + "\n");
    return lines.empty() ? "" : lines.back();
  }
  // The package files left in the temporary folder.
  std::vector<std::string> packages() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(*env.get("TMPDIR"))) {
      if (entry.path().filename().string().starts_with("codex-desktop-")) names.push_back(entry.path().string());
    }
    return names;
  }
  void fake_powershell(const std::string& tail) { test::write_recorder(bin / "powershell", record, tail); }

  test::LocalHttpServer server;
};

TEST_F(CodexDesktop, StatusIsTrueOnlyForYes) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"printf 'yes\\r\\n'", true},
      {"echo '  yes'; exit 3", true},
      {"echo Yes", false},
      {"echo yes.", false},
      {"true", false},
      {"echo no", false},
  };
  for (const auto& [tail, installed] : cases) {
    fake_powershell(tail + "\n");
    EXPECT_EQ(call("codex_desktop_status"), std::string("ok {\"installed\":") + (installed ? "true" : "false") + "}")
        << tail;
  }
  const std::vector<std::string> expected = {
      "-NoLogo",
      "-NoProfile",
      "-ExecutionPolicy",
      "Bypass",
      "-Command",
      std::string(kUtf8Output) +
          "if (Get-AppxPackage -Name '*Codex*' -ErrorAction SilentlyContinue) { 'yes' } else { 'no' }"};
  EXPECT_EQ(test::wait_for_recording(record).args, expected);
}

TEST_F(CodexDesktop, LaunchAnswers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"echo started", "ok null"},
      {"echo '未找到 Codex 桌面版' >&2; echo ignored; exit 1", "err \"未找到 Codex 桌面版\""},
      {"echo ignored; exit 1", "err \"启动失败\""},
  };
  for (const auto& [tail, answer] : cases) {
    fake_powershell(tail + "\n");
    EXPECT_EQ(call("launch_codex_desktop"), answer) << tail;
  }
  const auto script = test::wait_for_recording(record).args.back();
  EXPECT_EQ(script, std::string(kUtf8Output) +
                        "$a = Get-StartApps | Where-Object { $_.Name -like '*Codex*' } | Select-Object -First 1 "
                        "-ExpandProperty AppID; if (-not $a) { Write-Error '未找到 Codex 桌面版'; exit 1 } else { "
                        "Start-Process \"shell:AppsFolder\\$a\" }");
}

TEST_F(CodexDesktop, InstallHandsTheDownloadToAddAppxPackageAndRemovesIt) {
  const fs::path seen = dir / "seen";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"exit 0", "ok null"},
      {"echo 'only out'; exit 1", "err \"only out\""},
      {"echo ' 部署失败 ' >&2; echo 'out'; exit 2", "err \"部署失败 out\""},
      {"exit 1", "err \"安装失败\""},
  };
  for (const auto& [tail, answer] : cases) {
    fake_powershell(std::string(kPackageOfScript) + "cat \"$p\" > '" + seen.string() + "'\n" + tail + "\n");
    EXPECT_EQ(call("install_codex_desktop"), answer) << tail;
    EXPECT_EQ(test::read_file(seen), "PACKAGE-BYTES");
    EXPECT_TRUE(packages().empty()) << tail;
  }
  auto args = test::wait_for_recording(record).args;
  ASSERT_EQ(args.size(), 6u);
  EXPECT_TRUE(args[5].starts_with(std::string(kUtf8Output) + "Add-AppxPackage -Path '" + *env.get("TMPDIR") +
                                  "/codex-desktop-"))
      << args[5];
}

TEST_F(CodexDesktop, DownloadFailuresWriteNoFile) {
  fake_powershell("exit 0\n");
  server.route("/latest/win", test::reply(404, "not here"));
  EXPECT_EQ(call("install_codex_desktop"), "err \"下载失败: HTTP 404 Not Found\"");
  server.route("/latest/win", test::reply(299, "odd"));
  EXPECT_EQ(call("install_codex_desktop"), "ok null");

  server.route("/latest/win", test::reply(200, "short").announce_length(100));
  const std::string cut = call("install_codex_desktop");
  EXPECT_TRUE(cut.starts_with("err \"读取下载内容失败: ")) << cut;

  env.set("MIREVAL_CODEX_DESKTOP_PACKAGE_URL", "http://127.0.0.1:1");
  const std::string unreachable = call("install_codex_desktop");
  EXPECT_TRUE(unreachable.starts_with("err \"下载 Codex 桌面版失败: ")) << unreachable;
  EXPECT_TRUE(packages().empty());
}

TEST_F(CodexDesktop, TemporaryFolderWithAQuote) {
  const fs::path tmp = dir / "it's tmp";
  fs::create_directories(tmp);
  env.set("TMPDIR", tmp.string());
  const fs::path seen = dir / "seen";
  fake_powershell(std::string(kPackageOfScript) + "cat \"$p\" > '" + seen.string() + "'\n");
  EXPECT_EQ(call("install_codex_desktop"), "ok null");
  EXPECT_EQ(test::read_file(seen), "PACKAGE-BYTES");
  EXPECT_NE(test::wait_for_recording(record).args.back().find("it''s tmp/codex-desktop-"), std::string::npos);
}

// A PowerShell that cannot be started leaves the package in place and says why.
TEST_F(CodexDesktop, UnstartablePowerShell) {
  test::write_script(bin / "powershell", "#!/nonexistent/interpreter\n");
  EXPECT_EQ(call("install_codex_desktop"), "err \"执行 Add-AppxPackage 失败: No such file or directory (os error 2)\"");
  ASSERT_EQ(packages().size(), 1u);
  EXPECT_EQ(test::read_file(packages()[0]), "PACKAGE-BYTES");
  EXPECT_EQ(call("codex_desktop_status"), "err \"检测 Codex 桌面版失败: No such file or directory (os error 2)\"");
  EXPECT_EQ(call("launch_codex_desktop"), "err \"启动 Codex 桌面版失败: No such file or directory (os error 2)\"");
}

// Two installs at once each have a file of their own: neither replaces nor removes the other's.
TEST_F(CodexDesktop, OverlappingInstallsKeepTheirOwnFiles) {
  const fs::path log = dir / "installs.log";
  fake_powershell(std::string(kPackageOfScript) +
                  "sleep 1\n[ \"$(cat \"$p\")\" = PACKAGE-BYTES ] || exit 1\necho \"$p\" >> '" + log.string() + "'\n");
  const auto lines = run("install_codex_desktop\ninstall_codex_desktop\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"ok null", "ok null"}));
  const std::string installed = test::read_file(log);
  const std::size_t split = installed.find('\n');
  ASSERT_NE(split, std::string::npos);
  EXPECT_NE(installed.substr(0, split), installed.substr(split + 1, installed.size() - split - 2));
  EXPECT_TRUE(packages().empty());
}

// With the stand-in every command answers: the app-package cmdlets fail clearly.
TEST_F(CodexDesktop, StandInAnswersEveryCommand) {
  EXPECT_EQ(call("codex_desktop_status"), "ok {\"installed\":false}");
  const std::string launch = call("launch_codex_desktop");
  EXPECT_TRUE(launch.starts_with("err \"powershell stand-in: Get-StartApps")) << launch;
  const std::string install = call("install_codex_desktop");
  EXPECT_TRUE(install.starts_with("err \"powershell stand-in: Add-AppxPackage")) << install;
  EXPECT_TRUE(packages().empty());
}

TEST(CodexDesktopPackage, EachInstallGetsItsOwnName) {
  const fs::path first = codex_desktop::next_package_path();
  const fs::path second = codex_desktop::next_package_path();
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.filename().string().starts_with("codex-desktop-"));
  EXPECT_EQ(first.extension(), ".msix");
}

}  // namespace
