#pragma once

namespace tavro::test {

// Under the address sanitizer its allocator moves every multi-megabyte value the system SQLite
// grows, which takes minutes; the plain build runs the cases of huge values.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kHugeValuesTooSlow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kHugeValuesTooSlow = true;
#else
inline constexpr bool kHugeValuesTooSlow = false;
#endif
#else
inline constexpr bool kHugeValuesTooSlow = false;
#endif

} // namespace tavro::test
