// Document rules. Each path pattern has one rule set; anything not matched is refused.
//
// Who may do what (a "linked teacher" of student S is the teacherUid of studentTeacherLinks/S):
//   users/{uid}                    owner; linked teacher (not delete; only details, goals, feature flags,
//                                  package and credits); administrator reads. `role` is set at creation
//                                  only; coin mirrors and insights are the server's. The owner spends lesson
//                                  credits only in the commit that requests as many free slots.
//   users/{uid}/songs              owner and linked teacher; administrator reads. At most 1000 per student.
//   users/{uid}/noteLabels         owner and linked teacher.
//   users/{uid}/notes              owner and linked teacher; a private note only for its author (reads,
//                                  queries and live results alike). Field limits; at most 1000 by the owner.
//   teachers/{uid}                 signed-in users read one; the owner writes (Teacher ID set once).
//   studentTeacherLinks/{sid}      the student and the named teacher read and delete; only the server writes.
//   uvoCoinBalances/{uid}          owner reads, creates the empty one and deletes; only the server changes it.
//   activityLog/{id}               actor, target student and target teacher read (administrator: all);
//                                  signed-in users add entries as themselves; never changed or deleted.
//   resources/{id}                 shared approved ones for all; private ones for the submitter; teachers
//                                  review, edit, archive and delete shared ones.
//   feedbackItems/{id}(/comments)  signed-in users read, add, vote and comment; the administrator sets statuses
//                                  and alone reads who is behind a post (see redact).
//   newsItems/{id}                 the teacher writes own items; the teacher's linked students read them.
//   teacherAvailability/{t}/slots  the teacher writes; linked students read and claim or release bookings.
//   lessonPackages/{id}            the teacher writes own; the teacher's linked students read.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <vector>

#include "path_segments.h"
#include "uvo/rules/access_rules.h"

namespace uvo::rules {
namespace {

using backend::Caller;
using backend::Document;
using backend::Map;
using backend::Operation;
using backend::Value;

const Value* field(const Document* d, const char* name) {
  if (!d) return nullptr;
  auto it = d->fields.find(name);
  return it == d->fields.end() ? nullptr : &it->second;
}

std::string str(const Document* d, const char* name) {
  const Value* v = field(d, name);
  const auto* s = v ? std::get_if<std::string>(&v->v) : nullptr;
  return s ? *s : std::string();
}

bool is_true(const Document* d, const char* name) {
  const Value* v = field(d, name);
  const auto* b = v ? std::get_if<bool>(&v->v) : nullptr;
  return b && *b;
}

bool is_null_or_missing(const Document* d, const char* name) {
  const Value* v = field(d, name);
  return !v || v->is_null();
}

double number(const Document* d, const char* name) {
  const Value* v = field(d, name);
  if (!v) return 0;
  if (const auto* i = std::get_if<int64_t>(&v->v)) return static_cast<double>(*i);
  if (const auto* f = std::get_if<double>(&v->v)) return *f;
  return 0;
}

bool is_number(const Value* v) {
  return v && (std::holds_alternative<int64_t>(v->v) || std::holds_alternative<double>(v->v));
}

// Absent, or a finite number.
bool finite_or_missing(const Document* d, const char* name) {
  const Value* v = field(d, name);
  if (!v) return true;
  if (!is_number(v)) return false;
  return std::isfinite(number(d, name));
}

// The value at preferences.<key>, or nullptr.
const Value* preference(const Document* d, const char* key) {
  const Value* prefs = field(d, "preferences");
  const Map* m = prefs ? prefs->map() : nullptr;
  if (!m) return nullptr;
  auto it = m->find(key);
  return it == m->end() ? nullptr : &it->second;
}

bool same_value(const Value* a, const Value* b) {
  if (!a || !b) return !a && !b;
  return backend::compare(*a, *b) == 0 && a->v.index() == b->v.index();
}

// A Teacher ID: "UVO-TCHR-" and one to seven characters 0-9 / A-Z.
bool well_formed_teacher_id(const std::string& id) {
  static const std::string kPrefix = "UVO-TCHR-";
  if (id.size() <= kPrefix.size() || id.size() > kPrefix.size() + 7 || id.compare(0, kPrefix.size(), kPrefix) != 0)
    return false;
  return std::all_of(id.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()), id.end(),
                     [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'); });
}

bool empty_container(const Document* d, const char* name) {
  const Value* v = field(d, name);
  if (!v) return true;
  if (const auto* a = v->array()) return a->empty();
  if (const auto* m = v->map()) return m->empty();
  return false;
}

// Top-level fields whose value differs between the stored document and the incoming one.
std::set<std::string> changed_fields(const Document* before, const Document* after) {
  std::set<std::string> out;
  static const Map kEmpty;
  const Map& a = before ? before->fields : kEmpty;
  const Map& b = after ? after->fields : kEmpty;
  for (const auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end() || backend::compare(v, it->second) != 0 || v.v.index() != it->second.v.index()) out.insert(k);
  }
  for (const auto& [k, v] : b)
    if (!a.count(k)) out.insert(k);
  return out;
}

bool only_changes(const Document* before, const Document* after, std::initializer_list<const char*> allowed) {
  for (const auto& k : changed_fields(before, after)) {
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; })) return false;
  }
  return true;
}

