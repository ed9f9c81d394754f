#include "webview/plugins/update_manifest.hpp"

#include <fmt/format.h>

#include "base/url.hpp"

namespace mireval::webview {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::optional<std::string> optional_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::expected<std::string, std::string> update_endpoint_url(std::string_view endpoint, std::string_view target,
                                                            std::string_view arch, std::string_view current_version) {
  std::string url = replace_all(std::string(endpoint), "{{target}}", target);
  url = replace_all(std::move(url), "{{arch}}", arch);
  url = replace_all(std::move(url), "{{current_version}}", current_version);
  auto parts = base::parse_url(url);
  if (!parts) return std::unexpected(parts.error());
  if (parts->scheme != "https") return std::unexpected(std::string(kInsecureEndpointText));
  return parts->text;
}

std::expected<std::optional<UpdateOffer>, std::string> read_update_manifest(std::string_view manifest,
                                                                            std::string_view platform_key,
                                                                            const SemanticVersion& current) {
  if (json_too_deep(manifest)) return std::unexpected(std::string("the update manifest is nested too deeply"));
  const Json json = Json::parse(manifest, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return std::unexpected(std::string("the update manifest is not a JSON object"));
  const auto version_text = optional_text(json, "version");
  const auto version = version_text ? parse_semantic_version(*version_text) : std::nullopt;
  if (!version) return std::unexpected(std::string("the update manifest has no semantic \"version\""));
  if (precedence(*version, current) != std::strong_ordering::greater) return std::optional<UpdateOffer>();

  const auto platforms = json.find("platforms");
  const Json* entry = nullptr;
  if (platforms != json.end() && platforms->is_object()) {
    if (auto it = platforms->find(platform_key); it != platforms->end() && it->is_object()) entry = &*it;
  }
  if (entry == nullptr) return std::unexpected(fmt::format("the update manifest has no package for {}", platform_key));
  auto url = optional_text(*entry, "url");
  auto signature = optional_text(*entry, "signature");
  if (!url || !signature) {
    return std::unexpected(
        fmt::format("the update manifest's package for {} lacks its url or signature", platform_key));
  }
  return UpdateOffer{*version_text,   optional_text(json, "pub_date"), optional_text(json, "notes"),
                     std::move(*url), std::move(*signature),           json};
}

}  // namespace mireval::webview
