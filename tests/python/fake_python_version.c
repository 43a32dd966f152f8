/* Stands in for the interpreter's Py_GetVersion when preloaded: it reports FLUMO_FAKE_PYTHON_VERSION when
   that is set, so a test can import the module as if under another interpreter version, and passes on to
   the interpreter's own function otherwise. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

const char* Py_GetVersion(void)
{
    const char* fake = getenv("FLUMO_FAKE_PYTHON_VERSION");
    if (fake != NULL)
        return fake;
    const char* (*real)(void) = (const char* (*)(void))dlsym(RTLD_NEXT, "Py_GetVersion");
    return real();
}