bool unchanged(const Document* before, const Document* after, const char* name) {
  const Value* a = field(before, name);
  const Value* b = field(after, name);
  if (!a || !b) return !a && !b;
  return backend::compare(*a, *b) == 0 && a->v.index() == b->v.index();
}

// Everything one check needs.
struct Ctx {
  const Caller& caller;
  Operation op;
  const Document* existing;
  const Document* incoming;
  const Lookup& lookup;
  bool signed_in() const { return caller.signed_in && !caller.uid.empty(); }
  bool is(const std::string& uid) const { return signed_in() && caller.uid == uid; }
  bool admin() const { return signed_in() && caller.is_admin; }
  bool is_teacher() const { return signed_in() && lookup.role_of(caller.uid) == "teacher"; }
  // The caller is the teacher named by the student's link.
  bool teaches(const std::string& student_uid) const {
    if (!signed_in() || student_uid.empty() || student_uid == caller.uid) return false;
    return lookup.teacher_of(student_uid) == caller.uid;
  }
  // The caller is a student linked to `teacher_uid`.
  bool learns_from(const std::string& teacher_uid) const {
    return signed_in() && !teacher_uid.empty() && lookup.teacher_of(caller.uid) == teacher_uid;
  }
  // The document as it is (reads, deletes) or as it will be (creates, updates) .
  const Document* doc() const { return incoming ? incoming : existing; }
};

// The lyric search history holds at most this many entries (newest last); a longer one left from before
// may shrink but never grow, so a profile write never fails for a history the limit has already passed.
constexpr size_t kLyricHistoryCap = 50;

size_t array_size(const Document* d, const char* name) {
  const Value* v = field(d, name);
  const auto* a = v ? v->array() : nullptr;
  return a ? a->size() : 0;
}

bool lyric_history_within_cap(const Document* before, const Document* after) {
  size_t n = array_size(after, "lyricSearchHistory");
  return n <= kLyricHistoryCap || n <= array_size(before, "lyricSearchHistory");
}

// The writes of the commit being checked that move a slot of the caller's teacher to a request by the caller.
// Each one still has to pass the slot rule (only a free slot may be requested), or the whole commit fails.
int64_t slot_requests_in_commit(const Ctx& c) {
  const auto* writes = backend::tls_commit_writes;
  if (!writes || !c.signed_in()) return 0;
  const std::string teacher = c.lookup.teacher_of(c.caller.uid);
  if (teacher.empty()) return 0;
  const std::string prefix = "teacherAvailability/" + teacher + "/slots/";
  auto text = [](const backend::Write& w, const char* name) -> std::string {
    auto it = w.fields.find(name);
    const auto* s = it == w.fields.end() ? nullptr : std::get_if<std::string>(&it->second.v);
    return s ? *s : std::string();
  };
  int64_t n = 0;
  for (const auto& w : *writes) {
    if (w.kind != backend::Write::Kind::kUpdate && w.kind != backend::Write::Kind::kSet) continue;
    if (w.path.size() <= prefix.size() || w.path.compare(0, prefix.size(), prefix) != 0 ||
        w.path.find('/', prefix.size()) != std::string::npos)
      continue;
    if (text(w, "bookingStatus") == "pending_teacher_approval" && text(w, "bookedByStudentUid") == c.caller.uid) ++n;
  }
  return n;
}

