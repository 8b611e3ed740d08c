// Names of the per-array configuration values and settings read by the array-access code.
#pragma once

// On (greater than 0): the entry is a vserver reached through its cluster's login.
constexpr const char *kUseTunnelingConfig = "SMCONFIG_NAME_USE_TUNNELING";
// The MetroCluster partner's array name, kept with the cluster's entry.
constexpr const char *kMetroClusterPartnerConfig = "SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER";
// 1: the MetroCluster partner is active. The only value the plug-in writes.
constexpr const char *kPartnerActiveConfig = "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY";

// The flags by which getAssociatedArrayInfo answers the cluster entry of a vserver.
constexpr int kAssociatedClusterInfoFlags = 0x10000;

// Host flags of an array entry: exactly 1 is an OCUM/DFM server; bit 4 a cluster's own
// management interface.
constexpr int kHostFlagsManagementServer = 1;
constexpr int kHostFlagClusterInterface = 4;
