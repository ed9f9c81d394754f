#include "support/minisign_keys.hpp"

#include <atomic>
#include <stdexcept>

#include "base/base64.hpp"
#include "platform/environment.hpp"

namespace mireval::test {
namespace {

void minisign(const std::vector<std::string>& args) {
  const Run result = run("minisign", args, platform::env_store::snapshot());
  if (result.exit_code != 0) throw std::runtime_error("minisign failed: " + result.err + result.out);
}

}  // namespace

MinisignKeys::MinisignKeys() {
  minisign({"-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
}

std::string MinisignKeys::public_key_file() const { return read_file(dir_ / "key.pub"); }

std::string MinisignKeys::public_key_base64() const { return base::base64_encode(public_key_file()); }

std::string MinisignKeys::sign(const std::string& data, bool legacy, const std::string& trusted_comment) const {
  static std::atomic<int> counter{0};
  const auto file = dir_ / ("data" + std::to_string(counter++));
  write_file(file, data);
  std::vector<std::string> args = {"-S", "-s", (dir_ / "key.sec").string(), "-m", file.string(), "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  minisign(args);
  return read_file(file.string() + ".minisig");
}

}  // namespace mireval::test
