fw_add_fuzzer(ezspframe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ezspframe_fuzz.cpp LIBS kxlib)
