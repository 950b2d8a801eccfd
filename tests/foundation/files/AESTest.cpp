/*
 * Checks the AES helpers for text, bytes and files: round trips, the errors for bad input, and
 * what a failure leaves on disk. The text and byte calls throw, while the file calls log the error
 * and keep the file as it was, so the file tests compare disk contents and captured log lines.
 * Salt, vector and iteration count come from the main settings, which outlive a test; the fixture
 * removes them afterwards. Each fixture test also works in its own temporary folder.
 */
#include "foundation/AES.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"

namespace fs = std::filesystem;
using Bytes = AES::Bytes;

namespace {

// Key texts of 16, 24 and 32 characters, the lengths used here for encrypting; a ten-character one
// is refused further down.
const std::string kKey16 = "0123456789abcdef";
const std::string kKey24 = "0123456789abcdefghijklmn";
const std::string kKey32 = "0123456789abcdefghijklmnopqrstuv";

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class AESTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        std::random_device rd;
        // The random suffix keeps test processes that run side by side out of each other's folder.
        root_ = fs::temp_directory_path() / ("gs-aes-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        // With an error_code a failed clean-up is not thrown out of TearDown, and the settings
        // below still get removed.
        std::error_code ec;
        fs::remove_all(root_, ec);
        // One test stores an unusable vector; left in place, it would make later encryptions fail.
        for (const char* k : {"aes.salt", "aes.iv", "aes.iterations"}) engine::Settings::Main().Remove(k);
        engine::Log::SetStderr(true);
    }
    std::string P(const std::string& rel) const { return (root_ / rel).string(); }
    void Write(const std::string& rel, const Bytes& b) const {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the helper opens the file.
        std::ofstream(P(rel), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    Bytes Read(const std::string& rel) const {
        std::ifstream in(P(rel), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Counts direct entries of the folder, which shows whether a helper left a temporary file
    // beside its target.
    size_t Entries() const {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(root_)) { (void)e; ++n; }
        return n;
    }
    fs::path root_;
};

struct RoundTrip {
    std::string text;
    std::string key;
};
class AESTextRoundTrip : public AESTest, public testing::WithParamInterface<RoundTrip> {};
TEST_P(AESTextRoundTrip, DecryptGivesBackTheText) {
    std::string cipher = AES::AESEncrypt(GetParam().text, GetParam().key);
    EXPECT_NE(cipher, GetParam().text);
    EXPECT_EQ(AES::AESDecrypt(cipher, GetParam().key), GetParam().text);
}
// The texts cover less than a block, exactly one block, multi-byte UTF-8, and 1000 bytes, which is
// 62 blocks and 8 bytes over. Together they use all three key lengths.
INSTANTIATE_TEST_SUITE_P(Texts, AESTextRoundTrip,
                         testing::Values(RoundTrip{"a", kKey16}, RoundTrip{"exactly sixteen!", kKey16},
                                         RoundTrip{"系统异常，请稍后重试", kKey24}, RoundTrip{std::string(1000, 'x'), kKey32}));

TEST_F(AESTest, CiphertextIsBlockPaddedAndBase64) {
    Bytes c = AES::AESEncrypt(B("exactly sixteen!"), kKey16);
    EXPECT_EQ(c.size(), 32u);  // a full padding block follows
    // Three characters are padded to one block of 16 bytes, and Base64 writes 16 bytes as 24
    // characters.
    EXPECT_EQ(AES::AESEncrypt(std::string("abc"), kKey16).size(), 24u);
}

TEST_F(AESTest, AWrongKeyFails) {
    std::string cipher = AES::AESEncrypt(std::string("the brake release code"), kKey16);
    EXPECT_THROW(AES::AESDecrypt(cipher, "fedcba9876543210"), std::runtime_error);
}

// One call that must be refused: encrypt picks the direction and message is the exact text of the
// exception.
struct BadInput {
    const char* label;
    bool encrypt;
    Bytes data;
    std::string key;
    const char* message;
};
class AESBadInput : public testing::TestWithParam<BadInput> {};
TEST_P(AESBadInput, FailsWithItsMessage) {
    const auto& c = GetParam();
    try {
        c.encrypt ? AES::AESEncrypt(c.data, c.key) : AES::AESDecrypt(c.data, c.key);
        // Reached only if the call returned. An exception of another type is not caught here and
        // fails the test in the framework.
        FAIL() << c.label;
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.message) << c.label;
    }
}
// Each case breaks a single rule and keeps the other argument usable, so the message can come from
// one check only.
INSTANTIATE_TEST_SUITE_P(Cases, AESBadInput,
                         testing::Values(BadInput{"empty plain", true, {}, kKey16, "明文不得为空"},
                                         BadInput{"empty enc key", true, {1}, "", "密钥不得为空"},
                                         BadInput{"empty cipher", false, {}, kKey16, "密文不得为空"},
                                         BadInput{"empty dec key", false, Bytes(16, 1), "", "密钥不得为空"}));

// Encrypts the way the helper does, without its key-length rule.
Bytes EncryptRaw(const Bytes& plain, const std::string& keyText) {
    // Reads the same settings as the helper, otherwise its decryption would derive another key.
    AES::Config cfg = AES::CurrentConfig();
    Bytes salt = AES::FromBase64(cfg.saltBase64), iv = AES::FromBase64(cfg.ivBase64);
    unsigned char key[32];
    // PBKDF2 turns a key text of any length into the 32 bytes AES-256 needs, so a ten-character
    // key works here.
    PKCS5_PBKDF2_HMAC(keyText.data(), int(keyText.size()), salt.data(), int(salt.size()), cfg.iterations, EVP_sha256(),
                      32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv.data());
    // Padding adds 1 to 16 bytes, so 16 spare bytes are enough for any input.
    Bytes out(plain.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n1, plain.data(), int(plain.size()));
    // The last padded block goes behind the n1 bytes already written. For the five bytes of hello,
    // n1 is 0 and n2 is 16, and the 21-byte buffer is then cut to 16.
    EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n1 + n2));
    return out;
}

