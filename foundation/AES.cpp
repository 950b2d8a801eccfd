/*
 * Encrypts and decrypts bytes, Base64 text and whole files with AES-256 in CBC mode, under a key
 * that PBKDF2 derives from the key text. Salt, IV and iteration count come from the settings at
 * each operation, so data can be read back only with the values it was written with. Encrypted
 * files start with a marker, by which the file methods decide whether there is anything to do. The
 * byte and string forms throw on failure; the file forms and AESFileByteDecrypt catch and log
 * instead.
 */
#include "foundation/AES.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"

namespace {

using Bytes = AES::Bytes;
// Length of the marker as the reading side counts it. AESFileEncrypt writes the whole of AESHead,
// so the two sizes must agree.
constexpr size_t kHeadSize = 10;

// Wipes the derived key whatever way the operation leaves.
struct KeyMaterial {
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 16> iv{};
    ~KeyMaterial() {
        // OPENSSL_cleanse is not optimised away, as a plain memset on memory about to die could
        // be.
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
};

// Fills km or throws. The key is written straight into km, whose destructor wipes it.
void Derive(const std::string& keyText, KeyMaterial& km) {
    AES::Config cfg = AES::CurrentConfig();
    Bytes salt = AES::FromBase64(cfg.saltBase64);
    Bytes iv = AES::FromBase64(cfg.ivBase64);
    if (salt.size() != 16) throw std::runtime_error("aes.salt must hold 16 bytes");
    // The copy at the end goes into a 16-byte array, so a longer IV would overrun it.
    if (iv.size() != 16) throw std::runtime_error("aes.iv must hold 16 bytes");
    if (cfg.iterations < 1) throw std::runtime_error("aes.iterations must be positive");
    if (PKCS5_PBKDF2_HMAC(keyText.data(), static_cast<int>(keyText.size()), salt.data(), static_cast<int>(salt.size()),
                          cfg.iterations, EVP_sha256(), static_cast<int>(km.key.size()), km.key.data()) != 1)
        throw std::runtime_error("key derivation failed");
    std::copy(iv.begin(), iv.end(), km.iv.begin());
}

// Both directions share this path; the flag picks the cipher direction and the error text. The
// context is freed and the key wiped on a throw as well.
Bytes Crypt(const Bytes& in, const std::string& keyText, bool encrypt) {
    KeyMaterial km;
    Derive(keyText, km);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, km.key.data(), km.iv.data(), encrypt ? 1 : 0) != 1)
        throw std::runtime_error("cipher set-up failed");
    // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes become 32 and 16 also
    // become 32.
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1)
        throw std::runtime_error(encrypt ? "encryption failed" : "decryption failed");
    // Writes the last block behind the n1 bytes already there. When decrypting, the padding is
    // checked here, which is where a wrong key or damaged data usually shows.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw std::runtime_error(encrypt ? "encryption failed" : "Padding is invalid and cannot be removed.");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

bool IsMarked(const Bytes& b) {
    // The size test comes first, so a short file is not read past its end.
    return b.size() >= kHeadSize && std::equal(b.begin(), b.begin() + kHeadSize, AES::AESHead.begin());
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open for reading");
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("read failed");
    return b;
}

// Failure is turned into an exception, so the callers' catch blocks log it together with the path.
void Replace(const std::string& path, const Bytes& bytes) {
    std::string error;
    if (!engine::AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   &error))
        throw std::runtime_error(error);
}

