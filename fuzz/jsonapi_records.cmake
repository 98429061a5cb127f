fw_add_fuzzer(jsonapi_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jsonapi_records_fuzz.cpp LIBS solvane_models)
