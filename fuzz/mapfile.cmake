fw_add_fuzzer(mapfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mapfile_fuzz.cpp LIBS kxlib)