TEST_F(AESTest, KeyLengthIsCheckedWhenEncryptingOnly) {
    const std::string tenChars = "0123456789";
    // The length rule raises runtime_error, unlike an empty key, which raises invalid_argument.
    EXPECT_THROW(AES::AESEncrypt(B("hello"), tenChars), std::runtime_error);
    EXPECT_EQ(AES::AESDecrypt(EncryptRaw(B("hello"), tenChars), tenChars), B("hello"));
}

TEST_F(AESTest, TheInstallationsSaltAndVectorAreUsedBothWays) {
    Bytes before = AES::AESEncrypt(B("same text"), kKey16);
    engine::Settings::Main().Set("aes.iv", "AAECAwQFBgcICQoLDA0ODw==");
    engine::Settings::Main().Set("aes.iterations", "50");
    Bytes after = AES::AESEncrypt(B("same text"), kKey16);
    // Text and key are the same, so the difference comes from the changed settings. The decryption
    // below succeeds only because it reads the same values.
    EXPECT_NE(before, after);
    EXPECT_EQ(AES::AESDecrypt(after, kKey16), B("same text"));
    // A vector that cannot be used must raise an error and not be replaced quietly by another one.
    engine::Settings::Main().Set("aes.iv", "short");
    EXPECT_THROW(AES::AESEncrypt(B("same text"), kKey16), std::exception);
}

TEST_F(AESTest, TheKeyTextNeverReachesTheLog) {
    engine::LogCapture log;
    Write("f", B("secret content"));
    AES::AESEncrypt(B("x"), kKey32);
    AES::AESFileEncrypt(P("f"), kKey32);
    // Takes the failing path with a key of the right length, where an error message could easily
    // quote the key.
    AES::AESFileDecrypt(P("f"), "wrong key 16 byt");
    AES::AESFileByteDecrypt(P("f"), kKey24);
    // The length of the 32-character key may be logged, its text may not.
    EXPECT_TRUE(log.Contains("32"));
    EXPECT_FALSE(log.Contains(kKey32));
    EXPECT_FALSE(log.Contains("wrong key 16 byt"));
    EXPECT_FALSE(log.Contains(kKey24));
}

