# The libraries that Zolf calls. ICU, HarfBuzz, FreeType, fontconfig, Little CMS and OpenJPEG are
# loaded on first use, so only their headers are needed.

find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBRARIES REQUIRED IMPORTED_TARGET
                  zlib libdeflate expat polyclipping)
pkg_check_modules(LOADED_LIBRARIES REQUIRED IMPORTED_TARGET freetype2 fontconfig lcms2 libopenjp2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz-subset)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
find_path(ICU_INCLUDE_DIR unicode/uvernum.h REQUIRED)
find_path(AGG_INCLUDE_DIR agg_basics.h PATH_SUFFIXES agg2 REQUIRED)
find_library(AGG_LIBRARY NAMES agg_pic agg REQUIRED)

add_library(zolf_dependencies INTERFACE)
target_include_directories(zolf_dependencies SYSTEM INTERFACE ${ICU_INCLUDE_DIR} ${AGG_INCLUDE_DIR}
                           ${HARFBUZZ_INCLUDE_DIRS} ${LOADED_LIBRARIES_INCLUDE_DIRS})
target_link_libraries(zolf_dependencies INTERFACE
                      PkgConfig::LIBRARIES ${AGG_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
