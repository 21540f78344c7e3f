#pragma once
// How much more a test's work takes in a sanitizer build than in the app's, where a test
// gives it more time or memory there: the factor in that build, 1 in the app's, so the
// bounds a test is about stay as they are in the app's build.

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// Time: the address sanitizer checks each access and each allocation of our code.
constexpr unsigned underAddressSanitizer(unsigned factor) { return kAddressSanitizer ? factor : 1; }
// Memory: both sanitizers keep shadow memory and hold freed blocks back.
constexpr unsigned underSanitizers(unsigned factor) {
  return kAddressSanitizer || kThreadSanitizer ? factor : 1;
}

}  // namespace testsupport
