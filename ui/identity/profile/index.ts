// The profile components the teacher's Student Profile screen shares with the user's own Profile screen.
export { BirthdayPicker } from "./birthday_picker";
export { DetailsCards, useDetailsForm, type DetailsCardsText } from "./details_cards";
export { GoalDialog, GoalsCard, type GoalDialogText, type GoalsCardText } from "./goals_card";
