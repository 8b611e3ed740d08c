# Tests of device preparation and the volume access options it sets.
target_sources(snapshot_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/prepare_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/prepare_test_nas.cpp
               ${CMAKE_CURRENT_LIST_DIR}/prepare_test_ontap.cpp
               ${CMAKE_CURRENT_LIST_DIR}/prepare_test_special.cpp)
