#pragma once
// The HTML pages the server shows for sign-in: the password reset page and the sign-in popup.
#include <string>

namespace uvo::auth {

// The page behind mailed reset links (/__/auth/action?mode=resetPassword&oobCode=...).
const std::string& reset_page_html();

// The sign-in popup (/__/auth/handler) with its settings embedded as JSON (`settings_json` must be an object).
std::string handler_page_html(const std::string& settings_json);

}  // namespace uvo::auth
