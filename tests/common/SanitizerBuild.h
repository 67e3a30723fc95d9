// KX_SANITIZER_BUILD is defined where the address sanitizer instruments the build: tests whose
// bounds of time or memory the instrumentation changes read it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KX_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_SANITIZER_BUILD 1
#endif
#endif
