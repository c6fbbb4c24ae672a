// "linkToTeacher": the calling student links to the teacher whose Teacher ID was typed. The link
// document and the activity entry "STUDENT_LINKED_TO_TEACHER" are written in one transaction.
#include "doc_values.h"
#include "request_args.h"
#include "teacher_id.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

using backend::Code;
using backend::error;

// Checks and normalises the typed ID, finds a teacher entry whose owner has the teacher role, then
// rechecks everything inside one transaction before writing. The reply is the teacher's name, or
// "Your Teacher" when the entry has none.
Result<boost::json::value> ServerFunctions::link_to_teacher(const Caller& caller, const boost::json::object& request) {
  auto typed = required_string(request, "teacherId", "Please enter your teacher's Teacher ID.");
  if (!typed.ok()) return typed.status();
  // Whitespace-only input gets the missing-ID message rather than the malformed-ID message.
  if (trim(*typed).empty()) return error(Code::kInvalidArgument, "Please enter your teacher's Teacher ID.");
  // An empty optional means the text is not a Teacher ID. The tests show that lower case and
  // surrounding blanks are accepted.
  auto teacher_id = normalize_teacher_id(*typed);
  if (!teacher_id) {
    return error(
        Code::kInvalidArgument,
        "That is not a valid Teacher ID. A Teacher ID looks like UVO-TCHR-XXXXXXX; please check it with your teacher.");
  }

  // The entry must belong to a teacher: an entry whose owner is not a teacher links nobody.
  backend::Query q;
  q.collection = "teachers";
  q.filters.push_back({{"teacherId"}, backend::FilterOp::kEq, Value(*teacher_id)});
  // Several entries can carry the same ID. The loop takes the first one whose owner account has
  // the teacher role, so entries made under other accounts do not block the match.
  q.limit = 10;
  auto found = db_.run_query(q);
  if (!found.ok()) return error(Code::kInternal, "Could not look up the teacher. Please try again.");
  std::string teacher_path;
  for (const auto& entry : found.value()) {
    // The owner uid is the last path segment of the entry, looked up under "users/". A failed
    // owner read only skips that entry.
    auto owner = db_.get("users/" + entry.path.substr(entry.path.rfind('/') + 1));
    if (owner.ok() && owner.value() && text_field(owner.value()->fields, "role") == "teacher") {
      teacher_path = entry.path;
      break;
    }
  }
  if (teacher_path.empty()) {
    return error(Code::kNotFound, "No teacher was found with the Teacher ID " + *teacher_id +
                                      ". Please check the ID with your teacher and try again.");
  }
  const std::string teacher_uid = teacher_path.substr(teacher_path.rfind('/') + 1);
  if (teacher_uid == caller.uid) return error(Code::kFailedPrecondition, "You cannot link to yourself.");

  const std::string link_path = "studentTeacherLinks/" + caller.uid;
  std::string teacher_name;
  // The transaction reads the student profile, teacher entry, owner account and link afresh. A
  // change since the query, or a link made by a concurrent call, is therefore seen before anything
  // is written.
  auto committed = db_.run_transaction(
      [&](backend::TransactionReader& tx) -> Result<std::vector<Write>> {
        auto profile = tx.get("users/" + caller.uid);
        if (!profile.ok()) return profile.status();
        if (!profile.value()) {
          return error(Code::kFailedPrecondition,
                       "Your profile could not be found. Please sign out, sign in again and retry.");
        }
        const Map& me = profile.value()->fields;
        std::string role = text_field(me, "role");
        // An empty role is treated as a student. Any other named role is refused.
        if (!role.empty() && role != "student") {
          return error(Code::kPermissionDenied, "Only students can link to a teacher.");
        }
        auto teacher = tx.get(teacher_path);
        if (!teacher.ok()) return teacher.status();
        // The entry must still exist and still carry the same ID it was found by.
        if (!teacher.value() || text_field(teacher.value()->fields, "teacherId") != *teacher_id) {
          return error(Code::kNotFound, "No teacher was found with the Teacher ID " + *teacher_id +
                                            ". Please check the ID with your teacher and try again.");
        }
        auto owner = tx.get("users/" + teacher_uid);
        if (!owner.ok()) return owner.status();
        if (!owner.value() || text_field(owner.value()->fields, "role") != "teacher") {
          return error(Code::kNotFound, "No teacher was found with the Teacher ID " + *teacher_id +
                                            ". Please check the ID with your teacher and try again.");
        }
        teacher_name = text_field(teacher.value()->fields, "name");
        auto link = tx.get(link_path);
        if (!link.ok()) return link.status();
        // An existing link to this teacher gives kAlreadyExists, which is what the second of two
        // simultaneous calls gets. A link to another teacher gives kFailedPrecondition. A link
        // document with an empty teacherUid is overwritten.
        if (link.value()) {
          std::string current = text_field(link.value()->fields, "teacherUid");
          if (current == teacher_uid) return error(Code::kAlreadyExists, "You are already linked to this teacher.");
          if (!current.empty()) {
            return error(
                Code::kFailedPrecondition,
                "You are already linked to a teacher. Unlink from your current teacher on your Profile page first.");
          }
        }

        std::string student_name = text_field(me, "displayName");
        std::string student_email = text_field(me, "email");
        // Falls back to the caller's email when the profile has none. Empty name or email fields
        // are left out of the link.
        if (student_email.empty()) student_email = caller.email;
        Map link_fields{{"studentUid", caller.uid}, {"teacherUid", teacher_uid}};
        if (!student_name.empty()) link_fields["studentName"] = student_name;
        if (!student_email.empty()) link_fields["studentEmail"] = student_email;

        Map details{{"teacherId", *teacher_id}};
        if (!teacher_name.empty()) details["teacherName"] = teacher_name;
        Map entry{{"actorUid", caller.uid},
                  {"actorName", student_name.empty() ? std::string("Unknown User") : student_name},
                  {"actionType", "STUDENT_LINKED_TO_TEACHER"},
                  {"details", std::move(details)},
                  {"targetStudentUid", caller.uid},
                  {"targetTeacherUid", teacher_uid}};

        std::vector<Write> writes;
        // The tests read the field named in the last argument back as a timestamp.
        writes.push_back(set_document(link_path, std::move(link_fields), {"linkedAt"}));
        // Every successful call adds exactly one entry, under a fresh id.
        writes.push_back(create_document("activityLog/" + db_.auto_id(), std::move(entry), {"timestamp"}));
        return writes;
      },
      10);
  // A refusal returned inside the transaction reaches the caller unchanged, and nothing is
  // written.
  if (!committed.ok()) return committed.status();
  return boost::json::value(
      boost::json::object{{"teacherName", teacher_name.empty() ? std::string("Your Teacher") : teacher_name}});
}

}  // namespace uvo::functions
