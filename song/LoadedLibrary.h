// Shared libraries that the program loads when a feature first needs them, not at start-up:
// a library the window links is mapped and bound before the window can appear, together with
// every library it needs in turn.
#pragma once

#include <span>
#include <string>

// One function to look up: its name and where its address goes.
struct LibraryFunction {
    const char* pszName;
    void** ppAddress;
};

// Loads the library of this soname (kept until the program ends) and looks up each function.
// False, with the system's reason in strError, when the library or one of the functions is
// missing; the addresses are then not to be used.
bool LoadLibraryFunctions(const char* pszSoname, std::span<const LibraryFunction> functions,
                          std::string& strError);

// The entry of a table of function pointers whose members are named after the functions.
#define MELVORA_LIBRARY_FUNCTION(table, name)                                                      \
    LibraryFunction {                                                                              \
#name, reinterpret_cast < void**>(&(table).name)                                           \
    }
