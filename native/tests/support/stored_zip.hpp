// A ZIP archive made in memory, for tests that cannot run the ZIP fixture's python3 script
// (the Windows build): stored files whose names carry the UTF-8 flag.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mireval::test {

// The archive's bytes: each {name, data} in order.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace mireval::test
