// The zip reader (libzip) for compressed MusicXML, loaded when the first .mxl score is read
// instead of when the program starts: it brings a cryptography library that every start would
// otherwise map and bind.
#pragma once

#include <zip.h>

#include <string>

// The library's functions that the score reader uses, each under its own name.
#define MELVORA_ZIP_FUNCTIONS(X)                                                                   \
    X(zip_error_init)                                                                              \
    X(zip_error_fini)                                                                              \
    X(zip_error_strerror)                                                                          \
    X(zip_source_buffer_create)                                                                    \
    X(zip_source_free)                                                                             \
    X(zip_open_from_source)                                                                        \
    X(zip_discard)                                                                                 \
    X(zip_strerror)                                                                                \
    X(zip_get_num_entries)                                                                         \
    X(zip_name_locate)                                                                             \
    X(zip_get_name)                                                                                \
    X(zip_stat_init)                                                                               \
    X(zip_stat_index)                                                                              \
    X(zip_fopen_index)                                                                             \
    X(zip_fread)                                                                                   \
    X(zip_fclose)                                                                                  \
    X(zip_file_strerror)

struct ZipLibrary {
#define MELVORA_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    MELVORA_ZIP_FUNCTIONS(MELVORA_ZIP_MEMBER)
#undef MELVORA_ZIP_MEMBER
};

// The library with all its functions, loaded on the first call (from any thread) and kept until
// the program ends; nullptr when it cannot be loaded, with the system's reason in strError.
const ZipLibrary* LoadZipLibrary(std::string& strError);
