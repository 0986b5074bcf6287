# Helpers shared by every subsystem folder and by the tests.

# vy_library(<target> [DEPS <targets...>] [EXCLUDE <regex>])
# Builds a static library from every source below the calling folder
# (main.cpp and anything under a "tests" folder excepted) and records it
# for the program target.
function(vy_library target)
    cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    list(FILTER srcs EXCLUDE REGEX "/tests/")
    if(ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(NOT srcs)
        return()
    endif()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
    set_property(GLOBAL APPEND PROPERTY VY_PROGRAM_LIBS ${target})
endfunction()

# The main program links every subsystem library that exists.
function(vy_add_program)
    get_property(libs GLOBAL PROPERTY VY_PROGRAM_LIBS)
    add_executable(PDFQuillmarkPro ${CMAKE_SOURCE_DIR}/app/main.cpp)
    target_link_libraries(PDFQuillmarkPro PRIVATE ${libs} Qt5::Widgets)
endfunction()

# vy_add_test(<name> SOURCES <files...> LIBS <targets...> [WINDOW] [ASAN] [LABELS <l...>])
# A Qt Test program registered with ctest. Tests run on the offscreen
# platform unless WINDOW is given (then they need the X server that
# scripts/test.sh provides and take it one at a time). ASAN marks tests the sanitizer build runs.
function(vy_add_test name)
    cmake_parse_arguments(ARG "WINDOW;ASAN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    target_compile_definitions(${name} PRIVATE
        VY_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        VY_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
    add_test(NAME ${name} COMMAND ${name})
    set(env "VY_TEST=1")
    if(NOT ARG_WINDOW)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(VY_ASAN)
        # Leaks inside Qt and system libraries at exit are suppressed.
        list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endif()
    if(VY_TSAN)
        list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
    endif()
    set(labels ${ARG_LABELS})
    if(ARG_WINDOW)
        list(APPEND labels window)
    endif()
    if(ARG_ASAN)
        list(APPEND labels asan)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(ARG_WINDOW)
        # Window tests share one X server and move its pointer, focus and
        # active window: they run one at a time (other tests still run beside).
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK vy_x_display)
    endif()
    if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
    if(ARG_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
endfunction()
