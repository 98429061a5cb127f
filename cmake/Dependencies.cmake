# Third-party packages, all from Debian 12.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)

# Fieldwright
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Xml SerialPort Core5Compat Test)
find_package(Qt6Keychain REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_library(ALGLIB_LIBRARY NAMES alglib REQUIRED)
find_path(ALGLIB_INCLUDE_DIR NAMES ap.h PATH_SUFFIXES libalglib REQUIRED)
add_library(ALGLIB::alglib UNKNOWN IMPORTED)
set_target_properties(ALGLIB::alglib PROPERTIES
  IMPORTED_LOCATION ${ALGLIB_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ALGLIB_INCLUDE_DIR})

# pt7cli and vntadmin
find_package(CLI11 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Protobuf REQUIRED)
find_package(pugixml REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

set(CMAKE_AUTOMOC_MOC_OPTIONS "")
