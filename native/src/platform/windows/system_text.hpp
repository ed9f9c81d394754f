// The system's own texts for error codes and HRESULTs, always through the wide API and
// converted to UTF-8: the ANSI variants answer in the code page of the user's language (936 on
// a Chinese Windows), which garbles every message that is not plain ASCII.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace mireval::platform {

// The system's message for `code` (an error code or an HRESULT), without its line end; none when
// the system has no text for it.
std::optional<std::string> system_text(DWORD code);

// "HRESULT 0x80070002 (The system cannot find the file specified.)"; for an HRESULT that wraps
// an error code the error code's text when the system has none for the HRESULT itself.
std::string hresult_text(HRESULT result);

}  // namespace mireval::platform
