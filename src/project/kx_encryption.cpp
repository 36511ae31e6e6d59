/*
 * Turns a byte string into printable text and back in two layers. Encrypting XORs each byte with
 * the high byte of a 16-bit running state and then packs the result into 6-bit characters;
 * decrypting undoes the layers in reverse order. The state advances on the scrambled byte, which
 * both directions have at hand, so they stay in step when started from the same key.
 */
#include "project/kx_encryption.h"

#include <array>

namespace qm::project::kx_encryption {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeInverse() {
  std::array<int, 256> table{};
  // Zero is the valid index of 'A', so characters outside the alphabet need -1.
  for (int& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> kInverse = makeInverse();

std::uint32_t nextState(std::uint32_t k, unsigned char scrambled) {
  // The mask keeps the state within 16 bits, so k >> 8 fits one byte. The largest product plus
  // addend is below 2^32.
  return ((k + scrambled) * kMultiplier + kAddend) & 0xFFFF;
}

}  // namespace

std::string internalEncrypt(std::string_view bytes, std::uint16_t key) {
  std::string out;
  out.reserve(bytes.size());
  std::uint32_t k = key;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(static_cast<unsigned char>(ch) ^ (k >> 8));
    out.push_back(static_cast<char>(c));
    k = nextState(k, c);
  }
  return out;
}

std::string internalDecrypt(std::string_view bytes, std::uint16_t key) {
  std::string out;
  out.reserve(bytes.size());
  std::uint32_t k = key;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out.push_back(static_cast<char>(c ^ (k >> 8)));
    // Advances on the input byte, not the recovered one, to match internalEncrypt.
    k = nextState(k, c);
  }
  return out;
}

std::string encode(std::string_view group) {
  std::uint32_t value = 0;
  for (size_t i = 0; i < group.size() && i < 3; ++i) {
    // The first byte takes the lowest bits, unlike standard Base64. Byte 65 gives indexes 1 and 1,
    // so "BB", without '=' padding.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(group[i])) << (8 * i);
  }
  std::string out;
  const size_t chars = group.size() + 1;
  for (size_t i = 0; i < chars; ++i) out.push_back(kAlphabet[(value >> (6 * i)) & 0x3F]);
  return out;
}

bool decode(std::string_view group, std::string& bytes) {
  if (group.size() < 2 || group.size() > 4) return false;
  std::uint32_t value = 0;
  for (size_t i = 0; i < group.size(); ++i) {
    const int index = kInverse[static_cast<unsigned char>(group[i])];
    if (index < 0) return false;
    value |= static_cast<std::uint32_t>(index) << (6 * i);
  }
  // Bytes are appended only after every character has passed, so a failed group adds nothing. Four
  // characters give three bytes, two give one.
  for (size_t i = 0; i + 1 < group.size(); ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return true;
}

std::string postProcess(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) out += encode(bytes.substr(i, 3));
  return out;
}

bool preProcess(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 4) {
    // substr shortens the last group; a single leftover character is rejected by decode. Groups
    // already appended are then cleared.
    if (!decode(text.substr(i, 4), bytes)) {
      bytes.clear();
      return false;
    }
  }
  return true;
}

std::string encrypt(std::string_view bytes, std::uint16_t key) { return postProcess(internalEncrypt(bytes, key)); }

bool decrypt(std::string_view text, std::uint16_t key, std::string& bytes) {
  std::string scrambled;
  if (!preProcess(text, scrambled)) {
    bytes.clear();
    return false;
  }
  bytes = internalDecrypt(scrambled, key);
  return true;
}

}  // namespace qm::project::kx_encryption
