# The MuPDF version the engine is written against. The engine replaces
# parts of MuPDF at link time (the --wrap list in engine/CMakeLists.txt) and
# does some of MuPDF's own work in its place (engine/README.md lists them):
# those hold only for the MuPDF whose internals they were written against,
# so configuration stops on any other version.
set(VY_MUPDF_SUPPORTED_VERSION "1.21.1")

# Reads FZ_VERSION from <include_dir>/mupdf/fitz/version.h into out_var
# (empty when the header or the definition is missing).
function(vy_read_mupdf_version include_dir out_var)
    set(header "${include_dir}/mupdf/fitz/version.h")
    set(version "")
    if(EXISTS "${header}")
        file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*define[ \t]+FZ_VERSION[ \t]+\"")
        foreach(line IN LISTS lines)
            if(line MATCHES "FZ_VERSION[ \t]+\"([^\"]*)\"")
                set(version "${CMAKE_MATCH_1}")
                break()
            endif()
        endforeach()
    endif()
    set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# Stops the configuration unless the MuPDF headers in include_dir are of
# the supported version.
function(vy_check_mupdf_version include_dir)
    vy_read_mupdf_version("${include_dir}" found)
    if(found STREQUAL "")
        message(FATAL_ERROR
            "MuPDF's version header (${include_dir}/mupdf/fitz/version.h) is missing or has no FZ_VERSION; "
            "the engine supports MuPDF ${VY_MUPDF_SUPPORTED_VERSION} only.")
    endif()
    if(NOT found STREQUAL VY_MUPDF_SUPPORTED_VERSION)
        message(FATAL_ERROR
            "MuPDF ${found} found (${include_dir}/mupdf/fitz/version.h), but the engine supports "
            "MuPDF ${VY_MUPDF_SUPPORTED_VERSION} only: its link-time routes replace internals of that "
            "version (engine/README.md lists them). Install MuPDF ${VY_MUPDF_SUPPORTED_VERSION}'s "
            "development files or bring the routes up to date with the new version first.")
    endif()
endfunction()
