fw_add_fuzzer(linereader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linereader_fuzz.cpp LIBS kxlib)
