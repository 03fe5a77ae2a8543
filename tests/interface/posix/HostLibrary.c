/* dlopen and dlsym, as a Linux host loads libpellori.so. */
#include "HostLibrary.h"

#include <dlfcn.h>
#include <string.h>

static const char* g_error = "";

int PelloriHostLoad(PelloriHostLibrary* library) {
    void* symbol;
    library->handle = dlopen(PELLORI_HOST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    library->create = NULL;
    if (library->handle == NULL) {
        g_error = dlerror();
        return 1;
    }
    symbol = dlsym(library->handle, PELLORI_CREATE_MIME_MESSAGE_NAME);
    if (symbol == NULL) {
        g_error = dlerror();
        dlclose(library->handle);
        library->handle = NULL;
        return 2;
    }
    /* POSIX guarantees that a function's address survives the trip through
     * void*; memcpy keeps ISO C's object/function pointer rule. */
    memcpy(&library->create, &symbol, sizeof library->create);
    return 0;
}

void PelloriHostUnload(PelloriHostLibrary* library) {
    if (library->handle != NULL)
        dlclose(library->handle);
    library->handle = NULL;
    library->create = NULL;
}

const char* PelloriHostError(void) {
    return g_error != NULL ? g_error : "";
}
