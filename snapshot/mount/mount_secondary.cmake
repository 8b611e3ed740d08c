# Snapshot mount: 7-mode secondary copies made mountable.
target_sources(kdsnap_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MountSecondaryLayout.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountSnapVaultWritable.cpp)
