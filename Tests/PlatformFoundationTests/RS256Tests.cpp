// RS256 signing: the published 2048-bit example signs to its published signature byte for byte, keys
// made here verify with their public half, and every key that must not sign is refused without
// leaving errors queued for the next OpenSSL caller.
#include "CryptoKit/Base64.hpp"
#include "CryptoKit/CryptoError.hpp"
#include "CryptoKit/RS256.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestRSAKeys.hpp"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <string>

namespace tw {
namespace {

using test::PEMForm;

// RFC 7515, Appendix A.2: the example's JWS Signing Input and its signature, base64url-encoded.
constexpr const char* exampleSigningInput =
    "eyJhbGciOiJSUzI1NiJ9.eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnV"
    "lfQ";
constexpr const char* exampleSignature =
    "cC4hiUPoj9Eetdgtv3hF80EGrhuB__dzERat0XF9g2VtQgr9PJbu3XOiZj5RZmh7AAuHIm4Bh-0Qc_lF5YKt_O8W2Fp5jujGbds9uJdbF9CUAr7t1d"
    "nZcAcQjbKBYNX4BAynRFdiuB--f_nZLgrnbyTyWzO75vRK5h6xBArLIARNPvkSjtQBMHlb1L07Qe7K0GarZRmB_eSN9383LcOLn6_dO--xi12jzDwu"
    "sC-eOkHWEsqtFZESc6BfI7noOPqvhJ1phCnvWh6IeYI2w9QOYEUipUTI8np6LbgGY9Fs98rqVt5AXLIhWkWywlVmtVrBp0igcN_"
    "IoypGlUPQGe77Rw";

std::string examplePEM() {
    return test::readFile(std::string(TW_FIXTURES_DIR) + "/CryptoKit/rfc7515-a2-private-key.pem");
}

TEST(RS256, signsThePublishedExampleToItsPublishedSignature) {
    const std::string signature = RS256::sign(examplePEM(), exampleSigningInput);
    EXPECT_EQ(signature.size(), 256u);
    EXPECT_EQ(Base64URL::encode(signature), exampleSignature);
    EXPECT_TRUE(test::verifiesRS256(examplePEM(), exampleSigningInput, signature));
    // One changed byte of the input gives another signature.
    EXPECT_NE(Base64URL::encode(RS256::sign(examplePEM(), std::string(exampleSigningInput) + ".")), exampleSignature);
}

TEST(RS256, keysOfBothPrivateKeyFormsSignWhatTheirPublicHalfVerifies) {
    for (const int bits : {2048, 3072}) {
        for (const PEMForm form : {PEMForm::pkcs8, PEMForm::pkcs1}) {
            SCOPED_TRACE(std::to_string(bits) + (form == PEMForm::pkcs8 ? " PKCS#8" : " PKCS#1"));
            const std::string pem = test::rsaPrivateKeyPEM(bits, form);
            const std::string signature = RS256::sign(pem, "header.claims");
            EXPECT_EQ(signature.size(), static_cast<std::size_t>(bits / 8));
            EXPECT_TRUE(test::verifiesRS256(pem, "header.claims", signature));
            EXPECT_FALSE(test::verifiesRS256(pem, "header.claimz", signature));
            // Deterministic padding: the same input signs the same way twice.
            EXPECT_EQ(RS256::sign(pem, "header.claims"), signature);
        }
    }
}

TEST(RS256, refusesKeysThatMustNotSignAndLeavesNoQueuedError) {
    const std::string example = examplePEM();
    struct Case {
        const char* name;
        std::string pem;
    };
    const Case cases[] = {
        {"a 1024-bit key", test::rsaPrivateKeyPEM(1024)},
        {"a 2047-bit key", test::rsaPrivateKeyPEM(2047)},
        {"an encrypted key, which must not ask for a passphrase",
         test::rsaPrivateKeyPEM(2048, PEMForm::encryptedPKCS8)},
        {"an elliptic-curve key", test::ecPrivateKeyPEM()},
        {"a truncated key", example.substr(0, example.size() / 2) + "\n-----END PRIVATE KEY-----\n"},
        {"a body that is not base64", "-----BEGIN PRIVATE KEY-----\n%%%%\n-----END PRIVATE KEY-----\n"},
        {"no PEM block", "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC"},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ERR_clear_error();
        try {
            (void)RS256::sign(c.pem, "header.claims");
            ADD_FAILURE() << "signed";
        } catch (const CryptoError& error) {
            EXPECT_EQ(error.kind(), CryptoError::Kind::invalidParameter);
        }
        EXPECT_EQ(ERR_peek_error(), 0u);
    }
}

} // namespace
} // namespace tw
