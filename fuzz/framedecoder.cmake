fw_add_fuzzer(framedecoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framedecoder_fuzz.cpp LIBS pt7usb pt7pb)
