# The volume phase of preparation, the volume list, the threshold warnings and snapshot
# creation (kdso_snapDevices).
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/SnapCallState.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapCloneMoves.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapDevices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapFileServer.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapHyperV.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SnapThresholds.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VolumeList.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VolumePhase.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VolumePhaseBusy.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VolumePhaseNames.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VolumePhaseSettings.cpp)
