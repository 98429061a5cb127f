fw_add_fuzzer(ash SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ash_fuzz.cpp LIBS kxlib)
