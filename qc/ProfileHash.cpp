/*
 * Turns a profile into its JSON text and reduces that text to a SHA-256 digest written in hex. The
 * digest comes from CNG on Windows and from OpenSSL elsewhere; both branches leave a digest and
 * its length for the one hex loop. An empty string means the digest could not be computed.
 */
#include "qc/ProfileHash.h"

#include "qc/ProfileFile.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <cstdio>

namespace tavik {

#ifdef _WIN32
namespace {

// The SHA-256 digest through Windows' own cryptography (CNG); false when it fails.
bool Sha256(const std::string& bytes, unsigned char (&digest)[32])
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Each later step runs only if the ones before it succeeded. The handle stays null when
    // creation fails, which is why it is tested before being destroyed.
    bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    // BCryptHashData takes at most 4 GiB at a time; a profile is far smaller.
    ok = ok && bytes.size() <= 0xFFFFFFFFu
        && BCRYPT_SUCCESS(BCryptHashData(
            hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0))
        && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

} // namespace
#endif

std::string Sha256Hex(const std::string& bytes)
{
#ifdef _WIN32
    unsigned char digest[32];
    const unsigned int length = sizeof digest;
    if (!Sha256(bytes, digest))
        return {};
#else
    // Sized for the largest digest OpenSSL offers; length then limits the loop to the bytes
    // actually written, 32 for SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
#endif
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits per byte keep leading zeros: byte 10 becomes "0a".
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string ProfileHash(const QcProfile& profile)
{
    return Sha256Hex(ProfileToJson(profile));
}

} // namespace tavik
