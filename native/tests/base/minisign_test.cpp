/*
 * Checks that minisign signatures are accepted when genuine and refused with the right reason when
 * anything about them is changed. Two key pairs sign the test data; the small helpers take a
 * signature file apart, change one line and put it together again. An edited line is encoded anew
 * as valid base64, so the refusal comes from the check under test and not from the decoder. Base64
 * itself is tested at the end.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/minisign.hpp"
#include "support/minisign_keys.hpp"

namespace {

using namespace mireval::base;
using mireval::test::MinisignKeys;

// The lines of a signature or key file.
std::vector<std::string> lines(const std::string& text) {
  // Only text that ends in a line break counts as a line: "a\nb" gives just "a". For files that
  // end in a line break, `join` is the exact reverse.
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += part + "\n";
  return text;
}

// The signature file with line `index`'s decoded bytes changed by `edit`.
std::string edit_line(const std::string& file, std::size_t index, void (*edit)(std::string&)) {
  auto parts = lines(file);
  // The line must exist and hold valid base64; neither is checked here, so `index` has to name a
  // base64 line.
  std::string bytes = base64_decode(parts[index]).value();
  edit(bytes);
  parts[index] = base64_encode(bytes);
  return join(parts);
}

// Holds two key pairs that are made once for the whole suite and only read by the tests. They are
// static pointers because the suite's set-up and tear-down are static functions.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys = new MinisignKeys();
    other = new MinisignKeys();
  }
  static void TearDownTestSuite() {
    delete keys;
    delete other;
  }
  static MinisignPublicKey key_of(const MinisignKeys& k) {
    return parse_minisign_public_key(k.public_key_file()).value();
  }

  static MinisignKeys* keys;
  static MinisignKeys* other;
};
MinisignKeys* Minisign::keys = nullptr;
MinisignKeys* Minisign::other = nullptr;

TEST_F(Minisign, AcceptsGenuineSignaturesInBothForms) {
  const std::string data = "the update package\n\x01\x02";
  // Without the second argument the signature is prehashed; `true` asks for the legacy form, which
  // signs the data directly. Empty data can be signed like any other.
  EXPECT_TRUE(minisign_verify(data, keys->sign(data), key_of(*keys)).has_value());
  EXPECT_TRUE(minisign_verify(data, keys->sign(data, true), key_of(*keys)).has_value());
  EXPECT_TRUE(minisign_verify("", keys->sign(""), key_of(*keys)).has_value());
}

TEST_F(Minisign, RefusesEveryAlteration) {
  const std::string data(100000, 'p');
  const std::string prehashed = keys->sign(data, false, "timestamp:1 file:pkg.msi");
  const std::string legacy = keys->sign(data, true);
  // The other pair's key under the first pair's id. It gets past the comparison of ids, so only
  // the signature check can refuse it.
  MinisignPublicKey same_id_other_key = key_of(*other);
  same_id_other_key.key_id = key_of(*keys).key_id;

  auto comment_edited = lines(prehashed);
  comment_edited[2] = "trusted comment: timestamp:1 file:evil.msi";

  struct Case {
    std::string name;
    std::string data;
    std::string signature;
    MinisignPublicKey key;
    std::string reason;
  };
  const Case cases[] = {
      {"tampered file", data + "x", prehashed, key_of(*keys), "the signature does not match the data"},
      {"tampered file, legacy", fmt::format("q{}", data.substr(1)), legacy, key_of(*keys),
       "the signature does not match the data"},
      {"another key pair", data, prehashed, key_of(*other),
       "the signature was made with another key (key id mismatch)"},
      {"wrong key under the same id", data, prehashed, same_id_other_key, "the signature does not match the data"},
      {"edited trusted comment", data, join(comment_edited), key_of(*keys),
       "the trusted comment's signature does not match"},
      {"unknown key id", data, edit_line(prehashed, 1, [](std::string& b) { b[2] ^= 1; }), key_of(*keys),
       "the signature was made with another key (key id mismatch)"},
      {"unknown algorithm", data, edit_line(prehashed, 1, [](std::string& b) { b[1] = 'X'; }), key_of(*keys),
       "unsupported minisign signature algorithm"},
      {"prehashed tag on a legacy signature", data, edit_line(legacy, 1, [](std::string& b) { b[1] = 'D'; }),
       key_of(*keys), "the signature does not match the data"},
      {"not a signature", data, "hello\n", key_of(*keys),
       "not a minisign signature: expected four lines with their comments"},
  };
  for (const auto& c : cases) {
    const auto result = minisign_verify(c.data, c.signature, c.key);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.reason) << c.name;
  }
}

TEST_F(Minisign, ReadsPublicKeyFilesAndRefusesOthers) {
  const std::string file = keys->public_key_file();
  ASSERT_TRUE(parse_minisign_public_key(file).has_value());
  EXPECT_EQ(keys->public_key_base64().size(), 152u);
  // In turn: nothing at all, no key line, a key line that is not base64, a key of 32 bytes where
  // algorithm, id and key need 2 + 8 + 32 = 42, and a good key line under a first line that is no
  // untrusted comment.
  const std::vector<std::string> bad_files = {
      "", "untrusted comment: x\n", "untrusted comment: x\nnot-base64\n",
      "untrusted comment: x\n" + base64_encode("Ed" + std::string(30, 'k')) + "\n",
      "no comment\n" + lines(file)[1] + "\n"};
  for (const std::string& bad : bad_files) {
    EXPECT_FALSE(parse_minisign_public_key(bad).has_value()) << bad;
  }
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
  // Lengths 0 to 3 cover each amount of padding. The last text is given with its length because it
  // starts with a zero byte, which would otherwise end it.
  for (const std::string& bytes :
       {std::string(""), std::string("f"), std::string("fo"), std::string("foo"), std::string("\0\xff\x10 bytes", 8)}) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
  }
  EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
  // In turn: missing padding, a space inside, a line break at the end, and characters outside the
  // alphabet.
  for (const char* bad : {"Zm9vYg", "Zm9v Yg==", "Zm9vYg==\n", "@@@@"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
