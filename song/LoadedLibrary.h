// Shared libraries that the program loads when a feature first needs them, not at start-up:
// a library the window links is mapped and bound before the window can appear, together with
// every library it needs in turn.
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <vector>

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
// clang-format off
#define MELVORA_LIBRARY_FUNCTION(table, name) \
    LibraryFunction { #name, reinterpret_cast<void**>(&(table).name) }
// clang-format on

// The table of a library's functions (a struct of function pointers; fnEntries lists its
// members), loaded on the first call from any thread and kept until the program ends. Null when
// the library cannot be loaded, with the reason in strError (every call gives the same reason).
template <class Table>
const Table* LoadLibraryTable(const char* pszSoname,
                              std::vector<LibraryFunction> (*fnEntries)(Table&),
                              std::string& strError) {
    struct Loaded {
        Table table;
        bool bLoaded = false;
        std::string strError;
    };
    static Loaded s_loaded;
    static std::once_flag s_once;
    std::call_once(s_once, [pszSoname, fnEntries] {
        const std::vector<LibraryFunction> aFunctions = fnEntries(s_loaded.table);
        s_loaded.bLoaded = LoadLibraryFunctions(pszSoname, aFunctions, s_loaded.strError);
    });
    if (!s_loaded.bLoaded) {
        strError = s_loaded.strError;
        return nullptr;
    }
    return &s_loaded.table;
}
