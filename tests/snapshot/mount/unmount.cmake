# Tests of the snapshot unmount and the mapped test.
target_sources(snapshot_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/mapped_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_branches_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_e2e_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_sweep_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_mends_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_methods.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_methods_secondary.cpp
               ${CMAKE_CURRENT_LIST_DIR}/unmount_world_state.cpp)
