#include "uvo/postgres/error_codes.h"

#include <gtest/gtest.h>

namespace uvo::postgres {
namespace {

using backend::Code;

TEST(PostgresErrorCodes, SqlstatesMapToTheCodesCallersActOn) {
  struct Case {
    const char* sqlstate;
    Code code;
  } cases[] = {
      {"40001", Code::kAborted},             // serialization failure: retry
      {"40P01", Code::kAborted},             // deadlock detected: retry
      {"55P03", Code::kAborted},             // lock not available
      {"08006", Code::kUnavailable},         // connection failure
      {"08001", Code::kUnavailable},         // cannot connect
      {"57P01", Code::kUnavailable},         // administrator shutdown
      {"57P03", Code::kUnavailable},         // the server is starting up
      {"53300", Code::kUnavailable},         // too many connections
      {"53100", Code::kResourceExhausted},   // disk full
      {"23505", Code::kAlreadyExists},       // unique violation
      {"23503", Code::kFailedPrecondition},  // foreign key violation
      {"22021", Code::kInvalidArgument},     // bad character for the encoding
      {"28P01", Code::kUnavailable},         // our own login refused
      {"42601", Code::kInternal},            // a syntax error is our fault
      {"", Code::kUnavailable},              // no answer from the server at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_for_sqlstate(c.sqlstate), c.code) << c.sqlstate;
  }
}

}  // namespace
}  // namespace uvo::postgres
