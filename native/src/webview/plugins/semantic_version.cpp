#include "webview/plugins/semantic_version.hpp"

#include <charconv>
#include <vector>

namespace mireval::webview {
namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> identifiers(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

bool all_digits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

bool valid_identifiers(std::string_view text, bool numbers_without_leading_zero) {
  for (std::string_view part : identifiers(text)) {
    if (part.empty() || part.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") !=
                            std::string_view::npos) {
      return false;
    }
    if (numbers_without_leading_zero && all_digits(part) && part.size() > 1 && part.front() == '0') return false;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = number(text.substr(0, first));
  auto minor = number(text.substr(first + 1, second - first - 1));
  auto patch = number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering precedence(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) return a.pre_release.empty() <=> b.pre_release.empty();
  const auto left = identifiers(a.pre_release);
  const auto right = identifiers(b.pre_release);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const bool left_number = all_digits(left[i]);
    const bool right_number = all_digits(right[i]);
    if (left_number && right_number) {
      // Compared by length first: equal-length digit runs without leading zeros order as text.
      if (auto c = left[i].size() <=> right[i].size(); c != 0) return c;
    } else if (left_number != right_number) {
      return left_number ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (auto c = left[i].compare(right[i]) <=> 0; c != 0) return c;
  }
  return left.size() <=> right.size();
}

}  // namespace mireval::webview
