// Built with warnings as errors: the public header compiles alone as C++11,
// for hosts built with an older standard than the library's.
#include "pellori/Pellori.h"

int PelloriHeaderCheckCxx11();
int PelloriHeaderCheckCxx11() {
    return PELLORI_SLOT_COUNT;
}
