#include "base/url.hpp"

#include <curl/curl.h>

#include <memory>

#include "base/ascii_case.hpp"

namespace mireval::base {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::unexpected<std::string> url_error(std::string_view text, CURLUcode code) {
  return std::unexpected("invalid address \"" + std::string(text) + "\": " + curl_url_strerror(code));
}

// One part of the address; empty when it has none.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

std::expected<UrlParts, std::string> parse_url(std::string_view text) {
  UrlHandle url(curl_url());
  if (!url) return url_error(text, CURLUE_OUT_OF_MEMORY);
  const std::string input(text);
  if (auto rc = curl_url_set(url.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK) {
    return url_error(text, rc);
  }
  UrlParts parts;
  parts.scheme = ascii_lower(part(url.get(), CURLUPART_SCHEME));
  parts.host = ascii_lower(part(url.get(), CURLUPART_HOST));
  parts.port = part(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  parts.path = part(url.get(), CURLUPART_PATH);
  if (parts.path.empty()) parts.path.push_back('/');
  parts.query = part(url.get(), CURLUPART_QUERY);
  parts.fragment = part(url.get(), CURLUPART_FRAGMENT);
  parts.text = part(url.get(), CURLUPART_URL);
  return parts;
}

std::expected<std::string, std::string> resolve_url(std::string_view base, std::string_view reference) {
  UrlHandle url(curl_url());
  if (!url) return url_error(base, CURLUE_OUT_OF_MEMORY);
  const std::string base_text(base);
  const std::string reference_text(reference);
  if (auto rc = curl_url_set(url.get(), CURLUPART_URL, base_text.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK) {
    return url_error(base, rc);
  }
  if (auto rc = curl_url_set(url.get(), CURLUPART_URL, reference_text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return url_error(reference, rc);
  }
  return part(url.get(), CURLUPART_URL);
}

}  // namespace mireval::base
