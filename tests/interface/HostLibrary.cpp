/*
 * Loads the library on the first call and gives every caller that same loaded instance.
 */
#include <gtest/gtest.h>

#include "HostFixture.h"

PelloriHostLibrary& HostLibrary() {
    static PelloriHostLibrary library = [] {
        PelloriHostLibrary loaded{};
        if (PelloriHostLoad(&loaded) != 0)
            ADD_FAILURE() << "cannot load: " << PelloriHostError();
        return loaded;
    }();
    return library;
}