// A student's own change to the credit ledger: the old entries stay as they are, and at most `spent` entries
// are appended, each taking credits (a negative `amountChange`).
bool ledger_appends_spending(const Document* before, const Document* after, double spent) {
  if (unchanged(before, after, "lessonCreditHistory")) return true;
  const Value* a = field(after, "lessonCreditHistory");
  const Value* b = field(before, "lessonCreditHistory");
  const auto* next = a ? a->array() : nullptr;
  const auto* prev = b ? b->array() : nullptr;
  if (!next || (b && !prev && !b->is_null())) return false;
  const size_t kept = prev ? prev->size() : 0;
  if (next->size() < kept || static_cast<double>(next->size() - kept) > spent) return false;
  for (size_t i = 0; i < kept; ++i)
    if (backend::compare((*prev)[i], (*next)[i]) != 0) return false;
  for (size_t i = kept; i < next->size(); ++i) {
    const Map* entry = (*next)[i].map();
    if (!entry) return false;
    auto it = entry->find("amountChange");
    if (it == entry->end() || !is_number(&it->second)) return false;
    const auto* iv = std::get_if<int64_t>(&it->second.v);
    const auto* dv = std::get_if<double>(&it->second.v);
    if ((iv ? static_cast<double>(*iv) : *dv) >= 0) return false;
  }
  return true;
}

// users/{uid}
// What the linked teacher may change on a student's profile: the personal details, goals, feature flags,
// assigned package and lesson credits with their ledger. Everything else there is the student's.
constexpr const char* kTeacherProfileFields[] = {
    "firstName",       "lastName",        "displayName", "birthday",         "favouriteArtists",
    "favouriteSongs",  "favouriteColour", "goals",       "lessonsRemaining", "lessonCreditHistory",
    "assignedPackage", "preferences"};

bool teacher_may_change(const std::string& name) {
  return std::any_of(std::begin(kTeacherProfileFields), std::end(kTeacherProfileFields),
                     [&](const char* f) { return name == f; });
}

// Of the preferences, the teacher changes only the feature flags.
bool only_feature_flags_change(const Document* before, const Document* after) {
  static const Map kEmpty;
  const Value* a = field(before, "preferences");
  const Value* b = field(after, "preferences");
  const Map& am = a && a->map() ? *a->map() : kEmpty;
  const Map& bm = b && b->map() ? *b->map() : kEmpty;
  if (b && !b->map()) return false;
  for (const auto& [k, v] : am) {
    auto it = bm.find(k);
    if (k != "featureFlags" && (it == bm.end() || !same_value(&v, &it->second))) return false;
  }
  for (const auto& [k, v] : bm)
    if (k != "featureFlags" && !am.count(k)) return false;
  return true;
}

// Absent, or a map of the two flags as booleans.
bool well_formed_feature_flags(const Value* flags) {
  if (!flags) return true;
  const Map* m = flags->map();
  if (!m) return false;
  for (const auto& [k, v] : *m)
    if ((k != "bookingEnabled" && k != "packagesEnabled") || !std::holds_alternative<bool>(v.v)) return false;
  return true;
}

// The ledger only grows: every stored entry stays, in its place.
bool ledger_kept(const Document* before, const Document* after, const char* name) {
  const Value* a = field(before, name);
  const Value* b = field(after, name);
  const auto* old_entries = a ? a->array() : nullptr;
  if (!old_entries || old_entries->empty()) return !b || b->array();
  const auto* new_entries = b ? b->array() : nullptr;
  if (!new_entries || new_entries->size() < old_entries->size()) return false;
  for (size_t i = 0; i < old_entries->size(); ++i)
    if (!same_value(&(*old_entries)[i], &(*new_entries)[i])) return false;
  return true;
}

// The linked teacher's change of a student's profile.
bool teacher_profile_change(const Ctx& c) {
  for (const auto& k : changed_fields(c.existing, c.incoming))
    if (!teacher_may_change(k)) return false;
  if (!only_feature_flags_change(c.existing, c.incoming)) return false;
  if (!well_formed_feature_flags(preference(c.incoming, "featureFlags"))) return false;
  if (!ledger_kept(c.existing, c.incoming, "lessonCreditHistory")) return false;
  const Value* goals = field(c.incoming, "goals");
  if (goals && !goals->array()) return false;
  const Value* package = field(c.incoming, "assignedPackage");
  return !package || package->is_null() || package->map();
}

