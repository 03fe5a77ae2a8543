// The decoding tests' own main: it reads --require-acp=N, the code page
// that a test entry was started for, and gives the thread COM, which the
// ISO-2022-JP reader of the Windows build needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "DecodeTest.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char kFlag[] = "--require-acp=";
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            decodetest::g_requiredAcp =
                static_cast<uint32_t>(std::atoi(argv[i] + sizeof kFlag - 1));
    }
    // The ISO-2022-JP reader of the Windows build is a COM object.
    platform::ComApartment com;
    return RUN_ALL_TESTS();
}
