#pragma once
// The Teacher ID a teacher hands to students: "UVO-TCHR-" and one to seven base-36 characters.
#include <optional>
#include <string>

namespace uvo::functions {

// The canonical form of a typed Teacher ID (blanks around it removed, letters upper-cased), or
// nullopt when it is not of the form "UVO-TCHR-" + 1 to 7 characters from 0-9 and A-Z.
std::optional<std::string> normalize_teacher_id(const std::string& typed);

}  // namespace uvo::functions
