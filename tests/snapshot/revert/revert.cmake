# Tests of the reverts: volumes, LUNs and their devices, the baseline shift of 7-mode
# relationships, reverts through the management server and single files.
target_sources(snapshot_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_array_rules.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_baseline.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_dfm.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_e2e.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_file.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_lun.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_sweep_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_volume.cpp
               ${CMAKE_CURRENT_LIST_DIR}/revert_test_world.cpp)
