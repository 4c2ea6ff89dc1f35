// The crew's token and the signatures made with it. The token never crosses
// the network: each request carries an Ed25519 signature (libsodium here,
// TweetNaCl in the page) over what it asks, when and a nonce, made with a
// key that only the token gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A token is base64url (A-Z a-z 0-9 - _) of at least 128 bits: 22 characters
// or more, or 32 or more when all are hexadecimal digits, at most 256. True
// when `text` is one; otherwise false with the reason.
bool ValidToken(const std::string& text, std::string* why);

// 32 bytes from the system's secure source, as 43 characters of base64url.
std::string NewToken();

// The token from the first line of `path`. False with one sentence when the
// file cannot be read or holds no valid token.
bool ReadTokenFile(const std::string& path, std::string* token, std::string* error);

// The same; when nothing is there, a new one
// written there first, readable by its owner alone (*created says so). False
// with one sentence when the file cannot be read or made, or holds no
// valid token.
bool LoadOrCreateToken(const std::string& path, std::string* token, bool* created,
                       std::string* error);

// What a request is signed over: the protocol's name, then each part on a
// line of its own, the body last and as it is.
std::string SigningText(const std::string& method, const std::string& path, const std::string& time,
                        const std::string& nonce, const std::string& body);

// The headers that carry a signature.
constexpr char kTimeHeader[] = "X-Interlude-Time";
constexpr char kNonceHeader[] = "X-Interlude-Nonce";
constexpr char kSignatureHeader[] = "X-Interlude-Signature";

struct RequestSignature {
    std::string time;       // Unix seconds, decimal
    std::string nonce;      // 16 random bytes, base64url
    std::string signature;  // 64 bytes, base64url
};

// The client's side: the key the token gives.
class RequestSigner {
public:
    explicit RequestSigner(const std::string& token);
    ~RequestSigner();
    RequestSignature Sign(const std::string& method, const std::string& path,
                          const std::string& body, int64_t unixTime) const;

private:
    std::array<unsigned char, 64> secretKey_{};
};

// The server's side: only the public half of that key.
class SignatureCheck {
public:
    explicit SignatureCheck(const std::string& token);
    // Checks in constant time; false for a signature that is not
    // well-formed or not made with the token's key.
    bool Verify(const std::string& method, const std::string& path, const RequestSignature& signed_,
                const std::string& body) const;

private:
    std::array<unsigned char, 32> publicKey_{};
};

// A nonce as the server takes it: 22 characters of base64url.
bool WellFormedNonce(const std::string& nonce);
