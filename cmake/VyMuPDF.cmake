# MuPDF from Debian: static archives plus the system libraries they need.
# Debian's mupdf.pc is stale, so the link line is written out here.
# Only engine/ may link this target.
add_library(vy_mupdf INTERFACE)
target_compile_definitions(vy_mupdf INTERFACE NDEBUG)
target_link_libraries(vy_mupdf INTERFACE
    -Wl,-Bstatic mupdf mupdf-third mujs gumbo openjp2 jbig2dec -Wl,-Bdynamic
    jpeg z freetype harfbuzz png16 brotlidec m pthread)
target_link_directories(vy_mupdf INTERFACE /usr/lib /usr/lib/x86_64-linux-gnu)
