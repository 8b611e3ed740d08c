# Tests of snapshot deletion (kdso_deleteSnaps) and reconciliation (kdso_reconcileSnaps).
target_sources(snapshot_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_array.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_dfm.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_faults.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_life_cycle.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_lists.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_routing.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_sweeps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/delete_test_world.cpp
               ${CMAKE_CURRENT_LIST_DIR}/reconcile_test.cpp)
