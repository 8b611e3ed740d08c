# Tests of the snapshot mount: names, export paths, the entry point and its methods.
target_sources(snapshot_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/mount_array_rules_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_decisions_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_e2e_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_names_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_persistent_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_secondary_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_serial_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_sweep_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_test_cifs.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_test_native.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_test_secondary_dfm.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_test_secondary_snapvault.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_test_world.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mount_world_held.cpp)
