// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { formValuesFor, SongDialog, STUDENT_DIALOG_TITLES } from "./song_dialog";

function open(onSave = vi.fn(), status: "To Learn" | "Priority" = "Priority") {
  render(
    <SongDialog
      open
      editing={false}
      initial={formValuesFor(null, status)}
      saving={false}
      titles={STUDENT_DIALOG_TITLES}
      onClose={() => {}}
      onSave={onSave}
    />,
  );
  return onSave;
}

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe("SongDialog", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("starts a new song in the column's status with empty fields", () => {
    open();
    expect(screen.getByRole("dialog", { name: "Add New Song" })).toBeInTheDocument();
    expect(screen.getByLabelText("Status")).toHaveValue("Priority");
    expect(screen.getByLabelText("Title")).toHaveValue("");
    expect(screen.getByPlaceholderText("0-100 (optional)")).toBeInTheDocument();
  });

  it("stops at the first failing check with a blocking alert, and saves once all pass", () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    const onSave = open();
    type("Title", "t".repeat(51));
    type("Artist", "a".repeat(51));
    type("Score (%)", "101");
    fireEvent.click(screen.getByRole("button", { name: "Add Song" }));
    expect(alert).toHaveBeenLastCalledWith("Score must be a number between 0 and 100, or empty.");
    type("Score (%)", "0");
    fireEvent.click(screen.getByRole("button", { name: "Add Song" }));
    expect(alert).toHaveBeenLastCalledWith("Title cannot be longer than 50 characters.");
    type("Title", "Yesterday");
    fireEvent.click(screen.getByRole("button", { name: "Add Song" }));
    expect(alert).toHaveBeenLastCalledWith("Artist name cannot be longer than 50 characters.");
    expect(onSave).not.toHaveBeenCalled();
    type("Artist", "The Beatles");
    type("Resources", " https://a.example \n\n");
    fireEvent.click(screen.getByRole("button", { name: "Add Song" }));
    expect(onSave).toHaveBeenCalledWith(
      expect.objectContaining({ title: "Yesterday", artist: "The Beatles", score: "0", status: "Priority" }),
    );
    expect(alert).toHaveBeenCalledTimes(3);
  });

  it("fills an edit from the song: score as text, empty for none, links one per line", () => {
    const song = {
      id: "s1",
      title: "Hey Jude",
      artist: "The Beatles",
      status: "Mastered" as const,
      score: null,
      notes: "n",
      lyrics: "",
      albumArtUrl: "",
      associatedResources: ["https://a.example", "https://b.example"],
      isStarred: true,
    };
    expect(formValuesFor(song)).toEqual({
      title: "Hey Jude",
      artist: "The Beatles",
      status: "Mastered",
      score: "",
      notes: "n",
      lyrics: "",
      resources: "https://a.example\nhttps://b.example",
    });
    expect(formValuesFor({ ...song, score: 0 }).score).toBe("0");
  });
});
