// What the Songs screen shares with the teacher's Student Songs screen: the board, the table, the dialog, the
// live list and the save checks (one copy for both screens).
export { SongBoard, type SongBoardProps } from "./song_board";
export { SongTable } from "./song_table";
export { SongDialog, formValuesFor, type SongDialogTitles } from "./song_dialog";
export type { SongActions } from "./song_actions_menu";
export type { SongFormValues } from "./song_checks";
export { songFieldsOf } from "./student_song_flows";
export { songListJsonLd } from "./json_ld";
export { useSongList } from "./use_song_list";
