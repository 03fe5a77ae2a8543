/* LoadLibrary and GetProcAddress, as a Windows host loads Pellori.dll. The
 * file name alone is given: Windows finds it in the host's own folder. */
#include "HostLibrary.h"

#include <stdio.h>
#include <windows.h>

static char g_error[64];

int PelloriHostLoad(PelloriHostLibrary* library) {
    FARPROC symbol;
    HMODULE module = LoadLibraryA(PELLORI_HOST_LIBRARY);
    library->handle = NULL;
    library->create = NULL;
    if (module == NULL) {
        snprintf(g_error, sizeof g_error, "LoadLibrary error %lu", GetLastError());
        return 1;
    }
    symbol = GetProcAddress(module, PELLORI_CREATE_MIME_MESSAGE_NAME);
    if (symbol == NULL) {
        snprintf(g_error, sizeof g_error, "GetProcAddress error %lu", GetLastError());
        FreeLibrary(module);
        return 2;
    }
    library->handle = (void*)module;
    library->create = (PELLORI_CREATE_MIME_MESSAGE)(void (*)(void))symbol;
    return 0;
}

void PelloriHostUnload(PelloriHostLibrary* library) {
    if (library->handle != NULL)
        FreeLibrary((HMODULE)library->handle);
    library->handle = NULL;
    library->create = NULL;
}

const char* PelloriHostError(void) {
    return g_error;
}
