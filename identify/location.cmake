# Snapshot location (snapshot UUID, OCUM/DFM secondary copies), VMware targets and LUN WWIDs
# with the process-wide target-identifier cache, LUN clone names, and LUN identification.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/DfmSnapLocation.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DfmSnapLocationServer.cpp
               ${CMAKE_CURRENT_LIST_DIR}/IdentifyDevices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/LunCloneNames.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapLocation.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapLocationUuid.cpp
               ${CMAKE_CURRENT_LIST_DIR}/TargetIdCache.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VMwareTarget.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VMwareTargetLunId.cpp)
