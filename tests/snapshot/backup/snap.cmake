# Tests of the volume list, the volume phase of preparation, the threshold warnings,
# snapshot creation and the array library operations they use.
target_sources(snapshot_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/snap_backup_e2e_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_array_rules.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_fault_sweep.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_snap_devices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_standins.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_thresholds.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_volume_list.cpp
               ${CMAKE_CURRENT_LIST_DIR}/snap_test_volume_phase.cpp)
