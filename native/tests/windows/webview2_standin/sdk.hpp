// The SDK header in its C form: every interface is a struct holding a pointer to a table of
// named function pointers, so an object fills the members it implements by name and leaves
// every other slot to a stub that answers E_NOTIMPL.
#pragma once

#ifndef CINTERFACE
#define CINTERFACE
#endif
#include <windows.h>
#include <objidl.h>

#include <WebView2.h>

#include <cstdint>
#include <string_view>

namespace mireval::webview2_standin {

// An interface id from its text form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
consteval IID guid(std::string_view text) {
  auto nibble = [](char c) -> std::uint32_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    return static_cast<std::uint32_t>(c - 'A' + 10);
  };
  auto hex = [&](std::size_t at, std::size_t digits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 16 + nibble(text[at + i]);
    return value;
  };
  IID id{};
  id.Data1 = hex(0, 8);
  id.Data2 = static_cast<unsigned short>(hex(9, 4));
  id.Data3 = static_cast<unsigned short>(hex(14, 4));
  const std::size_t tail[] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (std::size_t i = 0; i < 8; ++i) id.Data4[i] = static_cast<unsigned char>(hex(tail[i], 2));
  return id;
}

inline constexpr IID kIUnknown = guid("00000000-0000-0000-c000-000000000046");

}  // namespace mireval::webview2_standin
