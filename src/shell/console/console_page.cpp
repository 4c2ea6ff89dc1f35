/*
 * Builds the console page from text compiled into the program. It inserts the style, TweetNaCl and
 * the page script into the HTML at their marks, then names each of the three in the Content
 * Security Policy by its SHA-256. Each one may then run or style the page only while its text is
 * exactly what was inserted. libsodium supplies the hash and the base64.
 */
#include "shell/console/console_page.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>

// Linked in by the build (src/shell/CMakeLists.txt).
extern "C" {
extern const unsigned char consolePageHtml_data[];
extern const int32_t consolePageHtml_size;
extern const unsigned char consolePageCss_data[];
extern const int32_t consolePageCss_size;
extern const unsigned char consolePageScript_data[];
extern const int32_t consolePageScript_size;
extern const unsigned char tweetNacl_data[];
extern const int32_t tweetNacl_size;
}

namespace {

std::string Text(const unsigned char* data, int32_t size) {
    // The size comes with the data, so no terminating zero is needed and any zero bytes are kept.
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

// 'sha256-…': what a Content Security Policy names an inline script or
// style by.
std::string HashSource(const std::string& text) {
    // sodium_init may be called again and again; on failure there is no way to make the policy, so
    // the process aborts.
    if (sodium_init() < 0) std::abort();
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char
        base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return std::string("'sha256-") + base64 + "'";
}

void Replace(std::string* text, const std::string& mark, const std::string& with) {
    const size_t at = text->find(mark);
    // Only the first occurrence is replaced; a missing mark leaves the text unchanged.
    if (at != std::string::npos) text->replace(at, mark.size(), with);
}

}  // namespace

ConsolePage MakeConsolePage() {
    const std::string style = Text(consolePageCss_data, consolePageCss_size);
    const std::string nacl = Text(tweetNacl_data, tweetNacl_size);
    const std::string script = Text(consolePageScript_data, consolePageScript_size);
    ConsolePage page;
    page.html = Text(consolePageHtml_data, consolePageHtml_size);
    // The marks are replaced in the order they stand, so that nothing
    // inserted is read as a mark.
    Replace(&page.html, "@STYLE@", style);
    Replace(&page.html, "@NACL@", nacl);
    Replace(&page.html, "@SCRIPT@", script);
    // Each hash covers only the inserted text, so it matches only when its mark fills its
    // element's whole content.
    page.contentSecurityPolicy = "default-src 'none'; script-src " + HashSource(nacl) + " " +
                                 HashSource(script) + "; style-src " + HashSource(style) +
                                 "; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                                 "frame-ancestors 'none'";
    return page;
}
