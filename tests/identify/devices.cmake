# Tests of device and host identifiers, file-server determination and the identification
# entry points.
target_sources(identify_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/devices_test_entrypoints.cpp
               ${CMAKE_CURRENT_LIST_DIR}/devices_test_fileserver.cpp
               ${CMAKE_CURRENT_LIST_DIR}/devices_test_identifier.cpp
               ${CMAKE_CURRENT_LIST_DIR}/devices_test_inquiry.cpp
               ${CMAKE_CURRENT_LIST_DIR}/devices_test_world.cpp)
