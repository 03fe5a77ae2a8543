// A tiny library for the platform tests to load by full path. The build gives
// PLATFORM_TEST_EXPORT its meaning (export from a DLL, or default visibility).
extern "C" PLATFORM_TEST_EXPORT int PlatformTestAdd(int a, int b) {
    return a + b;
}