// Lesson credits, the assigned package and the feature flags are the linked teacher's to set; `role` is
// fixed by the account's first profile for the account's lifetime (a re-created profile keeps it).
bool user_profile(const Ctx& c, const std::string& uid) {
  static const char* kServerOnly[] = {"uvoCoins", "uvoCoinBreakdown", "insightsHistory"};
  if (c.incoming && !finite_or_missing(c.incoming, "lessonsRemaining")) return false;
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: return c.is(uid) || c.admin() || c.teaches(uid);
    case Operation::kCreate: {
      if (!c.is(uid)) return false;
      std::string role = str(c.incoming, "role");
      if (role != "student" && role != "teacher") return false;
      std::string first = c.lookup.first_role_of(uid);
      if (!first.empty() && first != role) return false;
      if (!lyric_history_within_cap(nullptr, c.incoming)) return false;
      for (const char* f : kServerOnly)
        if (field(c.incoming, f) && !empty_container(c.incoming, f)) return false;
      if (number(c.incoming, "lessonsRemaining") > 0) return false;
      if (!is_null_or_missing(c.incoming, "assignedPackage")) return false;
      // New profiles carry the default flags (both on) or none.
      if (const Value* flags = preference(c.incoming, "featureFlags")) {
        const Map* m = flags->map();
        if (!m) return false;
        for (const auto& [k, v] : *m) {
          const auto* b = std::get_if<bool>(&v.v);
          if ((k != "bookingEnabled" && k != "packagesEnabled") || !b || !*b) return false;
        }
      }
      return true;
    }
    case Operation::kUpdate: {
      if (!c.is(uid) && !c.teaches(uid)) return false;
      if (!unchanged(c.existing, c.incoming, "role")) return false;
      if (!lyric_history_within_cap(c.existing, c.incoming)) return false;
      for (const char* f : kServerOnly)
        if (!unchanged(c.existing, c.incoming, f)) return false;
      if (c.is(uid)) {
        // A student never grants lesson credits (the linked teacher adds and refunds them) and spends one only
        // together with requesting a free slot in the same commit, one credit per slot.
        const double spent = number(c.existing, "lessonsRemaining") - number(c.incoming, "lessonsRemaining");
        if (spent < 0) return false;
        if (spent > 0 && spent > static_cast<double>(slot_requests_in_commit(c))) return false;
        if (!ledger_appends_spending(c.existing, c.incoming, spent)) return false;
        if (!unchanged(c.existing, c.incoming, "assignedPackage")) return false;
        if (!same_value(preference(c.existing, "featureFlags"), preference(c.incoming, "featureFlags"))) return false;
        return true;
      }
      return teacher_profile_change(c);
    }
    case Operation::kDelete: return c.is(uid);
  }
  return false;
}

// users/{uid}/songs|noteLabels/{id}
bool student_item(const Ctx& c, const std::string& uid) { return c.is(uid) || c.teaches(uid); }

// users/{uid}/songs/{id}
bool student_song(const Ctx& c, const std::string& uid) {
  if (c.op == Operation::kGet || c.op == Operation::kList) return student_item(c, uid) || c.admin();
  return student_item(c, uid);
}

// users/{uid}/notes/{id}
bool student_note(const Ctx& c, const std::string& uid) {
  if (!student_item(c, uid)) return false;
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList:
      return !c.existing || !is_true(c.existing, "isPrivate") || str(c.existing, "authorUid") == c.caller.uid;
    case Operation::kCreate:
      return str(c.incoming, "authorUid") == c.caller.uid && note_within_limits(nullptr, *c.incoming);
    case Operation::kUpdate:
      // Someone else's private note is invisible, so it cannot be changed either. Saving an edit makes
      // the editor the author; nobody writes another person in as author, and only the student stars.
      if (is_true(c.existing, "isPrivate") && str(c.existing, "authorUid") != c.caller.uid) return false;
      if (is_true(c.incoming, "isPrivate") && str(c.incoming, "authorUid") != c.caller.uid) return false;
      if (!unchanged(c.existing, c.incoming, "authorUid") && str(c.incoming, "authorUid") != c.caller.uid) return false;
      if (!c.is(uid) && !unchanged(c.existing, c.incoming, "isStarred")) return false;
      return note_within_limits(c.existing, *c.incoming);
    case Operation::kDelete: return !is_true(c.existing, "isPrivate") || str(c.existing, "authorUid") == c.caller.uid;
  }
  return false;
}

