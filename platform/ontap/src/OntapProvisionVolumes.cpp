// ManageONTAP: volumes taken offline and destroyed when provisioning removes them.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include <algorithm>
