# Configures a small project that takes MuPDF through cmake/VyMuPDF.cmake,
# as the engine does, against made-up MuPDF headers: the supported version
# configures, another version or a missing version header stops the
# configuration with a message naming what was found and what is supported.
#
#   cmake -DVY_SOURCE_DIR=<source tree> -DVY_WORK_DIR=<scratch folder> -P tst_mupdf_version.cmake
if(NOT VY_SOURCE_DIR OR NOT VY_WORK_DIR)
    message(FATAL_ERROR "VY_SOURCE_DIR and VY_WORK_DIR must be given")
endif()
include(${VY_SOURCE_DIR}/cmake/VyMuPDFVersion.cmake)

file(REMOVE_RECURSE "${VY_WORK_DIR}")
set(project_dir "${VY_WORK_DIR}/project")
file(WRITE "${project_dir}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.16)\n"
    "project(mupdf_version_probe NONE)\n"
    "include(\"${VY_SOURCE_DIR}/cmake/VyMuPDF.cmake\")\n")

set(failures 0)

# Configures the project against headers of the given text (none: no
# version header at all) and checks the outcome and the message.
function(probe name header_text expect_ok)
    set(include_dir "${VY_WORK_DIR}/${name}/include")
    file(MAKE_DIRECTORY "${include_dir}")
    if(NOT header_text STREQUAL "none")
        file(WRITE "${include_dir}/mupdf/fitz/version.h" "${header_text}")
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${project_dir}" -B "${VY_WORK_DIR}/${name}/build"
                -DVY_MUPDF_INCLUDE_DIR=${include_dir}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(text "${out}${err}")
    # The message as one line: CMake wraps long messages.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")
    set(ok TRUE)
    if(expect_ok AND NOT rc EQUAL 0)
        message("FAIL ${name}: configuration stopped:\n${text}")
        set(ok FALSE)
    elseif(NOT expect_ok AND rc EQUAL 0)
        message("FAIL ${name}: configuration went on")
        set(ok FALSE)
    endif()
    foreach(expected IN LISTS ARGN)
        string(FIND "${flat}" "${expected}" at)
        if(at LESS 0)
            message("FAIL ${name}: the output lacks \"${expected}\":\n${text}")
            set(ok FALSE)
        endif()
    endforeach()
    if(ok)
        message("PASS ${name}")
    else()
        math(EXPR n "${failures} + 1")
        set(failures ${n} PARENT_SCOPE)
    endif()
endfunction()

# MuPDF's own header has this form.
function(version_header out version)
    string(REPLACE "." ";" parts "${version}")
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 patch)
    string(CONCAT text
        "#ifndef MUPDF_FITZ_VERSION_H\n#define MUPDF_FITZ_VERSION_H\n#ifndef FZ_VERSION\n"
        "#define FZ_VERSION \"${version}\"\n#define FZ_VERSION_MAJOR ${major}\n"
        "#define FZ_VERSION_MINOR ${minor}\n#define FZ_VERSION_PATCH ${patch}\n#endif\n#endif\n")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

version_header(supported "${VY_MUPDF_SUPPORTED_VERSION}")
probe(supported "${supported}" TRUE)

version_header(newer "1.23.5")
probe(newer "${newer}" FALSE "MuPDF 1.23.5 found" "supports MuPDF ${VY_MUPDF_SUPPORTED_VERSION} only")

# Same major and minor, another patch release: its internals may differ too.
version_header(patch "1.21.2")
probe(patch "${patch}" FALSE "MuPDF 1.21.2 found" "supports MuPDF ${VY_MUPDF_SUPPORTED_VERSION} only")

probe(missing_header none FALSE "version header" "is missing" "supports MuPDF ${VY_MUPDF_SUPPORTED_VERSION} only")
probe(no_definition "#define FZ_VERSION_MAJOR 1\n" FALSE "has no FZ_VERSION")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
