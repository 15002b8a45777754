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

// FoldProduct of two pairs at once, lane by lane, from the four 32 x 32-bit
// products of each pair. WebAssembly's SIMD forms two such products with one
// instruction (its 64-bit lane product is several on the processor); other
// builds take them from the masked halves, which is the same arithmetic.
inline KeyLanes FoldProducts(KeyLanes a, KeyLanes b) {
  constexpr std::uint64_t kLow = 0xFFFFFFFFu;
  KeyLanes low, high, cross0, cross1;  // a0 b0, a1 b1, a0 b1, a1 b0 by lane
#if defined(__wasm_simd128__)
  // The halves of both lanes regrouped, low halves first: a 32-bit lane
  // product then pairs like halves, and with b's halves swapped, crossed
  // ones.
  const v128_t x = wasm_i32x4_shuffle(reinterpret_cast<v128_t>(a),
                                      reinterpret_cast<v128_t>(a), 0, 2, 1, 3);
  const v128_t y = wasm_i32x4_shuffle(reinterpret_cast<v128_t>(b),
                                      reinterpret_cast<v128_t>(b), 0, 2, 1, 3);
  const v128_t crossed = wasm_i32x4_shuffle(y, y, 2, 3, 0, 1);
  low = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_low_u32x4(x, y));
  high = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_high_u32x4(x, y));
  cross0 = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_low_u32x4(x, crossed));
  cross1 = reinterpret_cast<KeyLanes>(wasm_u64x2_extmul_high_u32x4(x, crossed));
#else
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
