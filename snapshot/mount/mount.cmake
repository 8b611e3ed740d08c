# Snapshot mount (kdso_mapSnaps): names of what a mount makes, export paths, the per-item
# decisions, volume clones, NFS exports, LUN clones and the device wait.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/LunCloneRemoval.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MapSnaps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountCifsShare.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountDeviceWait.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountExportPaths.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountInitiatorGroups.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountLunClone.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountNames.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountNativeExport.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountNfsExport.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountPersistence.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountPrepare.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountSerialNumbers.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountVolumeClone.cpp)
