# MuPDF from Debian: static archives plus the system libraries they need.
# Debian's mupdf.pc is stale, so the link line is written out here.
# Only engine/ may link this target.
#
# The engine holds only for one MuPDF version (cmake/VyMuPDFVersion.cmake):
# configuration reads FZ_VERSION from the headers found here and stops on
# any other.
include(${CMAKE_CURRENT_LIST_DIR}/VyMuPDFVersion.cmake)
find_path(VY_MUPDF_INCLUDE_DIR mupdf/fitz/version.h DOC "The folder holding MuPDF's headers (mupdf/fitz.h)")
vy_check_mupdf_version("${VY_MUPDF_INCLUDE_DIR}")

add_library(vy_mupdf INTERFACE)
target_compile_definitions(vy_mupdf INTERFACE NDEBUG)
# Debian's libmujs.a and libgumbo.a are not built position-independent, so
# those libraries come from their shared forms (the engine itself is a shared
# library, holding MuPDF once for the program and every test).
target_link_libraries(vy_mupdf INTERFACE
    -Wl,-Bstatic mupdf mupdf-third -Wl,-Bdynamic
    mujs gumbo openjp2 jbig2dec jpeg z freetype harfbuzz png16 brotlidec m pthread)
target_link_directories(vy_mupdf INTERFACE /usr/lib /usr/lib/x86_64-linux-gnu)
# FreeType headers for the font programs MuPDF loaded (fz_font_ft_face).
target_include_directories(vy_mupdf INTERFACE ${VY_MUPDF_INCLUDE_DIR} /usr/include/freetype2)

# MuPDF's headers alone, for engine code built outside the engine library
# (its test support), which takes MuPDF's symbols from the engine library.
add_library(vy_mupdf_headers INTERFACE)
target_compile_definitions(vy_mupdf_headers INTERFACE NDEBUG)
target_include_directories(vy_mupdf_headers INTERFACE ${VY_MUPDF_INCLUDE_DIR})
