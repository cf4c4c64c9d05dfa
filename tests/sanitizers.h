// Whether this build runs under AddressSanitizer: tests that cap the address
// space skip themselves there, since the sanitizers reserve far more of it
// than such a cap allows.
#pragma once

namespace sudoku::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace sudoku::testing
