// The end-point id whose address LUN resolution hands to the host with the initiator groups.
extern "C" {
__attribute__((visibility("default"))) int iEndPointId = 0;
}
