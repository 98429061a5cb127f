fw_add_fuzzer(firmwarepackage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/firmwarepackage_fuzz.cpp LIBS kxlib PkgConfig::MINIZIP)