TEST_F(AESTest, FileRoundTripBehindTheMarker) {
    // The line break, control bytes and 0xff would expose any text-mode or UTF-8 conversion on the
    // way.
    const Bytes original = B("line one\nline two\x01\x02\xff");
    Write("f", original);
    AES::AESFileEncrypt(P("f"), kKey16);
    Bytes once = Read("f");
    ASSERT_GT(once.size(), 10u);
    EXPECT_EQ(std::string(once.begin(), once.begin() + 10), "AESEncrypt");
    AES::AESFileEncrypt(P("f"), kKey16);
    EXPECT_EQ(Read("f"), once);  // never encrypted twice

    auto plain = AES::AESFileByteDecrypt(P("f"), kKey16);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, original);
    EXPECT_EQ(Read("f"), once);  // reading leaves the file alone
    // The overload for bytes expects the marker in front too, so whole file contents can be passed
    // as they were read.
    EXPECT_EQ(AES::AESFileByteDecrypt(once, kKey16), original);

    AES::AESFileDecrypt(P("f"), kKey16);
    EXPECT_EQ(Read("f"), original);
    EXPECT_EQ(Entries(), 1u);  // no temporary left behind
}

TEST_F(AESTest, FailuresLeaveTheFileAsItWas) {
    Write("plain", B("not marked"));
    // Without the marker the file counts as not encrypted and is left alone.
    AES::AESFileDecrypt(P("plain"), kKey16);
    EXPECT_EQ(Read("plain"), B("not marked"));
    EXPECT_FALSE(AES::AESFileByteDecrypt(P("plain"), kKey16).has_value());

    engine::LogCapture log(engine::LogLevel::Error);
    Write("head", B("AESEncrypt"));  // marker, no ciphertext
    // The marker alone passes the first check, and the empty rest then fails in decryption; the
    // file must still keep its ten bytes.
    AES::AESFileDecrypt(P("head"), kKey16);
    EXPECT_EQ(Read("head"), B("AESEncrypt"));
    EXPECT_TRUE(log.Contains("密文不得为空"));

    Write("enc", B("payload"));
    AES::AESFileEncrypt(P("enc"), kKey16);
    Bytes enc = Read("enc");
    AES::AESFileDecrypt(P("enc"), "fedcba9876543210");
    EXPECT_EQ(Read("enc"), enc);

    Write("empty", {});
    AES::AESFileEncrypt(P("empty"), kKey16);
    EXPECT_TRUE(Read("empty").empty());
    EXPECT_TRUE(log.Contains("明文不得为空"));

    // A missing source must not be created as a side effect.
    AES::AESFileEncrypt(P("missing"), kKey16);
    EXPECT_FALSE(fs::exists(P("missing")));
    EXPECT_FALSE(AES::AESFileByteDecrypt(P("missing"), kKey16).has_value());
}

TEST_F(AESTest, ByteDecryptNeedsMoreThanTheMarker) {
    engine::LogCapture log(engine::LogLevel::Error);
    // Exactly the ten marker bytes are refused quietly, while the file version above logs an error
    // for the same contents.
    EXPECT_FALSE(AES::AESFileByteDecrypt(B("AESEncrypt"), kKey16).has_value());
    EXPECT_FALSE(AES::AESFileByteDecrypt(B("NotMarked-and-long"), kKey16).has_value());
    EXPECT_TRUE(log.Lines().empty());  // refused without trying to decrypt
}

TEST(AESBase64, RejectsTextThatIsNotBase64) {
    EXPECT_EQ(AES::FromBase64(AES::ToBase64({1, 2, 3, 4})), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(AES::ToBase64(B("fo")), "Zm8=");
    // Three characters are not a whole group of four; the next text has the right length but a
    // character outside the alphabet.
    EXPECT_THROW(AES::FromBase64("abc"), std::invalid_argument);
    EXPECT_THROW(AES::FromBase64("ab!d"), std::invalid_argument);
}

}  // namespace
