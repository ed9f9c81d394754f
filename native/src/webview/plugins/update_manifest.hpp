// The update endpoint and its manifest: the address asked with its placeholders replaced, and
// the offer read from the answer ({"version", "notes", "pub_date", "platforms": {"{target}-{arch}":
// {"url", "signature"}}}), kept only when it is newer than the running version.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "webview/call.hpp"
#include "webview/plugins/semantic_version.hpp"

namespace mireval::webview {

inline constexpr std::string_view kInsecureEndpointText =
    "The configured updater endpoint must use a secure protocol like `https`.";

struct UpdateOffer {
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> notes;
  std::string url;        // of the package
  std::string signature;  // base64 of the package's minisign signature file
  Json raw;               // the whole manifest
};

// The endpoint with "{{target}}", "{{arch}}" and "{{current_version}}" replaced; an address
// that is not https is refused with kInsecureEndpointText.
std::expected<std::string, std::string> update_endpoint_url(std::string_view endpoint, std::string_view target,
                                                            std::string_view arch, std::string_view current_version);

// The offer of a manifest for `platform_key` ("windows-x86_64"): nothing when its version is not
// newer than `current`; an error when the manifest is malformed or has no package for the key.
std::expected<std::optional<UpdateOffer>, std::string> read_update_manifest(std::string_view manifest,
                                                                            std::string_view platform_key,
                                                                            const SemanticVersion& current);

}  // namespace mireval::webview
