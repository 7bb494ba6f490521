#pragma once
// A file compiled into the program by plyra_embed() (cmake/Plyra.cmake): the generated table
// of each folder is a list of these, returned by plyra_embedded_<namespace>().

#include <cstddef>
#include <string_view>

struct PlyraEmbeddedFile {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
};
