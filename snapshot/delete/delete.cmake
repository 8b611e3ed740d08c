# Snapshot deletion (kdso_deleteSnaps: the delete lists, the array and the OCUM/DFM deletion)
# and reconciliation (kdso_reconcileSnaps).
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/DeleteDFMSnaps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DeleteItemLocation.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DeleteLists.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DeleteOutcome.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DeleteRegSnaps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DeleteSnaps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/DfmDeleteTarget.cpp
               ${CMAKE_CURRENT_LIST_DIR}/ReconcileSnaps.cpp)
