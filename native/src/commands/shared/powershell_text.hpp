// Text placed inside a PowerShell single-quoted string literal.
#pragma once

#include <string>
#include <string_view>

namespace mireval::commands {

// Doubles every character that PowerShell takes for a single quote (U+0027 and U+2018 to
// U+201B; a doubled one stands for itself), so the text cannot end the literal. The rest is
// copied unchanged.
std::string quote_powershell_single(std::string_view text);

}  // namespace mireval::commands
