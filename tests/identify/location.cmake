# Tests of snapshot location, VMware targets and LUN WWIDs, LUN clone names and LUN
# identification.
target_sources(identify_tests PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/location_test_clone_names.cpp
               ${CMAKE_CURRENT_LIST_DIR}/location_test_dfm.cpp
               ${CMAKE_CURRENT_LIST_DIR}/location_test_identify_devices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/location_test_lun_id.cpp
               ${CMAKE_CURRENT_LIST_DIR}/location_test_snap_uuid.cpp
               ${CMAKE_CURRENT_LIST_DIR}/location_test_support.cpp
               ${CMAKE_CURRENT_LIST_DIR}/location_test_vmware.cpp)
