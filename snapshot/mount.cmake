# Snapshot mount (kdso_mapSnaps): names of what a mount makes, export paths, the per-item
# decisions, volume clones, NFS exports, LUN clones and the device wait.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/MountExportPaths.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountNames.cpp)
