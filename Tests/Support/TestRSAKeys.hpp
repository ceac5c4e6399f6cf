// RSA keys made while the tests run, as PEM text in the forms a pasted key file can carry, and a
// check of an RS256 signature against a key's public half. Generating is slow, so each size is made
// once per test program and shared.
#pragma once

#include <string>
#include <string_view>

namespace tw::test {

enum class PEMForm {
    pkcs8,          // "PRIVATE KEY", the form service-account key files carry
    pkcs1,          // "RSA PRIVATE KEY"
    encryptedPKCS8, // "ENCRYPTED PRIVATE KEY" under the passphrase "secret"
};

// A private key of `bits` bits (the same key for every call with those bits), written in `form`.
std::string rsaPrivateKeyPEM(int bits, PEMForm form = PEMForm::pkcs8);
// An elliptic-curve (P-256) private key in PKCS#8 form.
std::string ecPrivateKeyPEM();

// Whether `signature` is a valid RSASSA-PKCS1-v1_5 SHA-256 signature of `message` under the public
// half of the private key in `pem`.
bool verifiesRS256(std::string_view pem, std::string_view message, std::string_view signature);

} // namespace tw::test
