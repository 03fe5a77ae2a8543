/* Loads the built library as a host does: by file, at run time, finding
 * CreateMimeMessage by name. Written in C so that the C host and the C++
 * tests share it; the build picks the posix or the win32 implementation. */
#ifndef PELLORI_TESTS_HOST_LIBRARY_H
#define PELLORI_TESTS_HOST_LIBRARY_H

#include "pellori/Pellori.h"

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct PelloriHostLibrary {
    void* handle;
    PELLORI_CREATE_MIME_MESSAGE create;
} PelloriHostLibrary;

/* Loads the library the build made (PELLORI_HOST_LIBRARY names it) and finds
 * CreateMimeMessage. Returns 0, or a nonzero code from the loader. */
int PelloriHostLoad(PelloriHostLibrary* library);
/* Frees the library; the host has released every object first. */
void PelloriHostUnload(PelloriHostLibrary* library);
/* The loader's last error as text, for failure messages. */
const char* PelloriHostError(void);

#if defined(__cplusplus)
}
#endif

#endif