// teachers/{uid}
// Only a teacher writes the own entry. A Teacher ID is well formed, held by no other teacher, and never
// changes once made.
bool teacher_entry(const Ctx& c, const std::string& uid) {
  switch (c.op) {
    case Operation::kGet: return c.signed_in();
    case Operation::kList: return c.admin();
    case Operation::kCreate:
    case Operation::kUpdate: {
      if (!c.is(uid) || !c.is_teacher()) return false;
      std::string before = str(c.existing, "teacherId");
      if (!before.empty()) return unchanged(c.existing, c.incoming, "teacherId");
      if (!field(c.incoming, "teacherId")) return true;
      std::string id = str(c.incoming, "teacherId");
      if (!well_formed_teacher_id(id)) return false;
      auto holders = c.lookup.holders_of_teacher_id(id);
      return std::all_of(holders.begin(), holders.end(), [&](const std::string& h) { return h == uid; });
    }
    case Operation::kDelete: return false;
  }
  return false;
}

// studentTeacherLinks/{studentUid}
bool link(const Ctx& c, const std::string& student_uid) {
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: return c.is(student_uid) || (c.existing && c.is(str(c.existing, "teacherUid"))) || c.admin();
    case Operation::kDelete: return c.is(student_uid) || c.is(str(c.existing, "teacherUid"));
    default: return false;  // created only by the server function
  }
}

// uvoCoinBalances/{uid}
bool coin_balance(const Ctx& c, const std::string& uid) {
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: return c.is(uid) || c.admin();
    case Operation::kCreate:
      return c.is(uid) && number(c.incoming, "balance") == 0 && empty_container(c.incoming, "breakdown") &&
             empty_container(c.incoming, "unlockedRewards") && empty_container(c.incoming, "coinHistory");
    case Operation::kUpdate: return false;  // the coin functions only
    case Operation::kDelete: return c.is(uid);
  }
  return false;
}

// activityLog/{id}
bool activity_entry(const Ctx& c) {
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList:
      if (!c.existing) return c.admin();
      return c.admin() || c.is(str(c.existing, "actorUid")) || c.is(str(c.existing, "targetStudentUid")) ||
             c.is(str(c.existing, "targetTeacherUid"));
    case Operation::kCreate: {
      // The actor is the caller, under the caller's own name; the entry concerns the caller, the caller's
      // teacher or (for a teacher) the teacher's students.
      const Document* n = c.incoming;
      if (!c.is(str(n, "actorUid"))) return false;
      std::string name = str(n, "actorName");
      if (name != "Unknown User" && name != c.lookup.display_name_of(c.caller.uid)) return false;
      std::string teacher = str(n, "targetTeacherUid");
      if (!teacher.empty() && !c.is(teacher) && !c.learns_from(teacher)) return false;
      std::string student = str(n, "targetStudentUid");
      if (!student.empty() && !c.is(student) && !c.teaches(student)) {
        // The link is already gone when a teacher logs unlinking a student.
        return str(n, "actionType") == "TEACHER_UNLINKED_STUDENT" && c.is_teacher() && c.is(teacher) &&
               c.lookup.role_of(student) == "student";
      }
      return true;
    }
    default: return false;  // entries are never changed or deleted
  }
}

