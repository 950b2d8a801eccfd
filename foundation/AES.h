#pragma once
// AES-256-CBC (PKCS#7) over bytes, Base64 texts and whole files. The cipher
// key is derived from the caller's key text (PBKDF2-HMAC-SHA256, 32 bytes)
// with the installation's salt, initialisation vector and iteration count,
// read from the settings "aes.salt", "aes.iv" (Base64 of 16 bytes each) and
// "aes.iterations". An encrypted file starts with the marker "AESEncrypt".
// Key texts never reach a log line; only their length does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AES {
public:
    using Bytes = std::vector<uint8_t>;

    struct Config {
        std::string saltBase64 = "d3W90ku0IrmtiaQItsdq2g==";
        std::string ivBase64 = "G4UptDjBfFnRGFsUfMrY9Q==";
        int iterations = 10000;
    };
    // The installation's values (engine::Settings::Main()), defaults above.
    static Config CurrentConfig();

    static inline std::string AESHead = "AESEncrypt";

    // Raise std::invalid_argument on empty input ("明文不得为空", "密文不得为空",
    // "密钥不得为空") and std::runtime_error on cipher failures (wrong key,
    // damaged data, a key text that is not 16, 24 or 32 bytes when encrypting).
    static Bytes AESEncrypt(const Bytes& EncryptByte, const std::string& EncryptKey);
    static Bytes AESDecrypt(const Bytes& DecryptByte, const std::string& DecryptKey);
    static std::string AESEncrypt(const std::string& EncryptString, const std::string& EncryptKey);
    static std::string AESDecrypt(const std::string& DecryptString, const std::string& DecryptKey);

    // Never raise: failures go to the error log and leave the file as it was.
    // Rewrites go through a temporary file beside the target and a rename.
    static void AESFileEncrypt(const std::string& path, const std::string& key);
    static void AESFileDecrypt(const std::string& path, const std::string& key);
    // Plaintext of marked content; nothing for missing, unmarked or undecryptable input.
    static std::optional<Bytes> AESFileByteDecrypt(const std::string& path, const std::string& key);
    static std::optional<Bytes> AESFileByteDecrypt(const Bytes& bytes, const std::string& key);

    static std::string ToBase64(const Bytes& bytes);
    // Raises std::invalid_argument on text that is not Base64.
    static Bytes FromBase64(const std::string& text);
};
