#include "app/arg_decoding.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace mireval::app {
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

std::string wanted(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::OptionalText:
    case ArgKind::OptionalTextList:  // each element
      return "a string";
    case ArgKind::BorrowedText: return "a borrowed string";
    case ArgKind::Boolean:
    case ArgKind::OptionalBoolean: return "a boolean";
    case ArgKind::U16: return "u16";
    case ArgKind::U64:
    case ArgKind::OptionalU64: return "u64";
  }
  return "";
}

std::string invalid_type(const Json& found, const std::string& expected) {
  return fmt::format("invalid type: {}, expected {}", describe_found(found), expected);
}

bool is_optional(ArgKind kind) {
  return kind == ArgKind::OptionalText || kind == ArgKind::OptionalBoolean || kind == ArgKind::OptionalU64 ||
         kind == ArgKind::OptionalTextList;
}

// Converts one present, non-null (for optionals) value to the kind; answers the detail text on failure.
std::expected<Args::Value, std::string> convert(const Json& value, ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::BorrowedText:
    case ArgKind::OptionalText:
      if (value.is_string()) return value.get<std::string>();
      return std::unexpected(invalid_type(value, wanted(kind)));
    case ArgKind::Boolean:
    case ArgKind::OptionalBoolean:
      if (value.is_boolean()) return value.get<bool>();
      return std::unexpected(invalid_type(value, wanted(kind)));
    case ArgKind::U16:
    case ArgKind::U64:
    case ArgKind::OptionalU64: {
      const std::uint64_t max = kind == ArgKind::U16 ? 65535 : UINT64_MAX;
      // The parser gives non-negative integers as unsigned; a value built in code may hold
      // them as signed.
      const bool non_negative =
          value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
      if (non_negative) {
        const auto n = value.get<std::uint64_t>();
        if (n <= max) return n;
        return std::unexpected(fmt::format("invalid value: {}, expected {}", describe_found(value), wanted(kind)));
      }
      if (value.is_number_integer()) {  // negative
        return std::unexpected(fmt::format("invalid value: {}, expected {}", describe_found(value), wanted(kind)));
      }
      return std::unexpected(invalid_type(value, wanted(kind)));
    }
    case ArgKind::OptionalTextList: {
      if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
      std::vector<std::string> items;
      for (const auto& item : value) {
        if (!item.is_string()) return std::unexpected(invalid_type(item, "a string"));
        items.push_back(item.get<std::string>());
      }
      return items;
    }
  }
  return std::unexpected(std::string("unknown argument kind"));
}

}  // namespace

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

std::expected<Args, std::string> decode_args(const CommandRow& row, const Payload& payload) {
  std::vector<Args::Value> values;
  values.reserve(row.args.size());
  for (const auto& arg : row.args) {
    auto reject = [&](const std::string& detail) {
      return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", arg.key, row.name, detail));
    };
    if (std::holds_alternative<std::vector<std::uint8_t>>(payload)) {
      return reject(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                row.name, arg.key));
    }
    const Json& object = std::get<Json>(payload);
    const Json* value = nullptr;
    if (object.is_object()) {
      auto it = object.find(arg.key);
      if (it != object.end()) value = &*it;
    }
    if (is_optional(arg.kind) && (value == nullptr || value->is_null())) {
      values.emplace_back(std::monostate{});
      continue;
    }
    if (value == nullptr) return reject(fmt::format("command {} missing required key {}", row.name, arg.key));
    auto converted = convert(*value, arg.kind);
    if (!converted) return reject(converted.error());
    values.push_back(std::move(*converted));
  }
  return Args(std::move(values));
}

}  // namespace mireval::app
