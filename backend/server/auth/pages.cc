/*
 * Builds two self-contained HTML pages that share one stylesheet. The reset page reads mode and
 * oobCode from its query string. verifyEmail posts the code to /v1/auth/verifyEmail. resetPassword
 * first checks the code with a GET to show the address, then posts the new password. The sign-in
 * handler page gets its settings as JSON embedded in the page. It either redirects to a real
 * provider's authorization endpoint or shows a development account chooser, and in both cases
 * posts the outcome to the opening window and closes.
 */
#include "pages.h"

namespace uvo::auth {
namespace {

// Inserted between style tags in both pages. The dark-scheme .card rule needs !important because
// the plain .card rule comes later with the same specificity and would otherwise win.
const char kStyle[] = R"css(
  :root { color-scheme: light dark; --accent: #f97316; }
  * { box-sizing: border-box; }
  body { margin: 0; min-height: 100vh; display: grid; place-items: center; background: #fafaf9; color: #1c1917;
         font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
  @media (prefers-color-scheme: dark) { body { background: #1c1917; color: #fafaf9; } .card { background: #292524 !important; } }
  .card { width: min(420px, 92vw); background: #fff; border-radius: 14px; padding: 28px; box-shadow: 0 6px 30px #0002; }
  h1 { font-size: 20px; margin: 0 0 4px; }
  p.sub { margin: 0 0 18px; opacity: .75; }
  label { display: block; font-weight: 600; margin: 12px 0 4px; }
  input { width: 100%; padding: 10px 12px; border-radius: 8px; border: 1px solid #a8a29e; font: inherit; background: transparent; color: inherit; }
  button { width: 100%; margin-top: 16px; padding: 10px 12px; border: 0; border-radius: 8px; background: var(--accent);
           color: #fff; font: inherit; font-weight: 600; cursor: pointer; }
  button.secondary { background: transparent; color: inherit; border: 1px solid #a8a29e; }
  button:disabled { opacity: .6; cursor: default; }
  .msg { margin-top: 14px; min-height: 1.5em; }
  .error { color: #dc2626; }
  .ok { color: #16a34a; }
  ul.accounts { list-style: none; padding: 0; margin: 0 0 8px; }
  ul.accounts button { margin-top: 8px; text-align: left; background: transparent; color: inherit; border: 1px solid #a8a29e; }
  ul.accounts small { display: block; opacity: .7; font-weight: 400; }
)css";

// Built once at static initialization by concatenating around kStyle. The script keeps the form
// hidden until the GET accepts the code and compares both fields before posting. After a failed
// post it re-enables Save so the user can retry. Server errors are shown through their
// error.message.
const std::string kResetPage = std::string(R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Reset your password - Uvo Studio</title><style>)html") +
                               kStyle + R"html(</style></head>
<body><main class="card">
  <h1>Reset your password</h1>
  <p class="sub" id="who">Checking your link…</p>
  <form id="form" hidden>
    <label for="pw">New password</label>
    <input id="pw" name="password" type="password" autocomplete="new-password" minlength="6" required>
    <label for="pw2">Confirm new password</label>
    <input id="pw2" name="confirm" type="password" autocomplete="new-password" minlength="6" required>
    <button id="save" type="submit">Save</button>
  </form>
  <p class="msg" id="msg" role="status"></p>
</main>
<script>
(function () {
  var params = new URLSearchParams(location.search);
  var code = params.get("oobCode") || "";
  var who = document.getElementById("who"), form = document.getElementById("form");
  var msg = document.getElementById("msg"), save = document.getElementById("save");
  function show(text, cls) { msg.textContent = text; msg.className = "msg " + (cls || ""); }
  if (params.get("mode") === "verifyEmail" && code) {
    document.title = "Verify your email";
    who.textContent = "";
    fetch("/v1/auth/verifyEmail", { method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ oobCode: code }) }).then(function (r) { return r.json(); }).then(function (j) {
      if (j.error) { show(j.error.message, "error"); return; }
      show("Your email " + j.email + " is verified. You can now sign in.", "ok");
    }).catch(function () { show("The server could not be reached. Please try again.", "error"); });
    return;
  }
  if (params.get("mode") !== "resetPassword" || !code) { who.textContent = ""; show("This link is not valid.", "error"); return; }
  fetch("/v1/auth/resetPassword?oobCode=" + encodeURIComponent(code)).then(function (r) { return r.json(); }).then(function (j) {
    if (j.error) { who.textContent = ""; show(j.error.message, "error"); return; }
    who.textContent = "for " + j.email;
    form.hidden = false;
    document.getElementById("pw").focus();
  }).catch(function () { who.textContent = ""; show("The server could not be reached. Please try again.", "error"); });
  form.addEventListener("submit", function (e) {
    e.preventDefault();
    var pw = document.getElementById("pw").value, pw2 = document.getElementById("pw2").value;
    if (pw !== pw2) { show("The passwords do not match.", "error"); return; }
    save.disabled = true; show("");
    fetch("/v1/auth/resetPassword", { method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ oobCode: code, newPassword: pw }) }).then(function (r) { return r.json(); }).then(function (j) {
      if (j.error) { save.disabled = false; show(j.error.message, "error"); return; }
      form.hidden = true;
      who.textContent = "";
      show("Password changed. You can now sign in with your new password.", "ok");
    }).catch(function () { save.disabled = false; show("The server could not be reached. Please try again.", "error"); });
  });
})();
</script></body></html>
)html";

// Ends inside an open style element so that handler_page_html can append kStyle directly.
const char kHandlerHead[] = R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Sign in - Uvo Studio</title><style>)html";

// Begins with "</style>", which handler_page_html skips. The oidc branch runs on two loads. First
// it stores a random 16-byte hex state, also sent as the nonce, with origin and provider in
// sessionStorage, and redirects asking for id_token token. When the browser returns with a token
// or error in the fragment, the stored state must match before the answer goes to the opener. The
// development branch posts the chosen email and name to /__/dev-idp/token. It remembers at most 10
// accounts, newest first, dropping case-insensitive duplicates.
const char kHandlerBody[] = R"html(</style></head>
<body><main class="card">
  <h1 id="title">Choose an account</h1>
  <p class="sub" id="sub">to continue to Uvo Studio</p>
  <div id="chooser" hidden>
    <ul class="accounts" id="accounts"></ul>
    <form id="form">
      <label for="email">Email</label>
      <input id="email" name="email" type="email" autocomplete="email" required>
      <label for="name">Name</label>
      <input id="name" name="name" autocomplete="name">
      <button id="continue" type="submit">Continue</button>
    </form>
    <button id="cancel" class="secondary" type="button">Cancel</button>
  </div>
  <p class="msg" id="msg" role="status"></p>
</main>
<script>
(function () {
  var cfg = JSON.parse(document.getElementById("uvo-settings").textContent);
  var msg = document.getElementById("msg");
  var KEY = "uvo-dev-idp-accounts";
  function show(text, cls) { msg.textContent = text; msg.className = "msg " + (cls || ""); }
  function answer(data) {
    data.type = "uvo-auth-result";
    data.providerId = cfg.providerId;
    if (window.opener && cfg.targetOrigin) window.opener.postMessage(data, cfg.targetOrigin);
    window.close();
  }
  if (cfg.error) { document.getElementById("title").textContent = "Sign-in is not available"; document.getElementById("sub").textContent = ""; show(cfg.error, "error"); return; }

  if (cfg.mode === "oidc") {
    // A real provider: come back here with the ID token in the fragment.
    var frag = new URLSearchParams(location.hash.slice(1));
    var saved = JSON.parse(sessionStorage.getItem("uvo-oidc-request") || "null");
    if (frag.has("id_token") || frag.has("error")) {
      if (!saved || frag.get("state") !== saved.state) { show("The sign-in answer did not match this request.", "error"); return; }
      cfg.targetOrigin = saved.targetOrigin; cfg.providerId = saved.providerId;
      sessionStorage.removeItem("uvo-oidc-request");
      if (frag.get("error")) answer({ error: "auth/internal-error", message: frag.get("error") });
      else answer({ idToken: frag.get("id_token"), accessToken: frag.get("access_token") || "" });
      return;
    }
    var state = Array.from(crypto.getRandomValues(new Uint8Array(16)), function (b) { return b.toString(16).padStart(2, "0"); }).join("");
    sessionStorage.setItem("uvo-oidc-request", JSON.stringify({ state: state, targetOrigin: cfg.targetOrigin, providerId: cfg.providerId }));
    var q = new URLSearchParams({ client_id: cfg.clientId, redirect_uri: location.origin + location.pathname,
      response_type: "id_token token", scope: cfg.scopes, state: state, nonce: state, prompt: "select_account" });
    location.replace(cfg.authorizationEndpoint + "?" + q.toString());
    return;
  }

  // The development identity provider: an account chooser that remembers the accounts used here.
  document.getElementById("sub").textContent = "to continue to Uvo Studio (" + (cfg.providerId === "apple.com" ? "Apple" : "Google") + ", development sign-in)";
  document.getElementById("chooser").hidden = false;
  var remembered = [];
  try { remembered = JSON.parse(localStorage.getItem(KEY) || "[]"); } catch (e) { remembered = []; }
  var list = document.getElementById("accounts");
  remembered.forEach(function (acc) {
    var li = document.createElement("li"), b = document.createElement("button");
    b.type = "button"; b.className = "account";
    b.textContent = acc.name || acc.email;
    var small = document.createElement("small"); small.textContent = acc.email; b.appendChild(small);
    b.addEventListener("click", function () { choose(acc.email, acc.name); });
    li.appendChild(b); list.appendChild(li);
  });
  function choose(email, name) {
    show("Signing in…");
    Array.prototype.forEach.call(document.querySelectorAll("button"), function (b) { b.disabled = true; });
    fetch("/__/dev-idp/token", { method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: email, name: name, providerId: cfg.providerId }) })
      .then(function (r) { return r.json(); }).then(function (j) {
        if (j.error) { show(j.error.message, "error"); Array.prototype.forEach.call(document.querySelectorAll("button"), function (b) { b.disabled = false; }); return; }
        var rest = remembered.filter(function (a) { return a.email.toLowerCase() !== email.toLowerCase(); });
        rest.unshift({ email: email, name: name });
        localStorage.setItem(KEY, JSON.stringify(rest.slice(0, 10)));
        answer({ idToken: j.idToken, accessToken: j.accessToken || "" });
      }).catch(function () { show("The server could not be reached. Please try again.", "error"); });
  }
  document.getElementById("form").addEventListener("submit", function (e) {
    e.preventDefault();
    choose(document.getElementById("email").value.trim(), document.getElementById("name").value.trim());
  });
  document.getElementById("cancel").addEventListener("click", function () { window.close(); });
})();
</script></body></html>
)html";

}  // namespace

// Returns a reference to the page built at startup, so no page text is rebuilt per call.
const std::string& reset_page_html() { return kResetPage; }

// Assembles the head, the stylesheet, a JSON settings script and the body; the page script reads
// its settings from the uvo-settings element's text.
std::string handler_page_html(const std::string& settings_json) {
  // JSON inside <script> must not be able to close the element.
  std::string safe;
  for (char c : settings_json) {
    if (c == '<')
      safe += "\\u003c";
    else if (c == '>')
      safe += "\\u003e";
    else if (c == '&')
      safe += "\\u0026";
    else
      safe += c;
  }
  // Closes the style element itself and inserts the settings script. It then skips the first 8
  // characters of kHandlerBody, its own "</style>", so the tag is not closed twice and the
  // settings script sits inside head.
  return std::string(kHandlerHead) + kStyle + "</style><script type=\"application/json\" id=\"uvo-settings\">" + safe +
         "</script>" + (kHandlerBody + std::string("</style>").size());
}

}  // namespace uvo::auth
