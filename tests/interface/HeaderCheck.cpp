// Built with warnings as errors: the public header compiles alone as C++.
#include "pellori/Pellori.h"

int PelloriHeaderCheckCxx();
int PelloriHeaderCheckCxx() {
    return PELLORI_SLOT_COUNT + int(sizeof(IMimeMessage*));
}