bool IsFile(const std::string& path) {
    // The error_code overload gives false for a path that cannot be examined, where the other one
    // would throw.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The values a fresh Config holds are passed as the fallbacks for the settings.
AES::Config AES::CurrentConfig() {
    const engine::Settings& s = engine::Settings::Main();
    Config c;
    c.saltBase64 = s.GetString("aes.salt", c.saltBase64);
    c.ivBase64 = s.GetString("aes.iv", c.ivBase64);
    c.iterations = s.GetInt("aes.iterations", c.iterations);
    return c;
}

Bytes AES::AESEncrypt(const Bytes& EncryptByte, const std::string& EncryptKey) {
    if (EncryptByte.empty()) throw std::invalid_argument("明文不得为空");
    if (EncryptKey.empty()) throw std::invalid_argument("密钥不得为空");
    engine::Log::Info("AES key length: " + std::to_string(EncryptKey.size()));
    size_t n = EncryptKey.size();
    // The length is counted in bytes of the key text. It does not select the cipher: PBKDF2 yields
    // 32 bytes for each of the three, so all use AES-256.
    if (n != 16 && n != 24 && n != 32) throw std::runtime_error("Specified key is not a valid size for this algorithm.");
    return Crypt(EncryptByte, EncryptKey, true);
}

// Ciphertext that is not a multiple of 16 bytes fails in the final cipher step, with the same
// message as bad padding.
Bytes AES::AESDecrypt(const Bytes& DecryptByte, const std::string& DecryptKey) {
    if (DecryptByte.empty()) throw std::invalid_argument("密文不得为空");
    if (DecryptKey.empty()) throw std::invalid_argument("密钥不得为空");
    return Crypt(DecryptByte, DecryptKey, false);
}

std::string AES::AESEncrypt(const std::string& EncryptString, const std::string& EncryptKey) {
    return ToBase64(AESEncrypt(Bytes(EncryptString.begin(), EncryptString.end()), EncryptKey));
}

std::string AES::AESDecrypt(const std::string& DecryptString, const std::string& DecryptKey) {
    Bytes plain = AESDecrypt(FromBase64(DecryptString), DecryptKey);
    return std::string(plain.begin(), plain.end());
}

// A marked file is left alone, so a second call does not encrypt twice. A 20-byte file grows to
// 42: the 10-byte marker and 32 bytes of ciphertext. An empty file makes AESEncrypt throw, which
// is logged while the file stays as it is.
void AES::AESFileEncrypt(const std::string& path, const std::string& key) {
    try {
        if (!IsFile(path)) return;
        Bytes content = ReadAll(path);
        if (IsMarked(content)) return;
        Bytes cipher = AESEncrypt(content, key);
        Bytes out(AESHead.begin(), AESHead.end());
        out.insert(out.end(), cipher.begin(), cipher.end());
        Replace(path, out);
    } catch (const std::exception& e) {
        engine::Log::Error("AESFileEncrypt " + path + ": " + e.what());
    }
}

void AES::AESFileDecrypt(const std::string& path, const std::string& key) {
    try {
        if (!IsFile(path)) return;
        Bytes content = ReadAll(path);
        if (!IsMarked(content)) return;
        // The file is replaced only after decryption has succeeded; an exception here leaves the
        // encrypted content in place.
        Bytes plain = AESDecrypt(Bytes(content.begin() + kHeadSize, content.end()), key);
        Replace(path, plain);
    } catch (const std::exception& e) {
        engine::Log::Error("AESFileDecrypt " + path + ": " + e.what());
    }
}

// Empty means no such file, no marker or a failure, and just the failure is logged.
std::optional<Bytes> AES::AESFileByteDecrypt(const std::string& path, const std::string& key) {
    try {
        if (!IsFile(path)) return std::nullopt;
        Bytes content = ReadAll(path);  // read-only
        if (!IsMarked(content)) return std::nullopt;
        return AESDecrypt(Bytes(content.begin() + kHeadSize, content.end()), key);
    } catch (const std::exception& e) {
        engine::Log::Error("AESFileByteDecrypt " + path + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<Bytes> AES::AESFileByteDecrypt(const Bytes& bytes, const std::string& key) {
    try {
        // The marker with nothing behind it gives an empty result without a log entry, unlike in
        // the path form, where AESDecrypt throws on it.
        if (bytes.size() <= kHeadSize || !IsMarked(bytes)) return std::nullopt;
        return AESDecrypt(Bytes(bytes.begin() + kHeadSize, bytes.end()), key);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("AESFileByteDecrypt: ") + e.what());
        return std::nullopt;
    }
}

std::string AES::ToBase64(const Bytes& bytes) {
    // Four characters for each started group of three bytes: 20 bytes give 28. EVP_EncodeBlock
    // also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes AES::FromBase64(const std::string& text) {
    auto valid = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    if (text.size() % 4 != 0) throw std::invalid_argument("invalid Base64 text");
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // EVP_DecodeBlock skips whitespace at the ends, so the strict check comes first. A '=' in the
    // wrong place, as in "QQ=A", counts as one pad and then fails here.
    for (size_t i = 0; i < text.size() - pad; ++i)
        if (!valid(text[i])) throw std::invalid_argument("invalid Base64 text");
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) throw std::invalid_argument("invalid Base64 text");
    // EVP_DecodeBlock counts padding as decoded zero bytes. "QQ==" gives 3, and taking off the 2
    // pads leaves the single byte 'A'.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}
