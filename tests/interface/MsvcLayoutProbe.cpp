// Compiled by clang in the MSVC ABI only, to print the table an MSVC-built
// host sees (CheckMsvcLayout.cmake reads it).
#include "pellori/Pellori.h"

class MsvcLayoutProbe : public IMimeMessage {
public:
    MsvcLayoutProbe();
};

MsvcLayoutProbe::MsvcLayoutProbe() {}
