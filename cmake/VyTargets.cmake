# Helpers shared by every library folder and by the tests.
#
# The code is one stack of static libraries, lowest first; docs/architecture.md
# lists them with what each may use. The top-level CMakeLists.txt adds the
# folders in stack order, and every library declares its place with
# vy_library():
#
#   vy_library(vy_view DEPS vy_widgets vy_document)
#
# A library is every source file of its folder and the folders under it
# (main.cpp, "tests" folders and what EXCLUDE matches excepted). It exports
# its own folder as its only include path; everything else it uses comes
# through DEPS. DEPS may name only libraries of the stack that are already
# defined, that is the ones below it: naming one above stops the
# configuration, and including a header of a library that is not among the
# dependencies does not compile.

# vy_library(<target> [DEPS <targets...>] [EXCLUDE <regex>] [SOURCES <generated files...>])
function(vy_library target)
    cmake_parse_arguments(ARG "" "EXCLUDE" "SOURCES;DEPS" ${ARGN})
    foreach(dep IN LISTS ARG_DEPS)
        if(dep MATCHES "^vy_" AND NOT TARGET ${dep})
            message(FATAL_ERROR "vy_library(${target}): ${dep} is not a library below ${target} in the stack "
                                "(the folders are added lowest first in the top-level CMakeLists.txt)")
        endif()
    endforeach()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    list(FILTER srcs EXCLUDE REGEX "/tests/")
    if(ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    add_library(${target} STATIC ${srcs} ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY VY_STACK ${target})
endfunction()

# vy_add_test(<name> SOURCES <files...> LIBS <targets...> [WINDOW] [TSAN] [ASAN] [TIMEOUT <s>] [LABELS <l...>])
# A Qt Test program registered with ctest. It links the libraries it tests
# (LIBS) rather than compiling their sources again. Tests run on the
# offscreen platform unless WINDOW is given (then they need the X server that
# scripts/test.sh provides and take it one at a time). TSAN marks the tests
# of the thread-sanitizer build (VY_TSAN), which configures only those; the
# AddressSanitizer build (VY_ASAN) runs every test, and with VY_ASAN_ONLY only
# the tests marked ASAN (label asan), which CI runs.
function(vy_add_test name)
    cmake_parse_arguments(ARG "WINDOW;TSAN;ASAN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if((VY_TSAN AND NOT ARG_TSAN) OR (VY_ASAN_ONLY AND NOT ARG_ASAN))
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    if(VY_ASAN)
        # The test's own code is instrumented but not optimized: it compiles
        # in about half the time, and the libraries it tests keep -O1.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    if(VY_TSAN)
        # Makes the QMutex locking of our code visible to ThreadSanitizer.
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/VyTsanQtMutex.cpp)
        target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    endif()
    target_compile_definitions(${name} PRIVATE
        VY_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        VY_CORPUS_DIR="${VY_CORPUS_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set(env "VY_TEST=1")
    if(ARG_WINDOW)
        # No OpenGL for window tests: the GLX integration loads Mesa, which
        # leaves allocations behind when it is unloaded at exit.
        list(APPEND env "QT_XCB_GL_INTEGRATION=none")
    else()
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(VY_ASAN OR VY_TSAN)
        # Sanitized code runs several times slower: Qt Test's limit per test
        # function goes up to ctest's limit of the whole program.
        list(APPEND env "QTEST_FUNCTION_TIMEOUT=1500000")
    endif()
    if(VY_ASAN)
        # Leaks inside Qt and system libraries at exit are suppressed; any
        # undefined behaviour fails the test.
        list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp"
                        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    if(VY_TSAN)
        # Qt and MuPDF are not built with ThreadSanitizer: what their own code
        # allocates, frees and locks is left to them (with VyTsanQtMutex.cpp
        # for the Qt mutexes our code locks); tests/tsan.supp names the
        # hand-overs inside Qt it still cannot follow.
        list(APPEND env "TSAN_OPTIONS=ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
    endif()
    set(labels ${ARG_LABELS})
    if(ARG_ASAN)
        list(APPEND labels asan)
    endif()
    if(ARG_WINDOW)
        list(APPEND labels window)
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
