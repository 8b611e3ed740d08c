# Reverts: volumes and LUNs back to a snapshot (kdso_revertSnaps) with the baseline shift of
# 7-mode relationships and the device re-discovery of reverted LUNs, single files
# (kdso_fileRevert), and reverts through the OCUM/DFM server of a secondary copy.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/FileRevert.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FileRevertPaths.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertBaseline.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertLocation.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertLun.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertOutcome.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertRediscovery.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertSnapGroups.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertSnaps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertVolume.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RevertViaDfm.cpp)