// resources/{id}
bool resource(const Ctx& c) {
  if (!c.signed_in()) return false;
  const Document* d = c.existing;
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList:
      if (!d) return false;
      if (c.is(str(d, "submittedByUid"))) return true;
      if (is_true(d, "isPrivate")) return false;
      return str(d, "status") == "approved" || c.is_teacher() || c.admin();
    case Operation::kCreate: {
      const Document* n = c.incoming;
      if (!c.is(str(n, "submittedByUid"))) return false;
      std::string role = c.lookup.role_of(c.caller.uid);
      if (role == "teacher") return str(n, "submitterRole") == "teacher";
      // A student's resource is private (approved at once) or a suggestion awaiting a teacher; only a
      // linked student may share.
      if (str(n, "submitterRole") != "student" || !is_null_or_missing(n, "approvedByUid") ||
          !is_null_or_missing(n, "approvedByName"))
        return false;
      if (is_true(n, "isPrivate")) return str(n, "status") == "approved";
      return str(n, "status") == "pending" && !c.lookup.teacher_of(c.caller.uid).empty();
    }
    case Operation::kUpdate: {
      const Document* n = c.incoming;
      if (!unchanged(d, n, "submittedByUid") || !unchanged(d, n, "submitterRole")) return false;
      if (c.is_teacher() && (!is_true(d, "isPrivate") || c.is(str(d, "submittedByUid")))) return true;
      if (!c.is(str(d, "submittedByUid"))) return false;
      // Only a teacher names an approver ("Approved by"); the submitter may at most clear the name.
      if (!unchanged(d, n, "approvedByName") && !is_null_or_missing(n, "approvedByName")) return false;
      // The submitting student: edit and archive; the status and approval stay as they are (no
      // self-approval), and only a linked student shares.
      if (is_true(d, "isPrivate") && !is_true(n, "isPrivate")) {
        // Sharing a private resource sends it to review; only a linked student shares.
        return str(n, "status") == "pending" && is_null_or_missing(n, "approvedByUid") &&
               is_null_or_missing(n, "approvedAt") && !c.lookup.teacher_of(c.caller.uid).empty();
      }
      return unchanged(d, n, "status") && unchanged(d, n, "approvedByUid") && unchanged(d, n, "approvedAt");
    }
    case Operation::kDelete: return c.is_teacher() && (!is_true(d, "isPrivate") || c.is(str(d, "submittedByUid")));
  }
  return false;
}

const char* const kAnonymous = "Anonymous";

// The poster's stored address, when given, is the caller's own account address ("" for an account
// without one), so the administrator never sees a forged identity behind an anonymous post.
bool own_address(const Ctx& c, const Document* n, const char* name) {
  return !field(n, name) || str(n, name) == c.caller.email;
}

// feedbackItems/{id}
bool feedback_item(const Ctx& c) {
  if (!c.signed_in()) return false;
  const Document* d = c.existing;
  const Document* n = c.incoming;
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: return true;
    case Operation::kCreate:
      return c.is(str(n, "submitterUid")) && str(n, "status") == "New" && empty_container(n, "upvotes") &&
             number(n, "upvoteCount") == 0 && number(n, "commentCount") == 0 &&
             own_address(c, n, "actualSubmitterEmail") &&
             (!is_true(n, "isAnonymous") || str(n, "submitterName") == kAnonymous);
    case Operation::kUpdate: {
      if (c.admin()) return true;
      if (!unchanged(d, n, "submitterUid")) return false;
      // Votes: only the caller's own uid may enter or leave the list, and the count follows the list.
      if (only_changes(d, n, {"upvotes", "upvoteCount", "updatedAt"})) {
        const Value* after = field(n, "upvotes");
        const Value* before = field(d, "upvotes");
        size_t nb = before && before->array() ? before->array()->size() : 0;
        size_t na = after && after->array() ? after->array()->size() : 0;
        std::set<std::string> b, a;
        if (before && before->array())
          for (const auto& v : *before->array())
            if (const auto* s = std::get_if<std::string>(&v.v)) b.insert(*s);
        if (after && after->array())
          for (const auto& v : *after->array()) {
            const auto* s = std::get_if<std::string>(&v.v);
            if (!s) return false;
            a.insert(*s);
          }
        // The votes are a set of distinct uids.
        if (a.size() != na) return false;
        std::set<std::string> diff;
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(diff, diff.end()));
        bool own_vote = diff.empty() || (diff.size() == 1 && *diff.begin() == c.caller.uid);
        bool count_ok = number(n, "upvoteCount") >= 0 && number(n, "upvoteCount") == static_cast<double>(na) &&
                        na <= nb + 1 && nb <= na + 1;
        return own_vote && count_ok;
      }
      // A comment raises the count by one.
      // A comment raises the count by one, and the count never passes the comments there are.
      if (only_changes(d, n, {"commentCount", "updatedAt"}))
        return number(n, "commentCount") == number(d, "commentCount") + 1 &&
               number(n, "commentCount") <= static_cast<double>(c.lookup.comment_count(c.existing->path));
      // The submitter attaches the uploaded files.
      if (c.is(str(d, "submitterUid"))) return only_changes(d, n, {"attachments", "updatedAt"});
      return false;
    }
    case Operation::kDelete: return c.admin() || c.is(str(d, "submitterUid"));
  }
  return false;
}

