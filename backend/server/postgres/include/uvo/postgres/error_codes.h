#pragma once
// How PostgreSQL's errors become uvo-backend codes, by SQLSTATE.
#include <string_view>

#include "uvo/backend/status.h"

namespace uvo::postgres {

// The code for an error with `sqlstate`: aborted for a serialization failure, deadlock or lock timeout
// (the caller retries), unavailable for a lost or refused connection or a server shutting down,
// already-exists for a unique violation, invalid-argument for bad data, internal otherwise.
backend::Code code_for_sqlstate(std::string_view sqlstate);

}  // namespace uvo::postgres
