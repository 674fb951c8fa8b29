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

# Boost.Asio and Boost.Beast serve the WebSocket transport and the development backend's real-time
# server. Header-only by default, each unit that includes them would compile their own functions
# (the socket operations, the reactor, TLS, the HTTP parser, permessage-deflate) again: they are
# compiled once here (cmake/boost_beast.cpp), and every user takes the defines that leave them out
# of its units. Every unit that includes Asio or Beast must link kelvra::beast.
find_package(Boost 1.74 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS SSL)
add_library(kelvra_beast STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_beast.cpp)
target_compile_definitions(kelvra_beast PUBLIC BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION
  # Asio looks for coroutines under clang only in <experimental/coroutine>, which libstdc++ lacks;
  # clang has them in C++20 all the same.
  $<$<CXX_COMPILER_ID:Clang>:BOOST_ASIO_HAS_CO_AWAIT=1>)
target_link_libraries(kelvra_beast PUBLIC Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads
  PRIVATE kelvra_compiler_options)
set_target_properties(kelvra_beast PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
# At -O1, as its users (a few small messages a minute), for a third less compile than at -O2.
target_compile_options(kelvra_beast PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
add_library(kelvra::beast ALIAS kelvra_beast)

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
