fw_add_fuzzer(pt7frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pt7frame_fuzz.cpp LIBS pt7usb pt7pb)
