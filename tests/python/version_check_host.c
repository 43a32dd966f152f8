/* Imports the module pyflumo into an interpreter embedded in this program, with Py_GetVersion reporting the
   version text given as the argument to the module's entry, and prints the ImportError's message or
   "imported".

   The program defines Py_GetVersion itself and exports it. An executable comes first in the search for
   symbols, so the module's entry meets this definition and not the interpreter library's. (A library
   preloaded into the interpreter's own program would not do: where that program has the interpreter's
   library linked in, as Debian's python3 has, its own Py_GetVersion comes first.) The interpreter starts
   with its own version text; the given one is reported only around the import.

   Usage: version_check_host <version text>   (PYTHONPATH names the module's folder) */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dlfcn.h>
#include <stdio.h>

static const char* reported_version = NULL;

const char* Py_GetVersion(void)
{
    if (reported_version != NULL)
        return reported_version;
    const char* (*interpreters)(void) = (const char* (*)(void))dlsym(RTLD_NEXT, "Py_GetVersion");
    return interpreters();
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <version text>\n", argv[0]);
        return 2;
    }
    Py_Initialize();
    reported_version = argv[1];
    const int failed = PyRun_SimpleString("try:\n"
                                          "    import pyflumo\n"
                                          "except ImportError as error:\n"
                                          "    print(error)\n"
                                          "else:\n"
                                          "    print('imported')\n");
    reported_version = NULL;
    if (Py_FinalizeEx() < 0 || failed)
        return 1;
    return 0;
}
