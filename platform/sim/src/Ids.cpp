/*
 * Makes identifiers from the world's counter, which UUIDs and serials share, so each call takes
 * the next number.
 */
#include "sim/Ids.h"

#include <cstdio>

namespace sim {

std::string NewUuid(World &world) {
    const unsigned long long id = world.nextId++;
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-5eed-4000-8000-%012llx", id & 0xffffffffULL, id);
    return text;
}

std::string NewSerial(World &world) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned long long id = world.nextId++;
    std::string serial = "wKd000000000";
    // Writes base-36 digits from the right, behind the fixed wKd: 37 gives wKd000000011.
    for (std::size_t i = serial.size(); i > 3 && id > 0; --i, id /= 36)
        serial[i - 1] = digits[id % 36];
    return serial;
}

std::string NewOperationId(World &world) {
    return NewUuid(world);
}

} // namespace sim