// feedbackItems/{id}/comments/{cid}
bool feedback_comment(const Ctx& c) {
  if (!c.signed_in()) return false;
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: return true;
    case Operation::kCreate: {
      const Document* n = c.incoming;
      // An anonymous comment is shown as "Anonymous" unless the administrator wrote it (always marked).
      if (is_true(n, "isAnonymous") && !c.admin() && str(n, "commenterName") != kAnonymous) return false;
      return c.is(str(n, "commenterUid")) && (!is_true(n, "isAdminComment") || c.admin()) &&
             own_address(c, n, "actualCommenterEmail");
    }
    default: return false;
  }
}

// newsItems/{id}
bool news_item(const Ctx& c) {
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: {
      std::string author = str(c.existing, "authorUid");
      return c.existing && (c.is(author) || c.learns_from(author) || c.admin());
    }
    case Operation::kCreate: return c.is(str(c.incoming, "authorUid")) && c.is_teacher();
    case Operation::kUpdate:
      // An edit keeps the author and the creation time.
      return c.is(str(c.existing, "authorUid")) && unchanged(c.existing, c.incoming, "authorUid") &&
             unchanged(c.existing, c.incoming, "createdAt");
    case Operation::kDelete: return c.is(str(c.existing, "authorUid"));
  }
  return false;
}

// teacherAvailability/{teacherUid}/slots/{slotId}
bool slot(const Ctx& c, const std::string& teacher_uid) {
  const Document* d = c.existing;
  const Document* n = c.incoming;
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: return c.is(teacher_uid) || c.learns_from(teacher_uid) || c.admin();
    case Operation::kCreate: return c.is(teacher_uid) && str(n, "teacherUid") == teacher_uid;
    case Operation::kDelete: return c.is(teacher_uid);
    case Operation::kUpdate: {
      if (c.is(teacher_uid)) return unchanged(d, n, "teacherUid");
      if (!c.learns_from(teacher_uid)) return false;
      // A linked student requests a free slot for themself, or asks to cancel their own confirmed lesson.
      std::string from = str(d, "bookingStatus");
      std::string to = str(n, "bookingStatus");
      if (from == "available" && !is_true(d, "isBooked") && is_null_or_missing(d, "bookedByStudentUid")) {
        return to == "pending_teacher_approval" && is_true(n, "isBooked") &&
               str(n, "bookedByStudentUid") == c.caller.uid &&
               only_changes(d, n,
                            {"isBooked", "bookingStatus", "bookedByStudentUid", "studentBookingNotes", "updatedAt"});
      }
      if (from == "confirmed" && str(d, "bookedByStudentUid") == c.caller.uid) {
        return to == "pending_student_cancellation" &&
               only_changes(d, n,
                            {"bookingStatus", "cancellationRequestByStudentNote", "studentRequestedCancellationAt",
                             "updatedAt"});
      }
      return false;
    }
  }
  return false;
}

// lessonPackages/{id}
bool lesson_package(const Ctx& c) {
  switch (c.op) {
    case Operation::kGet:
    case Operation::kList: {
      std::string owner = str(c.existing, "teacherId");
      return c.existing && (c.is(owner) || c.learns_from(owner) || c.admin());
    }
    case Operation::kCreate: return c.is(str(c.incoming, "teacherId")) && c.is_teacher();
    case Operation::kUpdate:
      return c.is(str(c.existing, "teacherId")) && unchanged(c.existing, c.incoming, "teacherId");
    case Operation::kDelete: return c.is(str(c.existing, "teacherId"));
  }
  return false;
}

