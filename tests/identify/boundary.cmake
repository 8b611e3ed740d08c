# Tests of what the identification entry points let out.
target_sources(identify_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/boundary_test.cpp)
