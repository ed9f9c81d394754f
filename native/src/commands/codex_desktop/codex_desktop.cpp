/*
 * Detects, installs and starts the Codex desktop application by building short PowerShell scripts
 * and reading back what they print and return. An install runs in a fixed order: pick a temporary
 * path, download the whole package into memory, write it to disk, hand it to the installer script,
 * delete it. Failing to run PowerShell and failing inside a script are kept apart: the first gets
 * a message of its own, while an install or launch script that fails is reported mainly in its own
 * words.
 */
#include "commands/codex_desktop/codex_desktop.hpp"

#include <fmt/format.h>

#include <atomic>
#include <system_error>
#include <vector>

#include "base/http_status.hpp"
#include "base/text.hpp"
#include "commands/shared/hidden_run.hpp"
#include "commands/shared/powershell_text.hpp"
#include "platform/build_settings.hpp"
#include "platform/file_stream.hpp"
#include "platform/http_client.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"
#include "platform/process_id.hpp"

namespace mireval::codex_desktop {

namespace fs = std::filesystem;

namespace {

// PowerShell writes its output in the console's OEM code page unless told otherwise; the
// output is read as UTF-8, so every script first switches it (Chinese error texts included).
constexpr std::string_view kUtf8Output = "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; ";

struct ScriptOutput {
  int exit_code = 0;
  std::string out;  // decoded and trimmed
  std::string err;
};

// An error here means PowerShell itself could not be run. A script that ran and failed still comes
// back as a value, with a non-zero exit_code that the caller has to check.
std::expected<ScriptOutput, platform::OsError> run_script(const std::string& script) {
  auto output =
      commands::run_hidden("powershell", {"-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script});
  if (!output) return std::unexpected(output.error());
  // Trimming drops the line break PowerShell prints after its output, without which the comparison
  // with "yes" would fail. The copy into a string is made while the decoded text that trim points
  // into still exists.
  auto decoded = [](const std::string& bytes) { return std::string(base::trim(base::decode_utf8_lossy(bytes))); };
  return ScriptOutput{output->exit_code, decoded(output->stdout_bytes), decoded(output->stderr_bytes)};
}

std::expected<std::string, std::string> download_package() {
  platform::HttpRequest request;
  request.url = platform::setting_value(settings::CODEX_DESKTOP_PACKAGE_URL) + "/latest/win";
  std::string body;
  int status = 0;
  auto head = platform::http_stream(
      request,
      [&](const platform::HttpResponseHead& h) {
        status = h.status;
        return status >= 200 && status <= 299;  // no body is read for a refused download
      },
      [&](std::string_view piece) {
        body.append(piece);
        return true;
      });
  if (!head) {
    // The phase separates a transfer that broke off midway from a request that failed before its
    // body, so each gets its own message.
    if (head.error().phase == platform::HttpPhase::Body) {
      return std::unexpected(fmt::format("读取下载内容失败: {}", head.error().message));
    }
    return std::unexpected(fmt::format("下载 Codex 桌面版失败: {}", head.error().message));
  }
  // Checked again after the stream ends, so that a refused download becomes an HTTP error instead
  // of an empty package.
  if (head->status < 200 || head->status > 299) {
    return std::unexpected(fmt::format("下载失败: HTTP {}", base::status_text(head->status)));
  }
  return body;
}

std::expected<void, platform::OsError> write_package(const fs::path& path, std::string_view bytes) {
  auto file = platform::OutputFile::create(path);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(bytes); !written) return written;
  // The result of closing counts too: a failure that shows only then must not pass for a complete
  // package.
  return file->close();
}

// The installer's words: standard error, then standard output, joined by a blank.
std::string install_failure(const ScriptOutput& output) {
  if (output.err.empty() && output.out.empty()) return "安装失败";
  if (output.err.empty()) return output.out;
  if (output.out.empty()) return output.err;
  return output.err + " " + output.out;
}

// The three scripts, as PowerShell receives them.
std::string status_script() {
  // Doubled braces are fmt's escape for single ones. The whole query is one condition, so several
  // matching packages still print a single "yes".
  return fmt::format("{}if (Get-AppxPackage -Name '*Codex*' -ErrorAction SilentlyContinue) {{ 'yes' }} else {{ 'no' }}",
                     kUtf8Output);
}

std::string install_script(const fs::path& package) {
  // Inside single quotes PowerShell expands no "$", but a quote in the path would end the string,
  // hence the quoting call.
  return fmt::format("{}Add-AppxPackage -Path '{}'", kUtf8Output,
                     commands::quote_powershell_single(platform::path_text(package)));
}

std::string launch_script() {
  // The exit code 1 and the error text are what launch_codex_desktop reports when no start entry
  // matches. The shell: address needs double quotes so that $a is expanded.
  return fmt::format(
      "{}$a = Get-StartApps | Where-Object {{ $_.Name -like '*Codex*' }} | Select-Object -First 1 -ExpandProperty "
      "AppID; "
      "if (-not $a) {{ Write-Error '未找到 Codex 桌面版'; exit 1 }} else {{ Start-Process \"shell:AppsFolder\\$a\" }}",
      kUtf8Output);
}

}  // namespace

fs::path next_package_path() {
  static std::atomic<unsigned> installs{0};
  // The atomic increment gives overlapping calls different numbers, and the process id keeps
  // running processes apart: the first install of process 4120 uses "codex-desktop-4120-1.msix".
  const unsigned number = ++installs;
  const std::string name = fmt::format("codex-desktop-{}-{}.msix", platform::current_process_id(), number);
  return platform::temp_dir() / platform::path_from_text(name);
}

std::expected<CodexDesktopStatus, std::string> codex_desktop_status() {
  auto output = run_script(status_script());
  if (!output) return std::unexpected(fmt::format("检测 Codex 桌面版失败: {}", output.error().text()));
  // Any output other than "yes" counts as not installed; the exit code plays no part.
  return CodexDesktopStatus{output->out == "yes"};
}

std::expected<void, std::string> install_codex_desktop() {
  const fs::path package = next_package_path();
  auto body = download_package();
  if (!body) return std::unexpected(body.error());
  if (auto written = write_package(package, *body); !written) {
    return std::unexpected(fmt::format("写入临时文件失败: {}", written.error().text()));
  }
  auto output = run_script(install_script(package));
  if (!output) return std::unexpected(fmt::format("执行 Add-AppxPackage 失败: {}", output.error().text()));
  std::error_code ignored;
  // Deleted before the exit code is looked at, so a refused install removes its package as well.
  // The error_code form keeps a failed delete from throwing and hiding the installer's result.
  fs::remove(package, ignored);
  if (output->exit_code == 0) return {};
  return std::unexpected(install_failure(*output));
}

std::expected<void, std::string> launch_codex_desktop() {
  auto output = run_script(launch_script());
  if (!output) return std::unexpected(fmt::format("启动 Codex 桌面版失败: {}", output.error().text()));
  if (output->exit_code == 0) return {};
  if (output->err.empty()) return std::unexpected(std::string("启动失败"));
  return std::unexpected(output->err);
}

}  // namespace mireval::codex_desktop
