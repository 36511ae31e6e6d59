#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The scrambling of the stored database password: a keyed byte stream cipher whose output
// is written with the Base64 alphabet in little-endian 6-bit groups. This is obfuscation
// that keeps the password from being read at a glance, not encryption.
namespace qm::project::kx_encryption {

// Fixed for good: stored settings files depend on them.
inline constexpr std::uint16_t kConfigKey = 0xA3C5;
inline constexpr std::uint32_t kMultiplier = 52845;
inline constexpr std::uint32_t kAddend = 22719;

std::string internalEncrypt(std::string_view bytes, std::uint16_t key);
std::string internalDecrypt(std::string_view bytes, std::uint16_t key);

// One group of 1 to 3 bytes as 2 to 4 characters.
std::string encode(std::string_view group);
// One group of 2 to 4 characters as 1 to 3 bytes; false when a character is outside the
// alphabet or the group has another size.
bool decode(std::string_view group, std::string& bytes);

std::string postProcess(std::string_view bytes);
// False (and `bytes` empty) on a character outside the alphabet or a last group of one.
bool preProcess(std::string_view text, std::string& bytes);

std::string encrypt(std::string_view bytes, std::uint16_t key);
// False, with an empty result, when `text` is not a valid stored form.
bool decrypt(std::string_view text, std::uint16_t key, std::string& bytes);

}  // namespace qm::project::kx_encryption
