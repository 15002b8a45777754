// The fold of the fast engine's position keys: a 64 x 64-bit product taken
// in 128 bits, its high half xor-ed into its low half.
#pragma once

#include <cstdint>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace lumovar::bits {

inline std::uint64_t FoldProduct(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
  // WebAssembly has no 64 x 64 -> 128-bit product, and the runtime's
  // helper multiplies all 128 bits: the same product from four 32-bit
  // halves.
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t low = a0 * b0, cross1 = a1 * b0, cross0 = a0 * b1;
  const std::uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFFu) + (cross0 & 0xFFFFFFFFu);
  const std::uint64_t high = a1 * b1 + (cross1 >> 32) + (cross0 >> 32) + (middle >> 32);
  return ((middle << 32) | (low & 0xFFFFFFFFu)) ^ high;
#else
  __extension__ typedef unsigned __int128 Product;
  const Product r = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
#endif
}

typedef std::uint64_t KeyLanes __attribute__((vector_size(16)));

// FoldProduct of each of two words' halves, low by high, at once: lane k of
// the result folds lanes 0 and 1 of w (k = 0) or of v (k = 1). The
// products come from the 32-bit halves, four to a pair. WebAssembly's SIMD
// forms two such products with one instruction (its 64-bit lane product is
// several on the processor); other builds take them from the masked
// halves, which is the same arithmetic.
inline KeyLanes FoldHalves(KeyLanes w, KeyLanes v) {
  constexpr std::uint64_t kLow = 0xFFFFFFFFu;
  KeyLanes low, high, cross0, cross1;  // a0 b0, a1 b1, a0 b1, a1 b0 by lane
#if defined(__wasm_simd128__)
  // The words' 32-bit pieces regrouped so that a 32-bit lane product pairs
  // like halves of both, and with the high halves' pieces swapped, crossed
  // ones: a's pieces (w's low half, then v's) and b's (their high halves).
  const v128_t x = wasm_i32x4_shuffle(reinterpret_cast<v128_t>(w),
                                      reinterpret_cast<v128_t>(v), 0, 4, 1, 5);
  const v128_t y = wasm_i32x4_shuffle(reinterpret_cast<v128_t>(w),
                                      reinterpret_cast<v128_t>(v), 2, 6, 3, 7);
  const v128_t crossed = wasm_i32x4_shuffle(y, y, 2, 3, 0, 1);
  low = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_low_u32x4(x, y));
  high = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_high_u32x4(x, y));
  cross0 = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_low_u32x4(x, crossed));
  cross1 = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_high_u32x4(x, crossed));
#else
  const KeyLanes a{w[0], v[0]};
  const KeyLanes b{w[1], v[1]};
  low = (a & kLow) * (b & kLow);
  high = (a >> 32) * (b >> 32);
  cross0 = (a & kLow) * (b >> 32);
  cross1 = (a >> 32) * (b & kLow);
#endif
  const KeyLanes middle = (low >> 32) + (cross1 & kLow) + (cross0 & kLow);
  const KeyLanes top = high + (cross1 >> 32) + (cross0 >> 32) + (middle >> 32);
  return ((middle << 32) | (low & kLow)) ^ top;
}

}  // namespace lumovar::bits
