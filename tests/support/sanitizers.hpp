// Test support: which sanitizer the tests are built with, for tests that cannot run under one.
#pragma once

// PXU_TEST_ASAN is 1 in an AddressSanitizer build, PXU_TEST_TSAN in a ThreadSanitizer build
// (g++ and clang); both are 0 otherwise.
#if defined(__SANITIZE_ADDRESS__)
#define PXU_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PXU_TEST_ASAN 1
#endif
#endif
#ifndef PXU_TEST_ASAN
#define PXU_TEST_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define PXU_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PXU_TEST_TSAN 1
#endif
#endif
#ifndef PXU_TEST_TSAN
#define PXU_TEST_TSAN 0
#endif
