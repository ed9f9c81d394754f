#include "webview/call_args.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace mireval::webview {
namespace {

std::string escape_debug(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

// The shortest digits that read back as the same number, written as plain decimals while the
// decimal point lies within 16 digits of their start (".0" added to whole numbers) and with an
// exponent otherwise: 80.0, 0.00001, 1000000000000000.0, 1e16, 1e-7, 1.8446744073709552e19.
std::string float_text(double value) {
  if (!std::isfinite(value)) return fmt::format("{}", value);
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));  // "-d.ddde+XX"
  std::string out;
  if (scientific.front() == '-') {
    out.push_back('-');
    scientific.remove_prefix(1);
  }
  const std::size_t e = scientific.find('e');
  std::string digits(1, scientific[0]);
  if (e > 1) digits.append(scientific.substr(2, e - 2));
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // Where the decimal point falls, counted in digits from the first.
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  if (point >= count && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += fmt::format("e{}", point - 1);
  }
  return out;
}

// How a JSON value is named in a type or value error: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string: return "string " + escape_debug(value.get<std::string>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

}  // namespace

CallArgs::CallArgs(std::string_view command, const Json& payload, Wording wording)
    : command_(command), payload_(&payload), wording_(wording) {}

const Json* CallArgs::value(std::string_view key) {
  keys_.emplace_back(key);
  if (!payload_->is_object()) return nullptr;
  auto it = payload_->find(key);
  return it == payload_->end() ? nullptr : &*it;
}

const Json* CallArgs::present(std::string_view key) {
  const Json* found = value(key);
  return found == nullptr || found->is_null() ? nullptr : found;
}

void CallArgs::reject(std::string_view key, std::string_view detail) {
  if (error_) return;
  error_ = fmt::format("invalid args `{}` for command `{}`: {}", key, command_, detail);
}

void CallArgs::reject_missing(std::string_view key) {
  reject(key, fmt::format("command {} missing required key {}", command_, key));
}

const Json* CallArgs::required(std::string_view key) {
  const Json* found = wording_ == Wording::Plain ? present(key) : value(key);
  if (found == nullptr) reject_missing(key);
  return found;
}

void CallArgs::reject_type(std::string_view key, const Json& found, std::string_view wanted) {
  if (wording_ == Wording::Plain) return reject(key, fmt::format("expected {}", wanted));
  reject(key, fmt::format("invalid type: {}, expected {}", describe_found(found), wanted));
}

std::optional<std::string> CallArgs::string_of(std::string_view key, const Json* found, std::string_view wanted) {
  if (found == nullptr) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  reject_type(key, *found, wanted);
  return std::nullopt;
}

std::optional<bool> CallArgs::boolean_of(std::string_view key, const Json* found) {
  if (found == nullptr) return std::nullopt;
  if (found->is_boolean()) return found->get<bool>();
  reject_type(key, *found, "a boolean");
  return std::nullopt;
}

// The parser gives non-negative integers as unsigned; a value built in code may hold them as
// signed.
std::optional<std::uint64_t> CallArgs::unsigned_of(std::string_view key, const Json* found, std::uint64_t max,
                                                   std::string_view wanted) {
  if (found == nullptr) return std::nullopt;
  const bool non_negative =
      found->is_number_unsigned() || (found->is_number_integer() && found->get<std::int64_t>() >= 0);
  if (non_negative && found->get<std::uint64_t>() <= max) return found->get<std::uint64_t>();
  if (found->is_number_integer()) {  // negative, or above the range
    reject(key, fmt::format("invalid value: {}, expected {}", describe_found(*found), wanted));
    return std::nullopt;
  }
  reject_type(key, *found, wanted);
  return std::nullopt;
}

std::string CallArgs::text(std::string_view key, std::string_view wanted) {
  return string_of(key, required(key), wanted).value_or("");
}

bool CallArgs::boolean(std::string_view key) { return boolean_of(key, required(key)).value_or(false); }

std::uint16_t CallArgs::u16(std::string_view key) {
  return static_cast<std::uint16_t>(unsigned_of(key, required(key), 65535, "u16").value_or(0));
}

std::uint64_t CallArgs::u64(std::string_view key) {
  return unsigned_of(key, required(key), UINT64_MAX, "u64").value_or(0);
}

std::optional<std::string> CallArgs::optional_text(std::string_view key) {
  return string_of(key, present(key), "a string");
}

std::optional<bool> CallArgs::optional_boolean(std::string_view key) { return boolean_of(key, present(key)); }

std::optional<std::uint64_t> CallArgs::optional_u64(std::string_view key) {
  return unsigned_of(key, present(key), UINT64_MAX, "u64");
}

std::optional<std::vector<std::string>> CallArgs::optional_text_list(std::string_view key) {
  const Json* found = present(key);
  if (found == nullptr) return std::nullopt;
  if (!found->is_array()) {
    reject_type(key, *found, "a sequence");
    return std::nullopt;
  }
  std::vector<std::string> items;
  for (const auto& item : *found) {
    if (!item.is_string()) {
      reject_type(key, item, "a string");
      return std::nullopt;
    }
    items.push_back(item.get<std::string>());
  }
  return items;
}

std::int64_t CallArgs::id(std::string_view key, std::string_view detail) {
  const Json* found = value(key);
  const bool fits =
      found != nullptr && found->is_number_integer() &&
      !(found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
  if (fits) return found->get<std::int64_t>();
  reject(key, detail);
  return 0;
}

const Json* CallArgs::optional_map(std::string_view key) {
  const Json* found = present(key);
  if (found == nullptr || found->is_object()) return found;
  reject(key, "expected a map");
  return nullptr;
}

}  // namespace mireval::webview
