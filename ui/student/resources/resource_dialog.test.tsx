// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { ResourceDialog } from "./resource_dialog";
import type { ResourceForm } from "./resource_save";

function open(props: { role?: "student" | "teacher"; linked?: boolean } = {}) {
  const onSave = vi.fn(async (form: ResourceForm) => form.title !== "");
  render(
    <ResourceDialog
      open
      role={props.role ?? "student"}
      linked={props.linked ?? true}
      editing={null}
      knownLabels={["blues", "guitar"]}
      onOpenChange={() => {}}
      onSave={onSave}
    />,
  );
  return onSave;
}

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe("ResourceDialog", () => {
  beforeAll(() => {
    // jsdom has no layout: the check box's size observer only needs to exist.
    globalThis.ResizeObserver ??= class {
      observe() {}
      unobserve() {}
      disconnect() {}
    };
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each([
    ["a linked student", "student", true, "Suggest New Resource", "Submit Resource", true, false],
    ["an unlinked student (forced private)", "student", false, "Suggest New Resource", "Submit Resource", true, true],
    ["a teacher", "teacher", true, "Add New Resource", "Add & Approve", false, false],
  ] as const)("for %s", (_, role, linked, title, button, privateOn, locked) => {
    open({ role, linked });
    expect(screen.getByRole("dialog", { name: title })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: button })).toBeInTheDocument();
    const box = screen.getByRole("checkbox", { name: "Make this resource private" });
    expect(box).toHaveAttribute("aria-checked", String(privateOn));
    expect(box).toHaveProperty("disabled", locked);
  });

  it("refuses a javascript: link with a blocking alert and saves nothing", () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    const onSave = open();
    type("Title", "Sneaky");
    type("URL (Optional)", "javascript:alert(1)//youtu.be/dQw4w9WgXcQ");
    fireEvent.click(screen.getByRole("button", { name: "Submit Resource" }));
    expect(alert).toHaveBeenCalledWith("Invalid URL. Please enter a valid URL (http://, https://, or YouTube link).");
    expect(onSave).not.toHaveBeenCalled();
  });

  it("lower-cases typed labels, toggles them with the chips, and saves an unlinked student's resource as private", async () => {
    const onSave = open({ linked: false });
    type("Title", "Scales");
    type("Labels (comma-separated, lowercase)", "Piano, BLUES");
    expect(screen.getByLabelText("Labels (comma-separated, lowercase)")).toHaveValue("piano, blues");
    fireEvent.click(screen.getByRole("button", { name: "blues" }));
    expect(screen.getByLabelText("Labels (comma-separated, lowercase)")).toHaveValue("piano");
    fireEvent.keyDown(screen.getByRole("button", { name: "guitar" }), { key: "Enter" });
    expect(screen.getByLabelText("Labels (comma-separated, lowercase)")).toHaveValue("guitar, piano");
    fireEvent.click(screen.getByRole("button", { name: "Submit Resource" }));
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1));
    expect(onSave.mock.calls[0][0]).toMatchObject({
      title: "Scales",
      labels: "guitar, piano",
      isPrivate: true,
      kind: "link",
    });
  });
});
