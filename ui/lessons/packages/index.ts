// What the packages folder shares with the profile screens: the student's package and credit card and the
// ledger list.
export { LedgerList } from "./ledger_list";
export { PackageCreditsCard, type PackageCardStudent, type PackageCardTeacher } from "./package_credits_card";
