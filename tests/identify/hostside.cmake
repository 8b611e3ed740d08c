# Tests of the mount host's side: initiators, device lists, the mount host name and the
# reachability probe.
target_sources(identify_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/hostside_test_devices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/hostside_test_identifier_passwords.cpp
               ${CMAKE_CURRENT_LIST_DIR}/hostside_test_initiators.cpp
               ${CMAKE_CURRENT_LIST_DIR}/hostside_test_mounthost.cpp
               ${CMAKE_CURRENT_LIST_DIR}/hostside_test_support.cpp)
