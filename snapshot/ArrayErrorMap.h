// The host error code and message for an error of the array client library.
#pragma once
#include <cstdint>
#include <string>

// Maps the array error number to the host error code. text holds the array's error text on
// entry; for the errors the table knows it is replaced by the message the job shows. Error 0
// gives code 0 and leaves text alone; an error the table does not know gives 60505 and keeps
// the array's text.
void MontapErrToMM(std::uint32_t error, std::uint32_t &code, std::string &text);
