/*
 * Turns a crew token into an Ed25519 key pair by seeding crypto_sign with the first 32 bytes of
 * the token's SHA-512. RequestSigner and SignatureCheck therefore derive matching halves from the
 * same token. A signature covers SigningText of the method, path, time, nonce and body, and the
 * nonce is 16 fresh random bytes in unpadded base64url. Tokens are checked by ValidToken, read
 * from a file's first line, or made fresh and written to a private file.
 */
#include "shell/console/console_token.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/system/file_bytes.h"

namespace {

constexpr size_t kTokenBytes = 32;
constexpr size_t kNonceBytes = 16;
constexpr size_t kLongestToken = 256;
constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

void StartSodium() {
    // Thread-safe, and nothing more after the first call.
    if (sodium_init() < 0) std::abort();
}

std::string Base64(const unsigned char* bytes, size_t size) {
    // sodium_base64_encoded_len counts a terminating zero, so the text is cut at the first zero:
    // 32 bytes give 43 characters, 16 give 22 and 64 give 86.
    std::string text(sodium_base64_encoded_len(size, kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, kBase64);
    text.resize(text.find('\0'));
    return text;
}

// Exactly `size` bytes from base64url text, or false.
bool FromBase64(const std::string& text, unsigned char* bytes, size_t size) {
    size_t got = 0;
    const char* end = nullptr;
    // The decode must be exact, using all of the text and giving exactly size bytes. A
    // 21-character nonce decodes to only 15 bytes and fails.
    return sodium_base642bin(bytes, size, text.data(), text.size(), nullptr, &got, &end, kBase64) ==
               0 &&
           got == size && end == text.data() + text.size();
}

// The signing key pair the token gives: its seed is the first half of the
// token's SHA-512, as the page makes it with TweetNaCl.
void KeyPairOf(const std::string& token, unsigned char* publicKey, unsigned char* secretKey) {
    StartSodium();
    unsigned char hash[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(hash, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    // crypto_sign_seed_keypair reads only the first 32 bytes of the 64-byte hash.
    crypto_sign_seed_keypair(publicKey, secretKey, hash);
    // The hash holds the seed, so it is wiped before it goes out of scope.
    sodium_memzero(hash, sizeof hash);
}

bool IsBase64Url(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool ValidToken(const std::string& text, std::string* why) {
    if (text.empty()) {
        *why = "it is empty";
        return false;
    }
    if (text.size() > kLongestToken) {
        *why = "it is longer than " + std::to_string(kLongestToken) + " characters";
        return false;
    }
    if (!std::all_of(text.begin(), text.end(), IsBase64Url)) {
        *why = "it holds characters other than A-Z, a-z, 0-9, - and _";
        return false;
    }
    // Hexadecimal digits carry 4 bits each, base64url 6.
    const bool hex = std::all_of(text.begin(), text.end(), IsHexDigit);
    // Example: 32 hex digits carry 128 bits and 22 base64url characters carry 132. An all-hex
    // token of 30 characters is refused even though base64url would pass at that length.
    const size_t shortest = hex ? 32 : 22;
    if (text.size() < shortest) {
        *why = "it is shorter than 128 bits (" + std::to_string(shortest) + " characters" +
               (hex ? " of hexadecimal" : " of base64url") + ")";
        return false;
    }
    return true;
}

std::string NewToken() {
    StartSodium();
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string token = Base64(bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

bool LoadOrCreateToken(const std::string& path, std::string* token, bool* created,
                       std::string* error) {
    *created = false;
    // An existing file is only read: a bad token there is an error, never overwritten.
    if (platform::PathExists(path.c_str())) return ReadTokenFile(path, token, error);
    *token = NewToken();
    const std::string line = *token + "\n";
    // *created turns true only after the file has been written.
    if (!platform::CreatePrivateFile(
            path.c_str(), {reinterpret_cast<const uint8_t*>(line.data()), line.size()}, error)) {
        return false;
    }
    *created = true;
    return true;
}

bool ReadTokenFile(const std::string& path, std::string* token, std::string* error) {
    std::vector<uint8_t> bytes;
    // The read is capped at 64 KiB. With no newline in the file, find gives npos and the whole
    // text is kept.
    if (!platform::ReadFileBytes(path.c_str(), &bytes, error, 64 * 1024)) return false;
    std::string text(bytes.begin(), bytes.end());
    text = text.substr(0, text.find('\n'));
    // A CRLF line ending loses its '\r' too, so a file written on Windows reads the same.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string why;
    if (!ValidToken(text, &why)) {
        *error = path + ": not a token: " + why;
        return false;
    }
    *token = text;
    return true;
}

std::string SigningText(const std::string& method, const std::string& path, const std::string& time,
                        const std::string& nonce, const std::string& body) {
    // The body goes last, so any newlines inside it come after every other field.
    return "interlude-console-1\n" + method + "\n" + path + "\n" + time + "\n" + nonce + "\n" +
           body;
}

bool WellFormedNonce(const std::string& nonce) {
    unsigned char bytes[kNonceBytes];
    // Exactly 16 bytes, which is 22 characters.
    return FromBase64(nonce, bytes, sizeof bytes);
}

RequestSigner::RequestSigner(const std::string& token) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    static_assert(crypto_sign_SECRETKEYBYTES == 64);
    // secretKey_ holds libsodium's 64-byte secret key; the public half in the local array is
    // dropped.
    KeyPairOf(token, publicKey, secretKey_.data());
}

RequestSigner::~RequestSigner() {
    // The secret key is wiped when the signer is destroyed.
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

RequestSignature RequestSigner::Sign(const std::string& method, const std::string& path,
                                     const std::string& body, int64_t unixTime) const {
    RequestSignature signed_;
    signed_.time = std::to_string(unixTime);
    unsigned char nonce[kNonceBytes];
    // A fresh nonce each call, so two signatures of the same request in the same second still
    // differ.
    randombytes_buf(nonce, sizeof nonce);
    signed_.nonce = Base64(nonce, sizeof nonce);
    const std::string text = SigningText(method, path, signed_.time, signed_.nonce, body);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), secretKey_.data());
    signed_.signature = Base64(signature, sizeof signature);
    return signed_;
}

SignatureCheck::SignatureCheck(const std::string& token) {
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    static_assert(crypto_sign_PUBLICKEYBYTES == 32);
    KeyPairOf(token, publicKey_.data(), secretKey);
    // The secret half is wiped at once; the check keeps only the public key.
    sodium_memzero(secretKey, sizeof secretKey);
}

bool SignatureCheck::Verify(const std::string& method, const std::string& path,
                            const RequestSignature& signed_, const std::string& body) const {
    unsigned char signature[crypto_sign_BYTES];
    // A malformed signature fails before any verifying. The time and nonce are only signed text
    // here; nothing checks their values.
    if (!FromBase64(signed_.signature, signature, sizeof signature)) return false;
    const std::string text = SigningText(method, path, signed_.time, signed_.nonce, body);
    // libsodium compares in constant time.
    return crypto_sign_verify_detached(signature,
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), publicKey_.data()) == 0;
}
