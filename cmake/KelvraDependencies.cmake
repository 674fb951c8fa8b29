# Every third-party library, found once. Imported targets are named kelvra::<name> where the
# package itself offers none.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(ZLIB REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
# The development backend compresses its replies with brotli itself.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_library(kelvra::spng ALIAS PkgConfig::SPNG)
add_library(kelvra::brotlienc ALIAS PkgConfig::BROTLIENC)
# The program loads libarchive when it first unpacks an archive (platform/store): it builds
# against the headers alone. The development backend, which writes archives, links the library.
add_library(kelvra::archive ALIAS PkgConfig::LIBARCHIVE)
add_library(kelvra_archive_headers INTERFACE)
target_include_directories(kelvra_archive_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::LIBARCHIVE,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(kelvra::archive_headers ALIAS kelvra_archive_headers)

# Debian's cpp-httplib is a compiled library: its users need its defines (TLS, zlib and brotli
# support change the layout of its classes) and must link it, both given by pkg-config.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(kelvra_httplib INTERFACE)
target_link_libraries(kelvra_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
add_library(kelvra::httplib ALIAS kelvra_httplib)

# libnova, the sun and moon ephemerides of the development backend. Debian ships it without a
# pkg-config file or a CMake package, so it is found by its header and library.
find_path(LIBNOVA_INCLUDE_DIR libnova/libnova.h REQUIRED)
find_library(LIBNOVA_LIBRARY nova REQUIRED)
add_library(kelvra_nova INTERFACE)
target_include_directories(kelvra_nova SYSTEM INTERFACE ${LIBNOVA_INCLUDE_DIR})
target_link_libraries(kelvra_nova INTERFACE ${LIBNOVA_LIBRARY})
add_library(kelvra::nova ALIAS kelvra_nova)

# Qt Gui and Svg are the engine under platform/graphics; Widgets serves the desktop host only.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Svg)
if(KELVRA_BUILD_HOST)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()
pkg_check_modules(EGL IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 IMPORTED_TARGET glesv2)

if(KELVRA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KELVRA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
# The forecast reply's fast road (app/forecast).
find_package(simdjson REQUIRED)
