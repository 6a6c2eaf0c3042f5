# Language levels, warnings, sanitizers and the tools that keep builds quick.

set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports these inside the standard library's containers, where nothing is wrong.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-array-bounds
                      -Wno-stringop-overflow -Wno-stringop-overread)
endif()
if(ZOLF_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(ZOLF_SANITIZE)
  add_compile_options(-fsanitize=${ZOLF_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZOLF_SANITIZE})
  if(ZOLF_SANITIZE MATCHES undefined)
    # Listeners and table entries are called through casts, as C interfaces do; and a C host has no
    # run time for the checks of C++ types.
    add_compile_options(-fno-sanitize=function,vptr)
  endif()
  add_compile_definitions(ZOLF_SANITIZED)
endif()

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Every test program links the whole library, and most of each is its line tables: compressed, a
# full build with its tests takes about half the disk, and debuggers and symbolizers read them alike.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" ZOLF_LINKER_COMPRESSES_DEBUG)
if(ZOLF_LINKER_COMPRESSES_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
