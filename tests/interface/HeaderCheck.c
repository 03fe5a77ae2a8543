/* Built with warnings as errors: the public header compiles alone as C. */
#include "pellori/Pellori.h"

int PelloriHeaderCheckC(void);
int PelloriHeaderCheckC(void) {
    PelloriMimeMessageVtbl table;
    (void)table;
    return PELLORI_SLOT_COUNT;
}
