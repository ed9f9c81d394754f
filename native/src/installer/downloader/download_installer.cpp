#include "installer/downloader/download_installer.hpp"

#include <fmt/format.h>

#include <optional>

#include "base/http_status.hpp"
#include "base/text.hpp"
#include "installer/downloader/background_sha256.hpp"
#include "platform/build_settings.hpp"
#include "platform/file_stream.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"

namespace mireval::installer {
namespace {

namespace fs = std::filesystem;

std::string verification_failure(const InstallerSources& sources, const std::string& reason) {
  return fmt::format("Installer verification failed for {}: {}", sources.file_name, reason);
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

struct Attempt {
  enum class Outcome { Done, Failed, Unverified, Fatal };
  Outcome outcome;
  std::string message;  // the error text, for every outcome but Done
};

// One address: the body goes to the partial file piece by piece; once complete and verified it
// becomes the cached installer.
Attempt try_address(const std::string& url, const InstallerSources& sources, const fs::path& partial,
                    const fs::path& target) {
  auto failed = [](std::string message) { return Attempt{Attempt::Outcome::Failed, std::move(message)}; };

  platform::HttpRequest request;
  request.url = url;
  request.headers = installer_request_headers();
  request.total_timeout = platform::setting_seconds(settings::INSTALLER_TIMEOUT_S, 300);

  std::optional<platform::OutputFile> file;
  BackgroundSha256 digest;               // of the body, as it arrives: no second pass over the file
  std::optional<std::string> own_error;  // set when the attempt stopped the transfer itself
  auto on_head = [&](const platform::HttpResponseHead& head) {
    if (head.status < 200 || head.status > 299) {
      own_error = fmt::format("HTTP {} for {}", base::status_text(head.status), url);
      return false;
    }
    // Created only now, so a failed request leaves no empty partial file behind it; and created
    // anew, so a file or link planted under its name is replaced, never written through.
    remove_quietly(partial);
    auto created = platform::OutputFile::create_new(partial);
    if (!created) {
      own_error = fmt::format("Failed to create file {}: {}", platform::path_text(partial), created.error().text());
      return false;
    }
    file = std::move(*created);
    return true;
  };
  auto sink = [&](std::string_view piece) {
    if (auto written = file->write(piece); !written) {
      own_error = fmt::format("Failed to write file {}: {}", platform::path_text(partial), written.error().text());
      return false;
    }
    digest.update(piece);
    return true;
  };

  const auto head = platform::http_stream(request, on_head, sink);
  if (!head) {
    file.reset();
    const platform::HttpError& error = head.error();
    switch (error.phase) {
      case platform::HttpPhase::Setup: return failed(fmt::format("Failed to create HTTP client: {}", error.message));
      case platform::HttpPhase::Connect:
      case platform::HttpPhase::Headers:
        return failed(fmt::format("HTTP request failed for {}: {}", url, error.message));
      case platform::HttpPhase::Body: return failed(fmt::format("Failed to read response body: {}", error.message));
    }
  }
  if (own_error) return failed(*own_error);
  if (auto closed = file->close(); !closed) {
    return failed(fmt::format("Failed to write file {}: {}", platform::path_text(partial), closed.error().text()));
  }

  const std::string sha256 = digest.finish_hex();
  if (auto verified = verify_installer(partial, sources.trust, sha256); !verified) {
    return Attempt{Attempt::Outcome::Unverified, verification_failure(sources, verified.error())};
  }

  std::error_code ec;
  fs::rename(partial, target, ec);
  if (ec) {
    return Attempt{Attempt::Outcome::Fatal,
                   fmt::format("Failed to move completed download {} to {}: {}", platform::path_text(partial),
                               platform::path_text(target), platform::os_error(ec).text())};
  }
  remember_installer_digest(target, sha256);
  return Attempt{Attempt::Outcome::Done, {}};
}

}  // namespace

std::expected<fs::path, std::string> download_installer(const InstallerSources& sources, const fs::path& cache_dir) {
  // Nothing this platform could accept: refuse before any download.
  if (auto gap = installer_trust_gap(sources.trust)) {
    return std::unexpected(verification_failure(sources, *gap));
  }

  if (auto made = platform::make_folder(cache_dir); !made) {
    return std::unexpected(fmt::format("Failed to create cache directory: {}", made.error().text()));
  }

  const fs::path target = cache_dir / platform::path_from_text(sources.file_name);
  const fs::path partial = cache_dir / platform::path_from_text(sources.file_name + ".part");
  std::error_code ec;
  const fs::file_type cached = fs::status(target, ec).type();
  if (!ec && cached == fs::file_type::directory) {
    // No download could ever be moved there: say so before fetching anything.
    return std::unexpected(fmt::format("Failed to move completed download {} to {}: {}", platform::path_text(partial),
                                       platform::path_text(target), platform::folder_in_the_way_error().text()));
  }
  if (!ec && cached != fs::file_type::not_found) {
    // A cached installer is trusted no more than a fresh one: one that fails is fetched anew.
    if (verify_installer(target, sources.trust)) return target;
    remove_quietly(target);
  }

  std::string last_error;
  std::optional<std::string> last_verification_failure;
  for (const std::string* url : {&sources.primary_url, &sources.fallback_url}) {
    Attempt attempt = try_address(*url, sources, partial, target);
    switch (attempt.outcome) {
      case Attempt::Outcome::Done: return target;
      case Attempt::Outcome::Fatal: return std::unexpected(attempt.message);
      case Attempt::Outcome::Unverified: last_verification_failure = attempt.message; [[fallthrough]];
      case Attempt::Outcome::Failed:
        last_error = std::move(attempt.message);
        remove_quietly(partial);
        break;
    }
  }
  // A source that delivered a file which is not the genuine installer says more than a
  // network error of the other one.
  if (last_verification_failure) return std::unexpected(*last_verification_failure);
  return std::unexpected(
      fmt::format("Failed to download {} from all sources. Last error: {}", sources.file_name, last_error));
}

}  // namespace mireval::installer
