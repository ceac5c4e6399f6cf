// Known answers for hashing, key derivation, sealing and encodings.
#include "Concurrency/Task.hpp"
#include "CryptoKit/AESGCM.hpp"
#include "CryptoKit/Base64.hpp"
#include "CryptoKit/CryptoError.hpp"
#include "CryptoKit/FNV1a64.hpp"
#include "CryptoKit/PBKDF2.hpp"
#include "CryptoKit/Random.hpp"
#include "CryptoKit/SHA256.hpp"
#include "CryptoKit/SecureBytes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace tw {
namespace {

using namespace std::string_literals;

// Checks digests, key derivation, authenticated sealing, random bytes, secure buffers and text
// encodings, mostly against known answers. Binary results pass through hex so that a mismatch
// prints readably, and the longer cipher vectors are written as hex and turned into raw bytes by
// unhex. Expected refusals go through cryptoErrorKind, which turns a thrown CryptoError into a
// value that can be compared. The sealing and tampering tests share one constant vector table; no
// test changes shared state, so they can run in any order.
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // Without the cast, a byte such as 0xba would be negative where char is signed, and the
        // shifted index would fall before the table. As unsigned it gives 11 and 10, so "ba".
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

// Reads two digits per byte, so "530f" becomes the bytes 0x53 and 0x0f. An odd last digit is
// ignored. Text that is not hex makes std::stoi throw, and as the vector table is built before
// main, that would end the program before any test runs.
std::string unhex(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

// Only CryptoError is caught; another exception type leaves this helper and fails the calling
// test.
template <class Fn> CryptoError::Kind cryptoErrorKind(Fn fn) {
    try {
        fn();
    } catch (const CryptoError& error) {
        return error.kind();
    }
    // ADD_FAILURE records the failure but does not return, which is why a value still has to
    // follow. No caller here expects internal, so its comparison fails as well.
    ADD_FAILURE() << "no CryptoError thrown";
    return CryptoError::Kind::internal;
}

TEST(SHA256, knownDigests) {
    EXPECT_EQ(hex(SHA256::hash("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(SHA256::hash("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(PBKDF2, knownAnswers) {
    struct Case {
        std::string password;
        std::string salt;
        std::uint32_t rounds;
        std::string expected;
    };
    // The s suffix on the row with embedded NULs keeps all nine password bytes. A plain literal
    // would be cut at the first NUL and become "pass".
    const Case cases[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        // Several output blocks, and a length that ends inside a block.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {"pass\0word"s, "sa\0lt"s, 4096, "89b69d0516f829893c696226650a8687"},
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30"
         "bd509112041d3a19783"},
        // More rounds than one cancellation chunk, not a multiple of it.
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d"
         "078478f62b397f33c8d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounds);
        // The expected text sets the length to derive: 64 digits ask for 32 bytes, exactly one
        // SHA-256 output, while 80 digits ask for 40 bytes, one full output and 8 bytes of the
        // next.
        const SecureBytes key = PBKDF2::deriveSHA256(c.password, c.salt, c.rounds, c.expected.size() / 2);
        EXPECT_EQ(hex(key), c.expected);
    }
    // An empty password is a valid key.
    EXPECT_EQ(PBKDF2::deriveSHA256("", "salt", 2, 32).size(), 32u);
}

// Each call has one bad argument and keeps the others valid, so the refusal can only come from the
// zero.
TEST(PBKDF2, refusesZeroRoundsAndZeroLength) {
    EXPECT_EQ(cryptoErrorKind([] { PBKDF2::deriveSHA256("p", "s", 0, 32); }), CryptoError::Kind::invalidParameter);
    EXPECT_EQ(cryptoErrorKind([] { PBKDF2::deriveSHA256("p", "s", 1, 0); }), CryptoError::Kind::invalidParameter);
}

TEST(PBKDF2, stopsWhenCancelled) {
    std::stop_source stopped;
    stopped.request_stop();
    // One round is the least work possible, so this shows that a stop is noticed even when there
    // is no long run of rounds to interrupt.
    EXPECT_THROW(withCancellationScope(stopped.get_token(), [] { PBKDF2::deriveSHA256("p", "s", 1, 32); }),
                 CancellationError);

    // A derivation that would run for hours ends soon after the stop. The pause only makes it likely that
    // the stop lands mid-derivation; the outcome must be the same either way.
    std::stop_source source;
    // The scope is opened inside the async body so that the token is in force on the thread that
    // does the derivation.
    auto derivation = std::async(std::launch::async, [&] {
        withCancellationScope(source.get_token(), [] { PBKDF2::deriveSHA256("p", "s", 4'000'000'000u, 32); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    source.request_stop();
    // Checking for readiness first keeps get() from blocking; get() then rethrows what the
    // derivation threw on its own thread.
    ASSERT_EQ(derivation.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_THROW(derivation.get(), CancellationError);
}

// All fields hold raw bytes, not hex, and ciphertext excludes the tag. They share one type, so the
// compiler will not notice values given in the wrong order.
struct GCMVector {
    std::string key, nonce, plaintext, aad, ciphertext, tag;
};

// The plaintexts are 0, 16 and 60 bytes long: nothing, one whole AES block, and three blocks plus
// 12 bytes. Only the last vector has associated data.
const GCMVector gcmVectors[] = {
    {std::string(32, '\0'), std::string(12, '\0'), "", "", "", unhex("530f8afbc74536b9a963b4f1c4cb738b")},
    {std::string(32, '\0'), std::string(12, '\0'), std::string(16, '\0'), "", unhex("cea7403d4d606b6e074ec5d3baf39d18"),
     unhex("d0d1c8a799996bf0265b98b5d48ab919")},
    {unhex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"), unhex("cafebabefacedbaddecaf888"),
     unhex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa"
           "0de657ba637b39"),
     unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2"),
     unhex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393"
           "ba7a0abcc9f662"),
     unhex("76fc6ece0f4e1768cddf8853bb2d551b")},
};

TEST(AESGCM, sealsAndOpensKnownVectorsInCombinedForm) {
    for (const GCMVector& v : gcmVectors) {
        SCOPED_TRACE(v.plaintext.size());
        // Passing the nonce makes the output repeatable, which a comparison with a fixed
        // ciphertext needs.
        const std::string combined = AESGCM::seal(v.key, v.plaintext, v.nonce, v.aad);
        EXPECT_EQ(hex(combined), hex(v.nonce + v.ciphertext + v.tag));
        // No nonce is passed to open, because it is read from the front of the combined data.
        EXPECT_EQ(AESGCM::open(v.key, combined, v.aad).view(), v.plaintext);
    }
}

TEST(AESGCM, rejectsAlteredTruncatedOrMisaddressedData) {
    // This vector has both plaintext and associated data, so every part can be altered or left
    // out. Sealed, it is 12 + 60 + 16 = 88 bytes.
    const GCMVector& v = gcmVectors[2];
    const std::string combined = AESGCM::seal(v.key, v.plaintext, v.nonce, v.aad);
    // Changes a single bit in a copy. Offset 0 lies in the nonce, 20 in the ciphertext (12 to 71)
    // and 87 in the tag.
    const auto flipped = [&](std::size_t at) {
        std::string copy = combined;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        return copy;
    };
    // The key keeps its 32 bytes, so it passes the size check and fails only at authentication.
    std::string otherKey = v.key;
    otherKey[0] = static_cast<char>(otherKey[0] ^ 0x80);
    struct Case {
        const char* name;
        std::string key, data, aad;
    };
    // With the tag cut off, 72 bytes remain and the last 16 ciphertext bytes stand where the tag
    // should be. The next row has 27 bytes, one less than the 28 that a nonce and tag need.
    const Case cases[] = {
        {"nonce altered", v.key, flipped(0), v.aad},
        {"ciphertext altered", v.key, flipped(20), v.aad},
        {"tag altered", v.key, flipped(combined.size() - 1), v.aad},
        {"tag cut off", v.key, combined.substr(0, combined.size() - 16), v.aad},
        {"shorter than nonce and tag", v.key, combined.substr(0, 27), v.aad},
        {"empty", v.key, "", v.aad},
        {"other key", otherKey, combined, v.aad},
        {"other associated data", v.key, combined, "feedface"},
        {"associated data missing", v.key, combined, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Data too short to hold a tag must report the same kind as a tag that does not match.
        EXPECT_EQ(cryptoErrorKind([&] { AESGCM::open(c.key, c.data, c.aad); }),
                  CryptoError::Kind::authenticationFailure);
    }
}

TEST(AESGCM, refusesBadKeyAndNonceSizesAndDrawsFreshNonces) {
    const std::string key(32, 'k');
    // 16 bytes is a legal AES key size in general, but this interface refuses it.
    EXPECT_EQ(cryptoErrorKind([] { AESGCM::seal(std::string(16, 'k'), "x"); }), CryptoError::Kind::invalidParameter);
    EXPECT_EQ(cryptoErrorKind([&] { AESGCM::seal(key, "x", std::string(11, 'n')); }),
              CryptoError::Kind::invalidParameter);
    // The data is longer than the 28-byte minimum, so the key size is the only thing to object to.
    EXPECT_EQ(cryptoErrorKind([] { AESGCM::open(std::string(31, 'k'), std::string(40, 'x')); }),
              CryptoError::Kind::invalidParameter);

    const std::string first = AESGCM::seal(key, "secret");
    const std::string second = AESGCM::seal(key, "secret");
    EXPECT_EQ(first.size(), 12u + 6u + 16u);
    // Same key and same text, yet the nonces must differ: repeating a GCM nonce under one key
    // breaks both its secrecy and its authentication.
    EXPECT_NE(first.substr(0, 12), second.substr(0, 12));
    EXPECT_EQ(AESGCM::open(key, first).view(), "secret");
    EXPECT_EQ(AESGCM::open(key, second).view(), "secret");
}

TEST(Random, givesTheRequestedCountOfFreshBytes) {
    EXPECT_TRUE(randomBytes(0).empty());
    const std::string a = randomBytes(32);
    const std::string b = randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    // Two random 32-byte draws match with a chance of 1 in 2^256, so equality means the source is
    // broken.
    EXPECT_NE(a, b);
}

TEST(SecureBytes, moveAndAdoptionLeaveTheSourceEmpty) {
    // A string this short usually sits inside the std::string object, so there is no heap block to
    // hand over and its characters have to be copied out.
    std::string source = "short";
    const SecureBytes adopted = SecureBytes::adopt(std::move(source));
    EXPECT_EQ(adopted.view(), "short");
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): checking what the move left behind

    SecureBytes original("passphrase");
    SecureBytes moved(std::move(original));
    EXPECT_EQ(moved.view(), "passphrase");
    EXPECT_TRUE(original.empty()); // NOLINT(bugprone-use-after-move)

    // The copy must own its bytes, since clearing the object it came from may not affect it.
    SecureBytes copy = moved;
    moved.clear();
    EXPECT_EQ(copy.view(), "passphrase");
    EXPECT_TRUE(moved.empty());
}

TEST(Base64, encodesStandardVectors) {
    // The lengths cover both padding forms and none. The last row splits into the 6-bit values 62,
    // 63, 62, 63, the two symbols that differ in the URL alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes);
    }
    std::string every;
    for (int i = 0; i < 256; ++i) {
        every += static_cast<char>(i);
    }
    // Lengths 256 down to 252 leave remainders 1, 0, 2, 1, 0 when divided by three, so each
    // padding case is met with high bytes present.
    for (std::size_t length = 0; length <= 4; ++length) {
        const std::string bytes = every.substr(0, every.size() - length);
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
    }
}

TEST(Base64, decodeRefusesAnythingButStrictPaddedText) {
    // These are C strings and end at their first NUL, which is why the NUL case below is separate
    // and passes its length of 8.
    const char* refused[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zm9",       // length not a multiple of four
        "Zm9v\n",    // line break
        " Zm9v",     // leading blank
        "Zm9v YmFy", // inner blank
        "Zm9vYmFy\r\n",
        "Zm-_",        // URL-safe alphabet
        "Z===",        // three padding characters
        "====",        // padding only
        "=Zg=",        // padding at the front
        "Zg==Zg==",    // padding in the middle
        "Zm9vYg=a",    // data after padding
        "Zm9\xc3\xa9", // non-ASCII
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // Refusal is nullopt, not an empty string, because empty text is valid input that decodes
        // to no bytes.
        EXPECT_EQ(Base64::decode(text), std::nullopt);
    }
    // NUL is not skipped.
    EXPECT_EQ(Base64::decode(std::string_view("Zm9v\0\0\0\0", 8)), std::nullopt);
}

TEST(Base64URL, usesTheURLAlphabetWithoutPadding) {
    // Two bytes 0xfb 0xff give 62, 63 and, after two zero bits are added, 60: "-_8", with no
    // padding sign.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}, {"\xfb\xff\xbf", "-_-_"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64URL::encode(bytes), text);
    }
}

// Empty input returns the offset basis unchanged. The last check runs at compile time, so hash
// must stay constexpr, and treating 0xff as negative would stop the build.
TEST(FNV1a64, knownValues) {
    EXPECT_EQ(FNV1a64::hash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(FNV1a64::hash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(FNV1a64::hash("foobar"), 0x85944171f73967e8ULL);
    // Bytes above 0x7F count as unsigned.
    static_assert(FNV1a64::hash("\xff") == ((FNV1a64::offsetBasis ^ 0xffULL) * FNV1a64::prime));
}

} // namespace
} // namespace tw
