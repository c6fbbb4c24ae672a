/*
 * Tests the minisign parsers and verifier using key pairs and signatures from the test fixtures.
 * Two key pairs are shared across the suite: key_ signs the usual inputs, and other_key_ supplies
 * valid signatures made by a different key. The cases cover both signature forms, tampered data,
 * comments and key ids, malformed signature text, key id printing and the Base64 decoder.
 */
#include "uvo/shell/minisign.h"

#include <gtest/gtest.h>

#include "update_fixtures.h"

namespace uvo::shell {
namespace {

using test::MinisignKeyPair;

class MinisignTest : public ::testing::Test {
 protected:
  // Built once for the whole suite rather than for each test, and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    key_ = new MinisignKeyPair();
    other_key_ = new MinisignKeyPair();
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_key_;
  }
  static MinisignKeyPair* key_;
  static MinisignKeyPair* other_key_;
};
MinisignKeyPair* MinisignTest::key_ = nullptr;
MinisignKeyPair* MinisignTest::other_key_ = nullptr;

TEST_F(MinisignTest, KeySettingIsBase64OfTheTwoLineKeyFile) {
  std::string setting = key_->public_key_base64();
  // The setting is Base64 of the full two-line key file, not of the key line alone.
  EXPECT_EQ(setting.size(), 152u);
  auto key = parse_minisign_public_key_base64(setting);
  ASSERT_TRUE(key.ok()) << key.error_message();
  // The key file's comment names the same id.
  EXPECT_NE(key_->public_key_text().find(key.value().key_id_hex()), std::string::npos);
}

TEST(MinisignKeyIdTest, PrintsAsOneNumberLikeTheTool) {
  MinisignPublicKey key;
  key.key_id = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  // The id is stored little-endian, so the last byte leads the printed number and leading zeros
  // are dropped.
  EXPECT_EQ(key.key_id_hex(), "123456789ABCDEF");
  key.key_id = {0x2A, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(key.key_id_hex(), "2A");
}

TEST_F(MinisignTest, AcceptsSignaturesOfTheToolInBothForms) {
  auto key = parse_minisign_public_key(key_->public_key_text()).value();
  // The explicit length of 33 keeps the embedded zero byte, which a C string literal alone would
  // cut off, so the verifier sees every byte.
  const std::string data = std::string("release archive bytes\0with a zero", 33);
  for (bool legacy : {false, true}) {
    auto sig = parse_minisign_signature_base64(key_->sign_base64(data, legacy));
    ASSERT_TRUE(sig.ok()) << sig.error_message();
    // The fixture's legacy flag selects the "Ed" form; otherwise the signature is prehashed.
    EXPECT_EQ(sig.value().prehashed, !legacy);
    EXPECT_EQ(sig.value().trusted_comment, "release for tests");
    auto st = verify_minisign(key, sig.value(), data);
    EXPECT_TRUE(st.ok) << (legacy ? "legacy: " : "prehashed: ") << st.message;
  }
}

TEST_F(MinisignTest, RefusesChangedDataCommentOrKey) {
  auto key = parse_minisign_public_key(key_->public_key_text()).value();
  const std::string data = "the real archive";
  for (bool legacy : {false, true}) {
    std::string text = key_->sign(data, legacy);
    auto sig = parse_minisign_signature(text).value();
    // Other bytes than those signed.
    EXPECT_FALSE(verify_minisign(key, sig, "the real archivE").ok);
    // Empty data must fail too, not only data that differs in one character.
    EXPECT_FALSE(verify_minisign(key, sig, "").ok);
    // A trusted comment changed after signing.
    auto edited = sig;
    edited.trusted_comment = "timestamp:0\tfile:other";
    // The data signature still matches here, so the failure must come from the global signature
    // check, as the message test below confirms.
    auto st = verify_minisign(key, edited, data);
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.message.find("trusted comment"), std::string::npos) << st.message;
    // A valid signature by another key.
    auto foreign = parse_minisign_signature(other_key_->sign(data, legacy)).value();
    st = verify_minisign(key, foreign, data);
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.message.find("another key"), std::string::npos) << st.message;
    // Another key with this key's id (the id alone proves nothing).
    foreign.key_id = sig.key_id;
    EXPECT_FALSE(verify_minisign(key, foreign, data).ok);
  }
}

TEST_F(MinisignTest, RefusesMalformedText) {
  std::string good = key_->sign("x");
  // Returns line n of good without its newline, found by skipping n newline characters.
  auto line = [&](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = good.find('\n', start) + 1;
    return good.substr(start, good.find('\n', start) - start);
  };
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"three lines", line(0) + "\n" + line(1) + "\n" + line(2) + "\n"},
      {"no untrusted comment", "comment\n" + line(1) + "\n" + line(2) + "\n" + line(3) + "\n"},
      {"no trusted comment", line(0) + "\n" + line(1) + "\ncomment: x\n" + line(3) + "\n"},
      {"bad Base64", line(0) + "\n!!!!\n" + line(2) + "\n" + line(3) + "\n"},
      {"short signature", line(0) + "\nRUQAAAAA\n" + line(2) + "\n" + line(3) + "\n"},
      {"short global signature", line(0) + "\n" + line(1) + "\n" + line(2) + "\nAAAA\n"},
      {"unknown algorithm",
       line(0) + "\n" + test::base64("Xx" + std::string(72, 'a')) + "\n" + line(2) + "\n" + line(3) + "\n"},
  };
  // Each case breaks one rule of parse_minisign_signature, while the unaltered text is accepted,
  // so a failure points at that rule.
  for (const auto& c : cases) EXPECT_FALSE(parse_minisign_signature(c.text).ok()) << c.what;
  EXPECT_TRUE(parse_minisign_signature(good).ok());
  // CRLF line ends are read too.
  std::string crlf;
  // Turns every LF into CRLF to exercise the CR stripping in lines_of.
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_TRUE(parse_minisign_signature(crlf).ok());

  EXPECT_FALSE(parse_minisign_public_key_base64("not base64!").ok());
  // The key line here decodes to far fewer than the 42 bytes a key needs.
  EXPECT_FALSE(parse_minisign_public_key_base64(test::base64("untrusted comment: x\nAAAA\n")).ok());
  EXPECT_FALSE(parse_minisign_public_key("").ok());
}

TEST(Base64Test, DecodesStandardBase64Only) {
  EXPECT_EQ(decode_base64("aGVsbG8=").value(), "hello");
  EXPECT_EQ(decode_base64("  aGVsbG8=\n").value(), "hello");
  EXPECT_FALSE(decode_base64("aGVsbG8").ok());   // padding missing
  EXPECT_FALSE(decode_base64("aGVs-G8=").ok());  // URL-safe alphabet
  EXPECT_FALSE(decode_base64("").ok());
}

}  // namespace
}  // namespace uvo::shell
