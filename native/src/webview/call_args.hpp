// Reading a call's arguments by key, for the application's commands and the plug-ins alike.
// A refusal reads "invalid args `{key}` for command `{command}`: {detail}". The first refusal
// is kept and later reads answer empty values, so a command's arguments are read into its
// struct in one expression, in the order of its keys, and checked once afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webview/call.hpp"

namespace mireval::webview {

// How a value of the wrong type is refused.
enum class Wording {
  // The application's commands: "invalid type: integer `5`, expected a string", and a null
  // value of a required key is of the wrong type.
  Typed,
  // The plug-ins: "expected a string", and a null value of a required key counts as missing.
  Plain,
};

class CallArgs {
 public:
  CallArgs(std::string_view command, const Json& payload, Wording wording = Wording::Plain);

  explicit operator bool() const { return !error_; }
  // The first refusal; only when the reader is false.
  const std::string& error() const { return *error_; }
  // Every key asked for, in order, those after a refusal included.
  const std::vector<std::string>& keys() const { return keys_; }

  // A reader of an object inside the payload, for the same command and wording.
  CallArgs within(const Json& object) const { return CallArgs(command_, object, wording_); }

  // The member `key` as it is (null included), or nullptr when it is missing.
  const Json* value(std::string_view key);
  // The member `key`, or nullptr when it is missing or null.
  const Json* present(std::string_view key);
  // Refuses the call for `key`; a refusal before it stays the one reported.
  void reject(std::string_view key, std::string_view detail);
  // "command {command} missing required key {key}".
  void reject_missing(std::string_view key);

  // A text; a value of another type is refused with `wanted` as what was expected.
  std::string text(std::string_view key, std::string_view wanted = "a string");
  bool boolean(std::string_view key);
  std::uint16_t u16(std::string_view key);
  std::uint64_t u64(std::string_view key);
  // Optional values: nothing when the key is missing or null.
  std::optional<std::string> optional_text(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);
  std::optional<std::uint64_t> optional_u64(std::string_view key);
  std::optional<std::vector<std::string>> optional_text_list(std::string_view key);
  // An integer that names something of the framework (a resource, a callback): missing, null
  // or not such an integer is refused with `detail`.
  std::int64_t id(std::string_view key, std::string_view detail);
  // An optional object member: nullptr when missing or null; another value is refused with
  // "expected a map".
  const Json* optional_map(std::string_view key);

 private:
  const Json* required(std::string_view key);
  void reject_type(std::string_view key, const Json& found, std::string_view wanted);
  std::optional<std::string> string_of(std::string_view key, const Json* value, std::string_view wanted);
  std::optional<bool> boolean_of(std::string_view key, const Json* value);
  std::optional<std::uint64_t> unsigned_of(std::string_view key, const Json* value, std::uint64_t max,
                                           std::string_view wanted);

  std::string command_;
  const Json* payload_;
  Wording wording_;
  std::optional<std::string> error_;
  std::vector<std::string> keys_;
};

}  // namespace mireval::webview