// May the caller run a query on this collection at all? (Each result is then checked as a read.)
bool may_query(const Ctx& c, const std::vector<std::string_view>& s) {
  if (!c.signed_in()) return false;
  if (s.size() == 1) {
    static const std::set<std::string_view> kOpen = {"users",       "studentTeacherLinks", "uvoCoinBalances",
                                                     "activityLog", "resources",           "feedbackItems",
                                                     "newsItems",   "lessonPackages"};
    if (s[0] == "teachers") return c.admin();
    return kOpen.count(s[0]) != 0;
  }
  if (s.size() == 3 && s[0] == "users" && s[2] == "songs")
    return c.is(std::string(s[1])) || c.teaches(std::string(s[1])) || c.admin();
  if (s.size() == 3 && s[0] == "users" && (s[2] == "notes" || s[2] == "noteLabels"))
    return c.is(std::string(s[1])) || c.teaches(std::string(s[1]));
  if (s.size() == 3 && s[0] == "feedbackItems" && s[2] == "comments") return true;
  if (s.size() == 3 && s[0] == "teacherAvailability" && s[2] == "slots") {
    std::string t(s[1]);
    return c.is(t) || c.learns_from(t) || c.admin();
  }
  return false;
}

}  // namespace

bool AccessRules::allow(const Caller& caller, Operation op, std::string_view path, const Document* existing,
                        const Document* incoming) const {
  auto s = split_path(path);
  for (auto seg : s)
    if (seg.empty()) return false;
  if (on_write_ && (op == Operation::kCreate || op == Operation::kUpdate || op == Operation::kDelete)) on_write_(path);
  Ctx c{caller, op, existing, incoming, lookup_};
  if (op == Operation::kList && s.size() % 2 == 1) return may_query(c, s);
  if (s.size() % 2 == 1) return false;
  const std::string id(s[1]);
  if (s.size() == 2) {
    if (s[0] == "users") return user_profile(c, id);
    if (s[0] == "teachers") return teacher_entry(c, id);
    if (s[0] == "studentTeacherLinks") return link(c, id);
    if (s[0] == "uvoCoinBalances") return coin_balance(c, id);
    if (s[0] == "activityLog") return activity_entry(c);
    if (s[0] == "resources") return resource(c);
    if (s[0] == "feedbackItems") return feedback_item(c);
    if (s[0] == "newsItems") return news_item(c);
    if (s[0] == "lessonPackages") return lesson_package(c);
    return false;
  }
  if (s.size() == 4) {
    if (s[0] == "users" && s[2] == "songs") return student_song(c, id);
    if (s[0] == "users" && s[2] == "noteLabels") return student_item(c, id);
    if (s[0] == "users" && s[2] == "notes") return student_note(c, id);
    if (s[0] == "feedbackItems" && s[2] == "comments") return feedback_comment(c);
    if (s[0] == "teacherAvailability" && s[2] == "slots") return slot(c, id);
  }
  return false;
}

// Feedback items and comments: the real name and address behind a post are the administrator's alone;
// behind an anonymous post the poster's uid is too (it names the account), except to the poster.
bool AccessRules::redact(const Caller& caller, std::string_view path, Map& fields) const {
  if (caller.is_admin && caller.signed_in) return false;
  auto s = split_path(path);
  const bool item = s.size() == 2 && s[0] == "feedbackItems";
  const bool comment = s.size() == 4 && s[0] == "feedbackItems" && s[2] == "comments";
  if (!item && !comment) return false;
  const char* name = item ? "actualSubmitterName" : "actualCommenterName";
  const char* address = item ? "actualSubmitterEmail" : "actualCommenterEmail";
  const char* poster = item ? "submitterUid" : "commenterUid";
  bool removed = fields.erase(name) > 0;
  removed |= fields.erase(address) > 0;
  auto anonymous = fields.find("isAnonymous");
  const bool hidden = anonymous != fields.end() && std::holds_alternative<bool>(anonymous->second.v) &&
                      std::get<bool>(anonymous->second.v);
  if (hidden) {
    auto uid = fields.find(poster);
    const auto* text = uid == fields.end() ? nullptr : std::get_if<std::string>(&uid->second.v);
    if (uid != fields.end() && !(caller.signed_in && text && *text == caller.uid)) {
      fields.erase(uid);
      removed = true;
    }
  }
  return removed;
}

}  // namespace uvo::rules
