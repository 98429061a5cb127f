fw_add_fuzzer(sitefiles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sitefiles_fuzz.cpp LIBS rvmap fixturesfile kxsched kxpolicy)
