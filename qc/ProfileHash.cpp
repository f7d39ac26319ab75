#include "qc/ProfileHash.h"

#include "qc/ProfileFile.h"

#include <openssl/evp.h>

#include <cstdio>

namespace tavik {

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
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
